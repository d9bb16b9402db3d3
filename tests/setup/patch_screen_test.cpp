// Screen 33 (setup items 01 and 02) as the operator works it: a second output for a channel
// with its limit and curve, channels moved and inserted, refused values, the panel of one
// channel, and the dimmer test on wheel 2.
#include <string>

#include "core/fixture_patch.h"
#include "core/level_math.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "setup/setup_services.h"
#include "support/hardware_screens_fixture.h"
#include "ui/messages.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

class PatchScreenTest : public test::HardwareScreensTest {
 protected:
  void Open(const char* item) {
    OpenItem(item);
    ASSERT_EQ(CurrentScreen(), kPatchScreen);
  }
  static bool MessageIs(u16 number) { return ScreenRow(1, 35).rfind(MessageText(number), 0) == 0; }
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
  void ChannelOneAt(const char* percent) {
    Keys("EXIT");
    if (std::string(percent) == "full") {
      ChannelOneAtFull();
    } else {
      SendFaderMessage(kAnalogGm, 255);
      AdvanceTicks(5);
      Keys(std::string("CHANNEL 1 @ ") + percent + " ENTER");
    }
    AdvanceTicks(4);
  }
};

// Output 5 fed by channel 1 at a limit of 50 % through curve 2, beside output 1.
TEST_F(PatchScreenTest, ASecondOutputFollowsItsChannelThroughLimitAndCurve) {
  Open("02");
  EXPECT_NE(ScreenRow(1, 0).find("Channels & Dimmers Patch"), std::string::npos);
  TypeValue("5");
  ASSERT_EQ(ScreenRow(1, 4 + 4).substr(55, 1), "5") << "the cursor went to output 5";
  Keys("RIGHT RIGHT RIGHT");
  TypeValue("1");
  Keys("LEFT LEFT");
  TypeValue("50");
  Keys("RIGHT");
  TypeValue("2");
  EXPECT_EQ(GetPatchField(4, 1), 0);
  EXPECT_EQ(GetPatchField(4, 3), PercentToLevel(50));
  EXPECT_EQ(GetPatchField(4, 4), 2);
  EXPECT_EQ(CountPatchedOutputs(0), 2u);
  const std::string row = ScreenRow(1, 8).substr(55, 25);
  EXPECT_EQ(row.substr(5, 2), "50") << row;
  EXPECT_EQ(row.substr(9, 3), "Sqr") << row;
  EXPECT_EQ(row.substr(13, 1), "1") << row;
  for (const char* percent : {"full", "5 0"}) {
    ChannelOneAt(percent);
    const u8 level = Dmx(0);
    ASSERT_GT(level, 0) << percent;
    EXPECT_EQ(Dmx(4), ScaleLevel(PercentToLevel(50), OutputCurves[kOutputCurveSize + level])) << percent;
    OpenItem("02");
  }
}

TEST_F(PatchScreenTest, ChannelsMovedInsertedAndRefused) {
  Open("01");
  Keys("RIGHT");
  TypeValue("10");
  EXPECT_EQ(FindPatchedOutput(0, 0), 9) << "the channel's first output moved";
  EXPECT_EQ(GetPatchField(0, 0), kPatchUnpatched);
  Keys("DOWN");
  Keys("INSERT INSERT");
  EXPECT_EQ(FindPatchedOutput(1, 0), 10);
  EXPECT_EQ(FindPatchedOutput(2, 0), 11);
  struct Case {
    const char* typed;
    u16 message;
  };
  EXPECT_EQ(IsPatchNumberTooLarge(1025), 1) << "refused while it is typed";
  EXPECT_EQ(IsPatchNumberTooLarge(1024), 0);
  for (const Case& c : {Case{"0", kMsgBadDimmerNumber}, Case{"10.2", kMsgBadDimmerNumber}}) {
    TypeValue(c.typed);
    EXPECT_TRUE(MessageIs(c.message)) << c.typed << ": " << ScreenRow(1, 35);
    Keys("C");
  }
  EXPECT_EQ(FindPatchedOutput(3, 0), 3) << "refused values change nothing";
  // In the address form 10.2 is address 10 of line 2.
  Store8(kSettingDmxAddressForm, 1);
  TypeValue("10.2");
  EXPECT_EQ(FindPatchedOutput(3, 0), 521);
  Keys("DELETE");
  EXPECT_EQ(CountPatchedOutputs(3), 0u);
}

// The screen's keys act on their press: a key released alone changes nothing, and MENU
// pressed again at once opens the main menu.
TEST_F(PatchScreenTest, KeysActOnTheirPressAndMenuAgainAtOnceOpensTheMainMenu) {
  Open("01");
  Keys("RIGHT");
  TypeValue("10");
  ASSERT_EQ(FindPatchedOutput(0, 0), 9);
  Keys("DOWN");
  for (const u8 key : {kKeyDelete, kKeyInsert, kKeyMenu, kKeyEnter, kKeyExit}) {
    AdvanceTicks(11);
    ReleaseKey(key);
    RunUntilIdle();
    EXPECT_EQ(CurrentScreen(), kPatchScreen) << int{key};
    EXPECT_EQ(FindPatchedOutput(0, 0), 9) << int{key};
    EXPECT_EQ(FindPatchedOutput(1, 0), 1) << int{key};
  }
  // The cursor is still on channel 2: DELETE pressed unpatches it there.
  AdvanceTicks(11);
  Keys("DELETE");
  EXPECT_EQ(CountPatchedOutputs(1), 0u);
  AdvanceTicks(11);
  Keys("MENU");
  EXPECT_EQ(CurrentScreen(), kPatchScreen);
  Keys("MENU");
  EXPECT_EQ(CurrentScreen(), kMainMenuScreen);
}

TEST_F(PatchScreenTest, ThePanelListsAChannelsOutputsAndTheDimmerTestRaisesOne) {
  Open("01");
  SetPatchField(700, 0, kPatchFieldTarget);
  Keys("RIGHT RIGHT ENTER");
  EXPECT_EQ(ScreenRow(1, 4).substr(16, 1), "1");
  EXPECT_EQ(ScreenRow(1, 4).substr(20, 1), "1");
  EXPECT_EQ(ScreenRow(1, 5).substr(20, 3), "701");
  Keys("EXIT");
  Keys("EXIT");
  Open("02");
  TypeValue("900");
  g_ScreenHooks.WheelHook2(100);
  AdvanceTicks(2);
  EXPECT_EQ(Dmx(899), 100) << "the dimmer test on an unpatched output";
  Keys("DOWN");
  AdvanceTicks(2);
  EXPECT_EQ(Dmx(899), 0) << "moving on ends the test there";
  Keys("EXIT");
  AdvanceTicks(2);
  EXPECT_NE(CurrentScreen(), kPatchScreen);
  EXPECT_EQ(Dmx(900), 0) << "leaving the screen ends the test";
}

// A click in the panel opens the panel of the channel it shows: on the dimmer list that is
// the channel of the cursor's output, and an unpatched output shows none, so the click there
// leaves the cursor on the dimmer list.
TEST_F(PatchScreenTest, APanelClickOnAnUnpatchedOutputKeepsTheDimmerList) {
  Open("02");
  TypeValue("900");
  ASSERT_EQ(GetPatchField(899, 0), kPatchUnpatched);
  Click(20, 5);
  EXPECT_NE(ScreenRow(1, 1).find("DIMMER TEST"), std::string::npos) << ScreenRow(1, 1);
  EXPECT_NE(ScreenRow(1, 1).find("Edit Dimmers"), std::string::npos) << ScreenRow(1, 1);
  Keys("DOWN");
  EXPECT_NE(ScreenRow(1, 1).find("901:"), std::string::npos) << "the cursor stayed on output 900";
  TypeValue("5");
  Click(20, 4);
  EXPECT_NE(ScreenRow(1, 1).find("CHANNEL TEST    5:"), std::string::npos) << ScreenRow(1, 1);
  EXPECT_EQ(ScreenRow(1, 4).substr(16, 1), "5");
}

// The list out of focus is drawn from its top, so a click on it picks the line it shows,
// however far the other list was scrolled.
TEST_F(PatchScreenTest, AClickOnTheOtherListPicksTheLineItShows) {
  Open("02");
  TypeValue("900");
  Click(5, 6);  // the channel list's third line
  EXPECT_NE(ScreenRow(1, 1).find("CHANNEL TEST    3:"), std::string::npos) << ScreenRow(1, 1);
  Keys("DOWN");
  EXPECT_NE(ScreenRow(1, 1).find("CHANNEL TEST    4:"), std::string::npos) << ScreenRow(1, 1);
  for (int i = 0; i < 40; ++i) Keys("DOWN");
  ASSERT_NE(ScreenRow(1, 1).find("CHANNEL TEST   44:"), std::string::npos) << ScreenRow(1, 1);
  Click(60, 5);  // the dimmer list's second line
  EXPECT_NE(ScreenRow(1, 1).find("DIMMER TEST 2:"), std::string::npos) << ScreenRow(1, 1);
  EXPECT_EQ(ScreenRow(1, 4).substr(55, 2), "1 ") << "the dimmer list stays where it was drawn";
}

}  // namespace
}  // namespace zn
