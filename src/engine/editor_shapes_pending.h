// What the Editor's shapes call in the shape rows and the shape-list walks, which are
// built beside them. Each body in editor_shapes_pending.cpp is a least body until its owner
// is built. Lists here are arena offsets of a ShapeList (the Editor's tables are not heap
// blocks).
#pragma once

#include "platform/bytes.h"

namespace zn {

// While set, the Editor row's rebuilt instances keep the phase of the row's former ones.
extern u8 ShapeKeepPhase;

// Walks over a ShapeList.
i16 LastShapeLayerIndex(u32 list);
u32 GetShapeLayer(u32 list, i16 index, u8* first);
u32 GetShapeLayerGroup(u32 list, i16 index);
// Drops every layer of the list that a later layer with the same targets overrides.
void RemoveDuplicateShapeLayersIn(u32 list);
// Clears the map and marks the cells that the list's layers drive.
void MarkShapeListOutputs(u32 map, u32 list);

// The shape rows.
u32 CountShapeInstances(u32 list);
void ResizeShapeRow(u8 row, u32 records);
void BuildShapeRow(u8 row, u32 list, u8 level, u8 rate);
inline constexpr u16 kAllShapeElements = 0xFFFF;
void PlayShapeRow(u8 row, u16 element);

// The element-state edit: a playback row's states follow its layers into the Editor;
// states that the open edit still has room for, and an append of kept states.
void AppendShapeStates(u32 row);
u32 ShapeStateEditRoom();
void AppendKeptShapeStates(const u8* states, u32 count);

}  // namespace zn
