// What the show data model asks of src/screens (it defines these): calls
// that must reach it at once rather than by an event.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Called by the fixture patch store (core/fixture_patch.cpp).
// The channel display's pages laid out again (defined by screens/channel_display.cpp).
void LayoutChannelRows();

}  // namespace zn
