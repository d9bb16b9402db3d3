// Screen 34 (setup item 03) as the operator works it: the permitted inputs never exceed the
// channel count in mode 0, and the other settings by their lists.
#include <string>

#include "core/settings.h"
#include "core/show_memory.h"
#include "setup/setup_screen_fixture.h"
#include "ui/setup_pattern.h"

namespace zn {
namespace {

// Types values into the rows of the input settings screen and checks the show memory cells they
// land in, together with the text drawn for them. Both tests put the cursor on a row through On
// and type a value with ENTER. The first runs its cases as one chain, each starting from the
// settings the case before left.
class DmxInScreenTest : public test::SetupScreenFixture {
 protected:
  void SetUp() override {
    SetupScreenFixture::SetUp();
    // The expected limit of 100 in the cases below rests on this default count.
    ASSERT_EQ(ChannelCount(), 100u);
    OpenItem("0 3", kDmxInScreen);
  }
  void On(i16 row, const std::string& keys) {
    SetupCursor.row = row;
    TapKeys(keys);
  }
};

TEST_F(DmxInScreenTest, ModeZeroNeverPermitsMoreInputsThanChannels) {
  EXPECT_EQ(Mem8(kSettingDmxInStatus), 1) << "a fresh show starts with the input disabled";
  EXPECT_NE(ScreenRow(1, 2).find("Status............ DISABLED"), std::string::npos);
  struct Case {
    i16 row;
    const char* keys;
    u16 permitted;
    u8 mode;
  };
  // Order matters. In mode 0 a typed 300 is cut to the 100 channels; mode 1 lets 300 stand and
  // cuts 600 to 512; going back to mode 0 cuts the stored 300 to 100 again. Mode 7 is refused and
  // leaves 0, and mode 6 permits 400.
  for (const Case c : {Case{1, "3 0 0 ENTER", 100, 0}, Case{2, "1 ENTER", 100, 1}, Case{1, "3 0 0 ENTER", 300, 1},
                       Case{1, "6 0 0 ENTER", 512, 1}, Case{1, "3 0 0 ENTER", 300, 1},
                       Case{2, "0 ENTER", 100, 0}, Case{2, "7 ENTER", 100, 0}, Case{2, "6 ENTER", 100, 6},
                       Case{1, "4 0 0 ENTER", 400, 6}}) {
    On(c.row, c.keys);
    EXPECT_EQ(Mem16(kSettingDmxInPermitted), c.permitted) << c.row << " " << c.keys;
    EXPECT_EQ(Mem8(kSettingDmxInMode), c.mode) << c.row << " " << c.keys;
    if (Mem8(kSettingDmxInMode) == 0) {
      EXPECT_LE(Mem16(kSettingDmxInPermitted), ChannelCount());
    }
  }
  EXPECT_NE(ScreenRow(1, 6).find("Permitted Inputs.. 400"), std::string::npos);
  EXPECT_NE(ScreenRow(1, 8).find("Mode.............. Add to Stage (Fixtures)"), std::string::npos);
}

TEST_F(DmxInScreenTest, StatusSmAndConvertFollowTheirLists) {
  On(0, "0 ENTER");
  EXPECT_EQ(Mem8(kSettingDmxInStatus), 0);
  On(3, "1 ENTER");
  EXPECT_EQ(Mem8(kSmModeOffset), 1);
  // Choosing value 1 on this row sets a second cell as well, not just the mode.
  EXPECT_EQ(Mem8(kSmFadeActiveOffset), 1);
  On(3, "3 ENTER");
  EXPECT_EQ(Mem8(kSmModeOffset), 1) << "3 is not in the list";
  On(4, "1 ENTER");
  EXPECT_EQ(Mem8(kSettingDmxInConvert), 1);
  EXPECT_NE(ScreenRow(1, 21).find("Convert........... (0-1,2-255)->(0,2-255)"), std::string::npos);
  EXPECT_NE(ScreenRow(1, 17).find("SM................ Dmx In"), std::string::npos);
  TapKeys("DOWN");
  EXPECT_EQ(SetupCursor.row, 0) << "the rows wrap";
}

}  // namespace
}  // namespace zn
