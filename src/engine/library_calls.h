// What the engine asks of the fixture and device library (src/library defines these).
#pragma once

#include "platform/bytes.h"

namespace zn {

// Sends the data text of command `index` of the device on serial port `port` (0 "A-232"
// is the only port served). There is no serial output on this system: nothing is sent.
void SendDeviceCommand(u8 port, u16 index);

}  // namespace zn
