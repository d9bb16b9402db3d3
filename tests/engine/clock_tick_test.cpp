#include "core/events.h"
#include "core/show_memory.h"
#include "engine/time_code.h"
#include "platform/clock.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class ClockTickTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ASSERT_TRUE(SetLocalTime(LocalTime{2024, 5, 10, 12, 34, 56, 500, 0}));
    // The weekday is known before the first tick, as after the console's start-up (the
    // first computation posts 0x0700 once).
    UpdateWeekday();
    PendingTimeCodeEvents();
  }
  static int PendingTimeCodeEvents() {
    int count = 0;
    Event e;
    while (TakeEvent(InputQueue, e)) count += e.code == kTimeCodeEvent;
    return count;
  }
};

TEST_F(ClockTickTest, ClockTickPacksTheTimeOfDayInFramesOfAThirtiethSecond) {
  ClockTick(1);
  EXPECT_EQ(GetClockTime(), (12u << 24) | (34u << 16) | (56u << 8) | 15u);

  clock_.Advance(500'000);  // 12:34:57.000
  ClockTick(1);
  EXPECT_EQ(GetClockTime(), (12u << 24) | (34u << 16) | (57u << 8) | 0u);
  clock_.Advance(999'000);  // .999 is frame 29
  ClockTick(1);
  EXPECT_EQ(GetClockTime() & 0xff, 29u);
}

TEST_F(ClockTickTest, TheWeekdayComesFromTheDateAndItsChangePostsTheTimeCodeEvent) {
  EXPECT_EQ(GetTodayWeekdayBit(), 1 << 5);  // 10 May 2024 was a Friday
  EXPECT_STREQ(GetWeekdayName(), "Friday");
  ASSERT_TRUE(SetLocalTime(LocalTime{2024, 2, 29, 23, 59, 59, 990, 0}));
  ClockTick(1);
  EXPECT_EQ(GetTodayWeekdayBit(), 1 << 4);  // Thursday, in a leap year
  EXPECT_EQ(PendingTimeCodeEvents(), 1);
  clock_.Advance(20'000);  // 1 March, Friday
  ClockTick(1);
  EXPECT_EQ(GetTodayWeekdayBit(), 1 << 5);
  EXPECT_EQ(PendingTimeCodeEvents(), 1);
}

TEST_F(ClockTickTest, OnlyTheClockTimeCodeSourceHearsOfAChangedTime) {
  ClockTick(1);
  EXPECT_EQ(PendingTimeCodeEvents(), 0) << "source SMPTE";

  Store8(kTimeCodeStateOffset + 1, 2);  // CLOCK
  clock_.Advance(10'000);               // .510: still frame 15
  ClockTick(1);
  EXPECT_EQ(PendingTimeCodeEvents(), 0) << "the packed time did not change";

  clock_.Advance(24'000);  // .534: frame 16
  ClockTick(1);
  clock_.Advance(34'000);  // frame 17, while the first event still waits
  ClockTick(1);
  EXPECT_EQ(PendingTimeCodeEvents(), 1);
}

}  // namespace
}  // namespace zn
