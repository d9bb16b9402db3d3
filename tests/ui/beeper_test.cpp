#include "ui/beeper.h"

#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

class BeeperTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetBeeper();
    Store16(0x212, 200);
  }
  // Runs one tick and reports whether the error tone is on afterwards.
  bool TickToneOn() {
    AdvanceTicks(1);
    return IsBeepToneOn();
  }
  // The tone's on/off state after each of the next n ticks, as a string of 1 and 0.
  std::string Timeline(int ticks) {
    std::string s;
    for (int i = 0; i < ticks; ++i) s += TickToneOn() ? '1' : '0';
    return s;
  }
};

TEST_F(BeeperTest, ThreeErrorBeepsAlternateTwoTicksOnAndTwoOff) {
  StartBeeps(3);
  EXPECT_TRUE(IsBeepToneOn());
  // StartBeeps sounds at once; the first on-phase covers ticks 1 and 2.
  EXPECT_EQ(Timeline(14), "10011001100000");

  using Call = RecordingTone::Call;
  const u64 t = 50'000;
  const std::vector<Call> expected = {
      {true, 200, 0},    {false, 0, 2 * t},  {true, 200, 4 * t},
      {false, 0, 6 * t}, {true, 200, 8 * t}, {false, 0, 10 * t},
  };
  EXPECT_EQ(tone_.calls, expected);
}

TEST_F(BeeperTest, TheBeepFrequencyIsTheConsoleSetting) {
  Store16(0x212, 440);
  StartBeeps(1);
  ASSERT_FALSE(tone_.calls.empty());
  EXPECT_EQ(tone_.calls[0].hz, 440u);
}

TEST_F(BeeperTest, StartBeepsZeroAndStopBeepsSilenceAtOnce) {
  StartBeeps(3);
  AdvanceTicks(1);
  StartBeeps(0);
  EXPECT_FALSE(IsBeepToneOn());
  EXPECT_FALSE(tone_.calls.back().start);
  EXPECT_EQ(Timeline(10), "0000000000");

  StartBeeps(2);
  StopBeeps();
  EXPECT_FALSE(IsBeepToneOn());
  EXPECT_FALSE(tone_.calls.back().start);
  const size_t calls = tone_.calls.size();
  StopBeeps();  // idle: nothing more
  EXPECT_EQ(tone_.calls.size(), calls);
}

TEST_F(BeeperTest, BeepsRequestTheMessageLineRedraw) {
  StartBeeps(1);
  Event e;
  ASSERT_TRUE(TakeEvent(RedrawQueue, e));
  EXPECT_EQ(e.code, kRedrawEvent);
  EXPECT_EQ(e.value, 0x03);
}

TEST_F(BeeperTest, ClickOfKindTwoSoundsOneTickAndShowsItsMarkTwentyMore) {
  StartFeedbackMark(2);
  ASSERT_EQ(tone_.calls.size(), 1u);
  EXPECT_EQ(tone_.calls[0].hz, kClickFrequency[2]);
  EXPECT_FALSE(IsBeepToneOn());  // a click is not an error beep

  AdvanceTicks(1);
  ASSERT_EQ(tone_.calls.size(), 2u);
  EXPECT_FALSE(tone_.calls[1].start);
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(GetFeedbackMark(), 2) << i;
    AdvanceTicks(1);
  }
  EXPECT_EQ(GetFeedbackMark(), 2);
  AdvanceTicks(1);
  EXPECT_EQ(GetFeedbackMark(), 0);
}

TEST_F(BeeperTest, ClickOfKindOneSoundsOneTick) {
  StartFeedbackMark(1);
  AdvanceTicks(1);
  ASSERT_EQ(tone_.calls.size(), 2u);
  EXPECT_EQ(tone_.calls[1].time - tone_.calls[0].time, 50'000u);
  EXPECT_EQ(GetFeedbackMark(), 1);
  AdvanceTicks(5);
  EXPECT_EQ(tone_.calls.size(), 2u);
}

TEST_F(BeeperTest, SeveralPeriodsInOneTickAdvanceTheBeeperOnce) {
  StartBeeps(1);
  clock_.Advance(3 * 50'000);  // one tick event worth three periods
  Step();
  EXPECT_TRUE(IsBeepToneOn());
  AdvanceTicks(1);
  EXPECT_FALSE(IsBeepToneOn());
}

}  // namespace
}  // namespace zn
