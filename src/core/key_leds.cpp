/*
 * Keeps two sets of LED states, one in the arena's settings and one in PanelLeds, packed alike:
 * two bits per LED, but a whole byte for two special ones. Setters ignore numbers from kLedCount
 * up and otherwise raise the shared LedFrameRequested. LedMirror is only stored here; no setter
 * consults it.
 */
#include "core/key_leds.h"

#include <cstring>

#include "core/settings.h"
#include "core/show_memory.h"

namespace zn {

u8 PanelLeds[kLedFrameData] = {};
u8 LedMirror = 1;
u8 LedFrameRequested = 0;

namespace {

// Where a two-bit LED lives in the table.
struct LedPlace {
  u32 byte;
  u32 shift;
};

// Four LEDs share a byte, lowest bits first: LED 5 is in byte 1 at shift 2. Callers handle the
// full-byte LEDs first, since a number below 36 would wrap in the second return.
LedPlace TwoBitLedPlace(u8 led) {
  if (led < kLedFullByteLed35) return {led / 4u, 2 * (led % 4u)};
  return {kKeyLedUpperBytes + (led - 36u) / 4u, 2 * ((led - 36u) % 4u)};
}

// Neighbours keep their bits: old 0xFF, shift 2 and state 1 give 0xF7.
u8 WithLedBits(u8 old, LedPlace place, u8 state) {
  const u8 mask = static_cast<u8>(3u << place.shift);
  return static_cast<u8>((old & ~mask) | ((state & 3u) << place.shift));
}

}  // namespace

void ResetKeyLeds() {
  for (u32 i = 0; i < kSettingKeyLedTableSize; ++i) Store8(kSettingKeyLedTable + i, 0);
  // Must follow the loop, which would zero the brightness.
  Store8(kSettingKeyLedTable + kKeyLedBrightnessByte, kDefaultLedBrightness);
  LedFrameRequested = 1;
}

void SetKeyLed(u8 led, u8 state) {
  if (led >= kLedCount) return;
  if (led == kLedFullByteLed35) {
    Store8(kSettingKeyLedTable + kKeyLedLed35Byte, state);
  } else if (led == kLedFullByteLed84) {
    Store8(kSettingTrackballMode, state);
  } else {
    const LedPlace place = TwoBitLedPlace(led);
    const u32 at = kSettingKeyLedTable + place.byte;
    Store8(at, WithLedBits(Load8(at), place, state));
  }
  LedFrameRequested = 1;
}

u8 GetKeyLed(u8 led) {
  if (led >= kLedCount) return 0;
  if (led == kLedFullByteLed35) return Load8(kSettingKeyLedTable + kKeyLedLed35Byte);
  if (led == kLedFullByteLed84) return Load8(kSettingTrackballMode);
  const LedPlace place = TwoBitLedPlace(led);
  return static_cast<u8>((Load8(kSettingKeyLedTable + place.byte) >> place.shift) & 3u);
}

void SetLedMirror(bool on) { LedMirror = on ? 1 : 0; }

void SetPanelLed(u8 led, u8 state) {
  if (led >= kLedCount) return;
  if (led == kLedFullByteLed35) {
    PanelLeds[kKeyLedLed35Byte] = state;
  } else if (led == kLedFullByteLed84) {
    PanelLeds[kLedFrameData - 1] = state;
  } else {
    const LedPlace place = TwoBitLedPlace(led);
    PanelLeds[place.byte] = WithLedBits(PanelLeds[place.byte], place, state);
  }
  LedFrameRequested = 1;
}

// Unlike ResetKeyLeds, this drops a pending frame request, even one raised by SetKeyLed.
void ResetPanelLeds() {
  std::memset(PanelLeds, 0, sizeof PanelLeds);
  LedMirror = 1;
  LedFrameRequested = 0;
}

}  // namespace zn
