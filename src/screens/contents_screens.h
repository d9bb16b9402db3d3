// What the contents screens share with the playback contents screen and the where-used
// views: the frame's head and the step list of an effect.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The steps of an effect from row 3 in cells of 5 columns, 16 to a row up to row 33 (row 2
// is the "Steps" header in 0x7F). With a current step (0 or more) that step's cells get
// 0xE0, and from step 496 on the list starts (current / 16) x 16 - 480 so that the
// current step stays on screen.
void DrawEffectSteps(u16 effect, i32 currentStep);

void ResetContentsScreens();

}  // namespace zn
