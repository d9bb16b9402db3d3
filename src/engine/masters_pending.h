// What the masters call in the cue-list player, which is built beside them; the shape
// rows they drive are engine/shapes_runtime.h.
#pragma once

#include "core/heap.h"
#include "engine/shapes_runtime.h"
#include "platform/bytes.h"

namespace zn {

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
