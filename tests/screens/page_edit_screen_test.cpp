/*
 * Edits a stored page through the page edit screen and checks the page record, the messages and
 * the cursor. The fixture stores a few cues and a group, Open builds page 1 and enters the screen
 * by key, and At with Enter types a value into a chosen field. Master and Crossfader then read the
 * entry back from the record. Edits reach the live masters when the page is loaded, so the tests
 * that check this leave the screen and press PAGE 1 ENTER.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/arena.h"
#include "core/cues.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/pages.h"
#include "core/show_memory.h"
#include "engine/masters.h"
#include "screens/list_frame.h"
#include "screens/object_list_support.h"
#include "support/console_fixture.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

// The four 16-bit words of a page entry in stored order, compared as a whole so that a stray
// change to a neighbouring word also fails. The names fit the master entries; a crossfader entry
// holds cues in these words.
struct Words {
  u16 kind, number, first, second;
  bool operator==(const Words&) const = default;
};

class PageEditScreenTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
    // Cues 5 and 7 and group 3 are all that is stored; the tests use other numbers, such as cue 6,
    // as missing ones.
    for (u16 cue : {50, 70}) {
      const u32 image = test::LookImage({0});
      ASSERT_TRUE(StoreCue(cue, image, 1));
      ReleaseLevelImage(image);
    }
    const u32 image = test::LookImage({0});
    ASSERT_TRUE(StoreGroup(30, image, 0));
    ReleaseLevelImage(image);
  }
  // Page 1 with master 1 holding cue 5 and master 2 group 3, opened with PAGE 1 MODIFY.
  void Open() {
    // Zeroed first, so the masters not set below are unassigned and the last two words of each
    // entry are 0.
    std::array<u8, kPageSize> page{};
    StoreLE16(page.data() + PageMasterEntry(0), 3);
    StoreLE16(page.data() + PageMasterEntry(0) + 2, 50);
    StoreLE16(page.data() + PageMasterEntry(1), 2);
    StoreLE16(page.data() + PageMasterEntry(1) + 2, 30);
    ASSERT_TRUE(StorePage(10, page.data()));
    TapKeys("PAGE 1 MODIFY");
    ASSERT_EQ(CurrentScreen(), kPageEditScreen);
  }
  void Enter(const char* typed) {
    TypePcText(typed);
    TapKey("ENTER");
  }
  // m counts from 0, so Master(0) is master 1. The record is looked up at each call.
  static Words Master(u32 m) {
    const u32 e = FindPageRecord(10) + PageMasterEntry(m);
    return {Load16(e), Load16(e + 2), Load16(e + 4), Load16(e + 6)};
  }
  static Words Crossfader() {
    const u32 e = FindPageRecord(10) + PageCrossfaderEntry(0);
    return {Load16(e), Load16(e + 2), Load16(e + 4), Load16(e + 6)};
  }
  // Puts the cursor on a field directly, even one the keys would skip. A master has two columns,
  // its function at 2m and its number at 2m + 1 with m from 0, so column 5 is master 3's number.
  // Twelve masters share a block of two rows; the two blocks take rows 0 to 3 and the crossfaders
  // row 4.
  static void At(i16 row, i16 column) {
    ListCursor.cursor = row;
    ListCursor.column = column;
  }
};

TEST_F(PageEditScreenTest, ACueMasterMadeAbsoluteKeepsItsCueAndLoadsSo) {
  Open();
  EXPECT_EQ(ScreenRow(1, 2).substr(4, 2), "01");
  // The typed function number is not the stored kind: 4 is stored as kind 5.
  Enter("4");  // CUE Absolute
  EXPECT_EQ(Master(0), (Words{5, 50, 0, 0}));
  At(0, 2);
  Enter("4");  // master 2 held a group: the first stored cue
  EXPECT_EQ(Master(1), (Words{5, 50, 0, 0}));
  TapKey(kKeyExit);
  TapKeys("PAGE 1 ENTER");
  EXPECT_EQ(Mem8(MasterOffset(0) + kMasterKindField), kAssignCueAbsolute);
  EXPECT_EQ(Mem16(MasterOffset(0) + kMasterNumberField), 50);
}

TEST_F(PageEditScreenTest, OnlyAnAssignmentChangeMarksTheLoadedPageModified) {
  Open();
  TapKey(kKeyExit);
  TapKeys("PAGE 1 ENTER");
  ASSERT_EQ(Mem16(kOptionPendingPage), 10) << "the loaded page";
  ASSERT_FALSE(IsPageModified());
  TapKeys("PAGE 1 MODIFY");
  // Cleared after the screen is open, so the flag found set below comes from the text edit.
  Store8(kShowModifiedOffset, 0);
  // MENU moves the input to the page's header, where typed text becomes the page text; Down below
  // returns to the fields.
  TapKey("MENU");
  ASSERT_EQ(ListCursor.headerMode, 1);
  TypePcText("Act one");
  TapKey("ENTER");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ArenaPtr(FindPageRecord(10) + kPageTextField)), 7),
            "Act one");
  EXPECT_NE(Mem8(kShowModifiedOffset), 0) << "the show is modified";
  EXPECT_FALSE(IsPageModified()) << "the page's text is not an assignment";
  TapKey(kKeyDown);
  Enter("5");  // CUE Inhibit
  EXPECT_TRUE(IsPageModified());
}

TEST_F(PageEditScreenTest, EachFieldTakesWhatItsKindAllows) {
  Open();
  struct Case {
    i16 row, column;
    const char* typed;
    u16 message;  // 0: taken
    u32 master;
    Words after;
  };
  // The cases run in order on one page and build on each other: master 3 becomes a RATE master
  // before its range is edited. A refused value must leave the entry as the case before left it.
  // In row 1 the column is the same master's second value, so "12" at 1,5 turns the range 1 to 24
  // into 1 to 12.
  const Case cases[] = {
      {0, 0, "12", kMsgValueNotAllowed, 0, {3, 50, 0, 0}},
      {0, 0, "1.5", kMsgValueNotAllowed, 0, {3, 50, 0, 0}},
      {0, 1, "6", kMsgNotStored, 0, {3, 50, 0, 0}},
      {0, 1, "7", 0, 0, {3, 70, 0, 0}},
      {0, 3, "9", kMsgGroupNotStored, 1, {2, 30, 0, 0}},
      {0, 4, "10", 0, 2, {12, 1, 1, 24}},  // a new RATE master: one crossfader, all masters
      {0, 5, "3", kMsgValueNotAllowed, 2, {12, 1, 1, 24}},
      {1, 5, "30", kMsgInvalidMaster, 2, {12, 1, 1, 24}},
      {1, 5, "12", 0, 2, {12, 1, 1, 12}},
      {0, 6, "6", 0, 3, {10, 50, 70, 0}},  // a cue list: the first and last cue
      {1, 6, "9", kMsgNotStored, 3, {10, 50, 70, 0}},
      {1, 6, "5", 0, 3, {10, 50, 50, 0}},
      {0, 8, "7", kMsgNoEffects, 4, {0, 0, 0, 0}},
      {0, 8, "9", 0, 4, {1, 10, 0, 0}},  // a channel master on the first channel
      {0, 9, "2.5", kMsgInvalidChannel, 4, {1, 10, 0, 0}},
      {0, 9, "4", 0, 4, {1, 40, 0, 0}},
  };
  for (const Case& c : cases) {
    At(c.row, c.column);
    // Reset so that a message left by the previous case cannot pass for this one's.
    g_Messages.current = 0;
    Enter(c.typed);
    EXPECT_EQ(g_Messages.current, c.message) << c.row << "," << c.column << " " << c.typed;
    EXPECT_EQ(Master(c.master), c.after) << c.row << "," << c.column << " " << c.typed;
  }
  At(0, 6);
  // DELETE on the function field clears all four words, not the kind alone.
  TapKey("DELETE");
  EXPECT_EQ(Master(3), (Words{0, 0, 0, 0}));
}

TEST_F(PageEditScreenTest, TheCursorKeepsToTheFieldsOfEachMastersKind) {
  Open();
  struct Case {
    i16 row, column;
    u8 key;
    i16 toRow, toColumn;
  };
  const Case cases[] = {
      {0, 3, kKeyRight, 0, 4},   // the unassigned master 3: its function field
      {0, 4, kKeyRight, 0, 6},   // over its number field
      {0, 0, kKeyDown, 2, 0},    // a cue master has no second line
      {0, 0, kKeyUp, 4, 0},      // up from the first row: the crossfader row
      {4, 3, kKeyRight, 4, 0},   // the crossfader row's four fields
      {4, 0, kKeyDown, 0, 0},
      {0, 23, kKeyRight, 0, 0},
      {0, 0, kKeyLeft, 0, 22},   // master 12 is unassigned: its function field
  };
  for (const Case& c : cases) {
    At(c.row, c.column);
    TapKey(c.key);
    EXPECT_EQ(ListCursor.cursor, c.toRow) << c.row << "," << c.column << " key " << int{c.key};
    EXPECT_EQ(ListCursor.column, c.toColumn) << c.row << "," << c.column << " key " << int{c.key};
  }
  // The mouse picks the field under it: master 2's number, the crossfader's X2 cue.
  MoveMouse(4 + 6 + 3, 4);
  MouseButtons(1);
  MouseButtons(0);
  EXPECT_EQ(ListCursor.cursor, 0);
  EXPECT_EQ(ListCursor.column, 3);
  MoveMouse(20, 21);
  MouseButtons(1);
  MouseButtons(0);
  EXPECT_EQ(ListCursor.cursor, 4);
  EXPECT_EQ(ListCursor.column, 3);
}

TEST_F(PageEditScreenTest, TheCrossfaderRowTakesStoredCuesAndAnOpenEnd) {
  Open();
  At(4, 0);
  Enter("9");
  EXPECT_EQ(g_Messages.current, kMsgNotStored);
  // The refused 9 left the cursor on the field, so 5 goes into the same one.
  Enter("5");
  At(4, 1);
  Enter("0");
  // Columns 0 and 1 of the row fill the third and fourth words. The typed 0 is stored as 0xFFFF,
  // which keeps an open end apart from an empty word.
  EXPECT_EQ(Crossfader(), (Words{0, 0, 50, 0xFFFF}));
  EXPECT_EQ(ScreenRow(1, 21).substr(5, 5), "-    ") << "an open end shows nothing";
  At(4, 3);
  Enter("7");
  // Column 3 fills the second word, and the other crossfader's pair stays as it was.
  EXPECT_EQ(Crossfader(), (Words{0, 70, 50, 0xFFFF}));
}

}  // namespace
}  // namespace zn
