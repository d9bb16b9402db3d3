// The console's reach onto the Linux network: the chosen interface, UDP and TCP sockets
// that never block the caller, a wake-up descriptor for the receive thread, and the IPX
// stand-in.
//
// Linux has no IPX any more. Each IPX datagram of the console network (its 12-byte prefix
// and its data, unchanged) travels in one UDP datagram to the chosen interface's broadcast
// address on one fixed port, behind an envelope that names what IPX itself would have
// carried:
//
//   offset size  field
//   0      4     magic "ZNX1"
//   4      2     destination IPX socket number, high byte first
//   6      2     source IPX socket number, high byte first
//   8      6     destination node (six 0xFF: every node)
//   14     6     source node
//   20     -     the IPX datagram
//
// Every console on the interface's network receives every datagram and keeps those
// addressed to its own node or to the broadcast node. Addresses and ports are host byte
// order throughout this interface.
#pragma once

#include <cstddef>
#include <string>

#include "platform/bytes.h"

namespace zn {

inline constexpr u16 kIpxStandInPort = 52040;
inline constexpr u16 kArtNetPort = 6454;
inline constexpr u16 kCitpUdpPort = 4809;
inline constexpr u16 kDiscoveryPort = 50001;
inline constexpr std::size_t kIpxEnvelopeSize = 20;
inline constexpr std::size_t kIpxNodeSize = 6;

// What the program chose for the network: the interface (`--net IFACE` or ZN_NET; empty
// means loopback), the ports (tests move them off the real ones so that parallel runs do
// not hear each other) and this console's node address, kept in the settings file.
struct NetLinkConfig {
  std::string interfaceName;
  u16 ipxPort = kIpxStandInPort;
  u16 artNetPort = kArtNetPort;
  u16 citpPort = kCitpUdpPort;
  u16 discoveryPort = kDiscoveryPort;
  u8 node[kIpxNodeSize] = {};
  bool nodeSet = false;
};
extern NetLinkConfig g_NetLink;

// Program-start state: loopback, the real ports, no node yet.
void ResetNetLink();

struct NetInterface {
  std::string name;
  u32 address = 0;    // the interface's first IPv4 address
  u32 broadcast = 0;  // its broadcast address (127.255.255.255 on loopback)
  bool loopback = false;
};
// The interface by name; an empty name is the loopback interface. False when it does not
// exist or has no IPv4 address.
bool FindNetInterface(const std::string& name, NetInterface& out);

// A fresh node address from the system's random source: never six 0xFF (the broadcast
// node) nor six zeros (the sender of DMX packets).
void MakeNodeAddress(u8 out[kIpxNodeSize]);
bool ValidNodeAddress(const u8 node[kIpxNodeSize]);
// Twelve hex digits; false for anything else or for an invalid node.
bool ParseNodeAddress(const std::string& text, u8 out[kIpxNodeSize]);
std::string FormatNodeAddress(const u8 node[kIpxNodeSize]);

// Non-blocking UDP sockets; -1 on failure with `errno` kept for NetErrorText.
// A send socket bound to `bindAddress` (port 0), broadcast allowed; with a multicast
// interface address, multicast goes out there with the given time-to-live and loops back.
int OpenUdpSender(u32 bindAddress, u32 multicastInterface, u8 ttl);
// A receive socket at `address`:`port`, address reuse allowed, so that several consoles
// of one machine share the port; with a group, joined on the interface `interfaceAddress`
// and bound to the group, or with `address` 0 to every address.
int OpenUdpReceiver(u32 address, u16 port, u32 group, u32 interfaceAddress);
// One datagram without waiting; false when the system did not take it.
bool SendDatagram(int fd, u32 address, u16 port, const u8* data, std::size_t length);
// One datagram without waiting into `buffer`: its full length (which may exceed
// `capacity`: the datagram was cut and must be dropped), 0 for nothing waiting, -1 on
// error. `fromAddress` may be null.
long ReceiveDatagram(int fd, u8* buffer, std::size_t capacity, u32* fromAddress);

// A TCP connection from `bindAddress` to `address`:`port`, waiting at most `timeoutMs`
// for it to complete; -1 when it failed or took longer. The socket stays non-blocking.
int ConnectTcpBounded(u32 bindAddress, u32 address, u16 port, int timeoutMs);
// Bytes of a stream without waiting: the count read, 0 when the peer closed, -1 when
// nothing is waiting, -2 on error.
long ReceiveStream(int fd, u8* buffer, std::size_t capacity);
bool SendStream(int fd, const u8* data, std::size_t length);

// The receive thread's wake-up: an eventfd that any thread may signal.
int OpenWakeDescriptor();
void SignalWake(int fd);
void DrainWake(int fd);
void CloseDescriptor(int fd);

// The system's text for the last failed call on this thread.
std::string NetErrorText();

struct IpxEnvelope {
  u16 destinationSocket = 0;
  u16 sourceSocket = 0;
  u8 destinationNode[kIpxNodeSize] = {};
  u8 sourceNode[kIpxNodeSize] = {};
};
void WriteIpxEnvelope(u8* out, const IpxEnvelope& envelope);
// False when the datagram is too short for the envelope or lacks its magic.
bool ReadIpxEnvelope(const u8* data, std::size_t length, IpxEnvelope& out);
// The envelope is addressed to `node` itself or to every node.
bool IpxAddressedTo(const IpxEnvelope& envelope, const u8 node[kIpxNodeSize]);

}  // namespace zn
