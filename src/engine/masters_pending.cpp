#include "engine/masters_pending.h"

namespace zn {

void LoadShapeRow(u8, BlockHandle, u8, u8) {}  // SEAM: least body until the shape rows are built.
void ClearShapeRow(u8) {}                      // SEAM: least body until the shape rows are built.
void PlayShapeRow(u8) {}                       // SEAM: least body until the shape rows are built.
void SetShapeRowLevel(u8, u8, u8) {}           // SEAM: least body until the shape rows are built.
void ReleaseShapeClaims(u32, u8, u16) {}       // SEAM: least body until the shape generator is built.
void AddRowToGenerators(u32, u8) {}            // SEAM: least body until the shape generator is built.

void MixEffectMaster(u32, u8, u16, u8) {}  // SEAM: least body until the effect step engine is built.

void InitMasterPlayer(u8, u32) {}        // SEAM: least body until the cue-list player is built.
void CueListPlayerToRow(u32, u8) {}      // SEAM: least body until the cue-list player is built.
void LoadPlayerInSide(u32, u8) {}        // SEAM: least body until the cue-list player is built.
void LoadPlayerTimes(u32, bool) {}       // SEAM: least body until the cue-list player is built.
void ArmPlayerTakeover(u32) {}           // SEAM: least body until the cue-list player is built.
void SyncPlayerFaderEnd(u32) {}          // SEAM: least body until the cue-list player is built.
void ZeroPlayer(u32) {}                  // SEAM: least body until the cue-list player is built.
void UpdatePlayerKeyLeds(u32) {}         // SEAM: least body until the cue-list player is built.
void MixCueListPlayer(u32, u32, u16, u8) {}  // SEAM: least body until the cue-list player is built.
bool EmptyPlayerForPage(u32) { return true; }  // SEAM: least body until the cue-list player is built.

}  // namespace zn
