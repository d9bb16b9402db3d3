#include "network/network.h"

#include <cstring>
#include <mutex>
#include <thread>

#include "core/events.h"
#include "core/redraw.h"
#include "network/artnet.h"
#include "network/citp.h"
#include "network/discovery.h"
#include "network/remote_control.h"
#include "network/console_net.h"
#include "network/transport.h"
#include "platform/clock.h"

namespace zn {

std::atomic<u8> NetworkRole{5};
RemoteDisplayBlock RemoteDisplay;
NetworkState g_Network;

namespace {

// Panel events of the window thread (PC keys, the monitor mouse) wait here for the console
// thread, which acts on them in their order: the role state, the session list and the
// transmit buffer are the console thread's alone.
struct HandedOverEvent {
  u16 code;
  u8 value;
  u8 form;
};
constexpr unsigned kHandOverSlots = 256;
struct HandOver {
  std::mutex lock;
  HandedOverEvent events[kHandOverSlots];
  unsigned first = 0;
  unsigned count = 0;
};
HandOver g_HandOver;
std::atomic<std::thread::id> g_ConsoleThread{};

bool OnConsoleThread() {
  return std::this_thread::get_id() == g_ConsoleThread.load(std::memory_order_relaxed);
}

}  // namespace

void NoteConsoleThread() {
  g_ConsoleThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void DrainHandedOverEvents() {
  for (;;) {
    HandedOverEvent e;
    {
      std::lock_guard<std::mutex> hold(g_HandOver.lock);
      if (g_HandOver.count == 0) return;
      e = g_HandOver.events[g_HandOver.first];
      g_HandOver.first = (g_HandOver.first + 1) % kHandOverSlots;
      --g_HandOver.count;
    }
    ActOnPanelEvent(e.code, e.value, e.form);
  }
}

void PostPanelEvent(u16 code, u8 value, u8 set) {
  // Outside a session an event is only posted, which is safe from any thread.
  if (OnConsoleThread() || NetworkRole.load(std::memory_order_relaxed) == kStateOffline) {
    if (OnConsoleThread()) {
      ActOnPanelEvent(code, value, set);
    } else {
      PostInputEvent(code, value, set);
    }
    return;
  }
  {
    std::lock_guard<std::mutex> hold(g_HandOver.lock);
    // A full hand-over drops the event, as a full input queue does.
    if (g_HandOver.count == kHandOverSlots) return;
    g_HandOver.events[(g_HandOver.first + g_HandOver.count) % kHandOverSlots] = {code, value, set};
    ++g_HandOver.count;
  }
  WakeIdleWait();
}

void NetworkTick() {
  SessionTick();
  SendCitpSelection();
  MirrorTick();
}

void ScheduleNetworkTick() {
  if (g_Network.tickDue) NetworkTick();
  g_Network.tickDue = true;
}

void RunDueNetworkTick() {
  if (!g_Network.tickDue || PendingEvents(InputQueue) != 0 || PendingEvents(UpdateQueue) != 0) {
    return;
  }
  g_Network.tickDue = false;
  NetworkTick();
}

void StopNetwork() {
  CloseVisualizerLink();
  StopTransport();
  g_Network.on = false;
  g_Network.stopped = true;
}


void ResetNetwork() {
  StopTransport();
  g_Network = NetworkState{};
  NetworkRole.store(kStateOffline, std::memory_order_relaxed);
  RemoteDisplay = RemoteDisplayBlock{};
  g_NetLists = NetLists{};
  std::memset(g_NetLists.memberOfConsole, kNoIndex, sizeof g_NetLists.memberOfConsole);
  std::memset(g_NetLists.consoleOfMember, kNoIndex, sizeof g_NetLists.consoleOfMember);
  g_DmxSend = DmxSendState{};
  g_Transport = TransportState{};
  g_Citp = CitpState{};
  g_Discovery = DiscoveryState{};
  g_Remote = RemoteControlStateRecord{};
  g_DroppedDatagrams.store(0, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> hold(g_HandOver.lock);
    g_HandOver.first = 0;
    g_HandOver.count = 0;
  }
  g_ConsoleThread.store(std::thread::id{}, std::memory_order_relaxed);
}

}  // namespace zn
