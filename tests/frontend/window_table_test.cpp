/*
 * Checks how window positions are read, written and defaulted, how blink steps are counted, and
 * how many monitor windows are wanted. Text from an ini file fills a WindowTable through
 * LoadWindowPositions or ParseWindowPositions, and FormatWindowPositions turns the table back into
 * a ten-integer list. PlacePanel and PlaceMonitor work out a place from a work area. The monitor
 * count takes another route: it is stored in console memory and goes through ServePanelLink before
 * WantedMonitorWindows is read.
 */
#include "frontend/window_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "console/panel_link.h"
#include "core/arena.h"
#include "platform/profile.h"
#include "platform/window_link.h"
#include "setup/setup_services.h"
#include "support/console_fixture.h"
#include "support/test_files.h"

namespace zn {
namespace {

TEST(WindowTableTest, StoredPlacesAreReadButEveryWindowOpensAtItsDefaultPlace) {
  test::TempFolder folder;
  const std::string ini = folder / "zn.ini";
  WindowTable table;
  LoadWindowPositions(ini, table);  // no file: the defaults
  EXPECT_EQ(FormatWindowPositions(table, 48), kDefaultWindowPositions);

  // The list holds x and y of the panel, then of slots 0 to 3, so slot 3 owns the last pair, 90
  // and 100. After loading, the y survives while x is back at kNotPlaced.
  ASSERT_TRUE(WriteProfileString(ini, "KorvoZelB", "XYw", "10,20,30,40,50,60,70,80,90,100"));
  LoadWindowPositions(ini, table);
  EXPECT_EQ(table.panel.x, kNotPlaced);
  EXPECT_EQ(table.panel.y, 20);
  EXPECT_EQ(table.slots[3].x, kNotPlaced);
  EXPECT_EQ(table.slots[3].y, 100);
}

TEST(WindowTableTest, PositionsAreWrittenAsTheWidePanelsTenIntegers) {
  WindowTable table;
  table.panel = {1000, 300};
  table.slots[0] = {-642, 5};
  table.slots[1] = {7, 8};
  // With 24 the panel's x is written 395 lower, 1000 as 605; with 48 it is written as it stands.
  // The monitor pairs are the same in both.
  EXPECT_EQ(FormatWindowPositions(table, 24), "605,300,-642,5,7,8,12345678,0,12345678,0");
  EXPECT_EQ(FormatWindowPositions(table, 48), "1000,300,-642,5,7,8,12345678,0,12345678,0");

  test::TempFolder folder;
  const std::string ini = folder / "zn.ini";
  { std::ofstream(ini) << "; mine\n[Other]\nXYw=keep\n"; }
  ASSERT_TRUE(SaveWindowPositions(ini, table, 48));
  std::string value;
  // The lookup uses a different case from the stored section and key, so matching must ignore
  // case.
  ASSERT_TRUE(ReadProfileString(ini, "korvozelb", "xyw", value));
  EXPECT_EQ(value, "1000,300,-642,5,7,8,12345678,0,12345678,0");
  ASSERT_TRUE(ReadProfileString(ini, "Other", "XYw", value));
  EXPECT_EQ(value, "keep");
}

TEST(WindowTableTest, ParsingKeepsDefaultsForWhatIsMissingOrOutOfRange) {
  struct Case {
    const char* text;
    const char* formatted;
  };
  // A word that is not a number ends the useful input: the 4 after x is not taken. A number too
  // large for the field keeps only that field's default, and the 2 after it is still read.
  const Case cases[] = {
      {"1,2", "1,2,12345678,0,12345678,0,12345678,0,12345678,0"},
      {"1,2,x,4", "1,2,12345678,0,12345678,0,12345678,0,12345678,0"},
      {"99999999999,2", "12345678,2,12345678,0,12345678,0,12345678,0,12345678,0"},
      {"", kDefaultWindowPositions},
  };
  for (const Case& c : cases) {
    WindowTable table;
    ParseWindowPositions(c.text, table);
    EXPECT_EQ(FormatWindowPositions(table, 48), c.formatted) << c.text;
  }
}

TEST(WindowTableTest, DefaultPlacesSitAtTheBottomRightOfTheWorkArea) {
  const WorkArea area{0, 0, 1920, 1080};
  WindowPlace panel;
  PlacePanel(panel, area, 1490, 22);
  EXPECT_EQ(panel.x, 1920 - 1490);
  EXPECT_EQ(panel.y, 1080 - 22 - 538);
  // Slot 0 starts 642 left of the right edge (1920 - 642 = 1278) and slot 1 another 642 further
  // left. Slots 2 and 3 repeat those columns 398 higher, and a negative y is not clamped.
  const i32 want[4][2] = {{1278, 144}, {636, 144}, {1278, -254}, {636, -254}};
  for (u32 slot = 0; slot < 4; ++slot) {
    WindowPlace place;
    PlaceMonitor(place, slot, area);
    EXPECT_EQ(place.x, want[slot][0]) << slot;
    EXPECT_EQ(place.y, want[slot][1]) << slot;
  }
  WindowPlace dragged{10, 20};
  PlaceMonitor(dragged, 1, area);
  EXPECT_EQ(dragged.x, 10) << "a placed window keeps its place";
}

TEST(WindowTableTest, ALateThreadCatchesUpStepByStep) {
  WindowTable table;
  // One step is 50 ms, and whole steps move the mark: 1050 to 1350 gives 6, then 1350 to 1500
  // gives 3. The phase goes 1, 7, then 10, which becomes 0.
  table.stepMark = 1000;
  EXPECT_EQ(TakeWindowSteps(table, 1049), 0u);
  EXPECT_EQ(TakeWindowSteps(table, 1050), 1u);
  EXPECT_EQ(TakeWindowSteps(table, 1350), 6u) << "300 ms late";
  EXPECT_EQ(table.blinkPhase, 7);
  EXPECT_EQ(TakeWindowSteps(table, 1500), 3u);
  EXPECT_EQ(table.blinkPhase, 0) << "wraps after 9";
  table.stepMark = 0xFFFFFFF0u;
  // From 0xFFFFFFF0 to 0x30 is 0x40, or 64 ms, in unsigned arithmetic: one whole step.
  EXPECT_EQ(TakeWindowSteps(table, 0x30), 1u) << "across the millisecond counter's wrap";
}

class WantedMonitorsTest : public test::ConsoleFixture {};

TEST_F(WantedMonitorsTest, TheMonitorCountIsNormalisedAsEveryReaderSeesIt) {
  // A stored count of 0 or beyond the monitors the console may use is one monitor.
  for (const auto& [available, stored, want] :
       {std::tuple{2, 0, 1}, {2, 1, 1}, {2, 2, 2}, {2, 4, 1}, {2, 200, 1}, {4, 4, 4},
        {4, 3, 3}, {4, 5, 1}}) {
    g_AvailableMonitors = static_cast<u8>(available);
    Store8(kMonitorConfigCount, static_cast<u8>(stored));
    ServePanelLink();  // the console thread publishes what the window thread follows
    EXPECT_EQ(WantedMonitorWindows(), static_cast<u32>(want)) << available << " " << stored;
  }
}

}  // namespace
}  // namespace zn
