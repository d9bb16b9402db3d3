// What the show data model asks of src/command (it defines these): calls
// that must reach it at once rather than by an event.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Called by the macro store (core/macros.cpp).
// "" for a code without a name or out of range, never null.
const char* GetKeyName(u8 code);

}  // namespace zn
