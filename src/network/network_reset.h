// The network folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The network mode and restart state, the session role, the remote control state and the
// remote display block. Nothing is open while the network is OFF, so there is nothing to
// close.
void ResetNetworkState();

}  // namespace zn
