// The patch and the output curves.
//
// The PatchTable itself, the patch entries, is laid out in core/patch_table.h.
//
// Eight working curves of 256 bytes lie one after the other: 1 "Lin", 2 "Sqr", 3 "Inv",
// 4 "0-F", 5 "Prk" are constant, 6..8 the user curves. The show memory keeps a copy of the
// user curves and the curve editor's Soft/Hard word; the output build reads the working
// tables.
#pragma once

#include <array>

#include "core/events.h"
#include "core/patch_table.h"
#include "core/show_memory.h"
#include "engine/engine_init.h"

namespace zn {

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
