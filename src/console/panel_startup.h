// The start-up handshake with the panel side and the panel status request.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u16 kFreshStartCode = 0x4444;

// Opens the link and returns once the panel side has answered whether the last show
// continues.
void StartPanelLink();
void InitHardwareBlock();
// The start-up word (0x4444 fresh start, anything else continue); cleared by taking it.
u16 TakeStartupCode();
// Asks the panel for the state of its controls; with apply the answer arrives as fresh
// fader, flash and analog events, otherwise it only updates the take-over state.
void RequestPanelStatus(int apply);

}  // namespace zn
