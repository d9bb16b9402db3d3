/*
 * Turns faders, sound bands, wheels, the trackball and DMX input frames into stored levels,
 * command line tokens and queued events. AnalogEvent and WheelEvent switch on the input's number
 * and hand the new position or turn to a helper. The SM and GM faders pass through take-over
 * records, which SyncGlobalFaders sets from the panel, and share their levels with the fades run
 * by the tick. The sound bands and the trackball keep state between events, so a movement is
 * judged against what came before it. DmxInputEvent chooses by mode what a frame sets off.
 */
#include <algorithm>
#include <cstdlib>

#include "command/command_state.h"
#include "command/key_handlers.h"
#include "console/dispatch_classes.h"
#include "console/panel_link.h"
#include "console/redraw.h"
#include "core/dmx_in_triggers.h"
#include "core/macros.h"
#include "engine/crossfaders.h"
#include "engine/time_learn.h"
#include "library/library_services.h"
#include "network/network.h"
#include "screens/screen_services.h"
#include "ui/messages.h"

namespace zn {
namespace dispatch {

namespace {

// ---- Analog inputs -----------------------------------------------------------------------

void PostBand(u32 binding, u8 value, bool keyLike) {
  // The setting holds an event code; 0 means that nothing is bound.
  const u16 code = Load16(binding);
  if (code == 0) return;
  const u16 marked = static_cast<u16>(code + kExternalInputMark);
  if (keyLike) {
    PostEvent(InputQueue, marked, value);
  } else {
    PostEventSet(InputQueue, marked, value);
  }
}

// What a band last posted: state for a key binding, value for a level binding. Only a change
// against these is posted, so a steady sound does not fill the queue.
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
  // Done ahead of the checks below, so the screen follows the sound even with nothing bound.
  if (CurrentScreen() == kExtSoundScreen) Redraw(kRedrawAll);
  const u16 binding = Load16(kBinding[band]);
  // The first binding governs the second: while it is 0 neither is posted, and its class decides
  // whether both get a key state or a level.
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
  // Above the sensibility the level is squeezed into the range left over it. With sensibility 100,
  // level 200 gives 100 + 200 * 155 / 255 = 221 and level 255 gives 255, while level 100 still
  // gives 0.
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
  // During a fade or while SM is out only SmFaderPosition is kept; StepSmFade uses it as its
  // target, so writing the level here would cut across the glide.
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
  // The running fade reads its target from this record on each step, so noting the position is
  // enough to redirect it.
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

}  // namespace

void AnalogEvent(u8 input, u8 value) {
  switch (input) {
    case kAnalogX1:
    case kAnalogX2: {
      const u8 fader = static_cast<u8>(input + 1);
      // A fader move is taken for learning only while crossfader 0 has a player state other than
      // 0.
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
      // The subtraction gives the index 0 to 2 into the band tables, so the three input numbers
      // must stay consecutive and in this order.
      SoundBand(static_cast<u8>(input - kAnalogBass), value);
      break;
    default:
      break;
  }
}

namespace {

// ---- Wheels ------------------------------------------------------------------------------

bool ShapeListShown() {
  return ListWindow.state != kListWindowClosed && ListWindow.kind == kListShapes;
}

void PushDelta(i8 (&history)[4], i8 delta) {
  for (int i = 3; i > 0; --i) history[i] = history[i - 1];
  history[0] = delta;
}

int SumDeltas(const i8 (&history)[4]) {
  // The sum is signed before abs, so turns back and forth cancel: 5, -5, 5, -5 counts as 0.
  return std::abs(history[0] + history[1] + history[2] + history[3]);
}

bool PositionTestRuns() {
  return CurrentScreen() == kFixturesPatchScreen && FixturePositionTest.active != 0;
}

// Every four units of trackball movement move the mouse pointer one cell.
void MovePointer(i16& accumulated, i16 delta, u16 event, u8 current, u8 limit) {
  // The remainder is carried to the next turn: 3 left over plus a delta of 6 makes 9, which is two
  // cells with 1 kept.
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
  // The history is filled before the mode checks, so it also holds turns made in mouse mode or the
  // position test.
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
  // One axis at a time is driven, to keep a slanted roll from moving both. The other takes over
  // once its last four turns outweigh the active one's: against 5, 5, 5, 5 (20), turns of 6 switch
  // at the fourth (24), not at the third (18).
  if (d.activeAxis != axis) {
    const int other = SumDeltas(yAxis ? d.deltasY : d.deltasX);
    const int active = SumDeltas(yAxis ? d.deltasX : d.deltasY);
    if (other <= active) return;
    d.activeAxis = axis;
  }
  // Slow turning appends its tokens with messages muted; the earlier mute state is put back
  // afterwards, not simply cleared.
  const bool quiet = SumDeltas(yAxis ? d.deltasY : d.deltasX) <= 64;
  const u8 muted = g_Messages.muted;
  if (quiet) g_Messages.muted = 1;
  AppendTokenValue(yAxis ? kTokenAttribute2Step : kTokenAttribute1Step, delta);
  g_Messages.muted = muted;
}

}  // namespace

void WheelEvent(u8 wheel, i8 delta) {
  switch (wheel) {
    case kWheel1:
    case kWheel2:
      // While the shape list is shown wheel 3 belongs to the shape editor, and wheels 1 and 2 do
      // nothing.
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
      // One key press is posted for each unit turned, without a release; a delta of 0 posts
      // nothing.
      for (int i = 0; i < std::abs(int{delta}); ++i) PostEvent(InputQueue, kKeyEventBase + key, 1);
      break;
    }
    case kWheelTrackballX:
    case kWheelTrackballY:
      TrackballEvent(wheel == kWheelTrackballY, delta);
      break;
    case kWheelLevel: {
      // Squaring speeds up fast turns and the factor restores the sign: 3 gives 9, -3 gives -9.
      // The extreme, -128, gives -16384, which still fits the i16 below.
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
  // Outside the check above, so the test screen is redrawn even while DMX input is disabled.
  if (CurrentScreen() == kDmxInTestScreen) Redraw(kRedrawDmxTest);
}

void ResetAnalogInputs() {
  for (BandState& band : g_Bands) band = BandState{};
}

}  // namespace dispatch

u8 SmFaderLevel() { return SmFaderPosition; }

void SyncGlobalFaders() {
  // The GM position written below is also the target of a running GM fade.
  SmTakeover[kTakeoverPositionOffset] = PanelAnalogPosition(kAnalogSm);
  ArmTakeover(SmTakeover, SmFaderPosition);
  GmTakeover[kTakeoverPositionOffset] = PanelAnalogPosition(kAnalogGm);
  ArmTakeover(GmTakeover, GrandMasterLevel);
  SxTakeover[kTakeoverPositionOffset] = PanelAnalogPosition(kAnalogSx);
  ArmTakeover(SxTakeover, SxLevel);
}

void RunDmxInTriggers(const u8* frame) {
  const u16 inputs = DmxInPermitted();
  for (u16 i = 0; i < inputs; ++i) {
    const u8 level = ScaleLevel(frame[i], DmxInSmLevel());
    // Two thresholds keep a wavering level from firing repeatedly: an input fires at 27 or more,
    // then has to fall below 12 before it can fire again. Levels from 12 to 26 change nothing.
    if (level < 12) {
      DmxInTriggers[i] = 1;
    } else if (level >= 27 && DmxInTriggers[i] != 0) {
      DmxInTriggers[i] = 0;
      // The first input runs macro 10, the second 20, and so on.
      const u16 macro = static_cast<u16>((i + 1) * 10);
      if (MacroExists(macro)) RunMacro(macro);
    }
  }
}

}  // namespace zn
