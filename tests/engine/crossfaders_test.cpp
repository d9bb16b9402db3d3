// The crossfaders playing cue lists: GO, pause and BACK, follows, links and loops, rate
// presets, LOAD during a step, the manual faders with their take-over, SX, and a continued
// show resuming its crossfade. Checked through the engine's entry points and the DMX frame.
#include "engine/crossfaders.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "core/cues.h"
#include "core/fixture_patch.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/contents_purge.h"
#include "engine/cue_player.h"
#include "engine/masters.h"
#include "engine/masters_contents.h"
#include "engine/output.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

using test::ConsoleFixture;

constexpr u16 kNoFollow = 0xFFFF;

struct CueSpec {
  u16 number;
  u8 level;  // of channel 1
  u16 in = 1;
  u16 out = 1;
  u16 wait = kNoFollow;
};

class CrossfadersTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    // The scripted panel leaves the SX fader at the bottom: the crossfaders play at their
    // own level with the SX fader disabled.
    Store8(kSxDisabledOffset, 1);
    Store8(kSettingGmMode, 2);
    SxFader(0);
  }
  void SxFader(u8 value) {
    PostInput(static_cast<u16>(kAnalogEventBase + u16{kAnalogSx}), value);
    RunUntilIdle();
  }

  static void StoreLook(const CueSpec& c) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    Store16(CellAt(image.offset(), 0) + kCellValueField, c.level);
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
    ASSERT_TRUE(StoreCue(c.number, image.offset(), 0));
    const u32 cue = FindCue(c.number);
    Store16(cue + kCueInTimeField, c.in);
    Store16(cue + kCueOutTimeField, c.out);
    Store16(cue + kCueWaitField, c.wait);
  }
  static void StoreLooks(std::initializer_list<CueSpec> cues) {
    for (const CueSpec& c : cues) StoreLook(c);
  }
  static void Link(u16 cue, u16 target, u16 loops) {
    Store16(FindCue(cue) + kCueJumpField, target);
    Store16(FindCue(cue) + kCueLoopField, loops);
  }

  static u32 X() { return CrossfaderOffset(0); }
  static u8 State() { return Mem8(X() + kPlayerStateField); }
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
  void Go() {
    GoCrossfader(0);
    RunUntilIdle();
  }
  void Back() {
    BackCrossfader(0);
    RunUntilIdle();
  }
  void Load(u16 cue, u16 last = 0xFFFF) {
    LoadCrossfaderCue(0, cue, last);
    RunUntilIdle();
  }
  void Fader(u8 side, u8 value) {
    PostInput(static_cast<u16>(kAnalogEventBase + side - 1), value);
    RunUntilIdle();
  }
  // Ticks until the running step is over; the count, or 0 when it is still running after
  // `limit` ticks.
  unsigned TicksToComplete(unsigned limit) {
    for (unsigned t = 1; t <= limit; ++t) {
      AdvanceTicks(1);
      if (State() != kPlayerFading) return t;
    }
    return 0;
  }
};

TEST_F(CrossfadersTest, ALinkWithALoopCountPlaysItsSectionThreeTimesThenGoesOn) {
  StoreLooks({{50, 50}, {60, 60}, {70, 70}, {80, 80}});
  Link(70, 50, 2);
  Load(50);
  std::vector<u8> stage;
  for (int i = 0; i < 10; ++i) {
    Go();
    AdvanceTicks(5);
    stage.push_back(Dmx(0));
  }
  EXPECT_EQ(stage, (std::vector<u8>{50, 60, 70, 50, 60, 70, 50, 60, 70, 80}));
}

TEST_F(CrossfadersTest, AnEleventhLoopWithTenCountersInUseIsNotLooped) {
  StoreLooks({{50, 50}, {60, 60}, {70, 70}, {80, 80}});
  Link(70, 50, 2);
  Load(50);
  for (u32 i = 0; i < kPlayerLoopCounters; ++i) {
    Store16(X() + kPlayerLoopCountersField + 4 * i, static_cast<u16>(1000 + i));
    Store16(X() + kPlayerLoopCountersField + 4 * i + 2, 3);
  }
  std::vector<u8> stage;
  for (int i = 0; i < 4; ++i) {
    Go();
    AdvanceTicks(5);
    stage.push_back(Dmx(0));
  }
  EXPECT_EQ(stage, (std::vector<u8>{50, 60, 70, 80}));
}

TEST_F(CrossfadersTest, RatePresetsScaleTheStepLength) {
  struct Case {
    u8 preset;
    unsigned ticks;  // 0: never completes
  };
  for (const Case c : {Case{2, 200}, Case{1, 100}, Case{0, 20}, Case{4, 0}}) {
    StoreLooks({{50, 50, 100, 100}, {60, 60, 100, 100}});
    Load(50);
    SetCrossfaderRatePreset(0, c.preset);
    Go();
    EXPECT_EQ(TicksToComplete(400), c.ticks) << int(c.preset);
    ClearCrossfader(0);
    SetCrossfaderRatePreset(0, 2);
    RunUntilIdle();
  }
}

TEST_F(CrossfadersTest, BackAtTheFirstCueFadesTheStageOutAndBackWithoutAnOutCueDoesNothing) {
  StoreLooks({{50, 200}, {60, 60}});
  Load(50);
  Back();
  EXPECT_EQ(State(), kPlayerLoaded);
  Go();
  AdvanceTicks(5);
  ASSERT_EQ(Dmx(0), 200);
  ASSERT_EQ(Mem16(X() + kPlayerOutCueField), 50);
  Back();
  EXPECT_EQ(State(), kPlayerFadingBack);
  AdvanceTicks(10);
  EXPECT_EQ(Dmx(0), 0);
  EXPECT_EQ(State(), kPlayerLoaded);
  EXPECT_EQ(Mem16(X() + kPlayerOutCueField), 0);
  EXPECT_EQ(Mem16(X() + kPlayerInCueField), 50);
}

TEST_F(CrossfadersTest, GoDuringAFollowSkipsTheWaitAndANoFollowWaitStopsTheList) {
  // Cue 5 follows after 10 s; cue 6 does not follow.
  StoreLooks({{50, 50, 1, 1, 100}, {60, 60}, {70, 70}});
  Load(50);
  Go();
  AdvanceTicks(5);
  ASSERT_EQ(Dmx(0), 50);
  EXPECT_EQ(State(), kPlayerWaiting);
  AdvanceTicks(20);
  EXPECT_EQ(Dmx(0), 50);
  Go();
  AdvanceTicks(5);
  EXPECT_EQ(Dmx(0), 60);
  EXPECT_EQ(State(), kPlayerLoaded);
  AdvanceTicks(300);
  EXPECT_EQ(Dmx(0), 60);
}

TEST_F(CrossfadersTest, LoadDuringARunningStepCrossesFromTheLookOnStage) {
  StoreLooks({{50, 0, 1, 1}, {60, 200, 100, 100}, {70, 100, 100, 100}});
  Load(50);
  Go();
  AdvanceTicks(5);
  Go();
  AdvanceTicks(100);
  const u8 middle = Dmx(0);
  ASSERT_GT(middle, 20);
  ASSERT_LT(middle, 180);
  Load(70);
  EXPECT_EQ(Dmx(0), middle);
  Go();
  AdvanceTicks(1);
  EXPECT_LE(std::abs(Dmx(0) - middle), 3);
  AdvanceTicks(205);
  EXPECT_EQ(Dmx(0), 100);
}

TEST_F(CrossfadersTest, TheTwoFadersCrossfadeByHandAndTurnTheFaderDirection) {
  StoreLooks({{50, 200}, {60, 60}});
  Load(50);
  // The faders stand at the bottom: X2 (in) runs up, X1 (out) reads inverted.
  Fader(1, 0);
  Fader(2, 0);
  for (u8 v : {64, 128, 192, 255}) {
    Fader(1, v);
    Fader(2, v);
  }
  EXPECT_EQ(Dmx(0), 200);
  EXPECT_EQ(State(), kPlayerLoaded);
  EXPECT_EQ(Mem16(X() + kPlayerOutCueField), 50);
  EXPECT_EQ(Mem8(X() + kPlayerFaderEndField), 1);
  // The next crossfade runs the faders down.
  for (u8 v : {192, 128, 64, 0}) {
    Fader(1, v);
    Fader(2, v);
  }
  EXPECT_EQ(Dmx(0), 60);
  EXPECT_EQ(Mem8(X() + kPlayerFaderEndField), 0);
}

TEST_F(CrossfadersTest, MovingOneFaderDuringAGoTakesOverThatSideOnlyWithOneBeep) {
  StoreLooks({{50, 0, 1, 1}, {60, 200, 100, 100}});
  Load(50);
  Go();
  AdvanceTicks(5);
  Fader(1, 0);
  Fader(2, 0);
  Go();
  AdvanceTicks(100);
  // The in fader comes up through the running level and takes that side.
  const u8 level = static_cast<u8>(RangeProgress(Mem32(X() + kPlayerInCounterField), Mem32(X() + kPlayerInStartField), Mem32(X() + kPlayerInEndField)));
  g_Beeper = {};
  StartBeeps(1);
  const BeeperState oneBeep = g_Beeper;
  g_Beeper = {};
  Fader(2, static_cast<u8>(level - 10));
  Fader(2, static_cast<u8>(level + 10));
  EXPECT_EQ(g_Beeper.beepsLeft, oneBeep.beepsLeft);
  EXPECT_EQ(g_Beeper.toneOn, oneBeep.toneOn);
  EXPECT_TRUE(TestCrossfaderFlag(X(), kManualIn));
  EXPECT_FALSE(TestCrossfaderFlag(X(), kManualOut));
  EXPECT_EQ(State(), kPlayerFading);
  const u32 in = Mem32(X() + kPlayerInCounterField);
  const u32 out = Mem32(X() + kPlayerOutCounterField);
  AdvanceTicks(10);
  EXPECT_EQ(Mem32(X() + kPlayerInCounterField), in);
  EXPECT_GT(Mem32(X() + kPlayerOutCounterField), out);
}

TEST_F(CrossfadersTest, SxDisabledKeepsTheLevelAndSxOffTakesTheCrossfadersOut) {
  StoreLooks({{50, 200}});
  Load(50);
  Go();
  AdvanceTicks(5);
  ASSERT_EQ(Dmx(0), 200);
  Store8(kSxDisabledOffset, 0);
  SxFader(0);
  EXPECT_EQ(Dmx(0), 0);
  Store8(kSxDisabledOffset, 1);
  SxFader(0);
  EXPECT_EQ(Dmx(0), 200);
  ToggleCrossfadersOff();
  RunUntilIdle();
  EXPECT_EQ(Dmx(0), 0);
  EXPECT_NE(GetKeyLed(kCrossfadersOffLed), kLedOff);
  ToggleCrossfadersOff();
  RunUntilIdle();
  EXPECT_EQ(Dmx(0), 200);
  EXPECT_EQ(GetKeyLed(kCrossfadersOffLed), kLedOff);
}

// The SX level follows the setting as soon as the setting changes, not at the SX fader's
// next move: the fader stays at the bottom throughout.
TEST_F(CrossfadersTest, TheSxSettingActsWithoutTheSxFaderMoving) {
  StoreLooks({{50, 200}});
  auto playCue = [&] {
    Load(50);
    Go();
    AdvanceTicks(5);
  };
  playCue();
  ASSERT_EQ(Dmx(0), 200);
  ASSERT_EQ(SaveShowFile("C:SHOWS\\SXOFF.ZN"), 1);
  Store8(kSxDisabledOffset, 0);
  SxFader(0);
  ASSERT_EQ(Dmx(0), 0) << "the SX fader at the bottom takes the crossfaders out";

  // A show saved with SX disabled brings the setting and plays at once.
  ASSERT_EQ(LoadShowFile("C:SHOWS\\SXOFF.ZN", kLoadAll), 1);
  RunUntilIdle();
  EXPECT_EQ(Mem8(kSxDisabledOffset), 1) << "the load keeps the show's setting";
  playCue();
  EXPECT_EQ(Dmx(0), 200);

  // A continued show with SX disabled: before the panel has reported any fader.
  ExitConsole();
  ResetProcessState();
  StartConsole(true);
  RunUntilIdle();
  playCue();
  EXPECT_EQ(Dmx(0), 200);

  // Enabled again, the SX level is the fader's: at the bottom, dark.
  Store8(kSxDisabledOffset, 0);
  ApplySxSetting();
  RunUntilIdle();
  EXPECT_EQ(Dmx(0), 0);
}

TEST_F(CrossfadersTest, AContinueInTheMiddleOfACrossfadeResumesIt) {
  StoreLooks({{50, 0, 1, 1}, {60, 200, 100, 100}});
  Load(50);
  Go();
  AdvanceTicks(5);
  Go();
  AdvanceTicks(100);
  const u8 middle = Dmx(0);
  ASSERT_GT(middle, 50);
  // A damaged reference in the record is set again on the continue.
  Store32(X() + kPlayerRatePointerField, 0x7FFF'FFF0);
  ExitConsole();
  ResetProcessState();
  StartConsole(true);
  RunUntilIdle();
  SxFader(0);
  PostInput(kRebuildMixEvent, 0);
  RunUntilIdle();
  EXPECT_EQ(State(), kPlayerFading);
  EXPECT_EQ(Mem32(X() + kPlayerRatePointerField), X() + kCrossfaderRateField);
  EXPECT_LE(std::abs(Dmx(0) - middle), 3);
  AdvanceTicks(110);
  EXPECT_EQ(Dmx(0), 200);
}

TEST_F(CrossfadersTest, ACueWithItsOwnPartsPlaysEachPartOnItsOwnTimes) {
  StoreLooks({{50, 0}});
  {
    // Cue 60: channel 1 at 200 in the base, channel 2 at 100 in part 1.
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    Store16(CellAt(image.offset(), 0) + kCellValueField, 200);
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, 0x0001);
    Store16(CellAt(image.offset(), 1) + kCellValueField, 100);
    Store16(CellAt(image.offset(), 1) + kCellFlagsField, 0x0101);
    ASSERT_TRUE(StoreCue(60, image.offset(), 0));
  }
  const u32 cue = FindCue(60);
  ASSERT_NE(Mem8(cue + kCueTimingField) & kCueHasParts, 0);
  Store16(cue + kCueInTimeField, 10);
  Store16(cue + kCueOutTimeField, 10);
  Store16(cue + kCueWaitField, kNoFollow);
  // Part 1 waits 2 s, then fades in over 2 s.
  const u32 part = FindCuePart(60, 1);
  ASSERT_NE(part, 0u);
  Store16(part + kCuePartDelayField, 20);
  Store16(part + kCuePartTimeField, 20);
  Load(50);
  Go();
  AdvanceTicks(5);
  ASSERT_EQ(Mem16(X() + kPlayerInCueField), 60);
  Go();
  AdvanceTicks(30);
  EXPECT_EQ(Dmx(0), 200) << "the base has its own 1 s fade";
  EXPECT_EQ(Dmx(1), 0) << "part 1 is still in its delay";
  EXPECT_EQ(State(), kPlayerFading);
  AdvanceTicks(30);
  EXPECT_NEAR(Dmx(1), 50, 4);
  AdvanceTicks(25);
  EXPECT_EQ(Dmx(1), 100);
  EXPECT_EQ(Dmx(0), 200);
  EXPECT_EQ(State(), kPlayerLoaded);
  EXPECT_EQ(Mem16(X() + kPlayerOutCueField), 60);
}

TEST_F(CrossfadersTest, PagesLoadTheNextCueOrAssignBothSides) {
  StoreLooks({{50, 50}, {60, 60}, {70, 70}});
  u8 page[kPageSize] = {};
  const u32 entry = PageCrossfaderEntry(0);
  StoreLE16(page + entry + kPageEntryOutCueField, 50);
  StoreLE16(page + entry + kPageEntryInCueField, 60);
  StoreLE16(page + entry + 4, 50);
  StoreLE16(page + entry + 6, 60);
  ASSERT_TRUE(StorePage(5, page));
  u8 empty[kPageSize] = {};
  ASSERT_TRUE(StorePage(6, empty));

  Load(70);
  Go();
  AdvanceTicks(5);
  LoadPageCrossfaders(5);
  RunUntilIdle();
  // The look on stage stays as a capture; the page's next cue waits for GO.
  EXPECT_EQ(Mem16(X() + kPlayerOutCueField) & kPlayerCueMark, kPlayerCueMark);
  EXPECT_EQ(Mem16(X() + kPlayerInCueField), 60);
  EXPECT_EQ(GetCrossfaderFirstCue(0), 50);
  EXPECT_EQ(GetCrossfaderLastCue(0), 60);
  EXPECT_EQ(Dmx(0), 70);

  AssignPageCrossfaders(5);
  RunUntilIdle();
  EXPECT_EQ(Mem16(X() + kPlayerOutCueField), 50);
  EXPECT_EQ(Mem16(X() + kPlayerInCueField), 60);
  EXPECT_EQ(Dmx(0), 50);

  // A page whose entry names nothing, or no page at all, leaves the crossfader alone.
  for (const u16 other : {u16{6}, u16{7}}) {
    LoadPageCrossfaders(other);
    AssignPageCrossfaders(other);
    RunUntilIdle();
    EXPECT_EQ(Mem16(X() + kPlayerOutCueField), 50);
    EXPECT_EQ(Mem16(X() + kPlayerInCueField), 60);
  }
}

TEST_F(CrossfadersTest, NewCueTimesReachTheRunningStepWhereItStands) {
  StoreLooks({{50, 0}, {60, 200, 100, 100}, {70, 70}});
  Load(50);
  Go();
  AdvanceTicks(5);
  Go();
  AdvanceTicks(100);
  const u8 half = Dmx(0);
  ASSERT_NEAR(half, 100, 4);
  Store16(FindCue(60) + kCueInTimeField, 400);
  Store16(FindCue(60) + kCueOutTimeField, 400);
  // Times of a cue the crossfader does not hold change nothing.
  RefreshCrossfaderCueTimes(70);
  AdvanceTicks(50);
  EXPECT_NEAR(Dmx(0), 150, 4);
  RefreshCrossfaderCueTimes(60);
  PostInput(kRebuildMixEvent, 0);
  RunUntilIdle();
  // Three quarters of the old step were done; the same share of the new one is, and the
  // last quarter of 40 s takes 200 ticks.
  EXPECT_NEAR(Dmx(0), 150, 4);
  EXPECT_EQ(TicksToComplete(150), 0u);
  EXPECT_NE(TicksToComplete(60), 0u);
  EXPECT_EQ(Dmx(0), 200);
}

TEST_F(CrossfadersTest, TheFaderLedsShowWhichWayTheNextCrossfadeRuns) {
  const u8 x1 = kCrossfaderFaderLedBase;
  const u8 x2 = kCrossfaderFaderLedBase + 1;
  EXPECT_EQ(GetKeyLed(x1), kLedOff);
  EXPECT_EQ(GetKeyLed(x2), kLedOff);
  StoreLooks({{50, 200}, {60, 60}});
  Load(50);
  EXPECT_EQ(GetKeyLed(x1), kLedOff);
  EXPECT_EQ(GetKeyLed(x2), kLedOn);
  Fader(1, 0);
  Fader(2, 0);
  for (u8 v : {128, 255}) {
    Fader(1, v);
    Fader(2, v);
  }
  ASSERT_EQ(Mem8(X() + kPlayerFaderEndField), 1);
  EXPECT_EQ(GetKeyLed(x1), kLedOn);
  EXPECT_EQ(GetKeyLed(x2), kLedOff);
  ClearCrossfader(0);
  RunUntilIdle();
  EXPECT_EQ(GetKeyLed(x1), kLedOff);
  EXPECT_EQ(GetKeyLed(x2), kLedOff);
}

TEST_F(CrossfadersTest, APurgeDropsTheFixturesWithoutATypeAndKeepsTheRest) {
  StoreLooks({{50, 50}});
  Load(50);
  const u32 channels = ChannelCount();
  const u16 typed = static_cast<u16>(channels + 0 * kFixtureAttributes);
  const u16 untyped = static_cast<u16>(channels + 1 * kFixtureAttributes);
  Store8(FixturePatchEntry(0) + kFixturePatchSlot, 0);
  Store8(FixturePatchEntry(1) + kFixturePatchSlot, kNoFixtureType);
  // An in side laid out by hand: two fixture intensities and channel 3, and a FadeList
  // with an entry of each fixture in both sublists.
  const u32 in = Mem32(X() + kPlayerInIntensityField);
  const u16 intensities[] = {untyped, 10, typed, 20, 0xFFFF, 2, 30, 0xFFFF};
  for (u32 i = 0; i < std::size(intensities); ++i) Store16(in + 2 * i, intensities[i]);
  const u32 fades = Mem32(X() + kPlayerInAttributeField);
  const u16 fadeWords[] = {static_cast<u16>(untyped + 1), 1, 1, 1, static_cast<u16>(typed + 1), 2, 2, 2,
                           0xFFFF, 0, 0, 0, static_cast<u16>(typed + 2), 3, 3, 3,
                           static_cast<u16>(untyped + 2), 4, 4, 4, 0xFFFF, 0, 0, 0};
  for (u32 i = 0; i < std::size(fadeWords); ++i) Store16(fades + 2 * i, fadeWords[i]);
  PurgeCrossfaders();
  const std::vector<u16> keptIntensities = {typed, 20, 0xFFFF, 2, 30, 0xFFFF};
  for (u32 i = 0; i < keptIntensities.size(); ++i) EXPECT_EQ(Mem16(in + 2 * i), keptIntensities[i]) << i;
  const std::vector<u16> keptCells = {static_cast<u16>(typed + 1), 0xFFFF, static_cast<u16>(typed + 2), 0xFFFF};
  for (u32 i = 0; i < keptCells.size(); ++i) EXPECT_EQ(Mem16(fades + kFadeEntrySize * i), keptCells[i]) << i;
  EXPECT_EQ(Mem16(fades + kFadeEntrySize * 2 + kFadeTargetField), 3) << "the jumping entries moved up whole";
  // Nothing to drop: the lists stay as they are.
  PurgeCrossfaders();
  for (u32 i = 0; i < keptIntensities.size(); ++i) EXPECT_EQ(Mem16(in + 2 * i), keptIntensities[i]) << i;
}

TEST_F(CrossfadersTest, AnEditedPaletteReachesTheCueOnStage) {
  const u16 dim = MakePaletteId(kPaletteFamilyDim, 10);
  const auto storePalette = [](u16 id, u8 level, bool update) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    ClearLevelImage(image.offset());
    Store16(CellAt(image.offset(), 0) + kCellValueField, level);
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
    ASSERT_TRUE(update ? UpdatePalette(id, image.offset()) : StorePalette(id, image.offset()));
  };
  storePalette(dim, 100, false);
  StoreLooks({{50, 1}, {60, 60}});
  // Cue 50's channel 1 refers to the palette.
  const u32 list = BlockAddress(Mem32(FindCue(50) + kCueChannelListField));
  Store16(list, static_cast<u16>(kListPaletteBit | 0));
  Store16(list + 2, dim);
  Load(50);
  Go();
  AdvanceTicks(5);
  ASSERT_EQ(Dmx(0), 100);
  storePalette(dim, 200, true);
  RunUntilIdle();
  EXPECT_EQ(Dmx(0), 200);
  EXPECT_EQ(Mem16(X() + kPlayerOutCueField), 50);
  // While a blind edit keeps the show running, the cue on stage waits for its fader.
  RefreshCrossfadersForPalette(dim, true);
  RunUntilIdle();
  EXPECT_EQ(Mem8(X() + kPlayerOutReloadField), 1);
}

}  // namespace
}  // namespace zn
