/*
 * Holds the trigger arming flags, all zero until something arms them.
 */
#include "core/dmx_in_triggers.h"

#include <cstring>

namespace zn {

u8 DmxInTriggers[kDmxInTriggerCount] = {};

void ClearDmxInTriggers() { std::memset(DmxInTriggers, 0, sizeof DmxInTriggers); }

}  // namespace zn
