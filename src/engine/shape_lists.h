// What every holder of a shape list shares: the walks over a list (size, layers, the n-th
// layer and the shape that holds it), the marks of the cells a list drives, the removal
// of layers that a later layer overrides, and the element-state edit that keeps a shape
// row's Play, Pause and Stop states with their layers while the list behind the row is
// edited and the row rebuilt.
//
// ShapeList: u16 shape count; per shape u16 target count n, n target words, u16 layer count
// L and L ShapeLayers of 42 bytes. Layers are numbered from 0 over the whole list, shape
// after shape; a layer's number is its element in the row built from the list.
//
// Lists live in stored blocks, in shape buffers of the pool and in the Editor's shape
// table; the walks take the list with the bytes that hold it and never read past them.
#pragma once

#include "core/cues.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/settings.h"
#include "core/shapes.h"

namespace zn {

// Target words.
inline constexpr u16 kShapeTargetChannel = 0x8000;
inline constexpr u16 kShapeTargetOff = 0x4000;
inline constexpr u16 kShapeTargetIndex = 0x3FFF;

// The layer attribute code of a dimmer shape (120 and 121 are in core/shapes.h).
inline constexpr u8 kShapeCodeDimmer = 20;

// Row and element states of a shape row's state record.
inline constexpr u8 kShapeStateNone = 0;
inline constexpr u8 kShapeStatePlay = 1;
inline constexpr u8 kShapeStatePause = 2;
inline constexpr u8 kShapeStateStop = 3;

// The Editor's row and the most elements its states may hold.
inline constexpr u32 kEditorShapeRow = 100;
inline constexpr u32 kShapeStateWorkStates = 3000;
// Elements of a playback row (its state record's array).
inline constexpr u32 kPlaybackShapeStates = 30;

// Element states kept while a row's list is edited (memory only).
struct ShapeStateWorkArea {
  u8 open = 0;
  u16 count = 0;
  u8 states[kShapeStateWorkStates] = {};
};
extern ShapeStateWorkArea ShapeStateWork;

// Program-start state: no edit open.
void ResetShapeStateWork();

// The address just after the list; the list's start when its counts run past its bytes.
u32 SkipShapeList(LevelListRef list);
// The address after a layer count word and its layers.
u32 ShapeLayersEnd(u32 countWord);
// Bytes of the image's list when it belongs to the part (0x0F00: any part); 0 for none.
// A list of many targets passes 65,535 bytes, so the size is not cut to 16 bits.
u32 ShapeListSize(u32 image, u16 part);
// Layers of the whole list minus 1; -1 when it has none.
i16 LastShapeLayerIndex(LevelListRef list);
// The layer with that index (0: none). `first`, when given, tells whether it is its shape's
// first layer.
u32 GetShapeLayer(LevelListRef list, i16 index, u8* first = nullptr);
// The start (target count word) of the shape that holds the layer; 0 for none.
u32 GetShapeLayerGroup(LevelListRef list, i16 index);

// The cells one target word drives for a layer attribute code, as the shape rows build
// instances for them: visit(cell, 16-bit, axis, inverted). A target switched off, a channel
// beyond the channel count or a fixture beyond the fixtures drives nothing.
template <typename Visit>
void ForEachShapeTargetCell(u16 word, u8 code, Visit visit) {
  if ((word & 0x4000) != 0) return;
  const u32 index = word & 0x3FFFu;
  const u32 channels = ChannelCount();
  if ((word & 0x8000) != 0) {
    if (code == 20 && index < channels) visit(index, false, u8{1}, false);
    return;
  }
  if (index >= kFixtureCount) return;
  const u8* map = FixturePatchInfo.shapeMap + index * kShapeMapEntrySize;
  const u32 base = channels + index * kFixtureAttributes;
  if (code == kShapeCodePanTilt) {
    if (map[kShapeMapHasXY] == 0) return;
    visit(LoadLE32(map + kShapeMapCellX), true, u8{1}, false);
    visit(LoadLE32(map + kShapeMapCellY), true, u8{2}, false);
  } else if (code == kShapeCodeColourMix) {
    const u8 kind = map[kShapeMapColourKind];
    if (kind == 0) return;
    for (u8 axis = 1; axis <= 3; ++axis)
      visit(LoadLE32(map + kShapeMapColourCells + (axis - 1) * 4), true, axis, kind == 4);
  } else {
    const u8 slot = FixtureSlotOf(index);
    if (slot >= kFixtureTypeSlotCount || !FixtureSlotUsed(slot)) return;
    if (code == 20) {
      if (OrderEntry(slot, 0) < kOrderEmpty) visit(base, true, u8{1}, false);
    } else {
      const u8 attribute = FindParameterByCode(slot, code).attribute;
      if (attribute < kFixtureAttributes) visit(base + attribute, true, u8{1}, false);
    }
  }
}

// The cells a layer of a shape drives, in target order, as the rows build instances for
// them: visit(cell, 16-bit, axis, inverted, target index, target count). Cells beyond a
// level image are passed over.
template <typename Visit>
void ForEachShapeLayerCell(u32 shape, u32 layer, Visit visit) {
  const u32 n = Load16(shape);
  const u8 code = Load8(layer + kShapeLayerCodeField);
  for (u32 i = 0; i < n; ++i) {
    ForEachShapeTargetCell(Load16(shape + 2 + 2 * i), code, [&](u32 cell, bool wide, u8 axis, bool inverted) {
      if (cell < kLevelImageCells) visit(static_cast<u16>(cell), wide, axis, inverted, i, n);
    });
  }
}

// Sets to 255 the bytes of `map` (one per cell) of the cells the layer drives with the
// shape's targets.
void MarkShapeLayerOutputs(u32 map, u32 shape, u32 layer);
// Clears the 34,768 bytes of the map and marks every layer of the list.
void MarkShapeListOutputs(u32 map, LevelListRef list);

// Whether the layers drive the same targets (same words in the same order) with the same
// attribute.
bool SameShapeLayerTargets(u32 shape, u32 layer, u32 otherShape, u32 otherLayer);
// Drops every layer that a later layer of the list overrides, and its kept state; a shape
// left without layers goes. The list's bytes stay as they were sized.
void RemoveDuplicateShapeLayers(LevelListRef list);

// The element-state edit (BeginShapeStateEdit, InsertShapeStates, DeleteShapeStates,
// EndShapeStateEdit and RemoveDuplicateShapeLayers of a block are declared in
// core/engine_calls.h).
// A playback row's (below 100) element states are appended to the kept states.
void AppendShapeStates(u32 row);
// States appended to the kept states as they are (the capture of the output's shapes keeps
// the Editor row's own); those beyond 3,000 are dropped with message 198.
void AppendKeptShapeStates(const u8* states, u32 count);

// Row control that the state edit drives (the shape runtime's): one element of a row
// played, paused or stopped, 0xFFFF every element.
void PlayShapeRow(u8 row, u16 element);
void PauseShapeRow(u8 row, u16 element);
void StopShapeRow(u8 row, u16 element);
// Play for 1, Pause for 2, Stop for any other state.
void ApplyShapeState(u8 row, u16 element, u8 state);

}  // namespace zn
