// The autogroups screen (screen 35): groups of all fixtures, of each type in use, and of
// all, odd and even channels, made in one step.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The first of `count` consecutive whole group numbers from `first` on that no stored
// group occupies (a group with a tenth inside the run moves the start too).
u16 FindFreeGroupRange(u16 first, u16 count);

// Program-start state of the screen's proposals.
void ResetAutogroups();

}  // namespace zn
