/*
 * Drives the cue list the way an operator does and checks the result in the stored cue records and
 * on the screen. A test stores its cues, opens the list with the CUE key, moves to a column, types
 * a value and ends it with ENTER, or presses DELETE. The column and row live in the shared
 * ListCursor, so each edit starts where the last one left the cursor. Cue numbers and times are
 * stored in tenths: a typed 5 becomes 50.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/arena.h"
#include "core/cues.h"
#include "core/heap.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "ui/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "engine/time_learn.h"
#include "screens/cue_list_screen.h"
#include "screens/list_frame.h"
#include "storage/autosave.h"
#include "screens/object_list_support.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

namespace fs = std::filesystem;

class CueListScreenTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
  }
  void TearDown() override {
    // A write still under way has to end before the base fixture takes the console down.
    FinishAutosaveWrite();
    ConsoleFixture::TearDown();
  }
  static void StoreCueAt(u16 number, std::initializer_list<u16> parts = {0}) {
    const u32 image = test::LookImage(parts);
    ASSERT_TRUE(StoreCue(number, image, 1));
    // The image is held by number and not by a scoped object, so it must be given back by hand
    // once the cue is stored.
    ReleaseLevelImage(image);
  }
  static void SetTimes(u16 number, u16 up, u16 down, u16 wait) {
    const u32 cue = FindCue(number);
    Store16(cue + kCueInTimeField, up);
    Store16(cue + kCueOutTimeField, down);
    Store16(cue + kCueWaitField, wait);
  }
  // Finds the cue afresh on each read, so no record address is kept across an edit. The cue must
  // exist.
  static u16 Field(u16 number, u32 field) { return Load16(FindCue(number) + field); }
  // The CUE key pressed twice within the double-press time.
  void OpenWithCueKey() {
    TapKey("CUE");
    TapKey("CUE");
    ASSERT_EQ(CurrentScreen(), kCueListScreen);
  }
  void Type(const char* digits) {
    for (const char* d = digits; *d != 0; ++d) TypePcChar(*d);
  }
  // Moves only to the right and ends only on the wanted column, so that column must be within
  // reach. The loop column, 8, is passed over while the cue has no jump.
  void ToColumn(i16 column) {
    while (ListCursor.column != column) TapKey(kKeyRight);
  }
  static std::string Cells(u32 row, u32 column, u32 width) {
    return ScreenRow(1, row).substr(column, width);
  }
};

TEST_F(CueListScreenTest, TheUpTimeChangesAnEqualDownTimeAndDeleteGivesTheDefaultBack) {
  StoreCueAt(10);
  StoreCueAt(20);
  SetTimes(10, 30, 30, 0);
  SetTimes(20, 30, 20, 0);
  // Cleared so that the later check proves this edit set the flag, and not the storing of the
  // cues. The same is done before DELETE.
  Store8(kShowModifiedOffset, 0);
  OpenWithCueKey();
  EXPECT_EQ(Cells(0, 0, 10), "Cue list:2");
  EXPECT_EQ(Cells(2, 0, 3), "Cue");
  ToColumn(1);
  Type("5");
  TapKey("ENTER");
  EXPECT_EQ(Field(10, kCueInTimeField), 50);
  EXPECT_EQ(Field(10, kCueOutTimeField), 50);
  EXPECT_NE(Mem8(kShowModifiedOffset), 0);
  EXPECT_EQ(Cells(3, 5, 1), "5");
  // Unequal times: only the up time changes.
  TapKey(kKeyDown);
  Type("4");
  TapKey("ENTER");
  EXPECT_EQ(Field(20, kCueInTimeField), 40);
  EXPECT_EQ(Field(20, kCueOutTimeField), 20);

  TapKey(kKeyUp);
  Store8(kShowModifiedOffset, 0);
  TapKey("DELETE");
  // A stored 0 means the default time, so the record holds 0 while the row shows the console's
  // default in grey.
  EXPECT_EQ(Field(10, kCueInTimeField), 0);
  EXPECT_EQ(Field(10, kCueOutTimeField), 0);
  EXPECT_NE(Mem8(kShowModifiedOffset), 0);
  char text[kFieldTextSize] = {};
  FormatTime(text, sizeof text, Mem16(kDefaultInTimeOffset), false);
  EXPECT_EQ(Cells(3, 5, 1), std::string(1, text[0]));
  TapKey(kKeyDown);  // off the row, so the cursor colour does not hide the grey
  EXPECT_EQ(ScreenAttr(1, 3, 5) & 0x0F, 0x07);

  // The next autosave round writes the edit into a restore file.
  Store16(kSettingAutosavePeriod, 1);
  for (int i = 0; i < 130; ++i) AdvanceTicks(10);
  // The write may still be running after the ticks, so it is finished before the flag and the
  // folder are checked.
  FinishAutosaveWrite();
  EXPECT_EQ(Mem8(kShowModifiedOffset), 0);
  bool found = false;
  std::error_code ec;
  // With the error code passed in, a missing folder gives an empty loop instead of an exception,
  // and the test then fails on the expectation below.
  for (const auto& e : fs::directory_iterator(DataPath("C/SHOWS/RESTORE"), ec)) found |= e.exists();
  EXPECT_TRUE(found);
}

// Because a stored 0 stands for no value of the cue's own, a typed 0 needs another form: 1 for the
// up time and 0xFFFF for the wait. DELETE is what writes the real 0.
TEST_F(CueListScreenTest, TypedZerosAndTheWaitColumn) {
  StoreCueAt(10);
  OpenWithCueKey();
  ToColumn(1);
  Type("0");
  TapKey("ENTER");
  EXPECT_EQ(Field(10, kCueInTimeField), 1) << "0 on the up time is a tenth, not the default";
  ToColumn(3);
  Type("0");
  TapKey("ENTER");
  EXPECT_EQ(Field(10, kCueWaitField), 0xFFFF);
  TapKey("DELETE");
  EXPECT_EQ(Field(10, kCueWaitField), 0);
}

// Up time and wait keep their sum: 20 + 50 = 70, so an up time of 40 leaves a wait of 30. Typing 8
// would need 70 - 80 = -10, and the whole edit is refused. The down time follows because it was
// equal to the up time.
TEST_F(CueListScreenTest, TheLearnRuleKeepsTheTotalAndRefusesANegativeWait) {
  StoreCueAt(10);
  SetTimes(10, 20, 20, 50);
  OpenWithCueKey();
  TimeLearnActive = 1;
  ToColumn(1);
  Type("4");
  TapKey("ENTER");
  EXPECT_EQ(Field(10, kCueInTimeField), 40);
  EXPECT_EQ(Field(10, kCueOutTimeField), 40);
  EXPECT_EQ(Field(10, kCueWaitField), 30);
  Type("8");
  TapKey("ENTER");
  EXPECT_EQ(Field(10, kCueInTimeField), 40) << "a wait below 1 changes nothing";
  EXPECT_EQ(Field(10, kCueWaitField), 30);
  // The flag is global, so it is put back for the tests that follow.
  TimeLearnActive = 0;
}

TEST_F(CueListScreenTest, JumpLoopTextAndRefusals) {
  StoreCueAt(10);
  StoreCueAt(20);
  OpenWithCueKey();
  ToColumn(7);
  TapKey(kKeyRight);
  EXPECT_EQ(ListCursor.column, 9) << "no loop column without a jump";
  TapKey(kKeyLeft);
  Type("3");
  TapKey("ENTER");
  EXPECT_EQ(Field(10, kCueJumpField), 0) << "cue 3 does not exist";
  Type("2");
  TapKey("ENTER");
  EXPECT_EQ(Field(10, kCueJumpField), 20);
  TapKey(kKeyRight);
  EXPECT_EQ(ListCursor.column, 8);
  Type("1000");
  TapKey("ENTER");
  EXPECT_EQ(Field(10, kCueLoopField), 0);
  Type("99");
  TapKey("ENTER");
  EXPECT_EQ(Field(10, kCueLoopField), 99);
  TapKey(kKeyRight);
  ASSERT_EQ(ListCursor.column, 9);
  TypePcText("Opening");
  TapKey("ENTER");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ArenaPtr(FindCue(10) + kCueTextField)), 7),
            "Opening");
  EXPECT_EQ(Cells(3, 36, 7), "Opening");
  // Jump 0 clears the loop count.
  TapKey(kKeyLeft);
  TapKey(kKeyLeft);
  ASSERT_EQ(ListCursor.column, 7);
  Type("0");
  TapKey("ENTER");
  EXPECT_EQ(Field(10, kCueLoopField), 0);
}

TEST_F(CueListScreenTest, ToPartSplitsACueByItsProfileAndAProfileMergesItBack) {
  // Profile T2: HTP in slot 1 over the second half of the up time, nothing else.
  const u32 t2 = kTimingProfilesOffset + kTimingProfileSize;
  for (u32 i = 0; i < kTimingProfileSize; ++i) Store8(t2 + i, 0);
  Store8(t2 + 4, 1);
  Store8(t2 + 5, 128);
  Store8(t2 + 6, 255);
  // The cue's own timing is set to 0 below, so the split has to take its profile from this
  // default, T2.
  Store16(kDefaultTimingOffset, 2);
  StoreCueAt(10);
  Store8(FindCue(10) + kCueTimingField, 0);
  SetTimes(10, 100, 100, 0);
  OpenWithCueKey();
  ToColumn(6);
  Type("7");
  TapKey("ENTER");
  ASSERT_NE(Load8(FindCue(10) + kCueTimingField) & kCueHasParts, 0);
  const u32 part = FindCuePart(10, 2);
  ASSERT_NE(part, 0u) << "the channel went to the part of slot 2";
  // Profile positions run from 0 to 255 over the up time, and the division drops the remainder:
  // 128 * 100 / 255 = 50 for the delay and 127 * 100 / 255 = 49 for the time.
  EXPECT_EQ(Load16(part + kCuePartDelayField), 128 * 100 / 255);
  EXPECT_EQ(Load16(part + kCuePartTimeField), 100 * 127 / 255);
  TapKey(kKeyUp);
  TapKey(kKeyDown);
  EXPECT_EQ(Cells(3, 25, 2), "P1");
  EXPECT_EQ(Cells(4, 0, 4), " +P2");
  // TO PART again is refused; T3 merges the parts back.
  ToColumn(6);
  Type("7");
  TapKey("ENTER");
  EXPECT_NE(FindCuePart(10, 2), 0u);
  Type("3");
  TapKey("ENTER");
  // The whole byte is compared, so this also shows that the kCueHasParts bit is gone.
  EXPECT_EQ(Load8(FindCue(10) + kCueTimingField), 3);
  EXPECT_EQ(FindCuePart(10, 2), 0u);
  EXPECT_EQ(Cells(3, 25, 2), "T3");
}

// With no row to stand on, the cursor opens in the header, and typed values go to the console's
// defaults instead of a cue.
TEST_F(CueListScreenTest, WithNoCuesTheDefaultsLineIsEdited) {
  OpenWithCueKey();
  EXPECT_EQ(ListCursor.headerMode, 1);
  Type("7");
  TapKey("ENTER");
  EXPECT_EQ(Mem16(kDefaultInTimeOffset), 70);
  EXPECT_EQ(Cells(1, 5, 1), "7");
  TapKey(kKeyRight);
  TapKey(kKeyRight);
  TapKey(kKeyRight);
  Type("9");
  TapKey("ENTER");
  EXPECT_EQ(Mem16(kDefaultTimingOffset) % 10, 1) << "profile 9 is refused";
}

}  // namespace
}  // namespace zn
