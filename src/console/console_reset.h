// The console folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The start-up's run values and stop request, the dispatcher, the event intake's tick
// mark, the hot spots, macro playback's observer, the panel link and the hardware block,
// and the screen table installed into the screen manager. The observers
// that tests install (start-up steps, tick duties, replayed events) are none again, and
// the hook tables start empty: a folder that serves one fills it in during the start-up.
//
// The event overflow handler and the heap's out-of-memory routine are not installed here:
// the start-up installs them, as the program has none before it.
//
// The panel link's rings are shared with the window thread, so this runs only while no
// other thread of the program runs.
void ResetConsoleState();

}  // namespace zn
