// The Editor: the operator's live and Blind buffers of selected and held values. Neither
// buffer is saved; every start begins with empty buffers.
#pragma once

#include "core/events.h"
#include "engine/engine_init.h"

namespace zn {

// The Editor's timed fades, advanced by the tick. Nothing until the Editor fades.
u8 EditorFadesTick(u8 ticks);

// Back from the Blind buffer to the live one (LED 21 off); nothing while Blind is off.
void LeaveBlind();

// The fixture type slot of the Editor's focus (the type of the first selected fixture);
// 255 while no fixture is selected.
inline constexpr u8 kNoFocusFixtureType = 255;
u8 FocusFixtureType();

}  // namespace zn
