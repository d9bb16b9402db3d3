#include "engine/patch.h"

#include <cstring>

#include "core/settings.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

class PatchTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetOutputCurves();
    std::memset(ArenaPtr(kPatchOffset), 0x5a, kPatchSize);
  }
  static u16 Target(u32 output) { return Mem16(PatchEntryOffset(output) + kPatchTargetField); }
  static u8 Proportion(u32 output) {
    return Mem8(PatchEntryOffset(output) + kPatchProportionField);
  }
  static u8 Curve(u32 output) { return Mem8(PatchEntryOffset(output) + kPatchCurveField); }
  static bool IsOneToOne(u32 output) {
    return Target(output) == output && Proportion(output) == 255 && Curve(output) == 0;
  }
  static bool IsUnpatched(u32 output) {
    return Target(output) == kPatchUnpatched && Proportion(output) == 0 && Curve(output) == 0;
  }
};

TEST_F(PatchTest, TheWholePatchPatchesEachChannelToItsOwnOutput) {
  for (const u32 channels : {100u, 2000u}) {
    Store32(kSettingChannelCount, channels);
    InitPatch(-1);
    for (u32 o = 0; o < kPatchEntryCount; ++o) {
      if (o < channels) {
        EXPECT_TRUE(IsOneToOne(o)) << o;
      } else {
        EXPECT_TRUE(IsUnpatched(o)) << o;
      }
    }
    EXPECT_EQ(Mem16(kPatchEndWordOffset), kPatchEnd);
  }
  Event e;
  ASSERT_TRUE(TakeEvent(InputQueue, e));
  EXPECT_EQ(e.code, kRebuildMixEvent);
  ASSERT_TRUE(TakeEvent(UpdateQueue, e));
  EXPECT_EQ(e.code, kPatchUpdateEvent);
}

TEST_F(PatchTest, TheWholePatchMakesTheUserCurvesStraightUnlessTheyAreKept) {
  for (int c = kFirstUserCurve; c <= 8; ++c) std::memset(GetCurveTable(c), 7, kOutputCurveSize);
  std::memset(ArenaPtr(kUserCurvesOffset), 7, kUserCurvesSize);
  Store16(kCurveEditorWordOffset, 1);

  InitPatch(-1, -1, 1);
  EXPECT_EQ(GetCurveTable(6)[200], 7);
  EXPECT_EQ(Mem8(kUserCurvesOffset + 200), 7);
  EXPECT_EQ(Mem16(kCurveEditorWordOffset), 1);

  InitPatch(-1);
  for (int c = kFirstUserCurve; c <= 8; ++c) {
    EXPECT_EQ(std::memcmp(GetCurveTable(c), GetCurveTable(1), kOutputCurveSize), 0) << c;
    const u32 stored = kUserCurvesOffset + static_cast<u32>(c - kFirstUserCurve) * kOutputCurveSize;
    EXPECT_EQ(std::memcmp(ArenaPtr(stored), GetCurveTable(1), kOutputCurveSize), 0) << c;
  }
  EXPECT_EQ(Mem16(kCurveEditorWordOffset), 0);
}

TEST_F(PatchTest, TheConstantCurvesGiveTheirLevels) {
  const struct {
    int curve;
    u8 in;
    u8 out;
  } cases[] = {
      {1, 77, 77},   {2, 0, 0},  {2, 1, 15},   {2, 255, 255}, {3, 128, 64},  {3, 16, 1},
      {3, 255, 255}, {4, 15, 0}, {4, 16, 255}, {5, 0, 255},   {5, 255, 255},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetCurveTable(c.curve)[c.in], c.out) << c.curve << " " << +c.in;
  // A damaged curve number never reaches past the eight tables.
  EXPECT_EQ(GetCurveTable(0), GetCurveTable(1));
  EXPECT_EQ(GetCurveTable(9), GetCurveTable(8));
}

TEST_F(PatchTest, TypedRangesBecomeOutputIndexes) {
  const struct {
    int from, to, wantFrom, wantTo;
  } cases[] = {
      {-1, 0, 0, 1023},   {1, 1, 0, 511},         {2, 2, 512, 1023}, {1, 2, 0, 1023},
      {120, 150, 11, 14}, {1202, 1202, 631, 631}, {10, 11, 0, 0},    {5122, 5122, 1023, 1023},
  };
  for (const auto& c : cases) {
    int from = c.from, to = c.to;
    ConvertPatchRange(from, to);
    EXPECT_EQ(from, c.wantFrom) << c.from;
    EXPECT_EQ(to, c.wantTo) << c.from;
  }
}

TEST_F(PatchTest, ARangeResetsOnlyItsOutputsAndKeepsTheCurves) {
  Store32(kSettingChannelCount, 600);
  std::memset(GetCurveTable(7), 9, kOutputCurveSize);
  InitPatch(12, 52);  // addresses 1 to 5 of line 2
  for (u32 o = 512; o <= 516; ++o) EXPECT_TRUE(IsOneToOne(o)) << o;
  EXPECT_EQ(Target(511), 0x5a5a);
  EXPECT_EQ(Target(517), 0x5a5a);
  EXPECT_EQ(Mem16(kPatchEndWordOffset), kPatchEnd);
  EXPECT_EQ(GetCurveTable(7)[0], 9);

  InitPatch(2, 2);  // line 2: channels 512..599, then nothing
  EXPECT_TRUE(IsOneToOne(599));
  EXPECT_TRUE(IsUnpatched(600));
  EXPECT_TRUE(IsUnpatched(1023));
  EXPECT_EQ(Target(0), 0x5a5a);
}

}  // namespace
}  // namespace zn
