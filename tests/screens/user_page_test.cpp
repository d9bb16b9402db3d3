#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/arena.h"
#include "core/keys.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "support/console_fixture.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

class UserPageScreenTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
    TapKey(kKeyUserPage);
    ASSERT_EQ(CurrentScreen(), kUserPageScreen);
  }
  static void SetCursor(u16 row, u16 column) {
    Store16(kSettingUserPageCursorRow, row);
    Store16(kSettingUserPageCursorColumn, column);
  }
  static std::pair<u16, u16> Cursor() {
    return {Load16(kSettingUserPageCursorRow), Load16(kSettingUserPageCursorColumn)};
  }
};

TEST_F(UserPageScreenTest, TheArrowsWrapRoundThePage) {
  struct Case {
    std::pair<u16, u16> from;
    u8 key;
    std::pair<u16, u16> to;
  };
  const Case cases[] = {
      {{32, 79}, kKeyRight, {0, 0}},  {{0, 0}, kKeyLeft, {32, 79}},  {{3, 79}, kKeyRight, {4, 0}},
      {{3, 0}, kKeyLeft, {2, 79}},    {{0, 5}, kKeyUp, {32, 5}},     {{32, 5}, kKeyDown, {0, 5}},
      {{7, 7}, kKeyDown, {8, 7}},     {{7, 7}, kKeyUp, {6, 7}},
  };
  for (const Case& c : cases) {
    SetCursor(c.from.first, c.from.second);
    TapKey(c.key);
    EXPECT_EQ(Cursor(), c.to) << c.from.first << "," << c.from.second << " key " << int{c.key};
    EXPECT_EQ(ScreenAttr(1, c.to.first + 1u, c.to.second), 0x4F) << "the cursor cell";
  }
}

TEST_F(UserPageScreenTest, TextTypedOnThePcKeyboardShowsAtTheCursor) {
  SetCursor(4, 10);
  TypePcText("Hi");
  EXPECT_EQ(ScreenRow(1, 0).substr(0, 5), "@User");
  EXPECT_EQ(ScreenRow(1, 5).substr(10, 2), "Hi");
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{4, 12}));
  EXPECT_EQ(ScreenAttr(1, 5, 12), 0x4F);
  EXPECT_EQ(CurrentScreen(), kUserPageScreen) << "letters are the page's, not keys";
  // A click on a page row puts the cursor there; the title row is not the page.
  MoveMouse(7, 9);
  MouseButtons(1);
  MouseButtons(0);
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{8, 7}));
  MoveMouse(3, 0);
  MouseButtons(1);
  MouseButtons(0);
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{8, 7}));
}

TEST_F(UserPageScreenTest, AnEmptiedPageSetsThePageEmptyFlagWhenLeft) {
  TypePcText("x");
  EXPECT_EQ(UserPageEmpty, 0);
  Store8(kUserPageOffset, 0);  // the page emptied behind the flag's back
  TapKey(kKeyExit);
  EXPECT_NE(CurrentScreen(), kUserPageScreen);
  EXPECT_EQ(UserPageEmpty, 1);
  TapKey(kKeyUserPage);
  TypePcText("y");
  TapKey(kKeyExit);
  EXPECT_EQ(UserPageEmpty, 0) << "a page with text keeps the flag off";
}

// A cursor that a snapshot brought out of the page is pulled back in when the console
// continues, and until then every use reads it within the page: nothing behind the page
// is written.
TEST_F(UserPageScreenTest, ACursorOffThePageNeverWritesBehindIt) {
  const u32 behind = kUserPageOffset + kUserPageSize + 4;  // the settings after the cursor
  const u8 before = Mem8(behind);
  SetCursor(0x7FFF, 0xFFFF);
  TypePcText("z");
  EXPECT_EQ(Mem8(kUserPageOffset + kUserPageSize - 1), 'z');
  EXPECT_EQ(Mem8(behind), before);
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{0, 0})) << "past the last cell: the first";
  TapKey(kKeyDown);
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{1, 0}));

  SetCursor(40, 200);
  ExitConsole();
  ResetProcessState();
  StartConsole(true);
  RunUntilIdle();
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{32, 79}));
}

}  // namespace
}  // namespace zn
