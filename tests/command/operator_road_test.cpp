// The operator's road from the keys to the light: commands typed on the console keys and
// the PC keyboard reach the Editor, and the output pipeline carries the Editor's levels
// through the default patch into the DMX frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/key_handlers.h"
#include "command/wheel_page.h"
#include "command_test_support.h"
#include "core/fixture_patch.h"
#include "core/level_math.h"
#include "core/patch_table.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "engine/wheel_page.h"
#include "frontend/panel_side.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::EditorText;

constexpr u32 kHeadOutput = 100;  // fixture 1's first DMX output, behind the 48 channels
constexpr u32 kPanCoarse = 1;
constexpr u32 kPanFine = 2;
constexpr u32 kControlByte = 7;

class OperatorRoadTest : public test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    ASSERT_EQ(PatchFixtureOutputs(0, kHeadOutput, 0), kPatchFixtureDone);
    // The grand master fader up, as the operator pushes it on the panel.
    SendFaderMessage(kAnalogGm, 255);
    AdvanceTicks(40);
    RunUntilIdle();
    rest_.assign(GetDmxOutputFrame(), GetDmxOutputFrame() + kDmxOutputFrameSize);
    for (u32 o = 0; o < kUsedChannels; ++o) ASSERT_EQ(rest_[o], 0) << o;
  }
  // Keys by name, apart so that no two presses of one key pair into a second-level press.
  void Type(std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
      TapKey(key);
      AdvanceTicks(11);
    }
    RunUntilIdle();
  }
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
  // Outputs [first, end) whose byte is not what it was at rest (every channel dark, the
  // fixtures' attributes at home), as "output=byte" text.
  std::string ChangedOutputs(u32 first, u32 end) const {
    std::string text;
    for (u32 o = first; o < end; ++o) {
      if (Dmx(o) != rest_[o]) text += std::to_string(o) + "=" + std::to_string(Dmx(o)) + " ";
    }
    return text;
  }
  std::vector<u8> rest_;
};

TEST_F(OperatorRoadTest, AChannelRangeAtFiftyPercentLightsItsOutputsAndNoOthers) {
  Type({"CHANNEL", "1", "THRU", "5", "@", "5"});
  EXPECT_EQ(ChangedOutputs(0, kDmxOutputFrameSize), "") << "the level is not typed yet";
  Type({"0", "ENTER"});
  const u8 half = PercentToLevel(50);
  EXPECT_EQ(EditorText(), "ch 1-5 1-5@" + std::to_string(half));
  // The default patch sends channel n to output n, and its curve keeps the level.
  for (u32 o = 0; o < 5; ++o) EXPECT_EQ(Dmx(o), half) << o;
  EXPECT_EQ(ChangedOutputs(5, kDmxOutputFrameSize), "");
}

TEST_F(OperatorRoadTest, TheSecondLevelAtIsFull) {
  TapKey("CHANNEL");
  AdvanceTicks(11);
  TapKey("1");
  AdvanceTicks(11);
  TapKey("@");
  AdvanceTicks(2);
  TapKey("@");  // within ten ticks: FF
  AdvanceTicks(11);
  Type({"ENTER"});
  EXPECT_EQ(EditorText(), "ch 1 1@255");
  EXPECT_EQ(Dmx(0), 255);
  EXPECT_EQ(ChangedOutputs(1, kDmxOutputFrameSize), "");
}

TEST_F(OperatorRoadTest, AFixtureLevelAndItsPositionReachTheFixturesBytes) {
  Type({"FIXTURE", "1", "@", "5", "0"});
  const EditorValue intensity = test::EntryOfFixture(1, 0);
  EXPECT_EQ(intensity.value, PercentToLevel(50) * 256u);
  EXPECT_EQ(Dmx(kHeadOutput), PercentToLevel(50));
  // POS ENTER takes pan and tilt in at their home; a fine byte carries the low half.
  Type({"POS", "ENTER"});
  EXPECT_EQ(test::EntryOfFixture(1, 1).value, 0x8000);
  EXPECT_EQ(Dmx(kHeadOutput + kPanCoarse), 0x80);
  EXPECT_EQ(Dmx(kHeadOutput + kPanFine), 0x00);
  // The trackball's fine mode moves pan by 8 a step: the fine byte alone changes.
  ChangeWheelModeFlags(kWheelFine | kWheelCoarse, kWheelFine);
  EXPECT_EQ(WheelModeFlags & kWheelResolution, kWheelFine);
  MovePositionWheel(1, 3);
  RunUntilIdle();
  EXPECT_EQ(test::EntryOfFixture(1, 1).value, 0x8000 + 24);
  EXPECT_EQ(Dmx(kHeadOutput + kPanCoarse), 0x80);
  EXPECT_EQ(Dmx(kHeadOutput + kPanFine), 24);
  EXPECT_EQ(ChangedOutputs(0, kUsedChannels), "") << "no channel lit";
}

TEST_F(OperatorRoadTest, TheLampControlReachesTheFixturesControlByte) {
  Type({"FIXTURE", "1", "ENTER", "PARAM", "9", "1"});
  EXPECT_EQ(Dmx(kHeadOutput + kControlByte), 200) << "the type's first control, value 200";
}

TEST_F(OperatorRoadTest, BlindEditsNeverReachTheFrame) {
  Type({"BLIND"});
  ASSERT_TRUE(IsBlind());
  Type({"CHANNEL", "1", "THRU", "3", "@", "5", "0", "ENTER"});
  Type({"FIXTURE", "1", "@", "7", "0", "ENTER"});
  EXPECT_EQ(EditorText(), "1-3@128 | fx 1 1.0=45824") << "the Blind buffer took the edits";
  EXPECT_EQ(ChangedOutputs(0, kDmxOutputFrameSize), "");
  Type({"BLIND"});
  ASSERT_FALSE(IsBlind());
  EXPECT_EQ(EditorText(), "") << "the live Editor never saw them";
  EXPECT_EQ(ChangedOutputs(0, kDmxOutputFrameSize), "");
}

TEST_F(OperatorRoadTest, ThePcKeyboardDrivesTheSameRoad) {
  TypePcText("+2*4");
  TypePcControl('\r');
  TypePcText("/50");
  RunUntilIdle();
  const u8 half = PercentToLevel(50);
  EXPECT_EQ(EditorText(), "ch 2-4 2-4@" + std::to_string(half));
  EXPECT_EQ(ChangedOutputs(0, kDmxOutputFrameSize),
            "1=" + std::to_string(half) + " 2=" + std::to_string(half) + " 3=" + std::to_string(half) + " ");
}

}  // namespace
}  // namespace zn
