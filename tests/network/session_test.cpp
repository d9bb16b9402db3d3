#include <string>
#include <thread>

#include "console/panel_link.h"
#include "core/keys.h"
#include "core/level_math.h"
#include "core/messages.h"
#include "core/redraw.h"
#include "core/screen_manager.h"
#include "core/text_screen.h"
#include "engine/masters.h"
#include "net_test_support.h"
#include "setup/setup_pattern.h"
#include "setup/setup_services.h"

namespace zn {
namespace {

using test::NetFixture;

class SessionTest : public NetFixture {
 protected:
  // A console heard on the net: console entry 1 with the peer's node.
  static void HearPeer(u8 state = kStateOffline, const u8* node = kPeerNode,
                       const char* name = "PEER") {
    const std::vector<u8> ident = test::IdentPacket(node, name, state, g_Transport.netNumber);
    HandleIdentPacket(ident.data(), ident.size());
  }
  // A session of this console (member 0, MASTER) and the peer (member 1, FULLsLAVE).
  void MasterWithPeer() {
    TurnNetworkOn();
    MakeOwnSession();
    HearPeer();
    ASSERT_EQ(g_NetLists.consoleCount, 2);
    ASSERT_TRUE(AddSessionConsole(1, 1));
    TakeInput();
  }
  static void ReceiveControl(const std::vector<u8>& packet) {
    HandleControlPacket(packet.data(), packet.size());
  }
  static std::vector<u8> StatusPayload(u16 code, u8 value, u8 form) {
    std::vector<u8> s(kStatusPayloadSize, 0);
    StoreLE16(s.data(), code);
    s[2] = value;
    s[3] = form;
    return s;  // clock flag 0: no clock
  }
  static std::vector<u8> ListPayload(u8 count, const u8* records) {
    std::vector<u8> p(2 + count * kMemberSize);
    StoreLE16(p.data(), count);
    std::memcpy(p.data() + 2, records, count * kMemberSize);
    return p;
  }
};

TEST_F(SessionTest, IpxSocketNumbersFollowTheNetNumber) {
  TurnNetworkOn(3);
  EXPECT_EQ(GetIpxSocketNumber(kIpxDmxSocket), 0x41AB);
  EXPECT_EQ(GetIpxSocketNumber(kIpxControlSocket), 0x41AA);
  EXPECT_EQ(GetIpxSocketNumber(kIpxIdentSocket), 0x40E8);
}

TEST_F(SessionTest, TheFirstMemberAddedIsTheMasterInControlOnlyWithTheNetworkOn) {
  MakeOwnSession();
  EXPECT_EQ(MemberState(0), kStateOffline);
  EXPECT_EQ(RoleState(), kStateOffline);
  DeleteSessionMember(0);
  TurnNetworkOn();
  MakeOwnSession();
  EXPECT_EQ(Load8(MemberOffset(0) + kMemberRole), kRoleMaster);
  EXPECT_EQ(MemberState(0), kStateMaster);
  EXPECT_EQ(RoleState(), kStateMaster);
}

TEST_F(SessionTest, AFollowingSlaveIgnoresItsPanelAndAMasterTakesControlBackWithEnter) {
  MasterWithPeer();
  SetRoleState(kStateSlaveFollowing);
  PostPanelEvent(kKeyEventBase + kKeyCue, 1, 0);
  PostPanelEvent(kKeyEventBase + kKeyEnter, 1, 0);
  EXPECT_TRUE(TakeInput().empty());

  SetRoleState(kStateMasterFollowing);
  SetMemberState(0, kStateMasterFollowing);
  SetMemberState(1, kStateSlaveHolding);
  PostPanelEvent(kKeyEventBase + kKeyCue, 1, 0);
  EXPECT_TRUE(TakeInput().empty());
  PostPanelEvent(kKeyEventBase + kKeyEnter, 1, 0);
  EXPECT_TRUE(TakeInput().empty());  // the ENTER itself is not posted
  EXPECT_EQ(RoleState(), kStateMaster);
  EXPECT_EQ(MemberState(0), kStateMaster);
  EXPECT_EQ(MemberState(1), kStateSlaveFollowing);
  // In control, events act here.
  PostPanelEvent(kKeyEventBase + kKeyCue, 1, 0);
  ASSERT_EQ(TakeInput().size(), 1u);
}

TEST_F(SessionTest, ASlaveTakingControlReadsThePanelsFadersAgain) {
  TurnNetworkOn();
  MakeOwnSession();
  HearPeer();
  ASSERT_TRUE(AddSessionConsole(1, 0));  // the peer is the MASTER, this console a slave
  ASSERT_EQ(OwnMember(), 1);
  SetRoleState(kStateSlaveHolding);
  ASSERT_TRUE(AssignMasterRateLevel(0, kAssignLevelMaster, 0, 2, 3));
  const u32 takeover = MasterOffset(0) + kMasterTakeoverField;
  Store8(takeover + kTakeoverStateOffset, kTakeoverInControl);
  // The master stands at full while this panel's fader is at 0: the fader must come up.
  PanelState.faders[0] = 0;
  TakeInput();
  PostPanelEvent(kKeyEventBase + kKeyEnter, 1, 0);
  EXPECT_EQ(RoleState(), kStateSlaveControl);
  EXPECT_EQ(Load8(takeover + kTakeoverStateOffset), kTakeoverFaderBelow);
  bool rebuild = false;
  for (const Event& e : TakeInput()) rebuild = rebuild || e.code == 0x0B02;
  EXPECT_TRUE(rebuild);
}

// Liveness goes by the clock: a controller is lost 3 s after its last status packet,
// however many passes this console made meanwhile (a burst of them while it catches up,
// or one in a long while when it was busy), and never while its status packets come.
TEST_F(SessionTest, WhenTheControllerFallsSilentAFollowingMasterTakesControl) {
  MasterWithPeer();
  // The peer took control: this MASTER follows it.
  SetMemberState(1, kStateSlaveControl);
  SetRoleState(kStateMasterFollowing);
  SetMemberState(0, kStateMasterFollowing);
  const std::vector<u8> status =
      test::SessionPacket(kPeerNode, kSessionSubStatus, StatusPayload(0, 5, 0));
  const auto following = [] { return RoleState() == kStateMasterFollowing; };
  ReceiveControl(status);
  // Many passes in no time, then ten seconds of status packets at every tick.
  for (int pass = 0; pass < 200; ++pass) NetworkTick();
  ASSERT_TRUE(following());
  for (int tick = 0; tick < 200; ++tick) {
    clock_.Advance(50'000);
    ReceiveControl(status);
    NetworkTick();
    if (tick % 20 == 0) AnnounceTick();
  }
  ASSERT_TRUE(following());
  EXPECT_EQ(g_NetLists.consoles[1].age, 3);
  // A busy console looks again only after 2.9 s: not yet lost.
  clock_.Advance(2'900'000);
  NetworkTick();
  ASSERT_TRUE(following());
  // At 3 s without a status packet, by the clock: lost, and this MASTER takes control.
  clock_.Advance(100'000);
  NetworkTick();
  EXPECT_EQ(MemberState(1), kStateOffline);
  EXPECT_EQ(RoleState(), kStateMaster);
}

// Each of two consoles follows the other (a list crossed a take-over): nobody controls.
// The peer still identifies every second, but only status packets keep a controller: 3 s
// later this MASTER controls again, and the peer, heard following, is recorded so and
// told by the session list.
TEST_F(SessionTest, WhenNobodyControlsTheSessionComesBackToOneController) {
  MasterWithPeer();
  SetMemberState(1, kStateSlaveControl);
  SetRoleState(kStateMasterFollowing);
  SetMemberState(0, kStateMasterFollowing);
  for (int tick = 0; tick < 70 && RoleState() == kStateMasterFollowing; ++tick) {
    clock_.Advance(50'000);
    if (tick % 20 == 0) HearPeer(kStateSlaveFollowing);
    NetworkTick();
  }
  EXPECT_EQ(RoleState(), kStateMaster);
  EXPECT_EQ(MemberState(0), kStateMaster);
  HearPeer(kStateSlaveFollowing);
  EXPECT_EQ(MemberState(1), kStateSlaveFollowing);
  EXPECT_EQ(RoleState(), kStateMaster);
}

// A console's age on the list loses one step per second of silence, by the clock: 0 after
// 3 s however many announcements ran; an identification makes it 3 again.
TEST_F(SessionTest, AConsolesAgeCountsTheSecondsSinceItWasHeard) {
  TurnNetworkOn();
  HearPeer();
  ASSERT_EQ(g_NetLists.consoles[1].age, 3);
  struct Step {
    u64 advanceUs;
    int announcements;
    u8 age;
  };
  const Step steps[] = {{0, 5, 3}, {999'000, 1, 3}, {1'000, 1, 2},
                        {1'500'000, 3, 1}, {500'000, 1, 0}};
  for (const Step& step : steps) {
    clock_.Advance(step.advanceUs);
    for (int i = 0; i < step.announcements; ++i) AnnounceTick();
    EXPECT_EQ(g_NetLists.consoles[1].age, step.age) << step.advanceUs;
  }
  HearPeer();
  EXPECT_EQ(g_NetLists.consoles[1].age, 3);
}

TEST_F(SessionTest, WithNoMasterLeftTheFirstRemainingMemberTakesControl) {
  MasterWithPeer();
  // This console is the following slave of a session whose MASTER (the peer) controls.
  std::vector<u8> records(2 * kMemberSize, 0);
  std::memcpy(records.data(), g_Arena + MemberOffset(1), kMemberSize);
  std::memcpy(records.data() + kMemberSize, g_Arena + MemberOffset(0), kMemberSize);
  records[kMemberRole] = kRoleMaster;
  records[kMemberState] = kStateMaster;
  records[kMemberSize + kMemberRole] = kRoleFullSlave;
  records[kMemberSize + kMemberState] = kStateSlaveFollowing;
  ReceiveControl(test::SessionPacket(kPeerNode, kSessionSubList, ListPayload(2, records.data())));
  ASSERT_EQ(RoleState(), kStateSlaveFollowing);
  MemberLost(0);
  // The peer was first and is gone; this console is the first member not offline, but
  // second in the list: it holds control as a slave.
  EXPECT_EQ(RoleState(), kStateSlaveHolding);
  EXPECT_EQ(MemberState(1), kStateSlaveHolding);
}

TEST_F(SessionTest, AUniverseByteBelongsToOneMemberSlotOnly) {
  MasterWithPeer();
  SetSessionUniverse(0, 1, 0x21);
  SetSessionMemberRole(1, kRoleMaster);
  SetSessionUniverse(1, 0, 0x21);
  EXPECT_EQ(Load8(MemberOffset(0) + kMemberUniverses + 1), kUniverseUnassigned);
  EXPECT_EQ(Load8(MemberOffset(1) + kMemberUniverses), 0x21);
}

// The race of two consoles joining: the MASTER answers this console's identification with
// its list (this console a following slave) while this console makes its own session and
// takes control. The answer arrives last and is older than the control held: it is not
// taken. Lists sent later are, and so are lists without a stamp (peers of the first kind).
TEST_F(SessionTest, AListOlderThanTheControlThisConsoleHoldsDoesNotTakeIt) {
  TurnNetworkOn();
  HearPeer(kStateMaster);
  std::vector<u8> records(2 * kMemberSize, 0);
  records[kMemberRole] = kRoleMaster;
  records[kMemberState] = kStateMaster;
  std::memcpy(records.data() + kMemberNode, kPeerNode, 6);
  records[kMemberSize + kMemberRole] = kRoleFullSlave;
  std::memcpy(records.data() + kMemberSize + kMemberNode, kOwnNode, 6);
  const auto list = [&](u32 stamp, u8 ownState) {
    records[kMemberSize + kMemberState] = ownState;
    std::vector<u8> p =
        test::SessionPacket(kPeerNode, kSessionSubList, ListPayload(2, records.data()));
    StoreLE32(p.data() + kListStampOffset, stamp);
    return p;
  };
  // Heard before this console is in any session: not taken, but it moves the stamp on.
  ReceiveControl(list(7, kStateSlaveFollowing));
  ASSERT_EQ(SessionCount(), 0);
  const std::vector<u8> answer = list(8, kStateSlaveFollowing);
  // This console's own session: itself, then the MASTER in front of it; it controls.
  ASSERT_TRUE(AddSessionConsole(0, 0));
  ASSERT_TRUE(AddSessionConsole(1, 0));
  ASSERT_EQ(RoleState(), kStateSlaveControl);
  ReceiveControl(answer);
  EXPECT_EQ(RoleState(), kStateSlaveControl);
  EXPECT_EQ(MemberState(1), kStateSlaveControl);
  EXPECT_EQ(MemberState(0), kStateMasterFollowing);
  // Its own two lists were stamped 8 and 9: one of 9 made elsewhere at the same moment
  // does not take control either; a newer one does.
  ReceiveControl(list(9, kStateSlaveFollowing));
  EXPECT_EQ(RoleState(), kStateSlaveControl);
  ReceiveControl(list(10, kStateSlaveFollowing));
  EXPECT_EQ(RoleState(), kStateSlaveFollowing);
  ReceiveControl(list(0, kStateSlaveHolding));
  EXPECT_EQ(RoleState(), kStateSlaveHolding);
  // Stamps wrap: after 0xFFFFFFFF comes 1, newer than the stamps before it.
  for (u32 stamp : {0x70000000u, 0xE0000000u, 0xFFFFFFFFu}) {
    ReceiveControl(list(stamp, kStateSlaveFollowing));
  }
  EXPECT_EQ(RoleState(), kStateSlaveFollowing);
  ReceiveControl(list(1, kStateSlaveHolding));
  EXPECT_EQ(RoleState(), kStateSlaveHolding);
  ReceiveControl(list(0xFFFFFFFFu, kStateSlaveFollowing));
  EXPECT_EQ(RoleState(), kStateSlaveHolding);
}

TEST_F(SessionTest, SessionListsAreTakenOnlyFromMembersOfANonEmptyLocalSession) {
  TurnNetworkOn();
  HearPeer();
  u8 record[kMemberSize] = {};
  record[kMemberRole] = kRoleMaster;
  record[kMemberState] = kStateMaster;
  std::memcpy(record + kMemberNode, kPeerNode, 6);
  std::vector<u8> twoRecords(2 * kMemberSize, 0);
  std::memcpy(twoRecords.data(), record, kMemberSize);
  twoRecords[kMemberSize + kMemberRole] = kRoleFullSlave;
  twoRecords[kMemberSize + kMemberState] = kStateSlaveFollowing;
  std::memcpy(twoRecords.data() + kMemberSize + kMemberNode, kOwnNode, 6);
  const std::vector<u8> list =
      test::SessionPacket(kPeerNode, kSessionSubList, ListPayload(2, twoRecords.data()));
  // Alone, this console is nobody's slave.
  ReceiveControl(list);
  EXPECT_EQ(SessionCount(), 0);
  EXPECT_EQ(RoleState(), kStateOffline);
  // In a session of its own that does not list the sender: still ignored.
  MakeOwnSession();
  ReceiveControl(list);
  EXPECT_EQ(SessionCount(), 1);
  EXPECT_EQ(RoleState(), kStateMaster);
  // Once the sender is a member, its list is the session.
  ASSERT_TRUE(AddSessionConsole(1, 1));
  ReceiveControl(list);
  EXPECT_EQ(SessionCount(), 2);
  EXPECT_EQ(RoleState(), kStateSlaveFollowing);
}

TEST_F(SessionTest, AFollowerTakesTheMastersScreenAfterFortySteadyStatusPackets) {
  MasterWithPeer();
  SetRoleState(kStateMasterFollowing);
  SetScreen(4, 0);
  RunUntilIdle();
  for (int i = 0; i < 39; ++i) {
    ReceiveControl(test::SessionPacket(kPeerNode, kSessionSubStatus, StatusPayload(0, 16, 0)));
  }
  EXPECT_EQ(CurrentScreen(), 4);
  ReceiveControl(test::SessionPacket(kPeerNode, kSessionSubStatus, StatusPayload(0, 16, 0)));
  EXPECT_EQ(CurrentScreen(), 16);
  // A master that changes screens every second is never followed.
  SetScreen(4, 0);
  for (int i = 0; i < 80; ++i) {
    const u8 screen = static_cast<u8>(i / 20 % 2 == 0 ? 17 : 16);
    ReceiveControl(test::SessionPacket(kPeerNode, kSessionSubStatus, StatusPayload(0, screen, 0)));
  }
  EXPECT_EQ(CurrentScreen(), 4);
}

TEST_F(SessionTest, AFollowerRepeatsOnlyPanelEventsOfItsController) {
  MasterWithPeer();
  SetRoleState(kStateMasterFollowing);
  struct Case {
    u16 code;
    bool repeated;
  };
  const Case cases[] = {
      {0x0141, true},  {0x0403, true},  {0x0305, true},  {0x0501, true},  {0x0902, true},
      {0x0A01, true},  {0x1141, true},  {0x2141, true},  {0x8141, false}, {0x4141, false},
      {0x0B02, false}, {0x0C0E, false}, {0x0700, false}, {0x0000, false}, {0x0600, false},
  };
  for (const Case& c : cases) {
    ReceiveControl(test::SessionPacket(kPeerNode, kSessionSubStatus, StatusPayload(c.code, 1, 0)));
    const std::vector<Event> in = TakeInput();
    if (c.repeated) {
      ASSERT_EQ(in.size(), 1u) << std::hex << c.code;
      EXPECT_EQ(in[0].code, c.code);
    } else {
      EXPECT_TRUE(in.empty()) << std::hex << c.code;
    }
  }
  // From a console outside the session, nothing is repeated.
  static constexpr u8 kStranger[6] = {0x02, 9, 9, 9, 9, 9};
  ReceiveControl(test::SessionPacket(kStranger, kSessionSubStatus, StatusPayload(0x0141, 1, 0)));
  EXPECT_TRUE(TakeInput().empty());
}

TEST_F(SessionTest, TheControllersClockMovesTheConsoleClockOffsetOnlyWhenPossibleAndApart) {
  MasterWithPeer();
  SetRoleState(kStateMasterFollowing);
  const i64 before = ConsoleClockOffset();
  auto status = [](u8 month, u8 day, u8 hour) {
    std::vector<u8> s(kStatusPayloadSize, 0);
    s[2] = 5;
    s[4] = 1;
    s[5] = 0;
    s[6] = 0;
    s[7] = hour;
    s[8] = day;
    s[9] = month;
    s[10] = 30;
    s[11] = 20;
    return s;
  };
  ReceiveControl(test::SessionPacket(kPeerNode, kSessionSubStatus, status(13, 1, 10)));
  ReceiveControl(test::SessionPacket(kPeerNode, kSessionSubStatus, status(2, 30, 10)));
  ReceiveControl(test::SessionPacket(kPeerNode, kSessionSubStatus, status(6, 1, 24)));
  EXPECT_EQ(ConsoleClockOffset(), before);
  ReceiveControl(test::SessionPacket(kPeerNode, kSessionSubStatus, status(6, 1, 10)));
  const LocalTime now = GetLocalTime();
  EXPECT_EQ(now.year, 2030);
  EXPECT_EQ(now.month, 6);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 10);
}

TEST_F(SessionTest, InASessionTheWindowThreadsEventsAreActedOnByTheConsoleThreadInOrder) {
  MasterWithPeer();
  std::thread window([] {
    PostPanelEvent(0x0902, 'a', 0);
    PostPanelEvent(0x0902, 'b', 0);
    PostPanelEvent(0x0A00, 7, 1);
  });
  window.join();
  EXPECT_TRUE(TakeInput().empty());
  ProcessNetworkInput();
  const std::vector<Event> in = TakeInput();
  ASSERT_EQ(in.size(), 3u);
  EXPECT_EQ(in[0].value, 'a');
  EXPECT_EQ(in[1].value, 'b');
  EXPECT_EQ(in[2].code, 0x0A00);
  // Outside a session the window thread posts at once.
  DeleteSessionMember(1);
  DeleteSessionMember(0);
  ASSERT_EQ(RoleState(), kStateOffline);
  std::thread alone([] { PostPanelEvent(0x0902, 'c', 0); });
  alone.join();
  EXPECT_EQ(TakeInput().size(), 1u);
}

TEST_F(SessionTest, TheCommandLineBandShowsTheSessionMark) {
  MasterWithPeer();
  auto band = [] {
    DispatchEvent(Event{kRedrawEvent, kRedrawCommandBand});
    return ScreenRow(1, 34).substr(0, 2);
  };
  EXPECT_EQ(band(), std::string("M") + static_cast<char>(kGlyphNetUp));
  g_NetLists.consoles[1].age = 0;  // the peer fell silent
  EXPECT_EQ(band(), std::string("M") + static_cast<char>(kGlyphNetDown));
  SetRoleState(kStateSlaveFollowing);
  EXPECT_EQ(band()[0], 'F');
  SetRoleState(kStateOffline);
  EXPECT_EQ(band(), "  ");
}

// ---------------------------------------------------------------------------------------
// Screen 57.

class EthernetScreenTest : public SessionTest {
 protected:
  void Open() {
    SetScreen(kEthernetScreen, 0);
    RunUntilIdle();
  }
  // A whole number confirmed in the field under the cursor, as ENTER applies it.
  void Type(u16 number) {
    ApplyEthernetNumber(static_cast<u16>(number * 10));
    FinishSetupValue();
    PostSetupRedraw();
    RunUntilIdle();
  }
  // The same typed on the console's digit keys and confirmed with ENTER.
  void TypeOnKeys(const char* digits) {
    for (const char* d = digits; *d != 0; ++d) {
      const char key[2] = {*d, 0};
      TapKey(key);
      AdvanceTicks(11);  // apart: a second press of one key within ten ticks is another key
    }
    TapKey("ENTER");
    RunUntilIdle();
  }
  void TopRow() { SetupCursor.menuFlag = 1; }
  u16 LastMessage() { return g_Messages.current; }
};

TEST_F(EthernetScreenTest, TypingOneInTheNumberColumnMakesThisConsoleTheMaster) {
  Open();
  EXPECT_EQ(ScreenRow(1, 0).find("Ethernet Configuration") != std::string::npos, true);
  TypeOnKeys("1");
  EXPECT_EQ(SessionCount(), 1);
  EXPECT_EQ(MemberState(0), kStateOffline);  // the mode is OFF
  EXPECT_EQ(ScreenRow(1, 4).substr(28, 16), "Master  Off     ");
  DeleteSessionMember(0);
  TurnNetworkOn();
  Open();
  TypeOnKeys("1");
  EXPECT_EQ(MemberState(0), kStateMaster);
  EXPECT_EQ(RoleState(), kStateMaster);
  EXPECT_EQ(ScreenRow(1, 4)[0], '*');
}

TEST_F(EthernetScreenTest, ASecondMemberTakesOnlyTheSlaveRole) {
  TurnNetworkOn();
  Open();
  Type(1);
  HearPeer();
  SetupCursor.row = 1;
  Type(2);
  ASSERT_EQ(SessionCount(), 2);
  SetupCursor.row = 1;
  SetupCursor.column = 2;
  Type(1);
  EXPECT_EQ(LastMessage(), 140);
  EXPECT_EQ(Load8(MemberOffset(1) + kMemberRole), kRoleFullSlave);
}

TEST_F(EthernetScreenTest, ChangingTheNetNumberEmptiesTheSession) {
  TurnNetworkOn();
  Open();
  Type(1);
  TopRow();
  SetupCursor.menuRow = 1;
  Type(3);
  EXPECT_EQ(StoredNetNumber(), 3);
  EXPECT_EQ(SessionCount(), 0);
  EXPECT_EQ(g_Transport.netNumber, 3);
  TopRow();
  SetupCursor.menuRow = 1;
  Type(16);
  EXPECT_EQ(LastMessage(), 140);
  EXPECT_EQ(StoredNetNumber(), 3);
}

TEST_F(EthernetScreenTest, TheMastersOutputTakesAProtocolAndAUniverse) {
  TurnNetworkOn();
  Open();
  Type(1);
  SetupCursor.row = 0;
  SetupCursor.column = 3;
  Type(1);
  SetupCursor.column = 4;
  Type(4);
  EXPECT_EQ(Load8(MemberOffset(0) + kMemberUniverses), 0x24);
  EXPECT_EQ(ScreenRow(1, 4).substr(45, 4), "Art4");
  SetupCursor.column = 3;
  Type(2);
  EXPECT_EQ(Load8(MemberOffset(0) + kMemberUniverses), kUniverseUnassigned);
  SetupCursor.column = 4;
  Type(4);
  EXPECT_EQ(LastMessage(), 140);
}

TEST_F(EthernetScreenTest, TheConsolesHeardAreListedWithHowTheyWereHeard) {
  TurnNetworkOn();
  HearPeer();
  static constexpr u8 kOlder[6] = {0x02, 4, 4, 4, 4, 4};
  std::vector<u8> older = test::IdentPacket(kOlder, "OLD", kStateOffline);
  std::memcpy(older.data() + 22, "3.30", 4);
  HandleIdentPacket(older.data(), older.size());
  Open();
  EXPECT_EQ(ScreenRow(1, 11).substr(0, 16), "Nh Korvos on Net");
  EXPECT_EQ(ScreenRow(1, 12).substr(0, 12), " 1w KorvoZel");
  EXPECT_EQ(ScreenRow(1, 13).substr(0, 8), " 2w PEER");
  EXPECT_EQ(ScreenRow(1, 14).substr(0, 7), " 3w-OLD");
  // An older console cannot join.
  Type(1);
  SetupCursor.row = 1;
  Type(3);
  EXPECT_EQ(LastMessage(), 140);
  EXPECT_EQ(SessionCount(), 1);
}

TEST_F(EthernetScreenTest, TheModeChoiceTurnsTheNetworkOnAndOff) {
  Open();
  TopRow();
  SetupCursor.menuRow = 0;
  Type(1);
  EXPECT_EQ(NetMode(), kNetModeOn);
  EXPECT_TRUE(g_Network.on);
  EXPECT_EQ(ScreenRow(1, 1).substr(1, 3), "On ");
  TopRow();
  Type(0);
  EXPECT_EQ(NetMode(), kNetModeOff);
  EXPECT_FALSE(g_Network.on);
}

}  // namespace
}  // namespace zn
