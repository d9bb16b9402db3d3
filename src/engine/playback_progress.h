// Where a CueListPlayer stands in its fade, as the screens show it: read from the player's
// counters (crossfaders.h gives the record). Every counter runs in fade units (a tenth is
// 200 units): the out side fades over [out start, out end), the in side waits out its delay
// over [in start, in delay end) and fades over [in delay end, in end); the wait runs on the
// in counter up to the wait end.
#pragma once

#include "platform/bytes.h"

namespace zn {

enum CrossfadeSide : u8 {
  kCrossfadeOut = 1,
  kCrossfadeIn = 2,
};

inline constexpr u32 kPlayerBackFlagField = 1;
inline constexpr u32 kPlayerRestartField = 6;
inline constexpr u32 kPlayerSplitField = 10;
inline constexpr u32 kPlayerHoldField = 11;
inline constexpr u32 kPlayerPartsFlagField = 46;
inline constexpr u32 kPlayerOutStartField = 250;
inline constexpr u32 kPlayerOutEndField = 254;
inline constexpr u32 kPlayerOutCounterField = 258;
inline constexpr u32 kPlayerInStartField = 262;
inline constexpr u32 kPlayerInDelayEndField = 266;
inline constexpr u32 kPlayerInEndField = 274;
inline constexpr u32 kPlayerInCounterField = 278;

// Run states of a player.
inline constexpr u8 kPlayerEmpty = 0;
inline constexpr u8 kPlayerLoaded = 1;
inline constexpr u8 kPlayerManual = 2;
inline constexpr u8 kPlayerWaiting = 3;
inline constexpr u8 kPlayerFading = 4;
inline constexpr u8 kPlayerState5 = 5;
inline constexpr u8 kPlayerBackwards = 6;

// The fade position of a side (player: arena offset of the CueListPlayer), 0 not started
// .. 255 complete.
u8 GetCrossfadeProgress(u32 player, u8 side);
// Whether the side still waits out its delay, the delay left in tenths and how far it is.
bool IsCrossfadeDelayRunning(u32 player, u8 side);
u16 GetCrossfadeDelayRemaining(u32 player, u8 side);
u8 GetCrossfadeDelayProgress(u32 player, u8 side);
// The wait to the next automatic GO: time left in tenths and its position.
u16 GetCrossfadeWaitRemaining(u32 player);
u8 GetCrossfadeWaitProgress(u32 player);
// The player's level and rate, through its pointers (255 and 127 where one names nothing).
u8 GetPlayerLevel(u32 player);
u8 GetPlayerRate(u32 player);

}  // namespace zn
