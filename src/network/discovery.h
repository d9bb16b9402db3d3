// Discovery and the Ethernet-to-DMX nodes: the console's UDP announcement on the discovery
// group, the consoles and devices heard there, and the node commands that read and set
// each node's NodeRecord (screen 55 shows and edits them).
//
// DiscoveryMessage, the UDP payload on the discovery port:
//   +0 u16 0x1928  +2 u8 kind (0 announcement, 1 node packet)  +3 u8 sequence  +4 data
// Announcement data (32 bytes): +0 entry kind (0 a console, '0' another device), +1 device
// type, +2 0x80 for a console, +3 0, +4 version tag "3.34", +8 name (zero-padded, 23
// bytes), +31 1 when the sender does not use IPX.
// Node packet data: a 534-byte IpxPacket of kind 101 and sub 80, the NodeCommand at 20.
//
// NodeRecord (354 bytes): +0 command word, +2 node address, +12 DMX port 1, +71 port 2,
// +130 name length, +131 name (31 bytes, zero-terminated), +162 IPv4 address, +166 the rest
// of the IP settings, +170 IP mode, +235 node type, +236 port 3, +295 port 4. A port block
// (59 bytes): +0 protocol (0 off, 4 Art-Net, 10 the console network), +1 direction (0 off,
// 1 out, 2 in), +4 net, +5 universe, +21 speed, +22 break time, +23 mark after break.
//
// Trust: a node is whoever answers at its address. Announcements and replies are taken
// only when they hold every byte their layout needs; a name's length byte never reaches
// past the characters kept.
#pragma once

#include <cstddef>

#include "platform/bytes.h"

namespace zn {

inline constexpr u16 kDiscoveryMagic = 0x1928;
inline constexpr u8 kDiscoveryAnnouncement = 0;
inline constexpr u8 kDiscoveryNodePacket = 1;
inline constexpr std::size_t kDiscoveryHead = 4;
inline constexpr std::size_t kAnnouncementSize = 32;
inline constexpr u32 kDiscoveryGroup = 0xE00000C8u;  // 224.0.0.200

// NodeCommand words.
inline constexpr u16 kNodePoll = 0;
inline constexpr u16 kNodeAnswer = 1;
inline constexpr u16 kNodeSetAll = 2;
inline constexpr u16 kNodeSetName = 4;
inline constexpr u16 kNodeFind = 5;
inline constexpr u16 kNodeSetIp = 6;
inline constexpr u16 kNodeDone = 102;

// NodeRecord fields.
inline constexpr std::size_t kNodeAddressField = 2;
inline constexpr std::size_t kNodeNameLengthField = 130;
inline constexpr std::size_t kNodeNameField = 131;
inline constexpr std::size_t kNodeIpField = 162;
inline constexpr std::size_t kNodeIpModeField = 170;
inline constexpr std::size_t kNodeTypeField = 235;
inline constexpr std::size_t kPortProtocol = 0;
inline constexpr std::size_t kPortDirection = 1;
inline constexpr std::size_t kPortNet = 4;
inline constexpr std::size_t kPortUniverse = 5;
inline constexpr std::size_t kPortSpeed = 21;
inline constexpr std::size_t kPortBreak = 22;
inline constexpr std::size_t kPortMab = 23;
// The characters of a node's name the console keeps and shows.
inline constexpr u8 kNodeNameKept = 22;

// The record offset of DMX port 0..3.
std::size_t NodePortOffset(u8 port);
// The ports a node has: four for type 'D', else two.
u8 NodePortCount(const u8* record);
// Types 'D' and '"' have the speed, break and MAB settings and the IP mode.
bool NodeHasTimings(const u8* record);

struct DiscoveryState {
  u8 sequence = 0;
  bool changed[30] = {};  // a node changed on screen 55 since the last command 102
};
extern DiscoveryState g_Discovery;

bool SendDiscovery(u8 kind, u32 address, const u8* data, std::size_t length);
// A node packet (kind 101, sub 80) carrying `length` bytes of command to one node.
bool SendUdpNodePacket(u16 kind, std::size_t length, u16 sub, const u8* data, u32 address);
// Command `command` built from the node's record, to node entry `node` of the others list.
void SendNodeCommand(u8 node, u16 command);
// The once-a-second announcement.
void SendDiscoveryAnnouncement();
// A datagram of the discovery port from `sender`.
void HandleDiscoveryDatagram(const u8* data, std::size_t length, u32 sender);

}  // namespace zn
