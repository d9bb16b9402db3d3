// The DMX input triggers: in the macro-trigger input mode each permitted input channel
// runs its macro once when its level rises past the firing threshold, and is armed again
// only after the level has dropped below the arming threshold.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kDmxInTriggerCount = 512;

// One byte per input channel: non-zero while armed.
extern u8 DmxInTriggers[kDmxInTriggerCount];

// Disarms all 512 triggers.
void ClearDmxInTriggers();

}  // namespace zn
