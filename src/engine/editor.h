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

// Writes the live Editor into the level image at arena offset `image` ({u16 level, u16
// owner} cells in the shared numbering): the channel list into the channel cells, the
// fixture list into the fixture cells, then the Editor's shapes. The output rebuild calls
// it for the MixBuffer.
void MixEditor(u32 image);

}  // namespace zn
