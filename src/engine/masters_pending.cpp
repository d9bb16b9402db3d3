#include "engine/masters_pending.h"

namespace zn {

void LoadShapeRow(u8, BlockHandle, u8, u8) {}  // SEAM: least body until the shape rows are built.
void ClearShapeRow(u8) {}                      // SEAM: least body until the shape rows are built.
void PlayShapeRow(u8) {}                       // SEAM: least body until the shape rows are built.
void ResetShapeRow(u8) {}                      // SEAM: least body until the shape rows are built.
void SetShapeRowLevel(u8, u8, u8) {}           // SEAM: least body until the shape rows are built.
void ReleaseShapeClaims(u32, u8, u16) {}       // SEAM: least body until the shape generator is built.
void AddRowToGenerators(u32, u8) {}            // SEAM: least body until the shape generator is built.
void PurgeShapeRow(u8) {}                      // SEAM: least body until the shape rows are built.

void MoveShapeRowInstances(u8, u8) {}  // SEAM: least body until the shape rows are built.


}  // namespace zn
