/*
 * Checks two screens that list the stored objects using one channel or one fixture. Each test
 * stores cues, groups and palettes from a level image, opens the screen through its fixture's
 * Show, then compares the text of monitor 1 cell by cell. Row 0 carries the name and the count for
 * each kind of object, and the list runs from row 2 down. The fixture tests also walk between
 * fixtures with the arrow keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "command/command_test_support.h"
#include "core/arena.h"
#include "core/cues.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "ui/messages.h"
#include "core/message_numbers.h"
#include "ui/redraw.h"
#include "core/palettes.h"
#include "ui/screen_manager.h"
#include "engine/masters.h"
#include "screens/object_list_support.h"
#include "screens/screen_services.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class WhereUsedTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
  }
  // The event loop runs empty after the screen change and again after the posted redraw, so the
  // row checks read a finished screen.
  void Show(i16 channel) {
    SetScreen(kChannelUsesScreen, channel);
    RunUntilIdle();
    PostEventOr(RedrawQueue, kRedrawEvent, 0xff);
    RunUntilIdle();
  }
  static std::string Cells(u32 row, u32 column, u32 width) {
    return ScreenRow(1, row).substr(column, width);
  }
};

TEST_F(WhereUsedTest, TheChannelViewListsEveryObjectThatUsesTheChannel) {
  const u32 image = test::LookImage({0});  // channel 1 at 50 %
  ASSERT_TRUE(StoreCue(10, image, 1));
  ASSERT_TRUE(StoreCue(20, image, 1));
  ASSERT_TRUE(StoreGroup(30, image, 0));
  // Numbers are stored in tenths: kind 7 with number 10 is listed as "DIM 1", and cue 20 as cue 2.
  ASSERT_TRUE(StorePalette(MakePaletteId(7, 10), image));
  ReleaseLevelImage(image);
  // A channel master of channel 1.
  Store8(MasterOffset(3) + kMasterKindField, kAssignChannel);
  // Also in tenths, so 10 means channel 1.
  Store16(MasterOffset(3) + kMasterNumberField, 10);
  Show(1);
  EXPECT_EQ(Cells(0, 0, 9), "Channel 1");
  EXPECT_EQ(Cells(0, 15, 6), "DIMs:1");
  EXPECT_EQ(Cells(0, 28, 6), "Cues:2");
  EXPECT_EQ(Cells(0, 41, 8), "Groups:1");
  EXPECT_EQ(Cells(0, 67, 7), "Pages:1") << "the masters entry counts as a page";
  EXPECT_EQ(Cells(1, 0, 15), "Item      Value");
  EXPECT_EQ(Cells(2, 0, 5), "DIM 1");
  EXPECT_EQ(Cells(2, 10, 2), "50");
  EXPECT_EQ(ScreenAttr(1, 2, 10), 0x4F);
  EXPECT_EQ(Cells(3, 0, 5), "Cue 1");
  // Each object takes one row: the palette on 2, the two cues on 3 and 4, which puts the group on
  // 5.
  EXPECT_EQ(Cells(5, 0, 7), "Group 3");
  EXPECT_EQ(Cells(6, 0, 6), "Page 0");
  // A channel nothing uses.
  Show(2);
  EXPECT_EQ(Cells(0, 0, 9), "Channel 2");
  const std::string unused = MessageText(701);
  // The width comes from the message itself, so the check holds whatever its wording.
  EXPECT_EQ(Cells(0, 20, static_cast<u32>(unused.size())), unused);
  Store8(MasterOffset(3) + kMasterKindField, 0);
}

}  // namespace
}  // namespace zn


namespace zn {
namespace {

// Screen 27 on six patched fixtures of one type (48 channels before them).
class FixtureUsesTest : public test::CommandFixture {
 protected:
  void Show(i16 fixture) {
    SetScreen(kFixtureUsesScreen, fixture);
    RunUntilIdle();
    PostEventOr(RedrawQueue, kRedrawEvent, 0xff);
    RunUntilIdle();
  }
  static std::string Cells(u32 row, u32 column, u32 width) {
    return ScreenRow(1, row).substr(column, width);
  }
  // An image with attribute 0 of fixture f (0-based) set.
  static void SetFixtureCell(u32 image, u32 f) {
    // Fixture cells follow the channel cells, kFixtureAttributes to a fixture: with 48 channels,
    // fixture 0 starts at cell 48.
    const u32 cell = ChannelCount() + f * kFixtureAttributes;
    Store16(CellAt(image, cell), 0x8000);
    // The value alone does not put the cell in the image; non-zero flags do.
    Store16(CellAt(image, cell) + kCellFlagsField, 1);
  }
};

TEST_F(FixtureUsesTest, TheFixtureViewListsThePalettesCuesAndGroupsThatUseTheFixture) {
  {
    // The block gives the scratch image back before the screen opens, which the LevelImagesInUse
    // check below relies on.
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    SetFixtureCell(image.offset(), 0);
    ASSERT_TRUE(StorePalette(MakePaletteId(4, 10), image.offset()));
    ASSERT_TRUE(StoreCue(20, image.offset(), 0));
    ASSERT_TRUE(StoreGroup(30, image.offset(), 0));
    // Without this, cue 4 would still hold fixture 1 and its count would be 2.
    ClearLevelImage(image.offset());
    SetFixtureCell(image.offset(), 1);
    ASSERT_TRUE(StoreCue(40, image.offset(), 0));
  }
  Show(1);
  EXPECT_EQ(Cells(0, 0, 5), "Fxt 1");
  EXPECT_EQ(Cells(0, 20, 6), "POSs:1");
  EXPECT_EQ(Cells(0, 35, 6), "DIMs:0");
  EXPECT_EQ(Cells(0, 50, 6), "Cues:1") << "cue 4 holds fixture 2 only";
  EXPECT_EQ(Cells(0, 65, 8), "Groups:1");
  EXPECT_EQ(Cells(1, 0, 4), "Item");
  EXPECT_EQ(Cells(2, 0, 3), "P 1");
  EXPECT_EQ(Cells(3, 0, 2), " 2");
  EXPECT_EQ(Cells(4, 0, 1) + Cells(4, 2, 1), "G3") << "under the row's guide dots";
  EXPECT_NE(Cells(2, 5, 20), std::string(20, ' ')) << "the fixture's values in the palette";
  EXPECT_EQ(LevelImagesInUse(), 0u);
  // Down past the list: the next fixture with a type.
  TapKeys("DOWN");
  EXPECT_EQ(Cells(0, 0, 5), "Fxt 2");
  EXPECT_EQ(Cells(0, 50, 6), "Cues:1");
  TapKeys("DOWN");
  EXPECT_EQ(Cells(0, 0, 5), "Fxt 3");
  // Fixture 3 has a type, so the arrows stop on it although no stored object uses it.
  const std::string unused = MessageText(kMsgFixtureUnused);
  EXPECT_EQ(Cells(0, 20, static_cast<u32>(unused.size())), unused);
  TapKeys("UP UP");
  EXPECT_EQ(Cells(0, 0, 5), "Fxt 1");
}

TEST_F(FixtureUsesTest, WithoutTypedFixturesTheArrowsStayAndEnd) {
  // With no typed fixture left, the search for the next one has to end by itself and keep fixture
  // 3.
  ClearFixturePatch();
  RunUntilIdle();
  Show(3);
  TapKeys("DOWN UP");
  EXPECT_EQ(Cells(0, 0, 5), "Fxt 3") << "every fixture visited once, none with a type";
}

}  // namespace
}  // namespace zn
