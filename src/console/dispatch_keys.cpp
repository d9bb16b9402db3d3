/*
 * Handles console keys, flash keys, the PC keyboard and the monitor mouse. KeyEvent filters a key
 * through recording, the remote gate, the list window, help and any pending question before its
 * handler from KeyHandlerTable runs, while FlashEvent chooses an action by the master's kind.
 * PcKeyEvent mostly runs nothing itself: it translates a PC key into key, flash or wheel events
 * and posts them to InputQueue. MouseEvent keeps g_Mouse up to date and calls the hook of the
 * pop-up or screen. Double presses, held PC keys and half-typed Ctrl numbers live in g_Dispatcher
 * between events.
 */
#include <algorithm>
#include <cstdlib>

#include "screens/list_window_strip.h"
#include "command/command_state.h"
#include "command/key_handlers.h"
#include "command/key_table.h"
#include "console/dispatch_classes.h"
#include "console/panel_link.h"
#include "console/redraw.h"
#include "core/effects.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "engine/masters.h"
#include "engine/time_learn.h"
#include "platform/window_link.h"
#include "screens/screen_services.h"
#include "setup/help_screen.h"
#include "ui/input_fields.h"
#include "ui/messages.h"

namespace zn {
namespace dispatch {

namespace {

// A bit within the token class, so it is tested with a mask and not by equality.
constexpr u8 kLoadFamilyClass = 0x04;

// ---- Keys --------------------------------------------------------------------------------

void MouseKey(u8 value) {
  if (MouseMode == 0) {
    if (value == 0) return;
    MouseMode = 1;
    // The copy is taken before pointerShown is set, so it holds the mouse as it was before the
    // mode began.
    g_Dispatcher.savedMouse = g_Mouse;
    g_Mouse.pointerShown = 1;
    SetKeyLed(kTrackballAttributeLed, kLedOff);
    SetKeyLed(kMouseLed, kLedOn);
    SetKeyLed(kTrackballMouseLed, kLedOn);
    Redraw(kRedrawCommandBand);
    return;
  }
  // In mouse mode the key acts as a mouse button, with 1 for down and 0xfe for up. The release of
  // the press that switched the mode on comes this way too.
  PostEvent(InputQueue, kMouseButtonEvent, value != 0 ? 1 : 0xfe);
}

}  // namespace

void KeyEvent(u16 code, u8 value, bool plain, bool external) {
  const u8 k = EventIndex(code);
  if (k >= kKeyCodeCount) return;
  const u16 flags = KeyFlags(k);
  if (plain && MacroRecording != 0 && (flags & kKeyNotRecorded) == 0) {
    // With nothing recorded yet, a release has no press of its own in the macro, so for keys with
    // this flag it is left out.
    const bool loneRelease = (flags & kKeyLoneReleaseNotRecorded) != 0 && value == 0 &&
                             MacroKeyCount(MacroRecording) == 0;
    if (!loneRelease) {
      RecordMacroKey(MacroRecording, static_cast<u16>(code & ~kIgnoredMark), value != 0);
    }
  }
  // Only panel and external keys are held back under remote control; keys that arrive as neither
  // pass, as do those with the flag.
  if ((plain || external) && !RemoteGateOpen() && (flags & kKeyPassesRemoteGate) == 0) return;

  const bool pressed = value != 0;
  // The press first enters the list's current item and then goes on to do its own work below.
  if (ListWindow.state >= kListWindowActive && pressed && (flags & kKeyKeepsListItem) == 0) {
    ListWindowEnter();
    Redraw(kRedrawAll);
  }

  const u8 screen = CurrentScreen();
  // On the help screen a press shows the help for that key instead of running it, and the release
  // is swallowed as well.
  if (screen == kHelpScreen && (flags & kKeyServedOnHelp) == 0) {
    if (pressed) {
      SetScreen(kHelpScreen, static_cast<i16>(kHelpKeyParameter + k));
      SelectPopupFromCommandLine();
    }
    return;
  }

  // Served here, ahead of the double-press record and the handler table, so the mouse key neither
  // counts as a last key nor answers a question.
  if ((flags & kKeyDispatcherOwn) != 0) {
    MouseKey(value);
    return;
  }

  const u16 markedCode = static_cast<u16>(code & ~kIgnoredMark);
  if (pressed) {
    DispatcherState& d = g_Dispatcher;
    // A second press of the same code before Tick has run the timer down gets the value 2.
    // Clearing the timer makes a third quick press start afresh, so the handler sees 1, 2, 1.
    // Other marks stay in the code compared, so the same key from two differently marked sources
    // does not pair up.
    if (d.DoublePressTimer != 0 && markedCode == d.LastKeyCode) {
      value = 2;
      d.DoublePressTimer = 0;
    } else {
      d.LastKeyCode = markedCode;
      d.DoublePressTimer = kDoublePressTicks;
    }
  }

  KeyHandler slot = k < kKeySlotCount ? KeyHandlerTable[k] : nullptr;
  if (pressed && g_Messages.confirmHandler != nullptr) {
    const ConfirmRoutine confirm = g_Messages.confirmHandler;
    // The question is confirmed by a key whose handler is the one that asked. It is called with 1
    // even if the press was counted as a double one.
    if (slot == confirm) {
      ClearMessageLine();
      // The confirming key's handler runs with its question still pending, so that the
      // command it completes can tell the confirmation from a first press.
      g_Messages.confirmHandler = confirm;
      confirm(1);
      g_Messages.confirmHandler = nullptr;
      Redraw(kRedrawMessageLine | kRedrawCommandBand);
      return;
    }
    // A different key answers the question with no: the token that raised it is dropped, unless
    // the flag keeps it, and the key then runs normally.
    if ((flags & kKeyKeepsQuestionToken) == 0) DropLastToken();
  }
  if (pressed && MessageLineBusy()) {
    ClearMessageLine();
    Redraw(kRedrawMessageLine | kRedrawCommandBand);
  }
  // The show info screen closes on a press of whatever key gets this far; the two menus stay open
  // for keys with the flag.
  if (pressed &&
      (screen == kShowInfoScreen || ((screen == kMainMenuScreen || screen == kToolsScreen) &&
                                     (flags & kKeyStaysOnMenus) == 0))) {
    SetScreen(kBackScreen, 0);
  }
  // Looked up again because the calls above may have changed the table's entry; the one now in
  // place is the one to run.
  slot = k < kKeySlotCount ? KeyHandlerTable[k] : nullptr;
  // Handlers get 0 for a release, 1 for a press and 2 for a double press.
  if (slot != nullptr) slot(value);
  SelectPopupFromCommandLine();
}

namespace {

// ---- Flash keys --------------------------------------------------------------------------

// The typed number of the current command, read and the command closed.
bool TakeTypedNumber(u16& tenths) {
  i32 value = 0;
  // The number comes in tenths, so 2.5 reads as 25. The command is closed even when no number was
  // typed.
  const bool typed = ReadNumberToken(nullptr, &value) != 0;
  tenths = typed ? static_cast<u16>(value) : 0;
  FinishCommand();
  return typed;
}

void EffectFlash(u8 m) {
  // Checked before the number is read, so touching a master leaves the command line as it is.
  if (KeyStates.prio != 0) {
    TouchMaster(m);
    return;
  }
  u16 tenths = 0;
  const bool typed = TakeTypedNumber(tenths);
  if (KeyStates.step != 0) {
    if (!typed) {
      StepEffectMaster(m);
    } else if (tenths % 10 != 0) {
      ShowMessage(kMsgInvalidStep);
    } else {
      const u16 n = tenths / 10;
      // Steps are typed from 1 but counted from 0: 3 goes to index 2, and both 0 and 1 go to the
      // first step.
      GotoEffectStep(m, n == 0 ? 0 : static_cast<u16>(n - 1));
    }
    return;
  }
  if (typed) {
    const u16 n = tenths / 10;
    // Only whole numbers from 1 to 99 pass; 255 is the value the calls below use when no number
    // was typed.
    if (tenths % 10 == 0 && n >= 1 && n <= 99) {
      GoEffectMaster(m, static_cast<u8>(n));
    } else {
      ShowMessage(kMsgBadPaletteNumber);
    }
    return;
  }
  // Learning takes two presses on one master: the first steps the effect and starts the count, the
  // second stores half the ticks counted as the step time, so 40 ticks give 20. A press on another
  // master in between just plays that one and the count goes on.
  if (TimeLearnActive != 0) {
    if (TimeLearnState >= kLearnNothingYet) {
      StepEffectMaster(m);
      // The state doubles as the master's index, which therefore has to stay below
      // kLearnNothingYet for the second press to be recognised.
      TimeLearnState = m;
      TimeLearnCounter = 0;
      return;
    }
    if (TimeLearnState == m) {
      SetEffectStepTime(MasterEffectNumber(m), static_cast<u16>(TimeLearnCounter / 2));
      ResetMasterRate(m);
      GoEffectMaster(m, 255);
      TimeLearnActive = 0;
      SetKeyLed(kTimeLearnLed, kLedOff);
      Redraw(kRedrawAll);
      TimeLearnState = kTimeLearnNone;
      return;
    }
  }
  GoEffectMaster(m, 255);
}

void CueListFlash(u8 m) {
  if (KeyStates.prio != 0) {
    TouchMaster(m);
  } else if (KeyStates.step != 0) {
    u16 tenths = 0;
    const bool typed = TakeTypedNumber(tenths);
    // Cue numbers keep their tenths, unlike effect steps, and 0xffff stands for no number typed.
    if (!GotoCueListMasterCue(m, typed ? tenths : 0xffff)) ShowMessage(kMsgValueNotAllowed);
  } else if (KeyStates.pauseBack != 0) {
    BackCueListMaster(m);
  } else {
    GoCueListMaster(m);
  }
}

// The tokens behind which a flash key types its master (M n) instead of playing it.
bool TypesMaster(u16 last) {
  return last == kTokenModify || last == kTokenExam || last == kTokenDelete ||
         last == kTokenEnter || last == kTokenCall || (TokenClass(last) & kLoadFamilyClass) != 0;
}

}  // namespace

void FlashEvent(u8 m, u8 value) {
  if (m >= MasterCount()) return;
  const bool pressed = value != 0;
  // On the help screen a flash key shows the masters' page and plays nothing; its release
  // still ends a flash pressed before help was opened.
  if (pressed && CurrentScreen() == kHelpScreen) {
    SetScreen(kHelpScreen, static_cast<i16>(kHelpMasterParameter + m));
    return;
  }
  // Only the press is caught here. Its release goes on below, where it can reach SetMasterFlash
  // with 0.
  if (pressed && CommandTyped() != 0 && TypesMaster(LastCommandToken())) {
    AppendTokenValue(kTokenMaster, m);
    SelectPopupFromCommandLine();
    return;
  }
  // Kinds 1 to 7 toggle or flash, 8 and 9 are effects and 10 is a cue list; a master of another
  // kind ignores its flash key.
  const u8 kind = Load8(MasterOffset(m) + kMasterKindField);
  if (kind >= 1 && kind <= 7) {
    if (KeyStates.prio != 0) {
      if (pressed) TouchMaster(m);
    } else if (Load8(kOptionSmKeyMode) == 0) {
      if (pressed) ToggleMasterGo(m);
    } else {
      // The only branch that also needs the release, since the flash lasts as long as the key is
      // held.
      SetMasterFlash(m, value);
    }
  } else if (pressed && (kind == 8 || kind == 9)) {
    EffectFlash(m);
  } else if (pressed && kind == 10) {
    CueListFlash(m);
  }
}

namespace {

// ---- PC keyboard -------------------------------------------------------------------------

constexpr int kNoKey = -1;

// Letters: the key without Shift and with it.
struct LetterKeys {
  // Signed, so that kNoKey can stand in the table beside real key codes.
  i16 plain;
  i16 shifted;
};
// clang-format off
constexpr LetterKeys kLetterKeys[26] = {
    {kKeyParam, kKeyPart},         // A
    {kKeyBlind, kKeyBeam},         // B
    {kKeyCall, kKeyCol},           // C
    {kKeyDim, kKeyDim},            // D
    {kKeyEffect, kKeyEditPlus},    // E
    {kKeyFixture, kKeyFlip},       // F
    {kKeyGroup, kKeyGob},          // G
    {kKeyHome, kKeyHelp},          // H
    {kKeyInvert, kKeyInvert},      // I
    {kKeyEndJump, kKeyEndJump},    // J
    {kNoKey, kNoKey},              // K
    {kKeyLoad, kKeyLearnTime},     // L
    {kKeyModify, kKeyMouse},       // M
    {kKeyNext, kKeyPrev},          // N
    {kKeyOptions, kKeyOptions},    // O
    {kKeyPage, kKeyPos},           // P
    {kKeyCue, kKeyCue},            // Q
    {kKeyRec, kKeyRescue},         // R
    {kKeyShape, kKeyShape},        // S
    {kKeyTest, kKeyTest},          // T
    {kKeyRelease, kKeyRelease},    // U
    {kKeyFanOut, kKeyFanOut},      // V
    {kKeyWheel, kKeyWheel},        // W
    {kKeyXtra, kKeyXtra},          // X
    {kNoKey, kNoKey},              // Y
    {kNoKey, kNoKey},              // Z
};
// clang-format on

int MapCharacter(u8 c, bool shift) {
  // The digit keys have the codes 0 to 9, so the digit's value is the key itself.
  if (c >= '0' && c <= '9') return c - '0';
  // The case of the letter is dropped; only the Shift flag chooses the column, so 'a' and 'A'
  // without that flag both give kKeyParam.
  if (c >= 'a' && c <= 'z') c = static_cast<u8>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') {
    const LetterKeys& keys = kLetterKeys[c - 'A'];
    return shift ? keys.shifted : keys.plain;
  }
  switch (c) {
    case ' ':
      return kKeyExam;
    case '*':
      return kKeyThru;
    case '+':
      return kKeyChannel;
    case '-':
      return kKeyExcept;
    case '.':
      return kKeyPoint;
    case '/':
      return kKeyAt;
    case '=':
      return kKeyCopy;
    case '@':
      return kKeyUserPage;
    default:
      return kNoKey;
  }
}

int MapControl(u8 c) {
  // These are the ASCII control codes of Backspace, Tab, Return and Escape.
  switch (c) {
    case 0x08:
      return kKeyC;
    case 0x09:
      return kKeyMenu;
    case 0x0d:
      return kKeyEnter;
    case 0x1b:
      return kKeyRst;
    default:
      return kNoKey;
  }
}

void PostWheel(u8 wheel, i8 delta) {
  // The turn travels as an unsigned byte, so -1 is sent as 255.
  PostEvent(InputQueue, static_cast<u16>(kWheelEventBase + wheel), static_cast<u8>(delta));
}

// Scan codes: a console key, or -2 when the code was posted as a wheel turn.
int MapScan(u8 s, bool shift) {
  if (s >= kScanF1 && s < kScanF1 + 10) return kKeyBank1 + (s - kScanF1);
  if (s >= kScanShiftF1 && s < kScanShiftF1 + 10) {
    // Both tables are indexed by the F key. Each wheel has three keys, for turning down, turning
    // up and its push key: Shift+F5 is index 4 and turns wheel 2 by 1. The entries at 2, 5, 8 and
    // 9 are fillers, so their returns must stay ahead of PostWheel.
    static constexpr i8 kWheel[10] = {kWheel1, kWheel1, -1,      kWheel2, kWheel2,
                                      -1,      kWheel3, kWheel3, -1,      kWheel1};
    static constexpr i8 kTurn[10] = {-1, 1, 0, -1, 1, 0, -1, 1, 0, 0};
    const u8 i = static_cast<u8>(s - kScanShiftF1);
    if (i == 2) return kKeyWheelParam1;
    if (i == 5) return kKeyWheelParam2;
    if (i == 8) return kKeyWheelParam3;
    if (i == 9) return kNoKey;
    PostWheel(static_cast<u8>(kWheel[i]), kTurn[i]);
    // Like kNoKey this is negative, so PcKeyEvent posts no key on top of the wheel turn.
    return -2;
  }
  if (s >= kScanCtrlF1 && s < kScanCtrlF1 + 4) {
    const u8 i = static_cast<u8>(s - kScanCtrlF1);
    PostWheel(i < 2 ? kWheelTrackballX : kWheelTrackballY, (i % 2) == 0 ? -1 : 1);
    return -2;
  }
  switch (s) {
    case kScanAltR:
      return kKeyRate;
    case kScanAltT:
      return kKeyTrackball;
    case kScanAltP:
      return kKeyPrio;
    case kScanAltA:
      return kKeyPauseBack;
    case kScanAltS:
      return kKeyStep;
    case kScanAltF:
      return kKeyFine;
    case kScanAltB:
      return kKeyBlackout;
    case kScanAltM:
      return kKeyMacro;
    case kScanUp:
      return shift ? kKeyStepUp : kKeyUp;
    case kScanDown:
      return shift ? kKeyStepDown : kKeyDown;
    case kScanLeft:
      return shift ? kKeyPrevParam : kKeyLeft;
    case kScanRight:
      return shift ? kKeyNextParam : kKeyRight;
    case kScanPageUp:
      return shift ? kKeyMonitor : kKeyPopupBack;
    case kScanPageDown:
      return shift ? kKeyMonitor : kKeyPopupForward;
    case kScanEnd:
      return kKeyExit;
    case kScanInsert:
      return kKeyInsert;
    case kScanDelete:
      return kKeyDelete;
    case kScanF11:
      return kKeyBankPageBack;
    case kScanF12:
      return kKeyBankPageForward;
    case kScanShiftF11:
    case kScanShiftF12:
      return kKeyBanks;
    case kScanAltUp:
      PostWheel(kWheelLevel, 1);
      return -2;
    case kScanAltDown:
      PostWheel(kWheelLevel, -1);
      return -2;
    default:
      return kNoKey;
  }
}

// Ctrl and two keypad digits name a master's flash key or a few playback keys.
void CtrlDigit(u8 digit, u16 marks) {
  DispatcherState& d = g_Dispatcher;
  // The first digit is only stored; letting go of Ctrl before the second one discards it, in
  // PcKeyEvent.
  if (d.ctrlDigitArmed == 0) {
    d.ctrlDigitArmed = 1;
    d.ctrlFirstDigit = digit;
    return;
  }
  d.ctrlDigitArmed = 0;
  const u32 n = 10u * d.ctrlFirstDigit + digit;
  u16 code = 0;
  if (n == 0) {
    code = kKeyEventBase + kKeyFlashMode;
  } else if (n <= MasterCount()) {
    code = static_cast<u16>(kFlashEventBase + n - 1);
  } else if (n == 49) {
    code = kKeyEventBase + kKeySm;
  } else if (n == 50) {
    code = kKeyEventBase + kKeyAssign;
  } else if (n == 51) {
    code = kKeyEventBase + kKeyGo;
  } else if (n == 54) {
    code = kKeyEventBase + kKeyPsBack;
  } else if (n == 55) {
    code = kKeyEventBase + kKeySx;
  } else {
    return;
  }
  code = static_cast<u16>(code | marks);
  // Press and release are posted together, as a digit typed with Ctrl has no release of its own
  // here.
  PostEvent(InputQueue, code, 1);
  PostEvent(InputQueue, code, 0);
}

void ReleaseHeldPcKey() {
  DispatcherState& d = g_Dispatcher;
  if (d.heldPcKey == 0) return;
  PostEvent(InputQueue, d.heldPcKey, 0);
  d.heldPcKey = 0;
}

}  // namespace

void PcKeyEvent(u16 code, u8 value) {
  const u8 flags = EventIndex(code);
  const bool shift = (flags & kPcShiftHeld) != 0;
  const bool caps = (flags & kPcCapsLockHeld) != 0;
  const bool ctrl = (flags & kPcCtrlHeld) != 0;
  const u16 remote = code & kRemoteInputMark;
  const bool character = (flags & kPcCharacterFlag) != 0;
  const bool control = (flags & kPcControlFlag) != 0;
  const bool scan = (flags & kPcScanFlag) != 0;

  // A scan event with value 0 carries no key, only the present modifier flags. It is what ends a
  // key held through Caps Lock and a half-typed Ctrl number.
  if (scan && value == 0) {
    if (!caps) ReleaseHeldPcKey();
    if (!ctrl) g_Dispatcher.ctrlDigitArmed = 0;
    return;
  }
  // The @User page edits with characters and with Backspace, Return and (Shift-)Delete.
  if ((character || control || scan) && CurrentScreen() == kUserPageScreen &&
      TypeUserPage(static_cast<u8>(flags & 0x0f), value) != 0) {
    return;
  }
  // Text entry takes characters only; control and scan codes still go on to be mapped, so Return
  // still arrives as Enter.
  if (character && TextEntryLine.active != 0) {
    TypeTextEntryChar(static_cast<char>(value));
    Redraw(kRedrawAll);
    return;
  }
  // Must come before the mapping, where the same digit would be typed as a plain digit key.
  if (character && ctrl && value >= '0' && value <= '9') {
    CtrlDigit(static_cast<u8>(value - '0'), remote);
    return;
  }
  int key = kNoKey;
  if (character) {
    key = MapCharacter(value, shift);
  } else if (control) {
    key = MapControl(value);
  } else if (scan) {
    key = MapScan(value, shift);
  }
  // Covers both a code without a key and a scan code already posted as a wheel turn.
  if (key < 0) return;
  const u16 keyCode = static_cast<u16>(kKeyEventBase + key + remote);
  PostEvent(InputQueue, keyCode, 1);
  // With Caps Lock held the first key stays down until Caps Lock is let go, so keys typed
  // meanwhile act together with it. Those get their release at once, since only one key can be
  // held this way.
  if (caps && g_Dispatcher.heldPcKey == 0) {
    g_Dispatcher.heldPcKey = keyCode;
    return;
  }
  PostEvent(InputQueue, keyCode, 0);
}

namespace {

// ---- Monitor mouse -----------------------------------------------------------------------

bool PointerHooked() {
  return g_ScreenHooks.MouseHook != nullptr || g_ScreenHooks.PopupMouseHook != nullptr;
}

void MovePointerCell(u8& field, u8 value, u8 limit) {
  // A position beyond the edge is moved to the edge, not refused: column 200 becomes 79.
  const u8 v = std::min(value, limit);
  if (v == field) return;
  field = v;
  // The pointer's position is kept up to date in any case, but the cursor on the monitor moves
  // only while a hook is there to use it.
  if (PointerHooked()) SetMonitorCursor(g_Mouse.column, g_Mouse.row);
}

// A change of the monitor's mouse buttons goes to the pop-up's hook when one is open,
// else to the screen's.
void MouseButtons(u8 buttons, bool replay) {
  if (buttons == g_Mouse.buttons) return;
  // Stored before the hooks run, as they take no arguments and have to find the buttons and
  // position in g_Mouse.
  g_Mouse.buttons = buttons;
  // A replayed change is not recorded again. The position goes in with the buttons, because
  // pointer moves alone are not recorded here.
  if (MacroRecording != 0 && !replay) {
    RecordMacroMouse(MacroRecording, g_Mouse.column, g_Mouse.row, buttons);
  }
  if (g_ScreenHooks.PopupMouseHook != nullptr) {
    g_ScreenHooks.PopupMouseHook();
  } else if (g_ScreenHooks.MouseHook != nullptr) {
    g_ScreenHooks.MouseHook();
  }
}

}  // namespace

void MouseEvent(u8 index, u8 value, bool replay) {
  // The limits give a grid of 80 columns by 36 rows, the same as in the trackball's pointer code.
  switch (index) {
    case EventIndex(kMouseColumnEvent):
      MovePointerCell(g_Mouse.column, value, 79);
      break;
    case EventIndex(kMouseRowEvent):
      MovePointerCell(g_Mouse.row, value, 35);
      break;
    case EventIndex(kMouseButtonEvent):
      MouseButtons(value, replay);
      break;
    default:
      break;
  }
}

}  // namespace dispatch
}  // namespace zn
