// Screens 45 and 46 (setup items 83 and 84): the input's and the output lines' levels slot
// by slot, paged and switched as the operator does, and following a change within a tick.
#include <string>

#include "core/messages.h"
#include "core/text_screen.h"
#include "engine/output.h"
#include "support/hardware_screens_fixture.h"

namespace zn {
namespace {

class DmxTestScreensTest : public test::HardwareScreensTest {};

TEST_F(DmxTestScreensTest, OutputScreenShowsBothLinesAndFollowsAChannel) {
  OpenItem("84");
  ASSERT_EQ(CurrentScreen(), kDmxOutTestScreen);
  EXPECT_NE(ScreenRow(1, 0).find("Test Dmx Out"), std::string::npos);
  EXPECT_EQ(ScreenRow(1, 0).substr(13, 1), "1");
  EXPECT_EQ(ScreenRow(1, 1).substr(0, 8), "  1   2 ");
  EXPECT_EQ(ScreenAttr(1, 1, 0), 0xF7);
  EXPECT_EQ(ScreenRow(1, 2).substr(1, 2), "  ") << "level 0 shows blanks";

  ChannelOneAtFull();  // the command line works on this screen too; its last tick rebuilt
  EXPECT_EQ(ScreenRow(1, 2).substr(1, 2), "FF");

  Keys("RIGHT");
  EXPECT_EQ(ScreenRow(1, 0).substr(13, 1), "2");
  EXPECT_EQ(ScreenRow(1, 1).substr(0, 4), "  1 ") << "line 2 numbers from 1 again";
  EXPECT_EQ(ScreenRow(1, 2).substr(1, 2), "  ");
  Keys("RIGHT");
  EXPECT_EQ(ScreenRow(1, 0).substr(13, 1), "1");
  Keys("DOWN");
  EXPECT_EQ(ScreenRow(1, 1).substr(0, 4), "321 ");
  EXPECT_EQ(ScreenRow(1, 19).substr(44, 4), "512 ") << "the line's last slot, its level in row 20";
  EXPECT_EQ(ScreenRow(1, 19).substr(48, 4), "    ");
  EXPECT_EQ(ScreenRow(1, 21).substr(0, 4), "    ");
  Keys("UP");
  EXPECT_EQ(ScreenRow(1, 1).substr(0, 4), "  1 ");
  Keys("LEFT");
  EXPECT_EQ(ScreenRow(1, 0).substr(13, 1), "2");
  Keys("EXIT");
  EXPECT_EQ(CurrentScreen(), kMastersBaseScreen);
}

TEST_F(DmxTestScreensTest, InputScreenSaysWhenNoInputCame) {
  OpenItem("83");
  ASSERT_EQ(CurrentScreen(), kDmxInTestScreen);
  EXPECT_NE(ScreenRow(1, 0).find("Test Dmx In"), std::string::npos);
  EXPECT_EQ(ScreenRow(1, 0).substr(40, 40).rfind(MessageText(705), 0), 0u);
  Keys("DOWN");
  EXPECT_EQ(ScreenRow(1, 1).substr(0, 4), "321 ");
  Keys("RIGHT");  // no line toggle on the input screen
  EXPECT_EQ(ScreenRow(1, 1).substr(0, 4), "321 ");
}

}  // namespace
}  // namespace zn
