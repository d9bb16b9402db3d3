// The channel output screen as the operator reaches it: levels typed on the console keys
// come out of the Editor into the rows in the Editor's colours, and the page keys and the
// further monitors carry the typed channels with them.
#include <gtest/gtest.h>

#include <string>

#include "command/command_test_support.h"
#include "core/keys.h"
#include "core/level_math.h"
#include "core/redraw.h"
#include "core/screen_manager.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "frontend/panel_side.h"
#include "setup/setup_services.h"
#include "screens/channel_display.h"

namespace zn {
namespace {

constexpr u8 kBody = 0xF0;
constexpr u8 kEditorSelected = 0xCF;
constexpr u8 kEditorHeld = 0x4F;
constexpr u8 kNoValue = 0xF7;

class TypedChannelsScreenTest : public test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    SendFaderMessage(kAnalogGm, 255);
    AdvanceTicks(40);
    RunUntilIdle();
  }
  static void Monitors(u8 monitors, u8 pagesPerStep) {
    g_AvailableMonitors = 4;  // a console that drives four monitors
    Store8(kSettingMonitorCount, monitors);
    Store8(kSettingBaseScreens, 1);
    Store8(kSettingAuxFixtureMonitors, 0);
    Store8(kSettingFreeMonitors, pagesPerStep);
  }
  static void Channels(u32 count) {
    Store32(kSettingChannelCount, count);
    BuildUsedChannelList();
    LayoutChannelRows();
  }
  static void ShowOutputScreen(i16 page) {
    SetScreen(kMastersBaseScreen, 0);
    CurrentChannelPage = page;
    RedrawScreens(kRedrawAll);
  }
  void Type(std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
      TapKey(key);
      AdvanceTicks(11);
    }
    RunUntilIdle();
  }
};

TEST_F(TypedChannelsScreenTest, ATypedRangeAtFiftyShowsInTheEditorsColours) {
  Monitors(1, 1);
  LayoutChannelRows();
  ShowOutputScreen(1);
  // Channel 7 holds a level the Editor was given before.
  SelectChannels(7, 7);
  SetSelectionLevel(PercentToLevel(90) * 256);
  DeselectChannels(7, 7);
  RunUntilIdle();
  Type({"CHANNEL", "1", "THRU", "5", "@", "5", "0", "ENTER"});
  ASSERT_EQ(test::EditorText(), "ch 1-5 1-5@" + std::to_string(PercentToLevel(50)) + " 7@" +
                                    std::to_string(PercentToLevel(90)));
  EXPECT_EQ(ScreenRow(1, 5).substr(0, 32), " 50  50  50  50  50      90     ");
  for (u32 c = 0; c < 5; ++c) {
    EXPECT_EQ(ScreenAttr(1, 4, 4 * c + 1), kEditorSelected) << c;
    EXPECT_EQ(ScreenAttr(1, 5, 4 * c + 1), kBody) << c;  // not scaled
  }
  EXPECT_EQ(ScreenAttr(1, 4, 25), kEditorHeld);  // channel 7: its level kept, not selected
  EXPECT_EQ(ScreenAttr(1, 4, 0), kBody);
  EXPECT_EQ(ScreenAttr(1, 4, 21), kNoValue);  // channel 6: used, no value
  // Channels 41..48 are used, 49..60 are not: their cells stay empty.
  EXPECT_EQ(ScreenRow(1, 8).substr(0, 4), " 41 ");
  EXPECT_EQ(ScreenRow(1, 8).substr(28, 4), " 48 ");
  EXPECT_EQ(ScreenRow(1, 8).substr(32, 48), std::string(48, ' '));
}

// Three monitors stepping two pages at a time: the second and third show consecutive pages
// from the current one, and the page keys bring the typed channels onto them.
TEST_F(TypedChannelsScreenTest, PageKeysBringTypedChannelsOntoTheMonitors) {
  Channels(1000);  // pages 1..4 of 300 channels
  Monitors(3, 2);
  ShowOutputScreen(1);
  // Selecting the channels brings their page up.
  Type({"CHANNEL", "6", "0", "1", "THRU", "6", "0", "5", "@", "5", "0", "ENTER"});
  ASSERT_EQ(CurrentChannelPage, 3);
  EXPECT_EQ(ScreenRow(2, 4).substr(1, 3), "601");
  EXPECT_EQ(ScreenRow(2, 5).substr(0, 24), " 50  50  50  50  50     ");
  for (u32 c = 0; c < 5; ++c) EXPECT_EQ(ScreenAttr(2, 4, 4 * c + 1), kEditorSelected) << c;
  EXPECT_EQ(ScreenAttr(2, 4, 21), kNoValue);
  EXPECT_EQ(ScreenRow(3, 4).substr(1, 3), "901");
  EXPECT_EQ(ScreenRow(3, 5).substr(0, 24), std::string(24, ' '));
  // Two pages on from page 3 there is none: the keys wrap to the lowest page and back.
  TapKey(kKeyDown);
  RunUntilIdle();
  ASSERT_EQ(CurrentChannelPage, 1);
  EXPECT_EQ(ScreenRow(2, 4).substr(1, 3), "1  ");
  EXPECT_EQ(ScreenRow(3, 4).substr(1, 3), "301");
  EXPECT_EQ(ScreenRow(2, 5).substr(0, 24), std::string(24, ' '));
  TapKey(kKeyUp);
  RunUntilIdle();
  // Up from the lowest: the last step, whose two pages are the map's last.
  EXPECT_EQ(CurrentChannelPage, 3);
  EXPECT_EQ(ScreenRow(2, 4).substr(1, 3), "601");
  EXPECT_EQ(ScreenRow(3, 4).substr(1, 3), "901");
}

}  // namespace
}  // namespace zn
