// The screens folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The used channel list and the screens' shape, effect and page values.
void ResetScreensState();

}  // namespace zn
