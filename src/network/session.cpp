// The session of consoles: the MASTER and its slaves, who controls, who follows.
#include <cstring>

#include "core/arena.h"
#include "ui/console_calls.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "engine/output.h"
#include "network/artnet.h"
#include "network/console_net.h"
#include "network/network.h"
#include "network/remote_control.h"
#include "network/transport.h"
#include "platform/clock.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

namespace {

// Keeps the table of session members in step between consoles and decides whose input drives this
// one. Received packets enter through HandleControlPacket, panel input through ActOnPanelEvent,
// and SessionTick sends the periodic status and notices a controller gone silent. The member
// records live in g_Arena, while g_NetLists holds the consoles heard, the maps between both tables
// and the stamp that orders lists. The table travels whole, and a receiver reads its own role from
// its record in it. Whoever adds, moves or removes records must run RebuildSessionMaps before the
// maps are used again.
constexpr u8 kFollowPackets = 40;
constexpr u8 kScreenCount = 60;
constexpr u8 kFileToolsScreenNumber = 54;
constexpr u16 kEnterPressed = kKeyEventBase + kKeyEnter;
constexpr u16 kPcEnterCode = 0x0902;
constexpr u8 kPcEnterValue = 13;

u8* MemberBytes(u8 member) { return g_Arena + MemberOffset(member); }
u8 MemberRole(u8 member) { return Load8(MemberOffset(member) + kMemberRole); }

// The head of every control packet: this console's node and its net number.
u8* StartControlPacket(u16 sub) { return BeginControlPacket(kKindSession, sub); }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
i64 DaysFromCivil(int y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the end.
  y -= m <= 2 ? 1 : 0;
  const i64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day within the March-based year: 1 March gives 0, 1 April (153 + 2) / 5 = 31, 1 January 1532 /
  // 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and doe 135080, so 584388 +
  // 135080 - 719468 gives 0.
  return era * 146097 + static_cast<i64>(doe) - 719468;
}

// Going through day numbers lets a difference of two results stay right across midnight, month and
// year ends. Milliseconds are left out.
i64 SecondsOf(const LocalTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// The controller's clock block: only a possible moment is taken, and only when it is more
// than two seconds away from this console's clock; it moves the console clock offset.
void FollowClock(const u8* block) {
  if (block[0] != 1) return;
  LocalTime t{};
  t.second = block[1];
  t.minute = block[2];
  t.hour = block[3];
  t.day = block[4];
  t.month = block[5];
  // The year comes as two base-100 digits, low one first. Without this test 124 and 20 would pass
  // as the year 2124.
  if (block[6] > 99 || block[7] > 99) return;
  t.year = static_cast<u16>(block[7] * 100 + block[6]);
  t.millisecond = 0;
  if (!IsValidLocalTime(t)) return;
  const LocalTime now = GetLocalTime();
  const i64 difference = SecondsOf(t) - SecondsOf(now);
  // A difference of exactly two seconds is still tolerated; a larger one either way sets the
  // clock.
  if (difference > 2 || difference < -2) SetLocalTime(t);
}

// The class of an event code, without the remote and external-input marks.
u8 EventClass(u16 code) {
  // The marks are cleared before the shift, so a marked key falls in the same class as a plain
  // one: 0x0902 gives 0x09.
  return static_cast<u8>((code & ~(kRemoteInputMark | kExternalInputMark)) >> 8);
}

// Only what a panel, a PC keyboard or a monitor mouse gives is repeated from the
// controller: console keys, analog inputs, flash keys, master faders, wheels, PC keys and
// the mouse, with or without the remote and external input marks. The output pipeline,
// updates, redraws and macro replay stay this console's own business.
bool RepeatableEvent(u16 code) {
  if ((code & (kMacroReplayMark | kIgnoredMark)) != 0) return false;
  switch (EventClass(code)) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x09:
    case 0x0A:
      return true;
    default:
      return false;
  }
}

// Follows a screen only once 40 idle status packets in a row have named it, so one the controller
// merely passes through is not opened here. A different number starts the count again at 1.
void FollowScreen(u8 screen) {
  if (screen >= kScreenCount) return;
  if (screen != g_NetLists.followScreen) {
    g_NetLists.followScreen = screen;
    g_NetLists.followCount = 1;
    return;
  }
  // The count stops at the limit. From then on each further packet brings the screen back if
  // another one is shown here.
  if (g_NetLists.followCount < kFollowPackets) ++g_NetLists.followCount;
  if (g_NetLists.followCount >= kFollowPackets && CurrentScreen() != screen) SetScreen(screen, 0);
}

u8 ConsoleEntryOfNode(const u8* node) {
  // Entry 0 is this console itself, so the search begins at 1.
  for (u8 i = 1; i < g_NetLists.consoleCount; ++i) {
    if (std::memcmp(g_NetLists.consoles[i].node, node, kIpxNodeSize) == 0) return i;
  }
  return kNoIndex;
}

// Stamps compare as serial numbers, so that they may wrap: > 0 when `a` is newer than `b`.
i32 StampOrder(u32 a, u32 b) { return static_cast<i32>(a - b); }

// Whether a list stamped `stamp` is older than the session this console holds: older than
// the newest list it took or sent, or as new (made at the same moment elsewhere) while this
// console controls. Lists without a stamp are never older.
bool StaleList(u32 stamp) {
  const u32 held = g_NetLists.listStamp;
  if (stamp == 0 || held == 0) return false;
  // With 0xFFFFFFFF held, a stamp of 2 gives order 3 and counts as newer although the counter has
  // wrapped.
  const i32 order = StampOrder(stamp, held);
  return order < 0 || (order == 0 && Controlling(RoleState()));
}

// Replaces the member table with the sender's, then derives again what hangs on it: the maps, this
// console's name and role, and which consoles count as present.
void TakeSessionList(const u8* packet, std::size_t length) {
  if (length < kPacketPayloadOffset + 2) return;
  const u16 count = LoadLE16(packet + kPacketPayloadOffset);
  // The count must fit both the table and the bytes that arrived, because both copies below rely
  // on it.
  if (count > kMaxMembers || kPacketPayloadOffset + 2 + count * kMemberSize > length) return;
  // Every list heard moves the stamp on, so that a session this console makes or changes
  // later is newer than any list sent before it.
  const u32 stamp = LoadLE32(packet + kListStampOffset);
  // This has to be judged before the held stamp is raised. Afterwards a newer list would compare
  // as equal, and a controlling console would refuse it.
  const bool stale = StaleList(stamp);
  if (stamp != 0 && StampOrder(stamp, g_NetLists.listStamp) > 0) g_NetLists.listStamp = stamp;
  // A console outside any session is nobody's slave: only a session it has joined itself
  // may hand it a list, and only through one of that session's members.
  if (SessionCount() == 0 || FindMemberByNode(packet + kPacketNodeOffset) == kNoIndex) return;
  // A list sent before the control this console holds (an answer to an identification it
  // sent before it took control) does not take that control away.
  if (stale) return;
  // The whole table is cleared, so a shorter list leaves no rows of the longer one behind it.
  std::memset(g_Arena + kSessionMembersOffset, 0, kMaxMembers * kMemberSize);
  std::memcpy(g_Arena + kSessionMembersOffset, packet + kPacketPayloadOffset + 2,
              count * kMemberSize);
  for (u8 m = 0; m < count; ++m) {
    u8* r = MemberBytes(m);
    // Values beyond the known range become full slave or offline, and the name is cut so that it
    // ends inside its field.
    if (r[kMemberRole] > kRoleFullSlave) r[kMemberRole] = kRoleFullSlave;
    if (r[kMemberState] > kStateOffline) r[kMemberState] = kStateOffline;
    r[kMemberName + kMemberNameSize - 1] = 0;
  }
  Store8(kSessionCountOffset, static_cast<u8>(count));
  RebuildSessionMaps();
  const u8 own = OwnMember();
  if (own != kNoIndex) {
    CopyPacketName(g_NetLists.ownName, MemberBytes(own) + kMemberName, kMemberNameSize);
    std::memcpy(g_NetLists.consoles[0].name, g_NetLists.ownName, kNetNameSize);
  }
  // A list that leaves this console out puts it offline; this is how a removed member learns of
  // it.
  SetRoleState(own != kNoIndex ? MemberState(own) : kStateOffline);
  for (u8 m = 0; m < count; ++m) {
    const u8 entry = g_NetLists.consoleOfMember[m];
    if (entry == kNoIndex || entry == 0) continue;
    if (MemberState(m) == kStateOffline) {
      g_NetLists.consoles[entry].age = 0;
    } else {
      MarkHeard(g_NetLists.consoles[entry]);
    }
  }
  PostStatusRedraw();
}

// A status packet from any console in the list restarts the silence time that SessionTick
// measures. Its clock, screen or event is taken only while this console follows, and only from a
// member of the session.
void TakeStatus(const u8* packet, std::size_t length) {
  if (length < kPacketPayloadOffset + kStatusPayloadSize) return;
  const u8* node = packet + kPacketNodeOffset;
  const u8 entry = ConsoleEntryOfNode(node);
  if (entry != kNoIndex) {
    NetConsole& c = g_NetLists.consoles[entry];
    MarkHeard(c);
    c.statusAt = c.heardAt;
  }
  const u8 state = RoleState();
  if (state != kStateMasterFollowing && state != kStateSlaveFollowing) return;
  if (FindMemberByNode(node) == kNoIndex) return;
  const u8* s = packet + kPacketPayloadOffset;
  FollowClock(s + 4);
  const u16 code = LoadLE16(s);
  // Code 0 is the packet SessionTick sends, and its value byte is then the screen number instead
  // of an event value.
  if (code == 0) {
    FollowScreen(s[2]);
    return;
  }
  if (!RepeatableEvent(code)) return;
  const u8 eventClass = EventClass(code);
  // While this screen is up, events of these three classes from the controller are dropped, so
  // they cannot work on this console's files. Classes 0x02 to 0x05 still pass.
  if (CurrentScreen() == kFileToolsScreenNumber &&
      (eventClass == 0x01 || eventClass == 0x09 || eventClass == 0x0A)) {
    return;
  }
  // Posted directly, because ActOnPanelEvent would swallow the event in a following state.
  PostInputEvent(code, s[2], s[3]);
}

bool IsEnter(u16 code, u8 value) {
  return (code == kEnterPressed && value == 1) || (code == kPcEnterCode && value == kPcEnterValue);
}

// Takes over from the holding state. A controlling master and the slaves still holding are set to
// follow before the list goes out, since each receiver takes its new role from that list.
void TakeControlAsSlave() {
  const u8 own = OwnMember();
  SetRoleState(kStateSlaveControl);
  if (own != kNoIndex) SetMemberState(own, kStateSlaveControl);
  for (u8 m = 0; m < SessionCount(); ++m) {
    if (m == own) continue;
    if (MemberState(m) == kStateMaster) SetMemberState(m, kStateMasterFollowing);
    if (MemberState(m) == kStateSlaveHolding) SetMemberState(m, kStateSlaveFollowing);
  }
  if (own != 0) {
    // The panel's faders are read again before the rebuild takes them.
    SyncPanelFaders();
    PostEvent(InputQueue, kBuildDmxEvent, 0);
  }
  SendSessionList();
}

// The way back for a following master: slaves that control or hold are set to follow, while
// offline members stay offline.
void TakeControlAsMaster() {
  const u8 own = OwnMember();
  SetRoleState(kStateMaster);
  if (own != kNoIndex) SetMemberState(own, kStateMaster);
  for (u8 m = 0; m < SessionCount(); ++m) {
    if (m == own) continue;
    const u8 st = MemberState(m);
    if (st == kStateSlaveControl || st == kStateSlaveHolding) {
      SetMemberState(m, kStateSlaveFollowing);
    }
  }
  SendSessionList();
}

}  // namespace

// Builds in the one transmit buffer SendIpx sends from, so a packet must be sent before the next
// is begun. Only the head is zeroed; the caller has to write each payload byte it sends.
u8* BeginControlPacket(u16 kind, u16 sub) {
  u8* p = IpxPacketPlace();
  std::memset(p, 0, kPacketPayloadOffset);
  std::memcpy(p, g_Transport.ownNode, kIpxNodeSize);
  p[kPacketNetOffset] = g_Transport.netNumber;
  StoreLE16(p + kPacketKindOffset, kind);
  StoreLE16(p + kPacketSubOffset, sub);
  return p;
}

// FollowClock reads this block, so the order and the leading 1 must change on both sides together.
// The year 1999 goes out as 99, then 19.
void FillClockBlock(u8* out) {
  const LocalTime t = GetLocalTime();
  out[0] = 1;
  out[1] = t.second;
  out[2] = t.minute;
  out[3] = t.hour;
  out[4] = t.day;
  out[5] = t.month;
  out[6] = static_cast<u8>(t.year % 100);
  out[7] = static_cast<u8>(t.year / 100);
}

void SendSessionList() {
  if (NetMode() == kNetModeOff) return;
  const u8 count = SessionCount();
  u8* p = StartControlPacket(kSessionSubList);
  // Each list sent is newer than every list this console has heard or sent.
  if (++g_NetLists.listStamp == 0) g_NetLists.listStamp = 1;
  // Zero means "no stamp" to StaleList, so a counter that wraps goes on at 1.
  StoreLE32(p + kListStampOffset, g_NetLists.listStamp);
  StoreLE16(p + kPacketPayloadOffset, count);
  std::memcpy(p + kPacketPayloadOffset + 2, g_Arena + kSessionMembersOffset, count * kMemberSize);
  SendIpx(kIpxControlSocket, kEveryNode, kPacketPayloadOffset + 2 + count * kMemberSize);
}

// Payload: +0 code, +2 value, +3 form, +4 the clock block. It goes to every node, and the
// receivers decide whether they follow.
void SendStatusPacket(u16 code, u8 value, u8 form) {
  u8* p = StartControlPacket(kSessionSubStatus);
  u8* s = p + kPacketPayloadOffset;
  StoreLE16(s, code);
  s[2] = value;
  s[3] = form;
  FillClockBlock(s + 4);
  SendIpx(kIpxControlSocket, kEveryNode, kPacketPayloadOffset + kStatusPayloadSize);
}

// The role decides what panel input does. A controller sends it to the others and acts on it, a
// console outside a session just acts on it, and a following slave drops it.
void ActOnPanelEvent(u16 code, u8 value, u8 form) {
  switch (RoleState()) {
    case kStateSlaveControl:
    case kStateMaster:
      SendStatusPacket(code, value, form);
      PostInputEvent(code, value, form);
      break;
    case kStateSlaveHolding:
      // Only Enter counts here, and it is used up by taking control: it is not posted as input as
      // well.
      if (IsEnter(code, value)) TakeControlAsSlave();
      break;
    case kStateMasterFollowing:
      if (IsEnter(code, value)) TakeControlAsMaster();
      break;
    case kStateSlaveFollowing:
      break;
    default:
      PostInputEvent(code, value, form);
      break;
  }
}

void HandleControlPacket(const u8* packet, std::size_t length) {
  // Only the head is assured here; each handler checks the length of its own payload.
  if (length < kPacketPayloadOffset) return;
  if (std::memcmp(packet + kPacketNodeOffset, g_Transport.ownNode, kIpxNodeSize) == 0) return;
  const u16 kind = LoadLE16(packet + kPacketKindOffset);
  if (kind == kKindRemote || kind == kKindMonitorMirror) {
    HandleRemotePacket(packet, length);
    return;
  }
  if (kind != kKindSession) return;
  const u16 sub = LoadLE16(packet + kPacketSubOffset);
  if (sub == kSessionSubList) {
    TakeSessionList(packet, length);
  } else if (sub == kSessionSubStatus) {
    TakeStatus(packet, length);
  }
}

void RebuildSessionMaps() {
  // Clearing first drops the entries of consoles that moved or left. A console outside the session
  // and a member not in the console list both keep kNoIndex, so users of the maps must test for
  // it.
  std::memset(g_NetLists.memberOfConsole, kNoIndex, sizeof g_NetLists.memberOfConsole);
  std::memset(g_NetLists.consoleOfMember, kNoIndex, sizeof g_NetLists.consoleOfMember);
  for (u8 i = 0; i < g_NetLists.consoleCount; ++i) {
    const u8 m = FindMemberByNode(g_NetLists.consoles[i].node);
    if (m == kNoIndex) continue;
    g_NetLists.memberOfConsole[i] = m;
    g_NetLists.consoleOfMember[m] = i;
  }
}

// Settles who controls when a member identifies itself, then lets a controller bring that member
// up to date.
void IdentFromMember(u8 member, u8 senderState) {
  const u8 entry = g_NetLists.consoleOfMember[member];
  const u32 version = entry != kNoIndex ? g_NetLists.consoles[entry].version : kVersionTag;
  // Another version stops here, before any state is changed or a list is sent.
  if (version != Load32(kSessionVersionOffset)) {
    if (Controlling(RoleState())) ShowMessage(kMsgOtherVersion);
    return;
  }
  const u8 own = OwnMember();
  // Two claims to control are settled by stepping back: a controlling master yields to a
  // controlling slave, and a holding slave yields to either.
  if (RoleState() == kStateMaster && senderState == kStateSlaveControl) {
    SetRoleState(kStateMasterFollowing);
  } else if (RoleState() == kStateSlaveHolding &&
             (senderState == kStateSlaveControl || senderState == kStateMaster)) {
    SetRoleState(kStateSlaveFollowing);
  }
  if (own != kNoIndex) SetMemberState(own, RoleState());
  if (Controlling(RoleState()) && member != own) {
    // The controller sets the member to follow and sends the whole table, so a console that comes
    // back gets the current session.
    SetMemberState(
        member, MemberRole(member) == kRoleMaster ? kStateMasterFollowing : kStateSlaveFollowing);
    SendSessionList();
  }
}

void MemberLost(u8 member) {
  if (member >= SessionCount()) return;
  // Read before it is overwritten, because the succession below depends on whether the lost member
  // was in control.
  const u8 was = MemberState(member);
  SetMemberState(member, kStateOffline);
  const u8 own = OwnMember();
  // A following master takes control back at once, without waiting for Enter.
  if (RoleState() == kStateMasterFollowing && Controlling(was)) {
    SetRoleState(kStateMaster);
    SetMemberState(0, kStateMaster);
  } else if (RoleState() == kStateSlaveFollowing && Controlling(was)) {
    // The first member not offline succeeds: member 0 as master, any other as holding until Enter
    // is pressed there. If 0 is offline and 1 is lost, 2 holds and 3 goes on following. Slaves
    // with equal tables reach the same answer without a packet.
    for (u8 m = 0; m < SessionCount(); ++m) {
      if (MemberState(m) == kStateOffline) continue;
      const u8 state = m == 0 ? kStateMaster : kStateSlaveHolding;
      SetMemberState(m, state);
      const u8 entry = g_NetLists.consoleOfMember[m];
      // SessionTick does not watch entries of age 0, so the successor counts as heard; a master
      // that stays silent is then lost in turn.
      if (entry != kNoIndex) MarkHeard(g_NetLists.consoles[entry]);
      if (m == own) SetRoleState(state);
      break;
    }
  }
  PostStatusRedraw();
}

// An empty session gives 1. A member that has no console entry counts as not online.
u8 CheckSessionMembersOnline() {
  for (u8 m = 0; m < SessionCount(); ++m) {
    const u8 entry = g_NetLists.consoleOfMember[m];
    if (entry == kNoIndex || g_NetLists.consoles[entry].age == 0) return 0;
  }
  return 1;
}

bool AddSessionConsole(u8 consoleEntry, u8 position) {
  const u8 count = SessionCount();
  if (count >= kMaxMembers || consoleEntry >= g_NetLists.consoleCount) return false;
  const bool off = NetMode() == kNetModeOff;
  const NetConsole& c = g_NetLists.consoles[consoleEntry];
  // A position at or past the end appends; a smaller one moves the later records up by one.
  u8 at = position < count ? position : count;
  if (position < count) {
    std::memmove(MemberBytes(static_cast<u8>(at + 1)), MemberBytes(at), (count - at) * kMemberSize);
  }
  u8* r = MemberBytes(at);
  // Fields not set below keep 0xFF. RemapSessionUniverses passes over such universe bytes in a
  // master, as they are 64 or above.
  std::memset(r, 0xFF, kMemberSize);
  if (at == 0) {
    r[kMemberRole] = kRoleMaster;
    // The first console of an empty session controls. One put in front of others follows, so
    // control stays where it was.
    r[kMemberState] = off ? kStateOffline : (count == 0 ? kStateMaster : kStateMasterFollowing);
    if (count > 0) {
      // The old first record now stands at 1. It gives up the master role but keeps control, as a
      // slave, if it had it.
      u8* previous = MemberBytes(1);
      if (previous[kMemberRole] == kRoleMaster) previous[kMemberRole] = kRoleFullSlave;
      if (previous[kMemberState] == kStateMaster) previous[kMemberState] = kStateSlaveControl;
    }
  } else {
    r[kMemberRole] = kRoleFullSlave;
    r[kMemberState] = off ? kStateOffline : kStateSlaveFollowing;
  }
  std::memcpy(r + kMemberNode, c.node, kIpxNodeSize);
  std::memset(r + kMemberName, 0, kMemberNameSize);
  std::memcpy(r + kMemberName, c.name, strnlen(c.name, kMemberNameSize - 1));
  r[kMemberConsoleFlag] = c.consoleFlag;
  Store8(kSessionCountOffset, static_cast<u8>(count + 1));
  // Done before sending, so that the list already carries the universes a slave takes from the
  // member above.
  RemapSessionUniverses();
  SendSessionList();
  RebuildSessionMaps();
  const u8 own = OwnMember();
  if (own != kNoIndex) SetRoleState(MemberState(own));
  return true;
}

void DeleteSessionMember(u8 index) {
  const u8 count = SessionCount();
  if (index >= count) return;
  if (count == 1) {
    std::memset(MemberBytes(0), 0, kMemberSize);
    Store8(kSessionCountOffset, 0);
    SetRoleState(kStateOffline);
  } else {
    std::memmove(MemberBytes(index), MemberBytes(static_cast<u8>(index + 1)),
                 (count - index - 1) * kMemberSize);
    // The move leaves a second copy of the last record, which is cleared.
    std::memset(MemberBytes(static_cast<u8>(count - 1)), 0, kMemberSize);
    Store8(kSessionCountOffset, static_cast<u8>(count - 1));
    if (index == 0) {
      u8* first = MemberBytes(0);
      first[kMemberRole] = kRoleMaster;
      const u8 st = MemberState(0);
      // The choice goes by the numeric order of the states, so reordering them would break it. A
      // state below kStateMasterFollowing becomes kStateMaster, one up to kStateSlaveFollowing
      // becomes kStateMasterFollowing, and a higher one is kept.
      first[kMemberState] = st < kStateMasterFollowing   ? kStateMaster
                            : st <= kStateSlaveFollowing ? kStateMasterFollowing
                                                         : st;
    }
  }
  SendSessionList();
  RebuildSessionMaps();
  const u8 own = OwnMember();
  if (own != kNoIndex) SetRoleState(MemberState(own));
}

// The name is held in the member record, in the console entry and, for this console, in ownName;
// all are kept equal. Longer text is cut to leave a closing zero.
void RenameSessionMember(u8 index, const char* text) {
  if (index >= SessionCount()) return;
  u8* name = MemberBytes(index) + kMemberName;
  std::memset(name, 0, kMemberNameSize);
  std::memcpy(name, text, strnlen(text, kMemberNameSize - 1));
  const u8 entry = g_NetLists.consoleOfMember[index];
  if (entry != kNoIndex) {
    CopyPacketName(g_NetLists.consoles[entry].name, name, kMemberNameSize);
    if (entry == 0) std::memcpy(g_NetLists.ownName, g_NetLists.consoles[0].name, kNetNameSize);
  }
  SendSessionList();
}

void SetSessionMemberRole(u8 index, u8 role) {
  if (index >= SessionCount() || role > kRoleFullSlave) return;
  Store8(MemberOffset(index) + kMemberRole, role);
  // A slave turned master still has the universes copied from above; those an earlier master holds
  // are taken from it here.
  RemapSessionUniverses();
  SendSessionList();
}

// A universe belongs to one slot, so it is first taken from whoever has it, this member's other
// slot included. With 3 and 4 assigned, putting 3 in slot 1 leaves slot 0 unassigned.
void SetSessionUniverse(u8 index, u8 slot, u8 universeByte) {
  if (index >= SessionCount() || slot > 1) return;
  for (u8 m = 0; m < SessionCount(); ++m) {
    for (u8 k = 0; k < 2; ++k) {
      if (Load8(MemberOffset(m) + kMemberUniverses + k) == universeByte) {
        Store8(MemberOffset(m) + kMemberUniverses + k, kUniverseUnassigned);
      }
    }
  }
  Store8(MemberOffset(index) + kMemberUniverses + slot, universeByte);
  RemapSessionUniverses();
  SendSessionList();
}

// Runs from the top down, so a row of slaves passes on the universes of the nearest master above:
// with masters at 0 and 2, member 1 takes those of 0 and member 3 those of 2.
void RemapSessionUniverses() {
  const u8 count = SessionCount();
  for (u8 m = 0; m < count; ++m) {
    if (MemberRole(m) != kRoleMaster) {
      if (m > 0) {
        std::memcpy(MemberBytes(m) + kMemberUniverses,
                    MemberBytes(static_cast<u8>(m - 1)) + kMemberUniverses, 16);
      }
      continue;
    }
    for (u8 k = 0; k < 2; ++k) {
      const u8 b = Load8(MemberOffset(m) + kMemberUniverses + k);
      // Values of 64 and above are not compared, so several masters may hold the same one.
      if (b >= 64) continue;
      for (u8 earlier = 0; earlier < m; ++earlier) {
        if (MemberRole(earlier) != kRoleMaster) continue;
        const u8* u = MemberBytes(earlier) + kMemberUniverses;
        if (u[0] == b || u[1] == b) {
          Store8(MemberOffset(m) + kMemberUniverses + k, kUniverseUnassigned);
          break;
        }
      }
    }
  }
}

void CheckUniverseClash() {
  const u8 own = OwnMember();
  if (!Controlling(RoleState()) || own == kNoIndex) return;
  const u8 mine[2] = {Load8(MemberOffset(own) + kMemberUniverses),
                      Load8(MemberOffset(own) + kMemberUniverses + 1)};
  auto clashes = [&](const NetConsole& c) {
    // Only a sender that is present, on the same net number and not marked off can clash.
    return c.age != 0 && c.group == g_Transport.netNumber && (c.universe & kUniverseOff) == 0 &&
           (c.universe == mine[0] || c.universe == mine[1]);
  };
  bool clash = false;
  for (u8 i = 1; i < g_NetLists.consoleCount; ++i) clash = clash || clashes(g_NetLists.consoles[i]);
  for (u8 i = 0; i < g_NetLists.deviceCount; ++i) clash = clash || clashes(g_NetLists.devices[i]);
  if (clash) ShowMessage(kMsgOtherVersion);
}

void SessionTick() {
  if (!g_Transport.started) return;
  // A member that controls sends a status packet every tick: one silent for 3 s by the
  // clock (since its last status packet, or since this console saw it control) is lost,
  // however often or seldom this console got round to look.
  const u64 now = MicrosecondTimer();
  for (u8 i = 1; i < g_NetLists.consoleCount; ++i) {
    NetConsole& c = g_NetLists.consoles[i];
    const u8 m = g_NetLists.memberOfConsole[i];
    // The watch ends when a member stops controlling or is no longer present, so its next spell of
    // control starts with a fresh time.
    if (m == kNoIndex || !Controlling(MemberState(m)) || c.age == 0) {
      c.controlWatched = false;
      continue;
    }
    if (!c.controlWatched) {
      c.controlWatched = true;
      // The time starts when control is first seen; an old status time would otherwise count as
      // silence at once.
      c.statusAt = now;
      continue;
    }
    if (now - c.statusAt >= kSilenceLimitUs) {
      c.controlWatched = false;
      MemberLost(m);
    }
  }
  if (!Controlling(RoleState())) return;
  const u8 own = OwnMember();
  if (own != kNoIndex) {
    u8 universes[2] = {Load8(MemberOffset(own) + kMemberUniverses),
                       Load8(MemberOffset(own) + kMemberUniverses + 1)};
    SendChangedUniverses(GetDmxOutputFrame(), 2, universes);
  }
  // Besides naming the screen for FollowScreen, this is the sign of life the other consoles'
  // silence check waits for.
  SendStatusPacket(0, CurrentScreen(), 0);
  // The CITP selection and the mirrors follow in the same tick (NetworkTick).
}

}  // namespace zn
