#include "network/network.h"

#include "core/events.h"
#include "core/redraw.h"

namespace zn {

std::atomic<u8> NetworkRole{0};
RemoteDisplayBlock RemoteDisplay;
NetworkState g_Network;

// The network mode is OFF until the network is configured: no sockets, nothing received
// and nothing sent.
void ProcessNetworkInput() {}  // SEAM: least body until the receive thread is built.
void NetworkTick() {}          // SEAM: least body until the Art-Net output is built.

void RestartNetwork(int mode) {
  // Nothing is opened while the network is OFF; a restart only resets the state, so a
  // console that continues a show comes up as a console of its own (role 0).
  // SEAM: least body until the console network is built.
  g_Network.lastRestartMode = mode;
  g_Network.stopped = false;
  NetworkRole.store(0, std::memory_order_relaxed);
}

// SEAM: least body until the console network is built.
void StopNetwork() { g_Network.stopped = true; }
void CloseVisualizerLink() {}  // SEAM: least body until the visualiser link is built.
void AnnounceTick() {}         // SEAM: least body until the discovery is built.
void PollNodes() {}            // SEAM: least body until the node configuration is built.

void PostPanelEvent(u16 code, u8 value, u8 set) {
  // A slave console (session role 3 or 4) forwards its panel to the master console;
  // without a network no console is a slave, so the event is this
  // console's own.
  // SEAM: least body until the console network is built.
  if (set != 0) {
    PostEventSet(InputQueue, code, value);
  } else {
    PostEvent(InputQueue, code, value);
  }
}

// SEAM: least body until the console network is built.
u8 CheckSessionMembersOnline() { return 1; }

// SEAM: least body until the node config screen is built.
void InitNodeConfigScreen(i16) {}
// SEAM: least body until the node config screen is built.
void DrawNodeConfigScreen() { DrawPlaceholderTitle("NODE CONFIG SCREEN"); }

void ResetNetwork() {
  g_Network = NetworkState{};
  NetworkRole.store(0, std::memory_order_relaxed);
  RemoteDisplay = RemoteDisplayBlock{};
}

}  // namespace zn
