// The panel's side of the front-panel link, as the panel window will drive it: it answers
// the console's requests, keeps the LCD and LED images the console sends, and turns the
// panel's controls into control frames.
//
// ServePanelLink and PanelStartupAnswer (declared by the console, console/panel_link.h) run on the
// console thread; the Send*Message calls run on the window thread. The control caches and the
// images are bytes read by the other thread without a lock, so each is a relaxed atomic: a torn
// picture costs one repaint.
#pragma once

#include <atomic>
#include <string>

#include "console/panel_link.h"
#include "core/events.h"

namespace zn {

// The panel's control frames, written by the window thread into the panel-to-console
// ring.
void SendFaderMessage(u8 index, u8 value);
void SendPanelKeyMessage(u8 key, u8 pressed);
void SendEncoderMessage(u8 index, i8 delta);

inline constexpr u32 kPanelSideFrameBuffer = 400;  // the longest frame, 'D', is 362 bytes
inline constexpr u32 kPanelSideLedBytes = 24;
inline constexpr u32 kPanelSideLedCount = 35;  // key LEDs 0..30, trackball ring 31..34
inline constexpr u32 kPanelSideMasterLeds = 48;
inline constexpr u8 kNoAutoRepeatKey = 98;

struct PanelSideState {
  // Frame assembly (console thread).
  u8 frame[kPanelSideFrameBuffer] = {};
  u16 frameLength = 0;  // 0: no frame open
  u8 escape = 0;
  // What the console sent.
  std::atomic<u8> lcdText[kLcdChars] = {};
  std::atomic<u8> lcdInverse[kLcdInverseBytes] = {};
  std::atomic<u8> leds[kPanelSideLedBytes] = {};
  std::atomic<u32> lcdFrames{0};
  std::atomic<u32> ledFrames{0};
  // What the panel shows, worked out from the LED bytes at every pass.
  std::atomic<u8> ledLit[kPanelSideLedCount] = {};              // 0 or 1
  std::atomic<u8> masterBrightness[kPanelSideMasterLeds] = {};  // 0, 128 or 255
  std::atomic<u8> lcdLevel{0};                                  // 0..100
  std::atomic<u8> lampLevel{0};
  u8 blinkCounter = 10;
  // The held arrow key the panel repeats (window thread sets it, console thread repeats).
  std::atomic<u8> autoRepeatKey{kNoAutoRepeatKey};
  std::atomic<u8> repeatDelay{0};
  std::atomic<u8> repeatInterval{0};
  // The console settings the window thread follows, copied from the show memory at every
  // pass so that thread never reads the show memory itself: the master count as stored
  // (0 before the console set it), the numeric pad's layout, the monitor count and the
  // slot of the console screen.
  std::atomic<u8> masterCount{0};
  std::atomic<u8> numericPadLayout{0};
  std::atomic<u8> monitorCount{0};
  std::atomic<u8> monitorAssignment{0};
  // The kind of remote controller that holds control (RemoteControlActive), 0 none: a
  // program in the background keeps its colours while a remote drives it.
  std::atomic<u8> remoteControl{0};
  // The panel's controls as the status answer reports them (written by the window thread).
  std::atomic<u8> analog[kAnalogInputs] = {};
  std::atomic<u8> faders[kPanelFaders] = {};
  std::atomic<u8> keyBits[kPanelKeyBitBytes] = {};
  std::atomic<u8> flashBits[kPanelFlashBitBytes] = {};
};
extern PanelSideState g_PanelSide;

// The 2-bit state of LED `index` in packed LED bytes.
u8 PanelLedState(const u8* packed, u32 index);
// The LED bytes as last received (24 bytes).
void CopyPanelSideLeds(u8* out);

// Program-start state.
void ResetPanelSide();

// The grand master, SM and SX faders have no place in the snapshot: the panel keeps their
// positions in zn.ini (section KorvoZelB, key "GmSmSx", "%d,%d,%d" for GM, SM and SX) and
// sets them again when the console continues its show; a fresh start leaves them at the
// bottom. The kept positions are read before the console thread starts and written at the
// end, beside the window places.
inline constexpr const char* kKeptFadersKey = "GmSmSx";
inline constexpr u8 kKeptFaderInputs[3] = {kAnalogGm, kAnalogSm, kAnalogSx};
struct KeptFaders {
  bool known[3] = {};
  u8 value[3] = {};
};
// The value as written; a position that is missing, not a number or beyond 0..255 is not
// known (that fader stays where a fresh start puts it).
KeptFaders ParseKeptFaders(const std::string& text);
std::string FormatKeptFaders();  // the panel's GM, SM and SX positions now
void LoadKeptFaders(const std::string& profilePath);
bool SaveKeptFaders(const std::string& profilePath, std::string* error = nullptr);

// The panel layout (24 or 48 masters) the console will ask for at start: the master count
// of a snapshot the console will read, else the fresh show's. Read before the console
// thread starts, so that the panel opens at its final size.
u8 ExpectedPanelMasters();

}  // namespace zn
