// How the text screens look on a monitor: the console's 8 x 11 monitor font and the
// sixteen VGA colours of the attribute nibbles. The monitor windows and the text
// screenshot draw with these.
#pragma once

#include "platform/bytes.h"

namespace zn {

// 256 glyphs of 11 rows, bit 7 the leftmost pixel.
extern const u8 MonitorFont[256][11];

// 0xRRGGBB of attribute colours 0..15 (foreground low nibble, background high nibble).
extern const u32 VgaPalette[16];

}  // namespace zn
