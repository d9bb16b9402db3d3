// The platform folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The window link (message boxes, exit flag, repaint requests, monitor pointer, headless
// start answer), the port hooks' log and the console clock offset.
//
// Kept, because they are wiring chosen once before the console runs and resetting them
// would cut the program (or the test that chose them) off from its machine: the data root
// (paths.h), the installed clock source (clock.h), the tone output (tone.h) and the held
// instance lock (instance_lock.h). The temporary-name counter of files.cpp is kept too:
// it only keeps temporary names apart and must never repeat one.
//
// The message-box mailbox and the window link are shared with the window thread, so this
// runs only while no other thread of the program runs.
void ResetPlatformState();

}  // namespace zn
