/*
 * Packs the key LED states into the table in the show memory and reads them back. Writers go
 * straight to the arena and then raise LedFrameRequested, so a change is stored before a new frame
 * is asked for. The message and hardware pollers do nothing here.
 */
#include "core/panel_link.h"

#include <cstring>

#include "core/settings.h"

namespace zn {

u8 LedFrameRequested = 0;

namespace {

// Where a two-bit LED lives in the table.
struct LedPlace {
  u32 offset;
  u32 shift;
};

// LEDs 35 and 84 must be handled by the caller first: for 35 the unsigned led - 36u would wrap.
// LED 50 gives byte 12 + 14 / 4 = 15 and shift 2 * (14 % 4) = 4.
LedPlace TwoBitLedPlace(u8 led) {
  const u32 byte = led < kLedFullByteLed35 ? led / 4u : kKeyLedUpperBytes + (led - 36u) / 4u;
  const u32 index = led < kLedFullByteLed35 ? led % 4u : (led - 36u) % 4u;
  return {kSettingKeyLedTable + byte, 2 * index};
}

}  // namespace

// No panel side is attached yet, so there are no frames to decode and no DMX input.
void DecodePanelMessages() {}
void HardwareTick() {}

void ResetKeyLeds() {
  std::memset(ArenaPtr(kSettingKeyLedTable), 0, kSettingKeyLedTableSize);
  // Must follow the memset, which also clears the brightness byte. LED 84 lies outside the table
  // and keeps its value.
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
    // The mask confines the write to one LED, so the three sharing its byte keep their states.
    const u8 mask = static_cast<u8>(3u << place.shift);
    const u8 bits = static_cast<u8>((state & 3u) << place.shift);
    Store8(place.offset, static_cast<u8>((Load8(place.offset) & ~mask) | bits));
  }
  LedFrameRequested = 1;
}

u8 GetKeyLed(u8 led) {
  if (led >= kLedCount) return 0;
  if (led == kLedFullByteLed35) return Load8(kSettingKeyLedTable + kKeyLedLed35Byte);
  if (led == kLedFullByteLed84) return Load8(kSettingTrackballMode);
  const LedPlace place = TwoBitLedPlace(led);
  return static_cast<u8>((Load8(place.offset) >> place.shift) & 3u);
}

void ResetPanelLinkState() { LedFrameRequested = 0; }

}  // namespace zn
