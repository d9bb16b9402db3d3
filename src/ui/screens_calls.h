// What the screen services ask of the console screens (src/screens defines these).
#pragma once

#include "platform/bytes.h"

namespace zn {

// The default info line hook that SetScreen installs: writes lines 3 to 7 of the panel
// display for the wheels; sets paletteView to 1 when the palette-family view applies (it
// selects the inverse pattern).
using InfoLineProvider = void (*)(u8& paletteView);
void DefaultInfoLine(u8& paletteView);

}  // namespace zn
