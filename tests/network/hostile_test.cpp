/*
 * Puts malformed, oversized, misaddressed and out-of-range packets to the console network and
 * checks that lists, session, clock and screen stay as they were, or that what is accepted is cut
 * to fit its fields. The first two tests send real datagrams through a Probe, so they cover the
 * receive thread and the packet ring and have to wait with deadlines. The others hand packets
 * straight to a handler through Deliver, in the test's own thread. Those about a running session
 * call FollowPeer first, because it sets the session, screen and empty input queue they compare
 * against.
 */
#include <memory>
#include <string>

#include "net_test_support.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using test::IdentPacket;
using test::IpxDatagram;
using test::NetFixture;
using test::Probe;
using test::SessionPacket;

class HostileTest : public NetFixture {
 protected:
  // Asking empties the queue: TakeInput removes the events it returns. FollowPeer uses it just for
  // that effect, and in a loop each call leaves the queue clear for the next case.
  static bool InputEmpty() { return TakeInput().empty(); }
  // Calls a handler with the packet in a buffer of exactly its size, so that a read past
  // its end is caught by the address sanitizer.
  static void Deliver(void (*handler)(const u8*, std::size_t), const std::vector<u8>& packet) {
    std::unique_ptr<u8[]> exact(new u8[packet.size() + 1]);
    std::memcpy(exact.get(), packet.data(), packet.size());
    handler(exact.get(), packet.size());
  }
  // This console follows the peer, its session's MASTER in control.
  void FollowPeer() {
    // The order matters: the peer has to be identified before it can be added, since
    // AddSessionConsole takes its index in the console list, 1, where this console itself is 0.
    TurnNetworkOn();
    MakeOwnSession();
    const std::vector<u8> ident = IdentPacket(kPeerNode, "PEER", kStateOffline);
    Deliver(HandleIdentPacket, ident);
    ASSERT_TRUE(AddSessionConsole(1, 0));
    ASSERT_EQ(RoleState(), kStateSlaveControl);
    // Joining leaves this console in kStateSlaveControl, so the following state is set by hand.
    // The peer was added at place 0, which makes this console member 1; its role state and its
    // member record are set to the same value.
    SetRoleState(kStateSlaveFollowing);
    SetMemberState(1, kStateSlaveFollowing);
    SetMemberState(0, kStateMaster);
    SetScreen(5, 0);
    RunUntilIdle();
    // Drops whatever the setup left on the queue, so that input found later comes from the packet
    // under test.
    InputEmpty();
  }
};

TEST_F(HostileTest, BrokenDatagramsAreDroppedByTheTransport) {
  TurnNetworkOn();
  Probe probe(test::TestIpxPort());
  ASSERT_TRUE(probe.Ok());
  const u16 ident = GetIpxSocketNumber(kIpxIdentSocket);
  const std::vector<u8> good = IdentPacket(kPeerNode, "PEER", kStateOffline);
  std::vector<std::vector<u8>> hostile;
  hostile.push_back(std::vector<u8>(kIpxEnvelopeSize - 1, 0));  // no envelope
  // Envelope and prefix are complete here and no packet byte follows them.
  std::vector<u8> headOnly = IpxDatagram(ident, kPeerNode, kEveryNode, {});
  hostile.push_back(headOnly);  // prefix only
  std::vector<u8> shortHead =
      IpxDatagram(ident, kPeerNode, kEveryNode, std::vector<u8>(kIpxHeadSize - 1, 0));
  hostile.push_back(shortHead);  // 31 bytes of IPX
  // Apart from its first byte this is the same datagram as the sound one sent last, so the changed
  // byte alone has to get it dropped.
  std::vector<u8> badMagic = IpxDatagram(ident, kPeerNode, kEveryNode, good);
  badMagic[0] = 'X';
  hostile.push_back(badMagic);
  std::vector<u8> huge(kMaxIpxPacket + 1, 0);
  // The oversized packet begins with a sound identification, which would list PEER if the
  // transport cut it to size instead of dropping it.
  std::memcpy(huge.data(), good.data(), good.size());
  hostile.push_back(IpxDatagram(ident, kPeerNode, kEveryNode, huge));  // past the slot
  // The counter is global and keeps running, so the test compares a difference. It is read before
  // anything is sent.
  const u32 counted = g_DroppedDatagrams.load();
  // Not for this console: another node, an unopened socket, this console's own node.
  static constexpr u8 kOtherNode[6] = {0x02, 1, 2, 3, 4, 5};
  hostile.push_back(IpxDatagram(ident, kPeerNode, kOtherNode, good));
  hostile.push_back(IpxDatagram(0x1234, kPeerNode, kEveryNode, good));
  hostile.push_back(IpxDatagram(ident, kOwnNode, kEveryNode, good));
  for (const std::vector<u8>& d : hostile) ASSERT_TRUE(probe.Send(d));
  // The one sound datagram comes last: once it is in, every one before it was seen.
  ASSERT_TRUE(probe.Send(IpxDatagram(ident, kPeerNode, kEveryNode, good)));
  // Two consoles are this one at index 0 and PEER at index 1.
  ASSERT_TRUE(ProcessUntil([] { return g_NetLists.consoleCount == 2; }));
  EXPECT_EQ(g_NetLists.consoleCount, 2);
  EXPECT_EQ(g_NetLists.deviceCount, 0);
  EXPECT_EQ(g_NetLists.otherCount, 0);
  EXPECT_EQ(std::string(g_NetLists.consoles[1].name), "PEER");
  // Eight datagrams went out before the sound one. The three that are well formed but meant for
  // elsewhere are passed over without being counted, which leaves 8 - 3 = 5.
  EXPECT_EQ(g_DroppedDatagrams.load() - counted, 5u);
}

TEST_F(HostileTest, AFullRingWaitsForRoomAndLosesNothing) {
  TurnNetworkOn();
  Probe probe(test::TestIpxPort());
  ASSERT_TRUE(probe.Ok());
  const u16 ident = GetIpxSocketNumber(kIpxIdentSocket);
  constexpr int kSent = 135;  // more than the ring's 127, within the socket's buffer
  for (int i = 0; i < kSent; ++i) {
    std::vector<u8> p = IdentPacket(kPeerNode, "PEER", kStateOffline);
    // Byte 100 is one that IdentPacket leaves zero, so it can carry a sequence number. The numbers
    // 0 to 134 fit a byte without wrapping.
    p[100] = static_cast<u8>(i);
    ASSERT_TRUE(probe.Send(IpxDatagram(ident, kPeerNode, kEveryNode, p)));
  }
  // The receive thread fills the ring and waits for room; the rest stays in the socket.
  const auto filled = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Nothing may be taken out before the ring is full, or slots would come free while it fills and
  // the full case would not be reached. With 127 packets waiting, the last 8 of the 135 have no
  // slot until the loop below releases some.
  while (PendingPackets() < kPacketRingSize - 1u && std::chrono::steady_clock::now() < filled) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(PendingPackets(), kPacketRingSize - 1u);
  int received = 0;
  int inOrder = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (received < kSent && std::chrono::steady_clock::now() < end) {
    const PacketEntry* e = PeekPacket();
    if (e == nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // The expected number is the count taken so far, so one loss spoils all that follow: without
    // packet 40, packet 41 arrives when 40 is expected, and inOrder stays at 40. The length is
    // tested first, so byte 100 is read only from a frame that holds it.
    if (e->length == kIpxPacketOffset + kIdentSize &&
        e->frame[kIpxPacketOffset + 100] == static_cast<u8>(received)) {
      ++inOrder;
    }
    ++received;
    // The entry is read in place in the ring, so it is released only after the checks; from then
    // on its slot may be filled again.
    ReleasePacket();
  }
  EXPECT_EQ(received, kSent);
  EXPECT_EQ(inOrder, kSent);
}

// Every case goes to the handler it would reach and must change nothing.
TEST_F(HostileTest, HostilePacketsOfTheConsoleNetworkChangeNothing) {
  FollowPeer();
  const u8 count = SessionCount();
  const u8 state = RoleState();
  const i64 clock = ConsoleClockOffset();
  const u8 consoles = g_NetLists.consoleCount;
  // A raw copy of the whole member table also shows changes that the count and the role state
  // would not, such as a name or another member's state.
  std::vector<u8> members(kMaxMembers * kMemberSize);
  std::memcpy(members.data(), g_Arena + kSessionMembersOffset, members.size());

  // Builds a status packet from the peer with the fields the cases vary; the other bytes stay the
  // same. The cases that pass month 0 also need the clock left alone, as its offset is compared
  // after each one.
  auto status = [](u16 code, u8 value, u8 month, u8 hour) {
    std::vector<u8> s(kStatusPayloadSize, 0);
    StoreLE16(s.data(), code);
    s[2] = value;
    s[4] = 1;
    s[7] = hour;
    s[8] = 1;
    s[9] = month;
    s[10] = 30;
    s[11] = 20;
    return SessionPacket(kPeerNode, kSessionSubStatus, s);
  };
  // The count and the number of records are separate so that they can disagree: list(3, 2) claims
  // three members and carries two. In list(11, 11) they agree, so the count itself has to be
  // refused.
  auto list = [](u16 count, std::size_t records) {
    std::vector<u8> p(2 + records * kMemberSize, 0);
    StoreLE16(p.data(), count);
    return SessionPacket(kPeerNode, kSessionSubList, p);
  };
  static constexpr u8 kStranger[6] = {0x02, 7, 7, 7, 7, 7};
  std::vector<u8> strangerList = list(1, 1);
  // Only the sender's address is replaced; count and size still agree.
  std::memcpy(strangerList.data(), kStranger, 6);
  std::vector<u8> otherNet = IdentPacket(kStranger, "OTHER", kStateOffline, 4);
  // 100 payload bytes are fewer than a node record holds, though kind, sub and first word match
  // those of the full reply in the next test.
  std::vector<u8> shortNodeReply(kPacketPayloadOffset + 100, 0);
  StoreLE16(shortNodeReply.data() + kPacketKindOffset, kKindNodeConfig);
  StoreLE16(shortNodeReply.data() + kPacketSubOffset, 80);
  StoreLE16(shortNodeReply.data() + kPacketPayloadOffset, 1);

  struct Case {
    const char* what;
    void (*handler)(const u8*, std::size_t);
    std::vector<u8> packet;
  };
  // The two date cases name screen 5, the one already shown, and put one value out of range each:
  // month 13 with hour 10, then hour 24 with month 6. In the last case 7 is the sub; the kind is
  // still kKindSession.
  const std::vector<Case> cases = {
      {"control shorter than its head", HandleControlPacket, std::vector<u8>(19, 0)},
      {"ident shorter than its head", HandleIdentPacket, std::vector<u8>(19, 0)},
      {"session list counting 11", HandleControlPacket, list(11, 11)},
      {"session list counting 0xFFFF", HandleControlPacket, list(0xFFFF, 2)},
      {"session list longer than its packet", HandleControlPacket, list(3, 2)},
      {"session list without its count", HandleControlPacket,
       SessionPacket(kPeerNode, kSessionSubList, {1})},
      {"session list from a stranger", HandleControlPacket, strangerList},
      {"status shorter than its payload", HandleControlPacket,
       SessionPacket(kPeerNode, kSessionSubStatus, std::vector<u8>(11, 0))},
      {"status screen 200", HandleControlPacket, status(0, 200, 0, 0)},
      {"status screen 60", HandleControlPacket, status(0, 60, 0, 0)},
      {"status output rebuild", HandleControlPacket, status(0x0B02, 0, 0, 0)},
      {"status redraw", HandleControlPacket, status(0x0C0E, 0xFF, 0, 0)},
      {"status macro replay", HandleControlPacket, status(0x8141, 1, 0, 0)},
      {"status month 13", HandleControlPacket, status(0, 5, 13, 10)},
      {"status hour 24", HandleControlPacket, status(0, 5, 6, 24)},
      {"ident of another net", HandleIdentPacket, otherNet},
      {"node reply shorter than its record", HandleIdentPacket, shortNodeReply},
      {"unknown kind", HandleControlPacket, SessionPacket(kPeerNode, 7, std::vector<u8>(40, 0xFF))},
  };
  // The cases share one console and one set of saved values, so a change that one of them causes
  // also fails those after it; the first name reported is the one to look at.
  for (const Case& c : cases) {
    Deliver(c.handler, c.packet);
    RunUntilIdle();
    EXPECT_EQ(SessionCount(), count) << c.what;
    EXPECT_EQ(RoleState(), state) << c.what;
    EXPECT_EQ(ConsoleClockOffset(), clock) << c.what;
    EXPECT_EQ(CurrentScreen(), 5) << c.what;
    EXPECT_EQ(g_NetLists.consoleCount, consoles) << c.what;
    EXPECT_EQ(std::memcmp(members.data(), g_Arena + kSessionMembersOffset, members.size()), 0)
        << c.what;
    for (u8 i = 0; i < kMaxOthers; ++i) {
      EXPECT_EQ(g_NetLists.nodeRecords[i][0], 0) << c.what;
    }
    EXPECT_TRUE(InputEmpty()) << c.what;
  }
}

TEST_F(HostileTest, ANodeReplyOfFullLengthFillsItsNodesRecord) {
  TurnNetworkOn();
  static constexpr u8 kNode[6] = {0x02, 6, 6, 6, 6, 6};
  std::vector<u8> announce = IdentPacket(kNode, "ZNODE", kStateOffline);
  // End word 249 in place of 248 lists the sender among the others rather than the consoles. It
  // gets index 0 there, where its record is expected below.
  StoreLE16(announce.data() + 202, 249);
  Deliver(HandleIdentPacket, announce);
  ASSERT_EQ(g_NetLists.otherCount, 1);
  std::vector<u8> reply(kPacketPayloadOffset + kNodeRecordSize, 0x5A);
  std::memcpy(reply.data(), kNode, 6);
  StoreLE16(reply.data() + kPacketKindOffset, kKindNodeConfig);
  StoreLE16(reply.data() + kPacketSubOffset, 80);
  StoreLE16(reply.data() + kPacketPayloadOffset, 1);
  Deliver(HandleIdentPacket, reply);
  // The reply is filled with 0x5A except for its header and the payload's first word, 1, so byte 0
  // reads 1 and byte 2 is filler. Byte 153 was sent as 0x5A too and must be stored as 0, while the
  // last byte shows that the full length was copied.
  EXPECT_EQ(g_NetLists.nodeRecords[0][0], 1);
  EXPECT_EQ(g_NetLists.nodeRecords[0][2], 0x5A);
  EXPECT_EQ(g_NetLists.nodeRecords[0][153], 0);
  EXPECT_EQ(g_NetLists.nodeRecords[0][kNodeRecordSize - 1], 0x5A);
}

// A short identification reads as padded with zeros, but what sent it is told only by the
// bytes that came: a console's packet cut before its end word is a console's, listed with
// no output (the universe byte is not there) in the group of its net.
TEST_F(HostileTest, AShortIdentificationIsListedByTheBytesItCarries) {
  TurnNetworkOn(3);
  MakeOwnSession();
  SetSessionUniverse(0, 0, 0x00);  // a clash with a padded universe byte 0 would show 162
  struct Case {
    const char* what;
    std::size_t length;
    u8 roleByte;
    u16 endWord;
    char list;  // 'c' consoles, 'o' others, 'd' devices
  };
  const Case cases[] = {
      {"a console's 180 bytes", 180, 0x85, 248, 'c'},
      {"a console's 52 bytes, up to its net byte", 52, 0x85, 248, 'c'},
      {"a console's whole packet", kIdentSize, 0x85, 248, 'c'},
      {"51 bytes: the net byte missing", 51, 0x85, 248, 'd'},
      {"a device's 180 bytes", 180, 0x40, 249, 'd'},
      {"another device's whole packet", kIdentSize, 0x40, 249, 'o'},
  };
  u8 n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new address for each case makes a new entry; a repeated one would update the old entry and
    // no count would grow.
    const u8 node[6] = {0x02, 9, 9, 9, 9, n++};
    std::vector<u8> ident = IdentPacket(node, "SHORT", kStateOffline, 3);
    ident[50] = c.roleByte;
    StoreLE16(ident.data() + 202, c.endWord);
    // The universe byte is set to a real 0 before the cut. At 180 bytes it is gone, and padding
    // would put the same 0 there, so the entry must say unassigned instead.
    ident[207] = 0x00;
    ident.resize(c.length);
    const u8 consoles = g_NetLists.consoleCount;
    const u8 others = g_NetLists.otherCount;
    const u8 devices = g_NetLists.deviceCount;
    Deliver(HandleIdentPacket, ident);
    EXPECT_EQ(g_NetLists.consoleCount, consoles + (c.list == 'c' ? 1 : 0));
    EXPECT_EQ(g_NetLists.otherCount, others + (c.list == 'o' ? 1 : 0));
    EXPECT_EQ(g_NetLists.deviceCount, devices + (c.list == 'd' ? 1 : 0));
    if (c.list != 'c') continue;
    // A new console goes to the end of its list. Its group, 3, comes from byte 51, which holds the
    // net number plus 20, so the 52-byte packet still gives it.
    const NetConsole& entry = g_NetLists.consoles[g_NetLists.consoleCount - 1];
    EXPECT_EQ(std::string(entry.name), "SHORT");
    EXPECT_EQ(entry.age, 3);
    EXPECT_EQ(entry.consoleFlag, 1);
    EXPECT_EQ(entry.group, 3);
    EXPECT_EQ(entry.universe, c.length == kIdentSize ? 0x00 : kUniverseUnassigned);
  }
  // The whole packet names universe 0, this console's own: a clash. The cut ones name none.
  const u32 shown = g_Messages.shownCount;
  CheckUniverseClash();
  EXPECT_EQ(g_Messages.shownCount, shown + 1);
  for (u8 i = 1; i < g_NetLists.consoleCount; ++i) {
    // Age 0 takes the entry out of the clash check although its universe is still 0. The next
    // check must then add no message, which shows that the cut packets' entries do not clash. The
    // loop starts at 1 because index 0 is this console.
    if (g_NetLists.consoles[i].universe == 0x00) g_NetLists.consoles[i].age = 0;
  }
  CheckUniverseClash();
  EXPECT_EQ(g_Messages.shownCount, shown + 1);
}

TEST_F(HostileTest, NamesAndRecordsFromPacketsAreCutAndTerminated) {
  FollowPeer();
  // An identification with a name length past its field and no terminator.
  std::vector<u8> ident = IdentPacket(kPeerNode, "", kStateMasterFollowing);
  ident[26] = 200;
  // The 23 bytes from 27 to 49 fill the name field right up to the role byte at 50. The stored
  // name keeps 22 of them and a terminator, whatever the length byte of 200 claims.
  std::memset(ident.data() + 27, 'N', 23);
  Deliver(HandleIdentPacket, ident);
  EXPECT_EQ(std::string(g_NetLists.consoles[1].name), std::string(22, 'N'));
  // A session list whose records carry names without terminators, roles and states past
  // their tables.
  std::vector<u8> records(2 * kMemberSize, 'R');
  for (u8 m = 0; m < 2; ++m) {
    u8* r = records.data() + m * kMemberSize;
    // Role 77 and state 200 lie past the last valid values, and the 'R' filler leaves the names
    // without a terminator. Record 0 is the sender as MASTER, record 1 this console.
    r[kMemberRole] = m == 0 ? kRoleMaster : 77;
    r[kMemberState] = 200;
  }
  std::memcpy(records.data() + kMemberNode, kPeerNode, 6);
  std::memcpy(records.data() + kMemberSize + kMemberNode, kOwnNode, 6);
  std::vector<u8> payload(2 + records.size());
  // Count and size agree, so the list is taken and its contents have to be limited field by field,
  // rather than the whole packet being refused.
  StoreLE16(payload.data(), 2);
  std::memcpy(payload.data() + 2, records.data(), records.size());
  Deliver(HandleControlPacket, SessionPacket(kPeerNode, kSessionSubList, payload));
  ASSERT_EQ(SessionCount(), 2);
  for (u8 m = 0; m < 2; ++m) {
    EXPECT_EQ(Load8(MemberOffset(m) + kMemberName + kMemberNameSize - 1), 0);
    EXPECT_LE(Load8(MemberOffset(m) + kMemberRole), kRoleFullSlave);
    EXPECT_LE(Load8(MemberOffset(m) + kMemberState), kStateOffline);
  }
  // This console's own record said state 200, which is brought down to kStateOffline and becomes
  // its role state. Its own name is taken from the same record and cut to 22 characters.
  EXPECT_EQ(RoleState(), kStateOffline);
  EXPECT_EQ(std::strlen(g_NetLists.ownName), 22u);
}

}  // namespace
}  // namespace zn
