// The effect step engine through the DMX frame: step timing and rates, travel (forward,
// back, bounce, random, a pending step), laps, the fade kinds, the BUILD, SHADOW and
// INVERT forms, and the effect master's share of the mix.
#include "engine/effect_steps.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "engine/masters.h"
#include "engine/masters_contents.h"
#include "engine/output.h"
#include "pan_tilt_head.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

constexpr u8 kM = 0;            // the effect's master
constexpr u16 kEffect = 10;     // effect 1
constexpr u32 kWatched = 4;     // channels 1..4 are watched in the frame

struct Level {
  u32 cell;
  u16 value;
};

class EffectStepsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    test::PatchPanTiltHead();
    Store8(kMastersSmLevelOffset, 255);
    RunUntilIdle();
  }

  static u32 Record() { return MasterOffset(kM); }

  // An effect of the given items and mode (item kind included) on master 0, by level.
  static void AssignEffect(const std::vector<u16>& items, u16 mode, u16 stepTime = 10, u16 cue = 0) {
    ASSERT_TRUE(StoreEffect(kEffect, static_cast<u16>(items.size())));
    SetEffectModeBits(kEffect, 0xFFFF, mode);
    SetEffectStepTime(kEffect, stepTime);
    SetEffectCueWord(kEffect, cue);
    for (u32 i = 0; i < items.size(); ++i) ASSERT_TRUE(SetEffectStep(kEffect, i, items[i]));
    ASSERT_TRUE(AssignMasterEffect(kM, kAssignEffectLevel, kEffect));
  }
  // The effect master as GO leaves a stopped effect, its in/out fade already done.
  static void Start(u8 run = kEffectRunning, u8 laps = 0) {
    Store8(Record() + kEffectRunStateField, run);
    Store8(Record() + kEffectLapsField, laps);
    Store8(Record() + kEffectStepPhaseField, kStepInHalf);
    Store32(Record() + kEffectStepCounterField, 0);
    Store32(Record() + kEffectInOutCounterField, Mem32(Record() + kEffectInOutLengthField));
    if ((Mem16(Record() + kEffectModeWordField) & kEffectFadeKindMask) == kEffectFadeOut) BeginEffectStepOut(Record(), kM);
  }
  static void PlayChannels(const std::vector<u16>& channels, u16 mode, u16 stepTime = 10) {
    AssignEffect(channels, static_cast<u16>(mode | kEffectOnChannels), stepTime);
    Start();
  }

  void Rebuild() {
    PostInput(kRebuildMixEvent, 0);
    RunUntilIdle();
  }
  // Ticks the step engine one 50 ms period at a time, then shows the output.
  void Tick(u32 ticks = 1) {
    for (u32 i = 0; i < ticks; ++i) EffectStepsTick(kM, 1);
    Rebuild();
  }
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
  // The watched channels that are up, as a string of channel numbers ("13").
  static std::string Lit() {
    std::string lit;
    for (u32 c = 0; c < kWatched; ++c)
      if (Dmx(c) != 0) lit += static_cast<char>('1' + c);
    return lit;
  }
  // The lit channels at the start and after each of `steps` step times of `ticksPerStep`.
  std::vector<std::string> LitPerStep(u32 steps, u32 ticksPerStep = 20) {
    Rebuild();
    std::vector<std::string> seen{Lit()};
    for (u32 s = 0; s < steps; ++s) {
      Tick(ticksPerStep);
      seen.push_back(Lit());
    }
    return seen;
  }
  // The ticks at which the lit channels change, within `ticks`.
  std::vector<u32> ChangeTicks(u32 ticks) {
    Rebuild();
    std::vector<u32> changes;
    std::string last = Lit();
    for (u32 t = 1; t <= ticks; ++t) {
      Tick();
      if (Lit() != last) changes.push_back(t);
      last = Lit();
    }
    return changes;
  }

  // A look stored by the group or cue store from the given cells.
  template <class Store>
  static void StoreLook(Store store, u16 number, std::initializer_list<Level> levels) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    for (const Level& l : levels) {
      Store16(CellAt(image.offset(), l.cell) + kCellValueField, l.value);
      Store16(CellAt(image.offset(), l.cell) + kCellFlagsField, 1);
    }
    ASSERT_TRUE(store(number, image.offset(), 0));
  }
};

TEST_F(EffectStepsTest, ChannelStepsOfOneSecondChangeEveryTwentyTicks) {
  PlayChannels({1, 2, 3}, 0);
  Rebuild();
  EXPECT_EQ(Lit(), "1");
  EXPECT_EQ(Dmx(0), 255);
  EXPECT_EQ(ChangeTicks(80), (std::vector<u32>{20, 40, 60, 80}));
  EXPECT_EQ(Lit(), "2");
}

TEST_F(EffectStepsTest, TheTravelFollowsDirectionAndBounce) {
  struct Case {
    const char* name;
    std::vector<u16> steps;
    u16 mode;
    std::vector<std::string> lit;
  };
  const Case cases[] = {
      {"forward", {1, 2, 3}, 0, {"1", "2", "3", "1", "2", "3", "1", "2"}},
      {"bounce", {1, 2, 3}, kEffectBounce, {"1", "2", "3", "3", "2", "1", "1", "2"}},
      {"backward", {1, 2, 3}, kEffectBackward, {"1", "3", "2", "1", "3", "2", "1", "3"}},
      {"backward bounce", {1, 2, 3}, kEffectBackward | kEffectBounce, {"1", "1", "2", "3", "3", "2", "1", "1"}},
      {"one step bounce", {2}, kEffectBounce, {"2", "2", "2", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteEffects(0, 0);
    PlayChannels(c.steps, c.mode);
    EXPECT_EQ(LitPerStep(static_cast<u32>(c.lit.size() - 1)), c.lit);
  }
  // The single step turned at every step and never left step 1.
  EXPECT_EQ(Mem16(Record() + kEffectStepIndexField), 0);
  EXPECT_EQ(Mem16(Record() + kEffectModeWordField) & kEffectBackward, kEffectBackward);
}

TEST_F(EffectStepsTest, RandomStepsLastBetweenOneAndNineteenTenthsOfAOneSecondStepTime) {
  PlayChannels({1, 2, 3, 4}, kEffectFormRandom);
  // The step changes when the counter starts again; 100 units a tick, no excess carried.
  std::vector<u32> lengths;
  u32 ticks = 0;
  for (u32 t = 0; t < 20'000 && lengths.size() < 400; ++t) {
    EffectStepsTick(kM, 1);
    ++ticks;
    if (Mem32(Record() + kEffectStepCounterField) == 0) {
      lengths.push_back(ticks);
      ticks = 0;
      EXPECT_LT(Mem16(Record() + kEffectStepIndexField), 4);
    }
  }
  ASSERT_EQ(lengths.size(), 400u);
  lengths.erase(lengths.begin());  // the first step was GO's, one step time long
  const auto [shortest, longest] = std::minmax_element(lengths.begin(), lengths.end());
  EXPECT_GE(*shortest, 2u);
  EXPECT_LE(*longest, 38u);
  // Draws below and above the step time both happen: the remainder keeps its sign.
  EXPECT_LE(*shortest, 6u);
  EXPECT_GE(*longest, 34u);
  std::set<u16> steps;
  for (u32 i = 0; i < 50; ++i) {
    ChooseNextEffectStep(Record(), kM);
    steps.insert(Mem16(Record() + kEffectStepItemField));
  }
  EXPECT_EQ(steps, (std::set<u16>{1, 2, 3, 4}));

  // A step time of 0 gives steps of one tenth.
  SetEffectStepTime(kEffect, 0);
  ASSERT_TRUE(AssignMasterEffect(kM, kAssignEffectLevel, kEffect));
  Start();
  for (u32 i = 0; i < 20; ++i) {
    ChooseNextEffectStep(Record(), kM);
    EXPECT_EQ(Mem32(Record() + kEffectStepLengthField), 200u);
  }
}

TEST_F(EffectStepsTest, NextRandomStartsFromASeedOfZero) {
  EXPECT_EQ(NextRandom(), 0);
  EXPECT_EQ(NextRandom(), 54236);
  ResetProcessState();
  EXPECT_EQ(NextRandom(), 0);
}

TEST_F(EffectStepsTest, LapsCountDownAtEachLapStartAndEndInTheFadeOut) {
  struct Case {
    const char* name;
    u16 mode;
    u32 stepsToFadeOut;  // step changes until the fade out begins
  };
  // Forward laps start at step 1 (the second return to it ends two laps); backward laps
  // without bounce at the last step; a backward bounce never meets a lap start going back.
  const Case cases[] = {
      {"forward", 0, 6},
      {"backward", kEffectBackward, 4},
      {"forward bounce", kEffectBounce, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssignEffect({1, 2, 3}, static_cast<u16>(c.mode | kEffectOnChannels));
    Start(kEffectRunning, 2);
    u32 changes = 0;
    while (Mem8(Record() + kEffectRunStateField) == kEffectRunning && changes < 20) {
      Tick(20);
      ++changes;
    }
    EXPECT_EQ(changes, c.stepsToFadeOut);
    EXPECT_EQ(Mem8(Record() + kEffectRunStateField), kEffectFadingOut);
    EXPECT_EQ(Mem8(Record() + kEffectLapsField), 0);
    DeleteEffects(0, 0);
  }
  // Without laps it runs for ever.
  PlayChannels({1, 2, 3}, 0);
  Tick(20 * 30);
  EXPECT_EQ(Mem8(Record() + kEffectRunStateField), kEffectRunning);
}

TEST_F(EffectStepsTest, APendingStepIsTakenAtTheNextChangeClampedToTheLastStep) {
  PlayChannels({1, 2, 3, 4}, 0);
  Store16(Record() + kEffectPendingStepField, 7);
  Tick(19);
  EXPECT_EQ(Lit(), "1");
  Tick();
  EXPECT_EQ(Lit(), "4");
  EXPECT_EQ(Mem16(Record() + kEffectPendingStepField), kNoPendingStep);
  Tick(20);
  EXPECT_EQ(Lit(), "1");
}

TEST_F(EffectStepsTest, AHeldEffectStaysOnItsStepAtFullOnceTheStepEnds) {
  AssignEffect({1, 2}, kEffectOnChannels | kEffectFadeIn);
  Start(kEffectHeld);
  Tick(10);
  EXPECT_EQ(Dmx(0), ScaleLevel(255, 127));
  Tick(10);
  EXPECT_EQ(Dmx(0), 255);
  EXPECT_EQ(Mem8(Record() + kEffectStepPhaseField), kStepHeld);
  EXPECT_EQ(EffectStepsTick(kM, 100), 0);
  Rebuild();
  EXPECT_EQ(Lit(), "1");
  EXPECT_EQ(Dmx(0), 255);
}

TEST_F(EffectStepsTest, ChaosClearsTheMapOnlySometimes) {
  PlayChannels({1, 2, 3, 4}, kEffectFormChaos);
  std::set<size_t> litCounts;
  Rebuild();
  for (u32 i = 0; i < 60; ++i) {
    EffectStepsTick(kM, 40);
    Rebuild();
    litCounts.insert(Lit().size());
  }
  EXPECT_TRUE(litCounts.count(1));
  EXPECT_TRUE(litCounts.count(4) || litCounts.count(3));
  EXPECT_FALSE(litCounts.count(0));
}

TEST_F(EffectStepsTest, RatesScaleTheStepSpeed) {
  struct Case {
    u8 effectRate;
    u8 masterRate;
    u32 firstChange;
  };
  // 55 % x 55 % is 30 %: 2,000 units at 30 a tick.
  const Case cases[] = {{127, 127, 20}, {64, 64, 67}, {64, 127, 37}, {255, 127, 2}, {127, 250, 2}, {245, 127, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.effectRate} << " x " << int{c.masterRate});
    PlayChannels({1, 2}, 0);
    Store8(Record() + kEffectRateField, c.effectRate);
    Store8(Record() + kMasterRateField, c.masterRate);
    const std::vector<u32> changes = ChangeTicks(c.firstChange);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), c.firstChange);
    DeleteEffects(0, 0);
  }
  // Rate bytes 0-5 freeze the steps; 245 and up step ten times faster than 127.
  for (u8 rate = 0; rate <= 5; ++rate) {
    PlayChannels({1, 2}, 0);
    Store8(Record() + (rate % 2 == 0 ? kEffectRateField : kMasterRateField), rate);
    EXPECT_TRUE(ChangeTicks(200).empty()) << int{rate};
    EXPECT_EQ(Lit(), "1");
    DeleteEffects(0, 0);
  }
  for (u8 rate : {127, 245, 255}) {
    PlayChannels({1, 2}, 0);
    Store8(Record() + kEffectRateField, rate);
    Store8(Record() + kMasterRateField, 127);
    const size_t changes = ChangeTicks(200).size();
    EXPECT_EQ(changes, rate == 127 ? 10u : (rate == 245 ? 99u : 100u)) << int{rate};
    DeleteEffects(0, 0);
  }
}

TEST_F(EffectStepsTest, AStepLengthOfZeroStepsAtTheShortestLength) {
  PlayChannels({1, 2}, 0);
  Store32(Record() + kEffectStepLengthField, 0);
  EXPECT_EQ(ChangeTicks(8), (std::vector<u32>{2, 4, 6, 8}));
  // Many periods at once still end.
  Store8(Record() + kEffectRateField, 255);
  Store8(Record() + kMasterRateField, 255);
  EXPECT_EQ(EffectStepsTick(kM, 255), kEffectOutputChanged | kEffectStateChanged);
}

TEST_F(EffectStepsTest, FadeKindsShapeEachStep) {
  struct Sample {
    u32 tick;  // ticks since the start
    u8 first;
    u8 second;
  };
  struct Case {
    const char* name;
    u16 kind;
    std::vector<Sample> samples;
  };
  const u8 half = ScaleLevel(255, 127);
  const u8 rest = ScaleLevel(255, 128);
  const Case cases[] = {
      {"_|", kEffectFadeSnap, {{0, 255, 0}, {10, 255, 0}, {20, 0, 255}}},
      {"/|", kEffectFadeIn, {{0, 0, 0}, {10, half, 0}, {19, 242, 0}, {20, 0, 0}, {30, 0, half}}},
      {"|\\", kEffectFadeOut, {{0, 255, 0}, {10, rest, 0}, {20, 0, 255}, {30, 0, rest}}},
      {"/\\", kEffectFadeInOut, {{0, 0, 0}, {5, half, 0}, {10, 255, 0}, {15, rest, 0}, {20, 0, 0}, {25, 0, half}}},
      {"XX", kEffectFadeOverlap, {{0, 0, 0}, {10, half, 0}, {20, 255, 0}, {30, rest, half}, {40, 0, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayChannels({1, 2}, c.kind);
    Rebuild();
    u32 at = 0;
    for (const Sample& s : c.samples) {
      Tick(s.tick - at);
      at = s.tick;
      EXPECT_EQ(Dmx(0), s.first) << "tick " << s.tick;
      EXPECT_EQ(Dmx(1), s.second) << "tick " << s.tick;
    }
    DeleteEffects(0, 0);
  }
}

TEST_F(EffectStepsTest, SharedCellsCrossOrTakeTheHigherLevel) {
  StoreLook(StoreGroup, 10, {{0, 200}, {1, 100}});
  StoreLook(StoreGroup, 20, {{1, 200}, {2, 50}});
  for (u16 kind : {kEffectFadeCross, kEffectFadeOverlap}) {
    SCOPED_TRACE(kind);
    AssignEffect({10, 20}, static_cast<u16>(kind | kEffectOnGroups));
    Start();
    Tick(20);
    EXPECT_EQ(Dmx(0), 200);
    EXPECT_EQ(Dmx(1), 100);
    EXPECT_EQ(Dmx(2), 0);
    Tick(10);
    EXPECT_EQ(Dmx(0), ScaleLevel(200, 128));
    EXPECT_EQ(Dmx(1), kind == kEffectFadeCross ? 100 + ScaleLevel(100, 127)
                                             : std::max(ScaleLevel(100, 128), ScaleLevel(200, 127)));
    EXPECT_EQ(Dmx(2), ScaleLevel(50, 127));
    Tick(10);
    EXPECT_EQ(Dmx(0), 0);
    EXPECT_EQ(Dmx(1), 200);
    EXPECT_EQ(Dmx(2), 50);
    DeleteEffects(0, 0);
  }
}

TEST_F(EffectStepsTest, FormsGatherAndRemoveSteps) {
  struct Case {
    const char* name;
    u16 form;
    std::vector<std::string> lit;
  };
  const Case cases[] = {
      {"BUILD+", kEffectFormBuildUp, {"1", "12", "123", "1", "12"}},
      {"BUILD-", kEffectFormBuildDown, {"23", "3", "", "23", "3"}},
      {"INVERT", kEffectFormInvert, {"23", "13", "12", "23"}},
      {"SHADOW", kEffectFormShadow, {"1", "12", "123", "23", "3", "", "1", "12"}},
      // Bounce is ignored while SHADOW builds; taking away turns at the end, and the build
      // starts again from there, backwards.
      {"SHADOW bounce", kEffectFormShadow | kEffectBounce, {"1", "12", "123", "23", "3", "", "3", "23"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayChannels({1, 2, 3}, c.form);
    EXPECT_EQ(LitPerStep(static_cast<u32>(c.lit.size() - 1)), c.lit);
    DeleteEffects(0, 0);
  }
}

TEST_F(EffectStepsTest, BuildCrossesIntoTheNextPassAndShadowFadesStepsDownFromTheirLevel) {
  // BUILD+ with XX: at the end of a pass the whole build fades out while step 1 comes in.
  PlayChannels({1, 2}, kEffectFormBuildUp | kEffectFadeOverlap);
  Tick(40);
  EXPECT_EQ(Lit(), "12");
  Tick(10);
  // Step 1 comes in again while the build goes: the higher of the two.
  EXPECT_EQ(Dmx(0), std::max(ScaleLevel(255, 128), ScaleLevel(255, 127)));
  EXPECT_EQ(Dmx(1), ScaleLevel(255, 128));
  Tick(10);
  EXPECT_EQ(Lit(), "1");
  DeleteEffects(0, 0);

  // SHADOW with XF: the second phase takes each step down from the level it has.
  PlayChannels({1, 2}, kEffectFormShadow | kEffectFadeCross);
  Tick(40);
  EXPECT_EQ(Lit(), "12");
  EXPECT_EQ(Mem16(Record() + kEffectModeWordField) & kEffectFormMask, kEffectFormShadowBack);
  Tick(10);
  EXPECT_EQ(Dmx(0), ScaleLevel(255, 128));
  EXPECT_EQ(Dmx(1), 255);
  Tick(10);
  EXPECT_EQ(Lit(), "2");
}

TEST_F(EffectStepsTest, TheMixScalesStepsAndBackgroundByTheEffectLevelAndItsFade) {
  const u32 dimmer = ChannelCount() + test::kHead * kFixtureAttributes;
  StoreLook(StoreGroup, 10, {{dimmer, 0xFFFF}});
  StoreLook(StoreGroup, 20, {{0, 255}});
  StoreLook(StoreCue, 30, {{7, 180}});
  AssignEffect({10, 20}, kEffectOnGroups, 10, 30);
  // Stopped: nothing plays.
  Rebuild();
  EXPECT_EQ(Dmx(7), 0);
  EXPECT_EQ(Dmx(test::kHeadOutput), 0);
  Start();
  Rebuild();
  EXPECT_EQ(Dmx(7), 180);
  EXPECT_EQ(Dmx(test::kHeadOutput), 255);
  EXPECT_EQ(Mem16(MixCellOffset(dimmer)), 0xFF00);
  EXPECT_EQ(Dmx(0), 0);
  Store8(Record() + kEffectLevelField, 128);
  Rebuild();
  EXPECT_EQ(Dmx(7), ScaleLevel(180, 128));
  EXPECT_EQ(Dmx(test::kHeadOutput), ScaleLevel(255, 128));
  // Fading in, halfway.
  Store8(Record() + kEffectRunStateField, kEffectFadingIn);
  Store32(Record() + kEffectInOutCounterField, Mem32(Record() + kEffectInOutLengthField) / 2);
  Rebuild();
  EXPECT_EQ(Dmx(7), ScaleLevel(180, ScaleLevel(127, 128)));
  Store8(Record() + kEffectRunStateField, kEffectRunning);
  Store8(Record() + kEffectLevelField, 255);
  // SOLO by another master silences the effect's intensities.
  Store8(kOptionSoloActive, 1);
  Rebuild();
  EXPECT_EQ(Dmx(7), 0);
  EXPECT_EQ(Dmx(test::kHeadOutput), 0);
  Store8(kOptionSoloActive, 0);
  Tick(20);
  EXPECT_EQ(Dmx(0), 255);
  EXPECT_EQ(Dmx(test::kHeadOutput), 0);
  EXPECT_EQ(Dmx(7), 180);
}

TEST_F(EffectStepsTest, APackedStepMapKeepsChannelRunsOutOfTheFixtureBytes) {
  const u32 channels = ChannelCount();
  std::vector<u8> map(kTouchMapSize, 0);
  map[0] = 10;
  map[channels - 2] = 200;
  map[channels - 1] = 200;
  map[channels] = 200;       // fixture 1
  map[channels + 5] = 90;    // fixture 6
  const LevelListRef list{StepCrossfadeBuffer(3), kStepCrossfadeSize};
  PackStepMap(list, map.data());
  const std::vector<u16> expected = {static_cast<u16>(channels), 200, static_cast<u16>(channels + 5), 90, kListEnd,
                                     0, 10, static_cast<u16>((channels - 2) | kListRunBit),
                                     static_cast<u16>(channels - 1), 200, kListEnd};
  std::vector<u16> words;
  for (u32 i = 0; i < expected.size(); ++i) words.push_back(Mem16(list.offset + 2 * i));
  EXPECT_EQ(words, expected);
  // Too little room still leaves a whole list, and nothing is written beyond the room.
  std::memset(ArenaPtr(list.offset), 0xAB, 16);
  PackStepMap(LevelListRef{list.offset, 10}, map.data());
  EXPECT_EQ(Mem16(list.offset), channels);
  EXPECT_EQ(Mem16(list.offset + 2), 200);
  EXPECT_EQ(Mem16(list.offset + 4), kListEnd);
  EXPECT_EQ(Mem16(list.offset + 6), kListEnd);
  EXPECT_EQ(Mem16(list.offset + 10), 0xABAB);
}

}  // namespace
}  // namespace zn
