#include "core/fixture_patch.h"
#include "core/message_numbers.h"

#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/settings.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "fixture_record_builder.h"
#include "support/console_fixture.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::BuildRecord;
using test::ConsoleFixture;
using test::TypeSpec;

constexpr u32 kChannels = 100;

// The built-in library in the cache, 100 channels, the default patch.
class FixturePatchTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    Store32(kChannelCountOffset, kChannels);
    InitPatch(-1);
    ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
    const std::vector<u8> r = BuildRecord(test::SmallHead());
    ASSERT_EQ(LoadFixtureTypeRecord(4, r.data(), r.size()), kFixtureLoadDone);
  }
  static u16 Target(u32 output) { return Mem16(PatchEntryOffset(output) + kPatchTargetField); }
  static u16 Byte(u32 fixture, u32 byte) {
    return static_cast<u16>(ChannelCount() + fixture * 128 + byte);
  }
  static u32 PatchedOutputs() {
    u32 n = 0;
    for (u32 o = 0; o < kPatchEntryCount; ++o) n += Target(o) != kPatchUnpatched ? 1 : 0;
    return n;
  }
};

TEST_F(FixturePatchTest, PatchingFeedsEveryChannelOfTheFootprint) {
  SetFixtureType(3, 4);  // SmallHead: 8 channels
  ASSERT_EQ(PatchFixtureOutputs(3, 500, 0), kPatchFixtureDone);
  // Dimmer, pan coarse/fine, tilt coarse/fine, colour (3), gobo (4), control (5).
  const u16 expected[8] = {Byte(3, 1), Byte(3, 3), Byte(3, 2), Byte(3, 5),
                           Byte(3, 4), Byte(3, 7), Byte(3, 9), Byte(3, 11)};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(Target(500 + i), expected[i]) << i;
  EXPECT_EQ(Target(508), kPatchUnpatched);
  EXPECT_TRUE(FindPatchConflict(3, 495, 0));
  EXPECT_FALSE(FindPatchConflict(3, 492, 0));
  EXPECT_TRUE(FindPatchConflict(3, 507, 1));
  EXPECT_FALSE(FindPatchConflict(3, 508, 1));
  EXPECT_TRUE(FixtureCrossesLine(505, 3));
  EXPECT_FALSE(FixtureCrossesLine(504, 3));
  EXPECT_TRUE(FindPatchConflict(3, 1020, 0));  // beyond the last output

  // Patching again elsewhere over one of its own outputs moves the whole fixture.
  ASSERT_EQ(PatchFixtureOutputs(3, 507, 0), kPatchFixtureDone);
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(Target(500 + i), kPatchUnpatched) << i;
  EXPECT_EQ(Target(507), Byte(3, 1));
  EXPECT_EQ(PatchedOutputs(), kChannels + 8);

  UnpatchFixtureOutputs(3, 0);
  EXPECT_EQ(PatchedOutputs(), kChannels);
}

TEST_F(FixturePatchTest, TheExternalDimmerIsPatchedAndUnpatchedOnItsOwn) {
  SetFixtureType(10, 23);  // scroller: frames on its own channel, dimmer external
  ASSERT_EQ(PatchFixtureOutputs(10, 200, 0), kPatchFixtureDone);
  ASSERT_EQ(PatchFixtureOutputs(10, 50, 1), kPatchFixtureDone);  // over channel 50
  EXPECT_EQ(Target(200), Byte(10, 7));                           // Scroll is attribute 3
  EXPECT_EQ(Target(50), Byte(10, 1));
  EXPECT_EQ(Mem8(PatchEntryOffset(50) + kPatchProportionField), 0);

  UnpatchFixtureOutputs(10, 2);  // all but the dimmer
  EXPECT_EQ(Target(200), kPatchUnpatched);
  EXPECT_EQ(Target(50), Byte(10, 1));
  ASSERT_EQ(PatchFixtureOutputs(10, 200, 0), kPatchFixtureDone);
  UnpatchFixtureOutputs(10, 1);  // only the dimmer
  EXPECT_EQ(Target(50), kPatchUnpatched);
  EXPECT_EQ(Target(200), Byte(10, 7));

  // Taking the dimmer's output for another fixture's dimmer unpatches only that byte.
  ASSERT_EQ(PatchFixtureOutputs(10, 60, 1), kPatchFixtureDone);
  SetFixtureType(11, 23);
  ASSERT_EQ(PatchFixtureOutputs(11, 60, 1), kPatchFixtureDone);
  EXPECT_EQ(Target(60), Byte(11, 1));
  EXPECT_EQ(Target(200), Byte(10, 7));
  // Patching over the scroller's frame output unpatches the rest of fixture 10 but keeps
  // nothing of it on the footprint.
  ASSERT_EQ(PatchFixtureOutputs(12, 200, 0), kPatchFixtureNoType);
  SetFixtureType(12, 4);
  ASSERT_EQ(PatchFixtureOutputs(12, 196, 0), kPatchFixtureDone);
  for (u32 o = 0; o < kPatchEntryCount; ++o) {
    const u16 t = Target(o);
    EXPECT_FALSE(t >= Byte(10, 0) && t < Byte(10, 128)) << o;
  }
}

TEST_F(FixturePatchTest, AFixtureWhoseTargetsWouldWrapIsRefused) {
  Store32(kChannelCountOffset, 2000);
  InitPatch(-1);
  // Fixture 496's bytes start at 2000 + 496 x 128 = 65,488: the type's first 46 bytes fit
  // below 0xFFFE; from fixture 497 on none does.
  struct Case {
    u32 fixture;
    int mode;
    int result;
  };
  const Case cases[] = {{495, 0, kPatchFixtureDone},
                        {496, 0, kPatchFixtureDone},  // the Mac 500 uses bytes up to 27
                        {496, 1, kPatchFixtureDone},
                        {497, 0, kPatchFixtureTargets},
                        {511, 0, kPatchFixtureTargets},
                        {511, 1, kPatchFixtureTargets}};
  for (const Case& c : cases) {
    SetFixtureType(c.fixture, 0);
    ClearMessageLine();
    const u32 before = PatchedOutputs();
    EXPECT_EQ(PatchFixtureOutputs(c.fixture, 1000, c.mode), c.result) << c.fixture;
    if (c.result != kPatchFixtureDone) {
      EXPECT_EQ(g_Messages.current, kMsgFixtureOutputsDoNotFit);
      EXPECT_EQ(PatchedOutputs(), before);
    }
    for (u32 o = 0; o < kPatchEntryCount; ++o) EXPECT_LT(Target(o), kPatchUnpatched + 1);
    UnpatchFixtureOutputs(c.fixture, 0);
  }
  u16 target = 0;
  EXPECT_TRUE(FixtureByteTarget(496, 45, target));
  EXPECT_EQ(target, 0xFFFD);
  EXPECT_FALSE(FixtureByteTarget(496, 46, target));
  EXPECT_FALSE(FixtureByteTarget(497, 0, target));
  // A type that uses a high attribute at fixture 496 is refused.
  TypeSpec wide;
  wide.fileName = "WIDE----.---";
  wide.footprint = 30;
  for (u8 i = 0; i < 30; ++i) wide.params.push_back({"P", 105, i});
  const std::vector<u8> r = BuildRecord(wide);
  ASSERT_EQ(LoadFixtureTypeRecord(6, r.data(), r.size()), kFixtureLoadDone);
  SetFixtureType(496, 6);
  EXPECT_EQ(PatchFixtureOutputs(496, 900, 0), kPatchFixtureTargets);
}

TEST_F(FixturePatchTest, SettingATypeCountsSetsHomesAndCopiesScrollerFrames) {
  SetFixtureType(7, 4);
  SetFixtureType(2, 23);
  EXPECT_EQ(FixturePatchInfo.fixtureCount, 8u);
  EXPECT_EQ(TypeByte(FixtureSlotOffset(4) + kTypeInUse), 1);
  EXPECT_EQ(TypeByte(FixtureSlotOffset(0) + kTypeInUse), 0);
  EXPECT_EQ(CountFixturesOfType(4), 1u);
  EXPECT_EQ(FindNthFixtureOfType(23, 0), 2u);
  EXPECT_EQ(FindNthFixtureOfType(23, 1), kFixtureCount);

  // Homes: pan and tilt centred, the control channel's home in its coarse byte.
  EXPECT_EQ(Load16(MixCellOffset(kChannels + 7 * 64 + 1)), 32768);
  EXPECT_EQ(Load16(MixCellOffset(kChannels + 7 * 64 + 2)), 32768);
  EXPECT_EQ(PendingEvents(InputQueue) > 0, true);

  // A second scroller copies the calibrated frames of the nearest lower one.
  const u32 row2 = kFixtureRowsOffset + 2 * kFixtureRowSize;
  EXPECT_EQ(Load16(row2 + 2), TypeWord(FixtureSlotOffset(23) + kTypeFrameTable + 2));
  Store16(row2 + 2, 1234);
  SetFixtureType(5, 23);
  EXPECT_EQ(Load16(kFixtureRowsOffset + 5 * kFixtureRowSize + 2), 1234);

  SetFixtureType(7, kNoFixtureType);
  EXPECT_EQ(FixturePatchInfo.fixtureCount, 6u);
  EXPECT_EQ(TypeByte(FixtureSlotOffset(4) + kTypeInUse), 0);
}

TEST_F(FixturePatchTest, TheShapeMapHoldsXYAndColourCells) {
  TypeSpec cmy = test::SmallHead();
  cmy.fileName = "CMYHEAD-.---";
  cmy.footprint = 10;
  cmy.controlOffset = kOffsetNone;
  cmy.params.pop_back();
  cmy.params.push_back({"Cyan", 40, 7});
  cmy.params.push_back({"Magenta", 41, 8});
  cmy.params.push_back({"Yellow", 42, 9});
  // Dimmer, pan, tilt, colour, gobo, cyan, magenta, yellow.
  const std::vector<u8> r = BuildRecord(cmy);
  ASSERT_EQ(LoadFixtureTypeRecord(5, r.data(), r.size()), kFixtureLoadDone);
  SetFixtureType(1, 5);
  SetFixtureType(0, 23);
  const u8* e = FixturePatchInfo.shapeMap + 1 * kShapeMapEntrySize;
  EXPECT_EQ(e[kShapeMapHasXY], 1);
  EXPECT_EQ(LoadLE32(e + kShapeMapCellX), kChannels + 64 + 1);
  EXPECT_EQ(LoadLE32(e + kShapeMapCellY), kChannels + 64 + 2);
  EXPECT_EQ(e[kShapeMapColourKind], 1);
  EXPECT_EQ(LoadLE32(e + kShapeMapColourCells), kChannels + 64 + 5);
  EXPECT_EQ(LoadLE32(e + kShapeMapColourCells + 8), kChannels + 64 + 7);
  const u8* scroller = FixturePatchInfo.shapeMap;
  EXPECT_EQ(scroller[kShapeMapHasXY], 0);
  EXPECT_EQ(scroller[kShapeMapColourKind], 0);
}

}  // namespace
}  // namespace zn
