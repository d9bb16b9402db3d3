// What the masters call in the cue-list player and the shape rows, which are built beside
// them. Each body is a least body until its owner is built.
#pragma once

#include "core/heap.h"
#include "platform/bytes.h"

namespace zn {

// Shape rows (rows 2m and 2m + 1 of master m).
void LoadShapeRow(u8 row, BlockHandle list, u8 level, u8 rate);
void ClearShapeRow(u8 row);
void PlayShapeRow(u8 row);
// A row's shapes back to their start, as a part that ended leaves them.
void ResetShapeRow(u8 row);
void SetShapeRowLevel(u8 row, u8 flags, u8 level);
void ReleaseShapeClaims(u32 mix, u8 level, u16 owner);
void AddRowToGenerators(u32 mix, u8 row);
// The instances of a row (below 103) whose cell belongs to a fixture without a type go.
void PurgeShapeRow(u8 row);

// A shape row's instances handed to another row (the in row's shapes carrying on as the
// out row's after a step, and back).
void MoveShapeRowInstances(u8 from, u8 to);

// Cue-list masters: the player at arena offset `player`, master index `master` (built with
// the cue-list player, engine/cue_player.cpp).
void InitMasterPlayer(u8 master, u32 player);
void CueListPlayerToRow(u32 player, u8 mode);
void LoadPlayerInSide(u32 player, u8 mode);
void LoadPlayerTimes(u32 player, bool keep);
void ArmPlayerTakeover(u32 player);
void SyncPlayerFaderEnd(u32 player);
void ZeroPlayer(u32 player);
void UpdatePlayerKeyLeds(u32 player);
void MixCueListPlayer(u32 mix, u32 player, u16 owner, u8 level);
// A player whose contents may be given up for a page entry: its in side emptied; true when
// no out cue is left and the back flag is clear.
bool EmptyPlayerForPage(u32 player);

}  // namespace zn
