/*
 * Turns the machine's clocks into the console's timer, sleeps and settable local time. The free
 * functions for timing and waiting forward to whichever source CurrentClock picks, so a source
 * installed in g_Clock takes over all of them at once. Local time is that source's wall clock plus
 * the console clock offset, broken into fields in the machine's time zone; setting it runs the
 * same path backwards and stores only a new offset. The register functions sit on top of this, one
 * field at a time.
 */
#include "platform/clock.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ctime>

namespace zn {

ClockState g_Clock;

namespace {

constexpr i64 kMicrosPerSecond = 1000000;

u64 ReadClockMicros(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<u64>(ts.tv_sec) * kMicrosPerSecond + static_cast<u64>(ts.tv_nsec) / 1000;
}

// The idle wait's wake-up: a flag under a lock, so that a wake between two waits is not
// lost but ends the next one at once.
struct IdleWake {
  std::mutex lock;
  std::condition_variable wake;
  bool woken = false;
};
IdleWake& TheIdleWake() {
  static IdleWake* idle = new IdleWake;  // never destroyed: a thread may wait at exit
  return *idle;
}

struct SystemClockSource : ClockSource {
  void IdleWait(u64 us) override {
    IdleWake& idle = TheIdleWake();
    std::unique_lock<std::mutex> hold(idle.lock);
    // The flag is tested before blocking, so a wake that came earlier returns at once, and a
    // spurious wake-up goes back to waiting for the rest of the time.
    idle.wake.wait_for(hold, std::chrono::microseconds(us), [&] { return idle.woken; });
    // Cleared after a timeout too, still under the lock; several wakes before one wait therefore
    // count as one.
    idle.woken = false;
  }

  u64 MicrosecondTimer() override { return ReadClockMicros(CLOCK_MONOTONIC); }

  void SleepMicroseconds(u64 us) override {
    timespec want{};
    want.tv_sec = static_cast<time_t>(us / kMicrosPerSecond);
    // The remainder keeps tv_nsec below the 1,000,000,000 that nanosleep requires: 1,500,000 us
    // becomes 1 s and 500,000,000 ns.
    want.tv_nsec = static_cast<long>(us % kMicrosPerSecond) * 1000;
    timespec left{};
    // A signal handler must not cut the sleep short: callers count on the full wait.
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
  }

  i64 RealTimeMicroseconds() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<i64>(ts.tv_sec) * kMicrosPerSecond + ts.tv_nsec / 1000;
  }
};

SystemClockSource g_SystemClock;

// Rounds towards minus infinity where C++ division rounds towards zero, so moments before 1970
// split properly: -1 us gives second -1 and 999,999 us left over, not a negative fraction.
i64 FloorDiv(i64 a, i64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1..12, as it indexes the table unchecked.
int DaysInMonth(int year, int month) {
  static constexpr u8 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

LocalTime ToLocalTime(i64 us) {
  LocalTime out{};
  i64 seconds = FloorDiv(us, kMicrosPerSecond);
  i64 micros = us - seconds * kMicrosPerSecond;
  time_t t = static_cast<time_t>(seconds);
  tm parts{};
  // On failure every field stays zero, which IsValidLocalTime refuses because year and month are
  // 0.
  if (localtime_r(&t, &parts) == nullptr) return out;
  out.year = static_cast<u16>(parts.tm_year + 1900);
  out.month = static_cast<u8>(parts.tm_mon + 1);
  out.day = static_cast<u8>(parts.tm_mday);
  out.hour = static_cast<u8>(parts.tm_hour);
  out.minute = static_cast<u8>(parts.tm_min);
  // A leap second reads as the last second of its minute.
  out.second = static_cast<u8>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
  out.millisecond = static_cast<u16>(micros / 1000);
  out.weekday = static_cast<u8>(parts.tm_wday);
  return out;
}

}  // namespace

ClockSource& SystemClock() { return g_SystemClock; }

void ResetClock() {
  g_Clock.source.store(nullptr, std::memory_order_release);
  g_Clock.consoleClockOffset.store(0, std::memory_order_relaxed);
}

void SetClockSource(ClockSource* source) {
  g_Clock.source.store(source, std::memory_order_release);
}

ClockSource& CurrentClock() {
  // Acquire pairs with the release store in SetClockSource, so a thread that sees the new pointer
  // also sees the object as it was set up before installation.
  ClockSource* source = g_Clock.source.load(std::memory_order_acquire);
  return source != nullptr ? *source : g_SystemClock;
}

u64 MicrosecondTimer() { return CurrentClock().MicrosecondTimer(); }
// Widened before multiplying, since from 4,294,968 ms on the product no longer fits 32 bits.
void SleepMilliseconds(u32 ms) { CurrentClock().SleepMicroseconds(static_cast<u64>(ms) * 1000); }
void SleepMicroseconds(u64 us) { CurrentClock().SleepMicroseconds(us); }
void IdleWait(u64 us) { CurrentClock().IdleWait(us); }
void WakeIdleWait() {
  IdleWake& idle = TheIdleWake();
  {
    std::lock_guard<std::mutex> hold(idle.lock);
    idle.woken = true;
  }
  idle.wake.notify_one();
}

i64 ConsoleClockOffset() { return g_Clock.consoleClockOffset.load(std::memory_order_relaxed); }
void SetConsoleClockOffset(i64 us) {
  g_Clock.consoleClockOffset.store(us, std::memory_order_relaxed);
}

LocalTime GetLocalTime() {
  return ToLocalTime(CurrentClock().RealTimeMicroseconds() + ConsoleClockOffset());
}

bool IsValidLocalTime(const LocalTime& time) {
  if (time.year < 1 || time.year > 9999) return false;
  if (time.month < 1 || time.month > 12) return false;
  // Relies on the month check above having passed before DaysInMonth is called.
  if (time.day < 1 || time.day > DaysInMonth(time.year, time.month)) return false;
  return time.hour < 24 && time.minute < 60 && time.second < 60 && time.millisecond < 1000;
}

bool SetLocalTime(const LocalTime& time) {
  if (!IsValidLocalTime(time)) return false;
  tm parts{};
  parts.tm_year = time.year - 1900;
  parts.tm_mon = time.month - 1;
  parts.tm_mday = time.day;
  parts.tm_hour = time.hour;
  parts.tm_min = time.minute;
  parts.tm_sec = time.second;
  parts.tm_isdst = -1;  // let the zone decide whether daylight saving time applies
  // mktime returns -1 both for failure and for 1969-12-31 23:59:59 UTC; a weekday it
  // filled in tells the two apart.
  parts.tm_wday = -1;
  time_t seconds = mktime(&parts);
  if (seconds == static_cast<time_t>(-1) && parts.tm_wday == -1) return false;
  i64 target = static_cast<i64>(seconds) * kMicrosPerSecond + i64{time.millisecond} * 1000;
  // With the wall clock at 12:00:00 and a requested 12:00:05, the offset becomes 5,000,000 us and
  // the console clock runs on from there.
  SetConsoleClockOffset(target - CurrentClock().RealTimeMicroseconds());
  return true;
}

u8 GetRtcRegister(u8 reg) {
  LocalTime now = GetLocalTime();
  switch (reg) {
    case 0:
      return now.second;
    case 2:
      return now.minute;
    case 4:
      return now.hour;
    case 7:
      return now.day;
    case 8:
      return now.month;
    case 9:
      return static_cast<u8>(now.year % 100);
    default:
      return static_cast<u8>(now.year / 100);
  }
}

bool SetRtcRegister(u8 value, u8 reg) {
  // The other fields come from the current time and the whole date is checked again, so order
  // matters when changing several: going from 15 February to 31 March, the month must be set
  // before the day.
  LocalTime time = GetLocalTime();
  switch (reg) {
    case 0:
      time.second = value;
      break;
    case 2:
      time.minute = value;
      break;
    case 4:
      time.hour = value;
      break;
    case 7:
      time.day = value;
      break;
    case 8:
      time.month = value;
      break;
    case 9:
      if (value > 99) return false;
      // 2024 with value 31 gives 2000 + 31 = 2031.
      time.year = static_cast<u16>(time.year / 100 * 100 + value);
      break;
    default:
      if (value > 99) return false;
      time.year = static_cast<u16>(value * 100 + time.year % 100);
      break;
  }
  return SetLocalTime(time);
}

}  // namespace zn
