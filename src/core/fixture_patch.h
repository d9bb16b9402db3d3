// The fixture patch: which type slot each of the 512 fixtures uses, and the outputs its
// DMX footprint feeds.
//
// FixturePatch in the show memory (kFixturePatchOffset): 512 entries of 2 bytes,
//   +0 u8 type slot (0..23; 255 none, anything above 23 counts as none)
//   +1 u8 X-Y option (bit 0 invert Y, bit 1 invert X, bit 2 swap X and Y)
// FixtureRow (kFixtureRowsOffset): per fixture 64 u16, the calibrated frame centres of a
// scroller.
//
// A fixture's attribute a is fed through PatchEntry targets channel count + fixture x 128
// + a x 2 (fine byte) and + 1 (coarse byte); a fixture whose targets would reach 0xFFFE
// (the unpatched mark) or beyond is refused, never patched onto a wrapped target.
//
// FixtureShapeMap (memory only): 512 entries of 22 bytes,
//   +0 u8 has X-Y  +1 u8 colour kind (1 CMY, 2 blue-magenta-amber, 4 RGB, 0 none)
//   +2 u32 cell of X  +6 u32 cell of Y  +10 3 x u32 cells of the colour triple
#pragma once

#include "core/engine_calls.h"
#include "core/screens_calls.h"
#include "core/show_memory.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kFixturePatchEntrySize = 2;
inline constexpr u32 kFixturePatchSlot = 0;
inline constexpr u32 kFixturePatchOption = 1;
inline constexpr u8 kNoFixtureType = 255;
inline constexpr u32 kFixtureAttributes = 64;
inline constexpr u32 kFixtureTargetBytes = 128;

inline constexpr u32 kShapeMapEntrySize = 22;
inline constexpr u32 kShapeMapHasXY = 0;
inline constexpr u32 kShapeMapColourKind = 1;
inline constexpr u32 kShapeMapCellX = 2;
inline constexpr u32 kShapeMapCellY = 6;
inline constexpr u32 kShapeMapColourCells = 10;
static_assert(kShapeMapColourCells + 3 * 4 == kShapeMapEntrySize);

struct FixturePatchState {
  u32 fixtureCount = 0;  // highest patched fixture + 1
  u8 shapeMap[kFixtureCount * kShapeMapEntrySize] = {};
};
extern FixturePatchState FixturePatchInfo;

inline constexpr u32 FixturePatchEntry(u32 fixture) {
  return kFixturePatchOffset + fixture * kFixturePatchEntrySize;
}
// The slot of a fixture; 255 for none (and for a stored value above 23).
u8 FixtureSlotOf(u32 fixture);
// Every fixture unpatched from its type (255, option 0).
void ClearFixturePatch();

// Fixture count and every slot's InUse; with relayout the channel display follows.
void CountPatchedFixtures(bool relayout);
// Patches the fixture to a type slot (255 none), recounts, rebuilds the shape map, sets
// the home levels and, for a scroller, its frame centres.
void SetFixtureType(u32 fixture, u8 slot);
// The type's default scroller frame table into the fixture's FixtureRow.
void ResetFixtureFrames(u32 fixture);
// The fixture's home levels into the mix cells (owner 0); posts the output rebuild.
void SetFixtureHomeLevels(u32 fixture);
void BuildFixtureShapeMap();
// From the first fixture whose footprint no longer fits 1,024 minus the channel count,
// that fixture and every later one become unpatched.
void UnpatchFixturesBeyondOutputs();

// The PatchEntry target of a fixture byte; false when it would not fit below 0xFFFE.
bool FixtureByteTarget(u32 fixture, u32 byte, u16& target);

enum PatchFixtureResult : int {
  kPatchFixtureDone = 0,
  kPatchFixtureNoType = 1,     // fixture out of range or without a type
  kPatchFixtureNoOutputs = 2,  // footprint beyond output 1,024
  kPatchFixtureTargets = 3,    // targets would reach 0xFFFE (message 138 shown)
};
// Mode 1: the output feeds the fixture's external dimmer (intensity coarse byte); other
// modes: the fixture's footprint from `output`. Nothing changes when refused.
int PatchFixtureOutputs(u32 fixture, u32 output, int mode);
// Mode 0 every byte of the fixture, 1 only its external-dimmer byte (types with one), 2
// all but that byte.
void UnpatchFixtureOutputs(u32 fixture, int mode);
// Mode 1: whether the output is patched; else whether any output of the footprint from it
// is (outputs beyond 1,024 count as taken).
bool FindPatchConflict(u32 fixture, u32 output, int mode);
// Whether output and output + Footprint - 1 lie in different 512-output lines.
bool FixtureCrossesLine(u32 output, u32 fixture);
// Unpatches what a fixture byte target fed (the patch screen's rule).
void UnpatchFixtureAt(u16 target);

// The fixture number of the (n+1)-th fixture of a slot, 512 when none.
u32 FindNthFixtureOfType(u8 slot, u32 n);
u32 CountFixturesOfType(u8 slot);
// Pool offset of the slot's first "Scroll" parameter; the dummy parameter when none.
u32 FindScrollParameter(u8 slot);
// True when the slot's intensity parameter has no channel of its own but an external
// dimmer patched separately.
bool HasExternalDimmer(u8 slot);
// Footprint, plus 1 when the intensity is an external dimmer; 0 for an empty slot.
u32 FixtureTypeFootprint(u8 slot);

// Program-start state (called by ResetFixtureTypeCache).
void ResetFixturePatchState();

}  // namespace zn
