// The names of the 114 console key codes in the console's character set (0x01 a down
// arrow, 0x02 an up arrow); keys 95-97 have none. Codes 98-113 double as the names of the
// analog inputs (98 + input) and of the rotary controls (106 + wheel).
//
// The table itself is defined with the key handlers (key_handlers.cpp); this header is
// what the console core includes to print a key.
#pragma once

#include "platform/bytes.h"

namespace zn {

// "" for a code without a name or out of range.
const char* GetKeyName(u8 code);
const char* GetAnalogName(u8 input);
const char* GetWheelName(u8 wheel);

}  // namespace zn
