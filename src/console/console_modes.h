// The base screen's modes, put back by the EXIT key on a base screen and by the hot spots.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Goes to the saved base screen; on it, resets its playback modes (flag 1 below).
void ReturnToBaseScreen();
// Flag 1: Blind, macro recording, time learning, the crossfader wheel mode and the
// ListWindow; flag 2: the attribute display, blackout, SM out, the crossfaders-off, solo,
// the trackball and mouse modes.
void ResetConsoleModes(u8 flags);

}  // namespace zn
