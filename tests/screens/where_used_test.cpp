#include <gtest/gtest.h>

#include <string>

#include "core/arena.h"
#include "core/cues.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "ui/messages.h"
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
  ASSERT_TRUE(StorePalette(MakePaletteId(7, 10), image));
  ReleaseLevelImage(image);
  // A channel master of channel 1.
  Store8(MasterOffset(3) + kMasterKindField, kAssignChannel);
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
  EXPECT_EQ(Cells(5, 0, 7), "Group 3");
  EXPECT_EQ(Cells(6, 0, 6), "Page 0");
  // A channel nothing uses.
  Show(2);
  EXPECT_EQ(Cells(0, 0, 9), "Channel 2");
  const std::string unused = MessageText(701);
  EXPECT_EQ(Cells(0, 20, static_cast<u32>(unused.size())), unused);
  Store8(MasterOffset(3) + kMasterKindField, 0);
}

}  // namespace
}  // namespace zn
