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

// Entry point of the stored looks (core/groups.h).
void MarkShapeListOutputs(u32) {}  // SEAM: least body until the shape generator runtime is built.
// Entry points of the cue store's shape merge (core/cues.h).
void BeginShapeStateEdit(u32) {}  // SEAM: least body until the shape element states are built.
void EndShapeStateEdit(u32) {}  // SEAM: least body until the shape element states are built.
void InsertShapeStates(u32) {}  // SEAM: least body until the shape element states are built.
void DeleteShapeStates(u32, u32) {}  // SEAM: least body until the shape element states are built.
void RemoveDuplicateShapeLayers(BlockHandle) {}  // SEAM: least body until the shape list walks are built.

void PruneShapeGenerators() {}  // SEAM: least body until the shape generator runtime is built.
void ApplyShapeGenerators() {}  // SEAM: least body until the shape generator runtime is built.

}  // namespace zn
