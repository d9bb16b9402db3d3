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
#pragma once

#include "core/events.h"
#include "core/show_memory.h"

namespace zn {

inline constexpr u32 kPatchEntrySize = 4;
inline constexpr u32 kPatchTargetField = 0;
inline constexpr u32 kPatchProportionField = 2;
inline constexpr u32 kPatchCurveField = 3;
inline constexpr u32 kPatchEndWordOffset = kPatchOffset + kPatchEntryCount * kPatchEntrySize;
static_assert(kPatchEndWordOffset + 2 == kPatchOffset + kPatchSize);

inline constexpr u16 kPatchUnpatched = 0xFFFE;
inline constexpr u16 kPatchEnd = 0xFFFF;
inline constexpr u32 kDmxLineSize = 512;

inline constexpr u32 PatchEntryOffset(u32 output) {
  return kPatchOffset + output * kPatchEntrySize;
}

}  // namespace zn
