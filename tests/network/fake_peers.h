// Peers the console talks to over CITP and discovery, played by the tests on loopback: a
// visualiser (its announcements on the CITP port, its TCP link) and an Ethernet-to-DMX node.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net_test_support.h"
#include "network/citp.h"
#include "network/discovery.h"

namespace zn::test {

// Offsets from the IPX test port keep the peers apart; 2 and 3 are taken by olad in citp_test.cpp.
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
  // Taken after the data is in, so the size includes the head: a DeSe with no ids has 24 + 2 = 26.
  // A `sizeField` of 0 means the true size, so a test that wants 0 on the wire has to write it
  // into the finished message.
  StoreLE32(m.data() + 8, sizeField != 0 ? sizeField : static_cast<u32>(m.size()));
  return m;
}

inline std::vector<u8> PLoc(u16 port, const char* type, const char* name) {
  // Low byte first: port 4810 is 0x12CA and goes out as CA 12.
  std::vector<u8> d = {static_cast<u8>(port), static_cast<u8>(port >> 8)};
  // The + 1 copies each string's end, which is what separates type, name and state.
  for (const char* s : {type, name, "Running"}) d.insert(d.end(), s, s + std::strlen(s) + 1);
  return CitpMessage("PINF", "PLoc", d);
}

inline std::vector<u8> IdMessage(const char* message, const std::vector<u16>& ids,
                                 u8 complete = 0) {
  std::vector<u8> d;
  // Only Sele has these two bytes before the count; for another message `complete` is ignored.
  // Sele with id 400 therefore carries 0 0, 1 0, 90 01, six bytes of data.
  if (std::strcmp(message, "Sele") == 0) d = {complete, 0};
  d.push_back(static_cast<u8>(ids.size()));
  d.push_back(static_cast<u8>(ids.size() >> 8));
  for (u16 id : ids) {
    d.push_back(static_cast<u8>(id));
    d.push_back(static_cast<u8>(id >> 8));
  }
  return CitpMessage("FSEL", message, d);
}

// `first` counts from 0 within the universe: 505 in universe 1 means output index 512 + 505 =
// 1017. The count is taken from `levels`, so a false one has to be built by hand with CitpMessage.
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
    // The port in `a` is still 0, so the system picks a free one and getsockname reads it back for
    // the announcement. If anything here fails, port_ stays 0, which a test can check.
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
    // The wait is bounded, so a console that does not connect gives false instead of hanging the
    // test.
    if (poll(&p, 1, ms) <= 0) return false;
    link_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return link_ >= 0;
  }
  bool Send(const std::vector<u8>& bytes) {
    // True only if every byte was taken. MSG_NOSIGNAL makes a link closed by the console a failed
    // send rather than a signal that ends the test program.
    return link_ >= 0 && send(link_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(bytes.size());
  }
  // The whole messages that came within `ms` milliseconds of quiet.
  std::vector<std::vector<u8>> Messages(int ms = 300) {
    std::vector<std::vector<u8>> out;
    for (;;) {
      pollfd p{link_, POLLIN, 0};
      // The wait starts afresh after each chunk, so `ms` is a time of silence and not a total; a
      // call on a quiet link takes that long before it returns empty.
      if (poll(&p, 1, ms) <= 0) break;
      u8 chunk[4096];
      const ssize_t n = recv(link_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      stream_.insert(stream_.end(), chunk, chunk + n);
    }
    while (stream_.size() >= kCitpMessageHead) {
      const u32 size = LoadLE32(stream_.data() + 8);
      // A size below the head could not be a message, and a size of 0 would erase nothing and loop
      // for ever. A size beyond what is stored means the rest has not come yet.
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
  // TCP keeps no message borders, so the tail of an unfinished message waits here for the next
  // call of Messages.
  std::vector<u8> stream_;
};

// The layer and message types lie side by side at 16 and 20, so eight characters give both, as in
// "FSELSele". The message must have its full head, which holds for what Messages returns.
inline std::string MessageType(const std::vector<u8>& m) {
  return std::string(reinterpret_cast<const char*>(m.data() + 16), 8);
}
// Reads up to the first zero, so it suits only messages whose data begins with a terminated
// string.
inline std::string MessageText(const std::vector<u8>& m) {
  return std::string(reinterpret_cast<const char*>(m.data() + kCitpMessageHead));
}

inline constexpr u32 kNodeAddress = 0x7F000002u;  // 127.0.0.2

// A discovery message: the head, then the data.
inline std::vector<u8> DiscoveryMessage(u8 kind, const std::vector<u8>& data) {
  // The first two bytes are 0x1928 with the low byte first. With this head of four, data offset n
  // is datagram offset n + 4.
  std::vector<u8> m = {0x28, 0x19, kind, 0};
  m.insert(m.end(), data.begin(), data.end());
  return m;
}

inline std::vector<u8> Announcement(u8 entryKind, const char* name, u8 noIpx) {
  std::vector<u8> a(kAnnouncementSize, 0);
  a[0] = entryKind;
  a[1] = 2;
  std::memcpy(a.data() + 4, "3.34", 4);
  // The name has bytes 8 to 30; up to 22 characters leave a zero after it, and byte 31 is the IPX
  // flag.
  std::memcpy(a.data() + 8, name, std::strlen(name));
  a[31] = noIpx;
  return DiscoveryMessage(kDiscoveryAnnouncement, a);
}

// A node packet: the IpxPacket of kind 101, sub 80 with `command` at 20.
inline std::vector<u8> NodePacket(const std::vector<u8>& command) {
  std::vector<u8> p(kNodePacketSize, 0);
  StoreLE16(p.data() + 16, kKindNodeConfig);
  StoreLE16(p.data() + 18, 80);
  // At most 512 bytes are copied, so the command ends at 532, where the next field begins. A
  // shorter one is followed by zeros.
  std::memcpy(p.data() + 20, command.data(), std::min<std::size_t>(command.size(), 512));
  StoreLE16(p.data() + 532, 248);
  return DiscoveryMessage(kDiscoveryNodePacket, p);
}

// An Ethernet-to-DMX node at 127.0.0.2: announces itself on the discovery port, answers
// every poll with its record and keeps every command it was sent.
class FakeNode {
 public:
  explicit FakeNode(u16 port) : port_(port) {
    fd_ = OpenUdpReceiver(kNodeAddress, port, 0, 0);
    sender_ = OpenUdpSender(kNodeAddress, 0, 0);
    record_.assign(kNodeRecordSize, 0);
    // The record begins with its command word. When the console sends a changed record back, this
    // word becomes kNodeSetAll.
    StoreLE16(record_.data(), kNodeAnswer);
    const u8 node[6] = {0x00, 0x50, 0xC2, 0x01, 0x02, 0x03};
    std::memcpy(record_.data() + kNodeAddressField, node, 6);
    const char name[] = "Stage left";
    record_[kNodeNameLengthField] = sizeof name - 1;
    std::memcpy(record_.data() + kNodeNameField, name, sizeof name - 1);
    const u8 ip[4] = {127, 0, 0, 2};
    std::memcpy(record_.data() + kNodeIpField, ip, 4);
    record_[kNodeTypeField] = 'D';
    for (u8 p = 0; p < 4; ++p) {
      u8* port = record_.data() + NodePortOffset(p);
      port[kPortProtocol] = 4;
      port[kPortDirection] = 1;
      // Each port gets its own universe, so a mixed-up row on screen 55 is noticed.
      port[kPortUniverse] = p;
      port[kPortBreak] = 120;
      port[kPortMab] = 25;
      port[30] = static_cast<u8>(0xA0 + p);  // bytes of no known meaning travel unchanged
    }
    // A marker outside the fields set above: the test compares the whole record, so the console
    // must send it back as it came.
    record_[200] = 0x5A;
  }
  ~FakeNode() {
    CloseDescriptor(fd_);
    CloseDescriptor(sender_);
  }
  bool Ok() const { return fd_ >= 0 && sender_ >= 0; }
  // Given out for changing: what a test writes here goes into the next answer to a poll.
  std::vector<u8>& Record() { return record_; }
  bool Announce(const char* name = "ZNode-1") {
    return SendFrom(kLoopbackBroadcast, Announcement('0', name, 1));
  }
  bool SendFrom(u32 to, const std::vector<u8>& datagram) {
    return SendDatagram(sender_, to, port_, datagram.data(), datagram.size());
  }
  // Takes what waits: every node command is kept, a poll is answered.
  void Serve() {
    u8 buffer[2048];
    for (;;) {
      const long n = ReceiveDatagram(fd_, buffer, sizeof buffer, nullptr);
      if (n <= 0) return;
      std::vector<u8> d(buffer, buffer + n);
      // 4 + 22 bytes reach just past the command word at 24, so neither the read below nor the one
      // in Commands can leave the datagram.
      if (d.size() < 4 + 22 || d[2] != kDiscoveryNodePacket) continue;
      commands.push_back(d);
      // A changed record sent by the console is kept but not taken over, so later polls still get
      // record_ as the test left it.
      if (LoadLE16(d.data() + 4 + 20) == kNodePoll) SendFrom(kLoopback, NodePacket(record_));
    }
  }
  // The commands kept with the given command word.
  std::vector<std::vector<u8>> Commands(u16 command) const {
    std::vector<std::vector<u8>> out;
    for (const std::vector<u8>& d : commands) {
      if (LoadLE16(d.data() + 24) == command) out.push_back(d);
    }
    return out;
  }
  // Public so that a test can clear it before a step and then see only what that step sent.
  std::vector<std::vector<u8>> commands;

 private:
  u16 port_;
  int fd_ = -1;
  int sender_ = -1;
  std::vector<u8> record_;
};

}  // namespace zn::test
