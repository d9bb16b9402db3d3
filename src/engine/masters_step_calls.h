// What the effect keys and the masters tick call in the effect step engine: `master` is
// the arena offset of the Master record, `index` its master index.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Moves to the next step (or the pending one) and loads it; its in half starts.
void ChooseNextEffectStep(u32 master, u8 index);
// Ends the in half of the current step and starts its out half; the one-half fade kinds go
// straight on to the next step.
void BeginEffectStepOut(u32 master, u8 index);
// The current step is the last of a pass in the effect's direction.
bool IsEffectPassEnd(u32 master);

}  // namespace zn
