// Macro playback (RunMacro, declared with the macros in core/macros.h).
#pragma once

#include "core/events.h"

namespace zn {

// Called with every event a playback dispatches, before the dispatcher sees it; the
// macro editor's step display follows a playback through it. Null: nothing. A screen's
// hook: the macro editor installs it while it shows a playback.
extern void (*g_MacroReplayObserver)(const Event& event);

}  // namespace zn
