// The command folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The command records (mouse mode, update target, parameter pop-up choice, list position,
// EXAM flag) and the key states.
void ResetCommandState();

}  // namespace zn
