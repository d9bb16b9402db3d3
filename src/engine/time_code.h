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

#include "core/engine_calls.h"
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

inline constexpr u32 kTimeCodeEventSize = 8;
inline constexpr u32 kEventWeekdaysField = 4;
inline constexpr u32 kEventTargetField = 5;
inline constexpr u32 kEventItemField = 6;
inline constexpr u8 kEveryDay = 0x7F;
// Targets: crossfader 0 or 1, the macro, RS-232 device port target - 3.
inline constexpr u8 kTimeCodeTargetMacro = 2;
inline constexpr u8 kTimeCodeTargetDevice = 3;
// Events from hour 24 on have no time yet: they sort last and never fire.
inline constexpr u32 kPlaceholderHour = 24;
inline constexpr bool IsTimedEvent(u32 time) { return (time >> 24) < kPlaceholderHour; }

enum TimeCodeSource : u8 {
  kTimeCodeSmpte = 0,
  kTimeCodeMtc = 1,
  kTimeCodeClock = 2,
  kTimeCodeInternal = 3,
};

enum TimeCodePlayerState : u8 {
  kTimeCodeStop = 0,
  kTimeCodePlay = 1,
  kTimeCodeAutoPlay = 2,
  kTimeCodePause = 3,
};

// Memory-only state of the internal player and the firing scan.
struct TimeCodeRunState {
  u8 playerState = kTimeCodeStop;
  u32 internalTime = 0;
  u32 lastSeen = 0;
  // Ticks of the second under way; wide, so that a long stall's tick count cannot wrap it.
  u32 subTicks = 0;
  u8 todayBit = 0;  // bit 0 Sunday .. bit 6 Saturday; 0 not computed yet
  u8 lastPostedWeekday = 0;
};
extern TimeCodeRunState TimeCodeRun;

void ResetTimeCodeRun();

// The time code's tick: the PC clock first (ClockTick), the internal player's time, then
// the events passed since the last tick fire (only while time code is enabled).
void TimeCodeTick(u8 ticks);

// The time code now: the internal player's time, or the source's time plus the offset.
u32 GetCurrentTimeCode();
// The MIDI time code's time (the MTC source).
u32 GetMtcTime();
// a + b field by field (frames carry at 30, seconds and minutes at 60, hours wrap at 24).
u32 AddPackedTimes(u32 a, u32 b);

// The settings; each posts 0xc09 and, where the internal time moves, 0x0700.
void SetTimeCodeEnabled(bool on);
void SetTimeCodeSource(u8 source);
void SetTimeCodeOffset(u32 time);
void SetTimeCodeStart(u32 time);
void SetTimeCodeEnd(u32 time);
void SetPlayerState(u8 state);
bool IsTimeCodeEnabled();
u8 GetTimeCodeSource();
// "SMPTE   ", "MTC     ", "CLOCK   " or "INTERNAL" (8 characters).
const char* GetTimeCodeSourceName();
u32 GetTimeCodeOffset();
u32 GetTimeCodeStart();
u32 GetTimeCodeEnd();
u8 GetPlayerState();
// "Stop     ", "Play     ", "Auto-Play" or "Pause    " (9 characters).
const char* GetPlayerStateName();
// Today's weekday bit and its name ("Sunday" ..).
u8 GetTodayWeekdayBit();
const char* GetWeekdayName();
void UpdateWeekday();

// ---- The event list ------------------------------------------------------------------------
// Events are named by their index in the list (the end mark's index is the event count):
// an index stays valid across heap moves, an address does not.

u32 CountTimeCodeEvents();
// The arena offset of event `index` (the end mark at the count); 0 beyond the list. Valid
// only until the next heap operation.
u32 TimeCodeEventAt(u32 index);
// The index of the first event at or after `time` (the count when none).
u32 FindTimeCodeEvent(u32 time);
// The event at `time`: the one there, or a new one {time, every day, crossfader X, no
// item}; -1 when the list cannot grow.
i32 InsertTimeCodeEvent(u32 time);
// The event at exactly `time` is removed (its cue loses the time-code mark when no other
// event names it).
void DeleteTimeCodeEvent(u32 time);
// Moves the event at `index` to `time` with its weekdays, target and item: the new place
// is made before the old one is given up, so a full memory loses nothing. The new index,
// or -1 (nothing changed) when another event has that time or the list cannot grow.
i32 MoveTimeCodeEvent(u32 index, u32 time);
// On the end mark's index these first make an event without a time after the last one
// (none for an item of 0). 1 done, 0 the list could not grow.
u8 SetTimeCodeEventTarget(u32 index, u8 target);
u8 SetTimeCodeEventItem(u32 index, u16 number);
void SetTimeCodeEventWeekdays(u32 index, u8 mask);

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
