// The output pipeline's work areas and run-time state.
//
// The mix, the shape generators, the output levels and the fixture control overrides are
// memory-only areas of the arena (arena.h places them); their layouts are fixed here.
// Cells use one numbering everywhere: channels first, then channel count + 64 x fixture +
// attribute.
#pragma once

#include "core/arena.h"
#include "core/level_lists.h"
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

// The DmxOutputFrame: four lines of 512 levels, line 1 first, that the output build
// writes on the console thread; the network and the DMX test screens read it there.
inline constexpr u32 kDmxOutputFrameSize = 2'048;
u8* GetDmxOutputFrame();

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
// test) and 0x0b02 (build and publish the DMX frame). Nothing until the pipeline is built.
void DispatchOutputEvent(u16 code, u8 value);

}  // namespace zn
