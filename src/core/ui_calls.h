// What the show data model asks of the screen services (src/ui defines these): a store
// that refuses a change says why on the message line, or beeps.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Unless muted: three error beeps, the text on the message line, redraw bits 3.
void ShowMessage(u16 number);

// count != 0 starts a sequence of count error beeps; 0 silences the beeper at once.
void StartBeeps(u8 count);

}  // namespace zn
