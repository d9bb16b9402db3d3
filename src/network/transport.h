// The network transport: numbered IPX sockets (carried inside UDP, platform/net_link.h),
// UDP slots for Art-Net, CITP and discovery, one TCP client, and one receive path.
//
// A receive thread waits in poll on every open receiving socket and a wake-up
// descriptor, and copies each datagram it keeps into the PacketRing; the console thread
// drains the ring once per pass of its loop. Sends happen on the console thread (and, for
// the session's status packets, under the network lock from the window thread) straight
// from the one TransmitBuffer.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/bytes.h"
#include "platform/net_link.h"

namespace zn {

inline constexpr u8 kIpxSocketCount = 5;
inline constexpr u8 kUdpSlotCount = 5;
inline constexpr u8 kIpxDmxSocket = 0;
inline constexpr u8 kIpxIdentSocket = 1;
inline constexpr u8 kIpxControlSocket = 2;
inline constexpr u8 kIpxFileSocket = 3;
inline constexpr u8 kIpxSpareSocket = 4;
inline constexpr u8 kUdpArtNetSlot = 0;
inline constexpr u8 kUdpCitpSlot = 1;
inline constexpr u8 kUdpDiscoverySlot = 3;

// The frame image of a ring entry and of the transmit buffer keeps the layout of a raw
// network frame, so every reader finds its data at fixed places.
// An IPX datagram of 1472 bytes at offset 44 ends at 1516, two bytes past a raw frame's
// 1514, so the image is that much longer: no datagram spills past its entry.
inline constexpr std::size_t kFrameSize = 1516;
inline constexpr std::size_t kMaxTcpRead = 1514;
inline constexpr std::size_t kUdpSenderOffset = 26;  // sender IPv4, high byte first
inline constexpr std::size_t kUdpPayloadOffset = 42;
inline constexpr std::size_t kIpxPayloadOffset = 44;  // the 12-byte prefix, then the packet
inline constexpr std::size_t kIpxPrefixSize = 12;
inline constexpr std::size_t kIpxPacketOffset = kIpxPayloadOffset + kIpxPrefixSize;
inline constexpr std::size_t kMaxDatagram = 1472;
inline constexpr std::size_t kIpxHeadSize = 20;
// The prefix and the IpxPacket head: anything shorter is no console network packet.
inline constexpr std::size_t kMinIpxDatagram = kIpxPrefixSize + kIpxHeadSize;
inline constexpr std::size_t kMaxIpxPacket = kMaxDatagram - kIpxPrefixSize;
// File requests and replies (socket 3) have a head of their own, 16 bytes.
inline constexpr std::size_t kMinFilePacket = 16;
inline constexpr std::size_t MinIpxPacket(u8 socket) {
  return socket == kIpxFileSocket ? kMinFilePacket : kIpxHeadSize;
}
// The IPX broadcast node: every console of the network.
inline constexpr u8 kEveryNode[kIpxNodeSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
static_assert(kIpxPayloadOffset + kMaxDatagram <= kFrameSize);
static_assert(kUdpPayloadOffset + kMaxDatagram <= kFrameSize);

enum PacketKind : u8 {
  kPacketIpx = 0,
  kPacketCitp = 4,
  kPacketTcp = 5,  // length 0: the peer closed the link
  kPacketUdp50000 = 6,
  kPacketDiscovery = 7,
  kPacketUdp50002 = 8,
};

// An IPX socket's receive handler: the IpxPacket behind the prefix and its length.
using IpxHandler = void (*)(const u8* packet, std::size_t length);

inline constexpr u8 kPacketRingSize = 128;
struct PacketEntry {
  u8 kind = 0;
  u8 ipxSocket = 0;  // kind 0: the IPX socket index whose handler takes it
  u16 length = 0;    // payload length plus the payload's frame offset
  u8 frame[kFrameSize] = {};
};

struct TransportState {
  u8 ownNode[kIpxNodeSize] = {};
  u32 ownIpAddress = 0;
  u32 broadcastAddress = 0;
  u8 netNumber = 0;
  bool started = false;
  bool serviceStarted = false;
  bool ipxUnused = false;
  // Loopback carries no multicast to anyone: the groups' datagrams go to its broadcast
  // address on the same ports instead.
  bool multicastStandIn = false;
  bool ipxOpen[kIpxSocketCount] = {};
  IpxHandler ipxHandlers[kIpxSocketCount] = {};
  u32 udpDestination[kUdpSlotCount] = {};
  u16 udpPort[kUdpSlotCount] = {};
  u32 udpLastSender[kUdpSlotCount] = {};
  // Sends the system kept refusing after the bounded retries: counted, never retried.
  u32 droppedSends = 0;
};
extern TransportState g_Transport;
// Received datagrams that were cut, too short for their head or malformed (counted by the
// receive thread).
extern std::atomic<u32> g_DroppedDatagrams;

// The one transmit frame: UDP payload at 42; IPX prefix at 44, IpxPacket at 56.
extern u8 TransmitBuffer[kFrameSize];
inline u8* UdpPayload() { return TransmitBuffer + kUdpPayloadOffset; }
inline u8* IpxPacketPlace() { return TransmitBuffer + kIpxPacketOffset; }

// (Re)starts the transport: stops it first when running, takes this console's node and
// the interface's addresses, starts the receive thread. False (and everything stopped)
// when the interface cannot be used.
bool StartNetwork(u8 netNumber, bool openSpare);
// StopNetwork() (network/network.h) ends in StopTransport: every socket closed, the
// receive thread stopped, the ring emptied.
void StopTransport();
void CloseAllSockets();

bool OpenIpxSocket(u8 index, IpxHandler handler);
void CloseIpxSocket(u8 index);
// Sends the IpxPacket of `length` bytes at IpxPacketPlace to `node` (six 0xFF: all).
bool SendIpx(u8 index, const u8 node[kIpxNodeSize], std::size_t length);
u16 GetIpxSocketNumber(u8 index);

bool OpenUdpSocket(u8 index, u16 port, u32 group);
void CloseUdpSocket(u8 index);
// Sends `length` bytes of UdpPayload to `address` on the slot's port.
bool SendUdp(u8 index, u32 address, std::size_t length);

bool ConnectTcp(u8 index, u16 port, u32 address);
bool SendTcp(u8 index, std::size_t length);
void CloseTcpSocket(u8 index);

bool OpenFileRequestSocket(IpxHandler handler);
bool SendFileRequest(const u8* data, std::size_t length, const u8 node[kIpxNodeSize]);
void CloseFileRequestSocket();

void OpenDmxSockets();
void OpenIdentSocket(IpxHandler handler);
void OpenControlSocket(IpxHandler handler);
void OpenCitpSocket();
void OpenDiscoverySocket();

// The receive thread's read of one IPX stand-in datagram from `fd` into the ring (called
// under the receive lock, with room in the ring): kept when it addresses this node or all
// nodes from another node, names an open socket with a handler, and holds the prefix and
// the packet head (a file packet's 16-byte head on socket 3, whose node bytes are then the
// envelope's sender); counted in g_DroppedDatagrams when cut, short or without envelope.
void ReadIpxDatagram(int fd);

// The oldest ring entry or none; ReleasePacket hands it back to the receive thread.
const PacketEntry* PeekPacket();
void ReleasePacket();
// Entries waiting in the ring (at most kPacketRingSize - 1), as the console thread sees them.
unsigned PendingPackets();
// The handler of an IPX socket that is still open, or none.
IpxHandler IpxSocketHandler(u8 index);

// Shows the pending socket error text in an "Error" box and clears it.
void ShowSocketError();

// Sends are repeated this many times while the system refuses them, then dropped.
inline constexpr int kSendAttempts = 4;

}  // namespace zn
