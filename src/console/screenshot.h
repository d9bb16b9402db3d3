// Screenshots of text screen 1 as 4-bit BMP files "C:PRINT\MONnnn_1.BMP".
#pragma once

#include <string>

#include "platform/bytes.h"

namespace zn {

// The BMP written for one 640 x 396 picture (80 x 36 cells of 8 x 11 pixels).
inline constexpr u32 kShotWidth = 640;
inline constexpr u32 kShotHeight = 396;
inline constexpr u32 kShotLineBytes = kShotWidth / 2;  // two pixels per byte
inline constexpr u32 kShotPixelOffset = 118;           // 14 + 40 + 16 x 4
inline constexpr u32 kShotImageSize = kShotLineBytes * kShotHeight;
inline constexpr u32 kShotFileSize = kShotPixelOffset + kShotImageSize;  // 126,838

// The DOS name of screenshot number n (000-999) on the hard disk: "C:PRINT\MON007_1.BMP".
std::string ScreenshotName(u32 n);

// Writes text screen 1 into the first free screenshot name and beeps once; three beeps
// when the folder, the file or a write fails, or when all 1,000 names are taken. True when the file
// was written whole.
bool SaveScreenshot();

}  // namespace zn
