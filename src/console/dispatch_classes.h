// The dispatcher's event classes, each in a file of its own, and what they share. The
// dispatch table itself, which class goes where through which gate, is DispatchEvent's
// (console/dispatcher.cpp); nothing outside the dispatcher calls these.
//   console/dispatch_tick.cpp    the tick and its duties
//   console/dispatch_keys.cpp    console keys, flash keys, the PC keyboard, the monitor mouse
//   console/dispatch_analog.cpp  analog inputs (faders, SM, GM, sound bands), wheels and the
//                                trackball, DMX input
// The remote controllers' hot spots are console/hot_spots.cpp, the output class the
// engine's and the update class the redraw pass's.
#pragma once

#include "console/dispatcher.h"
#include "console/hot_spots.h"
#include "core/events.h"
#include "platform/bytes.h"

namespace zn::dispatch {

inline constexpr u16 kMarkMask = 0xf000;
// Time learning has not taken a time yet while its state is below this.
inline constexpr u8 kLearnNothingYet = 52;

// Tells the tick observer (tests) which duty runs.
inline void Note(const char* duty) {
  if (g_TickObserver != nullptr) g_TickObserver(duty);
}
inline void Redraw(u8 bits) { PostEventOr(RedrawQueue, kRedrawEvent, bits); }
// The panel's own inputs pass while no remote controller holds control.
inline u8 RemoteGateOpen() { return RemoteControlActive == 0; }

// kTickClass: one tick event of n periods.
void Tick(u8 n);
// kKeyClass: a console key; `plain` without marks, `external` from an external input.
void KeyEvent(u16 code, u8 value, bool plain, bool external);
// kFlashClass: the flash key of master m.
void FlashEvent(u8 m, u8 value);
// kPcKeyboardClass: a PC key.
void PcKeyEvent(u16 code, u8 value);
// kMouseClass: the monitor mouse; `replay` from a macro.
void MouseEvent(u8 index, u8 value, bool replay);
// kAnalogClass: an analog input at its new position.
void AnalogEvent(u8 input, u8 value);
// kWheelClass: a wheel (3 and 4 the trackball's axes) turned by delta.
void WheelEvent(u8 wheel, i8 delta);
// kDmxInputClass: a DMX input frame arrived.
void DmxInputEvent();
// The SM level change of the DMX input reaches the output by the DMX input's mode.
void PostDmxInSmChange();
// Program-start state of the sound bands.
void ResetAnalogInputs();

}  // namespace zn::dispatch
