// Screen 47 as the operator works it: HELP from a screen with a half-typed command, the
// general pages turned, a key's page, topic numbers, and EXIT back with the command; the
// text's TABs, highlight and long lines.
#include <string>
#include <vector>

#include "command/command_line.h"
#include "core/keys.h"
#include "core/messages.h"
#include "core/screen_manager.h"
#include "core/text_screen.h"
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
  TapKeys("EXIT");
  EXPECT_EQ(CurrentScreen(), caller);
  i32 typed = 0;
  ASSERT_NE(ReadNumberToken(nullptr, &typed), 0);
  EXPECT_EQ(typed, 120) << "the half-typed command is back";
  // Menu item 69; a topic above 12 leaves help.
  OpenItem("6 9", kHelpScreen);
  EXPECT_TRUE(OnPage(0));
  TapKeys("2 0");
  EXPECT_NE(CurrentScreen(), kHelpScreen);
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
