#include "console/event_intake.h"

#include "platform/clock.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using EventIntakeTest = test::ConsoleFixture;

TEST_F(EventIntakeTest, GetEventTakesInPriorityOrder) {
  PostEvent(MemoryQueue, 0x0c0d, 0);
  PostEventOr(RedrawQueue, 0x0c0e, 1);
  PostEvent(UpdateQueue, 0x0c02, 0);
  PostEvent(InputQueue, 0x0110, 1);
  PostEvent(InputQueue, 0x0110, 0);
  std::vector<u16> order;
  Event e;
  while (GetEvent(e)) order.push_back(e.code);
  EXPECT_EQ(order, (std::vector<u16>{0x0110, 0x0110, 0x0c02, 0x0c0e, 0x0c0d}));
}

TEST_F(EventIntakeTest, IdleGetEventSleepsTenMilliseconds) {
  const u64 before = MicrosecondTimer();
  Event e;
  EXPECT_FALSE(GetEvent(e));
  EXPECT_EQ(MicrosecondTimer() - before, 10'000u);
}

TEST_F(EventIntakeTest, TickCarriesWholePeriodsAndTheMarkKeepsTheRemainder) {
  clock_.Advance(180'000);
  Event e;
  ASSERT_TRUE(GetEvent(e));
  EXPECT_EQ(e.code, kTickEvent);
  EXPECT_EQ(e.value, 3);

  // The mark lags by the 30 ms remainder only: 19 ms more are not yet a period, and the
  // idle pass's 10 ms sleep completes it.
  clock_.Advance(19'000);
  EXPECT_FALSE(GetEvent(e));
  ASSERT_TRUE(GetEvent(e));
  EXPECT_EQ(e.code, kTickEvent);
  EXPECT_EQ(e.value, 1);
}

TEST_F(EventIntakeTest, PendingTickIsIncreasedInsteadOfQueuedTwice) {
  PostEvent(InputQueue, 0x0120, 1);  // keeps the tick from being taken first
  clock_.Advance(50'000);
  Event e;
  ASSERT_TRUE(GetEvent(e));
  EXPECT_EQ(e.code, 0x0120);
  clock_.Advance(100'000);
  ASSERT_TRUE(GetEvent(e));
  EXPECT_EQ(e.code, kTickEvent);
  EXPECT_EQ(e.value, 3);
  EXPECT_TRUE(test::QueuesIdle());
}

TEST_F(EventIntakeTest, LongStallSaturatesTheTickInsteadOfWrapping) {
  clock_.Advance(20'000'000);  // 400 periods
  Event e;
  ASSERT_TRUE(GetEvent(e));
  EXPECT_EQ(e.value, 255);

  // The mark caught up: the next pass has no tick.
  EXPECT_FALSE(GetEvent(e));

  // A pending tick near the top saturates as well.
  PostEvent(InputQueue, 0x0120, 1);
  clock_.Advance(250 * 50'000);
  ASSERT_TRUE(GetEvent(e));  // the key
  clock_.Advance(10 * 50'000);
  ASSERT_TRUE(GetEvent(e));
  EXPECT_EQ(e.code, kTickEvent);
  EXPECT_EQ(e.value, 255);
}

}  // namespace
}  // namespace zn
