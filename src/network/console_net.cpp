/*
 * Keeps the lists of consoles and devices heard on the network, restarts the network and sends
 * this console's identification. RestartNetwork starts the transport, rebuilds the session state
 * and then opens the sockets; after that ProcessNetworkInput takes queued packets from the ring
 * and hands each to the handler for its kind, while AnnounceTick sends the identification and ages
 * the lists. The shared state is g_NetLists, where console entry 0 is this console and two maps
 * tie console entries to the member records in the show memory. Membership goes by node address,
 * so the own node must be known before the session state is rebuilt.
 */
#include "network/console_net.h"

#include <cstdio>
#include <cstring>

#include "core/arena.h"
#include "core/events.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "engine/visualiser_levels.h"
#include "network/artnet.h"
#include "network/citp.h"
#include "network/discovery.h"
#include "network/remote_control.h"
#include "network/network.h"
#include "network/transport.h"
#include "platform/clock.h"
#include "ui/messages.h"

namespace zn {

NetLists g_NetLists;

namespace {

constexpr std::size_t kNameLength = kNetNameSize - 1;
constexpr u16 kConsoleEndWord = 248;
constexpr u16 kDeviceEndWord = 249;
constexpr u8 kDeviceTypeConsole = 2;
constexpr u8 kRedrawStatusDisplay = 3;
// The identification packet's fields behind the common head.
constexpr std::size_t kIdentFormatOffset = 20;  // u16, 1
constexpr std::size_t kIdentVersionOffset = 22;  // u32
constexpr std::size_t kIdentNameLengthOffset = 26;
constexpr std::size_t kIdentNameOffset = 27;
constexpr std::size_t kIdentRoleOffset = 50;
constexpr std::size_t kIdentNetOffset = 51;
constexpr std::size_t kIdentEndWordOffset = 202;
constexpr std::size_t kIdentDeviceTypeOffset = 204;
constexpr std::size_t kIdentMonitorsOffset = 205;
constexpr std::size_t kIdentGroupOffset = 206;
constexpr std::size_t kIdentUniverseOffset = 207;

bool SameNode(const u8* a, const u8* b) { return std::memcmp(a, b, kIpxNodeSize) == 0; }

// Entry 0 is reserved for this console: the loops that search, age or take over entries start at
// 1. The name and the transport's addresses are copied from where they stand, so both must be
// settled before this runs.
void FillOwnEntry() {
  NetConsole& own = g_NetLists.consoles[0];
  own = NetConsole{};
  own.age = 3;
  own.consoleFlag = 1;
  std::memcpy(own.node, g_Transport.ownNode, kIpxNodeSize);
  own.ipAddress = g_Transport.ownIpAddress;
  std::memcpy(own.name, g_NetLists.ownName, kNetNameSize);
  own.heardOverUdp = g_Transport.ipxUnused ? 1 : 0;
  own.version = kVersionTag;
}

// The name of this console: its member's, else one made from its node.
void TakeOwnName(u8 member) {
  char* name = g_NetLists.ownName;
  if (member != kNoIndex) {
    CopyPacketName(name, g_Arena + MemberOffset(member) + kMemberName, kMemberNameSize);
    return;
  }
  const u8* n = g_Transport.ownNode;
  // Eight letters and twelve hex digits make 20 characters, which fits the 22 that a name may
  // have.
  std::snprintf(name, kNetNameSize, "KorvoZel%02x%02x%02x%02x%02x%02x", n[0], n[1], n[2], n[3],
                n[4], n[5]);
}

void ClearSessionMaps() {
  // A byte-wise fill works because the maps hold u8 indices and kNoIndex is 255, so each element
  // becomes kNoIndex.
  std::memset(g_NetLists.memberOfConsole, kNoIndex, sizeof g_NetLists.memberOfConsole);
  std::memset(g_NetLists.consoleOfMember, kNoIndex, sizeof g_NetLists.consoleOfMember);
}

void ClearSessionList() {
  Store8(kSessionCountOffset, 0);
  std::memset(g_Arena + kSessionMembersOffset, 0xFF, kMaxMembers * kMemberSize);
  Store32(kSessionVersionOffset, kVersionTag);
}

// The node and IPv4 address of this console even while the network is OFF, for its name
// and for screen 57; nothing is opened for them.
void TakeOwnAddresses() {
  // A started transport took them already, and its receive thread reads the node.
  if (g_Transport.started) return;
  // The node is made once and kept in g_NetLink, so later restarts show the same one. Members are
  // found by node, and a fresh node each time would cost this console its place in a saved
  // session.
  if (!g_NetLink.nodeSet) {
    MakeNodeAddress(g_NetLink.node);
    g_NetLink.nodeSet = true;
  }
  std::memcpy(g_Transport.ownNode, g_NetLink.node, kIpxNodeSize);
  NetInterface iface;
  // If the interface is not found, both addresses keep the values they had.
  if (FindNetInterface(g_NetLink.interfaceName, iface)) {
    g_Transport.ownIpAddress = iface.address;
    g_Transport.broadcastAddress = iface.broadcast;
  }
}

// Rebuilds everything from the saved member list, as if nothing had been heard yet. The order
// matters: the own member gives the name, and FillOwnEntry copies that name into entry 0.
void RestartSession() {
  ClearSessionMaps();
  const u8 own = FindMemberByNode(g_Transport.ownNode);
  TakeOwnName(own);
  FillOwnEntry();
  u8 state = kStateOffline;
  if (own != kNoIndex) {
    g_NetLists.memberOfConsole[0] = own;
    g_NetLists.consoleOfMember[own] = 0;
    const u8 role = Load8(MemberOffset(own) + kMemberRole);
    if (role == kRoleMaster) {
      state = kStateMaster;
    } else {
      // The stored state is read here because the loop below overwrites it for all members. A
      // slave saved with state 0 comes back in control (0); any other saved state brings it back
      // as holding control (2).
      state = MemberState(own) != 0 ? kStateSlaveHolding : kStateSlaveControl;
    }
  }
  // The other members count as offline until they are heard; the own state is written after the
  // loop, which would otherwise wipe it.
  for (u8 m = 0; m < SessionCount(); ++m) SetMemberState(m, kStateOffline);
  if (own != kNoIndex) SetMemberState(own, state);
  SetRoleState(state);
  g_NetLists.consoleCount = 1;
  for (u8 i = 1; i < kMaxConsoles; ++i) g_NetLists.consoles[i] = NetConsole{};
  for (u8 i = 0; i < kMaxOthers; ++i) g_NetLists.others[i] = NetConsole{};
  std::memset(g_NetLists.nodeRecords, 0, sizeof g_NetLists.nodeRecords);
  g_NetLists.otherCount = 0;
  g_Discovery = DiscoveryState{};
  for (u8 i = 0; i < kMaxDevices; ++i) g_NetLists.devices[i] = NetConsole{};
  g_NetLists.deviceCount = 0;
  g_NetLists.followScreen = 0xFF;
  g_NetLists.followCount = 0;
}

// Only states and ages change; the member list, the maps and the entries stay, so RejoinSession
// can still find the own member. With age 0 set here, AgeConsoles skips these entries and does not
// report their members as lost a second time.
void LeaveSession() {
  SetRoleState(kStateOffline);
  const u8 own = OwnMember();
  if (own != kNoIndex) SetMemberState(own, kStateOffline);
  for (u8 i = 1; i < g_NetLists.consoleCount; ++i) {
    g_NetLists.consoles[i].age = 0;
    const u8 m = g_NetLists.memberOfConsole[i];
    if (m != kNoIndex) SetMemberState(m, kStateOffline);
  }
}

// The member list is used as it stands. A MASTER takes control again, while any other role starts
// as following (4); a console that is no member keeps its role state.
void RejoinSession() {
  const u8 own = OwnMember();
  if (own == kNoIndex) return;
  const u8 state =
      Load8(MemberOffset(own) + kMemberRole) != kRoleMaster ? kStateSlaveFollowing : kStateMaster;
  SetMemberState(own, state);
  SetRoleState(state);
}

// An entry of one of the device lists, found by node among those heard over IPX, or a new
// one while the list has room; none when full.
NetConsole* FindOrAddDevice(NetConsole* list, u8& count, u8 capacity, const u8* node) {
  for (u8 i = 0; i < count; ++i) {
    // Entries heard over UDP are told apart by IP address, so their node bytes are not compared
    // here.
    if (!list[i].heardOverUdp && SameNode(list[i].node, node)) return &list[i];
  }
  if (count >= capacity) return nullptr;
  NetConsole* entry = &list[count++];
  *entry = NetConsole{};
  std::memcpy(entry->node, node, kIpxNodeSize);
  return entry;
}

// A console's entry: found by node, else the next free one, else the highest one that no
// member holds; kNoIndex when every entry is a member's.
u8 FindOrTakeConsoleEntry(const u8* node) {
  for (u8 i = 1; i < g_NetLists.consoleCount; ++i) {
    const NetConsole& c = g_NetLists.consoles[i];
    if (!c.heardOverUdp && SameNode(c.node, node)) return i;
  }
  const u8 entry = TakeConsoleEntry();
  // TakeConsoleEntry clears only the member mapping. A taken-over entry still has the former
  // console's name, version and UDP flag, which must not pass to the new one.
  if (entry != kNoIndex) g_NetLists.consoles[entry] = NetConsole{};
  return entry;
}

// The sender's name of an identification padded to its whole size.
void CopyIdentName(char* name, const u8* p) {
  const u8 length = p[kIdentNameLengthOffset];
  // The length byte comes from the sender, so it is capped at 22. The name then ends at offset 48
  // at the latest, ahead of the role byte at 50.
  CopyPacketName(name, p + kIdentNameOffset, length < kNameLength ? length : kNameLength);
}

// `p` is the identification padded to its whole size; `received` says how many of its bytes
// came. Bytes past them are padding and decide nothing.
void HandleConsoleIdent(const u8* p, std::size_t received) {
  const u8* node = p + kPacketNodeOffset;
  // Identifications go out to every node, so this console's own packet is ignored should it come
  // back.
  if (SameNode(node, g_Transport.ownNode)) return;
  // The net byte is the net number plus 20, as SendIdent writes it: a console on net 3 sends 23,
  // and one on another net is not listed here.
  if (p[kIdentNetOffset] != static_cast<u8>(g_Transport.netNumber + 20)) return;
  const u8 entry = FindOrTakeConsoleEntry(node);
  if (entry == kNoIndex) return;
  const u8 member = FindMemberByNode(node);
  if (member != kNoIndex) {
    g_NetLists.memberOfConsole[entry] = member;
    g_NetLists.consoleOfMember[member] = entry;
  }
  const u8 roleByte = p[kIdentRoleOffset];
  NetConsole& c = g_NetLists.consoles[entry];
  MarkHeard(c);
  // The top two bits must be 10: role byte 0x81 gives flag 1, role byte 0x01 gives 0.
  c.consoleFlag = (roleByte & 0xC0) == 0x80 ? 1 : 0;
  std::memcpy(c.node, node, kIpxNodeSize);
  CopyIdentName(c.name, p);
  c.heardOverUdp = 0;
  // Without its tail the packet names no output: its group is the net it was heard on.
  c.group = received > kIdentGroupOffset ? p[kIdentGroupOffset] : g_Transport.netNumber;
  c.universe = received > kIdentUniverseOffset ? p[kIdentUniverseOffset] : kUniverseUnassigned;
  c.version = LoadLE32(p + kIdentVersionOffset);
  const u8 senderState = roleByte & 0x0F;
  // A member's packet goes on to the session code. For a non-member, only a controlling console
  // reacts: a sender with any state but offline gets the message shown here, and an offline one
  // makes this console send its session list.
  if (g_NetLists.memberOfConsole[entry] != kNoIndex) {
    IdentFromMember(g_NetLists.memberOfConsole[entry], senderState);
  } else if (Controlling(RoleState())) {
    if (senderState != kStateOffline) {
      ShowMessage(kMsgOtherVersion);
    } else {
      SendSessionList();
    }
  }
  PostStatusRedraw();
}

// Only the age is set, not heardAt, because these lists are aged by AgeList once per announcement
// and not by the clock. When the list is full, a new sender is dropped.
void HandleDeviceIdent(const u8* p, NetConsole* list, u8& count, u8 capacity) {
  NetConsole* entry = FindOrAddDevice(list, count, capacity, p + kPacketNodeOffset);
  if (entry == nullptr) return;
  CopyIdentName(entry->name, p);
  entry->age = 3;
}

// A node's configuration reply fills its whole record, so a shorter one is dropped.
void HandleNodeReply(const u8* packet, std::size_t length) {
  if (length < kPacketPayloadOffset + kNodeRecordSize) return;
  // A record is stored only for a node already listed, since nodeRecords shares its index with the
  // others list.
  for (u8 i = 0; i < g_NetLists.otherCount; ++i) {
    if (!SameNode(g_NetLists.others[i].node, packet + kPacketNodeOffset)) continue;
    std::memcpy(g_NetLists.nodeRecords[i], packet + kPacketPayloadOffset, kNodeRecordSize);
    g_NetLists.nodeRecords[i][153] = 0;
    g_NetLists.others[i].age = 3;
    PostStatusRedraw();
    return;
  }
}

// One list's ageing: a silent entry reaches 0 after three announcements.
void AgeList(NetConsole* list, u8 count) {
  for (u8 i = 0; i < count; ++i) {
    // The test for 0 comes first, as an unsigned age would wrap to 255. The redraw is posted just
    // once, on the step from 1 to 0.
    if (list[i].age > 0 && --list[i].age == 0) PostStatusRedraw();
  }
}

// Console entries age by the clock: one step per whole second since they were heard.
void AgeConsoles() {
  const u64 now = MicrosecondTimer();
  for (u8 i = 1; i < g_NetLists.consoleCount; ++i) {
    NetConsole& c = g_NetLists.consoles[i];
    if (c.age == 0) continue;
    const u64 silent = now - c.heardAt;
    // Silence of 1.4 s gives 3 - 1 = 2 and 2.9 s gives 1. From 3 s on the age is set to 0
    // directly, so the subtraction cannot go below zero however long the silence lasts.
    const u8 age = silent >= kSilenceLimitUs ? 0 : static_cast<u8>(kHeardAge - silent / kAgeStepUs);
    // The age only falls here; MarkHeard raises it. An unchanged age ends the step, so the loss of
    // a member is reported once, when its age reaches 0.
    if (age >= c.age) continue;
    c.age = age;
    if (age != 0) continue;
    const u8 member = g_NetLists.memberOfConsole[i];
    if (member != kNoIndex) {
      MemberLost(member);
    } else {
      PostStatusRedraw();
    }
  }
}

// The sender of a UDP entry, as the receive thread wrote it (high byte first).
u32 UdpSender(const PacketEntry& e) {
  const u8* a = e.frame + kUdpSenderOffset;
  // The bytes are widened before shifting, since a first byte of 128 or more would reach the sign
  // bit of an int. Bytes 1, 2, 3, 4 give 0x01020304.
  return static_cast<u32>(a[0]) << 24 | static_cast<u32>(a[1]) << 16 |
         static_cast<u32>(a[2]) << 8 | a[3];
}

void HandleRingEntry(const PacketEntry& e) {
  switch (e.kind) {
    case kPacketIpx:
      // The lower bound keeps the unsigned subtraction below from wrapping and gives the handler
      // the minimum its socket asks for; the upper bound keeps the read inside the frame.
      if (e.length >= kIpxPacketOffset + MinIpxPacket(e.ipxSocket) && e.length <= kFrameSize) {
        const IpxHandler handler = IpxSocketHandler(e.ipxSocket);
        if (handler != nullptr) handler(e.frame + kIpxPacketOffset, e.length - kIpxPacketOffset);
      }
      return;
    case kPacketCitp:
      if (e.length >= kUdpPayloadOffset && e.length <= kFrameSize) {
        HandleCitpDatagram(e.frame + kUdpPayloadOffset, e.length - kUdpPayloadOffset, UdpSender(e));
      }
      return;
    case kPacketTcp:
      // Stream bytes start at the beginning of the frame, with no header to skip, so only the
      // upper bound is needed.
      if (e.length <= kMaxTcpRead) HandleCitpStream(e.frame, e.length);
      return;
    case kPacketDiscovery:
      if (e.length >= kUdpPayloadOffset && e.length <= kFrameSize) {
        HandleDiscoveryDatagram(e.frame + kUdpPayloadOffset, e.length - kUdpPayloadOffset,
                                UdpSender(e));
      }
      return;
    default:
      return;
  }
}

}  // namespace

u8 TakeConsoleEntry() {
  u8 entry = kNoIndex;
  if (g_NetLists.consoleCount < kMaxConsoles) {
    entry = g_NetLists.consoleCount++;
  } else {
    // The search runs from entry 9 down and stops before entry 0, which is this console. If 9
    // belongs to a member and 8 does not, 8 is taken.
    for (u8 i = kMaxConsoles - 1; i >= 1 && entry == kNoIndex; --i) {
      if (g_NetLists.memberOfConsole[i] == kNoIndex) entry = i;
    }
  }
  if (entry != kNoIndex) g_NetLists.memberOfConsole[entry] = kNoIndex;
  return entry;
}

// Both fields belong together: AgeConsoles works the age out from heardAt, so an age raised beside
// an old heardAt would drop again at the next pass.
void MarkHeard(NetConsole& console) {
  console.age = kHeardAge;
  console.heardAt = MicrosecondTimer();
}

void PostStatusRedraw() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawStatusDisplay); }

void PostInputEvent(u16 code, u8 value, u8 form) {
  if (form != 0) {
    PostEventSet(InputQueue, code, value);
  } else {
    PostEvent(InputQueue, code, value);
  }
}

void CopyPacketName(char* out, const u8* from, std::size_t available) {
  std::size_t n = 0;
  const std::size_t limit = available < kNameLength ? available : kNameLength;
  while (n < limit && from[n] != 0) {
    out[n] = static_cast<char>(from[n]);
    ++n;
  }
  // At most 22 bytes were copied, so at least one zero follows. Clearing the whole rest also
  // removes what a longer former name left behind: a name of 5 characters is followed by 18 zeros.
  std::memset(out + n, 0, kNetNameSize - n);
}

// The count is a byte of the show memory and may hold anything. A value above 10 reads as 0, not
// as 10, so loops over the members stay inside the table and a damaged list counts as empty.
u8 SessionCount() {
  const u8 count = Load8(kSessionCountOffset);
  return count <= kMaxMembers ? count : 0;
}

u8 RoleState() { return NetworkRole.load(std::memory_order_relaxed); }
void SetRoleState(u8 state) {
  // A value above 5 is stored as offline, so the state fits the low four bits of the role byte
  // that AnnounceTick sends.
  NetworkRole.store(state <= kStateOffline ? state : kStateOffline, std::memory_order_relaxed);
}

// The index is not checked, so the caller must rule out kNoIndex first. A stored state outside 0
// to 5 reads as offline.
u8 MemberState(u8 member) {
  const u8 state = Load8(MemberOffset(member) + kMemberState);
  return state <= kStateOffline ? state : kStateOffline;
}
void SetMemberState(u8 member, u8 state) { Store8(MemberOffset(member) + kMemberState, state); }

u8 FindMemberByNode(const u8* node) {
  for (u8 m = 0; m < SessionCount(); ++m) {
    if (SameNode(g_Arena + MemberOffset(m) + kMemberNode, node)) return m;
  }
  return kNoIndex;
}

u8 OwnMember() { return FindMemberByNode(g_Transport.ownNode); }

// A fresh start resets the settings and the member list, and a new net number clears the list
// alone. Leaving and rejoining keep the lists of what was heard; the other modes rebuild them
// through RestartSession. The settings are reset before NetMode is read, so a fresh start runs
// with the network OFF.
void RestartNetwork(int mode) {
  // Any link is gone with the sockets; the captures are heard again, the remote and the
  // mirrors start over.
  ResetCitp();
  g_Remote = RemoteControlStateRecord{};
  if (mode == kNetworkFreshStart) {
    Store8(kNetModeOffset, kNetModeOff);
    Store8(kNetNumberOffset, 0);
    Store8(kSessionSpareOffset, 0);
  }
  if (mode == kNetworkFreshStart || mode == kNetworkNewNetNumber) ClearSessionList();
  g_Network.lastRestartMode = mode;
  g_Network.stopped = false;
  NoteConsoleThread();
  const bool on = NetMode() != kNetModeOff;
  // With the network OFF nothing is opened at all: no sockets and no receive thread.
  if (on) {
    StartNetwork(StoredNetNumber(), false);
  } else {
    // The flag is cleared again after StopNetwork, so it ends false on this path too. The net
    // number is set by hand here because StartNetwork, which is given it on the other path, does
    // not run.
    StopNetwork();
    g_Network.stopped = false;
    g_Transport.netNumber = StoredNetNumber();
    ClearLastSentUniverses();
  }
  // This must come before the session step, which finds the own member by the node taken here.
  TakeOwnAddresses();
  if (mode == kNetworkFreshStart) Store32(kCaptureAddressOffset, 0);
  Store32(kOwnIpCopyOffset, g_Transport.ownIpAddress);
  if (mode == kNetworkLeaveSession) {
    LeaveSession();
  } else if (mode == kNetworkRejoinSession) {
    RejoinSession();
  } else {
    RestartSession();
  }
  // The mode may be ON while the transport failed to start. That case shows the socket error; with
  // the mode OFF the function just returns.
  g_Network.on = on && g_Transport.started;
  if (!g_Network.on) {
    if (on) ShowSocketError();
    return;
  }
  // The sockets open last, so that the packets they bring meet lists and maps that are already
  // rebuilt.
  OpenDmxSockets();
  OpenIdentSocket(HandleIdentPacket);
  OpenControlSocket(HandleControlPacket);
  OpenCitpSocket();
  OpenDiscoverySocket();
}

void ReopenNetwork(int mode) {
  CloseVisualizerLink();
  StopNetwork();
  RestartNetwork(mode);
}

void ProcessNetworkInput() {
  DrainHandedOverEvents();
  // The levels are reset before the packets and applied after them, so one pass applies what all
  // its packets brought together.
  ResetVisualiserLevels();
  for (const PacketEntry* e = PeekPacket(); e != nullptr; e = PeekPacket()) {
    HandleRingEntry(*e);
    // The handler reads the entry in place, so it is released only after the handler has returned.
    // A handler must copy whatever it wants to keep.
    ReleasePacket();
  }
  ApplyVisualiserLevels();
}

void HandleIdentPacket(const u8* packet, std::size_t length) {
  if (length < kPacketPayloadOffset) return;
  const u16 kind = LoadLE16(packet + kPacketKindOffset);
  if (kind == kKindNodeConfig) {
    // The length is tested before the payload word is read. Command 1 is a node's answer; other
    // commands of this kind are dropped.
    if (LoadLE16(packet + kPacketSubOffset) == 80 && length >= kPacketPayloadOffset + 2 &&
        LoadLE16(packet + kPacketPayloadOffset) == 1) {
      HandleNodeReply(packet, length);
    }
    return;
  }
  if (kind != kKindIdent) return;
  // A shorter identification reads as if padded with zeros, a longer one is cut; what kind
  // of sender it is comes only from bytes that were received. A console's packet cut
  // before its end word is known by its role byte.
  const std::size_t received = length < kIdentSize ? length : kIdentSize;
  u8 p[kIdentSize] = {};
  std::memcpy(p, packet, received);
  const bool endWordReceived = received >= kIdentEndWordOffset + 2;
  const u16 endWord = LoadLE16(p + kIdentEndWordOffset);
  const u8 roleByte = p[kIdentRoleOffset];
  // Role bytes 0x00 to 0x0F and 0x80 to 0x8F count as a console's, so 0x85 passes and 0x20 does
  // not. Asking for more than 51 bytes makes sure that the role and the net byte were both
  // received.
  const bool consoleRole =
      received > kIdentNetOffset && (roleByte < 16 || (roleByte >= 0x80 && roleByte <= 0x8F));
  if (consoleRole && (!endWordReceived || endWord == kConsoleEndWord)) {
    HandleConsoleIdent(p, received);
  } else if (endWordReceived && endWord == kDeviceEndWord) {
    HandleDeviceIdent(p, g_NetLists.others, g_NetLists.otherCount, kMaxOthers);
  } else {
    // This also takes packets cut before the end word whose role byte is not a console's, and
    // those with an end word other than 248 and 249.
    HandleDeviceIdent(p, g_NetLists.devices, g_NetLists.deviceCount, kMaxDevices);
  }
}

void SendIdent(const char* name, u32 version, u8 roleByte, u8 deviceType, u8 monitors,
               u8 universeByte) {
  u8* p = IpxPacketPlace();
  // The packet is built in the transport's own send buffer. It is cleared first, so unset fields
  // and the rest of the name go out as zeros and not as bytes of the last packet.
  std::memset(p, 0, kIdentSize);
  std::memcpy(p, g_Transport.ownNode, kIpxNodeSize);
  StoreLE16(p + kPacketKindOffset, kKindIdent);
  StoreLE16(p + kIdentFormatOffset, 1);
  StoreLE32(p + kIdentVersionOffset, version);
  const std::size_t length = strnlen(name, kNameLength);
  p[kIdentNameLengthOffset] = static_cast<u8>(length);
  std::memcpy(p + kIdentNameOffset, name, length);
  p[kIdentRoleOffset] = roleByte;
  p[kIdentNetOffset] = static_cast<u8>(g_Transport.netNumber + 20);
  StoreLE16(p + kIdentEndWordOffset, kConsoleEndWord);
  p[kIdentDeviceTypeOffset] = deviceType;
  p[kIdentMonitorsOffset] = monitors;
  p[kIdentGroupOffset] = g_Transport.netNumber;
  p[kIdentUniverseOffset] = universeByte;
  SendIpx(kIpxIdentSocket, kEveryNode, kIdentSize);
}

void SendIpxNodePacket(const u8* node, u16 kind, u16 sub, const u8* data, std::size_t length) {
  u8* p = IpxPacketPlace();
  std::memset(p, 0, kNodePacketSize);
  std::memcpy(p, g_Transport.ownNode, kIpxNodeSize);
  StoreLE16(p + kPacketKindOffset, kind);
  StoreLE16(p + kPacketSubOffset, sub);
  // The payload runs from 20 to 532, which leaves 512 bytes; longer data is cut without notice.
  // The end word then fills the last two of the 534 bytes.
  const std::size_t room = 532 - kPacketPayloadOffset;
  std::memcpy(p + kPacketPayloadOffset, data, length < room ? length : room);
  StoreLE16(p + 532, kConsoleEndWord);
  SendIpx(kIpxIdentSocket, node, kNodePacketSize);
}

// Sends first and ages afterwards. The others and devices lists lose one step per call, so the
// rate of calls decides how long a silent device stays listed; consoles go by the clock instead.
void AnnounceTick() {
  if (!g_Transport.started) return;
  const u8 state = RoleState();
  if (state != g_NetLists.lastAnnouncedState) {
    g_NetLists.lastAnnouncedState = state;
    PostStatusRedraw();
  }
  // The first two universe bytes of the own member go out in turn: with 4 and 7 stored, successive
  // packets carry 4, 7, 4, 7. A console not in control sends the unassigned value.
  g_NetLists.universeToggle ^= 1;
  const u8 own = OwnMember();
  u8 universe = kUniverseUnassigned;
  if (state <= kStateSlaveHolding && own != kNoIndex) {
    universe = Load8(MemberOffset(own) + kMemberUniverses + g_NetLists.universeToggle);
  }
  SendIdent(g_NetLists.ownName, kVersionTag, static_cast<u8>(0x80 + state), kDeviceTypeConsole,
            MonitorCount(), universe);
  SendDiscoveryAnnouncement();
  AgeConsoles();
  AgeList(g_NetLists.others, g_NetLists.otherCount);
  AgeList(g_NetLists.devices, g_NetLists.deviceCount);
  CitpSecond();
  CheckUniverseClash();
}

}  // namespace zn
