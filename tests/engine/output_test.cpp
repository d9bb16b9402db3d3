// The output pipeline end to end: a started console, levels from the DMX input and the
// fixtures' held attributes, the grand master, the patch, and the published frame.
#include "engine/output.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "console/dispatcher.h"
#include "console/panel_link.h"
#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "engine/masters.h"
#include "engine/patch.h"
#include "pan_tilt_head.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::BuildRecord;
using test::ConsoleFixture;

using test::kHead;
using test::kHeadOutput;
using test::kHeadSlot;

// Every test starts with a running, idle console and the head of pan_tilt_head.h patched to
// outputs 300 to 304.
class OutputTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    test::PatchPanTiltHead();
    RunUntilIdle();
  }

  // The DMX input adding to the first channels, as the panel side delivers it.
  void FeedChannelInput(std::initializer_list<u8> levels, u8 mode = 0) {
    // The permitted count equals the number of levels given, and the rest of the input is cleared,
    // so nothing from an earlier feed remains. The new-input flag goes up last, and the tick then
    // takes the levels in.
    Store8(kSettingDmxInStatus, 0);
    Store8(kSettingDmxInMode, mode);
    Store16(kSettingDmxInPermitted, static_cast<u16>(levels.size()));
    std::memset(HardwareBlock.dmxInput, 0, sizeof HardwareBlock.dmxInput);
    std::copy(levels.begin(), levels.end(), HardwareBlock.dmxInput);
    HardwareBlock.newInput = 1;
    AdvanceTicks(1);
  }

  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
  static u32 Cell(u32 fixture, u32 attribute) {
    return ChannelCount() + fixture * kFixtureAttributes + attribute;
  }
  // A level put straight into the mix, as a playback would leave it; only the later stages
  // run.
  void MixLevel(u32 cell, u16 level) {
    // Writes only the level word of the cell; the owner word two bytes on stays as it was. A full
    // rebuild must not be asked for here, since it would take an undriven intensity back to 0.
    Store16(MixCellOffset(cell), level);
    PostInput(kApplyShapesEvent, 0);
    RunUntilIdle();
  }
  // Counts frame builds since the last ClearDispatched.
  u32 Builds() const {
    u32 n = 0;
    for (const Event& e : Dispatched()) n += e.code == kBuildDmxEvent;
    return n;
  }
};

TEST_F(OutputTest, ChannelsAtHalfReachTheirOutputsThroughTheDefaultPatch) {
  const u8 half = PercentToLevel(50);
  FeedChannelInput({half, half, half, half, half});
  for (u32 o = 0; o < 5; ++o) EXPECT_EQ(Dmx(o), 128) << o;
  EXPECT_EQ(Dmx(5), 0);
  // Outputs nobody patched stay dark, and so do the two lines the patch does not fill.
  for (const u32 o : {150u, 511u, 700u, 1023u, 1024u, 2047u}) EXPECT_EQ(Dmx(o), 0) << o;
  // The hardware block must hold the same bytes as the frame the getter returns.
  EXPECT_EQ(std::memcmp(HardwareBlock.dmxOutput, GetDmxOutputFrame(), kDmxOutputFrameSize), 0);
}

TEST_F(OutputTest, AFixtureAttributeSendsItsCoarseAndFineBytes) {
  // The homes 0x1234 and 0xABCD go out high byte first, pan on outputs 301 and 302, tilt on 303
  // and 304.
  EXPECT_EQ(Dmx(kHeadOutput + 1), 0x12);
  EXPECT_EQ(Dmx(kHeadOutput + 2), 0x34);
  EXPECT_EQ(Dmx(kHeadOutput + 3), 0xAB);
  EXPECT_EQ(Dmx(kHeadOutput + 4), 0xCD);
  // Nobody drives the intensity: it goes dark on every rebuild, the others hold.
  MixLevel(Cell(kHead, 0), 0xFF00);
  EXPECT_EQ(Dmx(kHeadOutput), 0xFF);
  PostInput(kRebuildMixEvent, 0);
  RunUntilIdle();
  EXPECT_EQ(Dmx(kHeadOutput), 0);
  EXPECT_EQ(Dmx(kHeadOutput + 1), 0x12);
}

TEST_F(OutputTest, TheGrandMasterScalesChannelsAndIntensitiesButNotAttributes) {
  FeedChannelInput({255, 100});
  MixLevel(Cell(kHead, 0), 0xFFFF);
  GrandMasterLevel = 128;
  // Applies the new grand master without a rebuild, which would drop the intensity set above. That
  // intensity becomes 65535 * 128 / 255 = 32896, or 0x8080, and its single output sends the high
  // byte.
  PostInput(kApplyShapesEvent, 0);
  RunUntilIdle();
  EXPECT_EQ(Dmx(0), 128);
  EXPECT_EQ(Dmx(1), ScaleLevel(100, 128));
  EXPECT_EQ(Dmx(kHeadOutput), 0x80);  // 65535 x 128 / 255
  EXPECT_EQ(Dmx(kHeadOutput + 1), 0x12);
  EXPECT_EQ(Dmx(kHeadOutput + 4), 0xCD);
}

TEST_F(OutputTest, GrandMasterModesAndBlackoutFollowTheirRules) {
  // Mode 0 scales by the fader, so 255 at 128 gives 128. Mode 1 leaves levels alone at 124 and 131
  // and doubles them at the top, where 100 becomes 200 and 128 stops at 255. Mode 2 ignores the
  // fader, yet blackout still takes it to 0.
  struct Case {
    u8 mode, fader, blackout, in, out;
  } cases[] = {
      {0, 255, 0, 200, 200}, {0, 128, 0, 255, 128}, {0, 0, 0, 255, 0},    {0, 255, 1, 200, 0},
      {1, 124, 0, 100, 100}, {1, 131, 0, 100, 100}, {1, 255, 0, 128, 255}, {1, 255, 0, 100, 200},
      {1, 0, 0, 100, 0},     {2, 0, 0, 100, 100},   {2, 0, 1, 100, 0},
  };
  FeedChannelInput({0});
  for (const Case& c : cases) {
    Store8(kSettingGmMode, c.mode);
    Store8(kSettingBlackoutActive, c.blackout);
    GrandMasterLevel = c.fader;
    MixLevel(0, c.in);
    EXPECT_EQ(Dmx(0), c.out) << +c.mode << " " << +c.fader << " " << +c.blackout << " " << +c.in;
  }
}

TEST_F(OutputTest, ChannelsBeyondTheGrandMastersCountAreNeverDimmed) {
  // With two channels under the grand master, blackout darkens outputs 0 and 1 while the third
  // channel keeps its 200.
  Store16(kSettingChannelsUnderGm, 2);
  FeedChannelInput({200, 200, 200});
  Store8(kSettingBlackoutActive, 1);
  PostInput(kApplyShapesEvent, 0);
  RunUntilIdle();
  EXPECT_EQ(Dmx(0), 0);
  EXPECT_EQ(Dmx(1), 0);
  EXPECT_EQ(Dmx(2), 200);
}

TEST_F(OutputTest, TheFrameIsBuiltOncePerChangeAndNeverOnIdleTicks) {
  ClearDispatched();
  AdvanceTicks(40);
  EXPECT_EQ(Builds(), 0u);

  ClearDispatched();
  // All six requests are waiting before any of them is handled, so a single build has to cover
  // them.
  for (int i = 0; i < 5; ++i) PostInput(kRebuildMixEvent, 0);  // requests merge
  PostInput(kApplyShapesEvent, 0);
  RunUntilIdle();
  EXPECT_EQ(Builds(), 1u);
}

TEST_F(OutputTest, DmxInputWinsAChannelOnlyAboveItsLevelAndNotAtLevelZero) {
  FeedChannelInput({90, 0});
  // The second word of a mix cell names the owner of its level.
  EXPECT_EQ(Load16(MixCellOffset(0) + 2), kMixOwnerDmxInput);
  EXPECT_EQ(Dmx(0), 90);
  EXPECT_EQ(Load16(MixCellOffset(1) + 2), kMixOwnerNone);  // 0 is not above 0

  // With this level at 0 the input's 90 no longer counts. The rebuild is posted by hand so that
  // the change reaches the frame.
  Store8(kDmxInSmLevelOffset, 0);
  PostInput(kRebuildMixEvent, 0);
  RunUntilIdle();
  EXPECT_EQ(Dmx(0), 0);
}

TEST_F(OutputTest, FixtureInputSetsTheBytesItIsPatchedTo) {
  // Line 1 of the input is read by the patch of line 1: the head sits at outputs 300..304.
  Store8(kSettingDmxInStatus, 0);
  Store8(kSettingDmxInMode, 6);
  Store16(kSettingDmxInPermitted, 512);
  std::memset(HardwareBlock.dmxInput, 0, sizeof HardwareBlock.dmxInput);
  HardwareBlock.dmxInput[kHeadOutput] = 0x77;
  // Output 301 between the two set bytes stays 0 in the input. The pan's home has 0x12 there, so
  // reading 0 afterwards proves that the input replaces the fixture's value instead of the higher
  // one winning.
  HardwareBlock.dmxInput[kHeadOutput + 2] = 0x05;
  HardwareBlock.newInput = 1;
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(kHeadOutput), 0x77);
  EXPECT_EQ(Dmx(kHeadOutput + 1), 0);  // coarse pan now the input's: 0
  EXPECT_EQ(Dmx(kHeadOutput + 2), 0x05);
  EXPECT_EQ(Load16(MixCellOffset(Cell(kHead, 1)) + 2), kMixOwnerDmxInput);
}

TEST_F(OutputTest, InputMergesIntoALineAfterThePatch) {
  Store8(kSettingDmxInStatus, 0);
  // In this mode the input's first three bytes land on outputs 512 to 514, scaled by the level of
  // 128, so 255 arrives as 128. Output 0 stays dark because the channels take no part.
  Store8(kSettingDmxInMode, 2);
  Store16(kSettingDmxInPermitted, 3);
  Store8(kDmxInSmLevelOffset, 128);
  HardwareBlock.dmxInput[0] = 255;
  HardwareBlock.dmxInput[2] = 10;
  HardwareBlock.newInput = 1;
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(512), 128);
  EXPECT_EQ(Dmx(514), ScaleLevel(10, 128));
  EXPECT_EQ(Dmx(0), 0);
}

TEST_F(OutputTest, AHeldAttributeSurvivesARestartThatContinuesTheShow) {
  MixLevel(Cell(kHead, 1), 0x4321);
  // Nothing drives the pan, so the rebuild has to hold 0x4321 before the show is closed.
  PostInput(kRebuildMixEvent, 0);
  RunUntilIdle();
  ExitConsole();

  ResetProcessState();
  // Passing true continues the stored show. Had the pan been lost, its home would show as 0x12 and
  // 0x34 instead.
  StartConsole(true);
  RunUntilIdle();
  EXPECT_EQ(Dmx(kHeadOutput + 1), 0x43);
  EXPECT_EQ(Dmx(kHeadOutput + 2), 0x21);
}

TEST_F(OutputTest, AUserCurveAndTheCurveWordComeBackWithAContinuedShow) {
  // The curve screen edits the working curve and keeps the show's copy and its word.
  for (u32 in = 0; in < 256; ++in) {
    GetCurveTable(8)[in] = static_cast<u8>(in / 2);
    // User curves start at number 6, so curve 8 is the third stored copy, two curve sizes in. Both
    // copies halve the level, which turns 200 into 100.
    Store8(kUserCurvesOffset + 2 * kOutputCurveSize + in, static_cast<u8>(in / 2));
  }
  Store16(kCurveEditorWordOffset, 1);  // "Hard"
  SetPatchField(0, 8, kPatchFieldCurve);
  FeedChannelInput({200});
  EXPECT_EQ(Dmx(0), 100);
  ExitConsole();

  ResetProcessState();
  StartConsole(true);
  RunUntilIdle();
  EXPECT_EQ(GetCurveTable(8)[200], 100);
  EXPECT_EQ(Mem16(kCurveEditorWordOffset), 1);
  FeedChannelInput({200});
  EXPECT_EQ(Dmx(0), 100);
}

TEST_F(OutputTest, AReaderOnAnotherThreadNeverSeesHalfOfOneFrame) {
  Store8(kSettingDmxInStatus, 0);
  Store8(kSettingDmxInMode, 1);
  Store16(kSettingDmxInPermitted, 512);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    u8 frame[kDmxOutputFrameSize];
    while (!done.load()) {
      CopyPublishedDmxFrame(frame);
      // Only outputs below the head are compared, since the head's own bytes hold other values.
      // Below it each byte carries the same input level, so two different levels in one copy mean
      // parts of two frames.
      for (u32 i = 1; i < kHeadOutput; ++i) {
        if (frame[i] != frame[0]) {
          // A torn frame counts once, however many of its bytes differ.
          torn.fetch_add(1);
          break;
        }
      }
    }
  });
  for (int i = 0; i < 400; ++i) {
    // Passes alternate between all 0 and all 255, so neighbouring frames differ in every byte that
    // is compared.
    std::memset(HardwareBlock.dmxInput, i & 1 ? 255 : 0, kDmxLineSize);
    HardwareBlock.newInput = 1;
    AdvanceTicks(1);
  }
  // The reader loops until this is set, so it must come before the join.
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace zn
