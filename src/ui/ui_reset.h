// The ui folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The messages and language table, the beeper, the text screens, the screen manager (an
// empty screen table: the console's reset installs its own), the input fields, the
// ListWindow, the pop-up items, the modal depth and the redraw.
//
// The text screens are shared with the window thread, so this runs only while no other
// thread of the program runs.
void ResetUiState();

}  // namespace zn
