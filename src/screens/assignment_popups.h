// The pop-ups that the masters assignment screen and the page editor share for one
// master's assignment: the function list (the assignment kinds) and the LEVEL/RATE bits.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u8 kAssignmentChoices = 12;
// The assignment kind that function choice n (typed as n x 10) gives.
extern const u8 kAssignmentChoiceKinds[kAssignmentChoices];

// The function list at (column, row); CHANNEL greyed while no channel is in use.
void DrawAssignmentFunctionPopup(u8 column, u8 row);
// The LEVEL/RATE bits choice at (column, row).
void DrawAssignmentBitsPopup(u8 column, u8 row);

}  // namespace zn
