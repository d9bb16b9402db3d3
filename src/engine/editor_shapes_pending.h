// What the Editor's shapes call in the shape generator runtime, which is built beside
// them. Each body in editor_shapes_pending.cpp is a least body until the runtime is built.
#pragma once

#include "platform/bytes.h"

namespace zn {

// While set, the Editor row's rebuilt instances keep the phase of the row's former ones.
extern u8 ShapeKeepPhase;

// The shape rows; the list is the arena offset of a ShapeList.
u32 CountShapeInstances(u32 list);
void ResizeShapeRow(u8 row, u32 records);
void BuildShapeRow(u8 row, u32 list, u8 level, u8 rate);

}  // namespace zn
