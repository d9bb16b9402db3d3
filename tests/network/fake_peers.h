// Peers the console talks to over CITP and discovery, played by the tests on loopback: a
// visualiser (its announcements on the CITP port, its TCP link) and an Ethernet-to-DMX node.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net_test_support.h"
#include "network/citp.h"

namespace zn::test {

inline u16 TestCitpPort() { return static_cast<u16>(TestIpxPort() + 4); }
inline u16 TestDiscoveryPort() { return static_cast<u16>(TestIpxPort() + 5); }

// A CITP message: the header, the layer and message types, the data.
inline std::vector<u8> CitpMessage(const char* layer, const char* message,
                                   const std::vector<u8>& data, u32 sizeField = 0) {
  std::vector<u8> m(kCitpMessageHead, 0);
  std::memcpy(m.data(), "CITP", 4);
  m[4] = 1;
  StoreLE16(m.data() + 12, 1);
  StoreLE16(m.data() + 14, 1);
  std::memcpy(m.data() + 16, layer, 4);
  std::memcpy(m.data() + 20, message, 4);
  m.insert(m.end(), data.begin(), data.end());
  StoreLE32(m.data() + 8, sizeField != 0 ? sizeField : static_cast<u32>(m.size()));
  return m;
}

inline std::vector<u8> PLoc(u16 port, const char* type, const char* name) {
  std::vector<u8> d = {static_cast<u8>(port), static_cast<u8>(port >> 8)};
  for (const char* s : {type, name, "Running"}) d.insert(d.end(), s, s + std::strlen(s) + 1);
  return CitpMessage("PINF", "PLoc", d);
}

inline std::vector<u8> IdMessage(const char* message, const std::vector<u16>& ids,
                                 u8 complete = 0) {
  std::vector<u8> d;
  if (std::strcmp(message, "Sele") == 0) d = {complete, 0};
  d.push_back(static_cast<u8>(ids.size()));
  d.push_back(static_cast<u8>(ids.size() >> 8));
  for (u16 id : ids) {
    d.push_back(static_cast<u8>(id));
    d.push_back(static_cast<u8>(id >> 8));
  }
  return CitpMessage("FSEL", message, d);
}

inline std::vector<u8> ChannelBlock(u8 universe, u16 first, const std::vector<u8>& levels) {
  std::vector<u8> d = {0, universe, static_cast<u8>(first), static_cast<u8>(first >> 8),
                       static_cast<u8>(levels.size()), static_cast<u8>(levels.size() >> 8)};
  d.insert(d.end(), levels.begin(), levels.end());
  return CitpMessage("SDMX", "ChBk", d);
}

// A visualiser: announces itself on the CITP port of loopback and takes the console's TCP
// link on a port of its own.
class FakeVisualiser {
 public:
  FakeVisualiser() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener_, 1) == 0) {
      socklen_t n = sizeof a;
      getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
      port_ = ntohs(a.sin_port);
    }
  }
  ~FakeVisualiser() {
    if (link_ >= 0) close(link_);
    if (listener_ >= 0) close(listener_);
  }
  u16 Port() const { return port_; }
  bool Announce(Probe& citp, const char* type = "Visualizer", const char* name = "Fake viz") {
    return citp.Send(PLoc(port_, type, name));
  }
  bool Accept(int ms = 2000) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    link_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return link_ >= 0;
  }
  bool Send(const std::vector<u8>& bytes) {
    return link_ >= 0 && send(link_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(bytes.size());
  }
  // The whole messages that came within `ms` milliseconds of quiet.
  std::vector<std::vector<u8>> Messages(int ms = 300) {
    std::vector<std::vector<u8>> out;
    for (;;) {
      pollfd p{link_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) break;
      u8 chunk[4096];
      const ssize_t n = recv(link_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      stream_.insert(stream_.end(), chunk, chunk + n);
    }
    while (stream_.size() >= kCitpMessageHead) {
      const u32 size = LoadLE32(stream_.data() + 8);
      if (size < kCitpMessageHead || size > stream_.size()) break;
      out.emplace_back(stream_.begin(), stream_.begin() + size);
      stream_.erase(stream_.begin(), stream_.begin() + size);
    }
    return out;
  }
  bool Closed(int ms = 1000) {
    pollfd p{link_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    u8 b;
    return recv(link_, &b, 1, MSG_PEEK) == 0;
  }

 private:
  int listener_ = -1;
  int link_ = -1;
  u16 port_ = 0;
  std::vector<u8> stream_;
};

inline std::string MessageType(const std::vector<u8>& m) {
  return std::string(reinterpret_cast<const char*>(m.data() + 16), 8);
}
inline std::string MessageText(const std::vector<u8>& m) {
  return std::string(reinterpret_cast<const char*>(m.data() + kCitpMessageHead));
}

}  // namespace zn::test
