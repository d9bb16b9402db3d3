// The central event dispatcher: the one place where the console reacts to an event.
//
// The main loop, the modal loops and macro playback call DispatchEvent; it is re-entrant,
// since a handler may run a modal loop that dispatches further events, so everything kept
// here is consistent between events. The tick advances every timed process in a fixed
// order; keys go through the live key table of the current screen; faders, wheels, DMX
// input, time code, PC keys and the monitor mouse become actions or further events.
//
// Marks in bits 12-15 of a code choose the gates: 0x1000 remote controller or another
// console, 0x2000 external inputs, 0x8000 replayed by a macro; bit 14 means nothing.
#pragma once

#include "core/events.h"
#include "ui/console_calls.h"
#include "ui/screen_manager.h"

namespace zn {

// DispatchEvent itself is declared with the events (core/events.h).

// Presses of the same key (marks included) within this many ticks give value 2.
inline constexpr u8 kDoublePressTicks = 10;
inline constexpr u8 kHalfSecondTicks = 10;

// The PC keyboard's scan codes (event 0x0904), as the window thread posts them: the
// extended codes of the PC keyboard BIOS, so Alt and Shift/Ctrl function keys have codes
// of their own; Shift, Caps Lock and Ctrl are also given in the low byte of the code.
enum PcScanCode : u8 {
  kScanAltR = 0x13,
  kScanAltT = 0x14,
  kScanAltP = 0x19,
  kScanAltA = 0x1e,
  kScanAltS = 0x1f,
  kScanAltF = 0x21,
  kScanAltB = 0x30,
  kScanAltM = 0x32,
  kScanF1 = 0x3b,  // F1..F10: 0x3b..0x44
  kScanUp = 0x48,
  kScanPageUp = 0x49,
  kScanLeft = 0x4b,
  kScanRight = 0x4d,
  kScanEnd = 0x4f,
  kScanDown = 0x50,
  kScanPageDown = 0x51,
  kScanInsert = 0x52,
  kScanDelete = 0x53,
  kScanShiftF1 = 0x54,  // Shift-F1..F10: 0x54..0x5d
  kScanCtrlF1 = 0x5e,   // Ctrl-F1..F10: 0x5e..0x67
  kScanF11 = 0x85,
  kScanF12 = 0x86,
  kScanShiftF11 = 0x87,
  kScanShiftF12 = 0x88,
  kScanAltUp = 0x98,
  kScanAltDown = 0xa0,
};
// Modifier bits in the low byte of a PC-key code.
inline constexpr u8 kPcShiftHeld = 0x08;
inline constexpr u8 kPcCapsLockHeld = 0x10;
inline constexpr u8 kPcCtrlHeld = 0x20;

// The macro being recorded (its number in tenths), 0 none: live keys, flash keys and mouse
// clicks are appended to it as they are dispatched.
extern u16 MacroRecording;

// The levels the SM and GM faders control, with their take-over records (the fader must
// meet the level before it takes control again).
extern u8 GrandMasterLevel;
extern u8 SmFaderPosition;
extern u8 GmTakeover[2];
extern u8 SmTakeover[2];

struct DispatcherState {
  u16 LastKeyCode = 0;
  u8 DoublePressTimer = 0;
  u8 halfSecondTicks = 0;  // 0..9
  u8 halfSeconds = 0;      // 0..1
  u8 sweepTick = 0;        // 0..1: a held scroller sweeps on every second tick event
  // PC keyboard.
  u16 heldPcKey = 0;  // the console key code held while Caps Lock is down, 0 none
  u8 ctrlDigitArmed = 0;
  u8 ctrlFirstDigit = 0;
  // Trackball: the last four deltas of each axis, the active axis and what the mouse
  // pointer has accumulated.
  i8 deltasX[4] = {};
  i8 deltasY[4] = {};
  u8 activeAxis = 0;  // 0 none yet, 1 X, 2 Y
  i16 pointerX = 0;
  i16 pointerY = 0;
  // The mouse record as it was when the MOUSE key entered the mouse mode.
  MouseState savedMouse;
};
extern DispatcherState g_Dispatcher;

// Notified of every tick duty as it runs, with its name (none in the program); tests
// record the order.
using TickObserver = void (*)(const char* duty);
extern TickObserver g_TickObserver;

// Output screens visible: screen 0 or 1 current, or more than one monitor configured.
bool OutputVisible();

// The DMX input's macro triggers on a frame (macro-trigger input mode).
void RunDmxInTriggers(const u8* frame);

// Program-start state of everything above, the tick observer and the bank rows' states.
void ResetDispatcher();

}  // namespace zn
