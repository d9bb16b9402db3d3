// NEXT, PREV and TEST through the panel: bare numbers step through the used channels,
// object numbers through the stored cues, other numbers count themselves, CHANNEL and
// FIXTURE NEXT step within the Editor, and TEST on an empty line tests the next channel.
#include <gtest/gtest.h>

#include <string>

#include "command/command_line.h"
#include "command_test_support.h"
#include "core/cues.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "engine/used_channels.h"
#include "frontend/panel_side.h"

namespace zn {
namespace {

using test::LineText;

// Types key sequences on the scripted console and compares the resulting command line with the
// line that the expected keys give when typed on their own, so the exact spelling of the line is
// not fixed here. Typed resets the line before and after it works, so expected texts have to be
// taken before the keys under test. Channels, cues and Editor contents that the steps move through
// are set up first in each test.
class SteppingKeysTest : public test::CommandFixture {
 protected:
  // The gap comes after the whole string, so the first key of the next call is not read as the
  // second half of a double press.
  void Type(const std::string& keys) {
    TapKeys(keys);
    AdvanceTicks(kGap);
  }
  // The line as the keys would type it on a fresh line.
  std::string Typed(const std::string& keys) {
    ResetCommandLine();
    Type(keys);
    const std::string text = LineText();
    ResetCommandLine();
    // An empty expectation would also match a line on which the tested keys did nothing.
    EXPECT_NE(text, "");
    return text;
  }
  // Callers give channel numbers from 1, the list holds them from 0: {2, 5, 9} adds 1, 4 and 8.
  // Setting the count to zero first drops the earlier entries.
  static void UseChannels(std::initializer_list<u32> channels) {
    UsedChannelList.count = 0;
    for (const u32 c : channels) AddUsedChannel(c - 1);
  }
  // Numbers are in tenths, so 55 is the cue typed as CUE 5 . 5.
  static void StoreCues(std::initializer_list<u16> numbers) {
    for (const u16 n : numbers) {
      ScratchLevelImage image;
      ASSERT_TRUE(image);
      ASSERT_TRUE(StoreCue(n, image.offset(), 0));
    }
  }
  static constexpr unsigned kGap = 11;
};

TEST_F(SteppingKeysTest, ABareNumberStepsThroughTheUsedChannelsAndWraps) {
  UseChannels({2, 5, 9});
  const std::string nine = Typed("9");
  const std::string two = Typed("2");
  const std::string five = Typed("5");
  Type("5 NEXT");
  EXPECT_EQ(LineText(), nine);
  Type("NEXT");
  EXPECT_EQ(LineText(), two);
  Type("PREV");
  EXPECT_EQ(LineText(), nine);
  Type("PREV");
  EXPECT_EQ(LineText(), five);
}

TEST_F(SteppingKeysTest, ACueNumberStepsThroughTheStoredCuesAndWraps) {
  StoreCues({50, 55, 80});
  struct Case {
    const char* keys;
    const char* expected;
  };
  // The last row starts from cue 6, which is not stored: PREV goes to the nearest stored cue below
  // it, 5.5.
  const Case cases[] = {
      {"CUE 5 NEXT", "CUE 5 . 5"}, {"CUE 8 NEXT", "CUE 5"},   {"CUE 5 . 5 NEXT", "CUE 8"},
      {"CUE 5 PREV", "CUE 8"},     {"CUE 8 PREV", "CUE 5 . 5"}, {"CUE 6 PREV", "CUE 5 . 5"},
  };
  for (const Case& c : cases) {
    const std::string expected = Typed(c.expected);
    Type(c.keys);
    EXPECT_EQ(LineText(), expected) << c.keys;
    ResetCommandLine();
  }
}

TEST_F(SteppingKeysTest, OtherNumbersCountThemselvesAndWrapAt2000) {
  struct Case {
    const char* keys;
    const char* expected;
  };
  // No page or effect is stored here, so these steps are plain counting: 2000 goes on to 1, and 1
  // goes back to 2000.
  const Case cases[] = {
      {"PAGE 2 0 0 0 NEXT", "PAGE 1"},
      {"PAGE 1 PREV", "PAGE 2 0 0 0"},
      {"EFFECT 7 NEXT", "EFFECT 8"},
      {"EFFECT 7 PREV", "EFFECT 6"},
      {"EFFECT 1 PREV", "EFFECT 2 0 0 0"},
  };
  for (const Case& c : cases) {
    const std::string expected = Typed(c.expected);
    Type(c.keys);
    EXPECT_EQ(LineText(), expected) << c.keys;
    ResetCommandLine();
  }
}

TEST_F(SteppingKeysTest, ChannelNextStepsWithinTheEditorsChannels) {
  Type("CHANNEL 3 @ 5 0");
  Type("CHANNEL 7 @ 5 0");
  // Only the line is cleared; channels 3 and 7 stay in the Editor for the steps below.
  ResetCommandLine();
  const std::string three = Typed("3");
  const std::string seven = Typed("7");
  StepItem = 0;
  Type("CHANNEL NEXT");
  EXPECT_EQ(StepWithinSelection, 1);
  EXPECT_EQ(LineText(), three);
  Type("CHANNEL NEXT");
  EXPECT_EQ(LineText(), seven);
  Type("CHANNEL NEXT");
  EXPECT_EQ(LineText(), three) << "wraps within the Editor";
}

TEST_F(SteppingKeysTest, FixtureNextWithNoFixtureInTheEditorDoesNothing) {
  Type("FIXTURE NEXT");
  EXPECT_EQ(LineText(), "");
  EXPECT_EQ(NumberObject, kTokenFixture);
}

TEST_F(SteppingKeysTest, TestOnAnEmptyLineTestsTheNextChannelOverTheDefaultFade) {
  SendFaderMessage(kAnalogGm, 255);
  AdvanceTicks(40);
  // This really tests channel 1, so the Editor is cleared and 40 ticks pass before the output is
  // expected back at 0.
  const std::string expected = Typed("1 TEST");
  ClearEditor(0);
  AdvanceTicks(40);
  ASSERT_EQ(GetDmxOutputFrame()[0], 0);
  StepItem = 0;
  Type("TEST");
  EXPECT_EQ(LineText(), expected);
  const u32 fadeTicks = EditorTime() * 2u;  // tenths of a second in 50 ms ticks
  ASSERT_GT(fadeTicks, 4u) << "a default fade to watch";
  // Type has already let its 11 ticks pass, so this reads the output part of the way into the
  // fade.
  const u8 early = GetDmxOutputFrame()[0];
  EXPECT_LT(early, 255) << "the level fades in";
  AdvanceTicks(fadeTicks + 4);
  EXPECT_EQ(GetDmxOutputFrame()[0], 255);
  // The stepped item is held in tenths, so channel 1 reads as 10.
  EXPECT_EQ(StepItem, 10);
}

}  // namespace
}  // namespace zn
