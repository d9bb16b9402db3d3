// Remote control and the screen mirrors: a handheld remote's commands, and the copies of
// the monitors sent to a remote and to another console.
#include <string>

#include "console/hot_spots.h"
#include "core/level_math.h"
#include "core/text_screen.h"
#include "engine/masters.h"
#include "net_test_support.h"
#include "network/remote_control.h"

namespace zn {
namespace {

using test::IpxPacketOf;
using test::NetFixture;
using test::Probe;

// The sender's node goes at offset 0, then the kind and sub words, low byte first. Header bytes
// not written here stay 0 from the vector's fill, and the packet ends exactly where the payload
// does.
std::vector<u8> ControlPacket(u16 kind, u16 sub, const std::vector<u8>& payload) {
  std::vector<u8> p(kPacketPayloadOffset + payload.size(), 0);
  std::memcpy(p.data(), NetFixture::kPeerNode, 6);
  StoreLE16(p.data() + kPacketKindOffset, kind);
  StoreLE16(p.data() + kPacketSubOffset, sub);
  std::memcpy(p.data() + kPacketPayloadOffset, payload.data(), payload.size());
  return p;
}

// The payload is three 16-bit words, low byte first: a first word of 0x0107 travels as 07 01. Sub
// 2 is also what the mirror requests below carry.
std::vector<u8> RemoteCommand(u16 command, u16 first, u16 second) {
  return ControlPacket(kKindRemote, 2,
                       {static_cast<u8>(command), static_cast<u8>(command >> 8),
                        static_cast<u8>(first), static_cast<u8>(first >> 8),
                        static_cast<u8>(second), static_cast<u8>(second >> 8)});
}

// The network is on but no session exists until a test makes one. The probe plays the peer node:
// it sends the requests and collects what the console sends back.
class RemoteTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    TurnNetworkOn();
  }
  // The tests set this global to 2, so it goes back to 0 here or the next test would start with it
  // still set.
  void TearDown() override {
    RemoteControlActive = 0;
    NetFixture::TearDown();
  }
  bool Send(Probe& probe, const std::vector<u8>& packet) {
    return probe.Send(test::IpxDatagram(GetIpxSocketNumber(kIpxControlSocket), kPeerNode,
                                        kOwnNode, packet));
  }
  // Sends the packet and gives the events it posted.
  std::vector<Event> Command(Probe& probe, const std::vector<u8>& packet) {
    // Empties the queue first, so that events left by an earlier step are not taken for this
    // command's.
    TakeInput();
    EXPECT_TRUE(Send(probe, packet));
    // The outcome of the wait is not checked, because some commands must post nothing: those run
    // to the limit of 300 and give an empty list.
    ProcessUntil([] { return PendingEvents(InputQueue) > 0; }, 300);
    return TakeInput();
  }
  // Mirror pieces of `kind` the console sent to the peer node since the last call.
  static std::vector<std::vector<u8>> Pieces(Probe& probe, u16 kind) {
    std::vector<std::vector<u8>> out;
    // An empty datagram ends the collection; until then, traffic for other nodes is skipped.
    for (std::vector<u8> d = probe.Receive(20); !d.empty(); d = probe.Receive(20)) {
      IpxEnvelope e;
      if (!ReadIpxEnvelope(d.data(), d.size(), e) ||
          std::memcmp(e.destinationNode, kPeerNode, 6) != 0) {
        continue;
      }
      std::vector<u8> p = IpxPacketOf(d, GetIpxSocketNumber(kIpxControlSocket));
      // A piece has one fixed packet size even when it carries less data; the length word inside
      // it tells how many bytes count.
      if (p.size() == kPacketPayloadOffset + kMirrorPiecePayload &&
          LoadLE16(p.data() + kPacketKindOffset) == kind && LoadLE16(p.data() + 18) == 1) {
        out.push_back(p);
      }
    }
    return out;
  }
};

TEST_F(RemoteTest, AMonitorMirrorRequestYieldsThirtyImagesOverThreeSeconds) {
  Probe probe(test::TestIpxPort());
  ASSERT_TRUE(probe.Ok());
  PutText(1, TextCell(0, 0), "Second monitor");
  // Index 5 is past the monitors there are: monitor 0 is mirrored.
  ASSERT_TRUE(Send(probe, ControlPacket(kKindMonitorMirror, 2, {5})));
  ASSERT_TRUE(ProcessUntil([] { return g_Remote.mirrorCountdown == kMirrorRequestTicks; }));
  EXPECT_EQ(g_Remote.mirrorMonitor, 0);
  ASSERT_TRUE(Send(probe, ControlPacket(kKindMonitorMirror, 2, {1})));
  ASSERT_TRUE(ProcessUntil([] { return g_Remote.mirrorMonitor == 1; }));
  // Anything already sent is dropped, so that the count covers only the ticks of the loop.
  probe.Drain();
  int images = 0;
  // The 0xEE fill makes bytes that never arrived differ from the values expected at the end.
  std::vector<u8> image(kMonitorImageSize, 0xEE);
  // Thirty images over three seconds, at 20 ticks a second, end by tick 60. The further ticks
  // would push the count past 30 if the mirror did not stop.
  for (int tick = 0; tick < 70; ++tick) {
    NetworkTick();
    for (const std::vector<u8>& p : Pieces(probe, kKindMonitorMirror)) {
      const u8* piece = p.data() + kPacketPayloadOffset;
      const u32 offset = LoadLE32(piece);
      const u32 length = LoadLE32(piece + 4);
      ASSERT_LE(offset + length, kMonitorImageSize);
      // One image comes in several pieces, so it is counted by the piece that starts it.
      if (offset == 0) ++images;
      if (offset == 5500) {
        EXPECT_EQ(length, 262u);
      }
      std::memcpy(image.data() + offset, piece + 8, length);
    }
  }
  EXPECT_EQ(images, 30);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 14), "Second monitor");
  // The piece at 5500 holds 262 bytes and so reaches index 5761: this byte comes from it.
  EXPECT_EQ(image[5760], 1);
}

TEST_F(RemoteTest, KeyCommandsActOnlyWhileThisConsoleControlsOrIsInNoSession) {
  Probe probe(test::TestIpxPort());
  // Key 7 with the high-byte flag: 0x80 added to the value.
  std::vector<Event> e = Command(probe, RemoteCommand(0, 0x0107, 1));
  ASSERT_EQ(e.size(), 1u);
  // The low byte of the first word, 7, is added to 0x0E00.
  EXPECT_EQ(e[0].code, 0x0E07);
  EXPECT_EQ(e[0].value, 0x81);
  EXPECT_TRUE(g_Remote.remoteActive);
  // Following another console, the remote has no effect.
  MakeOwnSession();
  // Only the role state decides here; the same key command is repeated in each state.
  SetRoleState(kStateSlaveFollowing);
  EXPECT_TRUE(Command(probe, RemoteCommand(0, 7, 1)).empty());
  SetRoleState(kStateMasterFollowing);
  EXPECT_TRUE(Command(probe, RemoteCommand(0, 7, 1)).empty());
  SetRoleState(kStateMaster);
  EXPECT_EQ(Command(probe, RemoteCommand(0, 7, 1)).size(), 1u);
  // A command cut short does nothing.
  std::vector<u8> cut = RemoteCommand(0, 7, 1);
  // The size counts the whole packet, header included, so one missing byte is enough. The console
  // is in control at this point, which leaves the length as the only reason for an empty result.
  cut.resize(kRemoteCommandSize - 1);
  EXPECT_TRUE(Command(probe, cut).empty());
}

TEST_F(RemoteTest, CharactersClicksAndPointerNeedThePocketPcInControl) {
  Probe probe(test::TestIpxPort());
  // Unlike the key command, which acted with this flag at 0, a character posts nothing until the
  // flag is 2.
  EXPECT_TRUE(Command(probe, RemoteCommand(1, 65, 0)).empty());
  RemoteControlActive = 2;
  struct Case {
    u16 code;
    std::vector<std::pair<u16, u8>> events;
  } cases[] = {{65, {{0x1901, 65}}}, {10, {{0x1902, 10}}}, {255, {{0x1901, 255}}}, {256, {}}};
  for (const Case& c : cases) {
    std::vector<Event> e = Command(probe, RemoteCommand(1, c.code, 0));
    ASSERT_EQ(e.size(), c.events.size()) << c.code;
    for (std::size_t i = 0; i < e.size(); ++i) {
      EXPECT_EQ(e[i].code, c.events[i].first) << c.code;
      EXPECT_EQ(e[i].value, c.events[i].second) << c.code;
    }
  }
  // One click becomes four events: the two coordinates, then a press and a release.
  std::vector<Event> click = Command(probe, RemoteCommand(2, 40, 12));
  ASSERT_EQ(click.size(), 4u);
  EXPECT_EQ(click[0].code, 0x1A00);
  EXPECT_EQ(click[0].value, 40);
  EXPECT_EQ(click[1].code, 0x1A01);
  EXPECT_EQ(click[1].value, 12);
  EXPECT_EQ(click[2].value, 1);
  EXPECT_EQ(click[3].value, 0);
  // A fader at 50 %: the master moves there from where it stands, in control.
  ASSERT_TRUE(AssignMasterRateLevel(0, kAssignLevelMaster, 0, 2, 3));
  std::vector<Event> fader = Command(probe, RemoteCommand(3, 0, 50));
  ASSERT_EQ(fader.size(), 1u);
  EXPECT_EQ(fader[0].code, 0x1400);
  EXPECT_EQ(fader[0].value, PercentToLevel(50));
  EXPECT_TRUE(Command(probe, RemoteCommand(3, 1, 50)).empty());  // master 2 is unassigned
  EXPECT_TRUE(Command(probe, RemoteCommand(3, 200, 50)).empty());
}

TEST_F(RemoteTest, TheRemoteInControlGetsItsMirrorEverySecondTick) {
  Probe probe(test::TestIpxPort());
  RemoteControlActive = 2;
  // An accepted key command marks the remote as active, which the test requires before it counts
  // pieces.
  Command(probe, RemoteCommand(0, 1, 1));
  ASSERT_TRUE(g_Remote.remoteActive);
  probe.Drain();
  int pieces = 0;
  for (int tick = 0; tick < 4; ++tick) {
    NetworkTick();
    for (const std::vector<u8>& p : Pieces(probe, kKindRemote)) {
      ++pieces;
      const u8* piece = p.data() + kPacketPayloadOffset;
      // This image's last piece is full: 5500 + 500 = 6000 bytes, against 5762 for the monitor
      // mirror.
      if (LoadLE32(piece) == 5500) {
        EXPECT_EQ(LoadLE32(piece + 4), 500u);
      }
    }
  }
  // 6000 bytes in pieces of 500 make 12 per image, and four ticks at one image every second tick
  // make two images: 2 * 12 = 24.
  EXPECT_EQ(pieces, 24);
}

}  // namespace
}  // namespace zn
