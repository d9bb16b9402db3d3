// The keys that record, change and finish: REC, MODIFY, DELETE, COPY, ENTER, CALL, RELEASE,
// INVERT, HOME, FLIP, RESCUE, EXAM, BLIND and RST. ENTER, CALL and DELETE keep their value
// and finish a command on release when the parser left a question open on their token.
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/key_helpers.h"
#include "command/security_lock.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/key_leds.h"
#include "core/palettes.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"
#include "engine/masters.h"
#include "screens/screen_services.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "screens/list_window_strip.h"
#include "ui/redraw.h"

namespace zn {

namespace {

constexpr u8 kEditorScratch = 20;
constexpr u16 kEditorScratchSource = 20'010;
constexpr u8 kEditorImageMode = 6;

void ReplaceLastToken(u16 token) {
  DropLastToken();
  AppendToken(token);
}

void RedrawAll() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll); }

}  // namespace

void PressEnterKey() { DispatchEvent(Event{static_cast<u16>(kKeyEventBase + kKeyEnter), 1}); }

void RecKey(u8 value) {
  if (!Pressed(value)) return;
  AppendToken(kTokenRec);
}

void ModifyKey(u8 value) {
  if (!Pressed(value)) return;
  AppendPair(value, kTokenModify, kTokenModifyModify);
}

void DeleteKey(u8 value) {
  if (TextEntryLine.active != 0) {
    if (!Pressed(value)) return;
    for (u8 i = 0; i < TextEntryLine.length && i < kTextEntryCapacity; ++i)
      TextEntryLine.edited[i] = ' ';
    TextEntryLine.cursor = 0;
    return RedrawAll();
  }
  if (Pressed(value) && KeyStates.del == 0) AppendToken(kTokenDelete);
  KeyStates.del = value;
  if (value == 0 && CommandLine.pendingConfirmation == kTokenDelete) FinishConfirmation();
}

void CopyKey(u8 value) {
  if (!Pressed(value)) return;
  const u16 last = LastCommandToken();
  // The lock is asked before COPY turns into EXCHANGE: a refused turn keeps the COPY.
  if (RefusesStoredChange(kTokenCopy)) return;
  if (CommandTyped() != 0 && last == kTokenCopy) return ReplaceLastToken(kTokenExchange);
  if (CommandTyped() != 0 && last == kTokenExchange) return ReplaceLastToken(kTokenCopy);
  AppendToken(kTokenCopy);
}

void EnterKey(u8 value) {
  if (Pressed(value) && ListWindow.state == kListWindowActive) {
    ListWindowEnter();
    return RedrawAll();
  }
  if (!TrackConfirmKey(KeyStates.enter, value, kTokenEnter)) return;
  CommandLineRecord& l = CommandLine;
  if (SecondPress(value) && LastCommandToken() == kTokenEnter) {
    if (l.pendingNumber < 1) return AppendToken(kTokenEnterEnter);
    // PAGE n ENTER ENTER: the page into every master and both crossfaders.
    LoadPageAll(static_cast<u16>(l.pendingNumber));
    AssignPageCrossfaders(static_cast<u16>(l.pendingNumber));
    return WriteClosingToken(kTokenEnter);
  }
  AppendToken(kTokenEnter);
}

void CallKey(u8 value) {
  if (!TrackConfirmKey(KeyStates.call, value, kTokenCall)) return;
  if (SecondPress(value) && LastCommandToken() == kTokenCall) {
    if (CommandLine.pendingNumber <= 0) return AppendToken(kTokenCallCall);
    // CALL CALL with a number pending: the fade-ins just started complete at once.
    CompleteLastFades();
    return WriteClosingToken(kTokenCall);
  }
  AppendToken(kTokenCall);
}

void ReleaseKey(u8 value) {
  if (Pressed(value)) AppendPair(value, kTokenRelease, kTokenReleaseNow);
}
void InvertKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenInvert);
}
void HomeKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenHome);
}
void FlipKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenFlip);
}
void RescueKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenRescue);
}

void ExamKey(u8 value) {
  if (SecondPress(value) && LastCommandToken() == kTokenExam) return SetScreen(kShowInfoScreen, 0);
  if (Pressed(value)) AppendToken(kTokenExam);
}

void BlindKey(u8 value) {
  if (Pressed(value)) SetBlind(IsBlind() ? 0 : 1);
}

// RST: the Editor is kept as rescue snapshot 20 on a first press, then cleared (fading, or
// at once on a second-level press) with the command line and everything remembered for
// the next REC.
void RstKey(u8 value) {
  if (!Pressed(value)) return;
  if (value == 1) {
    const u32 image = BuildEditorLevelImage(kEditorImageMode, 0);
    StoreScratchMemory(kEditorScratch, image, kEditorScratchSource);
  }
  ResetSelectionStepping();
  ClearEditor(SecondPress(value) ? 1 : 0);
  ResetCommandLine();
  UpdateTarget = UpdateTargetRecord{};
  SetKeyLed(kUpdateTargetLed, kLedOff);
  if (ListWindow.state != kListWindowClosed) CloseListWindow();
  CommandTime = -1;
  if (ExamFlag != 0) ExamReset();
}

}  // namespace zn
