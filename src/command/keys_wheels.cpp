// The wheel keys: R1..R3, the previous and next parameter keys, ▲▲ and ▼▼, WHEEL, FINE,
// FANoUT, TB and RATE, and the default wheel hooks. They move the wheel page of the focus
// fixture type (engine/wheel_page.h); the turns themselves become command tokens.
#include "command/command_line.h"
#include "command/command_state.h"
#include "command/key_handlers.h"
#include "command/wheel_page.h"
#include "core/events.h"
#include "core/fixture_types.h"
#include "core/key_leds.h"
#include "core/keys.h"
#include "core/settings.h"
#include "core/tokens.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "screens/screen_services.h"
#include "ui/engine_calls.h"
#include "ui/console_calls.h"
#include "ui/list_window.h"
#include "ui/redraw.h"

namespace zn {

namespace {

// The rate classes run from 0 to 4, and a lower class is faster. StepRateClass stops at both ends.
constexpr u8 kRateClassCut = 0;
constexpr u8 kRateClassStop = 4;

void RedrawWheelPage() {
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

// The comparison with >= also takes in states numbered above kListWindowActive, not just that one.
bool ShapeListWindowActive() {
  return ListWindow.state >= kListWindowActive && ListWindow.kind == kListShapes;
}

// The type whose parameters the wheel keys move; none while wheel 1 drives the crossfader
// rate.
u8 WheelKeyType() {
  if (CrossfaderWheelMode != 0) return kNoFocusTypeSlot;
  const u8 type = FocusFixtureType();
  // Every out-of-range type becomes kNoFocusTypeSlot, so callers need only one comparison before
  // they use the type as an index.
  return type < kFixtureTypeSlots ? type : kNoFocusTypeSlot;
}

// Picks the parameter under one of the three wheels (0 to 2) by moving WheelPage.page. How the
// page is found depends on whether the type has palette wheels and, if not, on whether the basic
// page is showing.
void WheelParamKey(u8 wheel, u8 value) {
  if (!Pressed(value)) return;
  const u8 type = WheelKeyType();
  if (type == kNoFocusTypeSlot) return;
  WheelPageRecord& w = WheelPage;
  const u32 mode = TypeWheelMode(type);
  if (!PaletteWheels(type)) {
    // The basic page covers positions 0 to 2; otherwise the three wheels start at the type's wheel
    // mode. With mode 6, wheel 1 means position 7.
    const u32 p = w.basicPage != 0 ? wheel : mode + wheel;
    // An empty position is refused, and pressing the key of the current position leaves
    // attributeSelected as it is.
    if (p != w.page && WheelOrderEntry(type, p) < kOrderEmpty) {
      w.page = static_cast<u8>(p);
      w.attributeSelected = 0;
    }
  } else if (w.page < kPaletteWheelPage) {
    // Coming from a parameter page, the key enters the palette pages at the bank the type's mode
    // names.
    w.page = static_cast<u8>(mode + wheel);
  } else {
    // Integer division keeps the bank of three and changes only the place in it: at offset 4,
    // wheel 2 gives 3 * (4 / 3) + 2 = 5.
    w.page = static_cast<u8>(kPaletteWheelPage + 3 * ((w.page - kPaletteWheelPage) / 3) + wheel);
  }
  RedrawWheelPage();
}

// The palette wheels' page moves by one family; every type follows with its bank of three.
void StepPaletteWheelPage(u8 type, bool up) {
  WheelPageRecord& w = WheelPage;
  if (w.page < kPaletteWheelPage) {
    // The first step from a parameter page only enters the palette pages, in either direction.
    // Later steps move by one and stop at the first and last page without wrapping.
    w.page = TypeWheelMode(type);
  } else if (up ? w.page < kLastPaletteWheelPage : w.page > kPaletteWheelPage) {
    w.page = static_cast<u8>(up ? w.page + 1 : w.page - 1);
  }
  // The mode is set from the page just reached, so this must follow the step. It names the start
  // of a bank, not the page itself.
  SetEveryTypeWheelMode(w.page >= kPaletteWheelSecondGroup ? kPaletteWheelSecondGroup
                                                           : kPaletteWheelPage);
}

// A usable parameter position of the type for the previous and next parameter keys.
bool ParameterPosition(u8 type, i32 p) { return WheelPositionUsable(type, static_cast<u32>(p)); }

// Target 0 steps crossfader 0 alone and target 1 crossfader 1 alone. Any other target reads the
// class of crossfader 0 and gives the result to both, so they end up equal even if they differed
// before.
void StepRateClass(bool faster) {
  const u8 target = CrossfaderWheelTarget;
  u8 rate = GetCrossfaderRateClass(target == 1 ? 1 : 0);
  if (faster && rate > kRateClassCut) --rate;
  if (!faster && rate < kRateClassStop) ++rate;
  if (target != 1) SetCrossfaderRatePreset(0, rate);
  if (target != 0) SetCrossfaderRatePreset(1, rate);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

void StepKey(u8 value, bool up) {
  // This comes before the Pressed test, so the shape list's step functions receive releases too.
  if (ShapeListWindowActive()) return up ? StepShapeParamUp(value) : StepShapeParamDown(value);
  if (!Pressed(value)) return;
  if (CrossfaderWheelMode != 0) return StepRateClass(up);
  // Without a focus type, or on position 0 outside the basic page, the keys type a signed level
  // step. On other positions they type a step token without a value.
  if (FocusFixtureType() >= kFixtureTypeSlots ||
      (WheelPage.basicPage == 0 && WheelPage.page == 0)) {
    const i16 step = static_cast<i16>(LevelStep());
    return AppendTokenValue(kTokenPercentStep, up ? step : static_cast<i16>(-step));
  }
  AppendToken(up ? kTokenStepUp : kTokenStepDown);
}

// The three-state keys: off, on (LED lit), the second mode (LED blinking), off again.
void CycleModeKey(u8 value, u8 bits, u8 first, u8 second, u8 led) {
  if (!Pressed(value)) return;
  const u8 now = WheelModeFlags & bits;
  // Anything but off or the first mode goes to off, so the third press always ends the cycle. The
  // LED below is set from the same value and cannot disagree with it.
  const u8 next = now == 0 ? first : (now == first ? second : 0);
  ChangeWheelModeFlags(bits, next);
  SetKeyLed(led, next == 0 ? kLedOff : (next == first ? kLedOn : kLedBlink));
}

}  // namespace

void WheelParamKey1(u8 value) { WheelParamKey(0, value); }
void WheelParamKey2(u8 value) { WheelParamKey(1, value); }
void WheelParamKey3(u8 value) { WheelParamKey(2, value); }

void PrevParamKey(u8 value) {
  if (!Pressed(value) || ShapeListWindowActive()) return;
  const u8 type = WheelKeyType();
  if (type == kNoFocusTypeSlot) return;
  WheelPageRecord& w = WheelPage;
  if (PaletteWheels(type)) {
    StepPaletteWheelPage(type, false);
  } else {
    const u8 mode = TypeWheelMode(type);
    // The index is signed so that the search can run below 0 and end. If no lower position is
    // usable, page and mode stay as they are.
    for (i32 p = i32{w.page} - 1; p >= 0; --p) {
      if (!ParameterPosition(type, p)) continue;
      w.page = static_cast<u8>(p);
      // The bank follows when the new position lies below it, three positions at a time and never
      // under 3: mode 9 becomes 6, while modes 6 and 3 both give 3.
      if (p < mode) SetTypeWheelMode(type, mode <= 6 ? 3 : static_cast<u8>(mode - 3));
      w.attributeSelected = 0;
      break;
    }
    // Positions 0 to 2 belong to the basic page, so the flag is derived again from the page, even
    // when the search found nothing.
    w.basicPage = w.page < 3 ? 1 : 0;
  }
  RedrawWheelPage();
}

void NextParamKey(u8 value) {
  if (!Pressed(value) || ShapeListWindowActive()) return;
  const u8 type = WheelKeyType();
  if (type == kNoFocusTypeSlot) return;
  WheelPageRecord& w = WheelPage;
  if (PaletteWheels(type)) {
    StepPaletteWheelPage(type, true);
  } else {
    const u8 mode = TypeWheelMode(type);
    // From position 0 to 2 outside the basic page the search jumps to the current bank. With page
    // 1 and mode 6 it starts at 6, but at 2 if the basic page is showing.
    const i32 start = w.page > 2 || w.basicPage != 0 ? w.page + 1 : mode;
    for (i32 p = start; p < kWheelPositions; ++p) {
      if (!ParameterPosition(type, p)) continue;
      w.page = static_cast<u8>(p);
      // Moving past the third wheel shifts the bank by three: with mode 3, position 6 makes the
      // mode 6.
      if (p >= mode + 3) SetTypeWheelMode(type, static_cast<u8>(mode + 3));
      w.attributeSelected = 0;
      break;
    }
    w.basicPage = w.page < 3 ? 1 : 0;
  }
  RedrawWheelPage();
}

void StepUpKey(u8 value) { StepKey(value, true); }
void StepDownKey(u8 value) { StepKey(value, false); }

void FineKey(u8 value) { CycleModeKey(value, kWheelResolution, kWheelFine, kWheelCoarse, kTrackballLed); }

void FanOutKey(u8 value) {
  // CycleModeKey ignores releases itself, but RestartPanTiltWheels must not run on one, so the
  // test is needed here as well.
  if (!Pressed(value)) return;
  CycleModeKey(value, kWheelFanOut, kWheelFanOutLinear, kWheelFanOutCentre, kTrackballPointerLed);
  RestartPanTiltWheels();
}

void TrackballKey(u8 value) {
  if (!Pressed(value)) return;
  // While mouse mode is on, the press only ends it; the trackball modes do not advance.
  if (MouseModeOn()) return EndMouseMode();
  // The axes flag is cleared before the cycle and set again only when the trackball modes come
  // round to off and the focus type has a position parameter.
  ChangeWheelModeFlags(kWheelAxes, 0);
  CycleModeKey(value, kWheelTrackballModes, kWheelTrackball1, kWheelTrackball2, kTrackballAxisLed);
  if ((WheelModeFlags & kWheelTrackballModes) != 0) return;
  const u8 type = FocusFixtureType();
  if (type < kFixtureTypeSlots && TypeHasPositionParameter(type)) ChangeWheelModeFlags(0, kWheelAxes);
}

void RateKey(u8 value) {
  if (!Pressed(value)) return;
  // While this mode is on, WheelKeyType reports no type, so the parameter keys do nothing and the
  // step keys change the rate class. The target goes back to crossfader 0 on switching either way.
  CrossfaderWheelMode = CrossfaderWheelMode != 0 ? 0 : 1;
  CrossfaderWheelTarget = 0;
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawCommandBand);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

void WheelKey(u8 value) {
  if (SecondPress(value)) return AppendToken(kTokenWheel);
  const bool focus = FocusFixtureType() < kFixtureTypeSlots;
  if (Pressed(value) && focus) return StartWheelSteps();
  // Reached on release, and also on a first press without a focus type. A second-level press
  // returns earlier and leaves the finishing to its release.
  FinishWheelSteps();
}

// The wheels turn as value tokens of the command line; in the crossfader wheel mode wheel 1
// drives the target crossfader's rate and the other two do nothing.
void TurnWheel1(i16 turns) {
  if (CrossfaderWheelMode != 0) {
    // Turning the wheel always takes crossfader 0 as target, whatever was chosen before.
    CrossfaderWheelTarget = 0;
    return TurnCrossfaderWheel(turns);
  }
  AppendTokenValue(kTokenWheel1Turn, turns);
  // The popup is selected from the command line, so the turn must be appended first.
  SelectPopupFromCommandLine();
}
void TurnWheel2(i16 turns) {
  if (CrossfaderWheelMode != 0) return;
  // The turn tokens of the three wheels must stay consecutive codes, as wheels 2 and 3 are reached
  // by adding 1 and 2.
  AppendTokenValue(kTokenWheel1Turn + 1, turns);
  SelectPopupFromCommandLine();
}
void TurnWheel3(i16 turns) {
  if (CrossfaderWheelMode != 0) return;
  AppendTokenValue(kTokenWheel1Turn + 2, turns);
  SelectPopupFromCommandLine();
}

}  // namespace zn
