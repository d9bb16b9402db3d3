#include "engine/editor_shapes_pending.h"

#include <algorithm>

#include "core/shapes.h"
#include "core/show_memory.h"
#include "engine/editor_shapes.h"

namespace zn {

namespace {

// The Editor's row record in the state table: u16 element count, u8 row state, u8 mixed,
// then its element states, which run on over the records behind it.
constexpr u32 kEditorRowRecord = kShapeRowStateOffset + kEditorShapeRow * kShapeRowSize;

// Visits each shape of a list: its start, the offset of its layer count word, its layers.
template <class Visit>
void WalkListShapes(u32 list, Visit visit) {
  const u32 shapes = Load16(list);
  u32 at = list + 2;
  for (u32 s = 0; s < shapes; ++s) {
    const u32 layersAt = at + 2 + 2u * Load16(at);
    const u32 layers = Load16(layersAt);
    if (!visit(at, layersAt, layers)) return;
    at = layersAt + ShapeLayerBlockSize(layers);
  }
}

}  // namespace

u8 ShapeKeepPhase = 0;

// SEAM: least body until the shape-list walks are built.
i16 LastShapeLayerIndex(u32 list) {
  i32 layers = 0;
  WalkListShapes(list, [&](u32, u32, u32 l) {
    layers += static_cast<i32>(l);
    return true;
  });
  return static_cast<i16>(layers - 1);
}

// SEAM: least body until the shape-list walks are built.
u32 GetShapeLayer(u32 list, i16 index, u8* first) {
  static u8 spare = 0;
  u8& flag = first != nullptr ? *first : spare;
  if (index < 0) return 0;
  u32 left = static_cast<u32>(index);
  u32 found = 0;
  WalkListShapes(list, [&](u32, u32 layersAt, u32 layers) {
    if (layers == 0) return true;
    flag = 1;
    if (left < layers) {
      if (left != 0) flag = 0;
      found = layersAt + 2 + left * kShapeLayerSize;
      return false;
    }
    left -= layers;
    return true;
  });
  return found;
}

// SEAM: least body until the shape-list walks are built.
u32 GetShapeLayerGroup(u32 list, i16 index) {
  if (index < 0) return 0;
  u32 left = static_cast<u32>(index);
  u32 found = 0;
  WalkListShapes(list, [&](u32 shape, u32, u32 layers) {
    if (left < layers) {
      found = shape;
      return false;
    }
    left -= layers;
    return true;
  });
  return found;
}

void RemoveDuplicateShapeLayersIn(u32) {}  // SEAM: least body until the shape-list walks are built.
void MarkShapeListOutputs(u32, u32) {}    // SEAM: least body until the shape-list walks are built.

// SEAM: least body until the shape generator runtime is built: only the end record.
u32 CountShapeInstances(u32) { return 1; }
void ResizeShapeRow(u8, u32) {}  // SEAM: least body until the shape generator runtime is built.

// SEAM: least body until the shape generator runtime is built: the row's element count
// follows the list, no instance is made.
void BuildShapeRow(u8 row, u32 list, u8, u8) {
  if (row != kEditorShapeRow) return;
  const u32 elements = static_cast<u32>(LastShapeLayerIndex(list) + 1);
  Store16(kEditorRowRecord, static_cast<u16>(std::min(elements, kEditorShapeStateRoom)));
}

// SEAM: least body until the shape generator runtime is built: only the states.
void PlayShapeRow(u8 row, u16 element) {
  if (row != kEditorShapeRow) return;
  const u32 count = Load16(kEditorRowRecord);
  for (u32 e = 0; e < count; ++e) {
    if (element == kAllShapeElements || e == element) Store8(kEditorRowRecord + 4 + e, 1);
  }
  if (element == kAllShapeElements) Store8(kEditorRowRecord + 2, 1);
}

void AppendShapeStates(u32) {}  // SEAM: least body until the shape element states are built.
// SEAM: least body until the shape element states are built.
u32 ShapeStateEditRoom() { return kEditorShapeStateRoom; }
void AppendKeptShapeStates(const u8*, u32) {}  // SEAM: least body until the shape element states are built.

}  // namespace zn
