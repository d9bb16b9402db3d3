// The main loop's intake: what the console thread does between two events.
#pragma once

#include "core/events.h"
#include "ui/console_calls.h"

namespace zn {

inline constexpr u64 kTickPeriodUs = 50'000;

// The tick counts whole periods from now.
void SetTickMark();
// Program-start state: the tick mark at 0 (the start-up sets it before the first event).
void ResetEventIntake();

}  // namespace zn
