// Record numbers: every stored object is known by a u16 number in tenths (10 shows as 1,
// 25 as 2.5), so objects can be inserted between whole numbers. Key 0 is never a record (0
// means "all" in deletions and "none" in references) and 0xFFFF is the tables' end mark.
// Cues, groups, effects, pages, macros and shapes run from 1 to 20000; palettes from 1 to
// 999, since a palette's number travels in the 10-bit number field of a PaletteId.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u16 kRecordNumberTop = 20000;
inline constexpr u16 kPaletteNumberTop = 999;
// The last whole palette number that NextPaletteNumber offers.
inline constexpr u16 kPaletteWholeTop = 990;

// PaletteId: bits 12-14 the family, bits 0-9 the number in tenths.
inline constexpr u16 kPaletteFamilyShift = 12;
inline constexpr u16 kPaletteFamilyMask = 0x7000;
inline constexpr u16 kPaletteNumberMask = 0x03FF;
enum PaletteFamilyBits : u16 {
  kPaletteFamilyGob = 1,
  kPaletteFamilyCol = 2,
  kPaletteFamilyPos = 4,
  kPaletteFamilyXtra = 5,
  kPaletteFamilyBeam = 6,
  kPaletteFamilyDim = 7,
};
inline constexpr u16 MakePaletteId(u16 family, u16 number) {
  return static_cast<u16>((family << kPaletteFamilyShift) | (number & kPaletteNumberMask));
}
inline constexpr u16 PaletteNumber(u16 paletteId) { return paletteId & kPaletteNumberMask; }
// The ObjectTable descriptor of a PaletteId's family; 0 for the family bits 0 and 3, which
// name no family.
u32 PaletteFamilyTable(u16 paletteId);

// The next whole number after the table's current number, back to 10 above 20000.
u16 NextRecordNumber(u32 table);
// The next whole number of the palette's family, back to 10 above 99.0; 10 for an id
// without a family.
u16 NextPaletteNumber(u16 paletteId);
// The first number without a record among start (10 when start is 0 or above 20000),
// start + 10, start + 20 ..., going on at 10 after 20000; 0 when it comes back to start.
// At most 2,000 candidates are tried.
u16 FindFreeRecordNumber(u32 table, u16 start);

// How a copy or move of the source range first..last to the target start walks: the range
// after the limits, and whether it runs from last down to first, so that an overlapping
// copy reads every source before it is overwritten. Numbers step by 1, so every tenth in
// the range is visited; numbers without a record are skipped by the caller. The target of
// number i is target + (i - first).
struct RangePlan {
  bool run;  // false: nothing to do (target = first, or nothing left in range)
  u16 first;
  u16 last;
  u16 target;
  bool backwards;
};
// `top` is the family's last number: kRecordNumberTop, or kPaletteNumberTop for palettes.
RangePlan PlanCopyRange(u16 first, u16 last, u16 target, u16 top);
RangePlan PlanMoveRange(u16 first, u16 last, u16 target, u16 top);

// Calls step(from, to) for every number of the plan and its target, in the plan's order
// (backwards where the ranges overlap so that a step never reads what an earlier one
// wrote); false as soon as a step is.
template <typename Step>
bool ForEachPlannedNumber(const RangePlan& plan, Step step) {
  if (!plan.run) return true;
  const u32 span = plan.last - plan.first;
  for (u32 k = 0; k <= span; ++k) {
    const u32 offset = plan.backwards ? span - k : k;
    if (!step(static_cast<u16>(plan.first + offset), static_cast<u16>(plan.target + offset))) {
      return false;
    }
  }
  return true;
}

// Copies every stored number of first..last to its place from target on, as the plan of a
// record family walks it; false as soon as one copy fails.
template <typename Exists, typename Copy>
bool CopyStoredRange(u16 first, u16 last, u16 target, Exists exists, Copy copy) {
  return ForEachPlannedNumber(PlanCopyRange(first, last, target, kRecordNumberTop),
                              [&](u16 from, u16 to) { return !exists(from) || copy(from, to); });
}

}  // namespace zn
