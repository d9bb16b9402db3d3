/*
 * Turns mouse and keyboard input into panel control frames and console events. A press on the
 * panel picture is hit-tested and recorded in g_PanelInput as a held key or a drag; later moves
 * read that record to choose the fader, encoder, trackball or wheel message to send, and a release
 * undoes it. PC keys become scan, control or character events carrying the modifier bits kept in
 * the same state. Ctrl lets one control be held or linked while another is used, until Ctrl goes
 * up. Monitor mouse input has its own state, g_MonitorMouse, and posts changes of cell and
 * buttons.
 */
#include "frontend/input_map.h"

#include <cmath>
#include <numbers>

#include "command/key_handlers.h"
#include "console/dispatcher.h"
#include "core/events.h"
#include "frontend/panel_side.h"
#include "network/network.h"
#include "platform/window_link.h"

namespace zn {

namespace {
PanelInputState InitialPanelInput();
}  // namespace

// Built by a function because a default PanelInputState has encoder angles of 0 and dots not yet
// placed for the layout.
PanelInputState g_PanelInput = InitialPanelInput();
MonitorMouseState g_MonitorMouse;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr u8 kTrackballXInput = kWheelTrackballX;
constexpr u8 kTrackballYInput = kWheelTrackballY;
constexpr u8 kLevelWheelInput = kWheelLevel;
// Fader messages number the masters from here, above the special faders: master 47 goes out as 55.
constexpr u8 kMasterFaderInputBase = 8;
constexpr i32 kTrackballDotReach = 24;
// Far smaller than one count, so it absorbs floating-point error without swallowing a real part of
// a turn.
constexpr double kCountSnap = 1e-9;
constexpr i32 kKnobGrabX = 8;
constexpr i32 kKnobGrabY = 15;
constexpr u32 kMonitorColumns = 80;
constexpr u32 kMonitorRows = 36;
constexpr i32 kMonitorCellWidth = 8;
constexpr i32 kMonitorCellHeight = 11;

// Ctrl + numeric pad 0..9, as the PC BIOS reports them.
constexpr u8 kCtrlPadScan[10] = {0x92, 0x75, 0x91, 0x76, 0x73, 0x8f, 0x74, 0x77, 0x8d, 0x84};

struct AltLetter {
  char letter;
  u8 scan;
};
constexpr AltLetter kAltLetters[] = {
    {'A', kScanAltA}, {'B', kScanAltB}, {'F', kScanAltF}, {'M', kScanAltM},
    {'P', kScanAltP}, {'R', kScanAltR}, {'S', kScanAltS}, {'T', kScanAltT},
};
constexpr u8 kScanAltLeft = 0x9b;
constexpr u8 kScanAltRight = 0x9d;
constexpr u8 kScanF10 = kScanF1 + 9;

// Alt has no bit here, so pressing Alt alone posts no modifier event.
u8 ModifierBits(u8 modifiers) {
  u8 bits = 0;
  if ((modifiers & kPcModShift) != 0) bits |= kPcShiftHeld;
  if ((modifiers & kPcModCapsLock) != 0) bits |= kPcCapsLockHeld;
  if ((modifiers & kPcModCtrl) != 0) bits |= kPcCtrlHeld;
  return bits;
}

// F10 has a code only without Alt; the other keys here have one only with it. An Alt letter absent
// from kAltLetters gives 0, which posts nothing.
u8 SystemScanCode(u8 key, bool alt) {
  if (key == kPcKeyF1 + 9) return alt ? 0 : kScanF10;
  if (!alt) return 0;
  switch (key) {
    case kPcKeyLeft:
      return kScanAltLeft;
    case kPcKeyUp:
      return kScanAltUp;
    case kPcKeyRight:
      return kScanAltRight;
    case kPcKeyDown:
      return kScanAltDown;
    default:
      break;
  }
  if (key >= kPcKeyLetterA && key < kPcKeySymEnd) {
    const char letter = static_cast<char>('A' + (key - kPcKeyLetterA));
    for (const AltLetter& a : kAltLetters) {
      if (a.letter == letter) return a.scan;
    }
  }
  return 0;
}

u8 PlainScanCode(u8 key, bool shift, bool ctrl) {
  switch (key) {
    case kPcKeyPageUp:
      return kScanPageUp;
    case kPcKeyPageDown:
      return kScanPageDown;
    case kPcKeyEnd:
      return kScanEnd;
    case kPcKeyLeft:
      return kScanLeft;
    case kPcKeyUp:
      return kScanUp;
    case kPcKeyRight:
      return kScanRight;
    case kPcKeyDown:
      return kScanDown;
    case kPcKeyInsert:
      return kScanInsert;
    case kPcKeyDelete:
      return kScanDelete;
    default:
      break;
  }
  if (key >= kPcKeyPad0 && key < kPcKeyPad0 + 10) {
    return ctrl ? kCtrlPadScan[key - kPcKeyPad0] : 0;  // plain digits come as characters
  }
  if (key >= kPcKeyF1 && key < kPcKeyF1 + 12) {
    const u8 f = static_cast<u8>(key - kPcKeyF1);  // 0 for F1
    // Ctrl changes only F1 to F4 and wins over Shift there; from F5 on it is ignored. Shift+F3 has
    // f = 2 and gives kScanShiftF1 + 2.
    if (f < 4 && ctrl) return static_cast<u8>(kScanCtrlF1 + f);
    if (f < 9) return static_cast<u8>((shift ? kScanShiftF1 : kScanF1) + f);
    if (f == 10) return shift ? kScanShiftF11 : kScanF11;
    if (f == 11) return shift ? kScanShiftF12 : kScanF12;
  }
  return 0;
}

// The modifier bits are merged into the event code itself, leaving the value free for the scan
// code or character. A base code must therefore keep those bits clear.
void PostPcEvent(u16 base, u8 value) {
  PostPanelEvent(static_cast<u16>(base | g_PanelInput.modifierBits), value, 0);
}

// A change of Shift, Caps Lock or Ctrl tells the console the new modifier bits.
void UpdateModifiers(u8 modifiers) {
  const u8 bits = ModifierBits(modifiers);
  if (bits == g_PanelInput.modifierBits) return;
  // Stored before posting, because PostPcEvent reads the bits from here. Scan value 0 marks a pure
  // modifier change: TranslatePcKey never posts a key whose scan code is 0.
  g_PanelInput.modifierBits = bits;
  PostPcEvent(kPcScanEvent, 0);
}

// The sentinel makes this safe to repeat: a press gets one release frame, and a second call sends
// nothing.
void ReleaseHeldPanelKey(u8& key) {
  if (key == kNoPanelKey) return;
  SendPanelKeyMessage(key, 0);
  key = kNoPanelKey;
}

void ReleaseFlash(u8& master) {
  if (master == kNoFlashKey) return;
  SendPanelKeyMessage(static_cast<u8>(kFirstFlashKeyCode + master), 0);
  master = kNoFlashKey;
}

// Lets go of what was pressed or linked under Ctrl. The control under the mouse button itself
// stays held until PanelMouseUp.
void EndCtrlLink() {
  PanelInputState& s = g_PanelInput;
  s.ctrlLink = false;
  ReleaseHeldPanelKey(s.secondKey);
  ReleaseFlash(s.secondFlash);
  s.linkedSpecial = kNoSpecialFader;
  s.linkedMaster = kNoMasterFader;
}

void EndDrags() {
  PanelInputState& s = g_PanelInput;
  s.draggedSpecial = kNoSpecialFader;
  s.draggedMaster = kNoMasterFader;
  s.draggedEncoder = kNoEncoder;
  s.trackballDrag = false;
  s.wheelDrag = false;
}

// Each level is loaded on its own, so the copy is not one consistent moment if the other thread
// writes meanwhile. Hit tests and knob positions need no more than that.
PanelFaderLevels CurrentFaderLevels() {
  PanelFaderLevels levels;
  for (u32 f = 0; f < kSpecialFaderCount; ++f) {
    levels.special[f] = g_PanelSide.analog[f].load(std::memory_order_relaxed);
  }
  for (u32 m = 0; m < kPanelMaxMasters; ++m) {
    levels.masters[m] = g_PanelSide.faders[m].load(std::memory_order_relaxed);
  }
  return levels;
}

void PointerTo(PanelMouseResult& r, i32 x, i32 y) {
  r.movePointer = true;
  r.pointerX = x;
  r.pointerY = y;
}

// Moves the pointer onto the knob at its present level, so the drag starts from there and not from
// where the click landed. A knob at (100, 200) puts the pointer at (108, 215).
void GrabFaderKnob(PanelMouseResult& r, const FaderSlot& slot, u8 level) {
  const PanelRect knob = FaderKnobRect(slot, level);
  PointerTo(r, knob.left + kKnobGrabX, knob.top + kKnobGrabY);
}

// Keys, flash keys and fader knobs; true when one was hit.
bool PressButton(const PanelHit& hit, PanelMouseResult& r) {
  PanelInputState& s = g_PanelInput;
  const PanelFaderLevels levels = CurrentFaderLevels();
  // With the link armed, a key goes into the second slot and survives the mouse release, while a
  // fader is only remembered as a follower and does not start a drag.
  const bool link = s.ctrlLink;
  switch (hit.kind) {
    case kHitKey:
      (link ? s.secondKey : s.pressedKey) = hit.index;
      SendPanelKeyMessage(hit.index, 1);
      break;
    case kHitFlashKey:
      (link ? s.secondFlash : s.pressedFlash) = hit.index;
      SendPanelKeyMessage(static_cast<u8>(kFirstFlashKeyCode + hit.index), 1);
      break;
    case kHitSpecialFader:
      if (link) {
        s.linkedSpecial = hit.index;
      } else {
        s.draggedSpecial = hit.index;
        GrabFaderKnob(r, SpecialFaderSlot(s.masters, hit.index), levels.special[hit.index]);
      }
      break;
    case kHitMasterFader:
      if (link) {
        s.linkedMaster = hit.index;
      } else {
        s.draggedMaster = hit.index;
        GrabFaderKnob(r, MasterFaderSlot(s.masters, hit.index), levels.masters[hit.index]);
      }
      break;
    default:
      return false;
  }
  // One Ctrl press arms one hit. The next click is then an ordinary one, which can drag a fader
  // while the linked one follows. A miss returns earlier and leaves the link armed.
  s.ctrlLink = false;
  return true;
}

void StartDrag(const PanelHit& hit, PanelMouseResult& r) {
  PanelInputState& s = g_PanelInput;
  switch (hit.kind) {
    case kHitEncoder: {
      s.draggedEncoder = hit.index;
      const PanelPoint dot = s.encoders[hit.index].dot;
      PointerTo(r, dot.x, dot.y);
      break;
    }
    case kHitTrackball: {
      const PanelPoint c = TrackballCentre(s.masters);
      // Dot, last position and pointer all start at the centre, so the jump of the pointer is not
      // counted as trackball movement.
      s.trackballDot = c;
      s.trackballLast = c;
      s.trackballDrag = true;
      PointerTo(r, c.x, c.y);
      break;
    }
    case kHitLevelWheel: {
      const PanelRect w = LevelWheelRect(s.masters);
      const i32 middle = (w.top + w.bottom) / 2;
      s.wheelMark = middle;
      s.wheelLastY = middle;
      s.wheelDrag = true;
      PointerTo(r, (w.left + w.right) / 2, middle);
      break;
    }
    case kHitCloseBox:
      r.closeRequest = true;
      break;
    default:
      break;
  }
}

// Needs a dragged fader; the caller checks that. A follower gets the same level, but only within
// its own kind: a special fader never drives a linked master, nor the reverse.
void DragFader(i32 y) {
  PanelInputState& s = g_PanelInput;
  if (s.draggedSpecial < kSpecialFaderCount) {
    const u8 level = FaderLevelAt(SpecialFaderSlot(s.masters, s.draggedSpecial), y);
    SendFaderMessage(s.draggedSpecial, level);
    if (s.linkedSpecial < kSpecialFaderCount) SendFaderMessage(s.linkedSpecial, level);
    return;
  }
  const u8 level = FaderLevelAt(MasterFaderSlot(s.masters, s.draggedMaster), y);
  SendFaderMessage(static_cast<u8>(kMasterFaderInputBase + s.draggedMaster), level);
  if (s.linkedMaster < kPanelMaxMasters) {
    SendFaderMessage(static_cast<u8>(kMasterFaderInputBase + s.linkedMaster), level);
  }
}

// The angle of a mouse offset, y growing downwards on screen, as [0, 2 pi) with up at pi/2.
double MouseAngle(i32 dx, i32 dy) {
  double a = std::atan2(static_cast<double>(-dy), static_cast<double>(dx));
  if (a < 0) a += kTwoPi;
  return a;
}

// Clockwise is positive. From straight up (pi/2) to the right (0) the step is pi/2, which at 64
// counts a turn sends 16. At the exact centre there is no angle, so nothing changes.
void TurnEncoder(i32 x, i32 y) {
  PanelInputState& s = g_PanelInput;
  const u8 e = s.draggedEncoder;
  const PanelPoint c = EncoderCentre(s.masters, e);
  const i32 dx = x - c.x;
  const i32 dy = y - c.y;
  if (dx == 0 && dy == 0) return;
  EncoderTurn& turn = s.encoders[e];
  const double distance = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  turn.dot = {c.x + static_cast<i32>(dx * kEncoderDotRadius / distance),
              c.y + static_cast<i32>(dy * kEncoderDotRadius / distance)};
  const double next = MouseAngle(dx, dy);
  // The shorter way round between the two angles, so that crossing the positive x axis
  // never counts as almost a full turn back, however far the mouse jumped.
  double step = turn.angle - next;
  // Going from angle 0.1 to 6.18 gives -6.08, which becomes about 0.2: a small clockwise step
  // across the axis.
  if (step > std::numbers::pi) step -= kTwoPi;
  if (step <= -std::numbers::pi) step += kTwoPi;
  turn.accumulated += step * EncoderCountsPerTurn(e) / kTwoPi;
  // A whole number of counts must not be lost to rounding: a full turn is exactly 64.
  double whole = std::trunc(turn.accumulated);
  const double nearest = std::round(turn.accumulated);
  // Truncation alone would turn 15.9999999999 into 15 and hold back a count. The fraction left
  // after subtracting stays for the next move, so slow turns still add up.
  if (std::fabs(turn.accumulated - nearest) < kCountSnap) whole = nearest;
  turn.accumulated -= whole;
  turn.angle = next;
  SendEncoderMessage(e, static_cast<i8>(static_cast<u8>(static_cast<i32>(whole) & 0xff)));
}

// Keeps the low eight bits as a signed value: -1 stays -1, while 200 wraps to -56.
i8 LowByte(i32 v) { return static_cast<i8>(static_cast<u8>(v & 0xff)); }

void MoveTrackball(i32 x, i32 y) {
  PanelInputState& s = g_PanelInput;
  SendEncoderMessage(kTrackballXInput, LowByte(x - s.trackballLast.x));
  // Screen y grows downwards, so the difference is reversed to make upward movement positive.
  SendEncoderMessage(kTrackballYInput, LowByte(s.trackballLast.y - y));
  s.trackballLast = {x, y};
  const PanelPoint c = TrackballCentre(s.masters);
  const i32 dx = x - c.x;
  const i32 dy = y - c.y;
  const double distance = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  if (distance < 1.0) {
    s.trackballDot = c;
    return;
  }
  // The dot wraps back to the centre every 24 pixels, which looks like rolling. With the mouse 30
  // pixels to the right, reach is 6 and the dot sits 6 pixels right of the centre.
  const double reach = std::fmod(distance, static_cast<double>(kTrackballDotReach));
  s.trackballDot = {c.x + static_cast<i32>(dx * reach / distance),
                    c.y + static_cast<i32>(dy * reach / distance)};
}

void MoveLevelWheel(i32 y) {
  PanelInputState& s = g_PanelInput;
  SendEncoderMessage(kLevelWheelInput, LowByte(s.wheelLastY - y));
  s.wheelLastY = y;
  const PanelRect w = LevelWheelRect(s.masters);
  const i32 middle = (w.top + w.bottom) / 2;
  const i32 half = (w.bottom - w.top) / 2;
  // The mark wraps within its half of the wheel. With middle 100 and half 40, y = 150 puts it at
  // 110 and y = 50 at 90.
  s.wheelMark = y < middle ? middle - (middle - y) % half : middle + (y - middle) % half;
}

// Rounds towards minus infinity for positive b: -1 / 8 gives -1, where plain division would give
// 0.
i32 FloorDiv(i32 a, i32 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The dot and the angle must agree, both straight up, or the first turn would be measured from the
// wrong place. Any unsent fraction of a count is dropped.
void ResetEncoders(PanelInputState& s) {
  for (u32 e = 0; e < kPanelEncoderCount; ++e) {
    const PanelPoint c = EncoderCentre(s.masters, e);
    s.encoders[e] = {{c.x, c.y - kEncoderDotRadius}, std::numbers::pi / 2, 0.0};
  }
}

PanelInputState InitialPanelInput() {
  PanelInputState s;
  ResetEncoders(s);
  return s;
}

}  // namespace

u8 PcScanCodeFor(u8 key, u8 modifiers) {
  const bool alt = (modifiers & kPcModAlt) != 0;
  if (alt || key == kPcKeyF1 + 9) return SystemScanCode(key, alt);
  return PlainScanCode(key, (modifiers & kPcModShift) != 0, (modifiers & kPcModCtrl) != 0);
}

PcKeyAction TranslatePcKey(const PcKeyInput& input) {
  // Comes before the repeat check and the key itself, so that even a repeated input updates the
  // bits and the event posted below carries the current ones.
  UpdateModifiers(input.modifiers);
  // Held keys must not reach the console as new presses.
  if (input.repeat) return kPcActionNone;
  switch (input.kind) {
    case kPcInputKeyDown: {
      // Auto-repeat has already been dropped, so holding Ctrl does not arm the link again after a
      // click has used it.
      if (input.key == kPcKeyCtrl) g_PanelInput.ctrlLink = true;
      if (input.key == kPcKeyPause || input.key == kPcKeyBreak) return kPcActionScreenshot;
      const u8 scan = PcScanCodeFor(input.key, input.modifiers);
      if (scan != 0) PostPcEvent(kPcScanEvent, scan);
      return kPcActionNone;
    }
    case kPcInputKeyUp:
      if (input.key == kPcKeyCtrl) EndCtrlLink();
      return kPcActionNone;
    case kPcInputChar: {
      const u8 c = input.character;
      if (c == 0) return kPcActionNone;
      // Backspace, Tab, Enter and Escape go out as control events, other characters as text.
      const bool control = c == 8 || c == 9 || c == 13 || c == 27;
      PostPcEvent(control ? kPcControlEvent : kPcCharEvent, c);
      return kPcActionNone;
    }
  }
  return kPcActionNone;
}

// Posts straight to the InputQueue instead of through the panel frames, so g_PanelInput records no
// held key and no later mouse release answers these presses.
void PostExitSequence() {
  struct KeyStep {
    u8 key;
    u8 value;
  };
  constexpr KeyStep kSteps[] = {{kKeyExit, 1}, {kKeyMenu, 1},   {kKeyMenu, 0},
                                {kKeyMenu, 1}, {kKeyDigit9, 1}, {kKeyDigit9, 1}};
  for (const KeyStep& step : kSteps) {
    PostEvent(InputQueue, static_cast<u16>(kKeyEventBase + step.key), step.value);
  }
}

void SetPanelInputMasters(u8 masterCount) {
  const u8 masters = PanelMastersFor(masterCount);
  if (masters == g_PanelInput.masters) return;
  // Positions depend on the layout, so a drag cannot carry on across the change, and the encoder
  // dots must be placed anew after masters is set.
  EndDrags();
  g_PanelInput.masters = masters;
  ResetEncoders(g_PanelInput);
}

PanelMouseResult PanelMouseDown(i32 x, i32 y, i32 windowX, i32 windowY, u32 nowMs) {
  PanelInputState& s = g_PanelInput;
  PanelMouseResult r;
  s.windowX = windowX;
  s.windowY = windowY;
  s.pressX = x;
  s.pressY = y;
  s.captured = true;
  // Keys and faders are tried first; encoders, trackball, wheel and close box only when none of
  // them was hit.
  if (!PressButton(HitTestButtons(s.masters, CurrentFaderLevels(), x, y), r)) {
    StartDrag(HitTestDrags(s.masters, x, y), r);
  }
  s.pressMs = nowMs;
  return r;
}

PanelMouseResult PanelMouseMove(i32 x, i32 y, u32 nowMs) {
  PanelInputState& s = g_PanelInput;
  PanelMouseResult r;
  if (s.draggedSpecial < kSpecialFaderCount || s.draggedMaster < kPanelMaxMasters) {
    DragFader(y);
  } else if (s.draggedEncoder < kPanelEncoderCount) {
    TurnEncoder(x, y);
  } else if (s.trackballDrag) {
    MoveTrackball(x, y);
  } else if (s.wheelDrag) {
    MoveLevelWheel(y);
  } else if (s.pressedKey == kNoPanelKey && s.pressedFlash == kNoFlashKey && s.captured &&
             nowMs - s.pressMs > kWindowDragDelayMs) {
    // x and y are relative to the picture, which moves with the window, so the press point stays
    // the reference. Pressed at 100 and now at 110, the window moves by 10 and the pointer is over
    // 100 again.
    s.windowX += x - s.pressX;
    s.windowY += y - s.pressY;
    r.moveWindow = true;
    r.windowX = s.windowX;
    r.windowY = s.windowY;
  }
  return r;
}

// Leaves secondKey, secondFlash and the linked faders alone, since those last until Ctrl is
// released.
void PanelMouseUp() {
  PanelInputState& s = g_PanelInput;
  ReleaseHeldPanelKey(s.pressedKey);
  ReleaseFlash(s.pressedFlash);
  EndDrags();
  s.captured = false;
}

// Once another program is active, the mouse or Ctrl release may never arrive here, so everything
// held is let go now. Switching between the program's own windows keeps it.
void ReleasePanelControls(bool ownWindow) {
  if (ownWindow) return;
  PanelInputState& s = g_PanelInput;
  ReleaseHeldPanelKey(s.pressedKey);
  ReleaseFlash(s.pressedFlash);
  EndCtrlLink();
  EndDrags();
  s.captured = false;
}

void MonitorMouseMove(i32 x, i32 y, i32 scale) {
  MonitorMouseState& m = g_MonitorMouse;
  if (m.buttons != 0) return;
  if (scale < 1) scale = 1;
  // The 1 taken off skips a one-pixel border. At scale 2, x = 33 gives 16, then 15, then column 1;
  // x = 0 gives column -1 and is ignored.
  const i32 column = FloorDiv(FloorDiv(x, scale) - 1, kMonitorCellWidth);
  const i32 row = FloorDiv(FloorDiv(y, scale) - 1, kMonitorCellHeight);
  if (column < 0 || row < 0 || column >= static_cast<i32>(kMonitorColumns) ||
      row >= static_cast<i32>(kMonitorRows)) {
    return;
  }
  // The starting value 255 lies outside the grid, so the first valid cell is always sent.
  if (column != m.column) {
    m.column = static_cast<u8>(column);
    PostPanelEvent(kMouseColumnEvent, m.column, 1);
  }
  if (row != m.row) {
    m.row = static_cast<u8>(row);
    PostPanelEvent(kMouseRowEvent, m.row, 1);
  }
}

void MonitorMouseButton(u8 button, bool down) {
  if (button != 1 && button != 2) return;
  MonitorMouseState& m = g_MonitorMouse;
  // The event carries the whole mask: left down sends 1, right down as well sends 3, left up then
  // sends 2. While it is not 0, MonitorMouseMove ignores movement.
  m.buttons = static_cast<u8>(down ? (m.buttons | button) : (m.buttons & ~button));
  PostPanelEvent(kMouseButtonEvent, m.buttons, 0);
}

// Overwrites the state without sending release frames for keys still held.
void ResetInputMap() {
  g_PanelInput = InitialPanelInput();
  g_MonitorMouse = MonitorMouseState{};
}

}  // namespace zn
