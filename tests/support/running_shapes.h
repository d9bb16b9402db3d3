// Shape generator records written straight into a row, for the tests and benchmarks that
// need shapes running on chosen cells without building them from shape lists. Nothing here
// uses the test framework.
#pragma once

#include <cstring>

#include "engine/shapes_runtime.h"

namespace zn::test {

// Record `index` of `row` (already sized) becomes a running 16-bit sine on `cell`.
inline void WriteRunningSine(u8 row, u32 index, u16 cell, u32 phase) {
  const u32 inst = ShapeInstanceOffset(ShapeRowIndex[row] + index);
  std::memset(ArenaPtr(inst), 0, kShapeInstanceSize);
  Store16(inst + kShapeCellField, cell);
  Store8(inst + kShapeFlagsField, kShapeFlagOutput | kShapeFlagAdvancing | kShapeFlag16Bit);
  Store8(inst + kShapeSyncRowField, kShapeSyncNone);
  Store16(inst + kShapeSyncCellField, kShapeListEnd);
  Store8(inst + kShapeSizeField, 40);
  Store8(inst + kShapeSpeedField, 30);
  Store8(inst + kShapeLevelField, 255);
  Store8(inst + kShapeRateField, 255);
  Store32(inst + kShapeSegmentsField + kSegmentEnd, kShapeCycle);
  Store32(inst + kShapePeriodField, kShapeCycle);
  Store32(inst + kShapePhaseField, phase % kShapeCycle);
}

// Ends `row` after its first `count` records.
inline void EndShapeRow(u8 row, u32 count) {
  Store16(ShapeInstanceOffset(ShapeRowIndex[row] + count), kShapeListEnd);
}

}  // namespace zn::test
