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
#include "core/groups.h"
#include "core/level_lists.h"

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

// The kept states would pass their 3,000: the states beyond are dropped.
inline constexpr u16 kMsgShapeStatesFull = 198;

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
// EndShapeStateEdit and RemoveDuplicateShapeLayers of a block are declared in core/cues.h).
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

}  // namespace zn
