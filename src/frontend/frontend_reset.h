// The frontend folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The panel side of the link, the panel and monitor input, the screenshot requests and
// the window table.
//
// All of it is the window thread's (or shared with it), so this runs only before the
// window thread starts. The SDL layer's own state (windows, message window, audio wave)
// is not here: it is built by the window thread when it starts and lives only as long as
// that thread. The painters' artwork is drawn once from constant layout tables and is
// kept.
void ResetFrontendState();

}  // namespace zn
