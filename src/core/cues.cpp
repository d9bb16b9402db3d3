#include "core/cues.h"

#include <cstring>

#include "core/beeper.h"

namespace zn {

namespace {

constexpr u32 kHeap = kHeapControlOffset;

// Walks the shapes of a list: `visit`(shape offset, layer count offset, layers) for each
// shape whose words lie inside the block; returns the bytes walked (0 when damaged).
template <typename Visit>
u32 WalkShapes(LevelListRef list, Visit visit) {
  if (list.bytes < 2) return 0;
  const u32 count = Load16(list.offset);
  u32 at = 2;
  for (u32 s = 0; s < count; ++s) {
    if (at + 2 > list.bytes) return 0;
    const u32 targets = Load16(list.offset + at);
    const u32 layersAt = at + 2 + targets * 2;
    if (layersAt + 2 > list.bytes) return 0;
    const u32 layers = Load16(list.offset + layersAt);
    const u32 end = layersAt + 2 + layers * kShapeLayerSize;
    if (end > list.bytes) return 0;
    if (!visit(list.offset + at, list.offset + layersAt, layers)) return at;
    at = end;
  }
  return count == 0 ? 0 : at;
}

}  // namespace

u32 ShapeListBytes(BlockHandle list) {
  return WalkShapes(ListOfHandle(list), [](u32, u32, u32) { return true; });
}

u32 ShapeListLayers(BlockHandle list) {
  u32 layers = 0;
  if (WalkShapes(ListOfHandle(list), [&](u32, u32, u32 l) {
        layers += l;
        return true;
      }) == 0) {
    return 0;
  }
  return layers;
}

bool LimitShapeList(BlockHandle list) {
  const LevelListRef ref = ListOfHandle(list);
  const u32 whole = ShapeListBytes(list);
  if (whole == 0) return false;
  u32 total = 0;
  u32 kept = 0;
  u32 keptEnd = 2;
  bool cut = false;
  WalkShapes(ref, [&](u32, u32 layersAt, u32 layers) {
    if (total + layers > kMaxShapeLayers) {
      const u32 fit = kMaxShapeLayers - total;
      cut = true;
      if (fit > 0) {
        Store16(layersAt, static_cast<u16>(fit));
        ++kept;
        keptEnd = layersAt - ref.offset + 2 + fit * kShapeLayerSize;
      }
      return false;
    }
    total += layers;
    ++kept;
    keptEnd = layersAt - ref.offset + 2 + layers * kShapeLayerSize;
    return true;
  });
  if (!cut) return false;
  Store16(ref.offset, static_cast<u16>(kept));
  HeapResize(kHeap, list, keptEnd);  // shrinking never fails
  StartBeeps(5);
  return true;
}

BlockHandle CopyImageShapeList(u32 image, bool& ok) {
  ok = true;
  const BlockHandle from = Load32(image + kImageShapeListField);
  const u32 bytes = ShapeListBytes(from);
  if (bytes == 0) return 0;
  const BlockHandle to = HeapAlloc(kHeap, bytes);
  if (to == 0) {
    ok = false;
    return 0;
  }
  std::memcpy(ArenaPtr(BlockAddress(to)), ArenaPtr(BlockAddress(from)), bytes);
  LimitShapeList(to);
  return to;
}

}  // namespace zn
