/*
 * Wraps IPv4 sockets in small functions and packs node and socket numbers into an envelope of
 * fixed layout. Addresses and ports travel in host byte order and are swapped only where a socket
 * structure is filled or read. The functions that open a descriptor hand it to the caller, who
 * closes it with CloseDescriptor, or return -1 with errno kept for NetErrorText. Sockets are
 * non-blocking, and only ConnectTcpBounded waits, for at most the given time. The wake functions
 * use an eventfd, which a poll can watch beside the sockets.
 */
#include "platform/net_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zn {

NetLinkConfig g_NetLink;

void ResetNetLink() { g_NetLink = NetLinkConfig{}; }

namespace {

constexpr u8 kEnvelopeMagic[4] = {'Z', 'N', 'X', '1'};

sockaddr_in SocketAddress(u32 address, u16 port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(port);
  return a;
}

bool SetFlag(int fd, int level, int option) {
  const int one = 1;
  return setsockopt(fd, level, option, &one, sizeof one) == 0;
}

// Keeps the errno of the failed call, which close could overwrite, and returns -1 so that callers
// can write "return Fail(fd)".
int Fail(int fd) {
  const int saved = errno;
  if (fd >= 0) close(fd);
  errno = saved;
  return -1;
}

// The cast holds only for AF_INET addresses; the caller checks the family of the interface address
// first.
u32 HostAddress(const sockaddr* a) {
  return ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr);
}

}  // namespace

// An empty name picks the first loopback entry with an IPv4 address. When nothing matches, `out`
// is not touched.
bool FindNetInterface(const std::string& name, NetInterface& out) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
    // getifaddrs lists an interface once per address, and some entries have no address at all, so
    // one name can turn up several times before its IPv4 entry.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const bool wanted = name.empty() ? (i->ifa_flags & IFF_LOOPBACK) != 0 : name == i->ifa_name;
    if (!wanted) continue;
    out.name = i->ifa_name;
    out.address = HostAddress(i->ifa_addr);
    out.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    // With no netmask the all-ones value makes ~mask zero, and a computed broadcast address is
    // then the interface's own address.
    const u32 mask = i->ifa_netmask != nullptr ? HostAddress(i->ifa_netmask) : 0xFFFFFFFFu;
    // Loopback has no broadcast address of its own; its network's is the one every
    // console of the machine hears.
    if ((i->ifa_flags & IFF_BROADCAST) != 0 && i->ifa_broadaddr != nullptr) {
      out.broadcast = HostAddress(i->ifa_broadaddr);
    } else {
      out.broadcast = out.address | ~mask;
    }
    found = true;
  }
  freeifaddrs(list);
  return found;
}

// All ones is the address IpxAddressedTo accepts for every node, so no single node may have it;
// all zeros is refused as well.
bool ValidNodeAddress(const u8 node[kIpxNodeSize]) {
  bool allOnes = true;
  bool allZero = true;
  for (std::size_t i = 0; i < kIpxNodeSize; ++i) {
    allOnes = allOnes && node[i] == 0xFF;
    allZero = allZero && node[i] == 0;
  }
  return !allOnes && !allZero;
}

void MakeNodeAddress(u8 out[kIpxNodeSize]) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (getrandom(out, kIpxNodeSize, 0) != static_cast<ssize_t>(kIpxNodeSize)) break;
    // A locally administered unicast address, as a made-up Ethernet address would be.
    out[0] = static_cast<u8>((out[0] & 0xFC) | 0x02);
    if (ValidNodeAddress(out)) return;
  }
  // Without a random source: still unique per process on one machine.
  const u32 pid = static_cast<u32>(getpid());
  // The pid goes in high byte first: pid 4660 (0x1234) gives 02 5a 00 00 12 34.
  const u8 fallback[kIpxNodeSize] = {0x02,
                                     0x5A,
                                     static_cast<u8>(pid >> 24),
                                     static_cast<u8>(pid >> 16),
                                     static_cast<u8>(pid >> 8),
                                     static_cast<u8>(pid)};
  std::memcpy(out, fallback, kIpxNodeSize);
}

bool ParseNodeAddress(const std::string& text, u8 out[kIpxNodeSize]) {
  if (text.size() != 2 * kIpxNodeSize) return false;
  // Parsed into a local copy, so `out` keeps its old value when a later digit or the validity
  // check fails.
  u8 node[kIpxNodeSize];
  for (std::size_t i = 0; i < kIpxNodeSize; ++i) {
    unsigned v = 0;
    for (std::size_t k = 0; k < 2; ++k) {
      const char c = text[2 * i + k];
      unsigned d;
      if (c >= '0' && c <= '9') {
        d = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
      // The high digit comes first: "3f" gives 3, then 3 * 16 + 15 = 63.
      v = v * 16 + d;
    }
    node[i] = static_cast<u8>(v);
  }
  if (!ValidNodeAddress(node)) return false;
  std::memcpy(out, node, kIpxNodeSize);
  return true;
}

std::string FormatNodeAddress(const u8 node[kIpxNodeSize]) {
  char text[2 * kIpxNodeSize + 1];
  // The size 3 covers two digits and a terminator. Each step overwrites the terminator of the one
  // before, and the last one fills the final element of the array.
  for (std::size_t i = 0; i < kIpxNodeSize; ++i) std::snprintf(text + 2 * i, 3, "%02x", node[i]);
  return text;
}

int OpenUdpSender(u32 bindAddress, u32 multicastInterface, u8 ttl) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (!SetFlag(fd, SOL_SOCKET, SO_BROADCAST)) return Fail(fd);
  // An interface of 0 leaves the multicast settings at the system's defaults. Otherwise loopback
  // is switched on, so that receivers on this same machine hear what is sent to a group.
  if (multicastInterface != 0) {
    in_addr iface{};
    iface.s_addr = htonl(multicastInterface);
    const int hops = ttl;
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops) != 0 ||
        !SetFlag(fd, IPPROTO_IP, IP_MULTICAST_LOOP)) {
      return Fail(fd);
    }
  }
  // Port 0 lets the system choose a free source port.
  const sockaddr_in a = SocketAddress(bindAddress, 0);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return Fail(fd);
  return fd;
}

int OpenUdpReceiver(u32 address, u16 port, u32 group, u32 interfaceAddress) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Lets several processes on one machine listen on the same port; it has to be set before the
  // bind to have an effect.
  if (!SetFlag(fd, SOL_SOCKET, SO_REUSEADDR)) return Fail(fd);
  // A group is received at the group's own address, so that the socket hears the group
  // and nothing else that arrives on the port; address 0 hears the port at every address.
  const sockaddr_in a = SocketAddress(group != 0 && address != 0 ? group : address, port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return Fail(fd);
  if (group != 0) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = htonl(group);
    m.imr_interface.s_addr = htonl(interfaceAddress);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) return Fail(fd);
  }
  return fd;
}

// Does not wait or retry: a full send buffer gives false and the datagram is not sent.
bool SendDatagram(int fd, u32 address, u16 port, const u8* data, std::size_t length) {
  if (fd < 0) return false;
  const sockaddr_in a = SocketAddress(address, port);
  const ssize_t n = sendto(fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr*>(&a), sizeof a);
  return n == static_cast<ssize_t>(length);
}

// Returns 0 when nothing is waiting, though an empty datagram gives 0 too, and -1 on an error. The
// result may exceed capacity: a 600-byte datagram read into 576 bytes returns 600 with only 576
// stored, so compare it with the capacity before using it as a length.
long ReceiveDatagram(int fd, u8* buffer, std::size_t capacity, u32* fromAddress) {
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  // MSG_TRUNC gives the datagram's real length, so a cut datagram is recognised.
  const ssize_t n = recvfrom(fd, buffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                             reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
  if (fromAddress != nullptr) *fromAddress = ntohl(from.sin_addr.s_addr);
  return static_cast<long>(n);
}

int ConnectTcpBounded(u32 bindAddress, u32 address, u16 port, int timeoutMs) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_in local = SocketAddress(bindAddress, 0);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return Fail(fd);
  const sockaddr_in peer = SocketAddress(address, port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return fd;
  // On a non-blocking socket EINPROGRESS is the normal answer: the connection is still being made
  // and the poll below waits for its outcome.
  if (errno != EINPROGRESS) return Fail(fd);
  pollfd p{fd, POLLOUT, 0};
  const int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) {
    // A poll that times out sets no errno, so the reason is filled in here.
    if (ready == 0) errno = ETIMEDOUT;
    return Fail(fd);
  }
  // Being writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return Fail(fd);
  if (error != 0) {
    errno = error;
    return Fail(fd);
  }
  return fd;
}

// Unlike in ReceiveDatagram, 0 means here that the peer has closed its side. -1 means nothing to
// read for now, and -2 a real error.
long ReceiveStream(int fd, u8* buffer, std::size_t capacity) {
  const ssize_t n = recv(fd, buffer, capacity, MSG_DONTWAIT);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : -2;
  return static_cast<long>(n);
}

bool SendStream(int fd, const u8* data, std::size_t length) {
  if (fd < 0) return false;
  // A partial send also gives false, but the bytes already accepted still go out, so repeating the
  // whole block would duplicate them. MSG_NOSIGNAL turns a closed connection into an error instead
  // of a SIGPIPE, which by default ends the process.
  const ssize_t n = send(fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
  return n == static_cast<ssize_t>(length);
}

int OpenWakeDescriptor() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void SignalWake(int fd) {
  // An eventfd takes 8-byte values and adds them up, so signals merge: three before a drain make
  // the count 3, and one read clears them all.
  const uint64_t one = 1;
  if (fd >= 0) (void)!write(fd, &one, sizeof one);
}

void DrainWake(int fd) {
  uint64_t count = 0;
  // The descriptor is non-blocking, so draining without a pending signal returns at once.
  if (fd >= 0) (void)!read(fd, &count, sizeof count);
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

// Call it right after the failure, before another system call can change errno.
std::string NetErrorText() { return std::strerror(errno); }

// Writes 20 bytes, which `out` must have room for: the magic at 0, the destination and source
// sockets at 4 and 6, high byte first, and the two nodes at 8 and 14.
void WriteIpxEnvelope(u8* out, const IpxEnvelope& envelope) {
  std::memcpy(out, kEnvelopeMagic, 4);
  out[4] = static_cast<u8>(envelope.destinationSocket >> 8);
  out[5] = static_cast<u8>(envelope.destinationSocket);
  out[6] = static_cast<u8>(envelope.sourceSocket >> 8);
  out[7] = static_cast<u8>(envelope.sourceSocket);
  std::memcpy(out + 8, envelope.destinationNode, kIpxNodeSize);
  std::memcpy(out + 14, envelope.sourceNode, kIpxNodeSize);
}

bool ReadIpxEnvelope(const u8* data, std::size_t length, IpxEnvelope& out) {
  // The length is tested first, so a short datagram is never read past its end; on false `out` is
  // unchanged.
  if (length < kIpxEnvelopeSize || std::memcmp(data, kEnvelopeMagic, 4) != 0) return false;
  out.destinationSocket = static_cast<u16>((data[4] << 8) | data[5]);
  out.sourceSocket = static_cast<u16>((data[6] << 8) | data[7]);
  std::memcpy(out.destinationNode, data + 8, kIpxNodeSize);
  std::memcpy(out.sourceNode, data + 14, kIpxNodeSize);
  return true;
}

bool IpxAddressedTo(const IpxEnvelope& envelope, const u8 node[kIpxNodeSize]) {
  static constexpr u8 kEveryNode[kIpxNodeSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return std::memcmp(envelope.destinationNode, node, kIpxNodeSize) == 0 ||
         std::memcmp(envelope.destinationNode, kEveryNode, kIpxNodeSize) == 0;
}

}  // namespace zn
