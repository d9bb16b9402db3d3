// What the command line asks of the setup screens (src/setup defines these).
#pragma once

#include "platform/bytes.h"

namespace zn {

// Non-zero when the four-digit number being typed on screen 33 exceeds the limit of the
// patch screen's current column: 1024 in a DMX address column while no value is being
// edited, else 2000.
u8 IsPatchNumberTooLarge(u16 number);

}  // namespace zn
