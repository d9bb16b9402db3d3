#include <gtest/gtest.h>

#include <string>

#include "core/cues.h"
#include "core/level_lists.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "engine/engine_init.h"
#include "engine/masters.h"
#include "screens/screen_services.h"
#include "screens/show_info.h"
#include "support/console_fixture.h"
#include "support/show_images.h"

namespace zn {
namespace {

class ShowInfoTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
  }
  static u16 Word(const u8* s, u32 at) { return LoadLE16(s + at); }
  // A look with the only level at cell `cell`, stored as a cue or a DIM palette.
  static void StoreLook(u32 cell, u16 cue, u16 dimPalette) {
    const u32 image = AcquireLevelImage();
    ASSERT_NE(image, 0u);
    Store16(CellAt(image, cell), 0x8000);
    Store16(CellAt(image, cell) + kCellFlagsField, 1);
    if (cue != 0) {
      ASSERT_TRUE(StoreCue(cue, image, 1));
    }
    if (dimPalette != 0) {
      ASSERT_TRUE(StorePalette(dimPalette, image));
    }
    ReleaseLevelImage(image);
  }
};

TEST_F(ShowInfoTest, AnEmptyShowHasNoNumbersAndDefaultPatches) {
  u8 s[kShowStatisticsSize];
  FillShowStatistics(s);
  EXPECT_EQ(Word(s, 0), kShowStatsFilled);
  for (u32 list = 0; list < kShowStatsListCount; ++list) {
    const u32 at = kShowStatsListsField + list * 6;
    EXPECT_EQ(Word(s, at), 0) << list;
    EXPECT_EQ(Word(s, at + 2), 0xFFFF) << list;
    // Only the built-in shapes: their last number stays the list's last.
    EXPECT_EQ(Word(s, at + 4), list == 6 ? 360 : 0xFFFF) << list;
  }
  for (u32 at = kShowStatsChannelsField; at < kShowStatisticsSize; at += 2) EXPECT_EQ(Word(s, at), 0);

  InitShowInfoScreen(-1);
  DrawShowInfoScreen();
  EXPECT_EQ(ScreenRow(1, 1).substr(2, 29), "Item          Number  From-To");
  EXPECT_EQ(ScreenAttr(1, 1, 79), 0x7F);
  EXPECT_EQ(ScreenRow(1, 9).substr(0, 30), "  Shape List                  ");
  EXPECT_EQ(ScreenRow(1, 24).substr(2, 23), "Channels Patch   defaul");
  EXPECT_EQ(ScreenRow(1, 25).substr(2, 24), "Curves           default");
  EXPECT_EQ(ScreenRow(1, 27).substr(2, 24), "Midi Patch       default");
  EXPECT_EQ(ScreenRow(1, 28).substr(2, 20), "Time Code        no ");
  EXPECT_EQ(ScreenRow(1, 0).substr(30, 30), "KORVO_ZEL   Soft 3.34  Q.T.E. ");
}

TEST_F(ShowInfoTest, UsageCountsCuesAndMastersButNotPalettes) {
  StoreLook(11, 10, 0);                                     // cue 1: channel 12
  StoreLook(30, 0, MakePaletteId(kPaletteFamilyDim, 10));  // DIM palette: channel 31 only
  Store8(MasterOffset(40) + kMasterKindField, 1);          // a channel master no page holds
  Store16(MasterOffset(40) + kMasterNumberField, 500);     // channel 50
  u8* curve7 = GetCurveTable(7);
  ASSERT_NE(curve7, nullptr);
  curve7[10] ^= 0xFF;
  u8 s[kShowStatisticsSize];
  FillShowStatistics(s);
  EXPECT_EQ(Word(s, kShowStatsChannelsField), 2);
  EXPECT_EQ(Word(s, kShowStatsChannelsField + 2), 12);
  EXPECT_EQ(Word(s, kShowStatsChannelsField + 4), 50);
  EXPECT_EQ(Word(s, 0), kShowStatsFilled | kShowStatsCurvesEdited);
  EXPECT_EQ(Word(s, kShowStatsListsField + 7 * 6), 1);  // one cue, 1 to 1
  EXPECT_EQ(Word(s, kShowStatsListsField + 7 * 6 + 2), 10);

  InitShowInfoScreen(-1);
  DrawShowInfoScreen();
  EXPECT_EQ(ScreenRow(1, 21).substr(2, 30), "Channels Used      2    12-50 ");
  EXPECT_EQ(ScreenRow(1, 25).substr(2, 23), "Curves           EDITED");
  EXPECT_EQ(ScreenRow(1, 11).substr(18, 6), "   1  ");
}

TEST_F(ShowInfoTest, ShapeListScansStayInsideTheirBlock) {
  // One shape naming channel 5 and fixture 3, then a count that claims more than exists.
  const BlockHandle list = HeapAlloc(kHeapControlOffset, 12);
  ASSERT_NE(list, 0u);
  const u32 at = BlockAddress(list);
  Store16(at, 2);                 // two shapes, but only one is there
  Store16(at + 2, 2);             // two targets
  Store16(at + 4, 0x8000 | 5);    // channel 5
  Store16(at + 6, 3);             // fixture 3
  Store16(at + 8, 0);             // no layers
  Store16(at + 10, 0xFFFF);       // the second shape's target count runs past the block
  EXPECT_TRUE(ShapeListUsesChannel(list, 5));
  EXPECT_FALSE(ShapeListUsesChannel(list, 3));
  EXPECT_TRUE(ShapeListUsesFixture(list, 3));
  EXPECT_FALSE(ShapeListUsesFixture(list, 5));
  EXPECT_FALSE(ShapeListUsesChannel(list, 0x3FFF));
  EXPECT_FALSE(ShapeListUsesChannel(0, 5));
}

}  // namespace
}  // namespace zn
