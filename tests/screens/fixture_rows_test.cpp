// The fixture rows of the channel display: type headers in the attribute view, the value
// cells by source, guide dots, and the attribute window keys.
#include "screens/fixture_rows.h"

#include <string>

#include "console/redraw.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"
#include "core/keys.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/editor.h"
#include "engine/used_channels.h"
#include "engine/wheel_page.h"
#include "output_screen_support.h"
#include "screens/channel_display.h"
#include "support/console_fixture.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using test::SetMixCell;

constexpr u8 kSpotSlot = 3;
constexpr u8 kDimSlot = 4;

test::TypeSpec Spot() {
  test::TypeSpec t;
  t.name = "SPOT";
  t.fileName = "SPOTTYPE.---";
  t.footprint = 10;
  t.params = {
      {"Dimmer", 20, 0},
      {"Pan", 0, 1},
      {"Tilt", 1, 2},
      {"Colour", 47, 3, kOffsetNone, {{"Open", 0, 0x7FFF}, {"Red", 0x8000, 0xFFFF}}},
      {"Gobo", 60, 4},
      {"Zoom", 80, 5},
      {"Focus", 81, 6},
      {"Iris", 82, 7},
      {"Prism", 101, 8},
      {"Frost", 102, 9},
  };
  return t;
}

class FixtureRowsTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    const std::vector<u8> spot = test::BuildRecord(Spot());
    ASSERT_EQ(LoadFixtureTypeRecord(kSpotSlot, spot.data(), spot.size()), kFixtureLoadDone);
    const std::vector<u8> dim = test::BuildRecord(
        {.name = "DIM", .fileName = "DIMMTYPE.---", .footprint = 1, .params = {{"Dimmer", 20, 0}}});
    ASSERT_EQ(LoadFixtureTypeRecord(kDimSlot, dim.data(), dim.size()), kFixtureLoadDone);
    Store32(kChannelCountOffset, 0);
    Store8(kSettingMonitorCount, 1);
    BuildUsedChannelList();
  }
  void Patch(std::initializer_list<std::pair<u32, u8>> fixtures) {
    for (auto [f, slot] : fixtures) SetFixtureType(f, slot);
    LayoutChannelRows();
    SetScreen(kMastersBaseScreen, 0);
    CurrentChannelPage = 1;
    RedrawScreens(kRedrawAll);
  }
  static u32 Cell(u32 fixture, u8 slot, u8 position) {
    return ChannelCount() + fixture * kFixtureAttributes +
           TypeByte(FixtureParameterAt(slot, OrderEntry(slot, position)) + kParamAttribute);
  }
  static std::string Row(u32 row) { return ScreenRow(1, row); }
};

TEST_F(FixtureRowsTest, TypeHeadersAndFixtureRowsInTheAttributeView) {
  Patch({{0, kSpotSlot}, {1, kSpotSlot}, {3, kDimSlot}});
  EXPECT_EQ(Row(3).substr(0, 4), "SPOT");
  EXPECT_EQ(Row(3).substr(5, 9), " Dimmer  ");
  EXPECT_EQ(Row(3).substr(14, 9), " Pan     ");
  EXPECT_EQ(Row(3).substr(23, 9), " Tilt    ");
  EXPECT_EQ(Row(3).substr(33, 9), " Colour  ");
  EXPECT_EQ(static_cast<u8>(Row(3)[32]), ' ');   // the window starts at position 3
  EXPECT_EQ(static_cast<u8>(Row(3)[79]), 0x10);  // more to the right
  EXPECT_EQ(ScreenAttr(1, 3, 79), 0x73);
  EXPECT_EQ(ScreenAttr(1, 3, 0), 0x70);
  EXPECT_EQ(ScreenAttr(1, 3, 5), 0x7E);
  EXPECT_EQ(Row(4).substr(2, 1), "1");
  EXPECT_EQ(Row(5).substr(2, 1), "2");
  EXPECT_EQ(Row(6).substr(0, 3), "DIM");
  EXPECT_EQ(Row(7).substr(2, 1), "4");
  EXPECT_EQ(ScreenAttr(1, 4, 32), 0xF7);
}

TEST_F(FixtureRowsTest, ValueCellsShowLevelsStepsAndPalettesByTheirSource) {
  Patch({{0, kSpotSlot}});
  SetMixCell(Cell(0, kSpotSlot, 0), 0x8000, 57);                    // dimmer 50 %, Editor selected
  SetMixCell(Cell(0, kSpotSlot, 1), 0xFF00, 4 | 0x1000);            // pan from X, scaled
  SetMixCell(Cell(0, kSpotSlot, 3), 0x9000, 8);                     // colour from master 1: "Red"
  SetMixCell(Cell(0, kSpotSlot, 4), 0x0123, 0x8000 | 0x4000 | 56);  // a palette value
  RedrawScreens(kRedrawMarks);
  const std::string row = Row(4);
  EXPECT_EQ(row.substr(6, 3), "50%");
  EXPECT_EQ(ScreenAttr(1, 4, 6), 0xCF);
  EXPECT_EQ(row.substr(15, 3), "FF%");
  EXPECT_EQ(ScreenAttr(1, 4, 15), 0x0F);  // scaled: not X's colour
  EXPECT_EQ(row.substr(34, 8), "56Red   ");
  EXPECT_EQ(ScreenAttr(1, 4, 34), 0xE0);
  EXPECT_EQ(ScreenAttr(1, 4, 36), 0xFD);
  EXPECT_EQ(row.substr(43, 2), " 0");  // the Editor's reference: none yet
  EXPECT_EQ(ScreenAttr(1, 4, 43), 0xDF);
  EXPECT_EQ(ScreenAttr(1, 4, 42), 0x4F);
  EXPECT_EQ(ScreenAttr(1, 4, 45), 0xFC);
  // A tilt nobody drives shows 00 in the body grey, a dimmer nobody drives blank.
  SetMixCell(Cell(0, kSpotSlot, 0), 0, 0);
  RedrawScreens(kRedrawMarks);
  EXPECT_EQ(Row(4).substr(6, 3), "  %");
  EXPECT_EQ(Row(4).substr(24, 3), "00%");
}

TEST_F(FixtureRowsTest, SevenFixturesOfATypeGetGuideDotsOnTheirThirdAndSixthRows) {
  Patch({{0, kDimSlot},
         {1, kDimSlot},
         {2, kDimSlot},
         {3, kDimSlot},
         {4, kDimSlot},
         {5, kDimSlot},
         {6, kDimSlot}});
  for (u32 r = 4; r <= 10; ++r) {
    const bool dotted = r == 6 || r == 9;
    EXPECT_EQ(static_cast<u8>(Row(r)[40]), dotted ? kGlyphGuideDot : ' ') << r;
  }
}

TEST_F(FixtureRowsTest, TheArrowKeysMoveEveryTypesWindowByFive) {
  Patch({{0, kSpotSlot}, {1, kDimSlot}});
  ASSERT_EQ(OutputWindowStart(kSpotSlot), 3);
  TapKey(kKeyRight);
  EXPECT_EQ(OutputWindowStart(kSpotSlot), 8);
  EXPECT_EQ(OutputWindowStart(kDimSlot), 3);  // has nothing at position 8
  EXPECT_EQ(Row(3).substr(33, 9), " Prism   ");
  EXPECT_EQ(static_cast<u8>(Row(3)[32]), 0x11);
  EXPECT_EQ(static_cast<u8>(Row(3)[79]), ' ');
  TapKey(kKeyRight);  // nothing at position 13: stays
  EXPECT_EQ(OutputWindowStart(kSpotSlot), 8);
  TapKey(kKeyLeft);
  EXPECT_EQ(OutputWindowStart(kSpotSlot), 3);
}

TEST_F(FixtureRowsTest, WithAFocusTypeTheArrowsMoveTheWheelsAndTheHeaderMarksThem) {
  Patch({{0, kSpotSlot}, {1, kDimSlot}});
  FocusFixture(1);
  RedrawScreens(kRedrawAll);
  ASSERT_EQ(FocusFixtureType(), kSpotSlot);
  struct Step {
    u8 key;  // 0: as the focus came
    u8 start;
    u8 fixed;
    u8 target;
    u32 markColumn;
    u32 firstMarked;  // the columns the wheels drive
    u32 lastMarked;
  };
  const Step steps[] = {
      {0, 3, 0, 0, 5, 33, 59},
      {kKeyLeft, 3, 1, 0, 5, 5, 31},    // at the first start the wheels go to 0..2
      {kKeyLeft, 3, 1, 0, 5, 5, 31},    // and stay there
      {kKeyRight, 3, 0, 3, 33, 33, 59},  // back on the window, the target at its start
      {kKeyRight, 6, 0, 6, 33, 33, 59},  // the window moves by three, the target with it
      {kKeyLeft, 3, 0, 3, 33, 33, 59},
  };
  for (const Step& s : steps) {
    if (s.key != 0) {
      TapKey(s.key);
      RedrawScreens(kRedrawAll);
    }
    EXPECT_EQ(OutputWindowStart(kSpotSlot), s.start) << int{s.key};
    EXPECT_EQ(WheelPage.basicPage, s.fixed) << int{s.key};
    EXPECT_EQ(WheelPage.page, s.target) << int{s.key};
    EXPECT_EQ(Row(3)[s.markColumn], '*') << int{s.key} << " " << Row(3);
    EXPECT_EQ(ScreenAttr(1, 3, s.firstMarked), 0xE0) << int{s.key};
    EXPECT_EQ(ScreenAttr(1, 3, s.lastMarked), 0xE0) << int{s.key};
    EXPECT_NE(ScreenAttr(1, 3, s.lastMarked + 1), 0xE0) << int{s.key};
  }
}

TEST_F(FixtureRowsTest, AColourMixWithoutDimmerShowsItsVirtualDimmerWhenTheSettingIsOn) {
  const std::vector<u8> led =
      test::BuildRecord({.name = "LED",
                         .fileName = "LEDRTYPE.---",
                         .footprint = 3,
                         .params = {{"Red", 40, 0}, {"Green", 41, 1}, {"Blue", 42, 2}}});
  ASSERT_EQ(LoadFixtureTypeRecord(5, led.data(), led.size()), kFixtureLoadDone);
  Patch({{0, 5}});
  SetMixCell(ChannelCount(), 0x8000, 57);  // attribute 0 driven by the selected Editor
  Store8(kSettingVirtualDimmer, 0);
  RedrawScreens(kRedrawAll);
  // No dimmer: order position 0 is empty.
  EXPECT_EQ(Row(3).substr(5, 8), "        ");
  EXPECT_EQ(Row(4).substr(6, 3), "   ");
  Store8(kSettingVirtualDimmer, 1);
  RedrawScreens(kRedrawAll);
  EXPECT_EQ(Row(3).substr(5, 8), " Virtual");
  EXPECT_EQ(Row(4).substr(6, 3), "+0%");
  EXPECT_EQ(ScreenAttr(1, 4, 9), 0xCF);
}

TEST_F(FixtureRowsTest, ThePaletteFamilyViewShowsOneCellPerFamilyBySource) {
  SetOutputWindowStart(kSpotSlot, kFamilyViewStart);
  Patch({{0, kSpotSlot}});
  EXPECT_EQ(Row(3).substr(5, 9), " Dimmer  ");
  EXPECT_EQ(Row(3).substr(14, 4), " Pos");
  EXPECT_EQ(Row(3).substr(25, 4), " Dim");
  EXPECT_EQ(Row(3).substr(69, 5), " Xtra");
  SetMixCell(Cell(0, kSpotSlot, 1), 0x1000, 4);   // pan from crossfader X
  SetMixCell(Cell(0, kSpotSlot, 3), 0x9000, 57);  // colour from the Editor
  RedrawScreens(kRedrawMarks);
  EXPECT_EQ(Row(4).substr(15, 10), "Play      ");
  EXPECT_EQ(ScreenAttr(1, 4, 15), 0xF0);
  EXPECT_EQ(Row(4).substr(37, 10), "Editor    ");
  EXPECT_EQ(ScreenAttr(1, 4, 37), 0xFC);
  EXPECT_EQ(Row(4).substr(48, 10), "Track     ");  // the gobo: nobody drives it
  EXPECT_EQ(ScreenAttr(1, 4, 48), 0xF7);
  // Slot 0 decides the view of the keys; it is not in the family view here, so right
  // moves windows of the attribute view and leaves this type's byte alone.
  TapKey(kKeyRight);
  EXPECT_EQ(OutputWindowStart(kSpotSlot), kFamilyViewStart);
}

TEST_F(FixtureRowsTest, LevelsAloneRedrawTheSamePictureAsAFullRedraw) {
  Patch({{0, kSpotSlot}, {2, kSpotSlot}, {5, kDimSlot}});
  SetMixCell(Cell(2, kSpotSlot, 0), 0xFF00, 9);
  RedrawScreens(kRedrawMarks);
  const std::vector<u8> partial = test::Picture(kMainTextScreen);
  RedrawScreens(kRedrawAll);
  EXPECT_EQ(test::Picture(kMainTextScreen), partial);
}

}  // namespace
}  // namespace zn
