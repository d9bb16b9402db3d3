// What the show data model asks of src/engine (it defines these): the calls of the stores
// that must reach the playbacks, the Editor and the output at once rather than by an event.
#pragma once

#include "core/heap.h"
#include "platform/bytes.h"

namespace zn {

// Cue changes (core/cues.cpp): the masters, crossfaders, time code, scratch memories, the
// Editor and the shape runtime's element states.
void UnassignDeletedCues(u16 first, u16 last);
void ClearCrossfadersOfCues(u16 first, u16 last);
// The cue is being deleted or moved: every crossfader event naming it loses its item.
void ClearTimeCodeCue(u16 number);
void RefreshMastersForCue(u16 number, bool blind);
void RefreshCrossfadersForCue(u16 number, bool blind);
void StoreScratchMemory(u32 slot, u32 image, u16 number);
bool EditorCellChanged(u32 cell);
bool GetEditorChanges();
void BeginShapeStateEdit(u32 row);
void EndShapeStateEdit(u32 row);
void InsertShapeStates(u32 row);
void DeleteShapeStates(u32 position, u32 count);
void RemoveDuplicateShapeLayers(BlockHandle list);

// Palette changes (core/palettes.cpp). The scratch memories' lists: the arena offsets of
// the handle words of every occupied scratch memory and of its parts, channel lists and
// attribute lists; returns how many of each were written (at most `max`,
// kMaxScratchListFields of core/palettes.h).
u32 GatherScratchListFields(u32* channelFields, u32* attributeFields, u32 max);
bool IsBlind();
void RefreshMastersForPalette(u16 id, bool blind);
void RefreshCrossfadersForPalette(u16 id, bool blind);
void RefreshPaletteValues(u16 id);
void ClearPaletteReferences(u16 first, u16 last);

// Group changes (core/groups.cpp).
void UnassignDeletedGroups(u16 first, u16 last);
void RefreshMastersForGroup(u16 number, bool blind);
// Rebuilds an image's shape touch map from its shape list (the shape runtime's).
void MarkShapeListOutputs(u32 image);

// Effect changes (core/effects.cpp): what the stores tell the playbacks; the masters
// define them (engine/masters.cpp).
void RefreshMastersForEffect(u16 number);
void EffectStepInserted(u16 number, u32 index);
void EffectStepDeleted(u16 number, u32 index);
void UnassignDeletedEffects(u16 first, u16 last);
// The first listed channel above n (0: none), wrapping to the first; 0 for an empty list
// (engine/used_channels.cpp).
u32 NextUsedChannel(u32 n);

// Page changes (core/pages.cpp). Clears a page buffer (kPageSize bytes) and fills its
// master and crossfader entries from the current assignments; the masters know them
// (engine/page_capture.cpp).
void CapturePageEntries(u8* buffer);
// What the store tells the masters' page state; the masters define them (engine/masters.cpp).
void ForgetDeletedPages(u16 first, u16 last);
void MarkPageModified(u16 page);
void SetRecordedPage(u16 page);
void SetUpdatedPage(u16 page);

// Fixture patch changes (core/fixture_patch.cpp). Drops the values of every fixture
// without a type from both Editor buffers and from the contents loaded into the masters and
// crossfaders (engine/fixture_purge.cpp). It
// walks all 512 fixtures, not only those below the patched fixture count: the highest
// fixture, once unpatched, lies beyond the new count, and its values must go with it.
// Called whenever a fixture loses its type.
void PurgeUnpatchedFixtures();
// Puts a fixture attribute's home level into the mix cell, as nobody's: patching drives a
// new fixture at its home levels. The output pipeline's (engine/output.cpp); cells outside
// the level image are ignored.
void StoreMixHomeLevel(u32 cell, u16 level);

}  // namespace zn
