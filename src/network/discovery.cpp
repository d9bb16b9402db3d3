/*
 * Finds consoles and nodes over UDP and carries configuration commands to nodes. Incoming
 * datagrams pass HandleDiscoveryDatagram, which checks head and length, and then update g_NetLists
 * as an announcement or a node's answer; entries are matched by the sender's IP address. Outgoing
 * commands are built by SendNodeCommand from the stored node record and leave over UDP or IPX,
 * depending on how the node was heard. The others list, nodeRecords and g_Discovery.changed share
 * one index, so a new entry must reset all three.
 */
#include "network/discovery.h"

#include <cstring>

#include "network/console_net.h"
#include "network/network.h"
#include "network/transport.h"

namespace zn {

DiscoveryState g_Discovery;

namespace {

constexpr u8 kEntryConsole = 0;
constexpr u8 kEntryDevice = '0';
constexpr std::size_t kNameOffset = 8;
constexpr std::size_t kNoIpxOffset = 31;
constexpr std::size_t kNodeCommandOffset = 20;
constexpr std::size_t kNodeEndWordOffset = 532;
// Eight bytes ahead of the data plus the nine that kNodeSetIp copies; commands without data of
// their own use the same length.
constexpr std::size_t kShortCommandLength = 17;
// The same eight bytes plus 32 copied from the name length field on.
constexpr std::size_t kNameCommandLength = 40;
constexpr u16 kNodeSub = 80;

// A console heard over UDP, found by its address; else the next free entry, else the
// highest one no member holds; none when every entry is a member's.
NetConsole* FindOrTakeUdpConsole(u32 address) {
  for (u8 i = 1; i < g_NetLists.consoleCount; ++i) {
    NetConsole& c = g_NetLists.consoles[i];
    if (c.heardOverUdp != 0 && c.ipAddress == address) return &c;
  }
  const u8 entry = TakeConsoleEntry();
  if (entry == kNoIndex) return nullptr;
  // The node address stays as the entry held it: an announcement carries none.
  NetConsole& c = g_NetLists.consoles[entry];
  u8 node[kIpxNodeSize];
  std::memcpy(node, c.node, kIpxNodeSize);
  c = NetConsole{};
  std::memcpy(c.node, node, kIpxNodeSize);
  return &c;
}

u8 FindUdpOther(u32 address) {
  for (u8 i = 0; i < g_NetLists.otherCount; ++i) {
    const NetConsole& c = g_NetLists.others[i];
    if (c.heardOverUdp != 0 && c.ipAddress == address) return i;
  }
  return kNoIndex;
}

void TakeAnnouncement(const u8* a, u32 sender) {
  char name[kNetNameSize];
  // The name field covers bytes 8 to 30, directly ahead of the IPX flag at 31, and need not be
  // terminated by the sender.
  CopyPacketName(name, a + kNameOffset, kNetNameSize);
  if (a[0] == kEntryConsole) {
    NetConsole* c = FindOrTakeUdpConsole(sender);
    if (c == nullptr) return;
    // The address and the UDP flag are what the next search matches. Without both, each
    // announcement from this sender would take another entry.
    c->ipAddress = sender;
    MarkHeard(*c);
    c->consoleFlag = a[2] == 0x80 ? 1 : 0;
    std::memcpy(c->name, name, kNetNameSize);
    c->heardOverUdp = 1;
    c->group = a[1];
    // An announcement carries no universe, so the entry is given 255.
    c->universe = 255;
    c->version = LoadLE32(a + 4);
    PostStatusRedraw();
    return;
  }
  if (a[0] != kEntryDevice) return;
  u8 i = FindUdpOther(sender);
  if (i == kNoIndex) {
    // A full list drops the newcomer; unlike the console list, no older entry is given up for it.
    if (g_NetLists.otherCount >= kMaxOthers) return;
    i = g_NetLists.otherCount++;
    g_NetLists.others[i] = NetConsole{};
    std::memset(g_NetLists.nodeRecords[i], 0, kNodeRecordSize);
    g_Discovery.changed[i] = false;
  }
  NetConsole& o = g_NetLists.others[i];
  o.ipAddress = sender;
  MarkHeard(o);
  o.consoleFlag = a[2] == 0x80 ? 1 : 0;
  if (std::strcmp(o.name, name) != 0) std::memcpy(o.name, name, kNetNameSize);
  o.heardOverUdp = 1;
  o.group = a[1];
  o.universe = 255;
  o.version = LoadLE32(a + 4);
  PostStatusRedraw();
}

// A node's answer over UDP: an IpxPacket of kind 101, sub 80 with command 1 and the whole
// record, from a node heard over UDP at that address.
void TakeNodeAnswer(const u8* packet, u32 sender) {
  if (LoadLE16(packet + kPacketKindOffset) != kKindNodeConfig) return;
  if (LoadLE16(packet + kPacketSubOffset) != kNodeSub) return;
  if (LoadLE16(packet + kNodeCommandOffset) != kNodeAnswer) return;
  const u8 i = FindUdpOther(sender);
  if (i == kNoIndex) return;
  u8* record = g_NetLists.nodeRecords[i];
  // The copy starts at the command word, so the stored record begins with the answer's command.
  // SendNodeCommand has to overwrite it before sending the record back.
  std::memcpy(record, packet + kNodeCommandOffset, kNodeRecordSize);
  record[153] = 0;
  MarkHeard(g_NetLists.others[i]);
  PostStatusRedraw();
}

// Sends one command to an entry of the others list: by UDP to a node heard over UDP (it
// has no IPX node address), else over IPX to its node.
void SendToNode(u8 node, const u8* command, std::size_t length) {
  const NetConsole& o = g_NetLists.others[node];
  if (o.heardOverUdp != 0) {
    SendUdpNodePacket(kKindNodeConfig, length, kNodeSub, command, o.ipAddress);
  } else {
    SendIpxNodePacket(o.node, kKindNodeConfig, kNodeSub, command, length);
  }
}

void NodeAddressOf(u8 node, u8* out) {
  const NetConsole& o = g_NetLists.others[node];
  // A node heard over UDP has its address in the record it last sent. Until its first answer the
  // record is all zeros, and so is the address returned here.
  const u8* from = o.heardOverUdp != 0 ? g_NetLists.nodeRecords[node] + kNodeAddressField : o.node;
  std::memcpy(out, from, kIpxNodeSize);
}

}  // namespace

std::size_t NodePortOffset(u8 port) {
  static constexpr std::size_t kOffsets[4] = {12, 71, 236, 295};
  // A port above 3 falls back to the offset of port 0, so the table is not read past its end.
  return kOffsets[port < 4 ? port : 0];
}

u8 NodePortCount(const u8* record) { return record[kNodeTypeField] == 'D' ? 4 : 2; }

bool NodeHasTimings(const u8* record) {
  return record[kNodeTypeField] == 'D' || record[kNodeTypeField] == '"';
}

bool SendDiscovery(u8 kind, u32 address, const u8* data, std::size_t length) {
  if (kDiscoveryHead + length > kMaxDatagram) return false;
  u8* p = UdpPayload();
  // The data may already lie in the send buffer, so memmove is used, and the body is moved before
  // the head is written over the bytes in front of it.
  std::memmove(p + kDiscoveryHead, data, length);
  StoreLE16(p, kDiscoveryMagic);
  p[2] = kind;
  p[3] = g_Discovery.sequence++;
  return SendUdp(kUdpDiscoverySlot, address, kDiscoveryHead + length);
}

// Builds the same 534-byte packet as SendIpxNodePacket and sends it as the body of a discovery
// datagram. Data beyond 512 bytes is cut.
bool SendUdpNodePacket(u16 kind, std::size_t length, u16 sub, const u8* data, u32 address) {
  u8 packet[kNodePacketSize] = {};
  std::memcpy(packet, g_Transport.ownNode, kIpxNodeSize);
  StoreLE16(packet + kPacketKindOffset, kind);
  StoreLE16(packet + kPacketSubOffset, sub);
  const std::size_t room = kNodeEndWordOffset - kNodeCommandOffset;
  std::memcpy(packet + kNodeCommandOffset, data, length < room ? length : room);
  StoreLE16(packet + kNodeEndWordOffset, 248);
  return SendDiscovery(kDiscoveryNodePacket, address, packet, sizeof packet);
}

void SendDiscoveryAnnouncement() {
  u8 a[kAnnouncementSize] = {};
  a[0] = kEntryConsole;
  a[1] = 2;
  a[2] = 0x80;
  StoreLE32(a + 4, kVersionTag);
  std::memcpy(a + kNameOffset, g_NetLists.ownName, strnlen(g_NetLists.ownName, kNetNameSize - 1));
  // A receiver that uses IPX itself ignores the announcement when this byte is 0, as it hears this
  // console's IPX identification instead.
  a[kNoIpxOffset] = g_Transport.ipxUnused ? 1 : 0;
  SendDiscovery(kDiscoveryAnnouncement, g_Transport.udpDestination[kUdpDiscoverySlot], a,
                sizeof a);
}

void HandleDiscoveryDatagram(const u8* data, std::size_t length, u32 sender) {
  if (length < kDiscoveryHead || LoadLE16(data) != kDiscoveryMagic) return;
  const u8 kind = data[2];
  const u8* body = data + kDiscoveryHead;
  if (kind == kDiscoveryAnnouncement) {
    if (length < kDiscoveryHead + kAnnouncementSize) return;
    // Consoles that both use IPX know each other by their IPX identification.
    if (!g_Transport.ipxUnused && body[kNoIpxOffset] == 0) return;
    TakeAnnouncement(body, sender);
  } else if (kind == kDiscoveryNodePacket) {
    // TakeNodeAnswer checks no lengths of its own; this test covers the 20 head bytes and the 354
    // record bytes it reads.
    if (length < kDiscoveryHead + kNodeCommandOffset + kNodeRecordSize) return;
    TakeNodeAnswer(body, sender);
  }
}

void PollNodes() {
  // SendNodeCommand calls back into this function after the set commands, but not after a poll, so
  // the recursion ends here.
  for (u8 i = 0; i < g_NetLists.otherCount; ++i) SendNodeCommand(i, kNodePoll);
}

void SendNodeCommand(u8 node, u16 command) {
  if (node >= g_NetLists.otherCount) return;
  u8 c[kNodeRecordSize] = {};
  const u8* record = g_NetLists.nodeRecords[node];
  std::size_t length = kShortCommandLength;
  if (command == kNodeSetAll) {
    // The whole stored record is sent, so a caller must have put its changes into nodeRecords
    // beforehand.
    std::memcpy(c, record, kNodeRecordSize);
    length = kNodeRecordSize;
  } else if (command == kNodeSetName) {
    std::memcpy(c + 8, record + kNodeNameLengthField, 32);
    length = kNameCommandLength;
  } else if (command == kNodeSetIp) {
    std::memcpy(c + 8, record + kNodeIpField, 9);
  }
  // The command and the node address are written after the copies, because the record copied for
  // kNodeSetAll brings its own old command word.
  StoreLE16(c, command);
  NodeAddressOf(node, c + kNodeAddressField);
  SendToNode(node, c, length);
  if (command == kNodeSetAll || command == kNodeSetName || command == kNodeSetIp) {
    // The mark stays until kNodeDone is sent. Polling all listed nodes asks for fresh answers,
    // which replace the stored records with what the nodes report.
    g_Discovery.changed[node] = true;
    PollNodes();
  } else if (command == kNodeDone) {
    g_Discovery.changed[node] = false;
  }
}

}  // namespace zn
