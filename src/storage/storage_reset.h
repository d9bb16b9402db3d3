// The storage folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The drive state and its sector buffer, the autosave (a write still out is waited for)
// and the restore slot, the printer's message row and header, and the Shows screen's
// selection.
void ResetStorageState();

}  // namespace zn
