// Screen 51 (setup item 05) as the operator works it: points typed and stepped, the soft
// and hard rebuilds, the command menu's copies, the show's copy of the curves and an
// output shaped by the curve as drawn.
#include <string>

#include "core/level_math.h"
#include "core/messages.h"
#include "core/screen_manager.h"
#include "core/show_memory.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "setup/curves_screen.h"
#include "setup/setup_pattern.h"
#include "setup/setup_screen_fixture.h"

namespace zn {
namespace {

class CurvesScreenTest : public test::SetupScreenFixture {
 protected:
  void SetUp() override {
    SetupScreenFixture::SetUp();
    OpenItem("0 5", kCurvesScreen);
  }
  static const u8* Curve(int c) { return GetCurveTable(c); }
  static u8 Point(int c, u8 p) { return Curve(c)[GetCurvePointLevel(p)]; }
};

TEST_F(CurvesScreenTest, TypedPointsAreRebuiltSoftlyAndTheEndsStopTheSteps) {
  EXPECT_NE(ScreenRow(1, 0).find("Define Curves"), std::string::npos);
  EXPECT_EQ(ScreenRow(1, 2).substr(4, 8), "US6-Soft");
  TapKeys("RIGHT 4 0 ENTER");
  const int v = PercentToLevel(40);
  ASSERT_EQ(Point(6, 1), v);
  for (int k = 0; k < 25; ++k) EXPECT_EQ(Curve(6)[k], v - v * (25 - k) / 25) << k;
  // Points 1 to 10 keep the straight line above.
  EXPECT_EQ(Curve(6)[255], 255);
  EXPECT_EQ(Mem8(kUserCurvesOffset + 10), Curve(6)[10]) << "the show keeps a copy";
  TapKeys("1 0 1 ENTER");
  EXPECT_EQ(g_Messages.current, 103);
  // Point 0 at 0 and point 10 at 255 stop instead of wrapping.
  TapKeys("LEFT DOWN");
  EXPECT_EQ(Point(6, 0), 0);
  TapKeys("UP");
  EXPECT_EQ(Point(6, 0), 1);
  TapKeys("LEFT");
  ASSERT_EQ(SetupCursor.column, 32);
  TapKeys("UP");
  EXPECT_EQ(Point(8, 10), 255);
  TapKeys("DOWN");
  EXPECT_EQ(Point(8, 10), 254);
}

TEST_F(CurvesScreenTest, TheMenuSwitchesHardAndCopiesCurvesWithTheirMode) {
  TapKeys("RIGHT 4 0 ENTER");
  Menu();
  ASSERT_EQ(SetupCursor.menuFlag, 1);
  EXPECT_EQ(SetupCursor.menuRow, 0) << "the menu acts on the cursor's curve";
  TapKeys("9 1 ENTER");
  EXPECT_EQ(ScreenRow(1, 2).substr(4, 8), "US6-Hard");
  for (int k = 25; k < 51; ++k) EXPECT_EQ(Curve(6)[k], PercentToLevel(40)) << k;
  EXPECT_EQ(Curve(6)[10], 0);
  // Copying the hard US6 into US7 makes US7 hard; PRK into US8 is soft.
  TapKeys("RIGHT 6 ENTER");
  EXPECT_EQ(Curve(7)[30], Curve(6)[30]);
  EXPECT_EQ(ScreenRow(1, 2).substr(30, 8), "US7-Hard");
  TapKeys("RIGHT 5 ENTER");
  for (int k = 0; k < 256; ++k) ASSERT_EQ(Curve(8)[k], 255) << k;
  EXPECT_EQ(ScreenRow(1, 2).substr(56, 8), "US8-Soft");
  // Leaving the menu puts the cursor on the menu's curve.
  TapKeys("DOWN");
  EXPECT_EQ(SetupCursor.menuFlag, 0);
  EXPECT_EQ(SetupCursor.column, 22);
}

TEST_F(CurvesScreenTest, AnOutputOnAUserCurveIsShapedAsDrawn) {
  SetPatchField(0, 6, kPatchFieldCurve);
  for (int p = 0; p < 5; ++p) TapKeys("RIGHT");
  TapKeys("2 0 ENTER");
  SelectChannels(1, 1);
  SetSelectionLevel(GetCurvePointLevel(5) * 256);
  RunUntilIdle();
  EXPECT_EQ(GetDmxOutputFrame()[0], PercentToLevel(20));
  EXPECT_EQ(GetDmxOutputFrame()[1], 0);
}

}  // namespace
}  // namespace zn
