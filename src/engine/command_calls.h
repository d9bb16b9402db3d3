// What the wheel page asks of the command line and its keys (src/command defines these).
#pragma once

#include "platform/bytes.h"

namespace zn {

// Whether the MOUSE mode is on: the trackball moves the monitor's pointer.
bool MouseModeOn();

}  // namespace zn
