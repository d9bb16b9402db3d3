#include "network/transport.h"

#include <poll.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "core/console_services.h"
#include "network/artnet.h"
#include "network/network.h"
#include "platform/message_box.h"

namespace zn {

TransportState g_Transport;
std::atomic<u32> g_DroppedDatagrams{0};
u8 TransmitBuffer[kFrameSize];

namespace {

constexpr u8 kIpxPrefix[kIpxPrefixSize] = {0, 0, 0, 0, 0, 0, 6, 1, 0, 0, 0, 0};
constexpr u8 kUdpKinds[kUdpSlotCount] = {0xFF, kPacketCitp, kPacketUdp50000, kPacketDiscovery,
                                         kPacketUdp50002};

// The ring: one writer (the receive thread), one reader (the console thread). The writer
// fills an entry before it publishes the write position, the reader finishes with an
// entry before it publishes the read position.
PacketEntry g_Ring[kPacketRingSize];
std::atomic<u8> g_RingWrite{0};
std::atomic<u8> g_RingRead{0};
std::atomic<bool> g_WaitingForRoom{false};

// What the receive thread polls. The console thread changes it only under the lock and
// wakes the thread; a descriptor leaves the set, and is closed, only once the thread is
// out of poll, so it never reads a descriptor number that was reused.
struct ReceiveSet {
  std::mutex lock;
  std::condition_variable released;
  int wakeFd = -1;
  int ipxFd = -1;
  int udpReceiveFd[kUdpSlotCount] = {-1, -1, -1, -1, -1};
  int tcpFd = -1;
  bool tcpPolled = false;  // off once the peer closed, until the link is closed
  bool inPoll = false;
  bool quit = false;
  u64 generation = 0;
  u64 pollGeneration = 0;  // the generation of the set the thread polls
};
ReceiveSet g_Rx;
std::thread g_RxThread;
int g_UdpSendFd[kUdpSlotCount] = {-1, -1, -1, -1, -1};
int g_IpxSendFd = -1;
std::string g_PendingSocketError;

bool RingFull() {
  const u8 w = g_RingWrite.load(std::memory_order_relaxed);
  // Sequentially consistent, as ReleasePacket's store, so that a full ring and the
  // waiting flag are never both missed.
  return static_cast<u8>((w + 1) % kPacketRingSize) == g_RingRead.load(std::memory_order_seq_cst);
}

PacketEntry& WriteEntry() { return g_Ring[g_RingWrite.load(std::memory_order_relaxed)]; }

void PublishEntry() {
  const u8 w = g_RingWrite.load(std::memory_order_relaxed);
  g_RingWrite.store(static_cast<u8>((w + 1) % kPacketRingSize), std::memory_order_release);
}

void NoteSocketError(const char* what) {
  g_PendingSocketError = std::string(what) + ": " + NetErrorText();
}

void ReadUdpDatagram(u8 slot, int fd) {
  PacketEntry& e = WriteEntry();
  u32 from = 0;
  const long n = ReceiveDatagram(fd, e.frame + kUdpPayloadOffset, kMaxDatagram, &from);
  if (n <= 0) return;
  if (static_cast<std::size_t>(n) > kMaxDatagram) {
    g_DroppedDatagrams.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  g_Transport.udpLastSender[slot] = from;
  if (kUdpKinds[slot] == 0xFF) return;
  e.kind = kUdpKinds[slot];
  e.ipxSocket = 0;
  e.frame[kUdpSenderOffset] = static_cast<u8>(from >> 24);
  e.frame[kUdpSenderOffset + 1] = static_cast<u8>(from >> 16);
  e.frame[kUdpSenderOffset + 2] = static_cast<u8>(from >> 8);
  e.frame[kUdpSenderOffset + 3] = static_cast<u8>(from);
  e.length = static_cast<u16>(kUdpPayloadOffset + static_cast<std::size_t>(n));
  PublishEntry();
}

// A closed peer is a link loss: one empty TCP entry, and the socket leaves the poll set
// (it would report itself readable for ever) until the console closes the link.
void ReadTcp(int fd) {
  PacketEntry& e = WriteEntry();
  const long n = ReceiveStream(fd, e.frame, kMaxTcpRead);
  if (n == -1) return;
  e.kind = kPacketTcp;
  e.ipxSocket = 0;
  if (n <= 0) {
    e.length = 0;
    g_Rx.tcpPolled = false;
  } else {
    e.length = static_cast<u16>(n);
  }
  PublishEntry();
}

void RxThreadBody() {
  for (;;) {
    pollfd fds[2 + kUdpSlotCount + 1];
    int slotOf[2 + kUdpSlotCount + 1];
    nfds_t count = 0;
    {
      std::unique_lock<std::mutex> hold(g_Rx.lock);
      if (g_Rx.quit) break;
      fds[count] = {g_Rx.wakeFd, POLLIN, 0};
      slotOf[count++] = -1;
      // A full ring waits for room: only the wake-up is watched, and ReleasePacket
      // signals it.
      g_WaitingForRoom.store(true, std::memory_order_seq_cst);
      const bool full = RingFull();
      if (!full) {
        g_WaitingForRoom.store(false, std::memory_order_relaxed);
        if (g_Rx.ipxFd >= 0) {
          fds[count] = {g_Rx.ipxFd, POLLIN, 0};
          slotOf[count++] = 100;
        }
        for (u8 s = 0; s < kUdpSlotCount; ++s) {
          if (g_Rx.udpReceiveFd[s] < 0) continue;
          fds[count] = {g_Rx.udpReceiveFd[s], POLLIN, 0};
          slotOf[count++] = s;
        }
        if (g_Rx.tcpFd >= 0 && g_Rx.tcpPolled) {
          fds[count] = {g_Rx.tcpFd, POLLIN, 0};
          slotOf[count++] = 200;
        }
      }
      g_Rx.pollGeneration = g_Rx.generation;
      g_Rx.inPoll = true;
    }
    const int ready = poll(fds, count, -1);
    std::unique_lock<std::mutex> hold(g_Rx.lock);
    g_Rx.inPoll = false;
    g_Rx.released.notify_all();
    if (fds[0].revents != 0) DrainWake(g_Rx.wakeFd);
    if (ready <= 0 || g_Rx.quit) continue;
    // The set may have changed while polling; only descriptors still in it are read, and
    // a read happens only under the lock, so none of them is closed meanwhile.
    for (nfds_t i = 1; i < count; ++i) {
      if ((fds[i].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
      if (RingFull()) break;
      const int fd = fds[i].fd;
      if (slotOf[i] == 100) {
        if (fd == g_Rx.ipxFd) ReadIpxDatagram(fd);
      } else if (slotOf[i] == 200) {
        if (fd == g_Rx.tcpFd && g_Rx.tcpPolled) ReadTcp(fd);
      } else if (fd == g_Rx.udpReceiveFd[slotOf[i]]) {
        ReadUdpDatagram(static_cast<u8>(slotOf[i]), fd);
      }
    }
  }
}

// Console thread: takes a descriptor out of the receive set and closes it once the
// receive thread is out of poll.
void RemoveAndClose(int& slot) {
  std::unique_lock<std::mutex> hold(g_Rx.lock);
  const int fd = slot;
  if (fd < 0) return;
  slot = -1;
  const u64 generation = ++g_Rx.generation;
  SignalWake(g_Rx.wakeFd);
  // The thread may already poll again when this wakes: a set built after the removal is
  // as good as the thread being out of poll.
  g_Rx.released.wait(hold, [generation] {
    return !g_Rx.inPoll || g_Rx.pollGeneration >= generation;
  });
  CloseDescriptor(fd);
}

void AddToReceiveSet(int& slot, int fd) {
  std::lock_guard<std::mutex> hold(g_Rx.lock);
  slot = fd;
  ++g_Rx.generation;
  SignalWake(g_Rx.wakeFd);
}

bool StartRxThread() {
  g_Rx.wakeFd = OpenWakeDescriptor();
  if (g_Rx.wakeFd < 0) return false;
  g_Rx.quit = false;
  g_RxThread = std::thread(RxThreadBody);
  return true;
}

void StopRxThread() {
  if (g_RxThread.joinable()) {
    {
      std::lock_guard<std::mutex> hold(g_Rx.lock);
      g_Rx.quit = true;
      SignalWake(g_Rx.wakeFd);
    }
    g_RxThread.join();
  }
  CloseDescriptor(g_Rx.wakeFd);
  g_Rx.wakeFd = -1;
}

// The system refuses a send only for a moment (a full socket buffer); a send it keeps
// refusing is dropped and counted rather than retried for ever.
template <typename Send>
bool SendBounded(Send send) {
  for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
    if (send()) return true;
  }
  ++g_Transport.droppedSends;
  return false;
}

void EmptyRing() {
  g_RingRead.store(0, std::memory_order_relaxed);
  g_RingWrite.store(0, std::memory_order_relaxed);
  g_WaitingForRoom.store(false, std::memory_order_relaxed);
}

bool StartSockets() {
  for (u8 i = 0; i < kIpxSocketCount; ++i) {
    g_Transport.ipxOpen[i] = false;
    g_Transport.ipxHandlers[i] = nullptr;
  }
  EmptyRing();
  NetInterface iface;
  if (!FindNetInterface(g_NetLink.interfaceName, iface)) {
    g_PendingSocketError =
        "network interface " +
        (g_NetLink.interfaceName.empty() ? std::string("lo") : g_NetLink.interfaceName) +
        " not found";
    return false;
  }
  // The IPX stand-in is always there, so IPX is used, and the node is this console's own
  // for as long as its settings keep it.
  if (!g_NetLink.nodeSet) {
    MakeNodeAddress(g_NetLink.node);
    g_NetLink.nodeSet = true;
  }
  std::memcpy(g_Transport.ownNode, g_NetLink.node, kIpxNodeSize);
  g_Transport.ipxUnused = false;
  g_Transport.ownIpAddress = iface.address;
  g_Transport.broadcastAddress = iface.broadcast;
  g_Transport.multicastStandIn = iface.loopback;
  if (!StartRxThread()) {
    NoteSocketError("eventfd");
    return false;
  }
  g_Transport.serviceStarted = true;
  return true;
}

// The IPX stand-in's two sockets: one sends to the broadcast address, one receives there.
void OpenIpxStandIn() {
  if (g_IpxSendFd >= 0) return;
  const int send = OpenUdpSender(g_Transport.ownIpAddress, 0, 0);
  if (send < 0) FatalExit("Error: socket\n");
  const int receive = OpenUdpReceiver(g_Transport.broadcastAddress, g_NetLink.ipxPort, 0, 0);
  if (receive < 0) {
    CloseDescriptor(send);
    FatalExit("Error: bind\n");
  }
  g_IpxSendFd = send;
  AddToReceiveSet(g_Rx.ipxFd, receive);
}

void CloseIpxStandIn() {
  RemoveAndClose(g_Rx.ipxFd);
  CloseDescriptor(g_IpxSendFd);
  g_IpxSendFd = -1;
}

}  // namespace

// The datagram is read into a buffer one byte longer than the longest kept, so that a cut
// one is known by its length.
void ReadIpxDatagram(int fd) {
  u8 buffer[kIpxEnvelopeSize + kMaxDatagram + 1];
  const long n = ReceiveDatagram(fd, buffer, sizeof buffer, nullptr);
  if (n <= 0) return;
  const std::size_t length = static_cast<std::size_t>(n);
  IpxEnvelope envelope;
  if (length > kIpxEnvelopeSize + kMaxDatagram || !ReadIpxEnvelope(buffer, length, envelope) ||
      length < kIpxEnvelopeSize + kIpxPrefixSize + kMinFilePacket) {
    g_DroppedDatagrams.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (std::memcmp(envelope.sourceNode, g_Transport.ownNode, kIpxNodeSize) == 0) return;
  if (!IpxAddressedTo(envelope, g_Transport.ownNode)) return;
  for (u8 i = 0; i < kIpxSocketCount; ++i) {
    if (!g_Transport.ipxOpen[i] || g_Transport.ipxHandlers[i] == nullptr) continue;
    if (GetIpxSocketNumber(i) != envelope.destinationSocket) continue;
    const std::size_t datagram = length - kIpxEnvelopeSize;
    if (datagram < kIpxPrefixSize + MinIpxPacket(i)) {
      g_DroppedDatagrams.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    PacketEntry& e = WriteEntry();
    e.kind = kPacketIpx;
    e.ipxSocket = i;
    std::memcpy(e.frame + kIpxPayloadOffset, buffer + kIpxEnvelopeSize, datagram);
    // File requests and replies name their sender as the envelope does, whatever the
    // packet's own bytes say.
    if (i == kIpxFileSocket) {
      std::memcpy(e.frame + kIpxPacketOffset, envelope.sourceNode, kIpxNodeSize);
    }
    e.length = static_cast<u16>(kIpxPayloadOffset + datagram);
    PublishEntry();
    return;
  }
}

bool StartNetwork(u8 netNumber, bool openSpare) {
  if (g_Transport.started || g_Transport.serviceStarted) StopNetwork();
  std::memset(g_Transport.ownNode, 0, kIpxNodeSize);
  g_Transport.netNumber = static_cast<u8>(netNumber & 0x0F);
  ClearLastSentUniverses();
  if (!StartSockets()) {
    StopNetwork();
    return false;
  }
  if (openSpare) OpenIpxSocket(kIpxSpareSocket, nullptr);
  g_Transport.started = true;
  return true;
}

void CloseAllSockets() {
  CloseTcpSocket(0);
  g_Transport.serviceStarted = false;
  StopRxThread();
  for (u8 i = 0; i < kIpxSocketCount; ++i) CloseIpxSocket(i);
  CloseIpxStandIn();
  for (u8 i = 0; i < kUdpSlotCount; ++i) CloseUdpSocket(i);
  EmptyRing();
}

u16 GetIpxSocketNumber(u8 index) {
  const u16 net = static_cast<u16>(8 * g_Transport.netNumber);
  switch (index) {
    case kIpxDmxSocket:
      return static_cast<u16>(0x4193 + net);
    case kIpxIdentSocket:
      return 0x40E8;
    case kIpxControlSocket:
      return static_cast<u16>(0x4192 + net);
    case kIpxFileSocket:
      return 0x07D7;
    case kIpxSpareSocket:
      return 0x07D8;
    default:
      return 0;
  }
}

bool OpenIpxSocket(u8 index, IpxHandler handler) {
  if (g_Transport.ipxUnused) return true;
  if (!g_Transport.serviceStarted || index >= kIpxSocketCount) return false;
  OpenIpxStandIn();
  std::lock_guard<std::mutex> hold(g_Rx.lock);
  g_Transport.ipxOpen[index] = true;
  g_Transport.ipxHandlers[index] = handler;
  return true;
}

void CloseIpxSocket(u8 index) {
  if (index >= kIpxSocketCount) return;
  std::lock_guard<std::mutex> hold(g_Rx.lock);
  g_Transport.ipxOpen[index] = false;
  g_Transport.ipxHandlers[index] = nullptr;
}

IpxHandler IpxSocketHandler(u8 index) {
  if (index >= kIpxSocketCount) return nullptr;
  std::lock_guard<std::mutex> hold(g_Rx.lock);
  return g_Transport.ipxOpen[index] ? g_Transport.ipxHandlers[index] : nullptr;
}

bool SendIpx(u8 index, const u8 node[kIpxNodeSize], std::size_t length) {
  if (g_Transport.ipxUnused || index >= kIpxSocketCount || !g_Transport.ipxOpen[index] ||
      g_IpxSendFd < 0) {
    return true;
  }
  if (length > kMaxIpxPacket) return false;
  // The envelope goes in front of the prefix, in the frame's bytes before it.
  static_assert(kIpxPayloadOffset >= kIpxEnvelopeSize);
  u8* datagram = TransmitBuffer + kIpxPayloadOffset - kIpxEnvelopeSize;
  IpxEnvelope envelope;
  envelope.destinationSocket = GetIpxSocketNumber(index);
  envelope.sourceSocket = envelope.destinationSocket;
  std::memcpy(envelope.destinationNode, node, kIpxNodeSize);
  std::memcpy(envelope.sourceNode, g_Transport.ownNode, kIpxNodeSize);
  WriteIpxEnvelope(datagram, envelope);
  std::memcpy(TransmitBuffer + kIpxPayloadOffset, kIpxPrefix, kIpxPrefixSize);
  const std::size_t total = kIpxEnvelopeSize + kIpxPrefixSize + length;
  return SendBounded([&] {
    return SendDatagram(g_IpxSendFd, g_Transport.broadcastAddress, g_NetLink.ipxPort, datagram,
                        total);
  });
}

bool OpenUdpSocket(u8 index, u16 port, u32 group) {
  if (!g_Transport.serviceStarted || index >= kUdpSlotCount) return false;
  CloseUdpSocket(index);
  if (group != 0 && g_Transport.multicastStandIn) group = 0;
  const int send =
      OpenUdpSender(g_Transport.ownIpAddress, group != 0 ? g_Transport.ownIpAddress : 0, 7);
  if (send < 0) {
    NoteSocketError("socket");
    ShowSocketError();
    return false;
  }
  g_UdpSendFd[index] = send;
  g_Transport.udpPort[index] = port;
  g_Transport.udpDestination[index] = group != 0 ? group : g_Transport.broadcastAddress;
  // Art-Net that arrives is dropped unread anyway; not binding its port leaves it to a
  // real Art-Net node on the same machine.
  if (kUdpKinds[index] == 0xFF) return true;
  // Nodes answer discovery straight to this console's address, so that port is heard at
  // every address (the group joined as well); the others only at their group or at the
  // broadcast address.
  u32 bindAddress = g_Transport.ownIpAddress;
  if (index == kUdpDiscoverySlot) {
    bindAddress = 0;
  } else if (g_Transport.multicastStandIn) {
    bindAddress = g_Transport.broadcastAddress;
  }
  const int receive = OpenUdpReceiver(bindAddress, port, group, g_Transport.ownIpAddress);
  if (receive < 0) {
    NoteSocketError("bind");
    CloseDescriptor(send);
    g_UdpSendFd[index] = -1;
    ShowSocketError();
    return false;
  }
  AddToReceiveSet(g_Rx.udpReceiveFd[index], receive);
  return true;
}

void CloseUdpSocket(u8 index) {
  if (index >= kUdpSlotCount) return;
  RemoveAndClose(g_Rx.udpReceiveFd[index]);
  CloseDescriptor(g_UdpSendFd[index]);
  g_UdpSendFd[index] = -1;
}

bool SendUdp(u8 index, u32 address, std::size_t length) {
  if (index >= kUdpSlotCount || g_UdpSendFd[index] < 0 || length > kMaxDatagram) return false;
  return SendBounded([&] {
    return SendDatagram(g_UdpSendFd[index], address, g_Transport.udpPort[index], UdpPayload(),
                        length);
  });
}

bool ConnectTcp(u8 index, u16 port, u32 address) {
  if (index != 0 || !g_Transport.serviceStarted) return false;
  CloseTcpSocket(index);
  // A bound wait, so a visualiser that does not answer never holds the console.
  constexpr int kConnectTimeoutMs = 200;
  const int fd = ConnectTcpBounded(g_Transport.ownIpAddress, address, port, kConnectTimeoutMs);
  if (fd < 0) {
    NoteSocketError("connect");
    ShowSocketError();
    return false;
  }
  std::lock_guard<std::mutex> hold(g_Rx.lock);
  g_Rx.tcpFd = fd;
  g_Rx.tcpPolled = true;
  ++g_Rx.generation;
  SignalWake(g_Rx.wakeFd);
  return true;
}

bool SendTcp(u8 index, std::size_t length) {
  int fd;
  {
    std::lock_guard<std::mutex> hold(g_Rx.lock);
    fd = index == 0 ? g_Rx.tcpFd : -1;
  }
  if (fd < 0 || length > kMaxTcpRead) return false;
  return SendBounded([&] { return SendStream(fd, TransmitBuffer, length); });
}

void CloseTcpSocket(u8 index) {
  if (index != 0) return;
  RemoveAndClose(g_Rx.tcpFd);
}

bool OpenFileRequestSocket(IpxHandler handler) { return OpenIpxSocket(kIpxFileSocket, handler); }

bool SendFileRequest(const u8* data, std::size_t length, const u8 node[kIpxNodeSize]) {
  if (length > kMaxIpxPacket) return false;
  std::memmove(IpxPacketPlace(), data, length);
  if (length >= kIpxNodeSize) std::memcpy(IpxPacketPlace(), g_Transport.ownNode, kIpxNodeSize);
  return SendIpx(kIpxFileSocket, node, length);
}

void CloseFileRequestSocket() { CloseIpxSocket(kIpxFileSocket); }

void OpenDmxSockets() {
  OpenIpxSocket(kIpxDmxSocket, nullptr);
  OpenUdpSocket(kUdpArtNetSlot, g_NetLink.artNetPort, 0);
}
void OpenIdentSocket(IpxHandler handler) { OpenIpxSocket(kIpxIdentSocket, handler); }
void OpenControlSocket(IpxHandler handler) { OpenIpxSocket(kIpxControlSocket, handler); }
void OpenCitpSocket() { OpenUdpSocket(kUdpCitpSlot, g_NetLink.citpPort, 0xE00000B4u); }
void OpenDiscoverySocket() {
  OpenUdpSocket(kUdpDiscoverySlot, g_NetLink.discoveryPort, 0xE00000C8u);
}

const PacketEntry* PeekPacket() {
  const u8 r = g_RingRead.load(std::memory_order_relaxed);
  if (r == g_RingWrite.load(std::memory_order_acquire)) return nullptr;
  return &g_Ring[r];
}

void ReleasePacket() {
  const u8 r = g_RingRead.load(std::memory_order_relaxed);
  if (r == g_RingWrite.load(std::memory_order_acquire)) return;
  g_RingRead.store(static_cast<u8>((r + 1) % kPacketRingSize), std::memory_order_seq_cst);
  if (g_WaitingForRoom.exchange(false, std::memory_order_seq_cst)) SignalWake(g_Rx.wakeFd);
}

unsigned PendingPackets() {
  const unsigned r = g_RingRead.load(std::memory_order_relaxed);
  const unsigned w = g_RingWrite.load(std::memory_order_acquire);
  return (w + kPacketRingSize - r) % kPacketRingSize;
}

void ShowSocketError() {
  if (g_PendingSocketError.empty()) return;
  const std::string text = g_PendingSocketError + "\n";
  g_PendingSocketError.clear();
  AskMessageBox(kMessageBoxError, "Error", text.c_str(), true);
}

void StopTransport() {
  CloseAllSockets();
  g_Transport.started = false;
}

}  // namespace zn
