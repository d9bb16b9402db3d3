#include "network/network.h"

namespace zn {

// The network mode is OFF until the network is configured: no sockets, nothing received
// and nothing sent.
void ProcessNetworkInput() {}
void NetworkTick() {}

}  // namespace zn
