// The beeper: error and confirmation beeps timed by the tick.
#pragma once

namespace zn {

// Per-tick poller run by GetEvent: advances the running beep sequence.
void BeeperTick();

}  // namespace zn
