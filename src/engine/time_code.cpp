#include "engine/time_code.h"

#include "core/cues.h"
#include "core/heap.h"
#include "platform/clock.h"

namespace zn {

TimeCodeRunState TimeCodeRun;

void InitTimeCode() {
  const u32 state = kTimeCodeStateOffset;
  Store8(state + kTimeCodeEnabledField, 0);
  Store8(state + kTimeCodeSourceField, 0);
  Store32(state + kTimeCodeOffsetField, 0);
  Store32(state + kTimeCodeStartField, 0);
  Store32(state + kTimeCodeEndField, kLastTimeOfDay);
  // The callers have reset or dropped the heap, so the former list is not freed here.
  const BlockHandle list = HeapAlloc(kHeapControlOffset, 4);
  if (list != 0) Store32(BlockAddress(list), kTimeCodeEventsEnd);
  Store32(state + kTimeCodeEventListField, list);
  TimeCodeRun.playerState = kTimeCodeStop;
  PostEventSet(UpdateQueue, kTimeCodeUpdateEvent, 0);
}

void ResetTimeCodeRun() {
  TimeCodeRun = TimeCodeRunState{};
  g_ClockTick = ClockTickState{};
}

// SEAM: least body until the time code source is built.
void TimeCodeTick(u8 ticks) { ClockTick(ticks); }

ClockTickState g_ClockTick;

u32 GetCurrentTimeCode() {
  if (TimeCodeSourceIsClock()) return GetClockTime();
  // The SMPTE, MTC and internal times come with their sources.
  // SEAM: least body until the time code source is built.
  return 0;
}

const char* GetTimeCodeSourceName() {
  static constexpr const char* kNames[4] = {"SMPTE", "MTC", "CLOCK", "INTERNAL"};
  const u8 source = Load8(kTimeCodeStateOffset + kTimeCodeSourceField);
  return kNames[source < 4 ? source : 0];
}

namespace {

constexpr u8 kClockSource = 2;  // TimeCodeSource CLOCK

}  // namespace

bool TimeCodeSourceIsClock() {
  return Load8(kTimeCodeStateOffset + kTimeCodeSourceField) == kClockSource;
}

void ClockTick(u32 /*ticks*/) {
  const LocalTime now = GetLocalTime();
  const u32 packed = static_cast<u32>(now.hour) << 24 | static_cast<u32>(now.minute) << 16 |
                     static_cast<u32>(now.second) << 8 | (now.millisecond * 30u / 1000u);
  if (packed == g_ClockTick.packed) return;
  g_ClockTick.packed = packed;
  if (TimeCodeSourceIsClock()) PostEventSet(InputQueue, kTimeCodeEvent, 0);
  if (now.second != g_ClockTick.lastSecond) {
    g_ClockTick.lastSecond = now.second;
    // Here the weekday is recomputed (UpdateWeekday) once the time code engine exists.
    // SEAM: least body until the time code engine is built.
  }
}

u32 GetClockTime() { return g_ClockTick.packed; }

// Entry point of the cue store (core/cues.h).
void ClearTimeCodeCue(u16) {}  // SEAM: least body until the time-code events are built.

}  // namespace zn
