/*
 * Drives the shared setup-screen behaviour through a stand-alone test screen that SetUp registers
 * in ScreenTable. Key presses and clicks reach the routines installed for it, which count their
 * calls in g_Log and answer with the apply result the test chose. The tests then compare those
 * counts with SetupCursor, the current screen and the drawn text. The log and the cursor are
 * globals, so the order matters: clear the log, choose the answer, place the cursor, then press.
 */
#include "ui/setup_pattern.h"

#include <utility>
#include <vector>

#include "command/key_handlers.h"
#include "command/key_table.h"
#include "core/message_numbers.h"
#include "setup/main_menu.h"
#include "support/console_fixture.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

// A small setup screen of four rows in two columns, drawn at screen rows 3 to 6 and split
// at column 40, with a command menu; its apply answers what the test says.
constexpr u8 kTestScreen = 31;
constexpr i16 kTestRows = 4;

// applyResult is the input and the three counters are the output. Assigning a fresh value resets
// both, so an answer must be set after the log is cleared, not before.
struct TestScreenLog {
  u8 applyResult = kApplyNothingTyped;
  int applies = 0;
  int finishes = 0;
  int draws = 0;
};
TestScreenLog g_Log;

u8 TestApply() {
  ++g_Log.applies;
  return g_Log.applyResult;
}
// Counted apart from the applies because a refused apply must not get this far, while
// kApplyNothingTyped finishes just as kApplyHandled does.
void TestFinish() {
  ++g_Log.finishes;
  FinishCommand();
}
// Turns a text cell into a setting: cell (50, 5) gives row 5 - 3 = 2 and column 1, as 50 is not
// below 40. Outside the drawn rows it returns false before writing, so the cursor keeps its place.
bool TestPickAt(u8 column, u8 row) {
  if (row < 3 || row >= 3 + kTestRows) return false;
  SetupCursor.row = static_cast<i16>(row - 3);
  SetupCursor.column = column < 40 ? 0 : 1;
  return true;
}
// Caps a row past the end, so 9 becomes 3.
void TestClamp() {
  if (SetupCursor.row >= kTestRows) SetupCursor.row = kTestRows - 1;
}
constexpr SetupScreenRoutines kTestRoutines =
    SetupRoutines(TestApply, TestClamp, nullptr, TestPickAt, kTestRows, 2)
        .WithFinish(TestFinish)
        .WithCommandMenu();

void InitTestSetupScreen(i16 parameter) { InstallSetupScreen(&kTestRoutines, parameter); }
constexpr const char* kChoices = "------------- 0: ENABLED   1: DISABLED ";
// Row 1 is a choice row; its list opens at the cursor.
void DrawTestSetupScreen(u8) {
  ++g_Log.draws;
  BeginSetupDraw("Test", 502);
  // The offset of 3 must match the one TestPickAt subtracts, or a click would land on a different
  // row from the one drawn there.
  for (u8 r = 0; r < kTestRows; ++r) PrintAt(kMainTextScreen, TextCell(3 + r, 1), "Row %u...", r);
  if (SetupCursor.row == 1) DrawSetupChoiceList(kChoices, 13, 20, 4, 3);
}

class SetupPatternTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole(false);
    // The table entry has to exist before SetScreen names it, and RunUntilIdle lets the opening
    // draw happen.
    ScreenTable[kTestScreen] = {InitTestSetupScreen, DrawTestSetupScreen, 0};
    SetScreen(kTestScreen, 0);
    RunUntilIdle();
    // Cleared last, so that the opening draw is not counted and the tests can expect exact
    // numbers.
    g_Log = TestScreenLog{};
  }
  void Place(i16 row, i16 column) {
    SetupCursor.row = row;
    SetupCursor.column = column;
  }
  // Sends the release as well as the press, so a count of one apply after a click also shows that
  // the release applied nothing.
  void Click(u8 column, u8 row, u8 button = 1) {
    MoveMouse(column, row);
    MouseButtons(button);
    MouseButtons(0);
  }
};

TEST_F(SetupPatternTest, ArrowsApplyThenMoveWithWrapUnlessRefused) {
  struct Case {
    u8 key;
    u8 applyResult;
    i16 row, column;
    i16 wantRow, wantColumn;
  };
  const Case cases[] = {
      {kKeyDown, kApplyHandled, 1, 0, 2, 0},
      {kKeyDown, kApplyNothingTyped, 3, 1, 0, 1},  // wraps to the first row
      {kKeyUp, kApplyHandled, 0, 0, 3, 0},         // and to the last
      {kKeyRight, kApplyHandled, 2, 1, 2, 0},
      {kKeyLeft, kApplyNothingTyped, 2, 0, 2, 1},
      {kKeyDown, kApplyRefused, 1, 0, 1, 0},  // a refused value keeps the cursor
      {kKeyLeft, kApplyRefused, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << int{c.key} << " result " << int{c.applyResult});
    // Clearing for each case makes the expected counts absolute, and it must come before the
    // answer is set because it overwrites it.
    g_Log = TestScreenLog{};
    g_Log.applyResult = c.applyResult;
    Place(c.row, c.column);
    AdvanceTicks(11);
    PressKey(c.key);
    EXPECT_EQ(g_Log.applies, 1);
    EXPECT_EQ(SetupCursor.row, c.wantRow);
    EXPECT_EQ(SetupCursor.column, c.wantColumn);
    EXPECT_EQ(g_Log.finishes, c.applyResult == kApplyRefused ? 0 : 1);
    EXPECT_EQ(g_Log.draws, 1) << "every press redraws";
    ReleaseKey(c.key);
    EXPECT_EQ(g_Log.applies, 1) << "the release does nothing";
    EXPECT_EQ(CurrentScreen(), kTestScreen);
  }
}

// Unlike an arrow, which applies even when nothing was typed, ENTER with nothing pending does not
// call the apply routine at all.
TEST_F(SetupPatternTest, EnterWithNothingPendingKeepsItsOrdinaryMeaning) {
  PressKey("ENTER");
  EXPECT_EQ(g_Log.applies, 0);
  EXPECT_EQ(KeyHandlerTable[kKeyEnter], SetupEnterKey);
  EXPECT_EQ(CurrentScreen(), kTestScreen);
}

TEST_F(SetupPatternTest, MenuTogglesTheCommandMenuAndAQuickSecondPressOpensTheMainMenu) {
  g_Log.applyResult = kApplyHandled;
  // Eleven ticks put the press just outside the 10-tick window in which a second MENU counts as
  // quick; without the wait, a toggle could turn into a jump to the main menu.
  AdvanceTicks(11);
  TapKey("MENU");
  EXPECT_EQ(SetupCursor.menuFlag, 1);
  EXPECT_EQ(g_Log.applies, 1);
  EXPECT_EQ(g_Log.finishes, 1);
  AdvanceTicks(11);
  TapKey("MENU");
  EXPECT_EQ(SetupCursor.menuFlag, 0);

  g_Log.applyResult = kApplyRefused;
  AdvanceTicks(11);
  TapKey("MENU");
  EXPECT_EQ(SetupCursor.menuFlag, 0) << "a refused value keeps the cursor where it is";

  g_Log.applyResult = kApplyHandled;
  AdvanceTicks(11);
  TapKey("MENU");
  ASSERT_EQ(SetupCursor.menuFlag, 1);
  TapKey("MENU");  // within 10 ticks
  EXPECT_EQ(CurrentScreen(), kMainMenuScreen);
  EXPECT_EQ(SetupMenuNumber, -1);
}

TEST_F(SetupPatternTest, LeftClickMovesTheCursorToTheSettingUnderTheMouse) {
  g_Log.applyResult = kApplyHandled;
  Click(50, 5);
  EXPECT_EQ(SetupCursor.row, 2);
  EXPECT_EQ(SetupCursor.column, 1);
  EXPECT_EQ(g_Log.applies, 1) << "applied on the press only";
  EXPECT_EQ(g_Log.finishes, 1);

  // A left click on an empty spot still applies, which takes the count from 1 to 2; the right
  // click after it adds nothing.
  Click(10, 20);  // no setting there
  EXPECT_EQ(SetupCursor.row, 2);
  Click(10, 3, 2);  // the right button
  EXPECT_EQ(SetupCursor.row, 2);
  EXPECT_EQ(g_Log.applies, 2);

  g_Log.applyResult = kApplyRefused;
  Click(10, 3);
  EXPECT_EQ(SetupCursor.row, 2) << "refused: the cursor stays";

  // The three are the hit, the miss and the refused click.
  EXPECT_EQ(g_Log.draws, 3) << "every left click redraws";
}

TEST_F(SetupPatternTest, TheDrawClampsTitlesAndOpensTheChoiceListAtTheCursor) {
  SetupCursor.row = 9;
  PostSetupRedraw();
  RunUntilIdle();
  EXPECT_EQ(SetupCursor.row, kTestRows - 1) << "clamped before drawing";
  EXPECT_EQ(ScreenRow(1, 0).substr(0, 5), "Test ");
  EXPECT_EQ(ScreenRow(1, 35).rfind(MessageText(kMsgValueHint), 0), 0u);
  EXPECT_EQ(ScreenAttr(1, 0, 0), 0x1F);

  // A click on "1: DISABLED" types choice 1 as 10 and presses ENTER; the cursor stays.
  g_Log.applyResult = kApplyHandled;
  SetupCursor.row = 1;
  PostSetupRedraw();
  RunUntilIdle();
  // 0 doubles as "not found", which the assert below relies on. The list's row is searched for in
  // the screen text, so the test does not depend on where the list is placed.
  u32 disabledRow = 0;
  for (u32 r = 0; r < 36; ++r) {
    if (ScreenRow(1, r).substr(20, 13) == " 1: DISABLED ") disabledRow = r;
  }
  ASSERT_NE(disabledRow, 0u);
  EXPECT_EQ(ScreenAttr(1, disabledRow, 20), 0xCF);
  EXPECT_EQ(PickListItemAt(25, static_cast<u8>(disabledRow)), 10);
  // Clears just this counter; the kApplyHandled answer set above has to stay for the click.
  g_Log.applies = 0;
  Click(25, static_cast<u8>(disabledRow));
  // The hook first applies whatever was typed before the click, then ENTER applies the
  // typed choice.
  EXPECT_EQ(g_Log.applies, 2);
  EXPECT_EQ(SetupCursor.row, 1);
}

TEST_F(SetupPatternTest, ReactivationKeepsTheCursorAndAFreshStartResetsIt) {
  Place(2, 1);
  SetupCursor.menuFlag = 1;
  // kReactivateScreen is what preserves the cursor and the menu flag; the same call with 0 at the
  // end of this test resets them.
  SetScreen(kTestScreen, kReactivateScreen);
  RunUntilIdle();
  EXPECT_EQ(SetupCursor.row, 2);
  EXPECT_EQ(SetupCursor.menuFlag, 1);

  TapKey("HELP");
  ASSERT_EQ(CurrentScreen(), kHelpScreen);
  SetScreen(kBackScreen, 0);
  RunUntilIdle();
  ASSERT_EQ(CurrentScreen(), kTestScreen);
  EXPECT_EQ(SetupCursor.row, 2) << "back from help";
  EXPECT_EQ(SetupCursor.column, 1);
  EXPECT_EQ(KeyHandlerTable[kKeyDown], SetupDownKey) << "the screen's keys are back";

  SetScreen(kTestScreen, 0);
  RunUntilIdle();
  EXPECT_EQ(SetupCursor.row, 0);
  EXPECT_EQ(SetupCursor.column, 0);
  EXPECT_EQ(SetupCursor.menuFlag, 0);
}

TEST_F(SetupPatternTest, ExitGoesBackToTheOutputScreen) {
  TapKey("EXIT");
  EXPECT_EQ(CurrentScreen(), 0);
}

TEST_F(SetupPatternTest, AScreenWithoutColumnsOrMenuKeepsTheDefaultKeys) {
  static constexpr SetupScreenRoutines rowsOnly =
      SetupRoutines(TestApply, nullptr, nullptr, nullptr, 2);
  // rowsOnly is static so that the lambda can take its address without a capture; a capturing
  // lambda would not convert to a plain function pointer.
  ScreenTable[kTestScreen].init = [](i16 p) { InstallSetupScreen(&rowsOnly, p); };
  SetScreen(kTestScreen, 0);
  RunUntilIdle();
  EXPECT_EQ(KeyHandlerTable[kKeyLeft], DefaultKeyTable[kKeyLeft].handler);
  EXPECT_EQ(KeyHandlerTable[kKeyMenu], DefaultKeyTable[kKeyMenu].handler);
  EXPECT_EQ(KeyHandlerTable[kKeyExit], BackKey);
  g_Log.applyResult = kApplyHandled;
  // The fresh start left the cursor on row 0, so UP goes to row 1, the last of two.
  PressKey(kKeyUp);
  EXPECT_EQ(SetupCursor.row, 1) << "wraps over its two rows";
  AdvanceTicks(11);
  TapKey("MENU");
  // One tap is enough here: with no command menu to toggle, MENU keeps its default handler.
  EXPECT_EQ(CurrentScreen(), kMainMenuScreen);
}

}  // namespace
}  // namespace zn
