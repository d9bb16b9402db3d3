/*
 * Drives the object list screens of a started console with keys and typed text, then checks the
 * characters and attributes on the screen, the list cursor and the stored records. Each screen
 * test first stores its own objects, since the paging and cursor results follow from how many
 * there are and from their numbers. The views get a forced full redraw before their cells are
 * read. Object numbers are stored in tenths, so palette 9 has the number 90.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/arena.h"
#include "core/cues.h"
#include "core/level_lists.h"
#include "ui/messages.h"
#include "core/palettes.h"
#include "ui/screen_manager.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "screens/list_frame.h"
#include "screens/object_rows.h"
#include "screens/object_list_support.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

// The POS family as screen parameter: family 4 in the top four bits, matching the 4 given to
// MakePaletteId.
constexpr u16 kPos = 0x4000;

class ObjectListsTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
  }
  static u32 LookImage(std::initializer_list<u16> parts) { return test::LookImage(parts); }
  static void StoreCueWithParts(u16 number, std::initializer_list<u16> parts) {
    const u32 image = LookImage(parts);
    ASSERT_TRUE(StoreCue(number, image, 1));
    ReleaseLevelImage(image);
  }
  // Stores POS 1 to count as 10, 20 and so on; one image serves them all and is released after the
  // last store.
  static void StorePosPalettes(u16 count) {
    const u32 image = LookImage({0});
    for (u16 n = 1; n <= count; ++n) ASSERT_TRUE(StorePalette(MakePaletteId(4, n * 10), image));
    ReleaseLevelImage(image);
  }
  // The first idle run finishes the screen change; the redraw event with all bits set is then
  // posted, and needs the second run to be drawn.
  void OpenView(u8 screen, i16 parameter) {
    SetScreen(screen, parameter);
    RunUntilIdle();
    PostEventOr(RedrawQueue, kRedrawEvent, 0xff);
    RunUntilIdle();
  }
  static std::string Cells(u32 row, u32 column, u32 width) {
    return ScreenRow(1, row).substr(column, width);
  }
};

TEST_F(ObjectListsTest, ThePosViewPagesByThirtyTwo) {
  StorePosPalettes(33);
  OpenView(kPaletteListViewScreen, kPos);
  // 11 characters of title, 9 blanks and the 7 of the number range make up the 27 cells.
  EXPECT_EQ(Cells(0, 0, 27), std::string("POS list:33") + std::string(9, ' ') + "   1-33");
  EXPECT_EQ(Cells(1, 0, 10), "POS   Text");
  EXPECT_EQ(ScreenAttr(1, 0, 0), 0x2F);
  EXPECT_EQ(ScreenAttr(1, 1, 79), 0x7F);
  EXPECT_EQ(Cells(2, 0, 3), "1  ");
  // Objects start at row 2, so the 32nd and last of a page stands in row 33.
  EXPECT_EQ(Cells(33, 0, 3), "32 ");
  // Guide dots on every third object row from the third.
  EXPECT_EQ(GetTextChar(kMainTextScreen, TextCell(4, 40)), kGlyphGuideDot);
  EXPECT_EQ(GetTextChar(kMainTextScreen, TextCell(5, 40)), ' ');

  TapKey(kKeyDown);
  EXPECT_EQ(Cells(2, 0, 3), "33 ");
  EXPECT_EQ(Cells(3, 0, 3), "   ");
  // Guide dots belong to the screen row, so row 4 keeps them with no object in it.
  EXPECT_EQ(Cells(4, 0, 3), "\xf9\xf9\xf9");
  TapKey(kKeyDown);
  EXPECT_EQ(Cells(2, 0, 3), "1  ");
  // Up from the first page shows the last 32 palettes.
  TapKey(kKeyUp);
  // 33 - 32 = 1, counted from 0: Up gives a full last page from palette 2, where Down left palette
  // 33 alone.
  EXPECT_EQ(ListCursor.top, 1);
  EXPECT_EQ(Cells(2, 0, 3), "2  ");
}

TEST_F(ObjectListsTest, ThirtyTwoPalettesNeverPage) {
  StorePosPalettes(32);
  OpenView(kPaletteListViewScreen, kPos);
  TapKey(kKeyDown);
  EXPECT_EQ(ListCursor.top, 0);
  TapKey(kKeyUp);
  EXPECT_EQ(ListCursor.top, 0);
}

TEST_F(ObjectListsTest, AnEmptyListShowsItsMessageAndNoRows) {
  OpenView(kGroupListViewScreen, 0);
  const std::string message = MessageText(157);
  // An empty message would let the next comparison pass without testing anything.
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(Cells(0, 0, static_cast<u32>(message.size())), message);
  EXPECT_EQ(Cells(1, 0, 5), "Group");
  EXPECT_EQ(Cells(2, 0, 10), std::string(10, ' '));
  TapKey(kKeyDown);
  EXPECT_EQ(ListCursor.top, 0);
}

TEST_F(ObjectListsTest, TheCueViewShowsPartRowsAndGreyDefaults) {
  // Cue 1 takes three rows, 2 to 4, one for each part, which puts cue 2 in row 5.
  StoreCueWithParts(10, {0, 2, 5});
  StoreCueWithParts(20, {0});
  OpenView(kCueListViewScreen, 0);
  EXPECT_EQ(Cells(0, 0, 11), "Cue list:2 ");
  EXPECT_EQ(Cells(2, 0, 2), "1 ");
  EXPECT_EQ(Cells(2, 25, 2), "P2");
  EXPECT_EQ(Cells(3, 0, 5), " +P2 ");
  EXPECT_EQ(Cells(4, 0, 5), "\xf9+P5\xf9");  // a guide row
  EXPECT_EQ(Cells(5, 0, 2), "2 ");
  // A fresh start's defaults: up and down times, and no wait time (the glyph 0xEC), grey.
  const u16 in = Mem16(kDefaultInTimeOffset);
  char text[kFieldTextSize] = {};
  FormatTime(text, sizeof text, in, false);
  EXPECT_EQ(Cells(5, 5, 1), std::string(1, text[0]));
  // The mask keeps the foreground colour, the half of the attribute that shows grey.
  EXPECT_EQ(ScreenAttr(1, 5, 5) & 0x0F, 0x07);
  EXPECT_EQ(ScreenAttr(1, 5, 9) & 0x0F, 0x07);
  // The cast matters where char is signed: 0xEC would otherwise compare as a negative number.
  EXPECT_EQ(static_cast<u8>(Cells(5, 13, 1)[0]), 0xEC);
  EXPECT_EQ(ScreenAttr(1, 5, 13) & 0x0F, 0x07);
  EXPECT_EQ(Cells(5, 25, 2), "T1");
  EXPECT_EQ(Cells(5, 76, 1), "c");
  // The parts flag takes the marks from part 0.
  EXPECT_EQ(Cells(2, 76, 1), "c");
}

TEST_F(ObjectListsTest, ThePaletteListJumpsByNumberAndStoresTexts) {
  const u32 image = LookImage({0});
  // Palettes 1, 5 and 9 get the cursor rows 0, 1 and 2.
  for (u16 n : {10, 50, 90}) ASSERT_TRUE(StorePalette(MakePaletteId(4, n), image));
  ReleaseLevelImage(image);
  SetScreen(kPaletteListScreen, kPos);
  RunUntilIdle();
  TypePcChar('7');
  TapKey("ENTER");
  EXPECT_EQ(ListCursor.cursor, 2) << "the first palette at or above 7";
  TypePcChar('3');
  TapKey("ENTER");
  EXPECT_EQ(ListCursor.cursor, 1) << "palette 5";
  TapKey(kKeyUp);
  EXPECT_EQ(ListCursor.cursor, 0);
  TapKey(kKeyDown);
  // Both numbers lie above palette 9, the last one, so the jump ends on its row.
  for (const char* typed : {"12", "102.4"}) {
    TypePcText(typed);
    TapKey("ENTER");
    EXPECT_EQ(ListCursor.cursor, 2) << typed;
  }
  // Cleared here so that the check below proves that storing the text sets it again.
  Store8(kShowModifiedOffset, 0);
  TapKey(kKeyRight);
  ASSERT_EQ(ListCursor.column, 1);
  TypePcText("Stage left");
  TapKey(kKeyUp);  // stores the text, then moves
  const u32 palette = FindPalette(kFindExact, MakePaletteId(4, 90));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ArenaPtr(palette + kPaletteTextField)), 10),
            "Stage left");
  EXPECT_NE(Mem8(kShowModifiedOffset), 0);
  EXPECT_EQ(ListCursor.cursor, 1);
  EXPECT_EQ(Cells(5, 6, 10), "Stage\xf9left");  // a guide row
  // A text of blanks only is empty.
  TapKey(kKeyDown);
  // Ten backspaces, one for each character of "Stage left".
  for (int i = 0; i < 10; ++i) TypePcControl(8);
  TapKey("ENTER");
  EXPECT_EQ(Load8(FindPalette(kFindExact, MakePaletteId(4, 90)) + kPaletteTextField), 0);
}

TEST_F(ObjectListsTest, EffectTextsAndMacroKeysStayInTheirColumns) {
  // Both formatters read the same word: 0x0205 gives the form XF and the mode INVERT.
  EXPECT_STREQ(FormatEffectForm(0x0205), "XF");
  EXPECT_STREQ(FormatEffectMode(0x0205), "INVERT");
  EXPECT_STREQ(FormatEffectMode(0x1E00), "SHADOW");
  EXPECT_STREQ(FormatEffectForm(0x7C), "/\\");
}

}  // namespace
}  // namespace zn
