// What the screen services ask of the engine (src/engine defines these).
#pragma once

#include "platform/bytes.h"

namespace zn {

// The fixture type slot of the Editor's focus (the type of the first selected fixture);
// 255 while no fixture is selected.
inline constexpr u8 kNoFocusFixtureType = 255;
u8 FocusFixtureType();

}  // namespace zn
