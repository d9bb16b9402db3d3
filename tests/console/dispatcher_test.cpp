/*
 * Feeds input codes and ticks to the dispatcher and checks which handlers run, which events follow
 * and what state is left. Recorders in KeyHandlerTable and g_ScreenHooks append a text to g_calls,
 * so one comparison covers the handlers, their values and their order; WasDispatched looks at the
 * events themselves. Send posts an input and runs the queue until it is idle, while the tests of
 * the tick duties call DispatchEvent directly to choose how many periods one event carries. After
 * a process reset, or a change to a screen with handlers of its own, the recorders must be
 * installed again.
 */
#include "console/dispatcher.h"

#include <string>
#include <vector>

#include "command/command_state.h"
#include "command/key_handlers.h"
#include "console/hot_spots.h"
#include "core/dmx_in_triggers.h"
#include "core/heap.h"
#include "core/level_math.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "storage/autosave.h"
#include "support/console_fixture.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using test::ConsoleFixture;

// Calls in the order they happened. It is global because the handlers are plain functions that
// receive nothing but a value.
std::vector<std::string> g_calls;

void Record(const std::string& what) { g_calls.push_back(what); }

// A handler is not told which key it serves, so the key number is compiled into it:
// RecordKey<5>(1) records "key5:1".
template <u8 Key>
void RecordKey(u8 value) {
  Record("key" + std::to_string(Key) + ":" + std::to_string(value));
}
template <int Wheel>
void RecordWheel(i16 turns) {
  Record("wheel" + std::to_string(Wheel) + ":" + std::to_string(turns));
}
void RecordMouse() { Record("mouse"); }
void RecordPopupMouse() { Record("popup"); }
void RecordDuty(const char* duty) { Record(duty); }

// Every handler the table below can reach records its call.
class DispatcherTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    g_calls.clear();
    InstallRecorders();
  }
  // Kept apart from SetUp, because tests call it again after a reset or a screen change. Keys that
  // are not listed keep their real handlers.
  void InstallRecorders() {
    KeyHandlerTable[5] = RecordKey<5>;
    KeyHandlerTable[6] = RecordKey<6>;
    KeyHandlerTable[kKeyMenu] = RecordKey<kKeyMenu>;
    KeyHandlerTable[kKeyEnter] = RecordKey<kKeyEnter>;
    KeyHandlerTable[kKeyCall] = RecordKey<kKeyCall>;
    KeyHandlerTable[kKeyPopupForward] = RecordKey<kKeyPopupForward>;
    KeyHandlerTable[kKeyBankPageBack] = RecordKey<kKeyBankPageBack>;
    KeyHandlerTable[kKeySm] = RecordKey<kKeySm>;
    g_ScreenHooks.WheelHook1 = RecordWheel<1>;
    g_ScreenHooks.WheelHook2 = RecordWheel<2>;
    g_ScreenHooks.WheelHook3 = RecordWheel<3>;
    g_ScreenHooks.MouseHook = RecordMouse;
  }
  // The low byte of a code is the number within its class and the next four bits are the class, so
  // 0x0105 is key 5. The top bits are marks: 0x1000 remote, 0x2000 external, 0x8000 replayed.
  void Send(u16 code, u8 value) {
    PostInput(code, value);
    RunUntilIdle();
  }
  // Finds an event anywhere in the record, so a test that must tell new events from old ones calls
  // ClearDispatched first.
  bool WasDispatched(u16 code, u8 value) const {
    for (const Event& e : Dispatched()) {
      if (e.code == code && e.value == value) return true;
    }
    return false;
  }
};

struct RouteCase {
  const char* name;
  u16 code;
  u8 value;
  u8 remoteActive;
  std::vector<std::string> calls;
};

TEST_F(DispatcherTest, EveryEventClassReachesItsHandlerThroughItsGates) {
  // An empty call list means that the event must be stopped. Wheel values are signed bytes: 0xfe
  // is -2. A rotary turned down by 2 types its key twice at once, and the second press counts as a
  // second-level press with value 2.
  const RouteCase cases[] = {
      {"key press", 0x0105, 1, 0, {"key5:1"}},
      {"key release", 0x0105, 0, 0, {"key5:0"}},
      {"bit 14 means nothing", 0x4105, 1, 0, {"key5:1"}},
      {"remote key", 0x1105, 1, 0, {"key5:1"}},
      {"replayed key", 0x8105, 1, 0, {"key5:1"}},
      {"two marks at once", 0x3105, 1, 0, {}},
      {"wheel 0", 0x0500, 3, 0, {"wheel1:3"}},
      {"wheel 1", 0x0501, 0xfe, 0, {"wheel2:-2"}},
      {"wheel 2", 0x0502, 1, 0, {"wheel3:1"}},
      {"rotary RmON up types key 98", 0x0503, 1, 0, {"key98:1"}},
      {"rotary RbAN down types key 100 twice", 0x0504, 0xfe, 0, {"key100:1", "key100:2"}},
      {"replayed wheel", 0x8500, 1, 0, {}},
      {"mouse buttons", 0x0a02, 1, 0, {"mouse"}},
      {"PC digit", 0x0901, '5', 0, {"key5:1", "key5:0"}},
      {"PC carriage return", 0x0902, 0x0d, 0, {"key65:1", "key65:0"}},
      {"PC tab", 0x0902, 0x09, 0, {"key57:1", "key57:0"}},
      {"unknown class", 0x0d05, 1, 0, {}},
      // With a remote controller in control the panel's own inputs are gated.
      {"gated panel key", 0x0105, 1, 1, {}},
      {"MENU passes the gate", 0x0139, 1, 1, {"key57:1"}},
      {"remote key passes", 0x1105, 1, 1, {"key5:1"}},
      {"replayed key passes", 0x8105, 1, 1, {"key5:1"}},
      {"external key gated", 0x2105, 1, 1, {}},
      {"gated panel wheel", 0x0500, 1, 1, {}},
      {"remote wheel passes", 0x1500, 1, 1, {"wheel1:1"}},
      {"gated PC digit", 0x0901, '5', 1, {}},
      {"PC tab passes the gate", 0x0902, 0x09, 1, {"key57:1", "key57:0"}},
      {"gated mouse", 0x0a02, 1, 1, {}},
  };
  for (const RouteCase& c : cases) {
    // Without the reset, a press of key 5 would pair with the one of the case before and arrive
    // with value 2.
    ResetProcessState();
    InstallRecorders();
    g_calls.clear();
    RemoteControlActive = c.remoteActive;
    Send(c.code, c.value);
    EXPECT_EQ(g_calls, c.calls) << c.name;
  }
}

TEST_F(DispatcherTest, PopupMouseHookTakesTheClickBeforeTheScreens) {
  g_ScreenHooks.PopupMouseHook = RecordPopupMouse;
  Send(kMouseButtonEvent, 1);
  Send(kMouseButtonEvent, 1);  // no change: nobody is called
  Send(kMouseButtonEvent, 0);
  // The ordinary mouse hook is installed as well, so the missing "mouse" shows that the popup
  // keeps the press and the release to itself.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"popup", "popup"}));
}

TEST_F(DispatcherTest, SecondPressWithinTenTicksCarriesValueTwo) {
  Send(0x0105, 1);
  Send(0x0105, 0);
  AdvanceTicks(9);
  Send(0x0105, 1);  // within 10 ticks: second level
  Send(0x0105, 1);  // the pairing was used up
  AdvanceTicks(10);
  Send(0x0105, 1);  // too late
  Send(0x0106, 1);  // another key in between resets the pairing
  Send(0x0105, 1);
  Send(0x1105, 1);  // marks are part of the code: a remote press is another key
  // A release between two presses does not break the pair. The limit is exclusive: 9 ticks give
  // value 2, 10 ticks give value 1.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"key5:1", "key5:0", "key5:2", "key5:1", "key5:1",
                                               "key6:1", "key5:1", "key5:1"}));
}

u8 g_confirmed = 0;
void ConfirmAtCall(u8 value) {
  g_confirmed = value;
  Record("confirm");
}

TEST_F(DispatcherTest, PendingQuestionIsConfirmedByItsOwnKeyAndDroppedByAnyOther) {
  // AskMessage gets a handler but no key, so the same function also stands in the slot of the key
  // that is to confirm.
  KeyHandlerTable[kKeyCall] = ConfirmAtCall;
  AskMessage(kMsgOutOfShowMemory, ConfirmAtCall);
  RunUntilIdle();
  ASSERT_TRUE(MessageLineBusy());
  Send(kKeyEventBase + kKeyCall, 1);
  EXPECT_EQ(g_confirmed, 1);
  EXPECT_EQ(g_calls, std::vector<std::string>{"confirm"});  // the slot ran once, as confirm
  EXPECT_FALSE(MessageLineBusy());
  EXPECT_EQ(g_Messages.confirmHandler, nullptr);

  g_calls.clear();
  AskMessage(kMsgOutOfShowMemory, ConfirmAtCall);
  RunUntilIdle();
  Send(0x0105, 1);
  // The other key drops the question and still does its own work.
  EXPECT_EQ(g_calls, std::vector<std::string>{"key5:1"});
  EXPECT_FALSE(MessageLineBusy());
  EXPECT_EQ(g_Messages.confirmHandler, nullptr);
}

TEST_F(DispatcherTest, TickRunsItsDutiesInOrderWithHalfSecondAndSecondDuties) {
  g_TickObserver = RecordDuty;
  // One second is 20 periods and a half second 10. The slower duties come after the ones of every
  // tick, so each longer list extends the shorter one.
  const std::vector<std::string> everyTick = {"MastersTick",     "CrossfadersTick",
                                              "EditorFadesTick", "AdvanceShapeRows",
                                              "TimeCodeTick",    "RepeatHeldHotSpot"};
  std::vector<std::string> halfSecond = everyTick;
  halfSecond.push_back("OverrideTimers");
  std::vector<std::string> second = halfSecond;
  second.push_back("AnnounceTick");

  // 12 periods pass the half second once and keep the remainder 2.
  DispatchEvent(kTickEvent, 12);
  // Twelve periods in one event still run each duty once.
  EXPECT_EQ(g_calls, halfSecond);
  g_calls.clear();
  DispatchEvent(kTickEvent, 7);
  // 2 left over and 7 more make 9, one short of the next half second.
  EXPECT_EQ(g_calls, everyTick);
  // 2 + 7 + 1: the second half second, which completes the second.
  g_calls.clear();
  DispatchEvent(kTickEvent, 1);
  EXPECT_EQ(g_calls, second);
}

TEST_F(DispatcherTest, NodesArePolledEveryHalfSecondOnTheNodeScreen) {
  SetScreen(kNodeConfigScreen, 0);
  RunUntilIdle();
  g_TickObserver = RecordDuty;
  int polls = 0;
  for (int i = 0; i < 40; ++i) {
    g_calls.clear();
    DispatchEvent(kTickEvent, 1);
    for (const std::string& c : g_calls) polls += c == "PollNodes";
  }
  // 40 single periods are two seconds, or four half seconds.
  EXPECT_EQ(polls, 4);
}

TEST_F(DispatcherTest, AutosaveRunsWhenThePeriodHasPassedOnAModifiedShow) {
  // A period of 1 is one minute: after a change 59 seconds save nothing and the 60th does.
  Store16(kSettingAutosavePeriod, 1);
  g_TickObserver = RecordDuty;
  auto seconds = [&](int n) {
    int saves = 0;
    for (int i = 0; i < n; ++i) {
      // Cleared before both events and read after them, so a save made by either one is counted.
      g_calls.clear();
      DispatchEvent(kTickEvent, 20);  // one tick event of a whole second
      DispatchEvent(kTickEvent, 0);
      for (const std::string& c : g_calls) saves += c == "AutosaveShow";
    }
    return saves;
  };
  EXPECT_EQ(seconds(120), 0);  // an unmodified show is never saved
  MarkShowModified();
  EXPECT_EQ(seconds(59), 0);
  EXPECT_EQ(seconds(1), 1);
  // The write is finished before the modified mark is checked.
  FinishAutosaveWrite();
  EXPECT_EQ(Load8(kShowModifiedOffset), 0);
  EXPECT_EQ(seconds(60), 0);  // saved: nothing more until the next change
  MarkShowModified();
  EXPECT_EQ(seconds(60), 1);
  FinishAutosaveWrite();
}

TEST_F(DispatcherTest, CapsLockHoldsTheTypedKeyUntilItIsLetGo) {
  TypePcChar('5', kPcCapsLockHeld);
  TypePcChar('6', kPcCapsLockHeld);  // only the first key is held
  EXPECT_EQ(g_calls, (std::vector<std::string>{"key5:1", "key6:1", "key6:0"}));
  PcModifiers(kPcCapsLockHeld | kPcShiftHeld);  // Caps Lock still held
  // Another modifier changes nothing as long as the Caps Lock bit is still set: key 5 has its
  // press but no release yet.
  EXPECT_EQ(g_calls.size(), 3u);
  PcModifiers(0);
  EXPECT_EQ(g_calls.back(), "key5:0");
}

TEST_F(DispatcherTest, CtrlAndTwoKeypadDigitsNameAFlashKeyOrAPlaybackKey) {
  TypePcChar('0', kPcCtrlHeld);
  TypePcChar('5', kPcCtrlHeld);
  // Two digits make one number: 0 and 5 are master 5. Flash keys count from 0, so its event is
  // 0x0304.
  EXPECT_TRUE(WasDispatched(0x0304, 1));  // master 5
  EXPECT_TRUE(WasDispatched(0x0304, 0));
  TypePcChar('4', kPcCtrlHeld);
  TypePcChar('9', kPcCtrlHeld);
  EXPECT_EQ(g_calls.back(), "key22:0");  // the SM key
  const size_t before = Dispatched().size();
  TypePcChar('9', kPcCtrlHeld);
  TypePcChar('9', kPcCtrlHeld);
  // 99 names nothing, so no third event may follow the two typed characters.
  EXPECT_EQ(Dispatched().size(), before + 2);  // only the two PC keys themselves
  // Letting go of Ctrl forgets a half-typed number: "0", release, "5" "1" is 51, GO.
  TypePcChar('0', kPcCtrlHeld);
  PcModifiers(0);
  // Master 5 was already dispatched above, and that record would spoil the last check. Had the 0
  // been kept, "0" and "5" would make master 5 again and leave the "1" half typed.
  ClearDispatched();
  TypePcChar('5', kPcCtrlHeld);
  TypePcChar('1', kPcCtrlHeld);
  EXPECT_TRUE(WasDispatched(0x0100 + 88, 1));
  EXPECT_FALSE(WasDispatched(0x0304, 1));
}

TEST_F(DispatcherTest, PcLettersMapWithAndWithoutShift) {
  KeyHandlerTable[39] = RecordKey<39>;  // PARAM
  KeyHandlerTable[38] = RecordKey<38>;  // PART
  TypePcChar('a');
  TypePcChar('A', kPcShiftHeld);
  TypePcChar('k');  // maps to nothing
  EXPECT_EQ(g_calls, (std::vector<std::string>{"key39:1", "key39:0", "key38:1", "key38:0"}));
}

TEST_F(DispatcherTest, MouseKeyEntersMouseModeThenClicks) {
  PressKey(kKeyMouse);
  EXPECT_EQ(MouseMode, 1);
  EXPECT_EQ(g_Mouse.pointerShown, 1);
  // The press that enters the mode is not a click, so the mouse hook has not been called yet.
  EXPECT_TRUE(g_calls.empty());
  ReleaseKey(kKeyMouse);  // left button up
  EXPECT_EQ(g_Mouse.buttons & 1, 0);
  PressKey(kKeyMouse);  // left button down: a click
  EXPECT_EQ(g_Mouse.buttons & 1, 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"mouse", "mouse"}));
}

TEST_F(DispatcherTest, TrackballMovesTheMousePointerInMouseMode) {
  PressKey(kKeyMouse);
  MoveMouse(10, 10);
  for (int i = 0; i < 3; ++i) Send(0x0505, 4);  // X right: three cells
  Send(0x0506, 8);                              // Y up: two rows up
  // Four counts make one cell: three events of 4 move from column 10 to 13. Up makes the row
  // smaller, so 8 counts lead from row 10 to 8.
  EXPECT_EQ(g_Mouse.column, 13);
  EXPECT_EQ(g_Mouse.row, 8);
  // 0xfc is -4, one cell to the left; 100 of them are far more than the 13 columns there are.
  for (int i = 0; i < 100; ++i) Send(0x0505, 0xfc);  // far left stops at column 0
  EXPECT_EQ(g_Mouse.column, 0);
}

TEST_F(DispatcherTest, DmxInputTriggersArmBelow12AndFireOnceFrom27) {
  Store16(kSettingDmxInPermitted, 2);
  // Set to 2 like the length of the frame, which is passed as a bare pointer.
  Store8(kDmxInSmLevelOffset, 255);
  u8 frame[2] = {11, 30};
  RunDmxInTriggers(frame);
  EXPECT_NE(DmxInTriggers[0], 0);  // armed
  EXPECT_EQ(DmxInTriggers[1], 0);  // never armed: 30 does not fire
  // Levels from 12 to 26 neither arm nor fire, so an input that wavers around one limit cannot
  // fire again and again.
  frame[0] = 20;
  RunDmxInTriggers(frame);
  EXPECT_NE(DmxInTriggers[0], 0);  // still armed
  frame[0] = 27;
  RunDmxInTriggers(frame);
  EXPECT_EQ(DmxInTriggers[0], 0);  // fired and disarmed
  // A high level alone does not fire a second time; the input must first drop below 12 to be armed
  // again.
  frame[0] = 200;
  RunDmxInTriggers(frame);
  EXPECT_EQ(DmxInTriggers[0], 0);
}

TEST_F(DispatcherTest, HelpScreenOpensTheHelpPageOfAPressedKey) {
  SetScreen(kHelpScreen, 0);
  RunUntilIdle();
  // Installed after the screen change, so that the handlers checked below are the recorders.
  InstallRecorders();
  KeyHandlerTable[54] = RecordKey<54>;
  PressKey(54);  // CUE: its help page, its handler does not run
  ReleaseKey(54);
  EXPECT_EQ(CurrentScreen(), kHelpScreen);
  EXPECT_TRUE(g_calls.empty());
  KeyHandlerTable[5] = RecordKey<5>;
  PressKey(5);  // digits keep their meaning
  EXPECT_EQ(g_calls, std::vector<std::string>{"key5:1"});
}

TEST_F(DispatcherTest, GmFaderTakesOverThenFollows) {
  GrandMasterLevel = 128;  // a stored level the fader, at 255, must come down to
  GmTakeover[kTakeoverStateOffset] = kTakeoverFaderAbove;
  // The last known fader position. 200 is still above the level of 128, as 255 was, while 100 lies
  // below it, so the fader has passed the level and takes control.
  GmTakeover[kTakeoverPositionOffset] = 255;
  Send(0x0204, 200);
  EXPECT_EQ(GrandMasterLevel, 128);  // not yet in control
  ClearDispatched();
  // Drops earlier tones, so that the one found below belongs to the pick-up.
  tone_.calls.clear();
  Send(0x0204, 100);  // crossed the level: picked up, with one beep
  EXPECT_EQ(GrandMasterLevel, 100);
  ASSERT_FALSE(tone_.calls.empty());
  EXPECT_TRUE(tone_.calls.front().start);
  EXPECT_TRUE(WasDispatched(kApplyShapesEvent, 0));
  EXPECT_TRUE(WasDispatched(kModesUpdateEvent, 0));
  Send(0x0204, 90);
  EXPECT_EQ(GrandMasterLevel, 90);
}

TEST_F(DispatcherTest, SmFadeGlidesToItsTargetAndEnds) {
  Store16(kSettingEditorTime, 10);  // 255 levels in a second
  // Called after the editor time is stored, so that the fade runs with the new time.
  InitFadeRateStepper();
  Store8(kSmModeOffset, 0);
  Store8(kMastersSmLevelOffset, 255);
  Store8(kDmxInSmLevelOffset, 255);
  Store8(kSmOutOffset, 1);  // SM out: the masters' SM level fades to 0
  Store8(kSmFadeActiveOffset, 1);
  ClearDispatched();
  AdvanceTicks(10);
  const u8 half = MastersSmLevel();
  // 10 of the 20 ticks of a second bring 255 down to about 127. The wide bounds leave room for
  // rounding and for the tick on which the fade starts.
  EXPECT_GT(half, 100);
  EXPECT_LT(half, 155);
  EXPECT_TRUE(WasDispatched(kRebuildMixEvent, 0));
  // Makes 25 ticks in all, 5 more than the fade needs, so the level must also stay at 0 without
  // wrapping round.
  for (int i = 0; i < 15; ++i) AdvanceTicks(1);
  EXPECT_EQ(MastersSmLevel(), 0);
  // This fade belongs to the masters' level alone; the level of the DMX input keeps its value.
  EXPECT_EQ(DmxInSmLevel(), 255);
  EXPECT_EQ(SmFadeActive(), 0);
}

TEST_F(DispatcherTest, KeysAreFoundByTheirNames) {
  EXPECT_EQ(FindKeyByName("ENTER"), kKeyEnter);
  EXPECT_EQ(FindKeyByName("SM"), kKeySm);  // the key, before the analog input's name
  EXPECT_EQ(FindKeyByName("nothing"), -1);
  EXPECT_STREQ(GetAnalogName(0), "X1");
  EXPECT_STREQ(GetAnalogName(7), "TREBL");
  EXPECT_STREQ(GetWheelName(3), "RmON");
  // A number without a name, or past the names, gives an empty text and not a null pointer, so
  // callers can print it as it is.
  EXPECT_STREQ(GetKeyName(96), "");
  EXPECT_STREQ(GetKeyName(200), "");
  PressKey("ENTER");
  ReleaseKey("ENTER");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"key65:1", "key65:0"}));
}

u8 g_nodeExit = 0;
void NodeExit(u8 value) { g_nodeExit = value; }

TEST_F(DispatcherTest, LeavingTheNodeScreenRunsItsExitFirstUnlessGoingBack) {
  SetScreen(kNodeConfigScreen, 0);
  // Set after the node screen is entered, and set again after the second entry below, so that the
  // stub is in place when the screen is left.
  KeyHandlerTable[kKeyExit] = NodeExit;
  SetScreen(5, 0);
  // The exit handler gets 1, the value of a key press.
  EXPECT_EQ(g_nodeExit, 1);
  g_nodeExit = 0;
  SetScreen(kNodeConfigScreen, 0);
  KeyHandlerTable[kKeyExit] = NodeExit;
  SetScreen(kBackScreen, 0);
  EXPECT_EQ(g_nodeExit, 0);
  EXPECT_EQ(CurrentScreen(), 0);
}

}  // namespace
}  // namespace zn
