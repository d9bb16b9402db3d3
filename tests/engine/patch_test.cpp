/*
 * Checks the output patch on the console's memory: resetting it wholly or by range, setting and
 * querying single fields, turning levels into DMX bytes, and copying, exchanging or unpatching
 * ranges. One fixture fills the patch with a byte pattern, so entries that a call leaves alone can
 * be told from those it writes; a second, built on it, starts from the default patch over 100
 * channels. Ranges are typed as an address followed by a line digit, while results are read by
 * output index from 0. Many tests also confirm that the end word behind the entries survives.
 */
#include "engine/patch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"
#include "core/settings.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

// Works on the patch memory without starting the console, so posted events stay in their queues
// until a test takes them.
class PatchTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetOutputCurves();
    // Gives every entry the target 0x5a5a, which the tests below use as the sign that a reset did
    // not touch it.
    std::memset(ArenaPtr(kPatchOffset), 0x5a, kPatchSize);
  }
  static u16 Target(u32 output) { return Mem16(PatchEntryOffset(output) + kPatchTargetField); }
  static u8 Proportion(u32 output) {
    return Mem8(PatchEntryOffset(output) + kPatchProportionField);
  }
  static u8 Curve(u32 output) { return Mem8(PatchEntryOffset(output) + kPatchCurveField); }
  // Curves are stored one below their number, so the 0 here is curve 1, the straight one.
  static bool IsOneToOne(u32 output) {
    return Target(output) == output && Proportion(output) == 255 && Curve(output) == 0;
  }
  // An unpatched output sends its proportion, so a dark one needs proportion 0 as well as the
  // unpatched target.
  static bool IsUnpatched(u32 output) {
    return Target(output) == kPatchUnpatched && Proportion(output) == 0 && Curve(output) == 0;
  }
};

TEST_F(PatchTest, TheWholePatchPatchesEachChannelToItsOwnOutput) {
  // With 100 channels most outputs have no channel of their own and must end up unpatched. With
  // 2000 there are more channels than outputs, and every output gets one.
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
  // Only the front of each queue is looked at: a reset asks for a new mix in one queue and for a
  // patch update in the other.
  ASSERT_TRUE(TakeEvent(InputQueue, e));
  EXPECT_EQ(e.code, kRebuildMixEvent);
  ASSERT_TRUE(TakeEvent(UpdateQueue, e));
  EXPECT_EQ(e.code, kPatchUpdateEvent);
}

TEST_F(PatchTest, TheWholePatchMakesTheUserCurvesStraightUnlessTheyAreKept) {
  // Both the working curves and their stored copies get the value 7, which differs from the
  // straight curve's 200 at input 200, so a reset of either one shows.
  for (int c = kFirstUserCurve; c <= 8; ++c) std::memset(GetCurveTable(c), 7, kOutputCurveSize);
  std::memset(ArenaPtr(kUserCurvesOffset), 7, kUserCurvesSize);
  Store16(kCurveEditorWordOffset, 1);

  // The last argument of 1 keeps the user curves, their stored copies and the editor word; the
  // call without it below resets all three.
  InitPatch(-1, -1, 1);
  EXPECT_EQ(GetCurveTable(6)[200], 7);
  EXPECT_EQ(Mem8(kUserCurvesOffset + 200), 7);
  EXPECT_EQ(Mem16(kCurveEditorWordOffset), 1);

  InitPatch(-1);
  for (int c = kFirstUserCurve; c <= 8; ++c) {
    EXPECT_EQ(std::memcmp(GetCurveTable(c), GetCurveTable(1), kOutputCurveSize), 0) << c;
    // Stored copies begin with the first user curve, number 6, so curve 8 lies two curve sizes in.
    const u32 stored = kUserCurvesOffset + static_cast<u32>(c - kFirstUserCurve) * kOutputCurveSize;
    EXPECT_EQ(std::memcmp(ArenaPtr(stored), GetCurveTable(1), kOutputCurveSize), 0) << c;
  }
  EXPECT_EQ(Mem16(kCurveEditorWordOffset), 0);
}

TEST_F(PatchTest, TheConstantCurvesGiveTheirLevels) {
  // Curve 2 agrees with the square root of 255 times the level, rounded down: 1 gives 15. Curve 3
  // agrees with the square over 255: 128 gives 64 and 16 gives 1. Curve 4 switches from 0 to 255
  // at level 16, and curve 5 gives 255 even at 0.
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
    // ConvertPatchRange rewrites both of its arguments, so it works on copies.
    int from = c.from, to = c.to;
    ConvertPatchRange(from, to);
    EXPECT_EQ(from, c.wantFrom) << c.from;
    EXPECT_EQ(to, c.wantTo) << c.from;
  }
}

TEST_F(PatchTest, ARangeResetsOnlyItsOutputsAndKeepsTheCurves) {
  Store32(kSettingChannelCount, 600);
  // Puts a mark in a user curve, because a reset by range, unlike one of the whole patch, must
  // leave the curves alone.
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

// The default patch over 100 channels, entries marked by their output where a test moves
// them around.
class PatchRangeTest : public PatchTest {
 protected:
  // The channel count must be stored before InitPatch, which uses it to decide which outputs get a
  // channel.
  void SetUp() override {
    PatchTest::SetUp();
    Store32(kSettingChannelCount, 100);
    InitPatch(-1);
  }
  // Target, proportion and curve together differ for every output, since their pattern repeats
  // only after 6400 entries. Targets stay below 100, so each one is a channel and not a fixture
  // byte.
  static void Mark(u32 first, u32 last) {
    for (u32 o = first; o <= last; ++o) {
      Store16(PatchEntryOffset(o) + kPatchTargetField, static_cast<u16>(o % 100));
      Store8(PatchEntryOffset(o) + kPatchProportionField, static_cast<u8>(o & 0xff));
      Store8(PatchEntryOffset(o) + kPatchCurveField, static_cast<u8>(o % 8));
    }
  }
  // Reads target, proportion and curve as one word, so a comparison covers the whole entry.
  static u32 Entry(u32 output) { return Load32(PatchEntryOffset(output)); }
  static std::vector<u32> Entries() {
    std::vector<u32> v;
    for (u32 o = 0; o < kPatchEntryCount; ++o) v.push_back(Entry(o));
    return v;
  }
};

TEST_F(PatchRangeTest, CurvesAndProportionsShapeEachChannelsOutput) {
  // The curve acts first and the proportion scales its result. With curve 4 and proportion 100,
  // level 200 becomes 255 and then 100; scaling first would leave 78, which the curve would lift
  // to 255.
  struct Case {
    u8 curve;  // curve number
    u8 proportion, level, out;
  } cases[] = {
      {1, 255, 255, 255}, {1, 255, 128, 128}, {1, 128, 255, 128}, {1, 255, 0, 0},
      {1, 1, 255, 0},     {2, 255, 255, 255}, {2, 255, 1, 15},    {2, 255, 64, 127},
      {3, 255, 128, 64},  {3, 255, 16, 0},    {3, 255, 255, 255}, {4, 255, 15, 0},
      {4, 255, 16, 255},  {4, 100, 200, 100}, {5, 255, 0, 255},   {5, 50, 0, 50},
      {6, 255, 77, 77},   {7, 255, 200, 200}, {8, 255, 3, 3},
  };
  u8 source[100] = {};
  u8 out[kPatchEntryCount];
  for (const Case& c : cases) {
    source[0] = c.level;
    SetPatchField(0, 0, kPatchFieldTarget);
    SetPatchField(0, c.curve, kPatchFieldCurve);
    SetPatchField(0, c.proportion, kPatchFieldProportion);
    PatchLevelsToDmx(source, sizeof source, out);
    EXPECT_EQ(out[0], c.out) << +c.curve << " " << +c.proportion << " " << +c.level;
  }
  // A user curve as the curve screen leaves it.
  for (u32 in = 0; in < 256; ++in) GetCurveTable(7)[in] = static_cast<u8>(255 - in);
  SetPatchField(0, 7, kPatchFieldCurve);
  SetPatchField(0, 255, kPatchFieldProportion);
  for (const u8 level : {0, 1, 100, 255}) {
    source[0] = level;
    PatchLevelsToDmx(source, sizeof source, out);
    EXPECT_EQ(out[0], 255 - level) << +level;
  }
  // An unpatched output sends its proportion whatever the levels.
  SetPatchField(1, kPatchUnpatched, kPatchFieldTarget);
  // The proportion has to be set after the target, because unpatching an output clears it to 0.
  SetPatchField(1, 128, kPatchFieldProportion);
  PatchLevelsToDmx(source, sizeof source, out);
  EXPECT_EQ(out[1], 128);
  EXPECT_EQ(out[500], 0);
}

TEST_F(PatchRangeTest, SettingAFieldKeepsWhatAChannelCarriedAndNeverWritesTheEndWord) {
  SetPatchField(5, 100, kPatchFieldProportion);
  // Given as number 3 and stored as 2, which the check on the curve below expects.
  SetPatchField(5, 3, kPatchFieldCurve);
  SetPatchField(5, 42, kPatchFieldTarget);  // channel over channel
  EXPECT_EQ(Target(5), 42);
  EXPECT_EQ(Proportion(5), 100);
  EXPECT_EQ(Curve(5), 2);

  // Output 200 had no channel before, so there is nothing to keep, and it gets full proportion and
  // the straight curve. Keeping its old proportion of 0 would leave it dark.
  SetPatchField(200, 7, kPatchFieldTarget);  // channel over an unpatched output
  EXPECT_EQ(Target(200), 7);
  EXPECT_EQ(Proportion(200), 255);
  EXPECT_EQ(Curve(200), 0);

  SetPatchField(5, 0xFFFF, kPatchFieldTarget);
  EXPECT_TRUE(IsUnpatched(5));
  // Curve numbers outside 1..8 are refused: the output build indexes by them.
  SetPatchField(6, 9, kPatchFieldCurve);
  SetPatchField(6, 0, kPatchFieldCurveOnly);
  EXPECT_EQ(Curve(6), 0);
  // The entries end at output 1023, so a write at index 1024 would fall past them and could
  // destroy the end word.
  SetPatchField(1024, 3, kPatchFieldTarget);  // no such output
  EXPECT_EQ(Mem16(kPatchEndWordOffset), kPatchEnd);
}

TEST_F(PatchRangeTest, SettingATargetOverAFixtureByteUnpatchesTheFixture) {
  // This fixture starts no console, so the type cache is set up by hand before a record is loaded.
  ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
  const std::vector<u8> r = test::BuildRecord(test::SmallHead());
  ASSERT_EQ(LoadFixtureTypeRecord(4, r.data(), r.size()), kFixtureLoadDone);
  SetFixtureType(0, 4);
  ASSERT_EQ(PatchFixtureOutputs(0, 300, 0), kPatchFixtureDone);
  SetPatchField(301, 2, kPatchFieldCurveOnly);  // the curve alone leaves the fixture
  EXPECT_EQ(CountPatchedOutputs(static_cast<u16>(Target(302))), 1u);
  // Targets from the channel count of 100 upwards stand for fixture bytes, so 302 still belongs to
  // the head after the curve change.
  EXPECT_GE(Target(302), 100);
  // Taking one output from the head frees its others too: 301 now carries channel 10, and 302 ends
  // up unpatched although it was not named.
  SetPatchField(301, 10, kPatchFieldTarget);
  EXPECT_EQ(Target(301), 10);
  EXPECT_EQ(Target(302), kPatchUnpatched);
}

TEST_F(PatchRangeTest, QueriesTellTheDefaultAndFindOutputs) {
  EXPECT_TRUE(GetPatchStatus(kPatchStatusOneToOne));
  EXPECT_TRUE(GetPatchStatus(kPatchStatusProportion));
  EXPECT_TRUE(GetPatchStatus(kPatchStatusCurve));
  // Each of these three changes breaks just one of the whole-patch checks, at an output of its
  // own, so the queries for single outputs below can tell them apart.
  SetPatchField(700, 3, kPatchFieldTarget);
  SetPatchField(9, 200, kPatchFieldProportion);
  SetPatchField(8, 5, kPatchFieldCurve);
  EXPECT_FALSE(GetPatchStatus(kPatchStatusOneToOne));
  EXPECT_FALSE(GetPatchStatus(kPatchStatusProportion));
  EXPECT_FALSE(GetPatchStatus(kPatchStatusCurve));
  EXPECT_FALSE(GetOutputPatchStatus(700, kPatchStatusOneToOne));
  EXPECT_TRUE(GetOutputPatchStatus(3, kPatchStatusOneToOne));
  EXPECT_FALSE(GetOutputPatchStatus(9, kPatchStatusProportion));
  EXPECT_FALSE(GetOutputPatchStatus(8, kPatchStatusCurve));

  EXPECT_EQ(FindPatchedOutput(3, 0), 3);
  // The second argument counts the matches from 0: channel 3 is found at output 3, then at 700,
  // and a third search finds nothing.
  EXPECT_EQ(FindPatchedOutput(3, 1), 700);
  EXPECT_EQ(FindPatchedOutput(3, 2), kPatchUnpatched);
  EXPECT_EQ(CountPatchedOutputs(3), 2u);
  EXPECT_EQ(GetPatchField(700, 0), 3);
  EXPECT_EQ(GetPatchField(700, 1), 3);
  EXPECT_EQ(GetPatchField(700, 2), kPatchUnpatched);
  EXPECT_EQ(GetPatchField(9, 3), 200);
  EXPECT_EQ(GetPatchField(8, 4), 5);
  // A target of 229 over 100 channels is fixture byte 129. Field 1 answers only for channels and
  // so reports unpatched, while field 2 gives the target less the channel count.
  Store16(PatchEntryOffset(701) + kPatchTargetField, 100 + 129);
  EXPECT_EQ(GetPatchField(701, 1), kPatchUnpatched);
  EXPECT_EQ(GetPatchField(701, 2), 129);
}

TEST_F(PatchRangeTest, UnpatchingARangeLeavesTheRest) {
  UnpatchRange(31, 101);  // addresses 3 to 10 of line 1
  EXPECT_TRUE(IsOneToOne(1));
  for (u32 o = 2; o <= 9; ++o) EXPECT_TRUE(IsUnpatched(o)) << o;
  EXPECT_TRUE(IsOneToOne(10));
  UnpatchRange(-1);
  for (u32 o = 0; o < kPatchEntryCount; ++o) EXPECT_TRUE(IsUnpatched(o)) << o;
  EXPECT_EQ(Mem16(kPatchEndWordOffset), kPatchEnd);
}

TEST_F(PatchRangeTest, CopiesAndExchangesMoveWholeEntriesAndStopAtTheEnd) {
  struct Case {
    const char* what;
    bool swap;
    int from, to, destination;
    // The source outputs that land on the destination outputs, in order.
    u32 source, count, target;
  } cases[] = {
      {"overlapping copy", false, 11, 101, 51, 0, 10, 4},
      {"overlapping copy back", false, 51, 141, 11, 4, 10, 0},
      {"copy stops at the line's end", false, 5001, 5121, 5051, 499, 8, 504},
      {"lines stop at output 1023", false, 1, 2, 2, 0, 512, 512},
      {"line 2 never wraps to line 1", false, 12, 102, 5102, 512, 3, 1021},
      {"exchange", true, 11, 101, 1011, 0, 10, 100},
  };
  for (const Case& c : cases) {
    Mark(0, kPatchEntryCount - 1);
    // The expected patch is built from this snapshot, so where the ranges overlap, a copy that
    // reads entries it has already overwritten fails.
    const std::vector<u32> before = Entries();
    if (c.swap) {
      SwapPatchRange(c.from, c.to, c.destination);
    } else {
      CopyPatchRange(c.from, c.to, c.destination);
    }
    std::vector<u32> want = before;
    for (u32 i = 0; i < c.count; ++i) want[c.target + i] = before[c.source + i];
    if (c.swap) {
      for (u32 i = 0; i < c.count; ++i) want[c.source + i] = before[c.target + i];
    }
    EXPECT_EQ(Entries(), want) << c.what;
    EXPECT_EQ(Mem16(kPatchEndWordOffset), kPatchEnd) << c.what;
  }
}

TEST_F(PatchRangeTest, AnOverlappingExchangeWalksSoNoEntryIsLost) {
  Mark(0, kPatchEntryCount - 1);
  const std::vector<u32> before = Entries();
  // The ranges share outputs 2 and 3, so both cannot land whole. Exchanging the pairs from the
  // last to the first turns 0 1 2 3 4 5 into 4 5 0 1 2 3; going from the first would give 2 3 4 5
  // 0 1 and break up the source range.
  SwapPatchRange(11, 41, 31);  // outputs 0..3 with 2..5
  std::vector<u32> after = Entries();
  std::vector<u32> a(before.begin(), before.begin() + 6);
  std::vector<u32> b(after.begin(), after.begin() + 6);
  // Sorting both sides compares the entries without their order, so one that is lost or doubled
  // shows up wherever it lies.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  // The source range lands whole on the destination; what it uncovered fills the rest.
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(after[2 + i], before[i]) << i;
  EXPECT_EQ(after[0], before[4]);
  EXPECT_EQ(after[1], before[5]);
}

}  // namespace
}  // namespace zn
