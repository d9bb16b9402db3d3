// The playback keys on crossfader X through the panel: GO and PSbACK (with a waiting
// command cancelled), ENDjUMP, ASSIGN, LNtM, SM, SX, BLKoUT, FLmT and MENU.
#include <initializer_list>

#include "command/command_line.h"
#include "command/key_handlers.h"
#include "command/key_helpers.h"
#include "command_test_support.h"
#include "console/dispatcher.h"
#include "console/hot_spots.h"
#include "console/panel_link.h"
#include "core/cues.h"
#include "core/heap.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "engine/time_learn.h"
#include "frontend/panel_side.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"
#include "ui/list_window.h"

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
    StoreLook(50, 100);
    StoreLook(60, 200);
    LoadCrossfaderCue(0, 50, 0xFFFF);
    RunUntilIdle();
  }
  // A cue of channel 1 at `level` with 1 s fades and no follow.
  static void StoreLook(u16 number, u8 level) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    Store16(CellAt(image.offset(), 0) + kCellValueField, level);
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
    ASSERT_TRUE(StoreCue(number, image.offset(), 0));
    Store16(FindCue(number) + kCueInTimeField, 10);
    Store16(FindCue(number) + kCueOutTimeField, 10);
    Store16(FindCue(number) + kCueWaitField, 0xFFFF);
  }
  // GO on the panel, and the look on stage once the step is over.
  u8 GoAndSettle() {
    TapKey(kGo);
    AdvanceTicks(25);
    return Dmx(0);
  }
  static constexpr u8 kGo = 88;
  static constexpr u8 kEndJump = 77;
  static constexpr u8 kAssign = 79;
  static constexpr u8 kSm = 22;
  static constexpr u8 kMenu = 57;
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

TEST_F(PlaybackKeysTest, WheelOneInTheRateModeTurnsCrossfaderXsRateAndClicksAtAClassBoundary) {
  const auto rate = [](u8 x) { return Mem8(CrossfaderOffset(x) + kCrossfaderRateField); };
  const auto turn = [this](u8 wheel, i8 delta) {
    g_Beeper = {};
    PostInput(static_cast<u16>(kWheelEventBase + wheel), static_cast<u8>(delta));
    RunUntilIdle();
  };
  ASSERT_EQ(rate(0), 127);  // 100 %, as are 117 to 138
  TapKey("CHANNEL");
  TapKey("1");
  const i16 words = CommandLine.count;
  CrossfaderWheelMode = 1;
  CrossfaderWheelTarget = 2;
  struct Case {
    i8 delta;
    u8 rate, mark;
  };
  // Faster than 100 % is a new class (a click); further on within it, none; back to 100 %,
  // then slower.
  for (const Case c : {Case{12, 139, 1}, Case{3, 142, 0}, Case{-25, 117, 1}, Case{-1, 116, 1}}) {
    turn(kWheel1, c.delta);
    EXPECT_EQ(rate(0), c.rate) << int{c.delta};
    EXPECT_EQ(g_Beeper.feedbackMark, c.mark) << int{c.delta};
  }
  EXPECT_EQ(CrossfaderWheelTarget, 0) << "wheel 1 drives X alone";
  EXPECT_EQ(rate(1), 127);
  turn(kWheel2, 5);
  turn(kWheel3, 5);
  EXPECT_EQ(CommandLine.count, words) << "the wheels type nothing in the rate mode";
  EXPECT_EQ(test::EntryOfChannel(1).state, 0);
  // While X is learned the wheel only beeps once.
  TimeLearnState = 48;
  turn(kWheel1, 10);
  EXPECT_EQ(rate(0), 116);
  EXPECT_EQ(g_Beeper.beepsLeft, 1);
  // Out of the mode wheel 1 types again.
  TimeLearnState = kTimeLearnNone;
  CrossfaderWheelMode = 0;
  turn(kWheel1, 10);
  EXPECT_EQ(rate(0), 116);
  EXPECT_NE(test::EntryOfChannel(1).state, 0) << test::LineText();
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

// Cues 50 to 80 with 70 sending the list back to 50 twice, and the stage after each GO
// once cue 70 is on stage for the first time.
class EndJumpTest : public PlaybackKeysTest {
 protected:
  void SetUp() override {
    PlaybackKeysTest::SetUp();
    StoreLook(70, 70);
    StoreLook(80, 80);
    Store16(FindCue(70) + kCueJumpField, 50);
    Store16(FindCue(70) + kCueLoopField, 2);
    for (const u8 level : {100, 200, 70}) ASSERT_EQ(GoAndSettle(), level);
  }
  std::vector<u8> Stages(int count) {
    std::vector<u8> stages;
    for (int i = 0; i < count; ++i) stages.push_back(GoAndSettle());
    return stages;
  }
};

TEST_F(EndJumpTest, WithoutTheKeyTheLoopRunsItsPasses) {
  EXPECT_EQ(Stages(7), (std::vector<u8>{100, 200, 70, 100, 200, 70, 80}));
}

TEST_F(EndJumpTest, OnePressMakesTheCurrentPassTheLast) {
  TapKey(kEndJump);
  EXPECT_EQ(Stages(4), (std::vector<u8>{100, 200, 70, 80}));
}

TEST_F(EndJumpTest, TwoQuickPressesLeaveTheLoopAtOnce) {
  TapKey(kEndJump);
  TapKey(kEndJump);
  EXPECT_EQ(Mem16(CrossfaderOffset(0) + kPlayerInCueField), 80);
  EXPECT_EQ(Dmx(0), 70) << "the look on stage stays until GO";
  EXPECT_EQ(Stages(1), (std::vector<u8>{80}));
}

TEST_F(PlaybackKeysTest, EndJumpWithoutALoopDoesNothing) {
  ASSERT_EQ(GoAndSettle(), 100);
  TapKey(kEndJump);
  TapKey(kEndJump);
  EXPECT_EQ(Mem16(CrossfaderOffset(0) + kPlayerInCueField), 60);
  EXPECT_EQ(GoAndSettle(), 200);
}

TEST_F(PlaybackKeysTest, AssignTwiceAfterACueGoesOnCrossfaderX) {
  // The line as CUE 60 ASSIGN leaves it once it has loaded the cue: the command closed by
  // its ASSIGN, the clause still on CUE. The quick second press is the GO.
  TapKey("CUE");
  TapKey("6");
  TapKey("0");
  WriteClosingToken(kTokenAssign);
  CommandLine.mode = kTokenCue;
  const i16 count = CommandLine.count;
  AssignKey(2);
  RunUntilIdle();
  EXPECT_EQ(State(), kPlayerFading);
  EXPECT_EQ(CommandLine.count, count + 1);
  EXPECT_EQ(CommandLine.start, CommandLine.count) << "the ASSIGN closes the command";
  AdvanceTicks(25);
  EXPECT_EQ(Dmx(0), 100);
  // After any other object the second press is only typed.
  CommandLine.mode = kTokenGroup;
  AssignKey(2);
  RunUntilIdle();
  EXPECT_EQ(State(), kPlayerLoaded);
}

TEST_F(PlaybackKeysTest, TypedCueAssignMakesItTheNextCueAndASecondPressGoes) {
  // Cue numbers are kept in tenths: the typed cue 6 is stored as 60.
  TapKey("CUE");
  TapKey("6");
  TapKey(kAssign);
  RunUntilIdle();
  EXPECT_EQ(Mem16(CrossfaderOffset(0) + kPlayerInCueField), 60) << test::LineText();
  EXPECT_EQ(State(), kPlayerLoaded);
  // The panel reports a quick second press as the key's second level.
  AssignKey(2);
  RunUntilIdle();
  EXPECT_EQ(State(), kPlayerFading);
  AdvanceTicks(25);
  EXPECT_EQ(Dmx(0), 200);
}

TEST_F(PlaybackKeysTest, AssignTwiceWithAPendingPageAssignsItsCrossfaderEntries) {
  u8 page[kPageSize] = {};
  StoreLE16(page + PageCrossfaderEntry(0) + kPageEntryOutCueField, 60);
  StoreLE16(page + PageCrossfaderEntry(0) + kPageEntryInCueField, 50);
  StoreLE16(page + PageCrossfaderEntry(0) + 6, 0xFFFF);
  ASSERT_TRUE(StorePage(5, page));
  TapKey(kAssign);
  CommandLine.pendingNumber = 5;
  TapKey(kAssign);
  EXPECT_EQ(Mem16(CrossfaderOffset(0) + kPlayerOutCueField), 60);
  EXPECT_EQ(Mem16(CrossfaderOffset(0) + kPlayerInCueField), 50);
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(0), 200);
}

TEST_F(PlaybackKeysTest, AssignOnTheListWindowTypesItsObject) {
  ListWindow.state = kListWindowOpen;
  ListWindow.kind = kTokenCue;
  ListWindow.number = 600;
  TapKey("1");
  TapKey(kAssign);
  // What was typed before gives way to the listed cue.
  EXPECT_EQ(test::LineText().rfind("CUE 60", 0), 0u) << test::LineText();
  ListWindow.state = kListWindowClosed;
}

TEST_F(PlaybackKeysTest, SmOutTakesTheSubmastersToZeroAndBackToTheFader) {
  Store8(kSmModeOffset, 0);
  TapKey(kSm);
  EXPECT_EQ(SmOut(), 1);
  EXPECT_EQ(GetKeyLed(kSmOutLed), kLedOn);
  EXPECT_EQ(MastersSmLevel(), 0);
  TapKey(kSm);
  EXPECT_EQ(SmOut(), 0);
  EXPECT_EQ(GetKeyLed(kSmOutLed), kLedOff);
  EXPECT_EQ(MastersSmLevel(), SmFaderPosition);
  // With blackout disabled the key only ever clears SM out.
  Store8(kSettingBlackoutDisabled, 1);
  Store8(kMastersSmLevelOffset, 0);
  TapKey(kSm);
  EXPECT_EQ(SmOut(), 0);
  EXPECT_EQ(MastersSmLevel(), SmFaderPosition);
}

TEST_F(PlaybackKeysTest, SmOutOnTheDmxInputLeavesTheMastersAlone) {
  Store8(kSmModeOffset, 1);
  Store8(kMastersSmLevelOffset, 77);
  TapKey(kSm);
  EXPECT_EQ(SmOut(), 1);
  EXPECT_EQ(DmxInSmLevel(), 0);
  EXPECT_EQ(MastersSmLevel(), 77);
  // SM disabled: the key switches nothing on.
  Store8(kSmModeOffset, 2);
  TapKey(kSm);
  TapKey(kSm);
  EXPECT_EQ(SmOut(), 0);
  EXPECT_EQ(GetKeyLed(kSmOutLed), kLedOff);
}

TEST_F(PlaybackKeysTest, MenuTwiceGivesControlBackFromARemoteAndTheFadersLearnThePanel) {
  RemoteControlActive = kRemoteHandheld;
  HeldHotSpot = 7;
  PanelState.analog[kAnalogX1] = 40;
  PanelState.analog[kAnalogX2] = 220;
  PanelState.analog[kAnalogSx] = 90;
  TapKey(kMenu);
  EXPECT_EQ(RemoteControlActive, kRemoteHandheld) << "one press only opens the menu";
  TapKey(kMenu);
  EXPECT_EQ(RemoteControlActive, 0);
  EXPECT_EQ(HeldHotSpot, kNoHeldHotSpot);
  const u32 x = CrossfaderOffset(0);
  EXPECT_EQ(Mem8(x + kCrossfaderOutTakeoverField + kTakeoverPositionOffset), 40);
  EXPECT_EQ(Mem8(x + kCrossfaderInTakeoverField + kTakeoverPositionOffset), 220);
  EXPECT_EQ(SxTakeover[kTakeoverPositionOffset], 90);
}

TEST_F(PlaybackKeysTest, MenuTwiceWithThePanelInControlOpensTheMenu) {
  TapKey(kMenu);
  TapKey(kMenu);
  EXPECT_EQ(CurrentScreen(), kMainMenuScreen);
}

TEST_F(PlaybackKeysTest, PsBackWhileLearningEndsTheLearningWithThreeBeeps) {
  TapKey("LNtM");
  TapKey(kGo);
  ASSERT_EQ(TimeLearnState, 48);
  AdvanceTicks(25);
  g_Beeper = {};
  StartBeeps(3);
  const BeeperState threeBeeps = g_Beeper;
  g_Beeper = {};
  TapKey("PSbACK");
  EXPECT_EQ(g_Beeper.beepsLeft, threeBeeps.beepsLeft);
  EXPECT_EQ(TimeLearnActive, 0);
  EXPECT_EQ(GetKeyLed(kTimeLearnLed), kLedOff);
  EXPECT_EQ(Mem8(CrossfaderOffset(0) + kPlayerHoldField), 0) << "the crossfader has its hold back";
  EXPECT_EQ(State(), kPlayerFadingBack);
}

TEST_F(PlaybackKeysTest, LearningThroughTheFadersWritesTheCrossfadeTimes) {
  // The panel's answers to the start-up status requests come in first, one tick at a time;
  // their fader positions put the crossfader under manual control, so the cue is loaded
  // again.
  for (int i = 0; i < 60; ++i) AdvanceTicks(1);
  LoadCrossfaderCue(0, 50, 0xFFFF);
  RunUntilIdle();
  TapKey("LNtM");
  // The panel's status answers report the faders where they were moved to.
  const auto fader = [&](u8 side, u8 value) {
    g_PanelSide.analog[side - 1].store(value, std::memory_order_relaxed);
    PostInput(static_cast<u16>(kAnalogEventBase + side - 1), value);
    RunUntilIdle();
  };
  // The out fader runs from the bottom to the top over 3 s; the in fader starts 1 s later.
  // The first touch of each fader takes it up where the crossfade stands.
  fader(1, 0);
  fader(2, 0);
  fader(1, 85);
  AdvanceTicks(20);
  fader(1, 170);
  fader(2, 100);
  AdvanceTicks(20);
  fader(1, 220);
  fader(2, 200);
  AdvanceTicks(20);
  fader(1, 255);
  fader(2, 255);
  ASSERT_EQ(State(), kPlayerLoaded);
  ASSERT_EQ(Mem16(CrossfaderOffset(0) + kPlayerOutCueField), 50);
  const u32 cue = FindCue(50);
  EXPECT_EQ(Mem16(cue + kCueOutDelayField), 0);
  EXPECT_EQ(Mem16(cue + kCueOutTimeField), 30);
  EXPECT_EQ(Mem16(cue + kCueInDelayField), 10);
  EXPECT_EQ(Mem16(cue + kCueInTimeField), 20);
}

TEST_F(PlaybackKeysTest, TheNextCuesMacroRunsAsItsFadeStarts) {
  constexpr u16 kBlackout = kKeyEventBase + 87;
  ASSERT_TRUE(StoreMacro(10));
  ASSERT_TRUE(RecordMacroKey(10, kBlackout, true));
  ASSERT_TRUE(RecordMacroKey(10, kBlackout, false));
  Store8(FindCue(60) + kCueCommandField, 1);
  Store16(FindCue(60) + kCueCommandNumberField, 10);
  // Cue 50 names a macro that does not exist: its start does nothing more.
  Store8(FindCue(50) + kCueCommandField, 1);
  Store16(FindCue(50) + kCueCommandNumberField, 20);
  ASSERT_EQ(GoAndSettle(), 100);
  EXPECT_EQ(BlackoutActive(), 0);
  TapKey(kGo);
  AdvanceTicks(25);
  EXPECT_EQ(BlackoutActive(), 1);
  EXPECT_EQ(Dmx(0), 0);
}

}  // namespace
}  // namespace zn
