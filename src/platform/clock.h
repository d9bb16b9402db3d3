// Time for the whole console: the microsecond timer, sleeping and the local time.
//
// Every read of time and every sleep goes through the installed ClockSource, so tests run
// the console on a VirtualClock where a sleep only moves virtual time forward and nothing
// depends on how fast the machine is.
//
// The console's own clock (the one the operator sets in the setup rows, the one the
// CLOCK time code follows) is the wall clock plus the console clock offset. Setting it
// changes only the offset: the program never needs the rights to set the system clock,
// and other programs on the machine keep their time.
#pragma once

#include <atomic>

#include "platform/bytes.h"

namespace zn {

struct ClockSource {
  virtual ~ClockSource() = default;
  // Microseconds since an arbitrary origin; never goes backwards.
  virtual u64 MicrosecondTimer() = 0;
  virtual void SleepMicroseconds(u64 us) = 0;
  // The event loop's wait when it has nothing to do: at most `us`, and the system clock
  // ends it early at WakeIdleWait. Other clocks take the loop's old fixed idle step of
  // 10 ms, so that virtual time moves as it always did.
  virtual void IdleWait(u64 us) {
    (void)us;
    SleepMicroseconds(kIdleStepUs);
  }
  static constexpr u64 kIdleStepUs = 10'000;
  // Wall clock: microseconds since 1970-01-01 00:00:00 UTC.
  virtual i64 RealTimeMicroseconds() = 0;
};

// CLOCK_MONOTONIC, nanosleep and CLOCK_REALTIME.
ClockSource& SystemClock();

// A clock that only moves when told to. Sleeping advances it by the sleep, so code that
// waits on the timer (polling loops, the idle sleep of the event loop) finishes at once.
// The wall clock moves together with the timer.
struct VirtualClock : ClockSource {
  // 2024-01-01 12:00:00 UTC: a fixed, unremarkable moment, so local-time tests are
  // reproducible.
  static constexpr i64 kDefaultRealTime = 1704110400LL * 1000000;

  explicit VirtualClock(u64 timerStart = 0, i64 realTimeStart = kDefaultRealTime)
      : timer(timerStart), realTimeAtZero(realTimeStart - static_cast<i64>(timerStart)) {}

  u64 MicrosecondTimer() override { return timer.load(std::memory_order_relaxed); }
  void SleepMicroseconds(u64 us) override {
    sleepCount.fetch_add(1, std::memory_order_relaxed);
    Advance(us);
  }
  i64 RealTimeMicroseconds() override {
    return realTimeAtZero.load(std::memory_order_relaxed) + static_cast<i64>(MicrosecondTimer());
  }

  void Advance(u64 us) { timer.fetch_add(us, std::memory_order_relaxed); }
  // Moves the wall clock without moving the timer (the machine's clock was set).
  void SetRealTime(i64 us) {
    realTimeAtZero.store(us - static_cast<i64>(MicrosecondTimer()), std::memory_order_relaxed);
  }

  // Atomic so that a test may let a second thread sleep on the same clock.
  std::atomic<u64> timer;
  std::atomic<i64> realTimeAtZero;
  std::atomic<u64> sleepCount{0};
};

struct ClockState {
  std::atomic<ClockSource*> source{nullptr};  // nullptr: the system clock
  std::atomic<i64> consoleClockOffset{0};     // microseconds added to the wall clock
};
extern ClockState g_Clock;

// The system clock and a zero console clock offset.
void ResetClock();

// Installs the clock that every function below uses; nullptr restores the system clock.
// The caller keeps ownership and keeps it alive while it is installed.
void SetClockSource(ClockSource* source);
ClockSource& CurrentClock();

u64 MicrosecondTimer();
void SleepMilliseconds(u32 ms);
void SleepMicroseconds(u64 us);
// The event loop's idle wait (see ClockSource::IdleWait), and its early end: called by
// whoever gives the loop something to do from another thread.
void IdleWait(u64 us);
void WakeIdleWait();

// A moment of the console clock in the machine's time zone. Weekday 0 is Sunday.
struct LocalTime {
  u16 year;
  u8 month;   // 1..12
  u8 day;     // 1..31
  u8 hour;    // 0..23
  u8 minute;  // 0..59
  u8 second;  // 0..59
  u16 millisecond;
  u8 weekday;  // 0..6, ignored by SetLocalTime
};

LocalTime GetLocalTime();

// Sets the console clock so that GetLocalTime reads `time` from now on. An impossible
// moment (month 13, 30 February, hour 24, second 60, millisecond 1000, year 0 or above
// 9999) is refused: false, and the offset stays as it was. A local time that the time
// zone skips (the hour lost to daylight saving time) is taken as the zone's library
// normalises it.
bool SetLocalTime(const LocalTime& time);

bool IsValidLocalTime(const LocalTime& time);

i64 ConsoleClockOffset();
void SetConsoleClockOffset(i64 us);

// The real-time clock chip's registers as plain binary numbers: 0 seconds, 2 minutes,
// 4 hours, 7 day of the month, 8 month, 9 year within the century, any other register
// the century.
u8 GetRtcRegister(u8 reg);
// Changes one field of the console clock. The year register keeps the century, the
// century keeps the year within the century. A value that makes an impossible date is
// refused (false, clock unchanged).
bool SetRtcRegister(u8 value, u8 reg);

}  // namespace zn
