// Palettes: named sets of values for one attribute family that cues, groups, scratch
// memories and the Editor refer to instead of holding the values, so that changing the
// palette changes every object that refers to it.
//
// Palette record (22 bytes, one ObjectTable per family):
//   +0  u16 number (tenths, 1-999)
//   +2  12 characters of text (all NUL when stored; the palette editor writes them)
//   +14 u32 BlockHandle of the channel list (ranged form), DIM palettes only, else 0
//   +18 u32 BlockHandle of the attribute list (plain form), always present
// POS and DIM palettes index their attribute list by fixture (fixture x 64 + attribute,
// over the patched fixtures); COL, GOB, BEAM and XTRA by type slot (slot x 64 +
// attribute, over 24 x 64 cells), so one palette serves every fixture of a type.
#pragma once

#include "core/engine_calls.h"
#include "core/heap.h"
#include "core/level_lists.h"
#include "core/object_table.h"
#include "core/record_numbers.h"

namespace zn {

inline constexpr u32 kPaletteTextField = 2;
inline constexpr u32 kPaletteTextSize = 12;
inline constexpr u32 kPaletteChannelListField = 14;
inline constexpr u32 kPaletteAttributeListField = 18;
static_assert(kPaletteAttributeListField + 4 == 22);
inline constexpr u32 kTypePaletteAttributes = 24 * 64;

// Palette families by their PaletteId family bits.
inline constexpr bool IsDimPalette(u16 id) { return (id & kPaletteFamilyMask) == kPaletteDimFamily; }
// POS and DIM hold values per fixture, the others per fixture type.
bool PaletteByType(u16 id);
// The attribute cells a palette of the family covers.
u32 PaletteAttributeCount(u16 id);

u32 PaletteTable(u16 id);
u32 FindPalette(FindMode mode, u16 id);
bool PaletteExists(u16 id);
u16 PaletteCount(u16 id);

// A new palette from the image's cells; false (nothing stored) when memory runs out.
bool StorePalette(u16 id, u32 image);
// Clears the image and expands both lists with cell flags 1.
void ExpandPalette(u32 record, u32 image, u32 attributeCount);
// Re-stores an existing palette, keeping its number and text. The old lists stay alive
// until the new ones are stored, so a failure leaves the palette exactly as it was.
bool UpdatePalette(u16 id, u32 image);
// A range of one family; number 0 in first: the whole family. References to them become
// levels first.
void DeletePalettes(u16 first, u16 last);
bool CopyPalette(u16 source, u16 target);
bool CopyPaletteRange(u16 first, u16 last, u16 target);
void MovePalettes(u16 first, u16 last, u16 target);

u16 PaletteChannelLevel(u16 id, u32 channel);
u16 PaletteAttributeLevel(u16 id, u32 index);

// Whether a list holds a reference to the palette (0: to any palette).
bool ListRefersToPalette(BlockHandle ranged, u16 id);
bool PlainListRefersToPalette(BlockHandle plain, u16 id);
// References to the palettes first..last of first's family (first's number 0: the whole
// family) become the palettes' levels; true when anything changed. In place: the lists
// keep their size.
bool ResolvePaletteChannelRefs(BlockHandle ranged, u16 first, u16 last);
bool ResolvePaletteAttributeRefs(BlockHandle plain, u16 first, u16 last);
// The same over every cue and cue part (0x0c02 when one changed), every group (0x0c03)
// and every occupied scratch memory.
void ResolveCuePaletteRefs(u16 first, u16 last);
void ResolveGroupPaletteRefs(u16 first, u16 last);
void ResolveScratchPaletteRefs(u16 first, u16 last);
// After a palette changed from the old to the new lists: references to channels and
// attributes that the palette no longer holds become the old levels, in every cue, cue
// part, group and scratch memory.
void ReplacePaletteChannelRefs(u16 id, LevelListRef oldList, LevelListRef newList);
void ReplacePaletteAttributeRefs(u16 id, LevelListRef oldList, LevelListRef newList);

// ---------------------------------------------------------------------------------------
// Entry points of the engine that palette changes call (defined in src/engine).

// The most handle words GatherScratchListFields (core/engine_calls.h) writes of each kind.
inline constexpr u32 kMaxScratchListFields = 15 * 11;

}  // namespace zn
