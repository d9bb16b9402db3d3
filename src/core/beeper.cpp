#include "core/beeper.h"

namespace zn {

// Nothing is sounding until beep sequences are started.
void BeeperTick() {}

}  // namespace zn
