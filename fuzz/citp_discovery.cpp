// Received data of the visualiser link and of discovery: CITP datagrams of the CITP group
// (HandleCitpDatagram), the link's TCP stream in the pieces the receive thread hands over
// (HandleCitpStream), and discovery datagrams (HandleDiscoveryDatagram), each pass ending
// as a pass over the packet ring ends: with the visualiser levels applied.
//
// Input: u8 setup (bit 0 a node already heard over UDP at 127.0.0.2, bits 1-2 the channel
// count 100, 500, 1000 or 2000), then chunks { u8 kind, u16 length (LE), bytes }:
//   kind % 3 == 0  a CITP datagram from 127.0.0.(kind / 3 % 12 + 1)
//   kind % 3 == 1  a piece of the TCP stream (length 0: the visualiser closed the link)
//   kind % 3 == 2  a discovery datagram from 127.0.0.(kind / 3 % 3 + 1)
// Each piece is handed over in a buffer of exactly its length. Afterwards the captures,
// the lists and their names stay inside their tables and the stream buffer inside its
// capacity.
#include <cstring>

#include "core/arena.h"
#include "core/settings.h"
#include "engine/visualiser_levels.h"
#include "network/citp.h"
#include "network/console_net.h"
#include "network/discovery.h"
#include "network/network.h"
#include "network/transport.h"
#include "platform/net_link.h"
#include "screens/used_channels.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

constexpr u8 kOwnNode[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr u32 kChannelCounts[4] = {100, 500, 1000, 2000};

void Setup(u8 flags) {
  fuzz::ResetConsoleState();
  std::memcpy(g_NetLink.node, kOwnNode, 6);
  g_NetLink.nodeSet = true;
  Store32(kChannelCountOffset, kChannelCounts[(flags >> 1) & 3]);
  BuildUsedChannelList();
  RestartNetwork(1);
  if ((flags & 1) != 0) {
    u8 a[kDiscoveryHead + kAnnouncementSize] = {0x28, 0x19, 0, 0, '0', 2};
    std::memcpy(a + kDiscoveryHead + 4, "3.34", 4);
    std::memcpy(a + kDiscoveryHead + 8, "NODE", 4);
    a[kDiscoveryHead + 31] = 1;
    HandleDiscoveryDatagram(a, sizeof a, 0x7F000002u);
  }
  // The stream is taken as a linked visualiser's.
  g_Citp.linkState = kLinkConnected;
}

bool Terminated(const char* name, std::size_t size) {
  return std::memchr(name, 0, size) != nullptr;
}

void CheckState() {
  ZN_FUZZ_CHECK(g_Citp.captureCount <= kMaxCaptures);
  ZN_FUZZ_CHECK(g_Citp.tcpLength <= kCitpTcpBufferSize);
  for (const CaptureEntry& c : g_Citp.captures) ZN_FUZZ_CHECK(Terminated(c.name, sizeof c.name));
  ZN_FUZZ_CHECK(g_NetLists.consoleCount >= 1 && g_NetLists.consoleCount <= kMaxConsoles);
  ZN_FUZZ_CHECK(g_NetLists.otherCount <= kMaxOthers);
  for (const NetConsole& c : g_NetLists.consoles) ZN_FUZZ_CHECK(Terminated(c.name, kNetNameSize));
  for (const NetConsole& c : g_NetLists.others) ZN_FUZZ_CHECK(Terminated(c.name, kNetNameSize));
  for (u8 i = 0; i < g_NetLists.otherCount; ++i) ZN_FUZZ_CHECK(g_NetLists.nodeRecords[i][153] == 0);
  for (u32 o = 0; o < kVisualiserOutputs; ++o) ZN_FUZZ_CHECK(VisualiserLevels.received[o] <= 1);
}

}  // namespace
}  // namespace zn

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The setup byte and a stream that fills the link's buffer twice over in the largest
  // pieces the receive thread hands over.
  zn::fuzz::SetMaxLen(argc, argv, 1 + 40 * (3 + zn::kMaxTcpRead));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zn;
  if (size < 1) return 0;
  Setup(data[0]);
  fuzz::ForEachChunk(data, size, 1, [](u8 kind, u8* bytes, std::size_t length) {
    ResetVisualiserLevels();
    switch (kind % 3) {
      case 0:
        HandleCitpDatagram(bytes, length, 0x7F000001u + (kind / 3u) % 12u);
        break;
      case 1:
        HandleCitpStream(bytes, length);
        g_Citp.linkState = kLinkConnected;
        break;
      default:
        HandleDiscoveryDatagram(bytes, length, 0x7F000001u + (kind / 3u) % 3u);
        break;
    }
    ApplyVisualiserLevels();
    CheckState();
    fuzz::DrainEventQueues();
  });
  return 0;
}
