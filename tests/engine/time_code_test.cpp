// Time code through the console's tick: events fired by the PC clock (an injected clock),
// jumps that fire nothing, weekdays, the internal player's Play and Auto-Play windows, and
// the event list's edits with the cues' time-code marks.
#include "engine/time_code.h"

#include <string>

#include "console/macro_playback.h"
#include "console/panel_link.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/heap.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/output.h"
#include "platform/clock.h"
#include "support/console_fixture.h"
#include "support/stored_looks.h"

namespace zn {
namespace {

using test::ConsoleFixture;

constexpr u16 kMacroKey = kKeyEventBase + kKeyDigit7;
constexpr u16 kReplayed = 0x8000;
int g_MacroKeyPresses = 0;

class TimeCodeTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    Store8(kSxDisabledOffset, 1);
    Store8(kSettingGmMode, 2);
    PostInput(static_cast<u16>(kAnalogEventBase + u16{kAnalogSx}), 0);
    RunUntilIdle();
    g_MacroKeyPresses = 0;
    g_MacroReplayObserver = [](const Event& e) {
      if (e.code == (kMacroKey | kReplayed) && e.value != 0) ++g_MacroKeyPresses;
    };
  }
  void TearDown() override {
    g_MacroReplayObserver = nullptr;
    ConsoleFixture::TearDown();
  }
  void SetClock(u8 hour, u8 minute, u8 second, u16 millisecond) {
    ASSERT_TRUE(SetLocalTime(LocalTime{2024, 1, 1, hour, minute, second, millisecond, 0}));  // a Monday
  }
  static void StoreLevelCue(u16 cue, u8 level) {
    test::StoreChannelOneCue(cue, level);
    Store16(FindCue(cue) + kCueInTimeField, 1);
    Store16(FindCue(cue) + kCueOutTimeField, 1);
  }
  // An event at `time` for crossfader X and `cue`, or for the macro that types a 7.
  static u32 CueEvent(u32 time, u16 cue, u8 weekdays = kEveryDay) {
    const i32 e = InsertTimeCodeEvent(time);
    EXPECT_GE(e, 0);
    EXPECT_EQ(SetTimeCodeEventItem(static_cast<u32>(e), cue), 1);
    SetTimeCodeEventWeekdays(static_cast<u32>(e), weekdays);
    return static_cast<u32>(e);
  }
  static void MacroEvent(u32 time) {
    if (!MacroExists(10)) {
      ASSERT_TRUE(StoreMacro(10));
      ASSERT_TRUE(InsertMacroKey(10, 0, kMacroKey, kInsertPressAndRelease));
    }
    const i32 e = InsertTimeCodeEvent(time);
    ASSERT_GE(e, 0);
    ASSERT_EQ(SetTimeCodeEventTarget(static_cast<u32>(e), kTimeCodeTargetMacro), 1);
    ASSERT_EQ(SetTimeCodeEventItem(static_cast<u32>(e), 10), 1);
  }
  static int MacroRuns() { return g_MacroKeyPresses; }
  static u16 XNextCue() { return Load16(CrossfaderOffset(0) + kPlayerInCueField); }
  static u16 XOutCue() { return Load16(CrossfaderOffset(0) + kPlayerOutCueField); }
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
  // One tick at a time, as a running console sees them.
  void Ticks(unsigned n) {
    for (unsigned i = 0; i < n; ++i) AdvanceTicks(1);
  }
  void ClockSource() {
    SetTimeCodeSource(kTimeCodeClock);
    SetTimeCodeEnabled(true);
    AdvanceTicks(1);  // the clock read once: the step from the old time is a jump
  }
};

TEST_F(TimeCodeTest, ThePcClockPassingAnEventsTimeFiresItsCueOntoTheCrossfader) {
  StoreLevelCue(50, 200);
  CueEvent(PackTime(10, 1, 0, 0), 50);
  EXPECT_NE(Load16(FindCue(50) + kCueCommandField) & kCueTimeCodeMark, 0);
  SetClock(10, 0, 59, 890);
  ClockSource();
  ASSERT_EQ(GetCurrentTimeCode(), PackTime(10, 0, 59, 28));
  AdvanceTicks(1);
  ASSERT_EQ(GetCurrentTimeCode(), PackTime(10, 0, 59, 29));
  EXPECT_EQ(XNextCue(), 0);
  AdvanceTicks(1);
  ASSERT_EQ(GetCurrentTimeCode(), PackTime(10, 1, 0, 1));
  Ticks(20);
  EXPECT_EQ(XOutCue(), 50);
  EXPECT_EQ(Dmx(0), 200);
}

TEST_F(TimeCodeTest, AJumpOfTwoSecondsOrMoreEitherWayFiresNothingAndSmallStepsFireAgain) {
  StoreLevelCue(50, 200);
  StoreLevelCue(60, 100);
  CueEvent(PackTime(10, 1, 0, 0), 50);
  CueEvent(PackTime(10, 2, 0, 0), 60);
  SetClock(10, 0, 59, 0);
  ClockSource();
  SetClock(10, 1, 1, 0);  // forward over the event
  Ticks(2);
  EXPECT_EQ(XNextCue(), 0);
  SetClock(10, 0, 58, 0);  // back over it
  Ticks(2);
  SetClock(10, 1, 1, 500);
  Ticks(2);
  EXPECT_EQ(XNextCue(), 0);
  EXPECT_EQ(XOutCue(), 0);
  SetClock(10, 1, 59, 900);
  Ticks(4);
  EXPECT_EQ(XOutCue() == 60 || XNextCue() == 60, true);
}

TEST_F(TimeCodeTest, TheSmpteSourceIsThePanelsTimeCodePlusTheOffset) {
  // The panel's last reading, as its time code frame leaves it.
  PanelState.timeCode = PackTime(9, 59, 59, 29);
  SetTimeCodeSource(kTimeCodeSmpte);
  EXPECT_EQ(GetCurrentTimeCode(), PackTime(9, 59, 59, 29));
  SetTimeCodeOffset(PackTime(0, 0, 0, 1));
  EXPECT_EQ(GetCurrentTimeCode(), PackTime(10, 0, 0, 0));
  EXPECT_EQ(std::string(GetTimeCodeSourceName()), "SMPTE   ");
  SetTimeCodeSource(kTimeCodeMtc);
  EXPECT_EQ(GetCurrentTimeCode(), PackTime(0, 0, 0, 1)) << "no MIDI time code: 0 plus the offset";
}

TEST_F(TimeCodeTest, AnEventFiresOnlyOnItsWeekdaysAndNotWhileTimeCodeIsOff) {
  StoreLevelCue(50, 200);
  CueEvent(PackTime(10, 1, 0, 0), 50, static_cast<u8>(kEveryDay & ~(1 << 1)));  // not Mondays
  SetClock(10, 0, 59, 800);
  ClockSource();
  Ticks(8);
  EXPECT_EQ(XNextCue(), 0);
  SetTimeCodeEventWeekdays(0, kEveryDay);
  SetTimeCodeEnabled(false);
  SetClock(10, 0, 59, 800);
  Ticks(8);
  EXPECT_EQ(XNextCue(), 0);
}

TEST_F(TimeCodeTest, InternalPlayFiresUpToAndIncludingTheEndThenStopsAndAutoPlayLoops) {
  for (u32 s : {0u, 5u, 10u}) MacroEvent(PackTime(10, 0, s, 0));
  SetTimeCodeSource(kTimeCodeInternal);
  SetTimeCodeStart(PackTime(10, 0, 0, 0));
  SetTimeCodeEnd(PackTime(10, 0, 10, 0));
  ASSERT_EQ(GetCurrentTimeCode(), PackTime(10, 0, 0, 0));
    SetPlayerState(kTimeCodePlay);
  EXPECT_TRUE(IsTimeCodeEnabled());
  Ticks(199);
  EXPECT_EQ(GetCurrentTimeCode(), PackTime(10, 0, 9, 28));
  EXPECT_EQ(MacroRuns(), 2);
  AdvanceTicks(1);
  EXPECT_EQ(GetCurrentTimeCode(), PackTime(10, 0, 10, 0));
  AdvanceTicks(1);
  EXPECT_EQ(MacroRuns(), 3);
  EXPECT_EQ(GetPlayerState(), kTimeCodeStop);
  EXPECT_FALSE(IsTimeCodeEnabled());
  EXPECT_EQ(GetCurrentTimeCode(), PackTime(10, 0, 0, 0));
  Ticks(40);
  EXPECT_EQ(MacroRuns(), 3);
  // Auto-Play goes round: each event once a lap.
  g_MacroKeyPresses = 0;
  SetPlayerState(kTimeCodeAutoPlay);
  Ticks(201);
  EXPECT_EQ(MacroRuns(), 3);
  EXPECT_EQ(GetPlayerState(), kTimeCodeAutoPlay);
  EXPECT_TRUE(IsTimeCodeEnabled());
  Ticks(201);
  EXPECT_EQ(MacroRuns(), 6);
}

TEST_F(TimeCodeTest, ALongStallAdvancesTheInternalTimeByWholeSeconds) {
  SetTimeCodeSource(kTimeCodeInternal);
  SetTimeCodeStart(PackTime(10, 0, 0, 0));
  SetTimeCodeEnd(PackTime(11, 0, 0, 0));
  SetPlayerState(kTimeCodePlay);
  AdvanceTicks(250);
  // 250 ticks are 12 s and 10 ticks: 12.5 s, not a wrapped second counter.
  EXPECT_EQ(GetCurrentTimeCode(), PackTime(10, 0, 12, 15));
}

TEST_F(TimeCodeTest, AWindowAcrossMidnightKeepsTheInternalTimeInside) {
  SetTimeCodeSource(kTimeCodeInternal);
  SetTimeCodeStart(PackTime(23, 59, 59, 0));
  SetTimeCodeEnd(PackTime(0, 0, 2, 0));
  SetPlayerState(kTimeCodePlay);
  Ticks(20);
  EXPECT_EQ(GetCurrentTimeCode(), PackTime(0, 0, 0, 0));
  EXPECT_EQ(GetPlayerState(), kTimeCodePlay);
  Ticks(41);
  EXPECT_EQ(GetPlayerState(), kTimeCodeStop);
}

TEST_F(TimeCodeTest, TheEventListKeepsItsOrderMarksAndPlaceholders) {
  EXPECT_EQ(AddPackedTimes(PackTime(23, 59, 59, 29), PackTime(0, 0, 0, 1)), 0u);
  StoreLevelCue(50, 200);
  CueEvent(PackTime(12, 0, 0, 0), 50);
  CueEvent(PackTime(11, 0, 0, 0), 50);
  ASSERT_EQ(CountTimeCodeEvents(), 2u);
  EXPECT_EQ(Load32(TimeCodeEventAt(0)), PackTime(11, 0, 0, 0));
  EXPECT_EQ(BlockSize(Load32(kTimeCodeStateOffset + kTimeCodeEventListField)), 2 * 8 + 4u);
  // The cue keeps its mark while another event names it.
  DeleteTimeCodeEvent(PackTime(11, 0, 0, 0));
  EXPECT_NE(Load16(FindCue(50) + kCueCommandField) & kCueTimeCodeMark, 0);
  DeleteTimeCodeEvent(PackTime(12, 0, 0, 0));
  EXPECT_EQ(Load16(FindCue(50) + kCueCommandField) & kCueTimeCodeMark, 0);
  // An item on the end-mark line makes an event without a time, after the last one.
  CueEvent(PackTime(9, 30, 0, 29), 50);
  ASSERT_EQ(SetTimeCodeEventTarget(CountTimeCodeEvents(), kTimeCodeTargetMacro), 1);
  EXPECT_EQ(Load32(TimeCodeEventAt(1)), PackTime(24, 30, 1, 0));
  // Re-timing moves the event with what it fires; onto a taken time it changes nothing.
  EXPECT_EQ(MoveTimeCodeEvent(1, PackTime(9, 30, 0, 29)), -1);
  EXPECT_EQ(MoveTimeCodeEvent(1, PackTime(8, 0, 0, 0)), 0);
  EXPECT_EQ(Load8(TimeCodeEventAt(0) + kEventTargetField), kTimeCodeTargetMacro);
  EXPECT_EQ(Load16(TimeCodeEventAt(1) + kEventItemField), 50);
  EXPECT_EQ(MoveTimeCodeEvent(0, PackTime(10, 0, 0, 0)), 1);
  EXPECT_EQ(Load32(TimeCodeEventAt(0)), PackTime(9, 30, 0, 29));
  EXPECT_EQ(Load8(TimeCodeEventAt(1) + kEventTargetField), kTimeCodeTargetMacro);
  EXPECT_NE(Load16(FindCue(50) + kCueCommandField) & kCueTimeCodeMark, 0);
}

TEST_F(TimeCodeTest, TheFiringScanStaysInsideADamagedBlock) {
  MacroEvent(PackTime(10, 0, 1, 0));
  // The end mark overwritten by a timed event's word: the block ends the list.
  const u32 list = Load32(kTimeCodeStateOffset + kTimeCodeEventListField);
  Store32(BlockAddress(list) + 8, PackTime(10, 0, 1, 5));
  EXPECT_EQ(CountTimeCodeEvents(), 1u);
  SetTimeCodeSource(kTimeCodeInternal);
  SetTimeCodeStart(PackTime(10, 0, 0, 0));
    SetPlayerState(kTimeCodePlay);
  Ticks(30);
  EXPECT_EQ(MacroRuns(), 1);
}

}  // namespace
}  // namespace zn
