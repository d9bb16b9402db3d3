// The central event dispatcher: hands each event to its handler.
#pragma once

#include "core/events.h"

namespace zn {

void DispatchEvent(const Event& event);

}  // namespace zn
