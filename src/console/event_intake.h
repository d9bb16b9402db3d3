// The main loop's intake: what the console thread does between two events.
#pragma once

#include "core/events.h"

namespace zn {

inline constexpr u64 kTickPeriodUs = 50'000;

// One pass: network input, the tick and its pollers, then one event in priority order.
// Returns false after sleeping 10 ms when every queue was empty.
bool GetEvent(Event& event);
// The tick counts whole periods from now.
void SetTickMark();
// Program-start state: the tick mark at 0 (the start-up sets it before the first event).
void ResetEventIntake();

}  // namespace zn
