// The patch and the output curves.
//
// The PatchTable in the show memory maps 1,024 DMX outputs (two lines of 512; output index
// = (line - 1) x 512 + address - 1) each onto a channel through a proportion and a curve,
// onto one byte of a fixture's attribute words, or onto nothing; an end word follows.
//
// PatchEntry, 4 bytes:
//   +0 u16 target: below the channel count a channel (0-based); from the channel count to
//          0xFFFD a fixture byte, channel count + fixture x 128 + attribute x 2 (+1 for the
//          coarse byte); 0xFFFE unpatched; 0xFFFF the end word
//   +2 u8  proportion, 255 full; an unpatched output sends it as a fixed level
//   +3 u8  curve number - 1 (0..7)
//
// Eight working curves of 256 bytes lie one after the other: 1 "Lin", 2 "Sqr", 3 "Inv",
// 4 "0-F", 5 "Prk" are constant, 6..8 the user curves. The show memory keeps a copy of the
// user curves and the curve editor's Soft/Hard word; the output build reads the working
// tables.
#pragma once

#include <array>

#include "core/events.h"
#include "core/show_memory.h"
#include "engine/engine_init.h"

namespace zn {

inline constexpr u32 kPatchEntrySize = 4;
inline constexpr u32 kPatchTargetField = 0;
inline constexpr u32 kPatchProportionField = 2;
inline constexpr u32 kPatchCurveField = 3;
inline constexpr u32 kPatchEndWordOffset = kPatchOffset + kPatchEntryCount * kPatchEntrySize;
static_assert(kPatchEndWordOffset + 2 == kPatchOffset + kPatchSize);

// Posted with every change of the patch, for the screens that show it.
inline constexpr u16 kPatchUpdateEvent = kUpdateEventBase + 0x0a;

inline constexpr u16 kPatchUnpatched = 0xFFFE;
inline constexpr u16 kPatchEnd = 0xFFFF;
inline constexpr u32 kDmxLineSize = 512;

inline constexpr u32 PatchEntryOffset(u32 output) {
  return kPatchOffset + output * kPatchEntrySize;
}

inline constexpr u32 kOutputCurveSize = 256;
inline constexpr u32 kOutputCurveCount = 8;
inline constexpr int kFirstUserCurve = 6;
inline constexpr u32 kUserOutputCurves = 3;
inline constexpr u32 kCurveEditorWordOffset = kPatchModeOffset;  // u16 Soft/Hard
static_assert(kUserCurvesSize == kUserOutputCurves * kOutputCurveSize);

// The working curves, curve n at (n - 1) x 256.
extern std::array<u8, kOutputCurveCount * kOutputCurveSize> OutputCurves;

// Turns a typed range into output indexes, in place: -1 gives 0..1023; a number of 10 or
// more is an address with its line in the tenths digit (0 or 1 meaning line 1); a number
// below 10 is a whole line.
void ConvertPatchRange(int& from, int& to);

// Program-start state of the working curves: the constant curves, and straight lines for
// the user curves until a show brings its own.
void ResetOutputCurves();

}  // namespace zn
