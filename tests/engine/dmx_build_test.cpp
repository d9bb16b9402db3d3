// The DMX output build: fixture post-processing (X-Y options, inversions, scrollers), the
// control overrides and the patch walk, from OutputLevels to the frame.
#include <cstring>

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"
#include "core/settings.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::BuildRecord;
using test::ConsoleFixture;
using test::StepSpec;
using test::TypeSpec;

constexpr u32 kChannels = 100;
constexpr u8 kSlot = 5;
constexpr u32 kFixture = 0;
constexpr u32 kOutput = 200;

// Four scroller frames of equal width, `dark` marking the Dark ones.
std::vector<StepSpec> Frames(std::initializer_list<int> dark, u32 n = 4) {
  std::vector<StepSpec> steps = test::EvenSteps(n, "F");
  for (const int d : dark) steps[static_cast<std::size_t>(d)].stop = 1;
  return steps;
}

class DmxBuildTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    Store32(kChannelCountOffset, kChannels);
    InitPatch(-1);
    ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
  }
  // Loads the type into the slot and patches fixture 0 to it from output 200.
  void PatchType(const TypeSpec& spec, u8 options = 0) {
    const std::vector<u8> r = BuildRecord(spec);
    ASSERT_EQ(LoadFixtureTypeRecord(kSlot, r.data(), r.size()), kFixtureLoadDone);
    SetFixtureType(kFixture, kSlot);
    Store8(FixturePatchEntry(kFixture) + kFixturePatchOption, options);
    ASSERT_EQ(PatchFixtureOutputs(kFixture, kOutput, 0), kPatchFixtureDone);
  }
  static u8 Attribute(u8 function) { return FindParameterByCode(kSlot, function).attribute; }
  static void SetLevel(u8 attribute, u16 level) {
    Store16(OutputLevelOffset(kChannels + kFixture * 64 + attribute), level);
  }
  static u8 Dmx(u32 offset) { return GetDmxOutputFrame()[kOutput + offset]; }
  static u16 Word(u32 coarse) { return static_cast<u16>(Dmx(coarse) << 8 | Dmx(coarse + 1)); }
};

TEST_F(DmxBuildTest, XyOptionsInvertAndSwapPanAndTilt) {
  struct Case {
    u8 options;
    u16 x, y;
  } cases[] = {{0, 0, 0xFFFF}, {1, 0, 0}, {2, 0xFFFF, 0xFFFF}, {3, 0xFFFF, 0}, {4, 0xFFFF, 0}};
  TypeSpec t;
  t.footprint = 4;
  t.params = {{"Pan", 0, 0, 1}, {"Tilt", 1, 2, 3}};
  for (const Case& c : cases) {
    PatchType(t, c.options);
    SetLevel(Attribute(0), 0);
    SetLevel(Attribute(1), 0xFFFF);
    BuildDmxOutput(0);
    EXPECT_EQ(Word(0), c.x) << +c.options;
    EXPECT_EQ(Word(2), c.y) << +c.options;
  }
}

TEST_F(DmxBuildTest, AnInvertedParameterAtZeroSendsFull) {
  TypeSpec t;
  t.footprint = 3;
  t.params = {{"Zoom", 80, 0, 1}, {"Focus", 81, 2}};
  t.params[0].invert = 1;
  PatchType(t);
  SetLevel(Attribute(80), 0);
  SetLevel(Attribute(81), 0);
  BuildDmxOutput(0);
  EXPECT_EQ(Dmx(0), 255);
  EXPECT_EQ(Dmx(1), 255);
  EXPECT_EQ(Dmx(2), 0);
}

TEST_F(DmxBuildTest, ControlOverridesSendTheirByteUntilCleared) {
  TypeSpec t;
  t.footprint = 1;
  t.params = {{"Dimmer", 20, 0}};
  PatchType(t);
  SetLevel(0, 0x5000);
  Store16(ControlOverrideBlockOffset(kFixture) + 2 * 1, 0x1E4);  // the coarse byte
  ControlOverridesActive = 1;
  BuildDmxOutput(0);
  EXPECT_EQ(Dmx(0), 228);
  ClearControlOverrides();
  BuildDmxOutput(0);
  EXPECT_EQ(Dmx(0), 0x50);
}

class ScrollerTest : public DmxBuildTest {
 protected:
  void PatchScroller(std::vector<StepSpec> frames) {
    TypeSpec t;
    t.footprint = 2;
    t.params = {{"Scroll", 50, 0, 1, std::move(frames)}};
    PatchType(t);
  }
  static u16 Centre(u32 k) { return static_cast<u16>(k * 16384 + 8191); }
  static void Calibrate(u32 k, u16 centre) {
    Store16(kFixtureRowsOffset + kFixture * kFixtureRowSize + k * 2, centre);
  }
  u16 Build(u16 level, u8 sweep = 0) {
    SetLevel(Attribute(50), level);
    BuildDmxOutput(sweep);
    return Word(0);
  }
};

TEST_F(ScrollerTest, AnUncalibratedScrollerSendsItsLevel) {
  PatchScroller(Frames({}));
  for (const u16 v : {0, 1, 8191, 20000, 57343, 60000, 65535}) EXPECT_EQ(Build(v), v) << v;
  EXPECT_EQ(ScrollerHoldActive, 0);
}

TEST_F(ScrollerTest, CalibrationMapsBetweenTheFrameCentres) {
  PatchScroller(Frames({}));
  Calibrate(1, 30000);  // centre 1 is 24575 in the type
  EXPECT_EQ(Build(Centre(1)), 30000);
  EXPECT_EQ(Build(Centre(0)), Centre(0));
  // Halfway between centres 0 and 1 lands halfway between their calibrated places.
  EXPECT_EQ(Build(16383), 8191 + (16383 - 8191) * (30000 - 8191) / 16384);
  EXPECT_EQ(Build(65535), 65535);
}

TEST_F(ScrollerTest, AScrollerRestingOnADarkFrameSweepsToTheNextCentreAndBack) {
  PatchScroller(Frames({1}));
  const u16 v = Centre(1);
  EXPECT_EQ(Build(v), v);
  EXPECT_EQ(ScrollerHoldActive, 1);
  EXPECT_EQ(Build(v), v);  // no sweep asked
  EXPECT_EQ(Build(v, 1), v + 256);
  EXPECT_EQ(Build(v, 1), v + 512);
  u16 out = 0;
  int steps = 0;
  while ((out = Build(v, 1)) != Centre(2) && steps < 200) ++steps;
  EXPECT_EQ(out, Centre(2));
  EXPECT_EQ(Build(v, 1), Centre(2) - 256);  // turned back
  // A level change ends the hold's sweep: the new level goes straight out.
  EXPECT_EQ(Build(v + 10), v + 10);
}

TEST_F(ScrollerTest, TheTickSweepsAHeldScrollerEvery100Milliseconds) {
  PatchScroller(Frames({1}));
  RunUntilIdle();  // the patch's own rebuild first
  const u16 v = Centre(1);
  Build(v);
  AdvanceTicks(1);
  AdvanceTicks(1);
  EXPECT_EQ(Word(0), v + 256);
  AdvanceTicks(2);  // one tick event carrying two periods
  AdvanceTicks(1);
  EXPECT_EQ(Word(0), v + 512);
  // Once nothing is held the tick builds nothing.
  Build(Centre(3));
  ClearDispatched();
  AdvanceTicks(1);
  AdvanceTicks(1);
  for (const Event& e : Dispatched()) EXPECT_NE(e.code, kBuildDmxEvent);
}

TEST_F(ScrollerTest, FramesThatAreNotDarkNeverHold) {
  PatchScroller(Frames({1}));
  EXPECT_EQ(Build(Centre(3), 1), Centre(3));
  EXPECT_EQ(Build(Centre(3), 1), Centre(3));
  EXPECT_EQ(ScrollerHoldActive, 0);
}

TEST_F(ScrollerTest, ADarkLastFrameNeverReachesPastTheTypesSteps) {
  PatchScroller(Frames({3}));
  // The frame after the last does not exist: no window, no sweep towards it.
  EXPECT_EQ(Build(Centre(3), 1), Centre(3));
  EXPECT_EQ(Build(Centre(3), 1), Centre(3));
  EXPECT_EQ(ScrollerHoldActive, 0);
}

TEST_F(ScrollerTest, DamagedCalibrationNeverDividesByZero) {
  PatchScroller(Frames({0, 1, 2, 3}));
  for (u32 k = 0; k < 64; ++k) Calibrate(k, 0);
  Store16(kFixtureRowsOffset + 2, 65535);
  for (const u16 v : {0, 1, 8191, 16384, 40000, 65535}) {
    Build(v, 1);
    Build(v, 1);
  }
  // A frame table of one repeated centre and a step count the tables cannot hold.
  const u32 type = FixtureSlotOffset(kSlot);
  for (u32 k = 0; k < 64; ++k) FixtureTypeCache.store[type + kTypeFrameTable + k * 2] = 0;
  const u32 p = FindScrollParameter(kSlot);
  FixtureTypeCache.store[p + kParamStepCount] = 0xFF;
  FixtureTypeCache.store[p + kParamStepCount + 1] = 0xFF;
  for (const u16 v : {0, 1, 65535}) {
    Build(v, 1);
    Build(v, 1);
  }
}

TEST_F(DmxBuildTest, ThePatchWalkStaysInsideItsTablesWhateverTheShowHolds) {
  TypeSpec t;
  t.footprint = 1;
  t.params = {{"Dimmer", 20, 0}};
  PatchType(t);
  Store16(OutputLevelOffset(3), 200);
  // A curve byte beyond the eight curves sends the level straight.
  Store8(PatchEntryOffset(3) + kPatchCurveField, 200);
  // A fixture byte of a fixture beyond the patched ones holds nothing of this build.
  Store16(PatchEntryOffset(4) + kPatchTargetField, static_cast<u16>(kChannels + 300 * 128 + 1));
  // An end word inside the table ends the walk: later outputs are dark.
  Store16(PatchEntryOffset(600) + kPatchTargetField, kPatchEnd);
  Store16(PatchEntryOffset(700) + kPatchTargetField, kPatchUnpatched);
  Store8(PatchEntryOffset(700) + kPatchProportionField, 90);
  Store16(kPatchEndWordOffset, 0x1234);
  PatchSource[kChannels + 300 * 128 + 1] = 0x66;
  BuildDmxOutput(0);
  const u8* frame = GetDmxOutputFrame();
  EXPECT_EQ(frame[3], 200);
  EXPECT_EQ(frame[4], 0);
  EXPECT_EQ(frame[700], 0);
  Store16(PatchEntryOffset(600) + kPatchTargetField, kPatchUnpatched);
  BuildDmxOutput(0);
  EXPECT_EQ(frame[700], 90);  // an unpatched output sends its proportion
}

}  // namespace
}  // namespace zn
