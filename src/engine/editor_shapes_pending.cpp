#include "engine/editor_shapes_pending.h"

#include <algorithm>

#include "core/show_memory.h"
#include "engine/editor_buffer.h"
#include "engine/shape_lists.h"

namespace zn {

u8 ShapeKeepPhase = 0;

// SEAM: least body until the shape generator runtime is built: only the end record.
u32 CountShapeInstances(u32) { return 1; }
void ResizeShapeRow(u8, u32) {}  // SEAM: least body until the shape generator runtime is built.

// SEAM: least body until the shape generator runtime is built: the row's element count
// follows the list, no instance is made.
void BuildShapeRow(u8 row, u32 list, u8, u8) {
  if (row != kEditorShapeRow) return;
  const u32 elements = static_cast<u32>(
      LastShapeLayerIndex(LevelListRef{list, kEditorShapeTableSize}) + 1);
  Store16(kShapeRowStateOffset + row * kShapeRowSize,
          static_cast<u16>(std::min(elements, kShapeStateWorkStates)));
}

}  // namespace zn
