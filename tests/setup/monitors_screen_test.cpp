// Screen 50 (setup item 60) as the operator works it: monitors, base screens and their
// panels, the section orders, the monitor map, and the window count the window thread
// reads.
#include <string>

#include "core/arena.h"
#include "core/settings.h"
#include "core/text_screen.h"
#include "frontend/window_table.h"
#include "setup/setup_pattern.h"
#include "setup/setup_services.h"
#include "support/hardware_screens_fixture.h"

namespace zn {
namespace {

class MonitorsScreenTest : public test::HardwareScreensTest {
 protected:
  void SetUp() override {
    HardwareScreensTest::SetUp();
    OpenItem("60");
    ASSERT_EQ(CurrentScreen(), kMonitorsScreen);
  }
  void ToRow(i16 row) {
    for (int guard = 0; SetupCursor.row != row && guard < 12; ++guard) Keys("DOWN");
  }
  static std::string MapCell(u32 row, u32 monitor) {
    return ScreenRow(1, row).substr(45 + 9 * (monitor - 1), 7);
  }
};

TEST_F(MonitorsScreenTest, MonitorCountOpensTheSecondMonitorAndItsMapEntry) {
  EXPECT_NE(ScreenRow(1, 0).find("Monitors Configuration"), std::string::npos);
  EXPECT_EQ(ScreenRow(1, 2).substr(1, 31), "Monitors.........1   (1, ... 2)");
  EXPECT_EQ(MapCell(30, 1), "MON1   ");
  EXPECT_EQ(MapCell(32, 1), "Base1  ");
  EXPECT_EQ(MapCell(30, 2), "       ") << "one monitor is shown alone";
  EXPECT_EQ(Load8(kMonitorConfigPagesPerStep), 1);

  const std::string messageLine = ScreenRow(1, 35);
  TypeValue("3");  // more than the console may use: nothing, and no message
  EXPECT_EQ(MonitorCount(), 1);
  EXPECT_EQ(ScreenRow(1, 35), messageLine);

  TypeValue("2");
  EXPECT_EQ(MonitorCount(), 2);
  EXPECT_EQ(MapCell(32, 1), "Base1  ");
  EXPECT_EQ(MapCell(30, 2), "MON2   ");
  EXPECT_EQ(MapCell(32, 2), "Aux    ");
  EXPECT_EQ(Load8(kMonitorConfigPagesPerStep), 1);
  AdvanceTicks(2);
  EXPECT_EQ(WantedMonitorWindows(), 2u) << "the window thread opens the second window";

  TypeValue("1");
  AdvanceTicks(2);
  EXPECT_EQ(WantedMonitorWindows(), 1u) << "and closes it again";
}

TEST_F(MonitorsScreenTest, EveryReaderSeesTheNormalisedMonitorCount) {
  // A loaded show may carry any count; the readers never see more than the console has.
  Store8(kMonitorConfigCount, 7);
  Store8(kMonitorConfigAuxFix, 3);
  EXPECT_EQ(MonitorCount(), 1);
  AdvanceTicks(2);
  EXPECT_EQ(WantedMonitorWindows(), 1u);
  Store8(kMonitorConfigCount, 2);
  Keys("ENTER");  // the next draw normalises
  EXPECT_EQ(Load8(kMonitorConfigAuxFix), 0);
  EXPECT_EQ(Load8(kMonitorConfigPagesPerStep), 1);
}

TEST_F(MonitorsScreenTest, OrdersStayDifferentAndChoicesTakeOnlyTheirValues) {
  ToRow(5);
  TypeValue("2");  // channels second: the fixtures take the first place
  EXPECT_EQ(Load8(kMonitorConfigChannelsOrder), 1);
  EXPECT_EQ(Load8(kMonitorConfigFixturesOrder), 0);
  EXPECT_EQ(ScreenRow(1, 17).substr(1, 28), "Channels.........2       NO ");
  EXPECT_EQ(ScreenRow(1, 18).substr(1, 19), "Fixtures.........1 ");
  Keys("RIGHT");
  EXPECT_EQ(SetupCursor.column, 1);
  TypeValue("1");  // a list box takes 0 or 10 in tenths: choice 1 is typed "1"
  EXPECT_EQ(Load8(kMonitorConfigChannelsNewPage), 1);
  TypeValue("3");
  EXPECT_EQ(Load8(kMonitorConfigChannelsNewPage), 1);
  Keys("DOWN");
  EXPECT_EQ(SetupCursor.column, 1) << "the fixtures row has the column too";
  Keys("DOWN");
  EXPECT_EQ(SetupCursor.row, 7);
  EXPECT_EQ(SetupCursor.column, 0);

  ToRow(8);
  TypeValue("1");
  EXPECT_EQ(Load8(kMonitorConfigAutoScroll), 0);
  EXPECT_EQ(ScreenRow(1, 25).substr(1, 25), "Auto Scroll......DISABLED");
  ToRow(9);
  TypeValue("5");
  EXPECT_EQ(Load8(kMonitorConfigOnlyStored), 0);
  TypeValue("1");
  EXPECT_EQ(ScreenRow(1, 29).substr(1, 20), "Only Stored Chs..YES");
  Keys("DOWN");
  EXPECT_EQ(SetupCursor.row, 0) << "the rows wrap";
}

TEST_F(MonitorsScreenTest, BaseScreenOnePanelBecomesTheScreenExitReturnsTo) {
  ToRow(2);
  TypeValue("1");
  EXPECT_EQ(Load8(kMonitorConfigBase), 1);
  EXPECT_EQ(CurrentScreen(), kMonitorsScreen);
  EXPECT_EQ(SetupCursor.row, 2);
  EXPECT_EQ(ScreenRow(1, 7).substr(1, 29), "Base1............Parts+TC+XFs");
  ToRow(3);
  TypeValue("0");  // base screen 2 is not in use
  EXPECT_EQ(Load8(kMonitorConfigBase + 1), 0);
  Keys("EXIT");
  EXPECT_EQ(CurrentScreen(), kPartsBaseScreen);
}

TEST_F(MonitorsScreenTest, ClicksFollowTheRowBands) {
  const struct {
    u8 column;
    u8 row;
    i16 cursorRow;
    i16 cursorColumn;
  } clicks[] = {{2, 0, 0, 0}, {2, 5, 1, 0}, {2, 8, 3, 0}, {30, 17, 5, 1},
                {2, 20, 6, 0}, {2, 24, 7, 0}, {2, 33, 9, 0}, {30, 2, 0, 0}};
  for (const auto& c : clicks) {
    Click(c.column, c.row);
    EXPECT_EQ(SetupCursor.row, c.cursorRow) << int{c.row};
    EXPECT_EQ(SetupCursor.column, c.cursorColumn) << int{c.row};
  }
}

}  // namespace
}  // namespace zn
