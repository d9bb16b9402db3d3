#include "engine/shapes_runtime.h"

#include <cstring>

#include "core/cues.h"
#include "core/groups.h"

namespace zn {

u32 ShapeRowIndex[kShapeRowIndexEntries] = {};
u8 ShapeRowStateShadow[kShapeRowStateTableSize] = {};

void ResetShapeRows() {
  for (u32 row = 0; row < kShapeInstanceRows; ++row) {
    ShapeRowIndex[row] = row;
    Store16(ShapeInstanceOffset(row), kShapeListEnd);
  }
  ShapeRowIndex[kShapeInstanceRows] = kShapeInstanceRows;
  std::memcpy(ShapeRowStateShadow, ArenaPtr(kShapeRowStateOffset), kShapeRowStateTableSize);
  std::memset(ArenaPtr(kShapeRowStateOffset), 0, kShapeRowStateTableSize);
}

void RestoreShapeStates() {
  // Playing, pausing and stopping the rows again from the kept states comes with the row
  // operations; until playbacks rebuild rows there is nothing to start.
  // SEAM: least body until the shape row control is built.
}

void ResetShapeRuntime() {
  std::memset(ShapeRowIndex, 0, sizeof ShapeRowIndex);
  std::memset(ShapeRowStateShadow, 0, sizeof ShapeRowStateShadow);
}

u8 AdvanceShapeRows(u8) { return 0; }  // SEAM: least body until the shape generator is built.

void PruneShapeGenerators() {}  // SEAM: least body until the shape generator runtime is built.
void ApplyShapeGenerators() {}  // SEAM: least body until the shape generator runtime is built.

}  // namespace zn
