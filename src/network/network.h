// The network's entry points that the console thread calls.
#pragma once

namespace zn {

// Drains the received-packet ring once; GetEvent calls it on every pass.
void ProcessNetworkInput();
// The per-tick network output.
void NetworkTick();

}  // namespace zn
