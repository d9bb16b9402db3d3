// Screen 42 (setup item 23) as the operator works it: events made and re-timed from the
// end-mark line, targets and items, weekdays, the header with the source and the internal
// window, INSERT, DELETE, and the messages of values refused.
#include <string>

#include "core/cues.h"
#include "core/keys.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "engine/time_code.h"
#include "platform/clock.h"
#include "support/console_fixture.h"
#include "support/stored_looks.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

class TimeCodeScreenTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole(false);
    RunUntilIdle();
    AdvanceTicks(11);
    Keys("MENU 2 3");
    ASSERT_EQ(CurrentScreen(), kTimeCodeScreen);
  }
  void Keys(const std::string& keys) {
    size_t at = 0;
    while (at < keys.size()) {
      const size_t end = keys.find(' ', at);
      const std::string key = keys.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (key == "UP") TapKey(kKeyUp);
      else if (key == "DOWN") TapKey(kKeyDown);
      else if (key == "LEFT") TapKey(kKeyLeft);
      else if (key == "RIGHT") TapKey(kKeyRight);
      else TapKey(key.c_str());
      if (end == std::string::npos) break;
      at = end + 1;
    }
    RunUntilIdle();
  }
  // The screen row of event line `index` (the first page).
  static std::string Line(u32 index) { return ScreenRow(1, 3 + index); }
  static u32 Time(u32 index) { return Load32(TimeCodeEventAt(index)); }
  static u8 Target(u32 index) { return Load8(TimeCodeEventAt(index) + kEventTargetField); }
  static u16 Item(u32 index) { return Load16(TimeCodeEventAt(index) + kEventItemField); }
  static u8 Days(u32 index) { return Load8(TimeCodeEventAt(index) + kEventWeekdaysField); }
  // LEFT or RIGHT until the cursor stands on event column c.
  void ToColumn(i16 c) {
    for (int guard = 0; SetupCursor.column != c && guard < 20; ++guard) Keys("RIGHT");
  }
};

TEST_F(TimeCodeScreenTest, TheEndMarkLineMakesEventsAndReTimingMovesThem) {
  EXPECT_NE(ScreenRow(1, 0).find("Time Code"), std::string::npos);
  EXPECT_EQ(Line(0).substr(10, 11), "XX:XX:XX:XX");
  // 12 in the hours column of the end-mark line: 12:00:00:00, every day, X, no cue.
  Keys("1 2 ENTER");
  ASSERT_EQ(CountTimeCodeEvents(), 1u);
  EXPECT_EQ(Time(0), PackTime(12, 0, 0, 0));
  EXPECT_EQ(Days(0), kEveryDay);
  EXPECT_EQ(Target(0), 0);
  EXPECT_EQ(Item(0), 0);
  EXPECT_EQ(Line(0).substr(10, 11), "12:00:00:00");
  EXPECT_EQ(Line(0).substr(52, 20), "Mo Tu We Th Fr Sa Su");
  // 24 hours is refused and the cursor stays.
  Keys("2 4 ENTER");
  EXPECT_EQ(g_Messages.current, kMsgValueNotAllowed);
  EXPECT_EQ(Time(0), PackTime(12, 0, 0, 0));
  // MACRO on the end-mark line: an event without a time, one frame after the last.
  Keys("DOWN");
  ToColumn(5);
  Keys("2 ENTER");
  ASSERT_EQ(CountTimeCodeEvents(), 2u);
  EXPECT_EQ(Target(1), kTimeCodeTargetMacro);
  EXPECT_EQ(Line(1).substr(10, 11), "XX:00:00:01");
  EXPECT_EQ(Line(1).substr(23, 3), "Ma:");
  // Its hours typed: it moves before the 12 o'clock event, the cursor with it.
  SetupCursor.row = 1;
  ToColumn(1);
  Keys("9 ENTER");
  EXPECT_EQ(Time(0), PackTime(9, 0, 0, 1));
  EXPECT_EQ(Target(0), kTimeCodeTargetMacro);
  EXPECT_EQ(SetupCursor.row, 0);
  // Onto a taken time: message 150, nothing moves.
  ToColumn(4);
  Keys("0 ENTER");
  ToColumn(1);
  Keys("1 2 ENTER");
  EXPECT_EQ(g_Messages.current, kMsgTimeTaken);
  EXPECT_EQ(Time(0), PackTime(9, 0, 0, 0));
  EXPECT_EQ(CountTimeCodeEvents(), 2u);
}

TEST_F(TimeCodeScreenTest, TargetsItemsAndWeekdays) {
  test::StoreChannelOneCue(50, 100);
  ASSERT_TRUE(StoreMacro(30));
  Keys("8 ENTER");  // an event at 08:00
  ToColumn(5);
  Keys("1 ENTER");
  EXPECT_EQ(Target(0), 0) << "target 1 is not offered";
  ToColumn(6);
  Keys("7 ENTER");
  EXPECT_EQ(g_Messages.current, kMsgNotStored);
  EXPECT_EQ(Item(0), 0);
  Keys("5 ENTER");
  EXPECT_EQ(Item(0), 50);
  EXPECT_NE(Load16(FindCue(50) + kCueCommandField) & kCueTimeCodeMark, 0);
  EXPECT_EQ(Line(0).substr(23, 5), "X  5 ");
  // DELETE on the cue clears it, and the cue's mark.
  Keys("DELETE");
  EXPECT_EQ(Item(0), 0);
  EXPECT_EQ(Load16(FindCue(50) + kCueCommandField) & kCueTimeCodeMark, 0);
  // A macro target takes only a stored macro.
  ToColumn(5);
  Keys("2 ENTER");
  ToColumn(6);
  Keys("4 ENTER");
  EXPECT_EQ(Item(0), 0);
  Keys("3 ENTER");
  EXPECT_EQ(Item(0), 30);
  // Weekdays: Saturday off, Sunday off.
  ToColumn(12);
  Keys("0 ENTER");
  Keys("RIGHT 0 ENTER");
  EXPECT_EQ(Days(0), kEveryDay & ~(1 << 6) & ~1);
  EXPECT_EQ(Line(0).substr(52, 20), "Mo Tu We Th Fr      ");
  // DELETE in a time column removes the event.
  ToColumn(2);
  Keys("DELETE");
  EXPECT_EQ(CountTimeCodeEvents(), 0u);
}

TEST_F(TimeCodeScreenTest, TheHeaderSetsSourceWindowAndStateAndColumnZeroOnlyForInternal) {
  // External: LEFT from column 1 goes round to 13.
  ASSERT_EQ(SetupCursor.column, 1);
  Keys("LEFT");
  EXPECT_EQ(SetupCursor.column, 13);
  Keys("MENU");
  ASSERT_EQ(SetupCursor.menuFlag, 1);
  Keys("RIGHT 3 ENTER");
  EXPECT_EQ(GetTimeCodeSource(), kTimeCodeInternal);
  EXPECT_EQ(ScreenRow(1, 1).substr(9, 8), "INTERNAL");
  // From 10:00:00:00 to 10:00:10:00.
  Keys("RIGHT RIGHT 1 0 ENTER");
  EXPECT_EQ(GetTimeCodeStart(), PackTime(10, 0, 0, 0));
  Keys("RIGHT RIGHT RIGHT RIGHT 1 0 ENTER RIGHT 0 ENTER RIGHT 1 0 ENTER RIGHT 0 ENTER");
  EXPECT_EQ(GetTimeCodeEnd(), PackTime(10, 0, 10, 0));
  EXPECT_EQ(ScreenRow(1, 1).substr(54, 11), "10:00:10:00");
  Keys("6 0 ENTER");
  EXPECT_EQ(g_Messages.current, kMsgValueNotAllowed);
  // The play state: Play switches time code on.
  SetupCursor.menuRow = 2;
  Keys("1 ENTER");
  EXPECT_EQ(GetPlayerState(), kTimeCodePlay);
  EXPECT_TRUE(IsTimeCodeEnabled());
  EXPECT_EQ(ScreenRow(1, 1).substr(1, 3), "On ");
  // Out of the header; column 0 marks an event as the window's start.
  Keys("DOWN");
  EXPECT_EQ(SetupCursor.menuFlag, 0);
  ToColumn(1);
  Keys("1 1 ENTER");
  ToColumn(0);
  Keys("0 ENTER");
  EXPECT_EQ(GetTimeCodeStart(), PackTime(11, 0, 0, 0));
  EXPECT_EQ(Line(0).substr(1, 4), "From");
}

TEST_F(TimeCodeScreenTest, InsertTakesTheTimeCodeNowAndRefusesATakenTime) {
  SetTimeCodeSource(kTimeCodeInternal);
  SetTimeCodeStart(PackTime(10, 0, 0, 0));
  RunUntilIdle();
  ToColumn(1);
  Keys("INSERT");
  ASSERT_EQ(CountTimeCodeEvents(), 1u);
  EXPECT_EQ(Time(0), PackTime(10, 0, 0, 0));
  EXPECT_EQ(SetupCursor.row, 1);
  SetupCursor.row = 0;
  Keys("INSERT");
  EXPECT_EQ(g_Messages.current, kMsgTimeTaken);
  // The next cue for the following events.
  test::StoreChannelOneCue(50, 100);
  test::StoreChannelOneCue(60, 100);
  SetupCursor.row = 0;
  ToColumn(6);
  Keys("INSERT");
  EXPECT_EQ(Item(0), 50);
  SetupCursor.row = 1;
  ToColumn(1);
  Keys("1 1 ENTER");
  ToColumn(6);
  Keys("INSERT");
  EXPECT_EQ(Item(1), 60);
}

TEST_F(TimeCodeScreenTest, TheMouseChoosesLinesColumnsAndHeaderFieldsAndPagesTheList) {
  for (u32 h = 0; h < 20; ++h) ASSERT_GE(InsertTimeCodeEvent(PackTime(h, 0, 0, 0)), 0);
  for (u32 h = 0; h < 20; ++h) ASSERT_GE(InsertTimeCodeEvent(PackTime(h, 30, 0, 0)), 0);
  RunUntilIdle();
  const auto click = [&](u8 column, u8 row) {
    MoveMouse(column, row);
    MouseButtons(1);
    MouseButtons(0);
  };
  click(56, 5);  // Tuesday of the third line
  EXPECT_EQ(SetupCursor.row, 2);
  EXPECT_EQ(SetupCursor.column, 8);
  click(14, 4);
  EXPECT_EQ(SetupCursor.column, 2);
  EXPECT_EQ(ScreenAttr(1, 4, 40), 0xE0) << "the cursor line";
  click(30, 1);  // the offset's minutes
  EXPECT_EQ(SetupCursor.menuFlag, 1);
  EXPECT_EQ(SetupCursor.menuRow, 3);
  Keys("DOWN");
  // The title row pages by 30 lines: right of column 74 forward, else back.
  click(76, 0);
  EXPECT_EQ(SetupCursor.row, 31);
  EXPECT_EQ(Line(0).substr(10, 11), "15:30:00:00");
  click(76, 0);
  EXPECT_EQ(SetupCursor.row, 40) << "the end-mark line";
  click(76, 0);
  EXPECT_EQ(SetupCursor.row, 0);
  click(10, 0);
  EXPECT_EQ(SetupCursor.row, 30);
}

}  // namespace
}  // namespace zn
