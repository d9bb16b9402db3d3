// What the shape lists give the stores and the Editor, until they are built beside the
// shape rows.
#include "core/cues.h"
#include "core/groups.h"

namespace zn {

// Entry point of the stored looks (core/groups.h).
void MarkShapeListOutputs(u32) {}  // SEAM: least body until the shape list walks are built.
// Entry points of the cue store's shape merge (core/cues.h).
void BeginShapeStateEdit(u32) {}  // SEAM: least body until the shape element states are built.
void EndShapeStateEdit(u32) {}  // SEAM: least body until the shape element states are built.
void InsertShapeStates(u32) {}  // SEAM: least body until the shape element states are built.
void DeleteShapeStates(u32, u32) {}  // SEAM: least body until the shape element states are built.
void RemoveDuplicateShapeLayers(BlockHandle) {}  // SEAM: least body until the shape list walks are built.

}  // namespace zn
