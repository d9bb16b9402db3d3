// The play states that the shape row control leaves in a row's state record; the instances
// themselves start, pause and stop with the shape runtime.
#include "core/arena.h"
#include "core/show_memory.h"
#include "engine/shape_lists.h"

namespace zn {

namespace {

void SetShapeRowStates(u8 row, u16 element, u8 state) {
  if (row > kEditorShapeRow) return;
  const u32 record = kShapeRowStateOffset + row * kShapeRowSize;
  const u32 most = row == kEditorShapeRow ? kShapeStateWorkStates : kPlaybackShapeStates;
  u32 count = Load16(record);
  if (count > most) count = most;
  if (element == 0xFFFF) {
    Store8(record + 2, state);
    Store8(record + 3, 0);
    for (u32 i = 0; i < count; ++i) Store8(record + 4 + i, state);
  } else if (element < count) {
    Store8(record + 4 + element, state);
    Store8(record + 3, 1);
  }
}

}  // namespace

// SEAM: least body until the shape row control is built.
void PlayShapeRow(u8 row, u16 element) { SetShapeRowStates(row, element, kShapeStatePlay); }
// SEAM: least body until the shape row control is built.
void PauseShapeRow(u8 row, u16 element) { SetShapeRowStates(row, element, kShapeStatePause); }
// SEAM: least body until the shape row control is built.
void StopShapeRow(u8 row, u16 element) { SetShapeRowStates(row, element, kShapeStateStop); }

}  // namespace zn
