/*
 * Drives the group and effect list screens through the keyboard and checks both the stored records
 * and the cells drawn from them. The tests store what a list should show, open the screen, step to
 * a column and type a value followed by ENTER. The shared ListCursor tells them which column, or
 * which field of the defaults line, the next entry goes to. Times and cue numbers are typed in
 * whole units and stored in tenths, so a typed 5 finds cue 50.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "ui/screen_manager.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "screens/list_frame.h"
#include "screens/object_list_support.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class GroupEffectListsTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
  }
  void Open(u8 screen) {
    SetScreen(screen, 0);
    RunUntilIdle();
  }
  void Enter(const char* typed) {
    TypePcText(typed);
    TapKey("ENTER");
  }
  // Steps with the right key alone, so a column to the left is reached only if the cursor wraps
  // round. The limit of 20 taps ends the loop when the column never comes up, and the assertion
  // then reports it.
  void ToColumn(i16 column) {
    for (int i = 0; i < 20 && ListCursor.column != column; ++i) TapKey(kKeyRight);
    ASSERT_EQ(ListCursor.column, column);
  }
  static std::string Cells(u32 row, u32 column, u32 width) {
    return ScreenRow(1, row).substr(column, width);
  }
};

TEST_F(GroupEffectListsTest, TheGroupListEditsTimesProfileAndShapeBase) {
  const u32 image = test::LookImage({0});
  ASSERT_TRUE(StoreGroup(10, image, 0));
  ReleaseLevelImage(image);
  const u32 group = FindGroup(10);
  // Cleared after the setup has stored its group, so that a nonzero flag further down can only
  // come from the edit.
  Store8(kShowModifiedOffset, 0);
  Open(kGroupListScreen);
  EXPECT_EQ(Cells(2, 0, 5), "Group");
  ToColumn(1);
  Enter("0");
  EXPECT_EQ(Load16(FindGroup(10) + kGroupInTimeField), 1) << "0 is a tenth";
  EXPECT_EQ(Load16(FindGroup(10) + kGroupOutTimeField), 1) << "an equal down time follows";
  EXPECT_NE(Mem8(kShowModifiedOffset), 0);
  // A typed 0 becomes one tenth, so DELETE is the way to a true zero here, and it clears both
  // times.
  TapKey("DELETE");
  EXPECT_EQ(Load16(group + kGroupInTimeField), 0);
  EXPECT_EQ(Load16(group + kGroupOutTimeField), 0);
  ToColumn(4);
  Enter("7");
  EXPECT_EQ(Load8(group + kGroupTimingField), 0) << "groups have no TO PART";
  Enter("3");
  EXPECT_EQ(Load8(group + kGroupTimingField), 3);
  EXPECT_EQ(Cells(3, 18, 2), "T3");
  ToColumn(6);
  Enter("2");
  EXPECT_EQ(Load8(group + kGroupShapeBaseField), 2);
  // MENU enters the defaults line.
  TapKey("MENU");
  EXPECT_EQ(ListCursor.headerMode, 1);
  Enter("6");
  EXPECT_EQ(Mem16(kDefaultInTimeOffset), 60);
  EXPECT_EQ(Cells(1, 6, 1), "6");
}

TEST_F(GroupEffectListsTest, AnEmptyGroupListStartsOnTheDefaultsLine) {
  Open(kGroupListScreen);
  EXPECT_EQ(ListCursor.headerMode, 1);
  // Three steps from field 0 lead to field 3, the timing profile.
  TapKey(kKeyRight);
  TapKey(kKeyRight);
  TapKey(kKeyRight);
  EXPECT_EQ(ListCursor.headerField, 3);
  Enter("7");
  EXPECT_NE(Mem16(kDefaultTimingOffset), 7) << "profiles 1 to 6 only";
  Enter("4");
  EXPECT_EQ(Mem16(kDefaultTimingOffset), 4);
}

TEST_F(GroupEffectListsTest, TheEffectListChoosesFormsModesAndACue) {
  ASSERT_TRUE(StoreEffect(10, 0));
  const u32 image = test::LookImage({0});
  ASSERT_TRUE(StoreCue(50, image, 1));
  ReleaseLevelImage(image);
  Open(kEffectListScreen);
  EXPECT_EQ(Cells(2, 0, 6), "Effect");
  EXPECT_EQ(static_cast<u8>(Cells(2, 37, 1)[0]), 0x1F);
  // Finds the record anew at each call, so every check reads the mode as the last entry left it.
  auto mode = [] { return Load16(FindEffectRecord(10) + kEffectModeField); };
  ToColumn(5);
  Enter("5");
  EXPECT_EQ(mode() & 0x7C, 0x04);
  EXPECT_EQ(Cells(3, 42, 2), "XF");
  // The new form replaces the old one: under the mask 0x7C the bit 0x04 goes and 0x40 comes.
  Enter("4");
  EXPECT_EQ(mode() & 0x7C, 0x40);
  ToColumn(6);
  Enter("4");
  EXPECT_EQ(mode() & 0x1E00, 0x800);
  // The stored bits are not the typed number shifted up: 4 gives 0x800, but 5 gives 0xC00, where a
  // shift would give 0xA00.
  Enter("5");
  EXPECT_EQ(mode() & 0x1E00, 0xC00);
  ToColumn(4);
  const u16 before = mode();
  Enter("2.5");
  EXPECT_EQ(mode(), before) << "no choice: ignored";
  ToColumn(7);
  Enter("3");
  EXPECT_EQ(Load16(FindEffectRecord(10) + kEffectCueField), 0) << "no cue 3";
  Enter("5");
  EXPECT_EQ(Load16(FindEffectRecord(10) + kEffectCueField), 50);
  Enter("0");
  EXPECT_EQ(Load16(FindEffectRecord(10) + kEffectCueField), 0);
}

}  // namespace
}  // namespace zn
