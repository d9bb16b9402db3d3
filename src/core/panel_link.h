// The console side of the front-panel link.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Per-tick pollers run by GetEvent: decode the frames the panel side sent, and take a new
// DMX input frame.
void DecodePanelMessages();
void HardwareTick();

// Key LEDs. The KeyLedTable is kept in the show memory (settings.h places it), so the LEDs
// come back with a continued show. LED numbers are the panel's own, not key codes:
//   LEDs 0-34   bytes 0-8, two bits each (LED k in byte k / 4 at bit 2 * (k % 4));
//   byte 9      spare, 0;
//   byte 10     the LED brightness, 50 after a reset;
//   LED 35      byte 11, a whole byte;
//   LEDs 36-83  bytes 12-23, two bits each (LED k in byte 12 + (k - 36) / 4);
//   LED 84      the trackball mode byte of the settings, a whole byte.
// States of the two-bit LEDs: 0 off, 1 and 2 on, 3 blinking.
inline constexpr u8 kLedCount = 85;
inline constexpr u8 kLedFullByteLed35 = 35;
inline constexpr u8 kLedFullByteLed84 = 84;
inline constexpr u32 kKeyLedSpareByte = 9;
inline constexpr u32 kKeyLedBrightnessByte = 10;
inline constexpr u32 kKeyLedLed35Byte = 11;
inline constexpr u32 kKeyLedUpperBytes = 12;
inline constexpr u8 kDefaultLedBrightness = 50;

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

// Set when the panel is to be sent the LEDs again; the panel link's sender clears it.
extern u8 LedFrameRequested;

// Program-start state of the link's console-side globals.
void ResetPanelLinkState();

}  // namespace zn
