// The wheel page state that the Editor's wheel edits read, and the change of the focus
// fixture type that the Editor's selection announces to the wheels and attribute keys.
#pragma once

#include "platform/bytes.h"

namespace zn {

// WheelModeFlags: 0x01 fine, 0x02 coarse, 0x04 and 0x08 the trackball modes, 0x10 and 0x20
// the trackball axis bits, 0x40 and 0x80 the two fan-out modes of FANoUT.
inline constexpr u8 kWheelFine = 0x01;
inline constexpr u8 kWheelCoarse = 0x02;
inline constexpr u8 kWheelFanOutLinear = 0x40;
inline constexpr u8 kWheelFanOutCentre = 0x80;
extern u8 WheelModeFlags;

// The wheel delta of an attribute move of `turns` steps, scaled by the fine and coarse
// modes.
i32 ScaleWheelDelta(i32 turns);

// The focus fixture type may have changed (slot 0..23; anything else none).
void SetFocusFixtureType(u8 slot);

// Program-start state.
void ResetWheelPage();

}  // namespace zn
