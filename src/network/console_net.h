// The console network: the common packet head, identification, the lists of consoles and
// devices heard, the session of up to ten consoles (one MASTER and slaves) and the
// network's (re)start.
//
// Trust: every packet names its sender by a node address the sender chose itself. Nothing
// here proves who sent it; control (session lists, status packets and their events) is
// taken only from consoles that are members of this console's own session, and every
// field is checked against its table before use.
#pragma once

#include <cstddef>

#include "core/show_memory.h"
#include "platform/bytes.h"
#include "platform/net_link.h"

namespace zn {

// IpxPacket head, little-endian words.
inline constexpr std::size_t kPacketNodeOffset = 0;
inline constexpr std::size_t kPacketNetOffset = 6;
inline constexpr std::size_t kPacketKindOffset = 16;
inline constexpr std::size_t kPacketSubOffset = 18;
inline constexpr std::size_t kPacketPayloadOffset = 20;
inline constexpr u16 kKindIdent = 72;
inline constexpr u16 kKindNodeConfig = 101;
inline constexpr u16 kKindRemote = 1000;
inline constexpr u16 kKindSession = 1100;
inline constexpr u16 kKindMonitorMirror = 1300;
inline constexpr u16 kSessionSubList = 1;
inline constexpr u16 kSessionSubStatus = 2;

inline constexpr std::size_t kIdentSize = 208;
inline constexpr std::size_t kNodePacketSize = 534;
inline constexpr std::size_t kNodeRecordSize = 354;
inline constexpr std::size_t kStatusPayloadSize = 12;
// A session list's stamp, a u32 in head bytes 8 to 11: zero in the head as peers of the
// first kind send it, and read by nobody else, so they ignore it; 0 means no stamp.
inline constexpr std::size_t kListStampOffset = 8;
// A console is gone after 3 s without a packet; a controlling member after 3 s without a
// status packet. Its age (3 to 0) loses one step per second of silence.
inline constexpr u64 kAgeStepUs = 1'000'000;
inline constexpr u8 kHeardAge = 3;
inline constexpr u64 kSilenceLimitUs = kHeardAge * kAgeStepUs;
// The message shown when a console of another version or session shows itself.
inline constexpr u16 kMessageSessionMismatch = 162;
// "3.34" as the four bytes of a version tag, read as a little-endian word.
inline constexpr u32 kVersionTag = 0x34332E33u;

// The session settings, bytes of the show memory (saved with the show).
inline constexpr u32 kNetModeOffset = 0x05be;  // 0 OFF, 1 ON, 2 RESTORE MASTER
inline constexpr u32 kNetNumberOffset = 0x05bf;
inline constexpr u32 kSessionCountOffset = kNetworkConsoleCountOffset;  // u8
inline constexpr u32 kSessionSpareOffset = kNetworkConsoleCountOffset + 1;
inline constexpr u32 kSessionMembersOffset = kNetworkConsolesOffset;
inline constexpr u32 kSessionVersionOffset = 0x07a2;
inline constexpr u32 kCaptureAddressOffset = 0x07a6;
inline constexpr u32 kOwnIpCopyOffset = 0x07aa;
static_assert(kSessionMembersOffset + kNetworkConsoleSlots * kNetworkConsoleSize ==
              kSessionVersionOffset);
inline constexpr u8 kNetModeOff = 0;
inline constexpr u8 kNetModeOn = 1;
inline constexpr u8 kNetModeRestoreMaster = 2;

// SessionMember, 48 bytes.
inline constexpr u8 kMaxMembers = 10;
inline constexpr std::size_t kMemberSize = kNetworkConsoleSize;
inline constexpr std::size_t kMemberRole = 0;
inline constexpr std::size_t kMemberState = 1;
inline constexpr std::size_t kMemberNode = 2;
inline constexpr std::size_t kMemberName = 8;  // 23 bytes, zero-terminated
inline constexpr std::size_t kMemberNameSize = 23;
inline constexpr std::size_t kMemberConsoleFlag = 31;
inline constexpr std::size_t kMemberUniverses = 32;  // 16 universe bytes
inline constexpr u8 kRoleMaster = 0;
inline constexpr u8 kRoleDataSlave = 1;
inline constexpr u8 kRoleFullSlave = 2;

// Role states of this console (NetworkRole): 0 a slave in control, 1 MASTER in control,
// 2 a slave holding control while no controller is heard, 3 a MASTER that gave up
// control, 4 a slave following, 5 not in a session. 0-2 control.
inline constexpr u8 kStateSlaveControl = 0;
inline constexpr u8 kStateMaster = 1;
inline constexpr u8 kStateSlaveHolding = 2;
inline constexpr u8 kStateMasterFollowing = 3;
inline constexpr u8 kStateSlaveFollowing = 4;
inline constexpr u8 kStateOffline = 5;
inline constexpr bool Controlling(u8 state) { return state <= kStateSlaveHolding; }

inline constexpr u8 kNoIndex = 255;
inline constexpr std::size_t kNetNameSize = 23;  // 22 characters and the terminator

struct NetConsole {
  u8 age = 0;  // 3 just heard, 0 silent
  u8 consoleFlag = 0;
  u8 node[kIpxNodeSize] = {};
  u32 ipAddress = 0;
  char name[kNetNameSize] = {};
  u8 heardOverUdp = 0;
  u8 group = 0;
  u8 universe = 0;
  u32 version = 0;
  // When it was last heard (any packet) and, while it controls, when its last status packet
  // came or its control began: liveness goes by the clock, not by passes.
  u64 heardAt = 0;
  u64 statusAt = 0;
  bool controlWatched = false;
};
// A console entry for a console not listed yet: the next free one, else the highest one
// no member holds (its member mapping cleared, its record left to the caller); kNoIndex
// when every entry is a member's.
u8 TakeConsoleEntry();
// Hearing a console: present (age 3) from now.
void MarkHeard(NetConsole& console);

inline constexpr u8 kMaxConsoles = 10;
inline constexpr u8 kMaxOthers = 30;
inline constexpr u8 kMaxDevices = 10;

struct NetLists {
  NetConsole consoles[kMaxConsoles];
  u8 consoleCount = 1;
  NetConsole others[kMaxOthers];
  u8 nodeRecords[kMaxOthers][kNodeRecordSize] = {};
  u8 otherCount = 0;
  NetConsole devices[kMaxDevices];
  u8 deviceCount = 0;
  u8 memberOfConsole[kMaxConsoles];
  u8 consoleOfMember[kMaxMembers];
  char ownName[kNetNameSize] = {};
  u8 lastAnnouncedState = kStateOffline;
  u8 universeToggle = 0;
  // The order of session lists: every list this console sends carries the next stamp, and
  // a list older than the newest one this console holds is not taken (0: none yet).
  u32 listStamp = 0;
  u8 followScreen = 0xFF;
  u8 followCount = 0;
  bool clashShown = false;
};
extern NetLists g_NetLists;

// Session settings of the show.
inline u8 NetMode() { return Load8(kNetModeOffset); }
inline u8 StoredNetNumber() { return static_cast<u8>(Load8(kNetNumberOffset) & 0x0F); }
u8 SessionCount();
inline u32 MemberOffset(u8 member) {
  return kSessionMembersOffset + static_cast<u32>(member) * kMemberSize;
}
u8 RoleState();
void SetRoleState(u8 state);
u8 MemberState(u8 member);
void SetMemberState(u8 member, u8 state);
// The member whose node is `node`, or kNoIndex.
u8 FindMemberByNode(const u8* node);
// This console's own member, or kNoIndex.
u8 OwnMember();

// Network start and the per-pass and per-second duties (the rest is in network/network.h).
void ReopenNetwork(int mode);
void HandleIdentPacket(const u8* packet, std::size_t length);
void HandleControlPacket(const u8* packet, std::size_t length);
void SendIdent(const char* name, u32 version, u8 roleByte, u8 deviceType, u8 monitors,
               u8 universeByte);
void SendIpxNodePacket(const u8* node, u16 kind, u16 sub, const u8* data, std::size_t length);
// Copies a name of at most 22 bytes from a packet, stopping at its terminator; always
// terminated.
void CopyPacketName(char* out, const u8* from, std::size_t available);

// The session.
void SendSessionList();
void IdentFromMember(u8 member, u8 senderState);
void MemberLost(u8 member);
void RebuildSessionMaps();
bool AddSessionConsole(u8 consoleEntry, u8 position);
void DeleteSessionMember(u8 index);
void RenameSessionMember(u8 index, const char* text);
void SetSessionMemberRole(u8 index, u8 role);
void SetSessionUniverse(u8 index, u8 slot, u8 universeByte);
void RemapSessionUniverses();
void CheckUniverseClash();
void SendStatusPacket(u16 code, u8 value, u8 form);
// A ControlPacket head of `kind` and `sub` from this console at IpxPacketPlace; its payload
// follows at kPacketPayloadOffset.
u8* BeginControlPacket(u16 kind, u16 sub);
// The clock block of a status packet: flag 1, seconds, minutes, hours, day, month, year
// within the century, century.
void FillClockBlock(u8* out);
// PostPanelEvent on the console thread: by the role state, acted on and sent to the
// session, taken as a bid for control (ENTER), dropped, or posted locally.
void ActOnPanelEvent(u16 code, u8 value, u8 form);
// The network's share of the tick: ageing of controllers, DMX output, the status packet.
void SessionTick();
// Remembers the thread that runs the console (the one restarting the network), so that
// PostPanelEvent knows which calls must be handed over.
void NoteConsoleThread();
// Redraw bits 3: the status display, after a list or a role state changed.
void PostStatusRedraw();
// An event onto the InputQueue: form 0 appends, any other sets a pending one.
void PostInputEvent(u16 code, u8 value, u8 form);
// Window-thread panel events handed to the console thread, posted in their order.
void DrainHandedOverEvents();

}  // namespace zn
