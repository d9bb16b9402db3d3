// Screenshots of the panel and monitor windows: each window saves the picture it has just
// painted when its request bit is set.
#pragma once

#include <atomic>
#include <string>

#include "platform/bytes.h"

namespace zn {

// Request bits: bit 0 the panel window, bits 1-4 monitor slots 0-3.
inline constexpr u8 kPanelShotBit = 0x01;
inline constexpr u8 kAllShotBits = 0x1f;

struct WindowShotState {
  std::atomic<u8> requests{0};
  std::atomic<u8> number{0};  // wraps from 255 to 0
};
extern WindowShotState g_WindowShots;

// Pause or Ctrl+Break: every window saves its next picture under the next number.
void RequestWindowShots();
// A new monitor window drops the pending requests.
void ClearWindowShots();
// True once for a window whose bit is set (the bit is cleared); `bit` is kPanelShotBit or
// 2 << slot.
bool TakeWindowShot(u8 bit);
// "korvo%03u.bmp" for the panel, "mon%u_%03u.bmp" for monitor slot 0-3.
std::string WindowShotName(int monitorSlot, u8 number);

// Writes a picture of 0x00RRGGBB pixels, top row first, as a 24-bit BMP file (rows bottom
// up, each padded to four bytes) through the atomic file replacement.
bool SaveWindowBitmap(const u32* pixels, u32 width, u32 height, const std::string& path);

// Program-start state: no request, numbering from 0.
void ResetWindowShots();

}  // namespace zn
