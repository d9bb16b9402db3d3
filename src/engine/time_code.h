// Time code: events fired at times of day from SMPTE, MTC, the PC clock or an internal
// player.
//
// TimeCodeState, 18 bytes in the show memory:
//   +0 u8 enabled        +1 u8 source (0 SMPTE, 1 MTC, 2 CLOCK, 3 INTERNAL)
//   +2 u32 offset        +6 u32 start        +10 u32 end (PackedTime each)
//   +14 u32 the BlockHandle of the event list: 8-byte events sorted by time, ended by the
//       u32 0xFFFFFFFF
// PackedTime: hour << 24 | minute << 16 | second << 8 | frame (30 frames a second).
#pragma once

#include "core/events.h"
#include "core/show_memory.h"
#include "engine/engine_init.h"

namespace zn {

inline constexpr u32 kTimeCodeEnabledField = 0;
inline constexpr u32 kTimeCodeSourceField = 1;
inline constexpr u32 kTimeCodeOffsetField = 2;
inline constexpr u32 kTimeCodeStartField = 6;
inline constexpr u32 kTimeCodeEndField = 10;
inline constexpr u32 kTimeCodeEventListField = 14;
static_assert(kTimeCodeEventListField + 4 == kTimeCodeStateSize);

inline constexpr u32 PackTime(u32 hour, u32 minute, u32 second, u32 frame) {
  return hour << 24 | minute << 16 | second << 8 | frame;
}
inline constexpr u32 kLastTimeOfDay = PackTime(23, 59, 59, 29);
inline constexpr u32 kTimeCodeEventsEnd = 0xFFFFFFFF;

enum TimeCodePlayerState : u8 {
  kTimeCodeStop = 0,
  kTimeCodePlay = 1,
  kTimeCodeAutoPlay = 2,
  kTimeCodePause = 3,
};

// Memory-only state of the internal player.
struct TimeCodeRunState {
  u8 playerState = kTimeCodeStop;
};
extern TimeCodeRunState TimeCodeRun;

void ResetTimeCodeRun();

// The time code's tick: the PC clock first (ClockTick), then the time code source and its
// events (not built yet).
void TimeCodeTick(u8 ticks);

// The time code now: the internal player's time, or the external time plus the offset;
// the PC clock's time with the CLOCK source.
u32 GetCurrentTimeCode();
// "SMPTE", "MTC", "CLOCK" or "INTERNAL" by the source of the TimeCodeState.
const char* GetTimeCodeSourceName();

// The PC clock as the time code's CLOCK source sees it. ClockTick (called first by
// TimeCodeTick on every tick) reads the console's local time, keeps it as a PackedTime
// (hour << 24 | minute << 16 | second << 8 | milliseconds x 30 / 1000) and, when the
// value changed and the time code source is CLOCK, posts 0x0700 (PostEventSet, value 0)
// on the InputQueue.
void ClockTick(u32 ticks);
u32 GetClockTime();
// True when the time code source of the TimeCodeState (show memory 0x4b4a6, byte 1) is
// CLOCK (2).
bool TimeCodeSourceIsClock();

struct ClockTickState {
  u32 packed = 0;
  u16 lastSecond = 0xffff;  // none yet: the first tick sees a new second
};
extern ClockTickState g_ClockTick;

}  // namespace zn
