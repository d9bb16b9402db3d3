// The panel LCD's character font, indexed by the LCD text byte.
#pragma once

#include "platform/bytes.h"

namespace zn {

// 256 glyphs of 6 x 8 pixels: one byte per pixel row from the top, bits 7..2 the six pixel
// columns from left to right; bits 1..0 are always clear so a painter may test all eight.
extern const u8 LcdFont[256][8];

}  // namespace zn
