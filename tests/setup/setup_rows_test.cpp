// Screen 43 (setup items 30 to 36) as the operator works it: the item's section, the row
// moves that skip the missing rows, values stored at their show memory places with the
// refusals and the choices not offered, the security code entry, the console clock rows,
// and the settings kept over an exit and continue.
#include <string>

#include "core/groups.h"
#include "core/macros.h"
#include "core/messages.h"
#include "core/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "engine/playback_progress.h"
#include "platform/clock.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "setup/setup_pattern.h"
#include "setup/setup_screen_fixture.h"
#include "support/stored_looks.h"

namespace zn {
namespace {

class SetupRowsTest : public test::SetupScreenFixture {
 protected:
  void Open(const char* item) { OpenItem(item, kSetupScreen); }
  // Types a number and confirms it with ENTER.
  void Type(const std::string& digits) {
    // TapKeys takes key names parted by spaces, so "101" is sent as "1 0 1 ENTER".
    std::string keys;
    for (char c : digits) keys += std::string(1, c) + " ";
    TapKeys(keys + "ENTER");
  }
  // Moves with DOWN alone and relies on the wrap to reach a row above the cursor. The limit of 50
  // exceeds the last row, 43, so a full round fits, and a row that does not exist ends in the
  // assert instead of an endless loop. The assert leaves only this helper; the calling test runs
  // on.
  void ToRow(i16 row) {
    for (int guard = 0; SetupCursor.row != row && guard < 50; ++guard) TapKeys("DOWN");
    ASSERT_EQ(SetupCursor.row, row);
  }
};

TEST_F(SetupRowsTest, EachItemStartsAtItsSectionAndTheMovesSkipTheMissingRows) {
  const struct {
    const char* item;
    i16 row;
  } kItems[] = {{"3 0", 0}, {"3 1", 11}, {"3 2", 23}, {"3 3", 34}, {"3 4", 40}, {"3 5", 41}, {"3 6", 43}};
  for (const auto& c : kItems) {
    Open(c.item);
    EXPECT_EQ(SetupCursor.row, c.row) << c.item;
    TapKeys("EXIT");
  }
  Open("3 3");
  EXPECT_NE(ScreenRow(1, 16).find("DMX 1........ FAST"), std::string::npos);
  // The first DOWN goes from row 34 to 35 and the second to 38, so rows 36 and 37 are skipped; UP
  // has to jump the same gap back to 35.
  TapKeys("DOWN DOWN");
  EXPECT_EQ(SetupCursor.row, 38) << "DOWN from DMX 2 lands on BREAK time";
  TapKeys("UP");
  EXPECT_EQ(SetupCursor.row, 35);
  // From row 35 this goes down past row 43, wraps to 0 and carries on to 29.
  ToRow(29);
  TapKeys("DOWN");
  EXPECT_EQ(SetupCursor.row, 31);
  TapKeys("UP");
  EXPECT_EQ(SetupCursor.row, 29) << "row 30 does not exist";
  Open("3 6");
  TapKeys("DOWN");
  EXPECT_EQ(SetupCursor.row, 0) << "DOWN wraps from the last row to the first";
  TapKeys("UP");
  EXPECT_EQ(SetupCursor.row, 43);
}

TEST_F(SetupRowsTest, ConfirmedValuesAreStoredWhereTheShowKeepsThem) {
  Open("3 0");
  Type("0");
  EXPECT_EQ(g_Messages.current, 103) << "a level step of 0 is refused";
  EXPECT_EQ(SetupCursor.row, 0);
  Type("10");
  EXPECT_EQ(Mem16(kLevelStepOffset), 10);
  TapKeys("DOWN");
  Type("0");
  EXPECT_EQ(Mem16(kSettingEditorTime), 1) << "0 on Editor Time stores one tenth";
  TapKeys("DOWN");
  // Times are kept in tenths, so 4.5 is stored as 45.
  TapKeys("4 . 5 ENTER");
  EXPECT_EQ(Mem16(kDefaultInTimeOffset), 45);
  TapKeys("DOWN DOWN");
  Type("0");
  // The 0 is not stored as a time of zero: the row turns it into the marker 0xFFFF.
  EXPECT_EQ(Mem16(kDefaultWaitTimeOffset), 0xFFFF) << "0 on the delay row is no delay";
  EXPECT_NE(ScreenRow(1, 7).find("Cue/Group T\x04. "), std::string::npos);
  TapKeys("DOWN");
  // Cleared so that the 140 below must come from this entry and not from an earlier refusal.
  g_Messages.current = 0;
  // There is no ENTER here: DOWN itself applies the typed 7, and the refusal cancels the move.
  TapKeys("7 DOWN");
  EXPECT_EQ(g_Messages.current, 140) << "there is no T7";
  EXPECT_EQ(SetupCursor.row, 5) << "a refused value keeps the cursor";
  Type("3");
  EXPECT_EQ(Mem16(kDefaultTimingOffset), 3);
  EXPECT_NE(ScreenRow(1, 8).find("Timing....... T3"), std::string::npos);
  TapKeys("DOWN");
  Type("0");
  EXPECT_NE(ScreenRow(1, 9).find("GObACK Time.. CUES"), std::string::npos);
  TapKeys("DOWN DOWN");
  TapKeys("1 2 . 5 ENTER");
  // Group numbers are stored times ten: 12.5 would be 125, and dropping the tenth leaves 120,
  // which is group 12.
  EXPECT_EQ(Mem16(kFirstMasterGroupOffset), 120) << "the group number drops its tenth";
  TapKeys("DOWN");
  const u8 dimmer = Mem8(kSettingVirtualDimmer);
  Type("2");
  EXPECT_EQ(Mem8(kSettingVirtualDimmer), dimmer) << "2 is not a choice";
  // The choice number and the stored flag run opposite ways here: choice 1 is DISABLED and stores
  // 0. The SX row below stores its 1 unchanged.
  Type("1");
  EXPECT_EQ(Mem8(kSettingVirtualDimmer), 0);
  EXPECT_NE(ScreenRow(1, 12).find("Virtual dm... DISABLED"), std::string::npos);

  // Playbacks: grand master mode and the channels it scales.
  Open("3 1");
  TapKeys("DOWN DOWN DOWN DOWN");
  Type("1");
  EXPECT_EQ(Mem8(kSettingGmMode), 1);
  EXPECT_NE(ScreenRow(1, 20).find("GM........... 200%"), std::string::npos);
  TapKeys("DOWN DOWN");
  // The refusal of 101 only proves the upper limit if the console has exactly 100 channels.
  ASSERT_EQ(ChannelCount(), 100u);
  Type("101");
  EXPECT_EQ(g_Messages.current, 102);
  Type("50");
  EXPECT_EQ(Mem16(kSettingChannelsUnderGm), 50);
  EXPECT_NE(ScreenRow(1, 22).find("CHS OUT GM... 50"), std::string::npos);

  // SX: the crossfaders' setting and the level that follows it.
  Open("3 1");
  TapKeys("DOWN DOWN DOWN");
  Type("1");
  EXPECT_EQ(Mem8(kSxDisabledOffset), 1);
  EXPECT_NE(ScreenRow(1, 19).find("SX........... DISABLED"), std::string::npos);
}

TEST_F(SetupRowsTest, TheGrandMasterModeAndItsChannelsChangeTheFrame) {
  GrandMasterLevel = 255;
  SelectChannels(1, 2);
  // The level carries eight fraction bits, so 100 * 256 comes out as 100 in the frame. That is the
  // base figure which the 200 % mode doubles to 200.
  SetSelectionLevel(100 * 256);
  RunUntilIdle();
  ASSERT_EQ(GetDmxOutputFrame()[0], 100);
  Open("3 1");
  TapKeys("DOWN DOWN DOWN DOWN");
  Type("1");
  EXPECT_EQ(GetDmxOutputFrame()[0], 200) << "200 %";
  TapKeys("DOWN DOWN");
  // Channel 1, at frame index 0, keeps its doubled 200, while channel 2, at index 1, falls back to
  // 100.
  Type("99");
  EXPECT_EQ(GetDmxOutputFrame()[0], 200);
  EXPECT_EQ(GetDmxOutputFrame()[1], 100) << "channel 2 is out of the grand master";
}

TEST_F(SetupRowsTest, ADefaultFadeTimeIsTheTimeOfTheNextGo) {
  test::StoreChannelOneCue(10, 255);
  test::StoreChannelOneCue(20, 0);
  // Loads and starts a cue, then steps one tick at a time until the player is no longer fading and
  // returns the ticks taken. If the fade has not ended after 200 ticks it returns 0, which fails
  // the range checks below.
  const auto goTicks = [&](u16 cue) {
    LoadCrossfaderCue(0, cue, 0xFFFF);
    RunUntilIdle();
    GoCrossfader(0);
    RunUntilIdle();
    for (unsigned t = 1; t <= 200; ++t) {
      AdvanceTicks(1);
      if (Mem8(CrossfaderOffset(0) + kPlayerStateField) != kPlayerFading) return t;
    }
    return 0u;
  };
  Open("3 0");
  TapKeys("DOWN DOWN");
  // Both time rows get the same value. At 20 ticks a second, 1 gives about 20 ticks and the later
  // 3 about 60. The cues were stored before either change, so the defaults are not frozen into a
  // cue when it is stored.
  Type("1");
  TapKeys("DOWN");
  Type("1");
  TapKeys("EXIT");
  const unsigned oneSecond = goTicks(10);
  EXPECT_NEAR(oneSecond, 20u, 2u);
  Open("3 0");
  TapKeys("DOWN DOWN");
  Type("3");
  TapKeys("DOWN");
  Type("3");
  TapKeys("EXIT");
  EXPECT_NEAR(goTicks(20), 60u, 2u) << "the new default times";
}

TEST_F(SetupRowsTest, ThePowerUpMacroMustExist) {
  Open("3 6");
  TapKeys("7 ENTER");
  EXPECT_EQ(g_Messages.current, 129);
  // The refused number leaves the setting at 0, which the screen shows as NONE.
  EXPECT_EQ(Mem16(kSettingPowerUpMacro), 0);
  EXPECT_NE(ScreenRow(1, 31).find("Macro........ NONE"), std::string::npos);
}

TEST_F(SetupRowsTest, TheSecurityCodeIsTypedTwiceNeverShownAndClearedByItself) {
  Open("3 4");
  // Eight digits reach 99,999,999 at most, so a value of 100,000,000 or more cannot be typed and
  // stands for no code set.
  ASSERT_GE(SecurityCode(), 100'000'000u);
  TapKeys("1 2 3 4");
  // Each typed digit covers one letter of the eight-letter word, so four digits leave "word"
  // showing.
  EXPECT_EQ(ScreenRow(1, 24).substr(63, 8), "****word") << "stars, never the digits";
  EXPECT_EQ(ScreenRow(1, 24).find('1'), std::string::npos);
  TapKeys("5 6 7 8");
  EXPECT_NE(ScreenRow(1, 24).find("Repeat!!"), std::string::npos);
  // The eighth digit ends an entry without ENTER. The last digit differs from the first entry, and
  // the mismatch drops both, so the code must then be typed twice again.
  TapKeys("1 2 3 4 5 6 7 9");
  EXPECT_GE(SecurityCode(), 100'000'000u) << "two different codes store nothing";
  TapKeys("1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8");
  EXPECT_EQ(SecurityCode(), 12345678u);
  EXPECT_NE(ScreenRow(1, 24).find("Security..... ENABLED Password"), std::string::npos);
  // No master code is set: zeros clear nothing.
  TapKeys("0 0 0 0 0 0 0 0");
  EXPECT_EQ(SecurityCode(), 12345678u);
  // With a code set, typing it once is enough to clear it.
  TapKeys("1 2 3 4 5 6 7 8");
  EXPECT_GE(SecurityCode(), 100'000'000u);
}

TEST_F(SetupRowsTest, TheClockRowsSetTheConsoleClockAndRefuseImpossibleDates) {
  Open("3 2");
  ToRow(31);
  // Refusals are checked against the clock's offset because the time itself may move on between
  // two reads.
  const i64 offset = ConsoleClockOffset();
  TapKeys("RIGHT");
  Type("13");
  EXPECT_EQ(g_Messages.current, 140) << "month 13";
  EXPECT_EQ(ConsoleClockOffset(), offset);
  TapKeys("LEFT");
  Type("31");
  Type("32");
  EXPECT_EQ(g_Messages.current, 140);
  // Day 31 is already in place, so month 2 is refused for the combination, while month 12, which
  // has 31 days, is accepted.
  TapKeys("RIGHT");
  Type("2");
  EXPECT_EQ(g_Messages.current, 140) << "31 February";
  EXPECT_NE(GetLocalTime().month, 2);
  Type("12");
  EXPECT_EQ(GetLocalTime().month, 12);
  EXPECT_EQ(GetLocalTime().day, 31);
  TapKeys("DOWN");
  EXPECT_EQ(SetupCursor.column, 1) << "the field stays on the time row";
  TapKeys("LEFT");
  Type("24");
  EXPECT_EQ(g_Messages.current, 140);
  Type("7");
  EXPECT_EQ(GetLocalTime().hour, 7);
  EXPECT_NE(ScreenRow(1, 12).find("TIME......... 07:"), std::string::npos);
}

TEST_F(SetupRowsTest, SettingsSurviveAnExitAndContinue) {
  Open("3 3");
  TapKeys("DOWN");
  Type("2");
  TapKeys("DOWN");
  Type("1");
  TapKeys("DOWN");
  Type("2");
  // Choice 2 of DMX 2 sits in bits 2 and 3, so 2 << 2 gives 0x08; the mask keeps the other bits of
  // the word out of the check.
  EXPECT_EQ(Mem16(kSettingDmxUpdateModes) & 0x0c, 0x08);
  // These rows store the value a choice stands for, not its number: choice 1 here gives 120, and
  // choice 2 on the next row gives 40.
  EXPECT_EQ(Mem8(kSettingDmxBreak), 120);
  EXPECT_EQ(Mem8(kSettingDmxMarkAfterBreak), 40);
  Open("3 0");
  Type("25");
  TapKeys("DOWN DOWN");
  Type("7");
  // A show saved with them brings them back.
  ASSERT_EQ(SaveShowFile("C:SHOWS\\SETUP.ZN"), 1);
  // Overwritten with different values, so that the checks after loading can pass only if the file
  // brought the old ones back.
  Store16(kSettingDmxUpdateModes, 0);
  Store8(kSettingDmxBreak, 95);
  Store16(kDefaultInTimeOffset, 30);
  ASSERT_EQ(LoadShowFile("C:SHOWS\\SETUP.ZN", kLoadAll), 1);
  RunUntilIdle();
  EXPECT_EQ(Mem16(kSettingDmxUpdateModes) & 0x0c, 0x08);
  EXPECT_EQ(Mem8(kSettingDmxBreak), 120);
  EXPECT_EQ(Mem16(kDefaultInTimeOffset), 70);
  ExitConsole();
  ResetProcessState();
  // SetUp started with false; true continues from the state that ExitConsole left behind, after
  // the process state has been dropped.
  StartConsole(true);
  RunUntilIdle();
  EXPECT_EQ(Mem16(kLevelStepOffset), 25);
  EXPECT_EQ(Mem16(kSettingDmxUpdateModes) & 0x0c, 0x08);
  EXPECT_EQ(Mem8(kSettingDmxBreak), 120);
  EXPECT_EQ(Mem8(kSettingDmxMarkAfterBreak), 40);
}

}  // namespace
}  // namespace zn
