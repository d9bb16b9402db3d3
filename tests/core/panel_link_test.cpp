/*
 * Checks how key LED states are packed into the settings table, read back and reset. Four LEDs
 * share a byte with two bits each, except LED 35, which has a byte to itself, and LED 84, which is
 * kept in the trackball mode setting. A change to a known LED also requests a new LED frame.
 */
#include "core/panel_link.h"

#include "core/settings.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

class KeyLedTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetPanelLinkState();
  }
};

TEST_F(KeyLedTest, EachLedHasItsOwnPlaceInTheTable) {
  const struct {
    u8 led;
    u8 state;
    u32 offset;  // from the table start; 0xFF: the trackball mode setting
    u8 byte;
  } cases[] = {
      {0, 3, 0, 0x03},   {5, 2, 1, 0x08},   {34, 1, 8, 0x10},  {35, 80, 11, 80},
      {36, 3, 12, 0x03}, {41, 2, 13, 0x08}, {83, 1, 23, 0x40}, {84, 4, 0xff, 4},
  };
  for (const auto& c : cases) {
    ClearArena();
    // Reset by hand, so the 1 checked below comes from this call.
    LedFrameRequested = 0;
    SetKeyLed(c.led, c.state);
    const u32 at = c.offset == 0xff ? kSettingTrackballMode : kSettingKeyLedTable + c.offset;
    EXPECT_EQ(Mem8(at), c.byte) << +c.led;
    EXPECT_EQ(GetKeyLed(c.led), c.state) << +c.led;
    EXPECT_EQ(LedFrameRequested, 1) << +c.led;
    // Nothing else of the table moved.
    for (u32 i = 0; i < kSettingKeyLedTableSize; ++i) {
      if (kSettingKeyLedTable + i != at) {
        EXPECT_EQ(Mem8(kSettingKeyLedTable + i), 0) << +c.led;
      }
    }
  }
}

TEST_F(KeyLedTest, NeighboursKeepTheirStatesAndUnknownLedsAreIgnored) {
  // LEDs 20 to 23 share byte 5, so each write must mask out just its own two bits.
  SetKeyLed(20, kLedOn);
  SetKeyLed(21, kLedBlink);
  SetKeyLed(22, kLedOn);
  SetKeyLed(21, kLedOff);
  EXPECT_EQ(GetKeyLed(20), kLedOn);
  EXPECT_EQ(GetKeyLed(21), kLedOff);
  EXPECT_EQ(GetKeyLed(22), kLedOn);
  SetKeyLed(23, true);
  EXPECT_NE(GetKeyLed(23), kLedOff);

  LedFrameRequested = 0;
  SetKeyLed(85, kLedOn);
  SetKeyLed(255, kLedOn);
  EXPECT_EQ(LedFrameRequested, 0);
  EXPECT_EQ(GetKeyLed(85), 0);
  // The byte right after the table would show a write for an unknown LED that ran past the end.
  EXPECT_EQ(Mem8(kSettingKeyLedTable + kSettingKeyLedTableSize), 0);
}

TEST_F(KeyLedTest, ResetTurnsEveryLedOffAndRestoresTheBrightness) {
  // Stops one short of kLedCount; the trackball mode is set on its own below.
  for (u8 led = 0; led < kLedCount - 1; ++led) SetKeyLed(led, kLedBlink);
  Store8(kSettingTrackballMode, 3);
  LedFrameRequested = 0;
  ResetKeyLeds();
  for (u8 led = 0; led < kLedCount - 1; ++led) EXPECT_EQ(GetKeyLed(led), 0) << +led;
  EXPECT_EQ(Mem8(kSettingKeyLedTable + kKeyLedBrightnessByte), kDefaultLedBrightness);
  EXPECT_EQ(Mem8(kSettingTrackballMode), 3);  // a setting, not an LED state to reset
  EXPECT_EQ(LedFrameRequested, 1);
}

}  // namespace
}  // namespace zn
