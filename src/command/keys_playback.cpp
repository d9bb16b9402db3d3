// The keys of the playbacks and the banks: the bank buttons and pages, SM, FLmT, PRIO,
// STEP, PAUSE-B, LNtM, ENDjUMP, ASSIGN, SX, BLKoUT, GO and PSbACK. PRIO, STEP and PAUSE-B
// only record their value for the flash keys. The wheel keys are in keys_wheels.cpp, NEXT,
// PREV and TEST in keys_stepping.cpp.
#include "command/command_line.h"
#include "command/key_handlers.h"
#include "command/key_helpers.h"
#include "core/key_leds.h"
#include "core/settings.h"
#include "core/tokens.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters.h"
#include "engine/time_learn.h"
#include "screens/screen_services.h"
#include "ui/console_calls.h"
#include "ui/list_window.h"

namespace zn {

namespace {

// A command that waits for its object: GO and PSbACK only cancel it.
bool WaitingCommand() {
  if (CommandTyped() == 0) return false;
  const u16 last = LastCommandToken();
  return last == kTokenDelete || last == kTokenModify || last == kTokenExam || last == kTokenEnter ||
         last == kTokenCall || (TokenClass(last) & kClassLoad) != 0;
}

// FLmT takes part in these commands.
bool FlashModeToken() {
  if (CommandTyped() == 0) return false;
  const u16 last = LastCommandToken();
  return last == kTokenModify || last == kTokenExam || last == kTokenDelete || (TokenClass(last) & kClassLoad) != 0;
}

}  // namespace

// SM out takes the submasters (or the DMX input) to 0; switched off again, they follow the
// SM fader once more.
void SmKey(u8 value) {
  if (!Pressed(value)) return;
  const u8 mode = SmMode();
  const bool out = BlackoutDisabled() == 0 && SmOut() == 0 && (mode == 0 || mode == 1);
  Store8(kSmOutOffset, out ? 1 : 0);
  SetKeyLed(kSmOutLed, out ? kLedOn : kLedOff);
  const u8 target = out ? 0 : SmFaderLevel();
  if (mode == 0) {
    Store8(kMastersSmLevelOffset, target);
    PostEventSet(InputQueue, kRebuildMixEvent, 0);
  } else if (mode == 1) {
    Store8(kDmxInSmLevelOffset, target);
    const u8 dmxIn = Load8(kSettingDmxInMode);
    if (dmxIn == 0 || dmxIn == 6) {
      PostEventSet(InputQueue, kRebuildMixEvent, 0);
    } else if (dmxIn <= 4) {
      PostEventOr(InputQueue, kBuildDmxEvent, 0);
    } else {
      PostEventSet(InputQueue, kDmxInputEvent, 0);
    }
  }
  PostEventSet(UpdateQueue, kMastersChangedEvent, 0);
}
// In a command FLmT is a token; otherwise it switches the flash keys' mode.
void FlashModeKey(u8 value) {
  if (!Pressed(value)) return;
  if (FlashModeToken()) return AppendToken(kTokenFlashMode);
  if (GetSmKeyMode() == 0) {
    SetSmKeyMode(1);
    SetKeyLed(kFlashModeLed, kLedOn);
  } else if (GetSoloMode() == 0) {
    SetSoloMode(1);
    SetKeyLed(kFlashModeLed, kLedBlink);
  } else {
    SetSmKeyMode(0);
    SetSoloMode(0);
    SetKeyLed(kFlashModeLed, kLedOff);
  }
}
void PrioKey(u8 value) { KeyStates.prio = value; }
void StepKey(u8 value) { KeyStates.step = value; }
void PauseBackKey(u8 value) { KeyStates.pauseBack = value; }
void LearnTimeKey(u8 value) {
  if (Pressed(value)) ToggleTimeLearn();
}
// The last loop counter in use gets one pass left; pressed again at once, the loop is left.
void EndJumpKey(u8 value) {
  if (!Pressed(value)) return;
  const u32 player = CrossfaderOffset(0);
  const u32 counters = player + kPlayerLoopCountersField;
  if (Load16(counters) == 0) return;
  for (u32 i = kPlayerLoopCounters; i-- > 0;) {
    const u32 e = counters + 4 * i;
    if (Load16(e) == 0) continue;
    Store16(e + 2, 1);
    if (value == 2) EndJumpPlayer(player, Load16(e));
    break;
  }
  PostEventSet(UpdateQueue, kCrossfaderUpdateEvent, 0);
}
// ASSIGN on an open ListWindow assigns its object; pressed twice it takes a pending page
// into the crossfaders, or after a cue plays crossfader X on.
void AssignKey(u8 value) {
  if (!Pressed(value)) return;
  CommandLineRecord& l = CommandLine;
  if (ListWindow.state == kListWindowOpen || ListWindow.state == kListWindowActive) {
    ResetCommandLine();
    if (MakeRoomOnLine(8)) {
      l.tokens[l.count++] = static_cast<i16>(ListWindow.kind);
      AppendNumberTokens(ListWindow.number, 0);
    }
    return AppendToken(kTokenAssign);
  }
  if (SecondPress(value) && LastCommandToken() == kTokenAssign) {
    if (l.pendingNumber > 0) {
      AssignPageCrossfaders(static_cast<u16>(l.pendingNumber));
      return WriteClosingToken(kTokenAssign);
    }
    if (l.mode == kTokenCue) {
      if (TimeLearnActive != 0) LearnCueTimeOnGo(0);
      GoCrossfader(0);
      return WriteClosingToken(kTokenAssign);
    }
  }
  AppendToken(kTokenAssign);
}
void SxKey(u8 value) {
  if (Pressed(value)) ToggleCrossfadersOff();
}
void BlackoutKey(u8 value) {
  if (!Pressed(value)) return;
  const bool on = BlackoutDisabled() == 0 && BlackoutActive() == 0;
  Store8(kSettingBlackoutActive, on ? 1 : 0);
  SetKeyLed(kBlackoutLed, on ? kLedOn : kLedOff);
  PostEventSet(InputQueue, kApplyShapesEvent, 0);
  PostEventSet(UpdateQueue, kModesUpdateEvent, 0);
}
void GoKey(u8 value) {
  if (!Pressed(value)) return;
  if (WaitingCommand()) return ResetCommandLine();
  if (TimeLearnActive != 0) LearnCueTimeOnGo(0);
  GoCrossfader(0);
}
// PSbACK: a running crossfader X pauses; otherwise it steps back.
void PlaybackKey(u8 value) {
  if (!Pressed(value)) return;
  if (WaitingCommand()) return ResetCommandLine();
  const u8 state = Load8(CrossfaderOffset(0) + kPlayerStateField);
  if (state == kPlayerWaiting || state == kPlayerFading || state == kPlayerFadingBack) return PauseCrossfader(0);
  if (TimeLearnState == 48 || TimeLearnState == 50) CancelTimeLearn();
  BackCrossfader(0);
}

}  // namespace zn
