// The PC's mouse and keyboard as the console's hands: clicks and drags on the panel picture
// become the panel's control frames, PC keys become the console's PC key events, clicks on
// the console monitor become monitor mouse events, and closing a window types the console's
// exit keys. Everything here runs on the window thread; the SDL layer translates its events
// into the small descriptions below and carries out the pointer and window moves it is
// asked for.
#pragma once

#include "frontend/panel_layout.h"
#include "platform/bytes.h"

namespace zn {

// The keys the console knows by scan code; every other key is kPcKeyOther (characters
// arrive separately as kPcInputChar input).
enum PcKeySym : u8 {
  kPcKeyOther,
  kPcKeyShift,
  kPcKeyCtrl,
  kPcKeyAlt,
  kPcKeyCapsLock,
  kPcKeyPause,
  kPcKeyBreak,  // Ctrl + Pause on most keyboards
  kPcKeyHome,
  kPcKeyEnd,
  kPcKeyPageUp,
  kPcKeyPageDown,
  kPcKeyLeft,
  kPcKeyUp,
  kPcKeyRight,
  kPcKeyDown,
  kPcKeyInsert,
  kPcKeyDelete,
  kPcKeyPad0,                     // ..kPcKeyPad9
  kPcKeyF1 = kPcKeyPad0 + 10,     // ..kPcKeyF12
  kPcKeyLetterA = kPcKeyF1 + 12,  // ..kPcKeyLetterZ
  kPcKeySymEnd = kPcKeyLetterA + 26,
};

// Modifier keys held at the time of the input (the Caps Lock key itself, not its lock).
inline constexpr u8 kPcModShift = 0x01;
inline constexpr u8 kPcModCapsLock = 0x02;
inline constexpr u8 kPcModCtrl = 0x04;
inline constexpr u8 kPcModAlt = 0x08;

enum PcInputKind : u8 { kPcInputKeyDown, kPcInputKeyUp, kPcInputChar };

struct PcKeyInput {
  PcInputKind kind = kPcInputKeyDown;
  u8 key = kPcKeyOther;  // PcKeySym, for key down and up
  u8 character = 0;      // for kPcInputChar: the character in the console's 8-bit set
  u8 modifiers = 0;      // kPcMod* bits after this input took effect
  bool repeat = false;   // the keyboard's own auto-repeat
};

enum PcKeyAction : u8 { kPcActionNone, kPcActionScreenshot };

// Posts the PC key events of one keyboard input; returns kPcActionScreenshot when the input
// asks for screenshots of all windows (Pause, Ctrl+Break).
PcKeyAction TranslatePcKey(const PcKeyInput& input);
// The scan code a key down posts (0: none). With Alt (or for F10) the system table is used.
u8 PcScanCodeFor(u8 key, u8 modifiers);

// The close request of any window: EXIT, MENU pressed, released, pressed, "9", "9".
void PostExitSequence();

// What the SDL layer must do after a panel mouse input.
struct PanelMouseResult {
  bool movePointer = false;  // to (pointerX, pointerY), picture pixels
  i32 pointerX = 0;
  i32 pointerY = 0;
  bool moveWindow = false;  // to (windowX, windowY), screen pixels
  i32 windowX = 0;
  i32 windowY = 0;
  bool closeRequest = false;
};

inline constexpr u8 kNoPanelKey = 98;
inline constexpr u8 kNoFlashKey = 48;
inline constexpr u8 kNoSpecialFader = 5;
inline constexpr u8 kNoMasterFader = 48;
inline constexpr u8 kNoEncoder = 5;
inline constexpr u32 kWindowDragDelayMs = 500;

struct EncoderTurn {
  PanelPoint dot;
  double angle = 0;        // radians, y upwards
  double accumulated = 0;  // counts not yet sent
};

struct PanelInputState {
  u8 masters = 48;  // the layout in use: 24 or 48
  u8 pressedKey = kNoPanelKey;
  u8 secondKey = kNoPanelKey;
  u8 pressedFlash = kNoFlashKey;
  u8 secondFlash = kNoFlashKey;
  u8 draggedSpecial = kNoSpecialFader;
  u8 linkedSpecial = kNoSpecialFader;
  u8 draggedMaster = kNoMasterFader;
  u8 linkedMaster = kNoMasterFader;
  u8 draggedEncoder = kNoEncoder;
  bool trackballDrag = false;
  bool wheelDrag = false;
  bool ctrlLink = false;
  bool captured = false;
  i32 windowX = 0;
  i32 windowY = 0;
  i32 pressX = 0;
  i32 pressY = 0;
  u32 pressMs = 0;
  EncoderTurn encoders[kPanelEncoderCount];
  PanelPoint trackballDot;
  PanelPoint trackballLast;
  i32 wheelMark = 0;
  i32 wheelLastY = 0;
  u8 modifierBits = 0;  // KeyModifierState: 0x08 Shift, 0x10 Caps Lock held, 0x20 Ctrl
};
extern PanelInputState g_PanelInput;

// The panel layout follows the console's master count (24 or 48; anything else is 24).
void SetPanelInputMasters(u8 masterCount);
// Left button on the panel picture at (x, y); the window's screen position and the time in
// milliseconds are those of the input.
PanelMouseResult PanelMouseDown(i32 x, i32 y, i32 windowX, i32 windowY, u32 nowMs);
PanelMouseResult PanelMouseMove(i32 x, i32 y, u32 nowMs);
void PanelMouseUp();
// An activation change; `ownWindow` when the other window is one of the program's.
void ReleasePanelControls(bool ownWindow);

// The monitor window of text screen 1: (x, y) in its client pixels, drawn `scale` times
// larger than the 8 x 11 cells.
struct MonitorMouseState {
  u8 column = 255;  // last sent
  u8 row = 255;
  u8 buttons = 0;  // 1 left, 2 right
};
extern MonitorMouseState g_MonitorMouse;
void MonitorMouseMove(i32 x, i32 y, i32 scale);
void MonitorMouseButton(u8 button, bool down);  // button 1 left, 2 right

// Program-start state of the panel and monitor input.
void ResetInputMap();

}  // namespace zn
