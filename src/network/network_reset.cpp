/*
 * Forwards the folder-wide reset to ResetNetwork, which does all the work.
 */
#include "network/network_reset.h"

#include "network/network.h"

namespace zn {

void ResetNetworkState() { ResetNetwork(); }

}  // namespace zn
