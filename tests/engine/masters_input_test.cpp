// The masters played by hand and on the tick: faders through their take-over, the master
// keys by key mode, GO fades at the masters' rates, the effect and cue-list keys, and the
// fader positions a continued show hands back to the panel.
#include <algorithm>
#include <vector>

#include "console/hot_spots.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/level_math.h"
#include "core/pages.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/editor_buffer.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "frontend/panel_side.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"

namespace zn {
namespace {

using test::ConsoleFixture;

// LED of the first master's key. The tests read 1 for a dark or stopped master, 2 for one standing
// at a level or held, and 3 while a GO or an effect fades in.
constexpr u8 kMasterLed = 36;

// Starts a whole console, works the masters through posted events or direct calls, and reads the
// result from the DMX frame or the master's record. Timed fades move with AdvanceTicks: a tick is
// 50 ms and adds 100 fade units at normal rate, so 3 s are 60 ticks or 6,000 units.
class MasterInputTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    RaiseGlobalFaders();
  }
  // The panel's SM and grand master faders at the top, as the ticks' status answers
  // report them.
  void RaiseGlobalFaders() {
    for (const u8 input : {kAnalogSm, kAnalogGm}) {
      // The event moves the engine now, while the stored value is what later status answers
      // report, so the two must agree.
      g_PanelSide.analog[input].store(255);
      PostInput(static_cast<u16>(kAnalogEventBase + input), 255);
    }
    RunUntilIdle();
  }

  // One channel at a level, stored as a group or a cue.
  static void StoreLook(u16 number, u32 cell, u16 level, bool cue = false) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    Store16(CellAt(image.offset(), cell) + kCellValueField, level);
    Store16(CellAt(image.offset(), cell) + kCellFlagsField, 1);
    ASSERT_TRUE(cue ? StoreCue(number, image.offset(), 0) : StoreGroup(number, image.offset(), 0));
  }
  static void StoreLookCue(u16 cue, u32 cell, u16 level) { StoreLook(cue, cell, level, true); }
  // Effect `number` stepping through channels 1..steps.
  static void StoreChannelEffect(u16 number, u32 steps) {
    ASSERT_TRUE(StoreEffect(number, static_cast<u16>(steps)));
    SetEffectModeBits(number, kEffectItemKindMask, kEffectOnChannels);
    // Step i plays channel i + 1, so an item read back is one above its step index.
    for (u32 i = 0; i < steps; ++i) ASSERT_TRUE(SetEffectStep(number, i, static_cast<u16>(i + 1)));
  }
  // Group master m playing channel `cell` at full.
  static void GroupMaster(u8 m, u16 group, u32 cell) {
    StoreLook(group, cell, 255);
    ASSERT_TRUE(AssignMasterGroup(m, kAssignGroup, group));
  }

  void Fader(u8 m, u8 position) {
    PostInput(static_cast<u16>(kFaderEventBase + m), position);
    RunUntilIdle();
  }
  void FlashKey(u8 m, bool pressed) {
    PostInput(static_cast<u16>(kFlashEventBase + m), pressed ? 1 : 0);
    RunUntilIdle();
  }
  void Rebuild() {
    PostInput(kRebuildMixEvent, 0);
    RunUntilIdle();
  }
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
  static u32 Record(u8 m) { return MasterOffset(m); }
  static u32 Counter(u8 m) { return Mem32(Record(m) + kMasterCounterField); }
  // The error beeps sounded so far (clicks have their own low tone).
  std::size_t Beeps() const {
    // Counts tone starts and leaves out the click. Beeps add up over a test, so callers compare
    // with a count taken earlier.
    return static_cast<std::size_t>(std::count_if(tone_.calls.begin(), tone_.calls.end(), [](const auto& c) {
      return c.start && c.hz != kClickFrequency[1];
    }));
  }
};

// ---- Take-over ---------------------------------------------------------------------------

TEST_F(MasterInputTest, APageCalledMasterWaitsUntilItsFaderComesDownToItsLevel) {
  // The page is recorded with the master's level at 0 and called while the fader stands at 200.
  // The fader must come all the way to 0, so even position 1 leaves the output dark.
  ASSERT_TRUE(AssignMasterChannel(0, 10));
  ASSERT_TRUE(RecordPage(10));
  UnassignMaster(0);
  Fader(0, 200);
  LoadPage(10);
  Rebuild();
  ASSERT_EQ(Mem8(Record(0) + kMasterKindField), kAssignChannel);
  const std::size_t before = Beeps();
  for (const u8 p : {200, 150, 100, 50, 1}) {
    Fader(0, p);
    EXPECT_EQ(Dmx(0), 0) << int{p};
  }
  EXPECT_EQ(Beeps(), before);
  Fader(0, 0);
  EXPECT_EQ(Beeps(), before + 1) << "one beep at the pick-up";
  Fader(0, 255);
  EXPECT_EQ(Dmx(0), 255);
  Fader(0, 51);
  EXPECT_EQ(Dmx(0), 51);
  EXPECT_EQ(Beeps(), before + 1) << "no beep once in control";
}

TEST_F(MasterInputTest, AFaderPassingThroughTheStoredLevelPicksItUp) {
  // 5.1 s of in time: 40 fade units a level, so every level reads back exactly.
  Store16(kDefaultInTimeOffset, 51);
  ASSERT_TRUE(AssignMasterChannel(0, 10));
  Fader(0, 120);
  Rebuild();
  ASSERT_EQ(Dmx(0), 120);
  // The panel's fader is found at 200 (a remote moved it, a show was loaded): armed.
  std::vector<u8> faders(MasterCount(), 0);
  faders[0] = 200;
  // Takes one position for each master. 200 lies above the level of 120, so control comes when the
  // fader meets or crosses 120 on the way down: 150 still waits, 100 has passed it.
  SyncMasterFaders(faders.data());
  const std::size_t before = Beeps();
  Fader(0, 200);
  EXPECT_EQ(Dmx(0), 120);
  Fader(0, 150);
  EXPECT_EQ(Dmx(0), 120);
  EXPECT_EQ(Beeps(), before);
  Fader(0, 100);
  EXPECT_EQ(Dmx(0), 100) << "control at the fader once it passed the level";
  EXPECT_EQ(Beeps(), before + 1);
  // Landing exactly on the stored level takes control without a change.
  faders[0] = 30;
  // Now the fader is found below the level, at 30 against 100, and the move to 100 meets it
  // without going past.
  SyncMasterFaders(faders.data());
  Fader(0, 100);
  EXPECT_EQ(Dmx(0), 100);
  EXPECT_EQ(Beeps(), before + 2);
}

TEST_F(MasterInputTest, FaderDownModeChoosesBetweenTheOutFadeAndTheReversedInFade) {
  struct Case {
    u8 mode;
    u8 atHalf;
  };
  // At 3 s a fade has 6,000 units for 255 levels, which is no whole number a level, so the in fade
  // rounds down: position 128 is 3,011 units and reads back as 127, position 64 is 1,505 units and
  // reads back as 63.
  for (const Case c : {Case{0, 128}, Case{1, 127}}) {
    SCOPED_TRACE(int{c.mode});
    Store8(kOptionFaderDownMode, c.mode);
    GroupMaster(0, static_cast<u16>(10 + 10 * c.mode), 0);
    Fader(0, 255);
    EXPECT_EQ(Dmx(0), 255);
    Fader(0, 128);
    EXPECT_EQ(Dmx(0), c.atHalf);
    EXPECT_EQ(MasterFadePosition(0), c.atHalf);
    Fader(0, 0);
    EXPECT_EQ(Dmx(0), 0);
    EXPECT_EQ(Counter(0), 0u) << "reloaded at zero";
    Fader(0, 64);
    EXPECT_EQ(Dmx(0), 63) << "the in fade again";
    // Leaves the fader at zero, so the next case assigns its master with no gap between fader and
    // level.
    Fader(0, 0);
  }
}

TEST_F(MasterInputTest, ANudgePutsTheFaderInControlAtTheNewValue) {
  Store16(kDefaultInTimeOffset, 51);
  ASSERT_TRUE(AssignMasterChannel(0, 10));
  Fader(0, 100);
  std::vector<u8> faders(MasterCount(), 0);
  faders[0] = 200;
  SyncMasterFaders(faders.data());
  // The fader waits at 200 against a level of 100, yet the nudge acts at once: 100 + 5 = 105.
  NudgeMaster(0, 5);
  RunUntilIdle();
  Rebuild();
  EXPECT_EQ(Dmx(0), 105);
  NudgeMaster(0, -300);
  RunUntilIdle();
  Rebuild();
  EXPECT_EQ(Dmx(0), 0) << "clamped at 0";
  // The fader now follows at once wherever it is moved.
  Fader(0, 60);
  // The move from 200 to 60 never meets the level of 0, so control can only have come from the
  // nudge.
  EXPECT_EQ(Dmx(0), 60);
}

TEST_F(MasterInputTest, TheRemotesMasterItemsNudgeAndFlashTheMaster) {
  Store16(kDefaultInTimeOffset, 51);
  ASSERT_TRUE(AssignMasterChannel(0, 10));
  RemoteControlActive = 1;
  // A click is a press and a release of one item. Three clicks up and one down leave the level at
  // 3 - 1 = 2.
  auto click = [&](u16 item) {
    ClickHotSpot(item, 1, 1);
    ClickHotSpot(item, 0, 1);
    RunUntilIdle();
  };
  for (int i = 0; i < 3; ++i) click(49);  // master 1 up
  click(97);                              // and down
  Rebuild();
  EXPECT_EQ(Dmx(0), 2);
  click(1);  // its flash key, in GO mode
  EXPECT_EQ(Mem8(Record(0) + kMasterGoField), 1);
  RemoteControlActive = 0;
}

// ---- Keys --------------------------------------------------------------------------------

TEST_F(MasterInputTest, MovingTheFaderDuringATimedGoStopsTheGoAtTheFader) {
  Store16(kDefaultInTimeOffset, 51);  // 40 fade units a level
  GroupMaster(0, 10, 0);
  FlashKey(0, true);
  FlashKey(0, false);
  EXPECT_EQ(GetKeyLed(kMasterLed), 3);
  AdvanceTicks(30);
  // 30 ticks make 3,000 units, and 3,000 / 40 = 75. The next tick makes 3,100, or 77.5, which
  // reads as 77.
  EXPECT_EQ(Dmx(0), 75);
  Fader(0, 50);
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(0), 77) << "a fader still below the fade does not stop it";
  // 200 lies above the running fade at 77, so the fader takes the master over and the GO ends; 50
  // lay below it and changed nothing.
  Fader(0, 200);
  EXPECT_EQ(Dmx(0), 200);
  EXPECT_EQ(GetKeyLed(kMasterLed), 2);
  AdvanceTicks(20);
  EXPECT_EQ(Dmx(0), 200);
}

TEST_F(MasterInputTest, SoloEndsOnlyWhenEveryFlashedMasterIsReleased) {
  GroupMaster(0, 10, 0);
  GroupMaster(1, 20, 1);
  GroupMaster(2, 30, 2);
  for (const u8 m : {0, 1, 2}) Fader(m, 255);
  // In this key mode a key flashes its master while held instead of starting a GO.
  SetSmKeyMode(1);
  SetSoloMode(1);
  FlashKey(0, true);
  FlashKey(1, true);
  EXPECT_EQ(Dmx(0), 255);
  EXPECT_EQ(Dmx(1), 255);
  EXPECT_EQ(Dmx(2), 0);
  FlashKey(0, false);
  EXPECT_TRUE(IsSoloActive());
  // Dark although its fader is at full, because solo still holds for the other key.
  EXPECT_EQ(Dmx(0), 0);
  EXPECT_EQ(Dmx(1), 255);
  EXPECT_EQ(Dmx(2), 0);
  FlashKey(1, false);
  EXPECT_FALSE(IsSoloActive());
  for (const u32 c : {0u, 1u, 2u}) EXPECT_EQ(Dmx(c), 255) << c;
}

TEST_F(MasterInputTest, AFlashKeyInFlashModeShowsTheMasterAtTheFlashLevel) {
  GroupMaster(0, 10, 0);
  SetSmKeyMode(1);
  SetFlashLevel(200);
  FlashKey(0, true);
  EXPECT_EQ(Dmx(0), 200);
  FlashKey(0, false);
  EXPECT_EQ(Dmx(0), 0);
}

// ---- The masters tick --------------------------------------------------------------------

TEST_F(MasterInputTest, AGoFadeStopsUpWithoutAHoldAndRunsOutWithOne) {
  struct Case {
    // 0xFFFF means no hold, so the GO ends at full; 10 is 1 s, after which the out fade follows.
    u16 wait;
    u8 after95;
    u8 after140;
  };
  // Default in and out times of 3 s (60 ticks); a hold of 1 s.
  for (const Case c : {Case{0xFFFF, 255, 255}, Case{10, 191, 0}}) {
    SCOPED_TRACE(c.wait);
    Store16(kDefaultWaitTimeOffset, c.wait);
    GroupMaster(0, c.wait == 10 ? 20 : 10, 0);
    ToggleMasterGo(0);
    AdvanceTicks(60);
    EXPECT_EQ(Dmx(0), 255);
    EXPECT_EQ(Mem8(Record(0) + kMasterGoField), c.wait == 10 ? 1 : 0);
    // With the hold, the way is 60 ticks up, 20 held and 60 down. Tick 95 is 15 ticks into the out
    // fade: 255 * 45 / 60 = 191.25, read as 191. Tick 140 is its end.
    AdvanceTicks(35);
    EXPECT_EQ(Dmx(0), c.after95);
    AdvanceTicks(45);
    EXPECT_EQ(Dmx(0), c.after140);
    EXPECT_EQ(Mem8(Record(0) + kMasterGoField), 0);
    EXPECT_EQ(GetKeyLed(kMasterLed), c.after140 != 0 ? 2 : 1);
    UnassignMaster(0);
  }
}

TEST_F(MasterInputTest, AGoFadeRunsAtItsMastersRate) {
  // Each level is the units gained out of 6,000. Byte 64 gains 55 a tick, so 60 ticks make 3,300
  // and 3,300 * 255 / 6,000 = 140.25, read as 140. Byte 127 makes 3,000 in 30 ticks, read as 127,
  // and byte 250 gains 1,000 a tick and is full after 6.
  struct Case {
    u8 rate;
    u32 ticks;
    u8 level;
  };
  // Rate bytes through a RATE master on master 1: frozen, 55 %, ten times as fast.
  const Case cases[] = {{3, 60, 0}, {5, 60, 0}, {64, 60, 140}, {127, 30, 127}, {250, 6, 255}, {245, 6, 254}};
  ASSERT_TRUE(AssignMasterRateLevel(1, kAssignRateMaster, 0, 1, 1));
  for (const Case c : cases) {
    SCOPED_TRACE(int{c.rate});
    GroupMaster(0, 10, 0);
    // Going to full first takes the fader through the RATE master's resting value, so it is in
    // control before the rate under test is set.
    Fader(1, 255);
    Fader(1, c.rate);
    ASSERT_EQ(Mem8(Record(0) + kMasterRateField), c.rate);
    ToggleMasterGo(0);
    AdvanceTicks(c.ticks);
    EXPECT_EQ(Dmx(0), c.level);
    UnassignMaster(0);
  }
}

TEST_F(MasterInputTest, TheStepsOfAnEffectRunAtTheEffectRateTimesTheMasterRate) {
  StoreChannelEffect(10, 3);
  // A step time of 10 is 1 s: 20 ticks of 100 units.
  SetEffectStepTime(10, 10);
  ASSERT_TRUE(AssignMasterEffect(0, kAssignEffectRate, 10));
  ASSERT_TRUE(AssignMasterRateLevel(1, kAssignRateMaster, 0, 1, 1));
  // Both faders brought through their rest value of 100 % to rate byte 64 (55 %).
  for (const u8 m : {0, 1}) {
    Fader(m, 255);
    Fader(m, 64);
  }
  ASSERT_EQ(Mem8(Record(0) + kEffectRateField), 64);
  ASSERT_EQ(Mem8(Record(0) + kMasterRateField), 64);
  FlashKey(0, true);
  FlashKey(0, false);
  ASSERT_EQ(Mem8(Record(0) + kEffectRunStateField), kEffectFadingIn);
  // 55 % of 55 % is 30 %: 30 fade units a tick against a step of 2,000.
  AdvanceTicks(66);
  // 66 ticks of 30 units end 20 short of the step. The 67th makes 2,010, and taking off 2,000
  // leaves the 10 checked below.
  EXPECT_EQ(Mem32(Record(0) + kEffectStepCounterField), 1980u);
  const u16 firstStep = Mem16(Record(0) + kEffectStepIndexField);
  EXPECT_EQ(Mem8(Record(0) + kEffectRunStateField), kEffectRunning) << "the in fade runs at its own speed";
  AdvanceTicks(1);
  EXPECT_EQ(Mem32(Record(0) + kEffectStepCounterField), 10u) << "the step changed, the excess carried";
  EXPECT_NE(Mem16(Record(0) + kEffectStepIndexField), firstStep) << "the step engine took the next step";
  // A rate byte of 5 or less freezes the steps.
  Fader(0, 5);
  // At the earlier 30 units a tick, these 40 ticks would have added 1,200.
  AdvanceTicks(40);
  EXPECT_EQ(Mem32(Record(0) + kEffectStepCounterField), 10u);
}

TEST_F(MasterInputTest, AStepLengthOfZeroStillLetsTheMastersTickEnd) {
  StoreChannelEffect(10, 2);
  ASSERT_TRUE(AssignMasterEffect(0, kAssignEffectLevel, 10));
  GoEffectMaster(0, 255);
  // Written after the GO, so that starting the effect cannot put a proper length back.
  Store32(Record(0) + kEffectStepLengthField, 0);  // as a damaged snapshot may hold it
  // Three ticks add 300 units at normal rate, so a counter below 200 shows that it has been cut
  // back; one tenth of a second is 2 ticks, or 200 units.
  AdvanceTicks(3);
  // The step runs at the shortest length instead: the counter stays within one tenth.
  EXPECT_LT(Mem32(Record(0) + kEffectStepCounterField), 200u);
  EXPECT_NE(Mem8(Record(0) + kEffectRunStateField), kEffectStopped);
}

TEST_F(MasterInputTest, TheEffectKeysFadeInHoldAndFadeOut) {
  StoreChannelEffect(10, 3);
  // In and out fades of 1 s: 20 ticks fill the counter to 2,000.
  SetEffectInOutTime(10, 10);
  ASSERT_TRUE(AssignMasterEffect(0, kAssignEffectLevel, 10));
  const u32 r = Record(0);
  // What GO does depends on the run state: it starts a stopped effect, resumes a held one, fades
  // out one that is running or fading in, and turns one that is fading out back up.
  GoEffectMaster(0, 255);
  EXPECT_EQ(Mem8(r + kEffectRunStateField), kEffectFadingIn);
  EXPECT_EQ(GetKeyLed(kMasterLed), 3);
  AdvanceTicks(20);
  EXPECT_EQ(Mem8(r + kEffectRunStateField), kEffectRunning);
  EXPECT_EQ(Mem32(r + kEffectInOutCounterField), 2000u);
  StepEffectMaster(0);
  EXPECT_EQ(Mem8(r + kEffectRunStateField), kEffectHeld);
  EXPECT_EQ(GetKeyLed(kMasterLed), 2);
  GoEffectMaster(0, 255);
  EXPECT_EQ(Mem8(r + kEffectRunStateField), kEffectRunning);
  GoEffectMaster(0, 255);
  EXPECT_EQ(Mem8(r + kEffectRunStateField), kEffectFadingOut);
  AdvanceTicks(10);
  GoEffectMaster(0, 3);
  EXPECT_EQ(Mem8(r + kEffectRunStateField), kEffectFadingIn);
  EXPECT_EQ(Mem8(r + kEffectLapsField), 3);
  GoEffectMaster(0, 255);
  AdvanceTicks(25);
  EXPECT_EQ(Mem8(r + kEffectRunStateField), kEffectStopped);
  EXPECT_EQ(GetKeyLed(kMasterLed), 1);
  // A typed step of a stopped effect holds it there, clamped to its last step.
  GotoEffectStep(0, 7);
  EXPECT_EQ(Mem8(r + kEffectRunStateField), kEffectHeld);
  EXPECT_EQ(Mem16(r + kEffectStepIndexField), 2);
  EXPECT_EQ(Mem16(r + kEffectStepItemField), 3);
  Store8(r + kEffectRateField, 200);
  ResetMasterRate(0);
  EXPECT_EQ(Mem8(r + kEffectRateField), kNormalPlaybackRate);
}

// ---- Cue-list masters --------------------------------------------------------------------

TEST_F(MasterInputTest, ACueListMasterFaderCrossesToTheNextCueAndTurnsRound) {
  StoreLookCue(10, 0, 255);
  StoreLookCue(20, 1, 255);
  StoreLookCue(30, 2, 255);
  ASSERT_TRUE(AssignMasterCueList(0, 10, 30));
  const u32 player = Record(0) + kMasterPlayerField;
  // The first move puts the player under the fader, and cue 10, the next cue, comes up with it.
  Fader(0, 128);
  EXPECT_EQ(Mem8(player + kPlayerStateField), kPlayerManual);
  EXPECT_NEAR(Dmx(0), 128, 1);
  Fader(0, 255);
  EXPECT_EQ(Dmx(0), 255);
  // At the top the crossfade is complete, so cue 10 is on stage and 20 is next. The direction
  // turns round: position 0 now ends the fade to cue 20, and 128 shows both about half way.
  EXPECT_EQ(Mem16(player + kPlayerOutCueField), 10);
  EXPECT_EQ(Mem16(player + kPlayerInCueField), 20);
  EXPECT_EQ(Mem8(player + kPlayerFaderEndField), 1) << "the fader runs the next cue down";
  Fader(0, 128);
  EXPECT_NEAR(Dmx(0), 128, 2);
  EXPECT_NEAR(Dmx(1), 127, 2);
  Fader(0, 0);
  EXPECT_EQ(Dmx(0), 0);
  EXPECT_EQ(Dmx(1), 255);
  EXPECT_EQ(Mem16(player + kPlayerInCueField), 30);
  // The panel's status answer moves no cue list that is not under the fader: the take-over
  // only learns where the fader stands.
  GoCueListMaster(0);
  RunUntilIdle();
  ASSERT_NE(Mem8(player + kPlayerStateField), kPlayerManual);
  // The moves above dispatched fader events of their own, which would fail the none_of check
  // below.
  ClearDispatched();
  PanelMasterFader(0, 0, 200);
  EXPECT_EQ(Mem8(Record(0) + kMasterTakeoverField + kTakeoverPositionOffset), 200);
  RunUntilIdle();
  EXPECT_TRUE(std::none_of(Dispatched().begin(), Dispatched().end(),
                           [](const Event& e) { return e.code == kFaderEventBase; }));
  EXPECT_NE(Mem8(player + kPlayerStateField), kPlayerManual);
}

TEST_F(MasterInputTest, ACueListMasterTakesATypedCueOfItsRangeOrARestart) {
  for (const u16 cue : {10, 20, 30, 50}) StoreLookCue(cue, 0, 255);
  ASSERT_TRUE(AssignMasterCueList(0, 10, 40));
  const u32 player = Record(0) + kMasterPlayerField;
  ASSERT_EQ(Mem16(player + kPlayerInCueField), 10);
  // Three different reasons to refuse: 5 is below the range, 25 is inside it but not stored, and
  // 50 is stored but beyond 40.
  for (const u16 refused : {5, 25, 50}) {
    EXPECT_FALSE(GotoCueListMasterCue(0, refused)) << refused;
    EXPECT_EQ(Mem16(player + kPlayerInCueField), 10);
  }
  EXPECT_TRUE(GotoCueListMasterCue(0, 30));
  EXPECT_EQ(Mem16(player + kPlayerInCueField), 30);
  EXPECT_EQ(Mem8(player + kPlayerStateField), kPlayerLoaded);
  EXPECT_TRUE(GotoCueListMasterCue(0, 0xFFFF)) << "the restart is no cue number of the range";
  EXPECT_EQ(Mem8(player + kPlayerRestartField), 1);
  // After a restart the next cue is left open as 0; the first cue of the range is not loaded yet.
  EXPECT_EQ(Mem16(player + kPlayerInCueField), 0);
  EXPECT_FALSE(GotoCueListMasterCue(1, 10)) << "no cue-list master";
}

// ---- Indexes from panel, remote and session events ---------------------------------------

TEST_F(MasterInputTest, MasterIndexesBeyondTheCountAreRefusedByEveryEntry) {
  ASSERT_EQ(MasterCount(), 24);
  RunUntilIdle();
  // Slots past the count still have records in memory, so a write to one would not crash.
  // Comparing the whole show memory catches it.
  const std::vector<u8> before(ArenaPtr(0), ArenaPtr(0) + kShowMemorySize);
  for (const u8 m : {24, 47, 48, 49, 255}) {
    SCOPED_TRACE(int{m});
    MoveMasterFader(m, 100);
    SetMasterFlash(m, 1);
    NudgeMaster(m, 10);
    ToggleMasterGo(m);
    TouchMaster(m);
    StepEffectMaster(m);
    GotoEffectStep(m, 1);
    GoEffectMaster(m, 3);
    ResetMasterRate(m);
    GoCueListMaster(m);
    BackCueListMaster(m);
    EXPECT_FALSE(GotoCueListMasterCue(m, 0xFFFF));
    PanelMasterFader(m, 1, 100);
    // Asked before any event is posted by hand, because RunUntilIdle would drain whatever a direct
    // call had wrongly queued.
    EXPECT_TRUE(test::QueuesIdle());
    PostInput(static_cast<u16>(kFaderEventBase + m), 100);
    PostInput(static_cast<u16>(kFlashEventBase + m), 1);
    RunUntilIdle();
  }
  const std::vector<u8> after(ArenaPtr(0), ArenaPtr(0) + kShowMemorySize);
  EXPECT_TRUE(before == after);
}

// ---- Continue ----------------------------------------------------------------------------

TEST_F(MasterInputTest, AContinuedShowFindsTheFadersWhereTheMastersLeftThem) {
  ASSERT_TRUE(AssignMasterChannel(0, 10));
  Fader(0, 128);
  Rebuild();
  const u8 level = Dmx(0);
  const u32 counter = Counter(0);
  // At level 0 the comparison after the restart could pass on a dark output.
  ASSERT_GT(level, 0);
  ExitConsole();
  // Drops the state of the running process, so that StartConsole(true) has to continue from what
  // the show memory holds.
  ResetProcessState();
  StartConsole(true);
  RunUntilIdle();
  EXPECT_EQ(g_PanelSide.faders[0].load(), 128) << "the panel's fader 1 at 50 %";
  EXPECT_EQ(Counter(0), counter) << "the restart keeps the fade where it stood";
  RaiseGlobalFaders();
  // The panel's status answer reports the fader where it stands, and the master follows it.
  for (int pass = 0; pass < 3; ++pass) AdvanceTicks(1);
  Rebuild();
  EXPECT_EQ(Dmx(0), level);
  // In control without a pick-up move, since the fader was handed back at the position that
  // matches the level.
  EXPECT_EQ(Mem8(Record(0) + kMasterTakeoverField + kTakeoverStateOffset), kTakeoverInControl);
  Fader(0, 255);
  EXPECT_EQ(Dmx(0), 255) << "the fader is in control";
}

}  // namespace
}  // namespace zn
