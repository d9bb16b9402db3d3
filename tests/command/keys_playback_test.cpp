// The playback keys on crossfader X through the panel: GO and PSbACK (with a waiting
// command cancelled), SX, BLKoUT and FLmT.
#include <initializer_list>

#include "core/cues.h"
#include "core/heap.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class PlaybackKeysTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    // The scripted panel leaves the SX and GM faders at the bottom.
    Store8(kSxDisabledOffset, 1);
    Store8(kSettingGmMode, 2);
    PostInput(static_cast<u16>(kAnalogEventBase + u16{kAnalogSx}), 0);
    RunUntilIdle();
    for (const auto& [number, level] : {std::pair<u16, u8>{50, 100}, {60, 200}}) {
      ScratchLevelImage image;
      ASSERT_TRUE(image);
      Store16(CellAt(image.offset(), 0) + kCellValueField, level);
      Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
      ASSERT_TRUE(StoreCue(number, image.offset(), 0));
      Store16(FindCue(number) + kCueInTimeField, 10);
      Store16(FindCue(number) + kCueOutTimeField, 10);
      Store16(FindCue(number) + kCueWaitField, 0xFFFF);
    }
    LoadCrossfaderCue(0, 50, 0xFFFF);
    RunUntilIdle();
  }
  static u8 State() { return Mem8(CrossfaderOffset(0) + kPlayerStateField); }
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
};

TEST_F(PlaybackKeysTest, GoPlaysTheNextCueAndPsBackPausesThenStepsBack) {
  TapKey("GO");
  AdvanceTicks(25);
  EXPECT_EQ(Dmx(0), 100);
  TapKey("GO");
  AdvanceTicks(5);
  EXPECT_EQ(State(), kPlayerFading);
  TapKey("PSbACK");
  EXPECT_EQ(State(), kPlayerPaused);
  const u8 paused = Dmx(0);
  AdvanceTicks(10);
  EXPECT_EQ(Dmx(0), paused);
  TapKey("PSbACK");
  EXPECT_EQ(State(), kPlayerFadingBack);
  AdvanceTicks(25);
  EXPECT_EQ(State(), kPlayerLoaded);
  EXPECT_EQ(Dmx(0), 100);
}

TEST_F(PlaybackKeysTest, DeleteThenGoClearsTheLineAndLeavesTheCrossfaderStopped) {
  TapKey("DELETE");
  TapKey("GO");
  AdvanceTicks(25);
  EXPECT_EQ(State(), kPlayerLoaded);
  EXPECT_EQ(Dmx(0), 0);
}

TEST_F(PlaybackKeysTest, BlackoutTakesEveryChannelToZeroAndBack) {
  TapKey("GO");
  AdvanceTicks(25);
  ASSERT_EQ(Dmx(0), 100);
  TapKey("BLKoUT");
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(0), 0);
  EXPECT_NE(GetKeyLed(kBlackoutLed), kLedOff);
  TapKey("BLKoUT");
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(0), 100);
  EXPECT_EQ(GetKeyLed(kBlackoutLed), kLedOff);
}

TEST_F(PlaybackKeysTest, FlmtCyclesGoFlashAndSolo) {
  TapKey("FLmT");
  EXPECT_EQ(GetSmKeyMode(), 1);
  EXPECT_EQ(GetKeyLed(kFlashModeLed), kLedOn);
  TapKey("FLmT");
  EXPECT_EQ(GetSoloMode(), 1);
  EXPECT_EQ(GetKeyLed(kFlashModeLed), kLedBlink);
  TapKey("FLmT");
  EXPECT_EQ(GetSmKeyMode(), 0);
  EXPECT_EQ(GetSoloMode(), 0);
  EXPECT_EQ(GetKeyLed(kFlashModeLed), kLedOff);
}

TEST_F(PlaybackKeysTest, LntmLearnsTheWaitOfTheCueOnStageFromTheNextGo) {
  TapKey("LNtM");
  EXPECT_NE(GetKeyLed(kTimeLearnLed), kLedOff);
  TapKey("GO");
  EXPECT_EQ(Mem8(CrossfaderOffset(0) + kPlayerHoldField), 1);
  AdvanceTicks(100);
  Store8(kShowModifiedOffset, 0);
  TapKey("GO");
  // 100 ticks are 50 tenths, less the cue's own fade of 10.
  EXPECT_EQ(Mem16(FindCue(50) + kCueWaitField), 40);
  EXPECT_NE(Mem8(kShowModifiedOffset), 0);
  TapKey("LNtM");
  EXPECT_EQ(GetKeyLed(kTimeLearnLed), kLedOff);
  EXPECT_EQ(Mem8(CrossfaderOffset(0) + kPlayerHoldField), 0);
}

TEST_F(PlaybackKeysTest, SxSwitchesTheCrossfadersOffAndOn) {
  TapKey("GO");
  AdvanceTicks(25);
  ASSERT_EQ(Dmx(0), 100);
  TapKey("SX");
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(0), 0);
  TapKey("SX");
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(0), 100);
}

}  // namespace
}  // namespace zn
