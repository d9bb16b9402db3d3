// What the network tests share: a console with its network on loopback, ports of this
// test process's own (so parallel test processes never hear each other), and probe
// sockets that listen to or speak on the console's broadcast traffic.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "core/arena.h"
#include "network/artnet.h"
#include "network/console_net.h"
#include "network/network.h"
#include "network/transport.h"
#include "platform/net_link.h"
#include "support/console_fixture.h"

namespace zn::test {

inline constexpr u32 kLoopbackBroadcast = 0x7FFFFFFFu;  // 127.255.255.255
inline constexpr u32 kLoopback = 0x7F000001u;

// Ports of this process: the IPX stand-in's and Art-Net's, moved off the real ones.
inline u16 TestIpxPort() { return static_cast<u16>(20000 + (getpid() % 20000) * 2 % 20000); }
inline u16 TestArtNetPort() { return static_cast<u16>(TestIpxPort() + 1); }

// A UDP socket bound to the loopback broadcast address at a port, sharing it with the
// console; it hears what the console broadcasts there and can send there too.
class Probe {
 public:
  explicit Probe(u16 port) : port_(port) {
    fd_ = OpenUdpReceiver(kLoopbackBroadcast, port, 0, 0);
    sender_ = OpenUdpSender(kLoopback, 0, 0);
  }
  ~Probe() {
    CloseDescriptor(fd_);
    CloseDescriptor(sender_);
  }
  bool Ok() const { return fd_ >= 0 && sender_ >= 0; }
  // The next datagram within `ms` milliseconds; empty when none came.
  std::vector<u8> Receive(int ms = 1000) {
    std::vector<u8> buffer(2048);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      const long n = ReceiveDatagram(fd_, buffer.data(), buffer.size(), nullptr);
      if (n > 0) {
        buffer.resize(static_cast<std::size_t>(n));
        return buffer;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    return {};
  }
  void Drain() {
    u8 buffer[2048];
    while (ReceiveDatagram(fd_, buffer, sizeof buffer, nullptr) > 0) {
    }
  }
  bool Send(const std::vector<u8>& datagram) {
    return SendDatagram(sender_, kLoopbackBroadcast, port_, datagram.data(), datagram.size());
  }

 private:
  u16 port_;
  int fd_ = -1;
  int sender_ = -1;
};

// An IPX stand-in datagram: envelope, the 12-byte prefix, then the packet.
inline std::vector<u8> IpxDatagram(u16 socket, const u8* from, const u8* to,
                                   const std::vector<u8>& packet) {
  std::vector<u8> d(kIpxEnvelopeSize + kIpxPrefixSize + packet.size());
  IpxEnvelope e;
  e.destinationSocket = socket;
  e.sourceSocket = socket;
  std::memcpy(e.destinationNode, to, 6);
  std::memcpy(e.sourceNode, from, 6);
  WriteIpxEnvelope(d.data(), e);
  const u8 prefix[kIpxPrefixSize] = {0, 0, 0, 0, 0, 0, 6, 1, 0, 0, 0, 0};
  std::memcpy(d.data() + kIpxEnvelopeSize, prefix, kIpxPrefixSize);
  if (!packet.empty()) {
    std::memcpy(d.data() + kIpxEnvelopeSize + kIpxPrefixSize, packet.data(), packet.size());
  }
  return d;
}

// The IpxPacket of a stand-in datagram sent to `socket`; empty for any other.
inline std::vector<u8> IpxPacketOf(const std::vector<u8>& datagram, u16 socket) {
  IpxEnvelope e;
  if (!ReadIpxEnvelope(datagram.data(), datagram.size(), e) || e.destinationSocket != socket ||
      datagram.size() < kIpxEnvelopeSize + kIpxPrefixSize) {
    return {};
  }
  return std::vector<u8>(datagram.begin() + kIpxEnvelopeSize + kIpxPrefixSize, datagram.end());
}

// An identification packet of a console of net number `net` in role state `state`.
inline std::vector<u8> IdentPacket(const u8* node, const char* name, u8 state, u8 net = 0) {
  std::vector<u8> p(kIdentSize, 0);
  std::memcpy(p.data(), node, 6);
  StoreLE16(p.data() + 16, kKindIdent);
  StoreLE16(p.data() + 20, 1);
  StoreLE32(p.data() + 22, kVersionTag);
  p[26] = static_cast<u8>(std::strlen(name));
  std::memcpy(p.data() + 27, name, std::strlen(name));
  p[50] = static_cast<u8>(0x80 + state);
  p[51] = static_cast<u8>(net + 20);
  StoreLE16(p.data() + 202, 248);
  p[204] = 2;
  p[205] = 1;
  p[206] = net;
  p[207] = 255;
  return p;
}

// A console network control packet from `node`: kind 1100 with its sub and payload.
inline std::vector<u8> SessionPacket(const u8* node, u16 sub, const std::vector<u8>& payload) {
  std::vector<u8> p(kPacketPayloadOffset + payload.size(), 0);
  std::memcpy(p.data(), node, 6);
  StoreLE16(p.data() + kPacketKindOffset, kKindSession);
  StoreLE16(p.data() + kPacketSubOffset, sub);
  if (!payload.empty())
    std::memcpy(p.data() + kPacketPayloadOffset, payload.data(), payload.size());
  return p;
}

// Everything on the input queue, in order; the queue is empty afterwards.
inline std::vector<Event> TakeInputEvents() {
  std::vector<Event> out;
  Event e;
  while (TakeEvent(InputQueue, e)) out.push_back(e);
  return out;
}

class NetFixture : public ConsoleFixture {
 public:
  static constexpr u8 kOwnNode[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  static constexpr u8 kPeerNode[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};

 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    g_NetLink.ipxPort = TestIpxPort();
    g_NetLink.artNetPort = TestArtNetPort();
    std::memcpy(g_NetLink.node, kOwnNode, 6);
    g_NetLink.nodeSet = true;
    StartConsole(false);
  }
  void TearDown() override {
    StopNetwork();
    ConsoleFixture::TearDown();
  }
  static std::vector<Event> TakeInput() { return TakeInputEvents(); }
  // Network mode ON with the given net number, restarted as the screen would.
  static void TurnNetworkOn(u8 net = 0) {
    Store8(kNetModeOffset, kNetModeOn);
    Store8(kNetNumberOffset, net);
    ReopenNetwork(1);
  }
  // This console alone in its session, as MASTER.
  static void MakeOwnSession() { ASSERT_TRUE(AddSessionConsole(0, 0)); }
  // Drains the packet ring until `done` holds or a second has passed.
  static bool ProcessUntil(const std::function<bool()>& done, int ms = 2000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      ProcessNetworkInput();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ProcessNetworkInput();
    return done();
  }
};

}  // namespace zn::test
