// What the console, monitors, hardware test and DMX test screens share.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The dimmed attribute of a setup screen's hints, slot numbers and fixed values, by the
// colour scheme: 0xF7, 0x87, 0x07.
u8 SetupHintAttr();

// Screen 56's apply: 0 nothing typed, 1 confirmed, 2 refused with a message or declined.
// The new count is stored only when the question is answered with ENTER.
u8 EditConsoleConfig();

}  // namespace zn
