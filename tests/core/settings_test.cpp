/*
 * Checks what a start-up through InitConsoleState leaves in memory and how the settings accessors
 * read damaged values. A test first writes marked or damaged bytes, then starts the console in one
 * mode or in modes 0 to 2, and compares memory afterwards. The keep mode holds on to the show, the
 * partial mode clears it but leaves the setup, and the full mode also restores default settings.
 * The stores must come before the call, since the result is judged against them. The last two
 * tests call the user page check and the accessors directly, with no start-up in between.
 */
#include "core/settings.h"

#include <cstring>
#include <vector>

#include "command/command_state.h"
#include "console/panel_link.h"
#include "core/dmx_in_triggers.h"
#include "core/heap.h"
#include "engine/crossfaders.h"
#include "engine/output.h"
#include "engine/time_learn.h"
#include "setup/setup_services.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

class ConsoleSettingsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first, so nothing it writes can replace the three settings stored
    // below.
    ConsoleFixture::SetUp();
    // A sound console unless a test says otherwise.
    Store32(kSettingChannelCount, 500);
    Store8(kSettingMasterCount, 48);
    Store8(kSettingMonitorCount, 1);
  }

  // Drains the input queue and returns the events in the order they were taken. Calling it and
  // dropping the result empties the queue, which the run-time test does before its start-up.
  static std::vector<Event> TakeInputEvents() {
    std::vector<Event> events;
    Event e;
    while (TakeEvent(InputQueue, e)) events.push_back(e);
    return events;
  }
  static void Fill(u32 offset, u32 size, u8 byte) { std::memset(ArenaPtr(offset), byte, size); }
  static bool AllZero(u32 offset, u32 size) { return AllBytesEqual(size, 0, ArenaPtr(offset)); }
  static u32 Read(u32 offset, u32 size) {
    // Any size other than 1 or 2 reads four bytes, so the rows of an expectation table must use 1,
    // 2 or 4.
    return size == 1 ? Load8(offset) : size == 2 ? Load16(offset) : Load32(offset);
  }
};

TEST_F(ConsoleSettingsTest, DamagedDimensionsGiveTheSmallestConsoleInEveryMode) {
  struct Case {
    u32 channels;
    u8 masters;
    u32 wantChannels;
    u8 wantMasters;
  };
  // A fault in either number resets both: 500 channels are valid alone, but with 30 masters the
  // console becomes 100 channels and 24 masters. 2000 is still accepted, and 0 is refused although
  // it divides by 20.
  const Case cases[] = {
      {2010, 24, 100, 24},  // too many channels
      {105, 24, 100, 24},   // not a multiple of 20
      {500, 30, 100, 24},   // no such panel
      {0, 0, 100, 24},      // the zero memory of a first start
      {2000, 48, 2000, 48}, {20, 24, 20, 24},
  };
  for (u8 mode = 0; mode <= 2; ++mode) {
    for (const Case& c : cases) {
      Store32(kSettingChannelCount, c.channels);
      Store8(kSettingMasterCount, c.masters);
      InitConsoleState(mode);
      // The unary plus turns the u8 into an int, so a failure prints the mode as a number and not
      // as a character.
      EXPECT_EQ(Mem32(kSettingChannelCount), c.wantChannels) << c.channels << " mode " << +mode;
      EXPECT_EQ(Mem8(kSettingMasterCount), c.wantMasters) << c.channels << " mode " << +mode;
    }
  }
}

TEST_F(ConsoleSettingsTest, ADamagedTrackballModeBecomesTwo) {
  const struct {
    u8 stored;
    // 4 is kept and 5 is not, which puts the upper limit between them. The replacement is 2, not
    // the nearest valid mode.
    u8 want;
  } cases[] = {{7, 2}, {5, 2}, {255, 2}, {4, 4}, {0, 0}};
  for (const auto& c : cases) {
    Store8(kSettingTrackballMode, c.stored);
    InitConsoleState(kConsoleStateKeep);
    EXPECT_EQ(Mem8(kSettingTrackballMode), c.want) << +c.stored;
  }
}

// The permitted inputs are the channel count cut at 512, and the outputs beyond are what remains
// of 1024. For 600 channels that gives 512 inputs and 1024 - 600 = 424 outputs; for 2000 the
// remainder stops at 0 and does not wrap.
TEST_F(ConsoleSettingsTest, InputsAndOutputsFollowTheValidatedChannelCount) {
  const struct {
    u32 channels;
    u16 permitted;
    u32 beyond;
    u16 underGm;
  } cases[] = {
      {300, 300, 724, 300}, {600, 512, 424, 600},  {1020, 512, 4, 1020},
      {2000, 512, 0, 2000}, {2010, 100, 924, 100},  // damaged: the defaults use 100
  };
  for (const auto& c : cases) {
    Store32(kSettingChannelCount, c.channels);
    // 24 is a valid master count, so only the channel count can bring in the defaults here.
    Store8(kSettingMasterCount, 24);
    InitConsoleState(kConsoleStateFull);
    EXPECT_EQ(Mem16(kSettingDmxInPermitted), c.permitted) << c.channels;
    EXPECT_EQ(g_OutputsBeyondChannels, c.beyond) << c.channels;
    EXPECT_EQ(Mem16(kSettingChannelsUnderGm), c.underGm) << c.channels;
  }
}

TEST_F(ConsoleSettingsTest, AFullResetGivesEveryDefaultAndKeepsTheRest) {
  Store32(kSettingChannelCount, 300);
  // The marker 0xa5 differs from every default in the table below, so a default that is not
  // written shows up, and so does a write to a byte that should be kept.
  Fill(kSettingBeepFrequency, kMixSnapshotOffset - kSettingBeepFrequency, 0xa5);
  Fill(kMixSnapshotOffset, 64, 0xa5);
  // Marks the tail of the fade levels, as the line above marks the head of the snapshot. A clear
  // that starts late or stops early leaves some of these bytes behind.
  Fill(kFadeFromLevelsOffset + kFadeFromLevelsSize - 64, 64, 0xa5);
  Fill(kOutputSettingsOffset, kPatchOffset - kOutputSettingsOffset, 0xa5);
  // Kept settings of the head.
  Store8(kSettingLanguage, 3);
  // These stores follow the fills, so a fill cannot overwrite them.
  Store8(kSettingColourScheme, 2);
  Store8(kSettingSavedScreen, 1);
  Store8(kSettingNumericPadLayout, 1);
  Store32(kSettingSecurityCode, 12'345'678);

  InitConsoleState(kConsoleStateFull);

  struct Expect {
    u32 offset;
    u32 size;
    u32 value;
  };
  // Each row is an offset, a width in bytes and the value expected there. In the LED rows, 0x32 is
  // 50 and sits in bits 8 to 15 of the word at 0x58a. The rows that expect 0xa5 catch a reset that
  // wipes the whole range instead of setting its fields one by one.
  const Expect expected[] = {
      {kSettingBeepFrequency, 2, 200},
      {0x214, 1, 0},
      {0x215, 1, 0},
      {0x216, 1, 0},
      {0x59a, 1, 0},
      {0x59b, 1, 0},
      {0x59c, 2, 0},
      {0x59e, 2, 0},
      {0x5a0, 2, 0},
      {0x5a2, 2, 0},
      {0x5a4, 2, 0},
      {0x5a6, 2, 0},
      {0x5a8, 2, 0},
      {0x5aa, 2, 0},
      {0x5ac, 2, 0},
      {0x5ae, 2, 0},
      {0x5b0, 2, 0},
      {0x5b2, 2, 0},
      {0x5b4, 1, 0},
      {0x5b5, 1, 0},
      {0x5b6, 1, 0},
      {0x5b7, 1, 1},
      {0x5b8, 2, 300},
      {0x5ba, 1, 0},
      {0x5bb, 1, 0},
      {0x5bc, 1, 0},
      {0x5bd, 1, 5},
      {0x7ae, 2, 20},
      {0x7b0, 1, 0},
      {0x7b1, 1, 0},
      {0x7b2, 1, 0},
      {0x7b3, 1, 0},
      {0x7b4, 2, 300},
      {0x7cc, 2, 5},
      {0x7ce, 1, 0},
      {0x7cf, 1, 0},
      {0x7d0, 1, 0},
      {0x7d1, 1, 0},
      {0x7d2, 1, 255},
      {0x34fd0, 2, 0},
      {0x34fd2, 1, 95},
      {0x34fd3, 1, 25},
      {0x34fd4, 1, 0},
      {0x34fd5, 1, 1},
      {0x34fd6, 1, 0},
      {0x34fd7, 1, 0},
      {0x34fd8, 1, 1},
      {0x34fd9, 1, 0},
      {0x34fda, 1, 0},
      {0x34fdb, 1, 1},
      {0x34fdc, 2, 0},
      {0x34fde, 1, 0},
      {0x34fdf, 1, 0},
      {0x34fe0, 1, 1},
      {0x34fe2, 2, 0},
      {0x34ff0, 2, 0},
      {0x35a42, 2, 0},
      {0x35a44, 2, 0},
      {0x35a46, 1, 0},
      {0x35a47, 1, 0},
      {0x35a48, 1, 1},
      {0x35a49, 1, 0},
      {0x35a4a, 1, 0},
      {0x35a4c, 2, 0},
      // Key LEDs all off with the brightness at 50.
      {0x582, 4, 0},
      {0x586, 4, 0},
      {0x58a, 4, 0x00003200},
      {0x58e, 4, 0},
      // Not settings with defaults: kept as they were.
      {0x5be, 1, 0xa5},
      {0x5c0, 2, 0xa5a5},
      {0x7a2, 4, 0xa5a5a5a5},
      {0x7ca, 2, 0xa5a5},
      {0x34fe1, 1, 0xa5},
      {kShowModifiedOffset, 1, 0xa5},
      {kSettingLanguage, 1, 3},
      {kSettingColourScheme, 1, 2},
      {kSettingSavedScreen, 1, 1},
      {kSettingNumericPadLayout, 1, 1},
      {kSettingSecurityCode, 4, 12'345'678},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(Read(e.offset, e.size), e.value) << std::hex << "0x" << e.offset;
  }
  // An empty title is 20 spaces, not zero bytes, and the comparison covers no terminator.
  EXPECT_EQ(std::memcmp(ArenaPtr(kShowTitleOffset), "                    ", 20), 0);
  EXPECT_TRUE(AllZero(kMixSnapshotOffset, kMixSnapshotSize));
  EXPECT_TRUE(AllZero(kFadeFromLevelsOffset, kFadeFromLevelsSize));
  EXPECT_TRUE(AllZero(kUserPageOffset, kUserPageSize));
  EXPECT_TRUE(IsMidiPatchDefault());
  EXPECT_EQ(UserPageEmpty, 1);
}

TEST_F(ConsoleSettingsTest, ContinuingKeepsTheShowAndDrivesTheHeldLevelsAgain) {
  std::memcpy(ArenaPtr(kShowTitleOffset), "HAMLET ACT 2        ", 20);
  Store8(kSettingBankMode, 3);
  Store16(kSettingBeepFrequency, 440);
  // A cell takes four bytes, so this is cell 600, which is read back from the mix buffer through
  // MixCellOffset after the start.
  Store32(kMixSnapshotOffset + 4 * 600, 0x00010080);  // a held attribute level
  // The last cell of the snapshot, so that a copy ending too soon is noticed.
  Store32(kMixSnapshotOffset + kMixSnapshotSize - 4, 0x003a1234);
  Store16(kFadeFromLevelsOffset + 2 * 700, 0x4000);
  SetKeyLed(23, kLedOn);  // recording a macro
  SetKeyLed(22, kLedOn);
  // Makes the buffer differ from the snapshot beforehand. The two can then match only if the start
  // copies the levels over.
  Fill(kMixBufferOffset, kMixBufferSize, 0xee);
  // The start applies the monitor rules too. Running them before the copy is taken keeps their
  // corrections from counting as changes to the show.
  NormaliseMonitorConfig();
  std::vector<u8> before(ShowMemoryBytes(), ShowMemoryBytes() + kShowMemorySize);

  InitConsoleState(kConsoleStateKeep);

  // Only the LEDs of the modes that a restart leaves change; LED 23 shares their byte.
  const u32 ledByte = kSettingKeyLedTable + 22 / 4;
  EXPECT_EQ(GetKeyLed(23), kLedOn);
  EXPECT_EQ(GetKeyLed(22), kLedOff);
  for (u32 i = 0; i < kShowMemorySize; ++i) {
    if (i != ledByte && ShowMemoryBytes()[i] != before[i]) {
      ADD_FAILURE() << "show memory changed at 0x" << std::hex << i;
      // One difference is enough; without the break a shifted block would report thousands.
      break;
    }
  }
  EXPECT_EQ(std::memcmp(ArenaPtr(kMixBufferOffset), ArenaPtr(kMixSnapshotOffset), kMixSnapshotSize),
            0);
  EXPECT_EQ(Load32(MixCellOffset(600)), 0x00010080u);
  // The buffer behind the cells is not restored from the snapshot but must be zero, so none of the
  // 0xee bytes may remain.
  EXPECT_TRUE(AllZero(kMixShapeTouchMapOffset, kMixBufferSize - kMixCellsSize));
}

TEST_F(ConsoleSettingsTest, ClearingTheShowFromSetupKeepsTheSetup) {
  std::memcpy(ArenaPtr(kShowTitleOffset), "HAMLET ACT 2        ", 20);
  Store8(kSettingBankMode, 3);
  // 440 is not the default of 200, so finding it afterwards shows that the setting was kept and
  // not set anew.
  Store16(kSettingBeepFrequency, 440);
  Store16(kSettingEditorTime, 35);
  Fill(kMixSnapshotOffset, kMixSnapshotSize, 0x11);
  Fill(kFadeFromLevelsOffset, kFadeFromLevelsSize, 0x22);
  // LED 23 stays lit when the show is kept, but goes out here along with the rest of the show.
  SetKeyLed(23, kLedOn);
  SetKeyLed(35, 80);
  Store8(kSettingKeyLedTable + kKeyLedBrightnessByte, 4);

  InitConsoleState(kConsoleStatePartial);

  EXPECT_EQ(std::memcmp(ArenaPtr(kShowTitleOffset), "                    ", 20), 0);
  EXPECT_TRUE(AllZero(kMixSnapshotOffset, kMixSnapshotSize));
  EXPECT_TRUE(AllZero(kFadeFromLevelsOffset, kFadeFromLevelsSize));
  EXPECT_TRUE(AllZero(kMixBufferOffset, kMixCellsSize));
  EXPECT_EQ(GetKeyLed(23), kLedOff);
  EXPECT_EQ(GetKeyLed(35), 0);
  EXPECT_EQ(Mem8(kSettingKeyLedTable + kKeyLedBrightnessByte), kDefaultLedBrightness);
  EXPECT_EQ(Mem8(kSettingBankMode), 3);
  EXPECT_EQ(Mem16(kSettingBeepFrequency), 440);
  EXPECT_EQ(Mem16(kSettingEditorTime), 35);
}

TEST_F(ConsoleSettingsTest, TheRunTimeStateIsResetInEveryMode) {
  for (u8 mode = 0; mode <= 2; ++mode) {
    SCOPED_TRACE(mode);
    Store8(kSettingMonitorCount, 0);
    Store16(kSettingEditorTime, 40);
    // Only the last byte of the page is set while the flag claims the page is empty. The start has
    // to work the flag out again: 0 where the page survives, 1 where the full mode has cleared it.
    Store8(kUserPageOffset + kUserPageSize - 1, 'x');
    UserPageEmpty = 1;
    UpdateTarget = {55, 30, 20};
    for (const u8 led : {22, 24, 30, 32}) SetKeyLed(led, kLedOn);
    std::memset(PrintSettings, 'p', sizeof PrintSettings);
    Store16(kShapeGeneratorListOffset, 5);
    Fill(kOutputLevelsOffset, kOutputLevelsSize, 0x33);
    Fill(kControlOverridesOffset, kControlOverridesSize, 0x44);
    std::memset(ControlOverrideTimers, 9, sizeof ControlOverrideTimers);
    ControlOverridesActive = 1;
    ScrollerHoldActive = 1;
    TimeLearnActive = 1;
    TimeLearnState = 49;
    CrossfaderWheelMode = 1;
    MouseMode = 1;
    ParamPopupState = {3, 4, 5};
    g_AutosaveCounter = 77;
    std::memset(DmxInTriggers, 1, sizeof DmxInTriggers);
    ListPosition = 7;
    ExamFlag = 1;
    // Drops events left from the setup or the previous round, so that the count below covers this
    // start alone.
    TakeInputEvents();

    InitConsoleState(mode);

    EXPECT_EQ(Mem8(kSettingMonitorCount), 1);  // the monitor setup's rule was applied
    EXPECT_EQ(UserPageEmpty, mode == kConsoleStateFull ? 1 : 0);
    u8 expectedStepper[kRateStepperSize] = {};
    // The editor time is read after the start, so the expected stepper follows the time that the
    // mode left, whether kept or set to its default.
    InitRateStepper(expectedStepper, EditorTime(), 10);
    EXPECT_EQ(std::memcmp(FadeRateStepper, expectedStepper, kRateStepperSize), 0);
    EXPECT_EQ(UpdateTarget.token, 0);
    EXPECT_EQ(UpdateTarget.endNumber, 0);
    EXPECT_EQ(UpdateTarget.startNumber, 0);
    for (const u8 led : {22, 24, 30, 32}) EXPECT_EQ(GetKeyLed(led), kLedOff) << +led;
    EXPECT_TRUE(AllBytesEqual(sizeof PrintSettings, 0, PrintSettings));
    EXPECT_EQ(Load16(kShapeGeneratorListOffset), kShapeListEnd);
    EXPECT_TRUE(AllZero(kOutputLevelsOffset, kOutputLevelsSize));
    EXPECT_TRUE(AllZero(kControlOverridesOffset, kControlOverridesSize));
    EXPECT_TRUE(AllBytesEqual(sizeof ControlOverrideTimers, 0, ControlOverrideTimers));
    EXPECT_EQ(ControlOverridesActive, 0);
    EXPECT_EQ(ScrollerHoldActive, 0);
    EXPECT_EQ(TimeLearnActive, 0);
    EXPECT_EQ(TimeLearnState, 255);
    EXPECT_EQ(CrossfaderWheelMode, 0);
    EXPECT_EQ(MouseMode, 0);
    EXPECT_EQ(ParamPopupState.selectionType, 255);
    EXPECT_EQ(ParamPopupState.shownType, 255);
    EXPECT_EQ(ParamPopupState.parameter, 255);
    EXPECT_EQ(g_AutosaveCounter, 0u);
    EXPECT_TRUE(AllBytesEqual(sizeof DmxInTriggers, 0, DmxInTriggers));
    EXPECT_EQ(ListPosition, 0xFFFF);
    EXPECT_EQ(ExamFlag, 0);
    const std::vector<Event> posted = TakeInputEvents();
    // Stops here if the count is wrong, because the next lines index the first event.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, kRebuildMixEvent);
    EXPECT_EQ(posted[0].value, 0);
  }
}

TEST_F(ConsoleSettingsTest, TheUserPageIsEmptyOnlyWhenEveryByteIsZero) {
  const struct {
    int setAt;  // -1 none
    u8 want;
  } cases[] = {{-1, 1}, {0, 0}, {static_cast<int>(kUserPageSize) - 1, 0}};
  // The first and the last byte are tried, so a scan that misses either end of the page fails.
  for (const auto& c : cases) {
    Fill(kUserPageOffset, kUserPageSize, 0);
    if (c.setAt >= 0) Store8(kUserPageOffset + static_cast<u32>(c.setAt), 1);
    CheckUserPageEmpty();
    EXPECT_EQ(UserPageEmpty, c.want) << c.setAt;
  }
  // The byte after the page is not part of it.
  Fill(kUserPageOffset, kUserPageSize, 0);
  // The last case left the flag at 0, so the 1 expected below must come from a new check that
  // stops at the end of the page.
  Store8(kUserPageOffset + kUserPageSize, 1);
  CheckUserPageEmpty();
  EXPECT_EQ(UserPageEmpty, 1);
}

// The accessors limit what they return without a start having repaired memory. Their rules differ
// from the start-up's: a channel count of 70000 reads as 2000, where InitConsoleState would store
// 100. A bank mode of 40 reads as 0, and BankBase follows it.
TEST_F(ConsoleSettingsTest, AccessorsKeepDamagedValuesInsideTheirTables) {
  Store32(kSettingChannelCount, 70'000);
  Store8(kSettingMasterCount, 200);
  Store8(kSettingTrackballMode, 9);
  Store16(kSettingDmxInPermitted, 9'000);
  Store16(kSettingChannelsUnderGm, 3'000);
  Store8(kSettingBankMode, 40);
  EXPECT_EQ(ChannelCount(), 2000u);
  EXPECT_EQ(MasterCount(), 24);
  EXPECT_EQ(TrackballMode(), 2);
  EXPECT_EQ(DmxInPermitted(), 512);
  EXPECT_EQ(ChannelsUnderGm(), 2000);
  EXPECT_EQ(BankMode(), 0);
  EXPECT_EQ(BankBase(8), 0);
}

}  // namespace
}  // namespace zn
