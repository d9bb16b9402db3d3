// The Editor: the operator's live and Blind buffers of selected and held values. Neither
// buffer is saved; every start begins with empty buffers.
#pragma once

#include "core/events.h"
#include "engine/engine_init.h"

namespace zn {

// The Editor's timed fades, advanced by the tick. Nothing until the Editor fades.
u8 EditorFadesTick(u8 ticks);

}  // namespace zn
