// The channel display: the page map of used channels and patched fixtures, the current page
// and its keys, and the channel rows as the monitor shows them.
#include "screens/channel_display.h"

#include <string>

#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"
#include "core/keys.h"
#include "core/level_math.h"
#include "core/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/monitor_font.h"
#include "engine/editor.h"
#include "engine/editor_shapes.h"
#include "frontend/monitor_paint.h"
#include "output_screen_support.h"
#include "screens/level_colours.h"
#include "screens/used_channels.h"
#include "setup/setup_services.h"
#include "support/builtin_shapes.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::SetMixCell;

class ChannelDisplayTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
  }
  static void Channels(u32 count) {
    Store32(kChannelCountOffset, count);
    BuildUsedChannelList();
    LayoutChannelRows();
  }
  static void Monitors(u8 monitors, u8 base, u8 aux, u8 pagesPerStep) {
    g_AvailableMonitors = 4;  // a console that drives four monitors
    Store8(kSettingMonitorCount, monitors);
    Store8(kSettingBaseScreens, base);
    Store8(kSettingAuxFixtureMonitors, aux);
    Store8(kSettingFreeMonitors, pagesPerStep);
  }
  static const ChannelRowSection& Section(u32 page, u32 n) {
    return ChannelRowMap[page].sections[n];
  }
  void Show(i16 page) {
    CurrentChannelPage = page;
    RedrawScreens(kRedrawAll);
  }
};

TEST_F(ChannelDisplayTest, TwoThousandChannelsTakeAHeaderAndFifteenGroupsPerPage) {
  Channels(2000);
  ASSERT_EQ(ChannelRowMap[0].used, kPageUsed);
  EXPECT_EQ(ChannelRowMap[0].sections[0].kind, kRowSectionNone);
  // 100 groups: 15 on each of pages 1..6, 10 on page 7.
  for (u32 p = 1; p <= 7; ++p) {
    ASSERT_EQ(ChannelRowMap[p].used, kPageUsed) << p;
    EXPECT_EQ(Section(p, 0).kind, kRowSectionChannels);
    EXPECT_EQ(Section(p, 0).firstRow, 3);
    EXPECT_EQ(Section(p, 0).first, (p - 1) * 300);
    EXPECT_EQ(Section(p, 0).end, p < 7 ? p * 300 : 2000);
  }
  EXPECT_EQ(ChannelRowMap[8].used, kPageFree);
}

TEST_F(ChannelDisplayTest, FixturesFollowTheChannelsOnTheirPageOrOnANewOne) {
  const std::vector<u8> a =
      test::BuildRecord({.name = "AAAA", .footprint = 1, .params = {{"Dim", 20, 0}}});
  const std::vector<u8> b = test::BuildRecord(
      {.name = "BBBB", .fileName = "BBBBTYPE.---", .footprint = 1, .params = {{"Dim", 20, 0}}});
  ASSERT_EQ(LoadFixtureTypeRecord(1, a.data(), a.size()), kFixtureLoadDone);
  ASSERT_EQ(LoadFixtureTypeRecord(2, b.data(), b.size()), kFixtureLoadDone);
  SetFixtureType(0, 1);
  SetFixtureType(1, 1);
  SetFixtureType(3, 2);  // fixture 3 stays unpatched
  // 260 channels: 13 groups in rows 4..29, so the fixtures start at row 30.
  Channels(260);
  EXPECT_EQ(Section(1, 0).end, 260);
  EXPECT_EQ(Section(1, 1).kind, kRowSectionFixtures);
  EXPECT_EQ(Section(1, 1).firstRow, 30);
  EXPECT_EQ(Section(1, 1).first, 0);
  // Header A 30, fixtures 1 and 2 in 31 and 32; header B and fixture 4 need two rows more
  // than the page has left.
  EXPECT_EQ(Section(1, 1).end, 3);
  EXPECT_EQ(Section(2, 0).kind, kRowSectionFixtures);
  EXPECT_EQ(Section(2, 0).first, 3);
  EXPECT_EQ(Section(2, 0).end, 4);

  Store8(kSettingFixtureRowsNewPage, 1);
  LayoutChannelRows();
  EXPECT_EQ(Section(1, 1).kind, kRowSectionNone);
  EXPECT_EQ(Section(2, 0).kind, kRowSectionFixtures);
  EXPECT_EQ(Section(2, 0).firstRow, 3);

  Show(2);
  EXPECT_EQ(ScreenRow(1, 3).substr(0, 4), "AAAA");
  EXPECT_EQ(ScreenRow(1, 4).substr(2, 2), "1 ");
  EXPECT_EQ(ScreenRow(1, 5).substr(2, 2), "2 ");
  EXPECT_EQ(ScreenRow(1, 6).substr(0, 4), "BBBB");
  EXPECT_EQ(ScreenRow(1, 7).substr(2, 2), "4 ");
}

TEST_F(ChannelDisplayTest, PageKeysStepAndWrapWithinTheMap) {
  Channels(2000);  // pages 1..7
  struct Case {
    u8 monitors, pagesPerStep;
    i16 from;
    u8 key;
    i16 to;
  };
  const Case cases[] = {
      {1, 1, 0, kKeyDown, 1},
      {1, 1, 7, kKeyDown, 0},  // down from the last page: the lowest
      {1, 1, 0, kKeyUp, 7},
      {1, 1, 3, kKeyUp, 2},  // up from the lowest: the last page
      {2, 1, 1, kKeyUp, 7},
      {2, 1, 7, kKeyDown, 1},  // two monitors: page 1 is the lowest
      // A damaged step count is cut to the monitors there can be.
      {2, 250, 1, kKeyDown, 5},
      {2, 250, 5, kKeyDown, 1},
  };
  for (const Case& c : cases) {
    Monitors(c.monitors, 1, 0, c.pagesPerStep);
    SetScreen(kMastersBaseScreen, 0);
    CurrentChannelPage = c.from;
    TapKey(c.key);
    EXPECT_EQ(CurrentChannelPage, c.to) << int{c.monitors} << " " << c.from << " " << int{c.key};
  }
}

TEST_F(ChannelDisplayTest, ACurrentPageBeyondTheMapFallsBackToTheLowestPage) {
  Channels(40);
  Monitors(1, 1, 0, 1);
  for (const i16 bad : {i16{-3}, i16{99}, i16{100}, i16{30000}}) {
    CurrentChannelPage = bad;
    EXPECT_EQ(GetChannelViewRow(), 0) << bad;
  }
  // With nothing to show the lowest page is itself free: asking again asks no redraw.
  Channels(0);
  Monitors(2, 1, 0, 1);
  CurrentChannelPage = 1;
  RunUntilIdle();
  EXPECT_EQ(GetChannelViewRow(), 1);
  EXPECT_TRUE(test::QueuesIdle());
}

TEST_F(ChannelDisplayTest, ScrollingMovesToThePageHoldingTheChannelOrFixture) {
  Channels(2000);
  Monitors(1, 1, 0, 1);
  ScrollChannelRowIntoView(kRowSectionChannels, 650);  // page 3: positions 600..899
  EXPECT_EQ(CurrentChannelPage, 3);
  ScrollChannelRowIntoView(kRowSectionChannels, 620);
  EXPECT_EQ(CurrentChannelPage, 3);
  ScrollChannelRowIntoView(kRowSectionFixtures, 5);  // no fixture section: the lowest page
  EXPECT_EQ(CurrentChannelPage, 0);
}

TEST_F(ChannelDisplayTest, ChannelRowsShowNumbersAndLevelsInTheColoursOfTheirSources) {
  Channels(40);
  Monitors(1, 1, 0, 1);
  for (u32 c = 0; c < 5; ++c) SetMixCell(c, 128, c == 4 ? 56 : 57);  // 1..4 selected
  SetMixCell(6, 255, 8);                                             // master 1
  SetMixCell(7, 200, 4 | 0x1000 | 0x0300);                           // X out, scaled, part 3
  Show(1);
  EXPECT_EQ(ScreenRow(1, 3).substr(0, 8), "Channels");
  // Part 0 shows as the blank glyph 0xCC before the number.
  EXPECT_EQ(ScreenRow(1, 4).substr(0, 12),
            "\xCC"
            "1  \xCC"
            "2  \xCC"
            "3  ");
  EXPECT_EQ(ScreenRow(1, 5).substr(0, 32), " 50  50  50  50  50      FF  78 ");
  const u8 body = 0xF0;
  EXPECT_EQ(ScreenAttr(1, 3, 0), 0x7F);
  EXPECT_EQ(ScreenAttr(1, 4, 0), body);
  EXPECT_EQ(ScreenAttr(1, 4, 1), 0xCF);
  EXPECT_EQ(ScreenAttr(1, 4, 17), 0x4F);
  EXPECT_EQ(ScreenAttr(1, 4, 21), 0xF7);  // channel 6 unused: grey
  EXPECT_EQ(ScreenAttr(1, 4, 25), 0xE0);
  EXPECT_EQ(ScreenAttr(1, 4, 29), 0x3F);  // scaled still shows its source in the number
  EXPECT_EQ(ScreenAttr(1, 5, 29), 0x0F);  // ... and the scaling in the level
  EXPECT_EQ(static_cast<u8>(ScreenRow(1, 4)[28]), 0xCF);  // the part glyph 0xCC + 3
  EXPECT_EQ(ScreenRow(1, 4)[20], ' ');
  // The second group: channels 21..40.
  EXPECT_EQ(ScreenRow(1, 6).substr(0, 4), " 21 ");
}

TEST_F(ChannelDisplayTest, TypedLevelsReachTheRowsInTheEditorsColours) {
  Channels(40);
  Monitors(1, 1, 0, 1);
  SetScreen(kMastersBaseScreen, 0);
  CurrentChannelPage = 1;
  SelectChannels(7, 7);
  SetSelectionLevel(PercentToLevel(100) * 256);
  DeselectChannels(7, 7);
  SelectChannels(1, 5);
  SetSelectionLevel(PercentToLevel(50) * 256);
  RunUntilIdle();  // the mix rebuild asks for the levels
  EXPECT_EQ(ScreenRow(1, 5).substr(0, 27), " 50  50  50  50  50      FF");
  for (u32 c = 0; c < 5; ++c) EXPECT_EQ(ScreenAttr(1, 4, 4 * c + 1), 0xCF) << c;
  EXPECT_EQ(ScreenAttr(1, 4, 25), 0x4F);  // held, no longer selected
  EXPECT_EQ(ScreenAttr(1, 4, 21), 0xF7);  // channel 6: no value
  EXPECT_EQ(ScreenRow(1, 4)[20], ' ');
}

TEST_F(ChannelDisplayTest, TypedLevelsPaintTheMonitorsLevelCellsInTheEditorsColour) {
  Channels(40);
  Monitors(1, 1, 0, 1);
  SetScreen(kMastersBaseScreen, 0);
  CurrentChannelPage = 1;
  SelectChannels(1, 5);
  SetSelectionLevel(PercentToLevel(50) * 256);
  RunUntilIdle();
  std::vector<u32> pixels;
  PaintMonitor(kMainTextScreen, 255, 255, false, pixels);
  // The middle of a cell's top row of pixels (inside the one-pixel margin): its background
  // wherever the glyph leaves it.
  auto background = [&](u32 column, u32 row) {
    return pixels[(1 + 11 * row) * kMonitorWidth + 1 + 8 * column + 3];
  };
  for (u32 c = 0; c < 5; ++c) EXPECT_EQ(background(4 * c + 2, 4), VgaPalette[0xC]) << c;
  EXPECT_EQ(background(22, 4), VgaPalette[0xF]);  // channel 6: no value, the grey on white
}

TEST_F(ChannelDisplayTest, InBlindTheRowsShowTheBlindBufferNotTheStage) {
  Channels(40);
  Monitors(1, 1, 0, 1);
  SetScreen(kMastersBaseScreen, 0);
  CurrentChannelPage = 1;
  SelectChannels(1, 1);
  SetSelectionLevel(PercentToLevel(100) * 256);
  DeselectChannels(1, 1);
  RunUntilIdle();
  SetBlind(1);
  SelectChannels(3, 3);
  SetSelectionLevel(PercentToLevel(30) * 256);
  SelectChannels(4, 4);  // selected, no value yet
  RunUntilIdle();
  RedrawScreens(kRedrawAll);
  EXPECT_EQ(ScreenRow(1, 5).substr(0, 16), "         30     ");
  EXPECT_EQ(ScreenAttr(1, 4, 9), 0xCF);
  EXPECT_EQ(ScreenAttr(1, 4, 13), 0xFC);  // a selection without a value
  SetBlind(0);
  RedrawScreens(kRedrawAll);
  EXPECT_EQ(ScreenRow(1, 5).substr(0, 16), " FF             ");
}

TEST_F(ChannelDisplayTest, InBlindTheShapeMarkFollowsTheBlindBuffersShapes) {
  Channels(40);
  Monitors(1, 1, 0, 1);
  SetScreen(kMastersBaseScreen, 0);
  CurrentChannelPage = 1;
  // A sine on channel 2 on stage, one on channel 3 in Blind.
  const auto sineOn = [](u32 channel) {
    SelectChannels(channel, channel);
    SetSelectionLevel(PercentToLevel(50) * 256);
    AddShapeToEditor(test::BuiltinShapeNumber("Sine"), kKeepShapeAttribute);
    DeselectChannels(channel, channel);
  };
  sineOn(2);
  RunUntilIdle();
  SetBlind(1);
  sineOn(3);
  RunUntilIdle();
  RedrawScreens(kRedrawAll);
  const auto marked = [this](u32 channel) { return static_cast<u8>(ScreenRow(1, 5)[4 * (channel - 1) + 3]) == kGlyphShape; };
  EXPECT_FALSE(marked(2));
  EXPECT_TRUE(marked(3));
  SetBlind(0);
  RedrawScreens(kRedrawAll);
  EXPECT_TRUE(marked(2));
  EXPECT_FALSE(marked(3));
}

TEST_F(ChannelDisplayTest, APaletteValueShowsTheEditorsPaletteNumber) {
  Channels(40);
  Monitors(1, 1, 0, 1);
  SetMixCell(2, 0x4123, 0x8000 | 56);        // a palette value of the Editor
  SetMixCell(3, 128, 0x8000 | 0x2000 | 56);  // one changed by hand: its level
  Show(1);
  EXPECT_EQ(ScreenRow(1, 5).substr(8, 8), "  0  50 ");  // no Editor reference: palette 0
  EXPECT_EQ(ScreenAttr(1, 5, 9), 0xDF);
  EXPECT_EQ(ScreenAttr(1, 5, 13), 0xFD);
}

TEST_F(ChannelDisplayTest, LevelsAloneRedrawTheSamePictureAsAFullRedraw) {
  Channels(300);
  Monitors(2, 1, 0, 1);  // the second monitor shows the pages
  SetScreen(kMastersBaseScreen, 0);
  RunUntilIdle();
  SetMixCell(0, 128, 57);
  Show(1);
  SetMixCell(0, 0, 0);
  SetMixCell(25, 77, 9);
  SetMixCell(299, 255, 0x8000 | 56);
  RedrawScreens(kRedrawMarks);
  const std::vector<u8> partial = test::Picture(kTextScreen2);
  RedrawScreens(kRedrawAll);
  EXPECT_EQ(test::Picture(kTextScreen2), partial);
  EXPECT_EQ(ScreenRow(2, 7).substr(20, 4), " 30 ");
  EXPECT_EQ(ScreenRow(2, 5).substr(0, 4), "    ");
}

TEST_F(ChannelDisplayTest, ASecondMonitorShowsTheNextPage) {
  Channels(2000);
  Monitors(3, 1, 0, 2);
  SetScreen(kMastersBaseScreen, 0);
  CurrentChannelPage = 2;
  RedrawScreens(kRedrawAll);
  EXPECT_EQ(ScreenRow(2, 4).substr(0, 4), " 301");
  EXPECT_EQ(ScreenRow(3, 4).substr(0, 4), " 601");
}

}  // namespace
}  // namespace zn
