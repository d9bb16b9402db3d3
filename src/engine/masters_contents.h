// Playback contents: the builder that turns stored level lists into a playback's intensity
// list and attribute FadeList, divided into parts, and the contents areas it writes.
//
// Intensity list: {u16 cell, u16 level} entries ended by 0xFFFF, then the channels as a
// ranged LevelList ended by 0xFFFF. Attribute list: a FadeList, the fading entries
// {cell, target, start, current} ended by an entry of cell 0xFFFF, then the snapping
// entries {cell, target, unset, 0} ended the same way. Effect steps use a compact form in
// which a fixture intensity is {channel count + fixture, level >> 8}.
//
// One build runs at a time on the console thread: `BeginContents` points the cursors at a
// pair of areas, the adders append to the part being built, `CloseContentsPart` ends it and
// `EndContents` reports whether everything fitted. A build that did not fit is refused
// whole: its lists become empty and message 166 is shown.
#pragma once

#include "core/arena.h"
#include "core/fixture_patch.h"
#include "core/heap.h"
#include "core/level_lists.h"
#include "core/settings.h"

namespace zn {

// Room for every intensity once: 512 fixture entries, 2,000 single channel entries and the
// two end marks of ten parts.
inline constexpr u32 kContentsParts = 10;
inline constexpr u32 kIntensityAreaSize = kFixtureCount * 4 + kMaxChannels * 4 + kContentsParts * 4;
// Room for every fixture attribute but the intensity once, and two end entries per part.
inline constexpr u32 kAttributeAreaSize =
    kFixtureCount * (kFixtureAttributes - 1) * kFadeEntrySize + kContentsParts * 2 * kFadeEntrySize;
// Areas 0..95 belong to the masters (m and m + 48), 96..99 to the two crossfaders.
inline constexpr u32 kContentsAreaCount = 100;
inline constexpr u32 kTouchMapSize = kMaxChannels + kFixtureCount;
inline constexpr u32 kStepCrossfadeSize = 10'052;

inline constexpr u32 kIntensityAreasOffset = kPlaybackContentsOffset;
inline constexpr u32 kAttributeAreasOffset = kIntensityAreasOffset + kContentsAreaCount * kIntensityAreaSize;
inline constexpr u32 kTouchMapsOffset = kAttributeAreasOffset + kContentsAreaCount * kAttributeAreaSize;
inline constexpr u32 kStepCrossfadeOffset = kTouchMapsOffset + kMasterSlots * 2 * kTouchMapSize;
static_assert(kStepCrossfadeOffset + kMasterSlots * kStepCrossfadeSize ==
              kPlaybackContentsOffset + kPlaybackContentsSize);
static_assert(kIntensityAreaSize % 4 == 0 && kAttributeAreaSize % 4 == 0 && kTouchMapSize % 4 == 0);

inline constexpr u32 IntensityArea(u32 area) { return kIntensityAreasOffset + area * kIntensityAreaSize; }
inline constexpr u32 AttributeArea(u32 area) { return kAttributeAreasOffset + area * kAttributeAreaSize; }
// Touch map A (which 0) or B (1) of master m.
inline constexpr u32 TouchMap(u32 master, u32 which) {
  return kTouchMapsOffset + (master * 2 + which) * kTouchMapSize;
}
inline constexpr u32 StepCrossfadeBuffer(u32 master) {
  return kStepCrossfadeOffset + master * kStepCrossfadeSize;
}

// The lists of a built intensity or attribute list, bounded by the area they sit in.
LevelListRef IntensityListIn(u32 list);
LevelListRef AttributeListIn(u32 list);

// ---- The builder -------------------------------------------------------------------------

// Starts a build into intensity area `intensityArea` and attribute area `attributeArea`
// (area numbers 0..95).
void BeginContents(u32 intensityArea, u32 attributeArea);
// Where the next part's lists begin.
u32 ContentsIntensityCursor();
u32 ContentsAttributeCursor();
// Whether the part being built holds anything yet.
bool ContentsPartProduced(u32 intensityStart, u32 attributeStart);
// Ends the part being built; the next part begins behind it.
void CloseContentsPart();
// True when everything fitted; otherwise message 166 is shown and the caller empties the
// playback with `EmptyContents`.
bool EndContents();
// Both lists of the build's areas become empty lists (at the areas' starts).
void EmptyContents(u32 intensityArea, u32 attributeArea);

// Appends stored lists (ranged channel list, plain attribute list; 0 for none) to the part
// being built. Channels at or beyond the channel count and fixtures without a type are
// left out; palette references become the palettes' levels.
void AddLevelListsToContents(BlockHandle channels, BlockHandle attributes, bool compact);
// Appends one cell entry {cell, level} to the part's intensities.
void AddIntensityCell(u16 cell, u16 level);
// Appends one channel entry {channel index, level} to the part's channel list (ignored at
// or beyond the channel count).
void AddChannelLevel(u16 channel, u16 level);
// Drops every attribute of the build so far: the fading list restarts at the area's start
// and the snapping scratch is emptied (an inhibit master plays intensities only).
void DropContentsAttributes();
// Appends the image's cells of one part (part << 8, or kAllParts for every set cell).
void AddImagePartToContents(u32 image, u16 partCode);

// The parts flag and the nine PartSlots of a playback (arena offsets).
struct PartsArea {
  u32 partsFlag = 0;
  u32 slots = 0;
};
inline constexpr u32 kPartSlotSize = 20;
inline constexpr u32 kPartSlotCount = 9;
inline constexpr u32 kSlotSourceField = 0;
inline constexpr u32 kSlotStartedField = 1;
inline constexpr u32 kSlotIntensityField = 2;
inline constexpr u32 kSlotAttributeField = 6;
inline constexpr u32 kSlotShapeRowField = 10;
inline constexpr u32 kSlotShapeFlagsField = 11;
inline constexpr u32 kSlotStartField = 12;
inline constexpr u32 kSlotEndField = 16;
inline constexpr u8 kSlotFromCuePart = 1;
inline constexpr u8 kSlotFromProfile = 3;
// Slot of part p (1..9).
inline constexpr u32 PartSlot(const PartsArea& parts, u32 part) {
  return parts.slots + (part - 1) * kPartSlotSize;
}

// Timing-profile row types. The rows that give cells to parts apply in this order; a later
// one overrides an earlier one.
enum TimingRowType : u8 {
  kRowNone = 0,
  kRowHtp = 1,
  kRowDimm = 2,
  kRowChan = 3,
  kRowLtp = 4,
  kRowXy = 5,
  kRowPos = 6,
  kRowDim = 7,
  kRowCol = 8,
  kRowGob = 9,
  kRowBeam = 10,
  kRowXtra = 11,
};
inline constexpr u8 kRowSizeShape = 12;
inline constexpr u8 kRowRateShape = 13;
inline constexpr u8 kRowShape = 14;
// The part (1..9) of the first row of profile 0..5 with that type; 0 none.
u32 FindTemplateRow(u32 profile, u8 rowType);
// Begin and end byte of row r (0..8) of a profile.
u8 TemplateRowBegin(u32 profile, u32 row);
u8 TemplateRowEnd(u32 profile, u32 row);
// Profile 0..5 of an object's timing byte (0 the show's default selection).
u32 ProfileOfTiming(u8 timing);

// Zeroes every cell of each fixture whose type slot is 24 or above.
void ClearUnpatchedFixtureCells(u32 image);
// The base contents and the template parts of an image.
void SplitImageIntoParts(u32 image, const PartsArea& parts, u32 profile);
// Gives every used cell of an image's cells the part of the profile's first slot of its row
// type (HTP, LTP, the attribute families, CHAN, Dimm, XY; a later type wins).
void GiveImageCellsToParts(u32 cells, u32 profile);
// Expand the object into a scratch image and split it by its profile; false when no
// scratch image was free (message 161 shown).
bool BuildGroupContents(u32 group, const PartsArea& parts);
bool BuildCueContents(u32 cue, const PartsArea& parts);

}  // namespace zn
