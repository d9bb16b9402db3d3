// The library folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The device cache (not loaded in this run, so the exit leaves its working file alone) and
// the fixture position test.
void ResetLibraryState();

}  // namespace zn
