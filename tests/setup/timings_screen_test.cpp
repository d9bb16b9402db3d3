// Screen 58 (setup item 06) as the operator works it: row types with their refusals,
// begin and end, the default profile, a restore and a test that ends by itself.
#include <string>

#include "console/dispatcher.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/messages.h"
#include "core/modal.h"
#include "core/screen_manager.h"
#include "core/show_memory.h"
#include "platform/clock.h"
#include "setup/setup_pattern.h"
#include "setup/setup_services.h"
#include "setup/setup_screen_fixture.h"

namespace zn {
namespace {

class TimingsScreenTest : public test::SetupScreenFixture {
 protected:
  void SetUp() override {
    SetupScreenFixture::SetUp();
    OpenItem("0 6", kTimingsScreen);
  }
  static u8 Byte(int profile, int row, int field) {
    return Mem8(kTimingProfilesOffset + static_cast<u32>(profile) * kTimingProfileSize + static_cast<u32>(row) * 4 + static_cast<u32>(field));
  }
  void To(i16 column, i16 row) {
    for (int guard = 0; SetupCursor.column != column && guard < 20; ++guard) TapKeys("RIGHT");
    for (int guard = 0; SetupCursor.row != row && guard < 10; ++guard) TapKeys("DOWN");
    ASSERT_EQ(SetupCursor.column, column);
    ASSERT_EQ(SetupCursor.row, row);
  }
};

TEST_F(TimingsScreenTest, RowTypesAreUniqueAndBeginNeverPassesEnd) {
  EXPECT_NE(ScreenRow(1, 4).find("LTP"), std::string::npos);
  To(3, 1);
  TapKeys("4 ENTER");
  EXPECT_EQ(g_Messages.current, 140) << "T2 already has LTP";
  EXPECT_EQ(Byte(1, 1, 0), 0);
  TapKeys("5 ENTER");
  EXPECT_EQ(Byte(1, 1, 0), kTimingXy);
  EXPECT_EQ(Byte(1, 1, 2), 255);
  // Begin 100 % on a row that ends at 255 stores 254, shown as FF.
  TapKeys("RIGHT 1 0 0 ENTER");
  EXPECT_EQ(Byte(1, 1, 1), 254);
  EXPECT_EQ(ScreenRow(1, 5).substr(14 + 6, 2), "FF");
  TapKeys("RIGHT 5 0 ENTER");
  EXPECT_EQ(g_Messages.current, 140) << "end before begin";
  TapKeys("LEFT 0 ENTER RIGHT 5 0 ENTER LEFT 6 0 ENTER");
  EXPECT_EQ(g_Messages.current, 140) << "begin after end";
  EXPECT_EQ(Byte(1, 1, 1), 0);
  // The shape row of T6 may change shape; a second shape row may not.
  To(15, 6);
  ASSERT_EQ(Byte(5, 6, 0), kTimingShape);
  TapKeys("1 3 ENTER");
  EXPECT_EQ(Byte(5, 6, 0), kTimingRateShape);
  TapKeys("DOWN 1 2 ENTER");
  EXPECT_EQ(g_Messages.current, 140);
  EXPECT_EQ(Byte(5, 7, 0), 0);
  // Clearing, then Restore brings the seven default rows back.
  TapKeys("UP 0 ENTER");
  EXPECT_EQ(Byte(5, 6, 0), 0);
  Menu();
  ASSERT_EQ(SetupCursor.menuFlag, 1);
  EXPECT_EQ(SetupCursor.menuRow, 5);
  TapKeys("1 ENTER");
  EXPECT_EQ(Byte(5, 6, 0), kTimingShape);
  TapKeys("0 ENTER");
  EXPECT_EQ(Mem16(kDefaultTimingOffset), 6);
  TapKeys("5 ENTER");
  EXPECT_EQ(g_Messages.current, 140);
}

TEST_F(TimingsScreenTest, TheMiddleTestRunsEightyFiveTicksAndEndsByItself) {
  Menu();
  const u64 start = MicrosecondTimer();
  TapKeys("3 ENTER");
  const u64 ran = MicrosecondTimer() - start;
  EXPECT_GE(ran, 84u * 50'000u);
  EXPECT_LE(ran, 87u * 50'000u);
  EXPECT_EQ(SetupCursor.testState, 255);
  EXPECT_NE(ScreenRow(1, 15).find("T1 Test"), std::string::npos);
  EXPECT_EQ(CurrentScreen(), kTimingsScreen);
}

// EXIT pressed while the slow test runs: after its tenth tick.
int g_TestTicks = 0;
void PressExitAfterTenTicks(const char*) {
  if (ModalDepth == 0 || ++g_TestTicks != 10) return;
  PostEvent(InputQueue, kKeyEventBase + kKeyExit, 1);
}

TEST_F(TimingsScreenTest, ExitEndsTheSlowTestAtOnce) {
  Menu();
  g_TestTicks = 0;
  g_TickObserver = PressExitAfterTenTicks;
  const u64 start = MicrosecondTimer();
  TapKeys("2 ENTER");
  g_TickObserver = nullptr;
  EXPECT_LT(MicrosecondTimer() - start, 20u * 50'000u) << "not the 255 ticks of the slow test";
  EXPECT_EQ(SetupCursor.testState, 255);
  EXPECT_EQ(CurrentScreen(), kTimingsScreen) << "the EXIT ended the test, not the screen";
}

}  // namespace
}  // namespace zn
