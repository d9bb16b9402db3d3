// The console's key LEDs as every folder sets them; the panel link sends them to the panel
// (console/panel_link.cpp).
#pragma once

#include "platform/bytes.h"

namespace zn {

// ---------------------------------------------------------------------------------------
// Key LEDs. The KeyLedTable is kept in the show memory (settings.h places it), so the LEDs
// come back with a continued show. It is laid out as the data of the 'S' frame, so the
// frame is the table itself with the trackball mode behind it:
//   LEDs 0-34   bytes 0-8, two bits each (LED k in byte k / 4 at bit 2 * (k % 4));
//   byte 9      the LED brightness (the panel's LCD level), 50 after a reset;
//   LED 35      byte 10, a whole byte (the panel's lamp level);
//   LEDs 36-83  bytes 11-22, two bits each (LED k in byte 11 + (k - 36) / 4): the master
//               LEDs of masters 0-47;
//   byte 23     spare, 0;
//   LED 84      the trackball mode byte of the settings, a whole byte; frame byte 23.
// States of the two-bit LEDs: 0 off, 1 and 2 on, 3 blinking.
inline constexpr u8 kLedCount = 85;
inline constexpr u8 kLedFullByteLed35 = 35;
inline constexpr u8 kLedFullByteLed84 = 84;
inline constexpr u32 kKeyLedBrightnessByte = 9;
inline constexpr u32 kKeyLedLed35Byte = 10;
inline constexpr u32 kKeyLedUpperBytes = 11;
inline constexpr u32 kKeyLedSpareByte = 23;
inline constexpr u32 kLedFrameData = 24;
inline constexpr u8 kDefaultLedBrightness = 50;

// The LEDs the console sets, by what they show. LEDs 0-30 sit in keys (10 and 11 beside
// GO and PSbACK) and 31-34 colour the trackball ring red, green, blue and white.
inline constexpr u8 kStepWithinSelectionLed = 14;  // NEXT
inline constexpr u8 kTrackballPointerLed = 16;     // FANoUT
inline constexpr u8 kTrackballAxisLed = 17;        // TB
inline constexpr u8 kTrackballLed = 19;            // FINE
inline constexpr u8 kSmOutLed = 20;                // SM
inline constexpr u8 kBlindLed = 21;                // BLIND
inline constexpr u8 kUpdateTargetLed = 22;         // MODIFY: an object is loaded for REC
inline constexpr u8 kMacroRecordLed = 23;          // MACRO
inline constexpr u8 kTimeLearnLed = 24;            // LNtM
inline constexpr u8 kFlashModeLed = 25;            // FLmT: flash keys flash (on) or solo (blinking)
inline constexpr u8 kCrossfadersOffLed = 26;       // SX: crossfaders switched off
inline constexpr u8 kBlackoutLed = 27;             // BLKoUT
inline constexpr u8 kCrossfaderLoopLed = 28;       // ENDjUMP: crossfader X runs a loop
inline constexpr u8 kCrossfaderRateLed = 29;       // RATE: wheel 1 drives the crossfader rate
inline constexpr u8 kMouseLed = 30;                // MOUSE
inline constexpr u8 kTrackballMouseLed = 32;       // the ring green: the pointer moves
inline constexpr u8 kTrackballAttributeLed = 33;   // the ring blue: attributes move

enum LedState : u8 {
  kLedOff = 0,
  kLedOn = 2,
  kLedBlink = 3,
};

// All LEDs off, brightness 50, LED 35's byte 0; asks for an LED frame.
void ResetKeyLeds();
// Sets one LED (a whole byte for LEDs 35 and 84, else the low two bits of `state`) and
// asks for an LED frame. LEDs above 84 are ignored. A bool state gives off or on.
void SetKeyLed(u8 led, u8 state);
// The LED's state, or the whole byte of LEDs 35 and 84; 0 for LEDs above 84.
u8 GetKeyLed(u8 led);
// The run-time image sent in the 'S' frame. With the mirror on (normal) it is copied from
// the KeyLedTable before each frame; the test screens turn it off and set it directly.
extern u8 PanelLeds[kLedFrameData];
extern u8 LedMirror;
void SetLedMirror(bool on);
void SetPanelLed(u8 led, u8 state);

// Set when the panel is to be sent the LEDs again; the decoder clears it once sent.
extern u8 LedFrameRequested;

// Program-start state of the run-time image, the mirror and the request.
void ResetPanelLeds();

}  // namespace zn
