// Screen 43, "Setup": the console's setting rows (setup items 30 to 36).
#pragma once

#include "platform/bytes.h"

namespace zn {

// The apply routine of the setting rows: the number typed on the command line to the row
// under the cursor; 0 nothing typed, 1 handled, 2 refused with a message.
u8 EditSetupItem();
// The digit hook of the setup rows: on the Security row with nothing else typed a digit
// goes to the code entry (never shown), elsewhere onto the command line.
void EnterSecurityCode(u8 digit);

}  // namespace zn
