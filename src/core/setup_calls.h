// What the show data model asks of src/setup (it defines these): calls
// that must reach it at once rather than by an event.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Called by the object stores (core/stores.cpp).
// The six built-in timing profiles T1-T6 into the show memory at 0x102, and the default
// timing (u16 at 0x1da) 1. The timing profiles are the setup's (setup/timing_profiles.cpp).
void ResetTimingProfiles();

}  // namespace zn
