/*
 * Walks packed shape lists in arena memory and keeps element play states aligned with their layers
 * while a list is edited. SkipShapeList checks the stored counts against the list's bytes; the
 * cursor helpers then step from layer to layer without checks of their own, so the check has to
 * come first. Marking, counting and duplicate removal are loops over that cursor. The state edit
 * runs through the one shared ShapeStateWork: BeginShapeStateEdit copies a row's states in, the
 * append and delete calls follow the changes to the list, and EndShapeStateEdit applies what is
 * left once the row has been rebuilt.
 */
#include "engine/shape_lists.h"

#include <cstring>

#include "core/arena.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "ui/messages.h"

namespace zn {

// There is one work area, so one edit at a time: a second BeginShapeStateEdit overwrites the
// states kept by the first. The append, delete and end calls do nothing while `open` is 0.
ShapeStateWorkArea ShapeStateWork;

namespace {

// The Editor row's element states run on over the records after its own.
constexpr u32 kShapeRowElementCountField = 0;
constexpr u32 kShapeRowStateField = 2;
constexpr u32 kShapeRowElementsField = 4;

constexpr u32 ShapeRowRecord(u32 row) { return kShapeRowStateOffset + row * kShapeRowSize; }

// The element count of a row as far as its states reach: rows above the Editor's have no
// instances (their records hold the Editor's run-on states).
u32 RowElementCount(u32 row) {
  if (row > kEditorShapeRow) return 0;
  const u32 count = Load16(ShapeRowRecord(row) + kShapeRowElementCountField);
  const u32 most = row == kEditorShapeRow ? kShapeStateWorkStates : kPlaybackShapeStates;
  return count < most ? count : most;
}

u32 RowElementStates(u32 row) { return ShapeRowRecord(row) + kShapeRowElementsField; }

u8 RowState(u32 row) {
  return row > kEditorShapeRow ? 0 : Load8(ShapeRowRecord(row) + kShapeRowStateField);
}

// A place in a list walk: the shape that holds the layer and the layer itself.
struct LayerCursor {
  u32 shape = 0;       // the shape's target count word
  u32 layer = 0;       // the layer; 0 once the walk has passed the last one
  u32 inShape = 0;     // the layer's index inside its shape
  u32 shapesLeft = 0;  // shapes after this one
};

// Steps over the target words to the layer count: with 3 targets it lies at shape + 2 + 6 = shape
// + 8.
u32 LayerCountWord(u32 shape) { return shape + 2 + Load16(shape) * 2u; }

// From the shape at `shape` (with `left` shapes after it), the first shape that has layers.
LayerCursor FirstLayerFrom(u32 shape, u32 left) {
  // Shapes without layers are stepped over, so a cursor with a nonzero `layer` stands on a real
  // layer. No bounds are tested here.
  for (;;) {
    const u32 countWord = LayerCountWord(shape);
    if (Load16(countWord) != 0) return {shape, countWord + 2, 0, left};
    if (left == 0) return {};
    shape = ShapeLayersEnd(countWord);
    --left;
  }
}

// The list's first layer; the list must have been checked by SkipShapeList.
LayerCursor FirstLayer(LevelListRef list) {
  const u32 shapes = Load16(list.offset);
  if (shapes == 0) return {};
  return FirstLayerFrom(list.offset + 2, shapes - 1);
}

LayerCursor NextLayer(const LayerCursor& at) {
  const u32 countWord = LayerCountWord(at.shape);
  if (at.inShape + 1 < Load16(countWord)) {
    return {at.shape, at.layer + kShapeLayerSize, at.inShape + 1, at.shapesLeft};
  }
  if (at.shapesLeft == 0) return {};
  return FirstLayerFrom(ShapeLayersEnd(countWord), at.shapesLeft - 1);
}

// Walks a checked list to layer `index`; `first` follows every shape reached.
LayerCursor FindLayer(LevelListRef list, i16 index, u8& first) {
  // A negative index or a damaged list returns before `first` is written, so the caller's value
  // stays as it was.
  if (index < 0 || SkipShapeList(list) == list.offset) return {};
  const u32 shapes = Load16(list.offset);
  u32 k = static_cast<u32>(index);
  u32 shape = list.offset + 2;
  // Takes whole shapes off the index until it falls inside one. With shapes of 2 and 3 layers,
  // index 3 leaves k = 1 in the second shape, so `first` becomes 0 and the cursor has inShape 1
  // and shapesLeft 0.
  for (u32 s = 0; s < shapes; ++s) {
    first = 1;
    const u32 countWord = LayerCountWord(shape);
    const u32 layers = Load16(countWord);
    if (k < layers) {
      if (k != 0) first = 0;
      return {shape, countWord + 2 + k * kShapeLayerSize, k, shapes - 1 - s};
    }
    if (layers != 0) first = 0;
    k -= layers;
    shape = ShapeLayersEnd(countWord);
  }
  return {};
}

void MarkCell(u32 map, u32 cell) {
  if (cell < kLevelImageCells) Store8(map + cell, 255);
}

}  // namespace

void ResetShapeStateWork() { ShapeStateWork = ShapeStateWorkArea{}; }

u32 SkipShapeList(LevelListRef list) {
  if (list.bytes < 2) return list.offset;
  const u32 shapes = Load16(list.offset);
  u32 at = 2;
  for (u32 s = 0; s < shapes; ++s) {
    // Each count is read only after its own two bytes are known to lie inside the list. One shape
    // with 3 targets and 2 layers gives countAt = 10 and end = 12 + 84 = 96. A list of zero shapes
    // returns offset + 2, which keeps it apart from the failure result, offset.
    if (at + 2 > list.bytes) return list.offset;
    const u32 countAt = at + 2 + Load16(list.offset + at) * 2u;
    if (countAt + 2 > list.bytes) return list.offset;
    const u32 end = countAt + 2 + Load16(list.offset + countAt) * kShapeLayerSize;
    if (end > list.bytes) return list.offset;
    at = end;
  }
  return list.offset + at;
}

u32 ShapeLayersEnd(u32 countWord) { return countWord + 2 + Load16(countWord) * kShapeLayerSize; }

u32 ShapeListSize(u32 image, u16 part) {
  const LevelListRef list = ImageShapeList(image);
  if (list.bytes < 2 || Load16(list.offset) == 0) return 0;
  // The image stores its part in the low byte and callers pass it in the high byte: a stored 3
  // matches 0x0300.
  if (part != kAllParts && (Load16(image + kImageShapePartField) << 8) != part) return 0;
  return SkipShapeList(list) - list.offset;
}

// Counts by walking, so shapes without layers add nothing: shapes of 2, 0 and 3 layers give 4.
i16 LastShapeLayerIndex(LevelListRef list) {
  if (SkipShapeList(list) == list.offset) return -1;
  i32 layers = 0;
  for (LayerCursor at = FirstLayer(list); at.layer != 0; at = NextLayer(at)) ++layers;
  return static_cast<i16>(layers - 1);
}

u32 GetShapeLayer(LevelListRef list, i16 index, u8* first) {
  // Takes the flag when the caller passes no pointer, because FindLayer needs something to refer
  // to; the value is not read back.
  static u8 unused = 0;
  return FindLayer(list, index, first != nullptr ? *first : unused).layer;
}

u32 GetShapeLayerGroup(LevelListRef list, i16 index) {
  u8 first = 0;
  const LayerCursor at = FindLayer(list, index, first);
  return at.layer != 0 ? at.shape : 0;
}

void MarkShapeLayerOutputs(u32 map, u32 shape, u32 layer) {
  ForEachShapeLayerCell(shape, layer, [&](u16 cell, bool, u8, bool, u32, u32) { MarkCell(map, cell); });
}

void MarkShapeListOutputs(u32 map, LevelListRef list) {
  // The map is cleared before the list is checked, so a damaged list leaves an empty map and not
  // the marks of an earlier list.
  std::memset(ArenaPtr(map), 0, kLevelImageCells);
  if (SkipShapeList(list) == list.offset) return;
  for (LayerCursor at = FirstLayer(list); at.layer != 0; at = NextLayer(at)) {
    MarkShapeLayerOutputs(map, at.shape, at.layer);
  }
}

void MarkShapeListOutputs(u32 image) {
  MarkShapeListOutputs(image + kImageTouchMapField, ImageShapeList(image));
}

bool SameShapeLayerTargets(u32 shape, u32 layer, u32 otherShape, u32 otherLayer) {
  const u32 targets = Load16(shape);
  // The counts must agree before the memcmp, which reads `targets` words from both shapes.
  if (Load16(otherShape) != targets) return false;
  if (Load8(layer + kShapeLayerCodeField) != Load8(otherLayer + kShapeLayerCodeField)) {
    return false;
  }
  return std::memcmp(ArenaPtr(shape + 2), ArenaPtr(otherShape + 2), targets * 2) == 0;
}

// Compares each layer with all those after it and closes the gap in place when a later one has the
// same targets and code, so the last of several equal layers survives. `k` is the number of the
// current layer in the shortened list and so also its place in the kept states.
void RemoveDuplicateShapeLayers(LevelListRef list) {
  u32 end = SkipShapeList(list);
  if (end == list.offset) return;
  u32 k = 0;
  LayerCursor at = FirstLayer(list);
  while (at.layer != 0) {
    bool overridden = false;
    for (LayerCursor later = NextLayer(at); later.layer != 0; later = NextLayer(later)) {
      if (SameShapeLayerTargets(at.shape, at.layer, later.shape, later.layer)) {
        overridden = true;
        break;
      }
    }
    if (!overridden) {
      at = NextLayer(at);
      ++k;
      continue;
    }
    const u32 countWord = LayerCountWord(at.shape);
    const u16 layers = Load16(countWord);
    // A shape losing its only layer goes with its target words and counts: with 3 targets that is
    // 2 + 6 + 2 + 42 = 52 bytes, otherwise just the layer's 42.
    const bool wholeShape = layers == 1;
    const u32 from = wholeShape ? at.shape : at.layer;
    const u32 gone = wholeShape ? ShapeLayersEnd(countWord) - at.shape : kShapeLayerSize;
    std::memmove(ArenaPtr(from), ArenaPtr(from + gone), end - (from + gone));
    end -= gone;
    // The freed tail is zeroed because the list keeps its byte size and would otherwise end in
    // stale layers.
    std::memset(ArenaPtr(end), 0, gone);
    if (wholeShape) {
      Store16(list.offset, static_cast<u16>(Load16(list.offset) - 1));
    } else {
      Store16(countWord, static_cast<u16>(layers - 1));
    }
    // Uses the layer's number before `k` moves on, so states and layers shift together. Without an
    // open edit the call does nothing.
    DeleteShapeStates(k, 1);
    // Layer k is now the one that followed the removed layer.
    if (wholeShape) {
      // The following shape has slid down to at.shape, so the walk resumes at that same address.
      at = at.shapesLeft == 0 ? LayerCursor{} : FirstLayerFrom(at.shape, at.shapesLeft - 1);
    } else if (at.inShape + 1 >= layers) {
      // The count word is already one lower, so ShapeLayersEnd gives the next shape's new place.
      // When the removed layer was not the last of its shape, `at` stays as it is, since its
      // address now holds the next layer.
      at = at.shapesLeft == 0 ? LayerCursor{}
                              : FirstLayerFrom(ShapeLayersEnd(countWord), at.shapesLeft - 1);
    }
  }
}

void RemoveDuplicateShapeLayers(BlockHandle list) {
  RemoveDuplicateShapeLayers(ListOfHandle(list));
}

void BeginShapeStateEdit(u32 row) {
  ShapeStateWork.open = 1;
  const u32 count = RowElementCount(row);
  // RowElementCount limits the count to the row's state array, at most 3,000, so the copy below
  // fits the work area.
  ShapeStateWork.count = static_cast<u16>(count);
  if (count != 0) std::memcpy(ShapeStateWork.states, ArenaPtr(RowElementStates(row)), count);
}

void AppendKeptShapeStates(const u8* states, u32 count) {
  if (ShapeStateWork.open == 0 || count == 0) return;
  const u32 room = kShapeStateWorkStates - ShapeStateWork.count;
  // With 2,990 states kept and 20 to add, 10 are taken and the message is shown.
  const u32 kept = count < room ? count : room;
  u8* to = ShapeStateWork.states + ShapeStateWork.count;
  if (states != nullptr) {
    std::memcpy(to, states, kept);
  } else {
    // Null states still take up places, as zeros, so that the states appended later line up with
    // their layers.
    std::memset(to, 0, kept);
  }
  ShapeStateWork.count = static_cast<u16>(ShapeStateWork.count + kept);
  if (kept < count) ShowMessage(kMsgShapeStatesFull);
}

// The number of places comes from the Editor's row whatever `row` is; `row` only decides, by its
// row state, whether the Editor's element states or zeros fill them.
void InsertShapeStates(u32 row) {
  if (ShapeStateWork.open == 0) return;
  const u32 count = RowElementCount(kEditorShapeRow);
  const bool started = RowState(row) != 0;
  AppendKeptShapeStates(started ? ArenaPtr(RowElementStates(kEditorShapeRow)) : nullptr, count);
}

void AppendShapeStates(u32 row) {
  if (ShapeStateWork.open == 0 || row >= kEditorShapeRow) return;
  AppendKeptShapeStates(ArenaPtr(RowElementStates(row)), RowElementCount(row));
}

void DeleteShapeStates(u32 position, u32 count) {
  if (ShapeStateWork.open == 0 || position >= ShapeStateWork.count) return;
  const u32 left = ShapeStateWork.count - position;
  // A range past the end is cut: with 5 states, position 3 and count 4 remove 2 and leave 3.
  const u32 gone = count < left ? count : left;
  std::memmove(ShapeStateWork.states + position, ShapeStateWork.states + position + gone,
               left - gone);
  ShapeStateWork.count = static_cast<u16>(ShapeStateWork.count - gone);
}

// Call it after the rebuild, since the element count and the states it compares with are read from
// the row's record as it stands now.
void EndShapeStateEdit(u32 row) {
  if (ShapeStateWork.open == 0) return;
  // Elements beyond the kept ones came with the edit and keep the state the rebuild gave.
  const u32 elements = RowElementCount(row);
  const u32 count = elements < ShapeStateWork.count ? elements : ShapeStateWork.count;
  const u32 states = RowElementStates(row);
  for (u32 i = 0; i < count; ++i) {
    const u8 kept = ShapeStateWork.states[i];
    // LoadShapeRow leaves element states at 0, so an element kept at 0 is passed over here;
    // ApplyShapeState would stop it.
    if (Load8(states + i) == kept) continue;
    ApplyShapeState(static_cast<u8>(row), static_cast<u16>(i), kept);
  }
  ShapeStateWork.open = 0;
}

}  // namespace zn
