// The output pipeline's work areas and run-time state.
//
// The mix, the shape generators, the output levels and the fixture control overrides are
// memory-only areas of the arena (arena.h places them); their layouts are fixed here.
// Cells use one numbering everywhere: channels first, then channel count + 64 x fixture +
// attribute.
#pragma once

#include "core/arena.h"
#include "core/level_lists.h"
#include "core/settings.h"
#include "core/show_memory.h"

namespace zn {

// MixBuffer: a level image of {u16 level, u16 owner} cells, the shape touch map (per cell
// the shape row + 1 that claimed it in the last rebuild, 0 none), then the image's tail.
// The mix cell size is the level lists' (kMixCellSize).
inline constexpr u32 kMixCellsSize = kLevelImageCells * kMixCellSize;
inline constexpr u32 kMixShapeTouchMapOffset = kMixBufferOffset + kMixCellsSize;
inline constexpr u32 kMixShapeListWordOffset = kMixShapeTouchMapOffset + kLevelImageCells;
inline constexpr u32 kMixShapePartOffset = kMixShapeListWordOffset + 4;
inline constexpr u32 kMixShapePartWordOffset = kMixShapePartOffset + 2;
static_assert(kMixShapePartWordOffset + 2 == kMixBufferOffset + kMixBufferSize);
static_assert(kMixCellsSize == kMixSnapshotSize);

inline constexpr u32 MixCellOffset(u32 cell) { return kMixBufferOffset + cell * kMixCellSize; }

// Mix cell owners.
enum MixOwnerCode : u16 {
  kMixOwnerNone = 0,
  kMixOwnerDmxInput = 2,
  kMixOwnerCrossfaderBase = 4,  // 4 + 2x out side, 5 + 2x in side
  kMixOwnerMasterBase = 8,      // 8 + master
  kMixOwnerEditorHeld = 0x38,
  kMixOwnerEditorSelected = 0x39,
};

// The shape generators: instance records sorted by cell and ended by a record whose cell
// word is 0xFFFF; empty is that end record alone.
inline constexpr u32 kShapeInstanceSize = 54;
inline constexpr u32 kShapeInstancePoolRecords = 19'418;
inline constexpr u16 kShapeListEnd = 0xFFFF;
static_assert(kShapeGeneratorListSize == kShapeInstancePoolRecords * kShapeInstanceSize);
static_assert(kShapeInstancePoolSize == kShapeInstancePoolRecords * kShapeInstanceSize);
static_assert(kShapeGeneratorListOffset == kMixBufferOffset + kMixBufferSize);

// OutputLevels: one u16 per cell.
inline constexpr u32 OutputLevelOffset(u32 cell) { return kOutputLevelsOffset + cell * 2; }
static_assert(kOutputLevelsSize == kLevelImageCells * 2);

// ControlOverrides: per fixture a block of 128 u16 words, one per byte of the fixture's
// attribute words; a word of 256 or more sends its low byte instead of the level's byte.
inline constexpr u32 kControlOverrideWords = 128;
inline constexpr u32 kControlOverrideBlockSize = kControlOverrideWords * 2;
static_assert(kControlOverridesSize == kFixtureCount * kControlOverrideBlockSize);
inline constexpr u32 ControlOverrideBlockOffset(u32 fixture) {
  return kControlOverridesOffset + fixture * kControlOverrideBlockSize;
}

// Some word of the patched fixtures' override blocks is set.
extern u8 ControlOverridesActive;
// Half-second countdowns that clear a fixture's override block when they reach 0.
extern u8 ControlOverrideTimers[kFixtureCount];
// Set while a scroller is held: the DMX output is then rebuilt every second.
extern u8 ScrollerHoldActive;

// The DmxOutputFrame: four lines of 512 levels, line 1 first. The output build writes it on
// the console thread, and the network and the DMX test screens read it there.
inline constexpr u32 kDmxOutputFrameSize = 2'048;
inline constexpr u32 kPatchedOutputBytes = 1'024;
u8* GetDmxOutputFrame();
// A copy of the frame last published, for readers on another thread: always one whole
// frame, never half of one and half of the next.
void CopyPublishedDmxFrame(u8 (&out)[kDmxOutputFrameSize]);
// Publishes the frame again as it now stands, for a screen test that sets bytes of it
// after a build: the copy for other threads and the panel link's hand-over.
void RepublishDmxOutput();

// Zeroes the whole mix: cells, touch map and tail.
void ClearMixBuffer();
// The generator list becomes its end record alone.
void EmptyShapeGeneratorList();
// Copies the mix snapshot of the show memory back into the mix cells, so that attribute
// levels held before a restart are still driven.
void RestoreMixFromSnapshot();
void ClearOutputLevels();
// Clears every override block and timer and both flags.
void ClearControlOverrides();

// Program-start state of the globals above (the work areas are cleared with the arena).
void ResetOutputState();

// The output events 0x0b00 (rebuild the mix), 0x0b01 (apply shapes, grand master, channel
// test) and 0x0b02 (build and publish the DMX frame); each stage posts the next.
void DispatchOutputEvent(u16 code, u8 value);

// ---- The three stages ----------------------------------------------------------------

// The cells in use: the channels, then 64 per fixture up to the highest patched one.
u32 MixCellsInUse();

// 0x0b00: the mix from the DMX input, the crossfaders, the masters and the Editor; the
// snapshot of the show memory follows it. Posts 0x0b01.
void RebuildMix();
// 0x0b01: the mix levels into OutputLevels, then the shapes, the grand master and the
// channel patch test. Posts 0x0b02.
void FinishOutputLevels();
// 0x0b02's build: OutputLevels through fixture post-processing, the control overrides,
// the patch and the curves into bytes 0..1023 of the frame. `sweep` (bit 0) moves held
// scrollers one step; the fixture screens call it with 0.
void BuildDmxOutput(u8 sweep);

// PatchSource: the channel bytes, then 128 bytes per fixture (its 64 attribute words, fine
// byte first). Patch targets index it directly.
inline constexpr u32 kPatchSourceSize = kMaxChannels + kFixtureCount * 128;
extern u8 PatchSource[kPatchSourceSize];
// The patch's output bytes, output index order.
extern u8 PatchedOutput[kPatchedOutputBytes];

// Per fixture: a scroller held near a Dark frame and the value its sweep has reached.
struct ScrollerHoldRecord {
  u16 lastMapped = 0;
  u16 held = 0;
  u8 falling = 0;
};
extern ScrollerHoldRecord ScrollerHold[kFixtureCount];

// The fixtures' X-Y options, type inversions and scroller calibration on their attribute
// words in `words` (the PatchSource's fixture part).
void PostProcessFixtures(u8 sweep, u8* words, u32 fixtures);
// For `count` words: a word of 256 or more sends its low byte in place of the byte.
void ApplyOutputOverrides(u32 count, const u8* overrides, u8* bytes);

// The grand master as the GM fader leaves it after its take-over (the dispatcher's).
extern u8 GrandMasterLevel;
// The panel link's side of the frame (console/panel_link.cpp): the DMX input received, and
// the hand-over of a built frame.
const u8* GetDmxInput();
void PublishDmxOutput();

}  // namespace zn
