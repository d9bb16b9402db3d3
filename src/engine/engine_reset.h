// The engine folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The crossfader count and wheel mode, the control overrides' timers and flags, the
// working output curves, the shape row index and saved row states, the time code run and
// clock tick, the time learn and the random seed. The engine's work areas live in the
// arena, which the core reset clears.
void ResetEngineState();

}  // namespace zn
