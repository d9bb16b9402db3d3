/*
 * Checks the timer, sleeping, the settable local time and its register view against a virtual
 * clock, which makes results exact without waiting. The fixture switches the process to UTC and
 * installs its clock before a test body runs, then resets the clock and restores the old TZ value.
 * Local time depends on three inputs that the tests vary separately: the source's wall time, the
 * process's zone and the console clock offset. Setting a time or a register moves only the offset,
 * and later reads show it.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "support/test_files.h"

namespace zn {
namespace {

// POSIX zone rules, so the tests need no time zone database.
constexpr const char* kUtc = "UTC0";
// The sign in a POSIX rule counts hours west of Greenwich, so CET-1 is one hour ahead of UTC.
// Summer time runs from the last Sunday of March to the last of October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kNewZealand = "NZST-12NZDT,M9.5.0,M4.1.0/3";

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because the setenv call in UseZone may invalidate the storage that
    // getenv points to.
    if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
    UseZone(kUtc);
    SetClockSource(&clock_);
  }
  void TearDown() override {
    ResetClock();
    if (oldTz_) {
      setenv("TZ", oldTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

  VirtualClock clock_;
  // Empty when TZ was not set at all; TearDown then removes the variable instead of setting it.
  std::optional<std::string> oldTz_;
};

LocalTime At(u16 year, u8 month, u8 day, u8 hour, u8 minute, u8 second, u16 ms = 0) {
  return LocalTime{year, month, day, hour, minute, second, ms, 0};
}

// Leaves out the weekday, which At fills with 0; tests that need it compare it themselves.
void ExpectSameMoment(const LocalTime& want, const LocalTime& got) {
  EXPECT_EQ(want.year, got.year);
  EXPECT_EQ(want.month, got.month);
  EXPECT_EQ(want.day, got.day);
  EXPECT_EQ(want.hour, got.hour);
  EXPECT_EQ(want.minute, got.minute);
  EXPECT_EQ(want.second, got.second);
  EXPECT_EQ(want.millisecond, got.millisecond);
}

TEST_F(ClockTest, SleepingOnTheVirtualClockAdvancesTimerAndWallClock) {
  VirtualClock clock(5000, 1000000);
  SetClockSource(&clock);
  SleepMilliseconds(250);
  EXPECT_EQ(MicrosecondTimer(), 255000u);
  EXPECT_EQ(clock.RealTimeMicroseconds(), 1250000);
  SleepMilliseconds(0xFFFFFFFFu);  // the largest sleep must not overflow into a small one
  // The product is 4294967295000 and needs 64 bits; in 32 bits it would wrap to 4294966296, about
  // 72 minutes.
  EXPECT_EQ(MicrosecondTimer(), 255000u + 0xFFFFFFFFull * 1000);
  clock.Advance(7);
  EXPECT_EQ(MicrosecondTimer(), 255000u + 0xFFFFFFFFull * 1000 + 7);
  EXPECT_EQ(clock.sleepCount.load(), 2u);
}

TEST_F(ClockTest, NullSourceRestoresTheSystemClock) {
  SetClockSource(nullptr);
  EXPECT_EQ(&CurrentClock(), &SystemClock());
  u64 first = MicrosecondTimer();
  EXPECT_GE(MicrosecondTimer(), first);
  // The wall clock is the machine's, not the virtual one's 2024.
  EXPECT_NE(SystemClock().RealTimeMicroseconds(), clock_.RealTimeMicroseconds());
}

TEST_F(ClockTest, LocalTimeFollowsTheZone) {
  struct Case {
    const char* zone;
    LocalTime want;
    u8 weekday;
  };
  // The virtual clock starts on Monday 2024-01-01 12:00:00 UTC.
  const Case cases[] = {
      {kUtc, At(2024, 1, 1, 12, 0, 0), 1},
      {kCentralEurope, At(2024, 1, 1, 13, 0, 0), 1},
      {kNewYork, At(2024, 1, 1, 7, 0, 0), 1},
      {kNewZealand, At(2024, 1, 2, 1, 0, 0), 2},  // summer time there, and the next day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // The instant stays at 12:00 UTC and only the conversion changes: New Zealand is 13 hours
    // ahead in January, which gives 01:00 on Tuesday, weekday 2.
    UseZone(c.zone);
    LocalTime now = GetLocalTime();
    ExpectSameMoment(c.want, now);
    EXPECT_EQ(c.weekday, now.weekday);
  }
}

TEST_F(ClockTest, LocalTimeCarriesMillisecondsAndTimesBeforeTheEpoch) {
  clock_.Advance(1234567);
  ExpectSameMoment(At(2024, 1, 1, 12, 0, 1, 234), GetLocalTime());
  // One microsecond before 1970 is still 1969, not 1970-01-01 00:00:00.000.
  clock_.SetRealTime(-1);
  // The split into seconds must round down: -1 microsecond is second -1 plus 999999 microseconds,
  // while plain C++ division would give second 0.
  ExpectSameMoment(At(1969, 12, 31, 23, 59, 59, 999), GetLocalTime());
}

TEST_F(ClockTest, SetLocalTimeMovesOnlyTheConsoleClock) {
  for (const char* zone : {kUtc, kCentralEurope, kNewYork}) {
    SCOPED_TRACE(zone);
    UseZone(zone);
    SetConsoleClockOffset(0);
    // Read again for each zone, because the Advance ending the previous round moved the clock by
    // 1.8 s.
    i64 machineTime = clock_.RealTimeMicroseconds();
    // Winter and summer time in the zones that have it.
    for (LocalTime set : {At(2007, 5, 10, 8, 30, 15, 250), At(2030, 12, 24, 18, 0, 0, 0)}) {
      ASSERT_TRUE(SetLocalTime(set));
      // The machine clock stands in January, so in Central Europe a date in May lies under a
      // different UTC offset. The hour between them must not show up in the time read back.
      ExpectSameMoment(set, GetLocalTime());
      EXPECT_EQ(machineTime, clock_.RealTimeMicroseconds());
    }
    EXPECT_EQ(2u, GetLocalTime().weekday);  // 2030-12-24 is a Tuesday
    // The set clock runs on with the timer.
    clock_.Advance(1800000);
    ExpectSameMoment(At(2030, 12, 24, 18, 0, 1, 800), GetLocalTime());
  }
}

TEST_F(ClockTest, SetLocalTimeOffsetIsTheDistanceToTheWallClock) {
  ASSERT_TRUE(SetLocalTime(At(2024, 1, 1, 13, 0, 0, 500)));
  EXPECT_EQ(ConsoleClockOffset(), 3600500000);
  // The offset is measured from the wall clock, not from the console time set before: exactly one
  // day back, where adding up would give 25 hours and half a second.
  ASSERT_TRUE(SetLocalTime(At(2023, 12, 31, 12, 0, 0)));
  EXPECT_EQ(ConsoleClockOffset(), -86400 * i64{1000000});
}

TEST_F(ClockTest, ImpossibleMomentsAreRefusedAndKeepTheOffset) {
  const LocalTime refused[] = {
      At(2023, 2, 29, 0, 0, 0),  At(2024, 2, 30, 0, 0, 0),  At(1900, 2, 29, 0, 0, 0),
      At(2024, 4, 31, 0, 0, 0),  At(2024, 0, 10, 0, 0, 0),  At(2024, 13, 10, 0, 0, 0),
      At(2024, 5, 0, 0, 0, 0),   At(2024, 5, 32, 0, 0, 0),  At(2024, 5, 10, 24, 0, 0),
      At(2024, 5, 10, 0, 60, 0), At(2024, 5, 10, 0, 0, 60), At(2024, 5, 10, 0, 0, 0, 1000),
      At(0, 5, 10, 0, 0, 0),     At(10000, 1, 1, 0, 0, 0),
  };
  // A nonzero start value, so a refusal that cleared the offset would be noticed too.
  SetConsoleClockOffset(12345);
  for (const LocalTime& t : refused) {
    SCOPED_TRACE(testing::Message()
                 << t.year << "-" << int{t.month} << "-" << int{t.day} << " " << int{t.hour} << ":"
                 << int{t.minute} << ":" << int{t.second} << "." << t.millisecond);
    EXPECT_FALSE(SetLocalTime(t));
    EXPECT_EQ(ConsoleClockOffset(), 12345);
  }
  const LocalTime accepted[] = {At(2024, 2, 29, 0, 0, 0), At(2000, 2, 29, 0, 0, 0),
                                At(1999, 12, 31, 23, 59, 59, 999), At(1907, 5, 10, 0, 0, 0)};
  for (const LocalTime& t : accepted) {
    ASSERT_TRUE(SetLocalTime(t));
    ExpectSameMoment(t, GetLocalTime());
  }
}

TEST_F(ClockTest, RtcRegistersArePlainNumbers) {
  ASSERT_TRUE(SetLocalTime(At(2024, 5, 10, 12, 34, 56)));
  // Values are decimal, not BCD: 56 seconds reads as 56, not 0x56. The year is split into 24 in
  // register 9 and 20 in register 50, and registers 1 and 255 give the century as well.
  const std::pair<u8, u8> registers[] = {{0, 56}, {2, 34},  {4, 12}, {7, 10},  {8, 5},
                                         {9, 24}, {50, 20}, {1, 20}, {255, 20}};
  for (auto [reg, value] : registers) {
    EXPECT_EQ(GetRtcRegister(reg), value) << "register " << int{reg};
  }
}

TEST_F(ClockTest, SetRtcRegisterChangesOneFieldAndRefusesImpossibleDates) {
  ASSERT_TRUE(SetLocalTime(At(2024, 5, 10, 12, 34, 56)));
  ASSERT_TRUE(SetRtcRegister(7, 9));  // the year within the century keeps the century
  ExpectSameMoment(At(2007, 5, 10, 12, 34, 56), GetLocalTime());
  ASSERT_TRUE(SetRtcRegister(19, 50));  // the century keeps the year within it
  ExpectSameMoment(At(1907, 5, 10, 12, 34, 56), GetLocalTime());
  ASSERT_TRUE(SetRtcRegister(4, 8));  // April
  i64 offset = ConsoleClockOffset();
  EXPECT_FALSE(SetRtcRegister(31, 7));  // 31 April
  EXPECT_FALSE(SetRtcRegister(24, 4));
  EXPECT_FALSE(SetRtcRegister(100, 9));
  EXPECT_EQ(ConsoleClockOffset(), offset);
  // The time read next still has day 10, hour 12 and year 1907, so the refused writes left no
  // trace.
  ASSERT_TRUE(SetRtcRegister(0, 0));
  ExpectSameMoment(At(1907, 4, 10, 12, 34, 0), GetLocalTime());
}

}  // namespace
}  // namespace zn
