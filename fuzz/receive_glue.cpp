// The receive glue of the console network: datagrams as the IPX stand-in socket gives
// them, read by ReadIpxDatagram (cut, short and envelope checks, the address and socket
// choice) into the packet ring, then handed by ProcessNetworkInput past the 12-byte IPX
// prefix to the sockets' handlers (the identification and control handlers run for real).
//
// Input: u8 setup (bits 0-2 the identification, control and spare sockets open, bits 3-4
// the net number), then up to four datagrams { u16 length (LE), bytes (clipped to the
// input) }, each sent on a datagram socket pair and read back from it. This console is
// node 02:11:22:33:44:55.
// A datagram is counted as dropped exactly when it is cut, has no envelope or is too short
// for the prefix and the packet head; a kept one reaches exactly the handler of the open
// socket it names, with the bytes behind the prefix and their length; the ring is empty
// afterwards.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/events.h"
#include "network/console_net.h"
#include "network/network.h"
#include "network/transport.h"
#include "platform/net_link.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

constexpr u8 kOwnNode[kIpxNodeSize] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr u32 kMaxDatagrams = 4;
constexpr u8 kSockets[3] = {kIpxIdentSocket, kIpxControlSocket, kIpxSpareSocket};

int g_Pair[2] = {-1, -1};

// What the handler of the datagram under test must be given.
struct Expected {
  int socket = -1;  // -1: no handler may be called
  const u8* packet = nullptr;
  std::size_t length = 0;
  u32 calls = 0;
};
Expected g_Expected;

template <u8 Socket>
void Handler(const u8* packet, std::size_t length) {
  ZN_FUZZ_CHECK(g_Expected.socket == Socket);
  ZN_FUZZ_CHECK(++g_Expected.calls == 1);
  ZN_FUZZ_CHECK(length == g_Expected.length);
  ZN_FUZZ_CHECK(std::memcmp(packet, g_Expected.packet, length) == 0);
  if (Socket == kIpxIdentSocket) HandleIdentPacket(packet, length);
  if (Socket == kIpxControlSocket) HandleControlPacket(packet, length);
}
constexpr IpxHandler kHandlers[3] = {Handler<kIpxIdentSocket>, Handler<kIpxControlSocket>,
                                     Handler<kIpxSpareSocket>};

// The socket the datagram must reach, or -1; false when it must be dropped.
bool Route(const u8* d, std::size_t length, int& socket) {
  socket = -1;
  IpxEnvelope envelope;
  if (length > kIpxEnvelopeSize + kMaxDatagram || !ReadIpxEnvelope(d, length, envelope) ||
      length < kIpxEnvelopeSize + kIpxPrefixSize + kMinFilePacket) {
    return false;
  }
  if (std::memcmp(envelope.sourceNode, kOwnNode, kIpxNodeSize) == 0) return true;
  if (!IpxAddressedTo(envelope, kOwnNode)) return true;
  for (u8 s : kSockets) {
    if (g_Transport.ipxOpen[s] && GetIpxSocketNumber(s) == envelope.destinationSocket) {
      // Shorter than the head of that socket's packets.
      if (length - kIpxEnvelopeSize < kIpxPrefixSize + MinIpxPacket(s)) return false;
      socket = s;
      return true;
    }
  }
  return true;
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The setup byte and four datagrams, each one byte past the longest kept.
  fuzz::SetMaxLen(argc, argv, 1 + kMaxDatagrams * (2 + kIpxEnvelopeSize + kMaxDatagram + 1));
  fuzz::ResetConsoleState();
  std::memcpy(g_NetLink.node, kOwnNode, kIpxNodeSize);
  g_NetLink.nodeSet = true;
  std::memcpy(g_Transport.ownNode, kOwnNode, kIpxNodeSize);
  if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, g_Pair) != 0) __builtin_trap();
  // Room for the longest datagram the input can give.
  const int room = 1 << 20;
  setsockopt(g_Pair[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  setsockopt(g_Pair[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  ByteReader r(data, size);
  const u8 setup = r.Read8();
  g_Transport.netNumber = static_cast<u8>((setup >> 3) & 3);
  for (u8 i = 0; i < kIpxSocketCount; ++i) {
    g_Transport.ipxOpen[i] = false;
    g_Transport.ipxHandlers[i] = nullptr;
  }
  for (u32 k = 0; k < 3; ++k) {
    g_Transport.ipxOpen[kSockets[k]] = (setup >> k & 1) != 0;
    g_Transport.ipxHandlers[kSockets[k]] = kHandlers[k];
  }
  for (u32 n = 0; n < kMaxDatagrams && r.Remaining() > 0; ++n) {
    const std::size_t length = std::min<std::size_t>(r.Read16(), r.Remaining());
    const std::vector<u8> datagram(r.Cursor(), r.Cursor() + length);
    r.Skip(length);
    if (length == 0) continue;  // an empty datagram reads as nothing waiting
    if (send(g_Pair[0], datagram.data(), length, MSG_DONTWAIT) != static_cast<ssize_t>(length)) {
      __builtin_trap();
    }
    int socket = -1;
    const bool kept = Route(datagram.data(), length, socket);
    g_Expected = Expected{};
    if (socket >= 0) {
      g_Expected = Expected{socket, datagram.data() + kIpxEnvelopeSize + kIpxPrefixSize,
                            length - kIpxEnvelopeSize - kIpxPrefixSize, 0};
    }
    const u32 dropped = g_DroppedDatagrams.load();
    ReadIpxDatagram(g_Pair[1]);
    ZN_FUZZ_CHECK(g_DroppedDatagrams.load() == dropped + (kept ? 0 : 1));
    ProcessNetworkInput();
    ZN_FUZZ_CHECK(g_Expected.calls == (socket >= 0 ? 1u : 0u));
    ZN_FUZZ_CHECK(PeekPacket() == nullptr);
  }
  fuzz::DrainEventQueues();
  return 0;
}
