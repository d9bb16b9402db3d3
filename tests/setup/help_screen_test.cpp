// Screen 47 as the operator works it: HELP from a screen with a half-typed command, the
// general pages turned, a key's page, topic numbers, and EXIT back with the command; the
// text's TABs, highlight and long lines.
#include <string>
#include <vector>

#include "command/command_line.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "engine/masters.h"
#include "core/keys.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"
#include "setup/help_screen.h"
#include "setup/setup_screen_fixture.h"

namespace zn {
namespace {

class HelpScreenTest : public test::SetupScreenFixture {
 protected:
  void SetUp() override {
    SetupScreenFixture::SetUp();
    // 62 pages whose first line names the page; page 0 also holds a TAB, a highlight and
    // a line longer than the screen.
    std::string help;
    for (int page = 0; page < 62; ++page) {
      help += "Page " + std::to_string(page) + "\n";
      u32 lines = 1;
      if (page == 0) {
        help += "\tT\xC0H\xC0x\n" + std::string(100, 'L') + "\n";
        lines += 2;
      }
      for (; lines < 34; ++lines) help += "\n";
    }
    std::vector<u8> file;
    auto text = [&](const std::string& s) {
      file.insert(file.end(), s.begin(), s.end());
      file.push_back(0);
    };
    text("English");
    auto record = [&](u16 number, const std::string& s) {
      file.push_back(static_cast<u8>(number));
      file.push_back(static_cast<u8>(number >> 8));
      file.push_back(0);
      file.push_back(0);
      text(s);
    };
    record(kMsgHelpText, help);
    record(1000, "");
    ParseMessageFile(file.data(), file.size());
  }
  // EXIT from help: the calling screen with its half-typed "1 2" back.
  void ExitBackTo(u8 caller) {
    TapKeys("EXIT");
    EXPECT_EQ(CurrentScreen(), caller);
    i32 typed = 0;
    ASSERT_NE(ReadNumberToken(nullptr, &typed), 0);
    EXPECT_EQ(typed, 120) << "the half-typed command is back";
  }
  static std::string Row(u32 row) { return ScreenRow(1, row); }
  static bool OnPage(int page) { return Row(0).rfind("Page " + std::to_string(page) + " ", 0) == 0; }
};

TEST_F(HelpScreenTest, PagesTurnKeysShowTheirPageAndExitBringsTheCommandBack) {
  const u8 caller = CurrentScreen();
  TapKeys("1 2 HELP");
  ASSERT_EQ(CurrentScreen(), kHelpScreen);
  EXPECT_TRUE(OnPage(0)) << Row(0);
  for (int i = 0; i < 19; ++i) TapKeys("DOWN");
  EXPECT_TRUE(OnPage(19));
  TapKeys("DOWN");
  EXPECT_TRUE(OnPage(0)) << "20 pages round";
  TapKeys("UP");
  EXPECT_TRUE(OnPage(19));
  TapKeys("GO");
  EXPECT_TRUE(OnPage(61)) << Row(0);
  TapKeys("DOWN");
  EXPECT_TRUE(OnPage(61)) << "a key's page does not turn";
  TapKeys("C");
  EXPECT_TRUE(OnPage(21));
  TapKeys("0 3");
  EXPECT_TRUE(OnPage(5)) << "topic 3";
  ExitBackTo(caller);
  // Menu item 69; a topic above 12 leaves help.
  OpenItem("6 9", kHelpScreen);
  EXPECT_TRUE(OnPage(0));
  TapKeys("2 0");
  EXPECT_NE(CurrentScreen(), kHelpScreen);
}

TEST_F(HelpScreenTest, AFlashKeyShowsTheMastersPageAndPlaysNothing) {
  constexpr u8 kMaster = 4;
  {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    Store16(CellAt(image.offset(), 0) + kCellValueField, 255);
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
    ASSERT_TRUE(StoreGroup(7, image.offset(), 0));
  }
  ASSERT_TRUE(AssignMasterGroup(kMaster, kAssignGroup, 7));
  Store8(kOptionSmKeyMode, 0);  // a flash key starts and stops its master
  const u32 go = MasterOffset(kMaster) + kMasterGoField;
  auto flash = [&](u8 value) {
    PostInput(static_cast<u16>(kFlashEventBase + kMaster), value);
    RunUntilIdle();
  };
  const u8 caller = CurrentScreen();
  flash(1);
  flash(0);
  ASSERT_EQ(Mem8(go), 1) << "away from help the flash key plays its master";
  TapKeys("1 2 HELP");
  ASSERT_EQ(CurrentScreen(), kHelpScreen);
  flash(1);
  EXPECT_TRUE(OnPage(60)) << Row(0);
  EXPECT_EQ(HelpState.context, kMaster);
  flash(0);
  EXPECT_EQ(Mem8(go), 1) << "the master plays on as it was";
  TapKeys("DOWN");
  EXPECT_TRUE(OnPage(60)) << "the masters' page does not turn";
  TapKeys("GO");
  EXPECT_TRUE(OnPage(61)) << "a console key's page after it";
  ExitBackTo(caller);
}

TEST_F(HelpScreenTest, TabsAndHighlightAreExpandedAndLongLinesCut) {
  TapKeys("HELP");
  ASSERT_EQ(CurrentScreen(), kHelpScreen);
  EXPECT_EQ(Row(1).substr(0, 11), "        THx");
  EXPECT_NE(ScreenAttr(1, 1, 9), ScreenAttr(1, 1, 8)) << "H is highlighted";
  EXPECT_EQ(ScreenAttr(1, 1, 10), ScreenAttr(1, 1, 8));
  EXPECT_EQ(Row(2), std::string(79, 'L') + " ") << "cut at column 79";
  EXPECT_EQ(Row(3), std::string(80, ' '));
}

}  // namespace
}  // namespace zn
