// Screen 52 (setup items 70 and 71) as the operator works it: the switches, the zero rows
// and the rows that do not exist.
#include <string>

#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/time_code.h"
#include "platform/port_hooks.h"
#include "ui/setup_pattern.h"
#include "setup/setup_screen_fixture.h"

namespace zn {
namespace {

class SpecialCommandsTest : public test::SetupScreenFixture {};

TEST_F(SpecialCommandsTest, TheSwitchesTurnTheInputsAndOutputsOnAndOff) {
  OpenItem("7 0", kSpecialCommandsScreen);
  EXPECT_EQ(SetupCursor.row, 0);
  EXPECT_NE(ScreenRow(1, 0).find("Special Commands"), std::string::npos);
  TapKeys("1 ENTER");
  EXPECT_EQ(Mem8(kDeviceOptionsOffset + 1), 1);
  EXPECT_NE(ScreenRow(1, 3).find("A-232........ On "), std::string::npos);
  TapKeys("DOWN");
  EXPECT_EQ(SetupCursor.row, 3) << "rows 1 and 2 do not exist";
  // Taken just before the change, so that applies from starting the console or from the row above
  // do not count.
  const u32 applied = g_PortHooks.midiApplies;
  TapKeys("0 ENTER");
  EXPECT_EQ(MidiOn(), 0);
  EXPECT_EQ(g_PortHooks.midiApplies, applied + 1) << "the MIDI port hears of the change";
  EXPECT_NE(ScreenRow(1, 6).find("Midi......... Off"), std::string::npos);
  // Each DOWN moves on one switch and each 1 turns that switch on, which leaves the cursor three
  // rows below Midi.
  TapKeys("DOWN 1 ENTER DOWN 1 ENTER DOWN 1 ENTER");
  EXPECT_EQ(ExtInputsEnabled(), 1);
  EXPECT_EQ(SoundInputEnabled(), 1);
  EXPECT_TRUE(IsTimeCodeEnabled());
  TapKeys("2 ENTER");
  EXPECT_TRUE(IsTimeCodeEnabled()) << "2 is not a choice";
  // Three presses climb back to Midi on row 3, and the fourth jumps over rows 2 and 1 to row 0.
  // One more UP wraps to the last row, 10.
  TapKeys("UP UP UP UP");
  EXPECT_EQ(SetupCursor.row, 0) << "UP from Midi passes the missing rows";
  TapKeys("UP");
  EXPECT_EQ(SetupCursor.row, 10);
}

TEST_F(SpecialCommandsTest, StatusZeroLeavesThePendingModes) {
  // Set before the screen opens, so that there is a pending mode for the 0 to clear and for the 1
  // to leave alone.
  Store8(kSettingBlackoutActive, 1);
  OpenItem("7 1", kSpecialCommandsScreen);
  EXPECT_EQ(SetupCursor.row, 7);
  EXPECT_NE(ScreenRow(1, 12).find("Status........... Zero"), std::string::npos);
  TapKeys("1 ENTER");
  EXPECT_EQ(BlackoutActive(), 1) << "only 0 zeroes";
  TapKeys("0 ENTER");
  EXPECT_EQ(BlackoutActive(), 0);
}

}  // namespace
}  // namespace zn
