#include "core/record_numbers.h"

#include "core/object_table.h"
#include "core/show_memory.h"

namespace zn {

u32 PaletteFamilyTable(u16 paletteId) {
  // Indexed by the family bits of the id.
  static constexpr u32 kTables[8] = {
      0,
      kGobPaletteTableOffset,
      kColPaletteTableOffset,
      0,
      kPosPaletteTableOffset,
      kXtraPaletteTableOffset,
      kBeamPaletteTableOffset,
      kDimPaletteTableOffset,
  };
  return kTables[(paletteId & kPaletteFamilyMask) >> kPaletteFamilyShift];
}

u16 NextRecordNumber(u32 table) {
  const u32 next = TableCurrent(table) / 10u * 10u + 10u;
  return next > kRecordNumberTop ? 10 : static_cast<u16>(next);
}

u16 NextPaletteNumber(u16 paletteId) {
  const u32 table = PaletteFamilyTable(paletteId);
  if (table == 0) return 10;
  const u16 next = NextRecordNumber(table);
  return next > kPaletteWholeTop ? 10 : next;
}

u16 FindFreeRecordNumber(u32 table, u16 start) {
  if (start == 0 || start > kRecordNumberTop) start = 10;
  u32 candidate = start;
  for (int tries = 0; tries < 2000; ++tries) {
    if (FindRecord(table, kFindExact, static_cast<u16>(candidate)) == 0) {
      return static_cast<u16>(candidate);
    }
    candidate += 10;
    if (candidate > kRecordNumberTop) candidate = 10;
    if (candidate == start) break;
  }
  return 0;
}

namespace {

// Nothing to do for an empty or inverted range, a number 0 or a target outside the family.
bool RangeUsable(u16 first, u16 last, u16 target, u16 top) {
  return first != 0 && first <= last && target != 0 && target <= top && target != first;
}

// Lowers last so that the last target number is the family's top number.
u16 CapToTop(u16 first, u16 last, u16 target, u16 top) {
  if (u32{target} + (last - first) > top) return static_cast<u16>(first + (top - target));
  return last;
}

}  // namespace

RangePlan PlanCopyRange(u16 first, u16 last, u16 target, u16 top) {
  if (!RangeUsable(first, last, target, top)) return RangePlan{false, first, last, target, false};
  last = CapToTop(first, last, target, top);
  const bool backwards = first < target && target <= last;
  return RangePlan{true, first, last, target, backwards};
}

RangePlan PlanMoveRange(u16 first, u16 last, u16 target, u16 top) {
  if (!RangeUsable(first, last, target, top)) return RangePlan{false, first, last, target, false};
  if (target > first) {
    // The source range ends just below the target range.
    if (last >= target) last = static_cast<u16>(target - 1);
    last = CapToTop(first, last, target, top);
  } else if (u32{target} + (last - first) >= first) {
    // The target range ends just below the source range.
    last = static_cast<u16>(2 * first - target - 1);
  }
  return RangePlan{true, first, last, target, false};
}

}  // namespace zn
