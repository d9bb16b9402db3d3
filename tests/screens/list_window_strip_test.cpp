/*
 * Opens the one-line strip for a cue from the command line and edits the cue through it. The setup
 * stores cues 10, 20 and 30, so a typed 2 followed by OPTIONS opens the strip on cue 20.
 * ListWindow.number holds the cue being edited, while ListCursor.column picks the field an entry
 * goes to.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/arena.h"
#include "core/cues.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "ui/screen_manager.h"
#include "core/show_memory.h"
#include "screens/list_frame.h"
#include "ui/list_window.h"
#include "screens/object_list_support.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class ListWindowStripTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
    const u32 image = test::LookImage({0});
    for (u16 n : {10, 20, 30}) ASSERT_TRUE(StoreCue(n, image, 1));
    ReleaseLevelImage(image);
  }
  static std::string Cells(u32 row, u32 column, u32 width) {
    return ScreenRow(1, row).substr(column, width);
  }
};

TEST_F(ListWindowStripTest, ACueStripEditsItsCueInPlaceAndStaysOnIt) {
  TapKey("CUE");
  TypePcChar('2');
  TapKey("OPTIONS");
  ASSERT_EQ(ListWindow.state, kListWindowActive);
  // Asks for a redraw and lets the console handle it, so that the cells read below belong to the
  // open strip.
  PostEventOr(RedrawQueue, kRedrawEvent, 0xff);
  RunUntilIdle();
  EXPECT_EQ(Cells(1, 0, 3), "Cue");
  EXPECT_EQ(ScreenAttr(1, 1, 10), 0x7F);
  EXPECT_EQ(Cells(2, 0, 2), "2 ");
  EXPECT_EQ(ScreenAttr(1, 2, 40), 0xE0);
  const i16 column = ListCursor.column;
  TapKey(kKeyRight);
  EXPECT_NE(ListCursor.column, column);
  while (ListCursor.column != 1) TapKey(kKeyRight);
  // 7 seconds are stored as 70 tenths in cue 20, the cue of the strip.
  TypePcChar('7');
  TapKey("ENTER");
  EXPECT_EQ(Load16(FindCue(20) + kCueInTimeField), 70);
  EXPECT_NE(Mem8(kShowModifiedOffset), 0);
  // A cue number typed on the number column does not move the strip to that cue.
  while (ListCursor.column != 0) TapKey(kKeyLeft);
  // Cue 30 exists, so the strip stays on 20 because of the column's rule and not for want of a
  // cue.
  TypePcChar('3');
  TapKey("ENTER");
  EXPECT_EQ(ListWindow.number, 20);
  EXPECT_EQ(Cells(2, 0, 2), "2 ");
  // Up and down step through the cues.
  TapKey(kKeyDown);
  EXPECT_EQ(ListWindow.number, 30);
  EXPECT_EQ(Cells(2, 0, 2), "3 ");
}

}  // namespace
}  // namespace zn
