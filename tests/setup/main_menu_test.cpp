/*
 * Drives the console's main menu with keys, mouse events and the window's exit sequence, then
 * checks which screen is current, the pending item number, the drawn rows and the object tables.
 * The fixture starts the console and lets it settle before each test, and a helper opens the menu
 * from whatever screen is current. A question blocks the call that raised it, so a test installs
 * the tick observer beforehand; the observer records the screen and hooks in a shared global and
 * posts the answer. The test reads that record once control returns.
 */
#include "setup/main_menu.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "command/key_handlers.h"
#include "console/console_main.h"
#include "console/dispatcher.h"
#include "console/event_intake.h"
#include "core/events.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "frontend/input_map.h"
#include "platform/window_link.h"
#include "support/console_fixture.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/popup_items.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

constexpr u8 kOutputScreen = kMastersBaseScreen;

// What the console saw while a question of the menu waited for its key, and the key the
// question then gets. The question runs its own event loop; its ticks reach the observer.
struct QuestionWatch {
  // Set by the first tick inside a question; still false afterwards, it proves that no question
  // was asked.
  bool seen = false;
  std::vector<std::string> rows;
  std::vector<std::string> attrs;
  // The tests expect null in both hooks, which is also their initial value, so the check means
  // something only after seen has been asserted.
  HookRoutine mouseHook = nullptr;
  HookRoutine popupHook = nullptr;
  bool clickDuringQuestion = false;
  u8 answerKey = kKeyEnter;
};
// WatchQuestion is a free function and reaches its state through this global; SetUp replaces it,
// so nothing carries over from an earlier test.
QuestionWatch g_Watch;

void WatchQuestion(const char*) {
  // Ticks also arrive with no question open, and more than one can arrive during a question.
  // Without the second condition each further tick would append another 36 rows and post another
  // answer.
  if (ModalDepth == 0 || g_Watch.seen) return;
  g_Watch.seen = true;
  for (u32 row = 0; row < 36; ++row) {
    g_Watch.rows.push_back(TextRowChars(kMainTextScreen, row));
    g_Watch.attrs.push_back(TextRowAttrs(kMainTextScreen, row));
  }
  g_Watch.mouseHook = g_ScreenHooks.MouseHook;
  g_Watch.popupHook = g_ScreenHooks.PopupMouseHook;
  if (g_Watch.clickDuringQuestion) {
    // On "10: Shows": with the menu's mouse items live this would leave the menu.
    PostEvent(InputQueue, kMouseColumnEvent, 3);
    // Column and row go ahead of the button, so the press lands on column 3, row 12.
    PostEvent(InputQueue, kMouseRowEvent, 12);
    PostEvent(InputQueue, kMouseButtonEvent, 1);
    PostEvent(InputQueue, kMouseButtonEvent, 0);
  }
  // Queued behind the click, so the click is taken while the question is still open.
  PostEvent(InputQueue, static_cast<u16>(kKeyEventBase + g_Watch.answerKey), 1);
}

class MainMenuTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    g_Watch = QuestionWatch{};
    StartConsole(false);
    RunUntilIdle();
  }
  void TearDown() override {
    // Cleared before the base class tears down, so ticks during that no longer reach
    // WatchQuestion.
    g_TickObserver = nullptr;
    ConsoleFixture::TearDown();
  }

  // Ticks first, so that MENU is no second press of a MENU just before. The Shows screen
  // keeps MENU for its own menu bar, help shows MENU's page and the patch screens take it
  // for their choice line: EXIT leaves them first.
  void OpenMenu() {
    const u8 screen = CurrentScreen();
    if (screen == kShowsScreen || screen == kHelpScreen || screen == kPatchScreen ||
        screen == kFixturesPatchScreen) {
      TapKey("EXIT");
    }
    // One tick more than the 10 within which a second MENU counts as a repeat.
    AdvanceTicks(11);
    TapKey("MENU");
    // A fatal assertion leaves only this helper; the calling test records the failure and runs on.
    ASSERT_EQ(CurrentScreen(), kMainMenuScreen);
  }
  void TypeDigits(const char* digits) {
    for (const char* d = digits; *d != 0; ++d) TapKey(static_cast<u8>(*d - '0'));
  }
  void Click(u8 column, u8 row) {
    MoveMouse(column, row);
    MouseButtons(1);
    MouseButtons(0);
  }
  // Call this before the step that raises the question, because that step does not return until
  // the question is answered. Only the first question of a test gets the key.
  void AnswerQuestionWith(u8 key) {
    g_Watch.answerKey = key;
    g_TickObserver = WatchQuestion;
  }
  // Where an item leads today: its screen once built, else back to the output screen.
  static u8 ExpectedScreen(i16 item) {
    const SetupMenuTarget* t = FindSetupMenuTarget(item);
    return t != nullptr && t->built ? t->screen : kOutputScreen;
  }
  static void StoreGroup(u16 key) { ASSERT_NE(InsertRecord(kGroupTableOffset, key), 0u); }
};

TEST_F(MainMenuTest, MenuKeyOpensTheMenuAndASecondQuickPressKeepsIt) {
  PressKey("MENU");
  ReleaseKey("MENU");
  ASSERT_EQ(CurrentScreen(), kMainMenuScreen);
  PressKey("MENU");  // the same key again within 10 ticks
  ReleaseKey("MENU");
  EXPECT_EQ(CurrentScreen(), kMainMenuScreen);
  // The digit shows that the menu still takes input after the second press.
  TapKey(4);
  EXPECT_EQ(SetupMenuNumber, 4);
}

TEST_F(MainMenuTest, TypedAndClickedItemsGoWhereTheTableSays) {
  struct Case {
    const char* digits;
    u8 column, row;  // a cell inside the item's text (0, 0: typed only)
  };
  const Case cases[] = {
      {"31", 5, 24},   // Playbacks: the setup rows
      {"45", 0, 0},    // no such item
      {"01", 1, 3},    // Channels, first cell of the text
      {"84", 51, 21},  // Dmx Out test, last cell of the text
      {"69", 45, 8},   // Help
      {"10", 9, 12},   // Shows
      {"08", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    // "31" gives 3 * 10 + 1 = 31 and "08" gives 8; the formula needs exactly two digits.
    const i16 item = static_cast<i16>((c.digits[0] - '0') * 10 + c.digits[1] - '0');
    OpenMenu();
    TypeDigits(c.digits);
    EXPECT_EQ(CurrentScreen(), ExpectedScreen(item));
    if (c.row == 0) continue;
    OpenMenu();
    Click(c.column, c.row);
    EXPECT_EQ(CurrentScreen(), ExpectedScreen(item)) << "clicked";
  }
}

TEST_F(MainMenuTest, FirstDigitWaitsForTheSecond) {
  OpenMenu();
  // -1 means that no digit has been typed. The 4 is then held as 4, and the 5 completes 45, which
  // has no item, so the menu gives way to the output screen.
  EXPECT_EQ(SetupMenuNumber, -1);
  TapKey(4);
  EXPECT_EQ(CurrentScreen(), kMainMenuScreen);
  EXPECT_EQ(SetupMenuNumber, 4);
  TapKey(5);
  EXPECT_EQ(CurrentScreen(), kOutputScreen);
  OpenMenu();
  EXPECT_EQ(SetupMenuNumber, -1) << "entering the menu starts a new number";
}

TEST_F(MainMenuTest, ClicksOutsideTheItemsDoNothing) {
  OpenMenu();
  // "31: Playbacks" fills columns 1 to 13 of row 24, so columns 14 and 0 are the cells just
  // outside it. Cell 2, 2 lies on the heading PATCHS, and 60, 31 lies to the right of "99: Exit".
  const std::pair<u8, u8> cells[] = {{14, 24}, {0, 24}, {2, 2}, {45, 4}, {60, 31}};
  for (const auto& [column, row] : cells) {
    Click(column, row);
    EXPECT_EQ(CurrentScreen(), kMainMenuScreen) << int{column} << "," << int{row};
    EXPECT_EQ(SetupMenuNumber, -1);
  }
  MouseButtons(2);  // only the left button clicks
  // This cell is inside "31: Playbacks", so it is the button and not the place that keeps the
  // number at -1.
  MoveMouse(5, 24);
  MouseButtons(2);
  MouseButtons(0);
  EXPECT_EQ(SetupMenuNumber, -1);
}

TEST_F(MainMenuTest, DrawsTheItemsInTheirGroups) {
  OpenMenu();

  struct Text {
    u32 row, column;
    const char* text;
  };
  const Text texts[] = {
      {0, 0, "Menu "},
      {0, 30, "KORVO_ZEL   Soft 3.34  Q.T.E."},
      {2, 2, "PATCHS"},
      {2, 42, "CONSOLE CONFIGURATION"},
      {3, 1, "01: Channels"},
      {9, 1, "07: Autogroups"},
      {13, 41, "72: Delete Console Show"},
      {14, 41, "79: Tools, Software Updates..."},
      {24, 1, "31: Playbacks"},
      {27, 41, "90: Floppy Disk"},
      {30, 42, "QTE"},
      {31, 2, "ETHERNET"},
      {31, 41, "99: Exit"},
      {32, 1, "40: Ethernet Configuration"},
  };
  for (const Text& t : texts) {
    EXPECT_EQ(ScreenRow(1, t.row).substr(t.column, std::string(t.text).size()), t.text)
        << "row " << t.row;
  }
  // rfind with position 0 can match only at the start, so this tests for a prefix and ignores the
  // rest of the row.
  EXPECT_EQ(ScreenRow(1, 35).rfind(MessageText(kMsgPopupHint), 0), 0u);
  EXPECT_EQ(ScreenAttr(1, 0, 0), 0x1F);
  // Group bands: 30 cells of 0x7F from the band's start; items in the body colour.
  for (const u32 row : {2u, 11u, 16u, 22u, 31u}) {
    EXPECT_EQ(ScreenAttrs(1, row).substr(1, 30), std::string(30, '\x7f')) << row;
    // Columns 0 and 31 border the band's cells 1 to 30, so a band one cell too wide fails.
    EXPECT_NE(ScreenAttr(1, row, 0), 0x7F);
    EXPECT_NE(ScreenAttr(1, row, 31), 0x7F);
  }
  for (const u32 row : {2u, 6u, 10u, 16u, 30u}) {
    EXPECT_EQ(ScreenAttrs(1, row).substr(41, 30), std::string(30, '\x7f')) << row;
  }
  EXPECT_EQ(ScreenAttr(1, 13, 41), 0xF0) << "item 72 open without a security code";
  // One mouse item per item, in the shape of its text.
  u32 items = 0;
  while (items < kPopupItemCapacity && PopupItems[items].kind != kPopupItemEnd) ++items;
  // The count includes item 72, which loses its mouse item while a security code is set.
  EXPECT_EQ(items, 40u);
  EXPECT_EQ(g_ScreenHooks.PopupMouseHook, ClickPopupItem);
}

TEST_F(MainMenuTest, ASecurityCodeLocksTheDeletion) {
  struct Case {
    u32 code;
    bool locked;
  };
  // Values up to 99'999'999 count as a set code, 0 included, while 100'000'000 stands for none;
  // the last two cases are the two sides of that boundary.
  const Case cases[] = {{12'345'678, true}, {0, true}, {99'999'999, true}, {100'000'000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Store32(kSettingSecurityCode, c.code);
    OpenMenu();
    const std::string attrs = ScreenAttrs(1, 13);
    // The item's text has 23 characters but the locked colour covers 24 cells, columns 41 to 64,
    // which makes 65 the first cell that must not have it.
    EXPECT_EQ(attrs.substr(41, 24) == std::string(24, '\xf7'), c.locked);
    EXPECT_NE(ScreenAttr(1, 13, 65), 0xF7);
    bool clickable = false;
    for (const PopupItem& p : PopupItems) {
      // Entries behind the end marker do not belong to the menu, so a leftover there must not
      // count as clickable.
      if (p.kind == kPopupItemEnd) break;
      if (p.row == 13 && p.firstColumn == 41) clickable = true;
    }
    EXPECT_EQ(clickable, !c.locked);
  }

  Store32(kSettingSecurityCode, 12'345'678);
  // One stored group makes a deletion visible: the count would drop from 1 to 0.
  StoreGroup(10);
  OpenMenu();
  Click(45, 13);
  EXPECT_EQ(SetupMenuNumber, -1) << "no mouse item";
  AnswerQuestionWith(kKeyEnter);  // would confirm a question, were one asked
  TypeDigits("72");
  EXPECT_FALSE(g_Watch.seen) << "no question";
  EXPECT_EQ(CurrentScreen(), kOutputScreen);
  EXPECT_EQ(TableCount(kGroupTableOffset), 1u);
}

TEST_F(MainMenuTest, DeclinedDeletionKeepsTheShowAndTheMenu) {
  StoreGroup(10);
  OpenMenu();
  g_Watch.clickDuringQuestion = true;
  AnswerQuestionWith(kKeyC);
  TypeDigits("72");
  ASSERT_TRUE(g_Watch.seen);
  EXPECT_EQ(g_Watch.rows[35].rfind(MessageText(kMsgDeleteShowQuestion), 0), 0u);
  EXPECT_EQ(g_Watch.attrs[35], std::string(80, '\xcf'));
  EXPECT_EQ(g_Watch.mouseHook, nullptr);
  EXPECT_EQ(g_Watch.popupHook, nullptr);

  EXPECT_EQ(CurrentScreen(), kMainMenuScreen) << "the click under the question did nothing";
  EXPECT_EQ(TableCount(kGroupTableOffset), 1u);
  EXPECT_EQ(g_ScreenHooks.PopupMouseHook, ClickPopupItem);
  EXPECT_EQ(ScreenRow(1, 35).rfind(MessageText(kMsgPopupHint), 0), 0u) << "redrawn";
  // The declined 72 stays as the number, so the 5 that follows does not start a new one but leads
  // out to the output screen.
  EXPECT_EQ(SetupMenuNumber, 72);
  TapKey(5);
  EXPECT_EQ(CurrentScreen(), kOutputScreen) << "the next digit leaves";
}

TEST_F(MainMenuTest, ConfirmedDeletionClearsTheShowAndShowsItsInformation) {
  StoreGroup(10);
  StoreGroup(20);
  ASSERT_NE(InsertRecord(kPosPaletteTableOffset, 10), 0u);
  ASSERT_NE(InsertRecord(kCueTableOffset, 10), 0u);
  OpenMenu();
  AnswerQuestionWith(kKeyEnter);
  Click(45, 13);  // by the mouse, as by the keys
  ASSERT_TRUE(g_Watch.seen);
  for (const u32 table : {kGroupTableOffset, kPosPaletteTableOffset, kCueTableOffset}) {
    EXPECT_EQ(TableCount(table), 0u) << table;
  }
  EXPECT_EQ(CurrentScreen(), kShowInfoScreen);
  // The question must be fully unwound even though its answer changed the screen.
  EXPECT_EQ(ModalDepth, 0);
  StoreGroup(30);  // the fresh heap and tables take new objects
  EXPECT_EQ(TableCount(kGroupTableOffset), 1u);
}

TEST_F(MainMenuTest, ClosingTheWindowAsksAndEnterOpensTheShowsScreen) {
  AnswerQuestionWith(kKeyEnter);
  PostExitSequence();
  RunUntilIdle();
  ASSERT_TRUE(g_Watch.seen);
  // The question is a band of five rows with its text on the middle one, 16; rows 13 and 19,
  // checked below, are the menu's own rows on either side.
  for (u32 row = 14; row <= 18; ++row) {
    EXPECT_EQ(g_Watch.attrs[row], std::string(80, '\x4f')) << row;
    if (row != 16) {
      EXPECT_EQ(g_Watch.rows[row], std::string(80, ' ')) << row;
    }
  }
  EXPECT_EQ(g_Watch.rows[16].rfind(MessageText(kMsgExitQuestion), 0), 0u);
  EXPECT_EQ(g_Watch.rows[13].substr(41, 23), "72: Delete Console Show") << "the menu is drawn";
  EXPECT_EQ(g_Watch.attrs[19].substr(0, 1), "\xf0");
  EXPECT_EQ(g_Watch.popupHook, nullptr);
  EXPECT_EQ(CurrentScreen(), 36);
}

TEST_F(MainMenuTest, AnyOtherKeyAtTheExitQuestionEndsWithTheWorkingFilesSaved) {
  const std::string snapshot = DataPath("TEMP/wQteKorvoZel.mem");
  const std::string fixtures = DataPath("TEMP/wQteKorvoZel.fix");
  // Files left by an earlier run would satisfy the checks below, so both are removed first.
  std::filesystem::remove(snapshot);
  std::filesystem::remove(fixtures);
  g_ExitRequested = false;
  PostExitSequence();
  // Queued behind the exit sequence, the key is already waiting when the question opens, so no
  // observer is needed here.
  PostInput(kKeyEventBase + kKeyC, 1);
  // Static: the parked thread outlives the test.
  static std::atomic<bool> returned;
  // A static keeps its value if the test is repeated in one process, so it is cleared before the
  // thread starts.
  returned = false;
  // The exit path parks the thread that runs it, so the events are dispatched on a second thread
  // to keep the test itself running. The bounded loop sets returned if the exit never comes.
  std::thread console([] {
    Event e;
    for (int i = 0; i < 200'000; ++i) {
      if (GetEvent(e)) DispatchEvent(e);
    }
    returned = true;
  });
  // Joining would wait forever on the parked thread, and destroying a joinable std::thread ends
  // the process.
  console.detach();
  // Waits at most 2000 * 5 ms = 10 s, and less if the exit is requested or the loop runs out.
  for (int i = 0; i < 2000 && !g_ExitRequested && !returned; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The files are checked right after the flag is seen, so the console must finish writing them
  // before it sets the flag.
  ASSERT_TRUE(g_ExitRequested);
  EXPECT_EQ(std::filesystem::file_size(snapshot), 4'194'310u);
  EXPECT_TRUE(std::filesystem::exists(fixtures));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned);
}

}  // namespace
}  // namespace zn
