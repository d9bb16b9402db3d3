// The cue-list player: one CueListPlayer record (layout in engine/crossfaders.h) plays a
// cue list step by step for a crossfader or a cue-list master. Its out side is the cue on
// stage, its in side the next cue; a FadeCounter timeline of wait, delays and fades takes
// the player from one to the other.
#pragma once

#include "core/arena.h"
#include "engine/playback_progress.h"
#include "platform/bytes.h"

namespace zn {

// Remaining fields of the record.
inline constexpr u32 kPlayerBackField = 1;
inline constexpr u32 kPlayerFaderEndField = 2;
inline constexpr u32 kPlayerInStartedField = 3;
inline constexpr u32 kPlayerOutReloadField = 4;
inline constexpr u32 kPlayerInReloadField = 5;
inline constexpr u32 kPlayerManualField = 9;
inline constexpr u32 kPlayerOutIntensityField = 28;
inline constexpr u32 kPlayerInIntensityField = 32;
inline constexpr u32 kPlayerOutAttributeField = 36;
inline constexpr u32 kPlayerInAttributeField = 40;
inline constexpr u32 kPlayerInBaseEndField = 270;
inline constexpr u32 kPlayerLoopCounters = 10;

// PlayerRunState.
inline constexpr u8 kPlayerPaused = 5;
inline constexpr u8 kPlayerFadingBack = 6;

// Manual flags: the side follows its fader.
inline constexpr u8 kManualOut = 1;
inline constexpr u8 kManualIn = 2;

// Result bits of the player operations.
inline constexpr u8 kPlayerOutputChanged = 1;
inline constexpr u8 kPlayerChanged = 2;

// Side 1 of the accessors is the out side.
inline constexpr u8 kOutSide = 1;

// The crossfaders' own contents areas: out side 96 + 2x, in side 97 + 2x.
inline constexpr u32 kCrossfaderAreaBase = 96;

inline bool IsCrossfaderPlayer(u32 player) { return Load8(player + 8) < 2; }

u8 GoPlayer(u32 player);
u8 PausePlayer(u32 player);
u8 BackPlayer(u32 player);
u8 CueListPlayerTick(u32 player, u8 ticks);
void PreviousPlayerCue(u32 player);
// The Cue record that follows `cue` in the player's list; 0 none.
u32 ResolveCueLink(u32 player, u16 cue);
void EndJumpPlayer(u32 player, u16 loopingCue);

// Loading the sides and the timeline.
void CaptureOutSide(u32 player);
void CapturePlayerOutput(u32 player, u32 intensityArea, u32 attributeArea);
void AssignPlayerAreas(u32 player);
void ClearLoopCounters(u32 player);
void RunCueCommand(u32 player);
u8 ChooseNextPlayerCue(u32 player, u16 previousOut);
void FinishPlayerFade(u32 player);
void CompletePlayerManualFade(u32 player);
void StartCrossedPlayerParts(u32 player, u32 oldIn);
void EndCrossedPlayerParts(u32 player, u32 oldIn);

// Edits of what a player holds. A side rebuilt from its cue fades on from the look on stage.
void ReloadPlayerOutSide(u32 player);
void ReloadPlayerInSide(u32 player);
// Whether the cue's lists (its part table's too) refer to the palette.
bool CueUsesPalette(u16 cue, u16 paletteId);
// The sides that hold a cue using the palette (id 0: every side) are rebuilt; with
// `keepRunning` a side on stage only marks its reload for when its fader brings it to rest.
// True when a side was rebuilt.
bool RefreshPlayerForPalette(u32 player, u16 paletteId, bool keepRunning);
// The sides that hold the cue (0: every side) are rebuilt from it, as for a palette, and
// the player takes its times keeping its place; true when anything was rebuilt.
bool RefreshPlayerForCue(u32 player, u16 cue, bool keepRunning);
// The sides holding a cue of first..last (first 0: any) are emptied (a capture keeps its
// mark) and the loop counters of those cues cleared; true when a side changed.
bool ClearPlayerDeletedCues(u32 player, u16 first, u16 last);
// Neither side names a cue (a capture's mark alone counts as none).
bool PlayerHoldsNoCue(u32 player);
// A loop counter of the cue above the cue's own loop count is lowered to it.
void LowerPlayerLoopCounters(u32 player, u16 cue);
// The player holding the cue (0: any) takes the cue's new times, keeping its place in the
// fade; true when it did.
bool RefreshPlayerCueTimes(u32 player, u16 cue);

// Accessors (the screens' progress readers are in engine/playback_progress.h).
bool IsCrossfadeDelaying(u32 player, u8 side);
bool TestCrossfaderFlag(u32 player, u8 bits);
// The out side's level (255 down to 0 as it fades out), the in side's base progress.
u8 PlayerOutLevel(u32 player);
u8 PlayerInBaseProgress(u32 player);
u8 GetPartProgress(u32 player, u32 part, u8* inDelay);

// The intensities of two lists crossed at their fractions into the mix (HTP); `split`
// takes the larger of the two sides instead of moving straight between them.
void CrossfadeIntensities(u32 mix, u32 outList, u32 inList, u8 outFraction, u8 inFraction, u8 level,
                          u16 outOwner, u16 inOwner, bool split);

// The cue-list masters' players: the player at arena offset `player`, master index `master`.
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
