// The shared input fields and widgets: typing numbers, the text entry line, list boxes and
// their pick area, the resets to the base screen, and the @User page.
#include "ui/input_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command/command_state.h"
#include "command/key_handlers.h"
#include "console/console_modes.h"
#include "console/dispatcher.h"
#include "core/fixture_accessors.h"
#include "core/heap.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/time_learn.h"
#include "storage/drives.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"
#include "ui/list_window.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

std::string g_typed;
int g_enters = 0;

class InputFieldsTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetInputFields();
    StartConsole();
    RunUntilIdle();
    g_typed.clear();
    g_enters = 0;
    g_ScreenHooks.DigitHook = [](u8 d) { g_typed += static_cast<char>('0' + d); };
    KeyHandlerTable[kKeyEnter] = [](u8) { ++g_enters; };
  }
  void TearDown() override {
    ResetInputFields();
    ConsoleFixture::TearDown();
  }

  static std::string Row(u32 row) { return TextRowChars(kMainTextScreen, row); }
  static u8 Attr(u32 row, u32 column) {
    return GetTextAttr(kMainTextScreen, TextCell(row, column));
  }
  static void ClickAt(u8 column, u8 row) {
    g_Mouse.column = column;
    g_Mouse.row = row;
  }
};

// The digits go through the DigitHook; the point between whole and tenth is a token of the
// command line.
TEST_F(InputFieldsTest, TypeNumberPressesTheDigitsOfTenths) {
  const struct {
    u16 value;
    const char* typed;
  } cases[] = {
      {125, "125"}, {1000, "100"},  {5, "05"},      {0, "0"},
      {100, "10"},  {1005, "1005"}, {9999, "9999"}, {60000, "9999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    g_typed.clear();
    TypeNumber(c.value, 0);
    EXPECT_EQ(g_typed, c.typed);
  }
}

TEST_F(InputFieldsTest, NumberEntryShowsWhatIsTyped) {
  const u32 row = 10;
  const struct {
    NumberEntry entry;
    std::string shown;
  } cases[] = {
      {{kNumberEntryWhole, 12, 0}, "  12"},
      {{kNumberEntryPoint, 12, 0}, " 12."},
      {{kNumberEntryTenth, 12, 5}, std::string(" 12") + static_cast<char>(kGlyphTenth0 + 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ShowNumberEntry(c.entry, 20, row, 4);
    EXPECT_EQ(Row(row).substr(20, 4), c.shown);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(Attr(row, 20 + i), kAttrHighlight);
  }
  // Nothing typed on the command line: the field keeps its text and shows background 6.
  ASSERT_EQ(CommandTyped(), 0);
  SetTextAttr(kMainTextScreen, TextCell(row, 21), 0x1E);
  DrawNumberEntry(20, row, 4);
  EXPECT_EQ(Row(row).substr(20, 4), " 12" + std::string(1, static_cast<char>(kGlyphTenth0 + 5)));
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(Attr(row, 20 + i), 0x6E);
}

TEST_F(InputFieldsTest, TextEntryLineEditsAndShowsTheChange) {
  OpenTextEntry("Blue", 10, 5, 8);
  EXPECT_EQ(std::string(TextEntryLine.edited), "Blue    ");
  EXPECT_EQ(TextEntryLine.cursor, 4);
  EXPECT_FALSE(TextEntryChanged());
  DrawTextEntryLine();
  EXPECT_EQ(Row(5).substr(10, 8), "Blue    ");
  EXPECT_EQ(Attr(5, 10), 0x6F);
  EXPECT_EQ(Attr(5, 14), 0xCF);  // the cursor cell
  EXPECT_EQ(Attr(5, 18), 0x6F);  // one cell past the text

  EXPECT_TRUE(TypeTextEntryChar('s'));
  EXPECT_TRUE(TextEntryChanged());
  DrawTextEntryLine();
  EXPECT_EQ(Attr(5, 10), 0xCF);
  EXPECT_EQ(Attr(5, 15), 0x6F);

  for (char c : {'x', 'y', 'z'}) EXPECT_TRUE(TypeTextEntryChar(c));
  StartBeeps(0);
  EXPECT_FALSE(TypeTextEntryChar('!'));  // at the end of the line: a beep, nothing stored
  EXPECT_TRUE(IsBeepToneOn());
  EXPECT_EQ(std::string(TextEntryLine.edited), "Bluesxyz");

  OpenTextEntry("Red", 0, 0, 8);
  EXPECT_EQ(TrimTextEntry(), 3);
  EXPECT_EQ(std::string(TextEntryLine.edited), "Red");
}

TEST_F(InputFieldsTest, TextEntryNeverReachesPastItsRow) {
  const std::string spare = Row(36);
  OpenTextEntry("a long title that is long", 70, 200, 80);
  EXPECT_LE(TextEntryLine.column + TextEntryLine.length, 80);
  EXPECT_LE(TextEntryLine.row, 35);
  DrawTextEntryLine();
  EXPECT_EQ(Row(35).substr(70), "a long tit");
  EXPECT_EQ(Row(36), spare);
}

TEST_F(InputFieldsTest, ScreenKeysChooseBetweenTheScreenAndTheNormalKey) {
  // With nothing typed and no text open, DELETE deletes the screen's item.
  EXPECT_EQ(ScreenDeleteKey(1), 1);
  EXPECT_EQ(ScreenDeleteKey(0), 0);

  // ENTER applies an edited text, not an unchanged one, and never on release.
  OpenTextEntry("Name", 0, 3, 8);
  EXPECT_EQ(ScreenEnterKey(1), 0);
  ResetCommandLine();  // the ordinary ENTER typed its token; a second press would confirm it
  TypeTextEntryChar('X');
  EXPECT_EQ(ScreenEnterKey(1), 1);
  EXPECT_EQ(ScreenEnterKey(2), 1);
  EXPECT_EQ(ScreenEnterKey(0), 0);

  // An open text belongs to DELETE's own editing.
  EXPECT_EQ(ScreenDeleteKey(1), 0);
}

TEST_F(InputFieldsTest, AnEmptyCommandCountsAsNumberOnly) {
  ASSERT_EQ(CommandTyped(), 0);
  EXPECT_EQ(IsNumberOnlyCommand(), 1);
}

TEST_F(InputFieldsTest, ListBoxPlacementFollowsTheRoomAroundTheField) {
  const struct {
    u8 column, row, width, count;
    i8 field;
    i16 boxColumn, boxRow;
    u8 shift;
  } cases[] = {
      {10, 5, 16, 6, 11, 10, 6, 0},    // below the field
      {10, 30, 16, 6, 11, 10, 24, 1},  // above: header in row 29, next to the field
      {10, 5, 16, 31, 11, 21, 3, 0},   // neither: beside the field, down to row 33
      {10, 5, 16, 31, 0, 0, 3, 0},     // beside on the left without a field
      {75, 5, 16, 6, 11, 64, 6, 0},    // too far right: moved left, kept on the screen
      {70, 5, 16, 6, 11, 64, 6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.column} << "," << int{c.row} << " x" << int{c.count});
    const ListBoxPlacement p = PlaceListBox(c.column, c.row, c.width, c.count, c.field);
    EXPECT_EQ(p.column, c.boxColumn);
    EXPECT_EQ(p.row, c.boxRow);
    EXPECT_EQ(p.idShift, c.shift);
  }
}

// A box of a header and five items "item 1" .. "item 5", ids 10 .. 50.
struct FiveItems {
  char rows[6 * 8 + 1] = {};
  i16 ids[6] = {kPickNoItem, 10, 20, 30, 40, 50};
  FiveItems() {
    std::memcpy(rows, "--------", 8);
    for (int i = 1; i <= 5; ++i) std::snprintf(rows + 8 * i, 9, "item %d  ", i);
  }
};

TEST_F(InputFieldsTest, ListBoxAboveTheFieldPutsItsHeaderNextToIt) {
  FiveItems box;
  const u8 dim[] = {1, 0xC7, 0xFF};
  DrawListBox(box.rows, 10, 30, 8, 6, 0, dim, box.ids);
  EXPECT_EQ(Row(29).substr(10, 8), "--------");
  EXPECT_EQ(Row(24).substr(10, 8), "item 1  ");
  EXPECT_EQ(Row(28).substr(10, 8), "item 5  ");
  EXPECT_EQ(Attr(25, 10), 0xCF);
  EXPECT_EQ(Attr(24, 10), 0xC7);  // item 1 dimmed

  EXPECT_EQ(PickListItemAt(12, 25), 20);  // item 2
  ClickAt(12, 25);
  EXPECT_EQ(ClickPickList(), 1);
  EXPECT_EQ(g_enters, 1);

  // The dimmed item and the header are not clickable, but the click is the box's.
  EXPECT_LT(PickListItemAt(12, 24), 0);
  EXPECT_LT(PickListItemAt(12, 29), 0);
  ClickAt(12, 24);
  EXPECT_EQ(ClickPickList(), 1);
  ClickAt(12, 29);
  EXPECT_EQ(ClickPickList(), 1);
  ClickAt(9, 25);  // outside
  EXPECT_EQ(PickListItemAt(9, 25), kPickNoItem);
  EXPECT_EQ(ClickPickList(), 0);
  EXPECT_EQ(g_enters, 1);

  EXPECT_EQ(LastPickListIndex(), 3);  // items 2..5
  EXPECT_EQ(FindPickListItem(40), 2);
  EXPECT_EQ(FindPickListItem(10), 4);  // absent: the count
  EXPECT_EQ(GetPickListItem(0), 20);
  EXPECT_EQ(GetPickListItem(9), 0);
}

TEST_F(InputFieldsTest, TwoColumnListBoxTakesIdsInPairs) {
  const char rows[] =
      "----------"
      "A 1  B 2  "
      "A 3  B 4  ";
  const i16 ids[6] = {kPickDisabled, kPickDisabled, 10, 20, 30, 40};
  const u8 dim[] = {4, 0x47, 0xFF};
  DrawListBox(rows, 0, 2, 10, 3, 0, dim, ids);
  ASSERT_EQ(PickList.secondColumn, 5);
  EXPECT_EQ(Row(4).substr(0, 10), "A 1  B 2  ");
  ClickAt(7, 5);  // right half of the second item row: 40, dimmed
  EXPECT_EQ(ClickPickList(), 1);
  EXPECT_EQ(g_enters, 0);
  EXPECT_EQ(PickListItemAt(7, 5), kPickDisabled);
  EXPECT_EQ(PickListItemAt(6, 4), 20);
  EXPECT_EQ(PickListItemAt(1, 5), 30);
  EXPECT_EQ(PickListItemAt(4, 4), 10);
  // Column 1 top to bottom, then column 2.
  EXPECT_EQ(GetPickListItem(0), 10);
  EXPECT_EQ(GetPickListItem(1), 30);
  EXPECT_EQ(GetPickListItem(2), 20);
  EXPECT_EQ(LastPickListIndex(), 2);
}

TEST_F(InputFieldsTest, DriveListDisablesMissingDrives) {
  DriveState.floppyPresent = 0;
  DriveState.usbStickCount = 2;
  ShowDriveListBox(30);
  EXPECT_EQ(Row(2).substr(30, 16), "----------------");
  EXPECT_EQ(Row(4).substr(30, 16), " 1: Floppy Disk ");
  EXPECT_EQ(Row(6).substr(30, 16), " 3: USB-B-Stick ");
  EXPECT_EQ(Attr(4, 30), 0xC7);
  EXPECT_LT(PickListItemAt(31, 4), 0);
  EXPECT_EQ(PickListItemAt(31, 6), 30);
}

TEST_F(InputFieldsTest, MacroListRowsNameEveryMacroFromTheFirstAsked) {
  if (TableHandle(kMacroTableOffset) == 0) {
    ASSERT_TRUE(CreateObjectTable(kMacroTableOffset, 20));
  }
  for (u16 number : {10, 25, 40}) {
    const u32 record = InsertRecord(kMacroTableOffset, number);
    ASSERT_NE(record, 0u);
    if (number == 25) std::memcpy(ArenaPtr(record + kMacroTextField), "Chase fronts", 12);
  }
  char rows[kMacroListMaxRows * kMacroListWidth];
  i16 ids[kMacroListMaxRows];
  ASSERT_EQ(BuildMacroListRows(rows, ids, 1), 3);
  EXPECT_EQ(std::string(rows, 19), "-------Macro-------");
  EXPECT_EQ(std::string(rows + 19, 19),
            std::string(" 2") + static_cast<char>(kGlyphTenth0 + 5) + " : Chase fronts ");
  EXPECT_EQ(std::string(rows + 38, 19), " 4  :" + std::string(14, ' '));
  EXPECT_EQ(ids[0], kPickNoItem);
  EXPECT_EQ(ids[1], 25);
  EXPECT_EQ(ids[2], 40);
}

TEST(WidgetFormatTest, EmphasizeRowKeepsTheForegroundOnBackground14) {
  u8 attrs[] = {0x0F, 0x4F, 0x17, 0xC0, 0x0E};
  EmphasizeRow(attrs, sizeof attrs);
  EXPECT_EQ(std::vector<u8>(attrs, attrs + 5), (std::vector<u8>{0xE0, 0xE0, 0xE7, 0xE0, 0xEE}));
}

TEST(WidgetFormatTest, TimeCodesShowXXFromTwentyFourHours) {
  const struct {
    u32 code;
    const char* text;
  } cases[] = {
      {0x01020304, "01:02:03:04"},
      {0x173B3B1D, "23:59:59:29"},
      {0x18000000, "XX:00:00:00"},
      {0xFFFFFFFF, "XX:55:55:55"},
  };
  for (const auto& c : cases) {
    char out[12];
    FormatTimeCode(out, c.code);
    EXPECT_STREQ(out, c.text);
  }
}

TEST_F(InputFieldsTest, ResetsBringTheModesBack) {
  MacroRecording = 150;
  TimeLearnActive = 1;
  TimeLearnState = 48;
  CrossfaderWheelMode = 1;
  ListWindow.state = kListWindowActive;
  ResetConsoleModes(1);
  EXPECT_EQ(MacroRecording, 0);
  EXPECT_EQ(TimeLearnActive, 0);
  EXPECT_EQ(TimeLearnState, kTimeLearnNone);
  EXPECT_EQ(CrossfaderWheelMode, 0);
  EXPECT_EQ(ListWindow.state, kListWindowClosed);

  Store8(kSettingBlackoutActive, 1);
  Store8(kSmOutOffset, 1);
  MouseMode = 1;
  ResetConsoleModes(2);
  EXPECT_EQ(Mem8(kSettingBlackoutActive), 0);
  EXPECT_EQ(Mem8(kSmOutOffset), 0);
  EXPECT_EQ(Mem8(kSmFadeActiveOffset), 1);  // the submaster fades back in
  EXPECT_EQ(MouseMode, 0);
}

TEST_F(InputFieldsTest, ReturnToBaseScreenLeavesOtherScreens) {
  SetScreen(kMainMenuScreen, 0);
  RunUntilIdle();
  TimeLearnActive = 1;
  ReturnToBaseScreen();
  EXPECT_EQ(CurrentScreen(), SavedScreen());
  EXPECT_EQ(TimeLearnActive, 0);
}

// The name of the parameter at a position of a built-in type's channel order.
std::string OrderName(u8 slot, u8 position) {
  const u8 k = OrderEntry(slot, position);
  if (k >= kOrderEmpty) return "";
  const char* name =
      reinterpret_cast<const char*>(FixtureTypeCache.store + FixtureParameterAt(slot, k));
  return std::string(name, strnlen(name, kParamNameSize));
}

// Every cached type shows the first parameter of the family in its channel order, or the
// first position after pan and tilt when it has none of the family.
TEST_F(InputFieldsTest, AttributeFamilyFollowsEachTypesChannelOrder) {
  constexpr u8 kCol = 2;
  constexpr u8 kGob = 3;
  struct Case {
    u8 family, slot;
    const char* name;  // null: the type has none of the family
  };
  const Case cases[] = {
      {kCol, 0, "Color"}, {kCol, 6, "Cyan"}, {kCol, 11, "Cyan"}, {kCol, 23, nullptr},
      {kGob, 0, "Gobo"},  {kGob, 6, "Gobo"}, {kGob, 9, nullptr}, {kGob, 20, "Gobo"},
  };
  AttributeDisplay.focus = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << int{c.family} << " slot " << int{c.slot});
    SelectAttributeFamily(c.family);
    const u8 shown = AttributeDisplay.shown[c.slot];
    if (c.name == nullptr) {
      EXPECT_EQ(shown, 3);
    } else {
      EXPECT_EQ(OrderName(c.slot, shown), c.name);
    }
  }
  // No fixture is selected, so there is no focus type whose value the focus takes.
  EXPECT_EQ(AttributeDisplay.focus, 7);

  for (u8& s : AttributeDisplay.shown) s = kPaletteRowVariant;
  SelectAttributeFamily(4);
  EXPECT_EQ(AttributeDisplay.shown[5], 0x53);
  EXPECT_EQ(AttributeDisplay.focus, 0x54);
}

TEST_F(InputFieldsTest, ChangingTheObjectKindForgetsTheListPosition) {
  SetObjectKind(3);
  ListPosition = 7;
  SetObjectKind(3);
  EXPECT_EQ(ListPosition, 7);
  SetObjectKind(9);
  EXPECT_EQ(ListPosition, kNoListPosition);
  ListPosition = 7;
  SetObjectKind(2);  // the previous kind had no list
  EXPECT_EQ(ListPosition, 7);
}

// ---- @User page ----

class UserPageTest : public InputFieldsTest {
 protected:
  static std::string PageRow(u32 row) {
    std::string s(reinterpret_cast<const char*>(ArenaPtr(kUserPageOffset + row * 80)), 80);
    for (char& c : s) {
      if (c == 0) c = '_';
    }
    return s.substr(0, s.find_last_not_of('_') + 1);
  }
  static void Type(const char* text) {
    for (const char* p = text; *p; ++p) TypeUserPage(kPcCharacterFlag, static_cast<u8>(*p));
  }
  static void SetCursor(u16 row, u16 column) {
    Store16(kSettingUserPageCursorRow, row);
    Store16(kSettingUserPageCursorColumn, column);
  }
  static std::pair<u16, u16> Cursor() {
    return {Load16(kSettingUserPageCursorRow), Load16(kSettingUserPageCursorColumn)};
  }
};

TEST_F(UserPageTest, CharactersAdvanceAndWrapAroundThePage) {
  SetCursor(0, 78);
  Type("ab");
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{1, 0}));
  SetCursor(32, 79);
  Type("z");
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{0, 0}));
  EXPECT_EQ(Mem8(kUserPageOffset + kUserPageSize - 1), 'z');
  EXPECT_EQ(UserPageEmpty, 0);
}

TEST_F(UserPageTest, BackspaceAndDeletePullTheRestOfThePageLeft) {
  SetCursor(0, 0);
  Type("Hello");
  SetCursor(1, 0);
  Type("World");
  SetCursor(0, 3);
  EXPECT_EQ(TypeUserPage(kPcControlFlag, 0x08), 1);
  // The page moves as one text: the next row's first character comes up to column 79.
  EXPECT_EQ(PageRow(0).substr(0, 5), "Helo_");
  EXPECT_EQ(Mem8(kUserPageOffset + 79), 'W');
  EXPECT_EQ(PageRow(1), "orld");
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{0, 2}));
  EXPECT_EQ(TypeUserPage(kPcScanFlag, 0x53), 1);  // Delete over the cursor
  EXPECT_EQ(PageRow(0).substr(0, 4), "Heo_");
  EXPECT_EQ(PageRow(1), "rld");
  EXPECT_EQ(Mem8(kUserPageOffset + kUserPageSize - 1), 0);
  SetCursor(1, 0);
  TypeUserPage(kPcControlFlag, 0x08);  // back over the start of a row
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{0, 79}));
  EXPECT_EQ(Mem8(kUserPageOffset + 79), 'r');
  EXPECT_EQ(PageRow(1), "ld");

  SetCursor(0, 0);
  EXPECT_EQ(TypeUserPage(kPcControlFlag, 0x08), 1);  // nothing before the start
  EXPECT_EQ(PageRow(0).substr(0, 3), "Heo");
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{0, 0}));

  SetCursor(5, 5);
  EXPECT_EQ(TypeUserPage(kPcScanFlag | kPcShiftFlag, 0x53), 1);  // Shift-Delete: all gone
  EXPECT_EQ(PageRow(0), "");
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{0, 0}));
  EXPECT_EQ(UserPageEmpty, 1);
}

TEST_F(UserPageTest, ReturnSplitsTheRowAndPushesTheRestDown) {
  SetCursor(0, 0);
  Type("Front wash");
  SetCursor(1, 0);
  Type("Back");
  SetCursor(32, 0);
  Type("last row");
  SetCursor(0, 5);
  EXPECT_EQ(TypeUserPage(kPcControlFlag, 0x0D), 1);
  EXPECT_EQ(PageRow(0), "Front");
  EXPECT_EQ(PageRow(1), " wash");
  EXPECT_EQ(PageRow(2), "Back");
  EXPECT_EQ(PageRow(32), "");  // the last row was lost
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{1, 0}));
}

TEST_F(UserPageTest, OtherKeysAreLeftToTheKeyMapping) {
  EXPECT_EQ(TypeUserPage(kPcControlFlag, 0x1B), 0);
  EXPECT_EQ(TypeUserPage(kPcScanFlag, 0x3B), 0);
  EXPECT_EQ(PageRow(0), "");
}

TEST_F(UserPageTest, DamagedCursorIsClampedIntoThePage) {
  SetCursor(0xFFFF, 900);
  Type("x");
  EXPECT_EQ(Mem8(kUserPageOffset + kUserPageSize - 1), 'x');
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{0, 0}));
  SetCursor(40, 200);
  TypeUserPage(kPcControlFlag, 0x0D);  // clamped to the last row: no row follows
  EXPECT_EQ(Cursor(), (std::pair<u16, u16>{40, 200}));
}

TEST_F(UserPageTest, TypingOnTheUserPageScreenGoesIntoThePage) {
  SetScreen(kUserPageScreen, 0);
  RunUntilIdle();
  SetCursor(0, 0);
  PostInput(kPcCharEvent, 'Q');
  RunUntilIdle();
  EXPECT_EQ(Mem8(kUserPageOffset), 'Q');
}

}  // namespace
}  // namespace zn
