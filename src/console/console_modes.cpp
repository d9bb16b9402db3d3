/*
 * Puts the console's temporary modes back to their resting state. ResetConsoleModes picks the
 * playback group, the output group or both by flag bits, and each group clears its state together
 * with the matching LED and posts events where the output or the screen must follow. Leaving mouse
 * mode is shared: EndMouseMode also restores the saved mouse state, while the output reset does
 * not.
 */
#include "console/console_modes.h"

#include "command/command_state.h"
#include "command/key_handlers.h"
#include "console/dispatcher.h"
#include "console/panel_link.h"
#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/key_leds.h"
#include "core/macros.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "engine/time_learn.h"
#include "ui/input_fields.h"
#include "ui/list_window.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

namespace {

void Redraw(u8 bits) { PostEventOr(RedrawQueue, kRedrawEvent, bits); }

// The LEDs lit in mouse mode, put out by the resets.
constexpr u8 kMouseModeLeds[] = {kMouseLed, kTrackballMouseLed};

// Whether the focus type's first channel-order entry (position 1) names an attribute, which
// is when the trackball drives attributes rather than the pointer.
bool FocusTypeStartsWithAttribute() {
  const u8 slot = FocusFixtureType();
  // The slot is checked first, so OrderEntry is not called for a slot outside the table.
  return slot < kFixtureTypeSlots && OrderEntry(slot, 1) < kOrderEmpty;
}

void LeaveMouseMode() {
  MouseMode = 0;
  for (const u8 led : kMouseModeLeds) SetKeyLed(led, kLedOff);
  // The trackball falls back to attributes when the focus type has one at position 1, and the LED
  // shows it.
  if (FocusTypeStartsWithAttribute()) SetKeyLed(kTrackballAttributeLed, kLedOn);
}

void ResetPlaybackModes() {
  LeaveBlind();
  MacroRecording = 0;
  SetKeyLed(kMacroRecordLed, kLedOff);
  TimeLearnActive = 0;
  SetKeyLed(kTimeLearnLed, kLedOff);
  TimeLearnState = kTimeLearnNone;
  if (CrossfaderWheelMode != 0) {
    // The rates are restored while the wheel mode is still set; the mode is cleared afterwards.
    RestoreCrossfaderRates();
    CrossfaderWheelMode = 0;
    Redraw(kRedrawCommandBand);
    PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
  }
  // 0x30 is passed under the same test that lights the attribute LED in LeaveMouseMode, which
  // keeps the flags and the LED in step.
  ChangeWheelModeFlags(0x0C, FocusTypeStartsWithAttribute() ? 0x30 : 0);
  SetKeyLed(kTrackballAxisLed, kLedOff);
  if (ListWindow.state != kListWindowClosed) CloseListWindow();
}

void ResetOutputModes() {
  if (AttributeDisplay.shown[0] >= kPaletteRowVariant) SelectAttributeFamily(0);
  // Flag and LED change first; the two posted events then carry the change to the shapes and the
  // mode update.
  if (BlackoutActive() != 0) {
    Store8(kSettingBlackoutActive, 0);
    SetKeyLed(kBlackoutLed, kLedOff);
    PostEventSet(InputQueue, kApplyShapesEvent, 0);
    PostEventSet(UpdateQueue, kModesUpdateEvent, 0);
  }
  if (SmOut() != 0) {
    // The SM fade of the tick brings the submaster back in from 0.
    Store8(kSmOutOffset, 0);
    Store8(kSmFadeActiveOffset, 1);
    SetKeyLed(kSmOutLed, kLedOff);
    PostEventSet(InputQueue, kRebuildMixEvent, 0);
    PostEventSet(UpdateQueue, kMasterUpdateEvent, 0);
  }
  SwitchCrossfadersOn();
  ResetSoloModes();
  ChangeWheelModeFlags(0x03 | 0xC0, 0);
  SetKeyLed(kTrackballLed, kLedOff);
  SetKeyLed(kTrackballPointerLed, kLedOff);
  ResetSelectionStepping();
  if (MouseMode != 0) LeaveMouseMode();
  Redraw(kRedrawCommandBand);
}

}  // namespace

void EndMouseMode() {
  if (MouseMode == 0) return;
  LeaveMouseMode();
  g_Mouse = g_Dispatcher.savedMouse;
  Redraw(kRedrawCommandBand);
}

void ReturnToBaseScreen() {
  const u8 saved = SavedScreen();
  if (CurrentScreen() != saved) SetScreen(saved, 0);
  // Asked again because SetScreen may leave another screen up; the modes are reset once the saved
  // screen is really showing, including when it was showing all along.
  if (CurrentScreen() == saved) ResetConsoleModes(1);
}

void ResetConsoleModes(u8 flags) {
  // The bits are independent: 3 resets both groups, playback first, and 0 does nothing.
  if (flags & 1) ResetPlaybackModes();
  if (flags & 2) ResetOutputModes();
}

}  // namespace zn
