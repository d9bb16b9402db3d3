// The base screen's modes, put back by the EXIT key on a base screen and by the hot spots.
#pragma once

#include "ui/console_calls.h"

namespace zn {

// Goes to the saved base screen; on it, resets its playback modes (flag 1 below).
void ReturnToBaseScreen();
// ResetConsoleModes is declared with the other climbs to the console, in
// ui/console_calls.h.

}  // namespace zn
