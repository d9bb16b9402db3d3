#include "console/dispatcher.h"

#include <algorithm>
#include <cstdlib>

#include "command/command_state.h"
#include "command/key_handlers.h"
#include "command/key_table.h"
#include "console/hot_spots.h"
#include "console/panel_link.h"
#include "console/redraw.h"
#include "core/dmx_in_triggers.h"
#include "core/effects.h"
#include "core/heap.h"
#include "core/level_math.h"
#include "core/macros.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/tokens.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "engine/shapes_runtime.h"
#include "engine/time_code.h"
#include "engine/time_learn.h"
#include "library/library_services.h"
#include "network/network.h"
#include "platform/window_link.h"
#include "screens/screen_services.h"
#include "storage/autosave.h"
#include "storage/storage_services.h"
#include "ui/beeper.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/list_window.h"
#include "ui/messages.h"

namespace zn {

u16 MacroRecording = 0;
u16 RecordingMacro() { return MacroRecording; }
void SetRecordingMacro(u16 number) { MacroRecording = number; }
u8 GrandMasterLevel = 255;
u8 SmFaderPosition = 255;
u8 GmTakeover[2] = {};
u8 SmTakeover[2] = {};
DispatcherState g_Dispatcher;
TickObserver g_TickObserver = nullptr;

namespace {

constexpr u16 kMarkMask = 0xf000;
constexpr u16 kLearnLimit = 40'018;
constexpr u8 kLearnNothingYet = 52;
constexpr u8 kMessageInvalidStep = 121;
constexpr u8 kMessageBadEffectStep = 105;
constexpr u8 kMessageNoSuchCue = 140;
constexpr u8 kLoadFamilyClass = 0x04;

void Note(const char* duty) {
  if (g_TickObserver != nullptr) g_TickObserver(duty);
}

void Redraw(u8 bits) { PostEventOr(RedrawQueue, kRedrawEvent, bits); }

u8 RemoteGateOpen() { return RemoteControlActive == 0; }

}  // namespace

u8 SmFaderLevel() { return SmFaderPosition; }

void SyncGlobalFaders() {
  SmTakeover[kTakeoverPositionOffset] = PanelAnalogPosition(kAnalogSm);
  ArmTakeover(SmTakeover, SmFaderPosition);
  GmTakeover[kTakeoverPositionOffset] = PanelAnalogPosition(kAnalogGm);
  ArmTakeover(GmTakeover, GrandMasterLevel);
  SxTakeover[kTakeoverPositionOffset] = PanelAnalogPosition(kAnalogSx);
  ArmTakeover(SxTakeover, SxLevel);
}

namespace {

// ---- Tick --------------------------------------------------------------------------------

// The SM level change of the DMX input reaches the output by the DMX input's mode.
void PostDmxInSmChange() {
  switch (DmxInMode()) {
    case 0:
    case 6:
      PostEvent(InputQueue, kRebuildMixEvent, 0);
      break;
    case 5:
      PostEvent(InputQueue, kDmxInputEvent, 0);
      break;
    default:
      PostEventOr(InputQueue, kBuildDmxEvent, 0);
      break;
  }
}

u8 MoveTowards(u8 level, u8 target, u32 step) {
  if (level < target) return static_cast<u8>(level + std::min<u32>(step, target - level));
  return static_cast<u8>(level - std::min<u32>(step, level - target));
}

u32 FadeSteps(u8 ticks) {
  u32 s = 0;
  for (u8 i = 0; i < ticks; ++i) s += StepRate(FadeRateStepper);
  return s;
}

void StoreMastersSm(u8 level) {
  if (level == MastersSmLevel()) return;
  Store8(kMastersSmLevelOffset, level);
  PostEvent(InputQueue, kRebuildMixEvent, 0);
}

void StoreDmxInSm(u8 level) {
  if (level == DmxInSmLevel()) return;
  Store8(kDmxInSmLevelOffset, level);
  PostDmxInSmChange();
}

// The SM levels glide: the one the SM mode selects towards the fader (or to 0 while SM
// out is set), the other back to full.
void StepSmFade(u32 s) {
  const u8 mode = SmMode();
  const u8 target = SmOut() != 0 ? 0 : SmFaderPosition;
  const u8 mastersTarget = mode == 0 ? target : 255;
  const u8 dmxTarget = mode == 1 ? target : 255;
  StoreMastersSm(MoveTowards(MastersSmLevel(), mastersTarget, s));
  StoreDmxInSm(MoveTowards(DmxInSmLevel(), dmxTarget, s));
  PostEventSet(UpdateQueue, kMasterUpdateEvent, 0);
  if (MastersSmLevel() == mastersTarget && DmxInSmLevel() == dmxTarget) {
    Store8(kSmFadeActiveOffset, 0);
  }
}

void StepGmFade(u32 s) {
  // The GM fader's own position is what its take-over record last saw.
  const u8 target = GmTakeover[kTakeoverPositionOffset];
  const u8 level = MoveTowards(GrandMasterLevel, target, s);
  if (level != GrandMasterLevel) {
    GrandMasterLevel = level;
    PostEvent(InputQueue, kApplyShapesEvent, 0);
    PostEventSet(UpdateQueue, kModesUpdateEvent, 0);
  }
  if (GrandMasterLevel == target) Store8(kSettingGmFadeActive, 0);
}

// Fixture overrides time out in half seconds; a cleared block may leave the others set.
void TickOverrideTimers() {
  if (ControlOverridesActive == 0) return;
  const u32 fixtures = kFixtureCount;
  bool cleared = false;
  for (u32 f = 0; f < fixtures; ++f) {
    if (ControlOverrideTimers[f] == 0) continue;
    if (--ControlOverrideTimers[f] != 0) continue;
    for (u32 w = 0; w < kControlOverrideWords; ++w)
      Store16(ControlOverrideBlockOffset(f) + 2 * w, 0);
    cleared = true;
  }
  if (!cleared) return;
  u8 active = 0;
  for (u32 f = 0; f < fixtures && active == 0; ++f) {
    for (u32 w = 0; w < kControlOverrideWords; ++w) {
      if (Load8(ControlOverrideBlockOffset(f) + 2 * w + 1) != 0) {
        active = 1;
        break;
      }
    }
  }
  ControlOverridesActive = active;
  PostEventOr(InputQueue, kBuildDmxEvent, 0);
}

void OneSecondDuties() {
  Note("AnnounceTick");
  AnnounceTick();
  const u16 period = AutosavePeriod();
  if (Load8(kShowModifiedOffset) != 0 && period != 0) {
    ++g_AutosaveCounter;
    if (g_AutosaveCounter >= u32{period} * 60) {
      Note("AutosaveShow");
      AutosaveShow();
      g_AutosaveCounter = 0;
    }
    if (CurrentScreen() <= kPartsBaseScreen) Redraw(kRedrawMessageLine);
  }
}

void HalfSecondDuties() {
  const u8 screen = CurrentScreen();
  if (OutputVisible()) {
    Redraw(kRedrawStatus);
  } else if (screen == kSetupScreen || screen == kFileToolsScreen || screen == kEthernetScreen) {
    Redraw(kRedrawAll);
  }
  Note("OverrideTimers");
  TickOverrideTimers();
  if (++g_Dispatcher.halfSeconds >= 2) {
    g_Dispatcher.halfSeconds = 0;
    OneSecondDuties();
  }
  if (screen == kNodeConfigScreen) {
    Note("PollNodes");
    PollNodes();
  }
}

void Tick(u8 n) {
  DispatcherState& d = g_Dispatcher;
  d.DoublePressTimer = d.DoublePressTimer > n ? static_cast<u8>(d.DoublePressTimer - n) : 0;

  if (TimeLearnActive != 0 && TimeLearnState < kLearnNothingYet) {
    TimeLearnCounter = static_cast<u16>(std::min<u32>(u32{TimeLearnCounter} + n, 0xffff));
    if (TimeLearnCounter > kLearnLimit) CancelTimeLearn();
    if (OutputVisible()) Redraw(kRedrawStatus | kRedrawCrossfaders);
  }

  const u32 s = (SmFadeActive() != 0 || GmFadeActive() != 0) ? FadeSteps(n) : 0;
  if (SmFadeActive() != 0 && s != 0) StepSmFade(s);
  if (GmFadeActive() != 0 && s != 0) StepGmFade(s);

  Note("MastersTick");
  MastersTick(n);
  Note("CrossfadersTick");
  CrossfadersTick(n);
  Note("EditorFadesTick");
  EditorFadesTick(n);
  Note("AdvanceShapeRows");
  if (AdvanceShapeRows(n) != 0) PostEventSet(InputQueue, kApplyShapesEvent, 0);
  Note("TimeCodeTick");
  TimeCodeTick(n);
  Note("RepeatHeldHotSpot");
  RepeatHeldHotSpot(n);
  // A restore file written meanwhile, or an autosave kept back by a file operation.
  AutosaveTick();
  // A scroller held near a Dark frame sweeps one step every 100 ms.
  if (ScrollerHoldActive != 0 && ++d.sweepTick >= 2) {
    d.sweepTick = 0;
    PostEventOr(InputQueue, kBuildDmxEvent, 1);
  }

  d.halfSecondTicks = static_cast<u8>(std::min<u32>(u32{d.halfSecondTicks} + n, 255));
  // One half second per tick event at most; a longer stall leaves the rest for the next.
  if (d.halfSecondTicks >= kHalfSecondTicks) {
    d.halfSecondTicks = static_cast<u8>(d.halfSecondTicks - kHalfSecondTicks);
    HalfSecondDuties();
  }
}

// ---- Keys --------------------------------------------------------------------------------

void MouseKey(u8 value) {
  if (MouseMode == 0) {
    if (value == 0) return;
    MouseMode = 1;
    g_Dispatcher.savedMouse = g_Mouse;
    g_Mouse.pointerShown = 1;
    SetKeyLed(kTrackballAttributeLed, kLedOff);
    SetKeyLed(kMouseLed, kLedOn);
    SetKeyLed(kTrackballMouseLed, kLedOn);
    Redraw(kRedrawCommandBand);
    return;
  }
  PostEvent(InputQueue, kMouseButtonEvent, value != 0 ? 1 : 0xfe);
}

void KeyEvent(u16 code, u8 value, bool plain, bool external) {
  const u8 k = EventIndex(code);
  if (k >= kKeyCodeCount) return;
  const u16 flags = KeyFlags(k);
  if (plain && MacroRecording != 0 && (flags & kKeyNotRecorded) == 0) {
    const bool loneRelease = (flags & kKeyLoneReleaseNotRecorded) != 0 && value == 0 &&
                             MacroKeyCount(MacroRecording) == 0;
    if (!loneRelease) {
      RecordMacroKey(MacroRecording, static_cast<u16>(code & ~kIgnoredMark), value != 0);
    }
  }
  if ((plain || external) && !RemoteGateOpen() && (flags & kKeyPassesRemoteGate) == 0) return;

  const bool pressed = value != 0;
  if (ListWindow.state >= kListWindowActive && pressed && (flags & kKeyKeepsListItem) == 0) {
    ListWindowEnter();
    Redraw(kRedrawAll);
  }

  const u8 screen = CurrentScreen();
  if (screen == kHelpScreen && (flags & kKeyServedOnHelp) == 0) {
    if (pressed) {
      SetScreen(kHelpScreen, static_cast<i16>(k + 61));
      SelectPopupFromCommandLine();
    }
    return;
  }

  if ((flags & kKeyDispatcherOwn) != 0) {
    MouseKey(value);
    return;
  }

  const u16 markedCode = static_cast<u16>(code & ~kIgnoredMark);
  if (pressed) {
    DispatcherState& d = g_Dispatcher;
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
    if ((flags & kKeyKeepsQuestionToken) == 0) DropLastToken();
  }
  if (pressed && MessageLineBusy()) {
    ClearMessageLine();
    Redraw(kRedrawMessageLine | kRedrawCommandBand);
  }
  if (pressed &&
      (screen == kShowInfoScreen || ((screen == kMainMenuScreen || screen == kToolsScreen) &&
                                     (flags & kKeyStaysOnMenus) == 0))) {
    SetScreen(kBackScreen, 0);
  }
  slot = k < kKeySlotCount ? KeyHandlerTable[k] : nullptr;
  if (slot != nullptr) slot(value);
  SelectPopupFromCommandLine();
}

// ---- Analog inputs -----------------------------------------------------------------------

void PostBand(u32 binding, u8 value, bool keyLike) {
  const u16 code = Load16(binding);
  if (code == 0) return;
  const u16 marked = static_cast<u16>(code + kExternalInputMark);
  if (keyLike) {
    PostEvent(InputQueue, marked, value);
  } else {
    PostEventSet(InputQueue, marked, value);
  }
}

struct BandState {
  u8 state = 0;
  u8 value = 0;
};
BandState g_Bands[3];

void SoundBand(u8 band, u8 level) {
  static constexpr u32 kBinding[3] = {kSettingBassBinding, kSettingMediumBinding,
                                      kSettingTrebleBinding};
  static constexpr u32 kSecond[3] = {kSettingBassSecondBinding, kSettingMediumSecondBinding,
                                     kSettingTrebleSecondBinding};
  static constexpr u32 kSensibility[3] = {kSettingBassSensibility, kSettingMediumSensibility,
                                          kSettingTrebleSensibility};
  if (CurrentScreen() == kExtSoundScreen) Redraw(kRedrawAll);
  const u16 binding = Load16(kBinding[band]);
  if (binding == 0 || SoundInputEnabled() == 0) return;
  const u8 sensibility = Load8(kSensibility[band]);
  const u16 kind = binding & kEventClassMask;
  if (kind == kKeyEventBase || kind == kFlashEventBase) {
    const u8 state = level > sensibility ? 1 : 0;
    if (state == g_Bands[band].state) return;
    g_Bands[band].state = state;
    PostBand(kBinding[band], state, true);
    PostBand(kSecond[band], state, true);
    return;
  }
  const u8 value = level <= sensibility
                       ? 0
                       : static_cast<u8>(std::min<u32>(
                             255, sensibility + u32{level} * (255 - sensibility) / 255));
  if (value == g_Bands[band].value) return;
  g_Bands[band].value = value;
  PostBand(kBinding[band], value, false);
  PostBand(kSecond[band], value, false);
}

void SmFader(u8 value) {
  u8 level = SmFaderPosition;
  const TakeoverResult r = TrackTakeover(SmTakeover, value, &level);
  SmFaderPosition = level;
  if (TakeoverPickedUp(r)) StartBeeps(1);
  if (SmFadeActive() == 0 && SmOut() == 0 && r != kTakeoverNoEffect) {
    if (SmMode() == 0) {
      Store8(kMastersSmLevelOffset, level);
      PostEvent(InputQueue, kRebuildMixEvent, 0);
    } else if (SmMode() == 1) {
      Store8(kDmxInSmLevelOffset, level);
      PostDmxInSmChange();
    }
  }
  PostEventSet(UpdateQueue, kMasterUpdateEvent, 0);
}

void GmFader(u8 value) {
  if (GmFadeActive() != 0) {
    GmTakeover[kTakeoverPositionOffset] = value;
    return;
  }
  u8 level = GrandMasterLevel;
  const TakeoverResult r = TrackTakeover(GmTakeover, value, &level);
  if (TakeoverPickedUp(r)) StartBeeps(1);
  if (level != GrandMasterLevel) {
    GrandMasterLevel = level;
    PostEvent(InputQueue, kApplyShapesEvent, 0);
    PostEventSet(UpdateQueue, kModesUpdateEvent, 0);
  }
}

void AnalogEvent(u8 input, u8 value) {
  switch (input) {
    case kAnalogX1:
    case kAnalogX2: {
      const u8 fader = static_cast<u8>(input + 1);
      if (TimeLearnActive != 0 && Load8(CrossfaderOffset(0) + kPlayerStateField) != 0) {
        CrossfaderGoLearn(0, fader, value);
      } else {
        MoveCrossfaderFader(0, fader, value);
      }
      break;
    }
    case kAnalogSx:
      MoveSxFader(value);
      break;
    case kAnalogSm:
      SmFader(value);
      break;
    case kAnalogGm:
      GmFader(value);
      break;
    case kAnalogBass:
    case kAnalogMedium:
    case kAnalogTreble:
      SoundBand(static_cast<u8>(input - kAnalogBass), value);
      break;
    default:
      break;
  }
}

// ---- Flash keys --------------------------------------------------------------------------

// The typed number of the current command, read and the command closed.
bool TakeTypedNumber(u16& tenths) {
  i32 value = 0;
  const bool typed = ReadNumberToken(nullptr, &value) != 0;
  tenths = typed ? static_cast<u16>(value) : 0;
  FinishCommand();
  return typed;
}

void EffectFlash(u8 m) {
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
      ShowMessage(kMessageInvalidStep);
    } else {
      const u16 n = tenths / 10;
      GotoEffectStep(m, n == 0 ? 0 : static_cast<u16>(n - 1));
    }
    return;
  }
  if (typed) {
    const u16 n = tenths / 10;
    if (tenths % 10 == 0 && n >= 1 && n <= 99) {
      GoEffectMaster(m, static_cast<u8>(n));
    } else {
      ShowMessage(kMessageBadEffectStep);
    }
    return;
  }
  if (TimeLearnActive != 0) {
    if (TimeLearnState >= kLearnNothingYet) {
      StepEffectMaster(m);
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
    if (!GotoCueListMasterCue(m, typed ? tenths : 0xffff)) ShowMessage(kMessageNoSuchCue);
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

void FlashEvent(u8 m, u8 value) {
  if (m >= MasterCount()) return;
  const bool pressed = value != 0;
  if (pressed && CommandTyped() != 0 && TypesMaster(LastCommandToken())) {
    AppendTokenValue(kTokenMaster, m);
    SelectPopupFromCommandLine();
    return;
  }
  const u8 kind = Load8(MasterOffset(m) + kMasterKindField);
  if (kind >= 1 && kind <= 7) {
    if (KeyStates.prio != 0) {
      if (pressed) TouchMaster(m);
    } else if (Load8(kOptionSmKeyMode) == 0) {
      if (pressed) ToggleMasterGo(m);
    } else {
      SetMasterFlash(m, value);
    }
  } else if (pressed && (kind == 8 || kind == 9)) {
    EffectFlash(m);
  } else if (pressed && kind == 10) {
    CueListFlash(m);
  }
}

// ---- Wheels ------------------------------------------------------------------------------

bool ShapeListShown() {
  return ListWindow.state != kListWindowClosed && ListWindow.kind == kListShapes;
}

void PushDelta(i8 (&history)[4], i8 delta) {
  for (int i = 3; i > 0; --i) history[i] = history[i - 1];
  history[0] = delta;
}

int SumDeltas(const i8 (&history)[4]) {
  return std::abs(history[0] + history[1] + history[2] + history[3]);
}

bool PositionTestRuns() {
  return CurrentScreen() == kFixturesPatchScreen && FixturePositionTest.active != 0;
}

// Every four units of trackball movement move the mouse pointer one cell.
void MovePointer(i16& accumulated, i16 delta, u16 event, u8 current, u8 limit) {
  accumulated = static_cast<i16>(accumulated + delta);
  int cell = current;
  while (accumulated >= 4) {
    accumulated = static_cast<i16>(accumulated - 4);
    ++cell;
  }
  while (accumulated <= -4) {
    accumulated = static_cast<i16>(accumulated + 4);
    --cell;
  }
  cell = std::clamp(cell, 0, static_cast<int>(limit));
  if (cell != current) PostPanelEvent(event, static_cast<u8>(cell), 1);
}

void TrackballEvent(bool yAxis, i8 delta) {
  DispatcherState& d = g_Dispatcher;
  PushDelta(yAxis ? d.deltasY : d.deltasX, delta);
  if (MouseMode != 0) {
    if (yAxis) {
      MovePointer(d.pointerY, static_cast<i16>(-delta), kMouseRowEvent, g_Mouse.row, 35);
    } else {
      MovePointer(d.pointerX, delta, kMouseColumnEvent, g_Mouse.column, 79);
    }
    return;
  }
  if (PositionTestRuns()) {
    AddPositionTestTurn(yAxis ? 2 : 1, delta);
    return;
  }
  if (TrackballMode() == 0) return;
  const u8 axis = yAxis ? 2 : 1;
  if (d.activeAxis == 0) d.activeAxis = axis;
  if (d.activeAxis != axis) {
    const int other = SumDeltas(yAxis ? d.deltasY : d.deltasX);
    const int active = SumDeltas(yAxis ? d.deltasX : d.deltasY);
    if (other <= active) return;
    d.activeAxis = axis;
  }
  const bool quiet = SumDeltas(yAxis ? d.deltasY : d.deltasX) <= 64;
  const u8 muted = g_Messages.muted;
  if (quiet) g_Messages.muted = 1;
  AppendTokenValue(yAxis ? kTokenAttribute2Step : kTokenAttribute1Step, delta);
  g_Messages.muted = muted;
}

void WheelEvent(u8 wheel, i8 delta) {
  switch (wheel) {
    case kWheel1:
    case kWheel2:
      if (ShapeListShown()) return;
      if (wheel == kWheel1 && g_ScreenHooks.WheelHook1 != nullptr) g_ScreenHooks.WheelHook1(delta);
      if (wheel == kWheel2 && g_ScreenHooks.WheelHook2 != nullptr) g_ScreenHooks.WheelHook2(delta);
      break;
    case kWheel3:
      if (ShapeListShown()) {
        ShapeEditorWheel(delta);
      } else if (g_ScreenHooks.WheelHook3 != nullptr) {
        g_ScreenHooks.WheelHook3(delta);
      }
      break;
    case kWheelPopups:
    case kWheelBanks: {
      const u8 up = wheel == kWheelPopups ? kKeyPopupForward : kKeyBankPageForward;
      const u8 down = wheel == kWheelPopups ? kKeyPopupBack : kKeyBankPageBack;
      const u8 key = delta > 0 ? up : down;
      for (int i = 0; i < std::abs(int{delta}); ++i) PostEvent(InputQueue, kKeyEventBase + key, 1);
      break;
    }
    case kWheelTrackballX:
    case kWheelTrackballY:
      TrackballEvent(wheel == kWheelTrackballY, delta);
      break;
    case kWheelLevel: {
      const int squared = int{delta} * delta * (delta < 0 ? -1 : 1);
      if (PositionTestRuns()) {
        AddPositionTestTurn(0, squared);
      } else {
        AppendTokenValue(kTokenLevelStep, static_cast<i16>(squared));
        SelectPopupFromCommandLine();
      }
      break;
    }
    default:
      break;
  }
}

// ---- PC keyboard -------------------------------------------------------------------------

constexpr int kNoKey = -1;

// Letters: the key without Shift and with it.
struct LetterKeys {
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
  if (c >= '0' && c <= '9') return c - '0';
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
  PostEvent(InputQueue, static_cast<u16>(kWheelEventBase + wheel), static_cast<u8>(delta));
}

// Scan codes: a console key, or -2 when the code was posted as a wheel turn.
int MapScan(u8 s, bool shift) {
  if (s >= kScanF1 && s < kScanF1 + 10) return kKeyBank1 + (s - kScanF1);
  if (s >= kScanShiftF1 && s < kScanShiftF1 + 10) {
    static constexpr i8 kWheel[10] = {kWheel1, kWheel1, -1,      kWheel2, kWheel2,
                                      -1,      kWheel3, kWheel3, -1,      kWheel1};
    static constexpr i8 kTurn[10] = {-1, 1, 0, -1, 1, 0, -1, 1, 0, 0};
    const u8 i = static_cast<u8>(s - kScanShiftF1);
    if (i == 2) return kKeyWheelParam1;
    if (i == 5) return kKeyWheelParam2;
    if (i == 8) return kKeyWheelParam3;
    if (i == 9) return kNoKey;
    PostWheel(static_cast<u8>(kWheel[i]), kTurn[i]);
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
  PostEvent(InputQueue, code, 1);
  PostEvent(InputQueue, code, 0);
}

void ReleaseHeldPcKey() {
  DispatcherState& d = g_Dispatcher;
  if (d.heldPcKey == 0) return;
  PostEvent(InputQueue, d.heldPcKey, 0);
  d.heldPcKey = 0;
}

void PcKeyEvent(u16 code, u8 value) {
  const u8 flags = EventIndex(code);
  const bool shift = (flags & kPcShiftHeld) != 0;
  const bool caps = (flags & kPcCapsLockHeld) != 0;
  const bool ctrl = (flags & kPcCtrlHeld) != 0;
  const u16 remote = code & kRemoteInputMark;
  const bool character = (flags & kPcCharacterFlag) != 0;
  const bool control = (flags & kPcControlFlag) != 0;
  const bool scan = (flags & kPcScanFlag) != 0;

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
  if (character && TextEntryLine.active != 0) {
    TypeTextEntryChar(static_cast<char>(value));
    Redraw(kRedrawAll);
    return;
  }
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
  if (key < 0) return;
  const u16 keyCode = static_cast<u16>(kKeyEventBase + key + remote);
  PostEvent(InputQueue, keyCode, 1);
  if (caps && g_Dispatcher.heldPcKey == 0) {
    g_Dispatcher.heldPcKey = keyCode;
    return;
  }
  PostEvent(InputQueue, keyCode, 0);
}

// ---- Monitor mouse -----------------------------------------------------------------------

bool PointerHooked() {
  return g_ScreenHooks.MouseHook != nullptr || g_ScreenHooks.PopupMouseHook != nullptr;
}

void MovePointerCell(u8& field, u8 value, u8 limit) {
  const u8 v = std::min(value, limit);
  if (v == field) return;
  field = v;
  if (PointerHooked()) SetMonitorCursor(g_Mouse.column, g_Mouse.row);
}

// A change of the monitor's mouse buttons goes to the pop-up's hook when one is open,
// else to the screen's.
void MouseButtons(u8 buttons, bool replay) {
  if (buttons == g_Mouse.buttons) return;
  g_Mouse.buttons = buttons;
  if (MacroRecording != 0 && !replay) {
    RecordMacroMouse(MacroRecording, g_Mouse.column, g_Mouse.row, buttons);
  }
  if (g_ScreenHooks.PopupMouseHook != nullptr) {
    g_ScreenHooks.PopupMouseHook();
  } else if (g_ScreenHooks.MouseHook != nullptr) {
    g_ScreenHooks.MouseHook();
  }
}

void MouseEvent(u8 index, u8 value, bool replay) {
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

// ---- DMX input and time code -------------------------------------------------------------

void DmxInputEvent() {
  if (DmxInEnabled() && DmxInPermitted() != 0) {
    switch (DmxInMode()) {
      case 0:
      case 6:
        PostEvent(InputQueue, kRebuildMixEvent, 0);
        break;
      case 5:
        RunDmxInTriggers(GetDmxInput());
        break;
      default:
        PostEventOr(InputQueue, kBuildDmxEvent, 0);
        break;
    }
  }
  if (CurrentScreen() == kDmxInTestScreen) Redraw(kRedrawDmxTest);
}

}  // namespace

bool OutputVisible() { return CurrentScreen() <= kPartsBaseScreen || MonitorCount() > 1; }

void RunDmxInTriggers(const u8* frame) {
  const u16 inputs = DmxInPermitted();
  for (u16 i = 0; i < inputs; ++i) {
    const u8 level = ScaleLevel(frame[i], DmxInSmLevel());
    if (level < 12) {
      DmxInTriggers[i] = 1;
    } else if (level >= 27 && DmxInTriggers[i] != 0) {
      DmxInTriggers[i] = 0;
      const u16 macro = static_cast<u16>((i + 1) * 10);
      if (MacroExists(macro)) RunMacro(macro);
    }
  }
}

namespace {

void DispatchByClass(const Event& event) {
  // Bit 14 means nothing: a code with it is the code without it.
  const u16 code = static_cast<u16>(event.code & ~kIgnoredMark);
  const u16 marks = code & kMarkMask;
  const u8 cls = EventClass(code);
  const u8 index = EventIndex(code);
  const bool plain = marks == 0;
  const bool remote = marks == kRemoteInputMark;
  const bool external = marks == kExternalInputMark;
  const bool replay = marks == kMacroReplayMark;
  if (!plain && !remote && !external && !replay) return;

  switch (cls) {
    case kTickClass:
      if (code == kTickEvent) Tick(event.value);
      break;
    case kKeyClass:
      KeyEvent(code, event.value, plain, external);
      break;
    case kAnalogClass:
      if (replay) break;
      if (remote) {
        if (RemoteControlActive == 0 || index > kAnalogGm) break;
      } else if (!RemoteGateOpen()) {
        break;
      }
      AnalogEvent(index, event.value);
      break;
    case kFlashClass:
      if (plain && MacroRecording != 0) {
        RecordMacroKey(MacroRecording, code, event.value != 0);
      }
      if ((plain || external) && !RemoteGateOpen()) break;
      FlashEvent(index, event.value);
      break;
    case kFaderClass:
      if (replay) break;
      if ((plain || external) && !RemoteGateOpen()) break;
      if (index < MasterCount()) MoveMasterFader(index, event.value);
      break;
    case kWheelClass:
      if (replay || external) break;
      if (plain && !RemoteGateOpen()) break;
      WheelEvent(index, static_cast<i8>(event.value));
      break;
    case kDmxInputClass:
      if (index == 0) DmxInputEvent();
      break;
    case kTimeCodeClass:
      if (index == 0) TimeCodeRedraw();
      break;
    case kHandheldHotSpotClass:
    case kPocketPcHotSpotClass:
      DispatchHotSpotEvent(Event{code, event.value});
      break;
    case kPcKeyboardClass:
      if (replay || external) break;
      // Only TAB (MENU) passes the gate while a remote controller is in control.
      if (plain && !RemoteGateOpen() && !((index & kPcControlFlag) != 0 && event.value == 0x09)) {
        break;
      }
      PcKeyEvent(code, event.value);
      break;
    case kMouseClass:
      if (external) break;
      if (plain && !RemoteGateOpen()) break;
      MouseEvent(index, event.value, replay);
      break;
    case kOutputClass:
      DispatchOutputEvent(code, event.value);
      break;
    case kUpdateClass:
      DispatchUpdateEvent(code, event.value);
      break;
    default:
      break;
  }
}

}  // namespace

void DispatchEvent(const Event& event) {
  DispatchByClass(event);
  // The tick's network output, once the events queued with the tick are done.
  RunDueNetworkTick();
}

void ResetDispatcher() {
  MacroRecording = 0;
  GrandMasterLevel = 255;
  SmFaderPosition = 255;
  GmTakeover[0] = GmTakeover[1] = 0;
  SmTakeover[0] = SmTakeover[1] = 0;
  g_Dispatcher = DispatcherState{};
  g_TickObserver = nullptr;
  for (BandState& band : g_Bands) band = BandState{};
}

}  // namespace zn
