// Remote controller hot spots.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The hot-spot item a remote controller holds down; 0x109 none.
inline constexpr u16 kNoHeldHotSpot = 0x109;
extern u16 HeldHotSpot;

}  // namespace zn
