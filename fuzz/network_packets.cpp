// Received packets of the console network: identification and node replies
// (HandleIdentPacket), session lists and status packets (HandleControlPacket), as the
// packet ring hands them over, and the transport's envelope reader.
//
// Input: u8 setup (bit 0 this console in a session with the peer node 02:aa:bb:cc:dd:ee,
// bit 1 this console following it, bit 2 the network mode ON), then chunks
// { u8 kind, u16 length (LE), bytes }:
//   kind % 3 == 0  the bytes to HandleIdentPacket
//   kind % 3 == 1  the bytes to HandleControlPacket
//   kind % 3 == 2  the bytes to ReadIpxEnvelope
// Each packet is handed over in a buffer of exactly its length. Afterwards the session,
// the role state, the lists and their names stay inside their tables.
#include <cstring>
#include <memory>

#include "core/arena.h"
#include "core/events.h"
#include "core/screen_manager.h"
#include "network/console_net.h"
#include "network/network.h"
#include "network/transport.h"
#include "platform/net_link.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

constexpr u8 kOwnNode[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr u8 kPeerNode[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};

void Setup(u8 flags) {
  fuzz::ResetConsoleState();
  std::memcpy(g_NetLink.node, kOwnNode, 6);
  g_NetLink.nodeSet = true;
  RestartNetwork(0);
  // The mode byte alone: packets are built as with the network on, but no socket opens.
  if ((flags & 4) != 0) Store8(kNetModeOffset, kNetModeOn);
  if ((flags & 1) == 0) return;
  fuzz::HearPeerConsole(kPeerNode);
  AddSessionConsole(1, (flags & 2) != 0 ? 0 : 1);
  if ((flags & 2) != 0) SetRoleState(kStateSlaveFollowing);
}

bool Terminated(const char* name, std::size_t size) {
  return std::memchr(name, 0, size) != nullptr;
}

void CheckState() {
  ZN_FUZZ_CHECK(SessionCount() <= kMaxMembers);
  ZN_FUZZ_CHECK(Load8(kSessionCountOffset) <= kMaxMembers);
  ZN_FUZZ_CHECK(RoleState() <= kStateOffline);
  ZN_FUZZ_CHECK(g_NetLists.consoleCount >= 1 && g_NetLists.consoleCount <= kMaxConsoles);
  ZN_FUZZ_CHECK(g_NetLists.otherCount <= kMaxOthers);
  ZN_FUZZ_CHECK(g_NetLists.deviceCount <= kMaxDevices);
  ZN_FUZZ_CHECK(CurrentScreen() < 60);
  ZN_FUZZ_CHECK(Terminated(g_NetLists.ownName, kNetNameSize));
  for (const NetConsole& c : g_NetLists.consoles) ZN_FUZZ_CHECK(Terminated(c.name, kNetNameSize));
  for (const NetConsole& c : g_NetLists.others) ZN_FUZZ_CHECK(Terminated(c.name, kNetNameSize));
  for (const NetConsole& c : g_NetLists.devices) ZN_FUZZ_CHECK(Terminated(c.name, kNetNameSize));
  for (u8 m = 0; m < SessionCount(); ++m) {
    ZN_FUZZ_CHECK(MemberState(m) <= kStateOffline);
    const u8 entry = g_NetLists.consoleOfMember[m];
    ZN_FUZZ_CHECK(entry == kNoIndex || entry < g_NetLists.consoleCount);
  }
  for (u8 i = 0; i < kMaxConsoles; ++i) {
    const u8 m = g_NetLists.memberOfConsole[i];
    ZN_FUZZ_CHECK(m == kNoIndex || m < kMaxMembers);
  }
}

}  // namespace
}  // namespace zn

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The setup byte and eight chunks of the longest packet a datagram holds, and one more.
  zn::fuzz::SetMaxLen(argc, argv, 1 + 8 * (3 + zn::kMaxIpxPacket + 1));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zn;
  if (size < 1) return 0;
  Setup(data[0]);
  fuzz::ForEachChunk(data, size, 1, [](u8 kind, u8* packet, std::size_t length) {
    switch (kind % 3) {
      case 0:
        HandleIdentPacket(packet, length);
        break;
      case 1:
        HandleControlPacket(packet, length);
        break;
      default: {
        IpxEnvelope e;
        if (ReadIpxEnvelope(packet, length, e)) ZN_FUZZ_CHECK(length >= kIpxEnvelopeSize);
        break;
      }
    }
    CheckState();
    fuzz::DrainEventQueues();
  });
  return 0;
}
