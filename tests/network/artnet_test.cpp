#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "core/keys.h"
#include "engine/output.h"
#include "frontend/panel_side.h"
#include "net_test_support.h"
#include "support/olad.h"

namespace zn {
namespace {

using test::NetFixture;
using test::Probe;

int OpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

class ArtNetTest : public NetFixture {
 protected:
  // This console as MASTER, output 1 routed to `first` and output 2 to `second`.
  static void Route(u8 first, u8 second) {
    MakeOwnSession();
    SetSessionUniverse(0, 0, first);
    SetSessionUniverse(0, 1, second);
  }
  static u8* Frame() { return GetDmxOutputFrame(); }
};

TEST_F(ArtNetTest, WithTheNetworkOffNothingIsOpenedAndNothingSent) {
  Probe probe(test::TestArtNetPort());
  ASSERT_TRUE(probe.Ok());
  const int before = OpenDescriptors();
  MakeOwnSession();
  SetSessionUniverse(0, 0, 0x20);
  RestartNetwork(1);
  Frame()[0] = 255;
  AdvanceTicks(40);
  EXPECT_FALSE(g_Network.on);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_TRUE(probe.Receive(100).empty());
}

TEST_F(ArtNetTest, TheRoutedUniverseLeavesAsArtDmxWithTheFrameLevels) {
  Probe probe(test::TestArtNetPort());
  ASSERT_TRUE(probe.Ok());
  TurnNetworkOn(2);
  Route(0x23, 0xFF);
  ASSERT_TRUE(g_Network.on);
  probe.Drain();
  Frame()[0] = 255;
  Frame()[511] = 7;
  g_DmxSend.sequence = 254;
  NetworkTick();
  const std::vector<u8> p = probe.Receive();
  ASSERT_EQ(p.size(), kArtDmxSize);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data()), 8), std::string("Art-Net\0", 8));
  EXPECT_EQ(p[8], 0x00);
  EXPECT_EQ(p[9], 0x50);
  EXPECT_EQ(p[10], 0);
  EXPECT_EQ(p[11], 14);
  EXPECT_EQ(p[12], 254);
  EXPECT_EQ(p[13], 0);
  EXPECT_EQ(p[14], 0x23);  // universe 3 + 16 x net number 2
  EXPECT_EQ(p[15], 0);
  EXPECT_EQ(p[16], 0x02);
  EXPECT_EQ(p[17], 0x00);
  EXPECT_EQ(p[18], 255);
  EXPECT_EQ(p[18 + 511], 7);
}

// The operator's whole road: CHANNEL 1 @ @ (full) ENTER typed on the console keys reaches
// the Editor, the mix, the patch and the frame, and the next ArtDmx of the routed universe
// carries it.
TEST_F(ArtNetTest, AChannelTypedAtFullLeavesInTheNextArtDmx) {
  Probe probe(test::TestArtNetPort());
  ASSERT_TRUE(probe.Ok());
  TurnNetworkOn(0);
  Route(0x20, 0xFF);  // Art-Net universe 0
  ASSERT_TRUE(g_Network.on);
  SendFaderMessage(kAnalogGm, 255);  // the grand master up, as the operator pushes it
  AdvanceTicks(40);
  RunUntilIdle();
  probe.Drain();

  TapKey("CHANNEL");
  AdvanceTicks(11);
  TapKey("1");
  AdvanceTicks(11);
  TapKey("@");
  AdvanceTicks(2);
  TapKey("@");  // pressed again within ten ticks: full
  AdvanceTicks(11);
  TapKey("ENTER");
  RunUntilIdle();
  ASSERT_EQ(Frame()[0], 255);
  NetworkTick();
  // The level went out on the first tick after it was set, and goes out with every refresh.
  std::vector<u8> p;
  for (int i = 0; i < 8 && (p.size() != kArtDmxSize || p[18] != 255); ++i) p = probe.Receive();
  ASSERT_EQ(p.size(), kArtDmxSize);
  EXPECT_EQ(p[14], 0x00);
  EXPECT_EQ(p[18], 255);
  EXPECT_EQ(p[19], 0);
}

// A level typed with the network on leaves in the next tick's Art-Net, however its last key
// came: typed between two ticks on the console keys or the PC keyboard, or taken in the same
// pass as the tick (the key arrives just before it, on the console's own queue or handed
// over by the window thread). Both universes are on and each case runs at both refresh
// turns: the changed universe goes out at that tick whichever universe is refreshed.
TEST_F(ArtNetTest, ALevelTypedLeavesInTheNextTicksArtNet) {
  Probe probe(test::TestArtNetPort());
  ASSERT_TRUE(probe.Ok());
  TurnNetworkOn(0);
  Route(0x20, 0x21);
  ASSERT_TRUE(g_Network.on);
  SendFaderMessage(kAnalogGm, 255);
  AdvanceTicks(40);
  const u16 five = static_cast<u16>(kKeyEventBase + FindKeyByName("5"));
  struct Case {
    const char* how;
    std::function<void()> completeLevel;  // the last digit of a level
  };
  const Case cases[] = {
      {"console key between ticks", [&] { TapKey("5"); }},
      {"PC key between ticks", [&] { TypePcChar('5'); }},
      {"console key with the tick",
       [&] {
         PostInput(five, 1);
         PostInput(five, 0);
       }},
      {"PC key handed over with the tick",
       [] { std::thread([] { PostPanelEvent(kPcCharEvent, '5', 0); }).join(); }},
      {"panel key clicked between ticks",
       [&] {
         const u8 key = static_cast<u8>(FindKeyByName("5"));
         std::thread([key] {
           SendPanelKeyMessage(key, 1);
           SendPanelKeyMessage(key, 0);
         }).join();
       }},
  };
  u8 tens = 1;
  for (const Case& c : cases) {
    for (u8 turn = 0; turn < 2; ++turn, ++tens) {
      SCOPED_TRACE(std::string(c.how) + ", refresh turn " + std::to_string(turn));
      TypePcText("+1/");
      TypePcChar(static_cast<char>('0' + tens % 10));
      AdvanceTicks(2);
      const u8 before = Frame()[0];
      g_DmxSend.refreshIndex = turn;
      probe.Drain();
      c.completeLevel();
      int ticks = 0;
      for (int tick = 1; tick <= 3 && ticks == 0; ++tick) {
        AdvanceTicks(1);
        for (std::vector<u8> p = probe.Receive(20); !p.empty(); p = probe.Receive(20)) {
          if (p.size() == kArtDmxSize && p[14] == 0 && p[18] != before && ticks == 0) ticks = tick;
        }
      }
      EXPECT_NE(Frame()[0], before);
      EXPECT_EQ(ticks, 1) << "level " << int{Frame()[0]} << " after " << int{before};
    }
  }
}

TEST_F(ArtNetTest, UnchangedUniversesGoOnlyOnTheirRefreshTurnAndTheSequenceWraps) {
  Probe probe(test::TestArtNetPort());
  ASSERT_TRUE(probe.Ok());
  TurnNetworkOn();
  Route(0x21, 0x22);
  probe.Drain();
  g_DmxSend.sequence = 254;
  g_DmxSend.refreshIndex = 0;
  // The first tick after a restart sends both (the last-sent copies were cleared and the
  // levels differ); then each universe comes once every second tick.
  Frame()[0] = 10;
  Frame()[512] = 20;
  std::vector<std::pair<u8, u8>> seen;  // (sequence, SubUni)
  for (int tick = 0; tick < 5; ++tick) {
    NetworkTick();
    for (std::vector<u8> p = probe.Receive(200); !p.empty(); p = probe.Receive(50)) {
      seen.emplace_back(p[12], p[14]);
    }
  }
  const std::vector<std::pair<u8, u8>> expected = {{254, 1}, {255, 2}, {0, 2},
                                                   {1, 1},   {2, 2},   {3, 1}};
  EXPECT_EQ(seen, expected);
}

TEST_F(ArtNetTest, SwitchedOffAndUnassignedUniversesSendNothingButTheRefreshStillTurns) {
  Probe probe(test::TestArtNetPort());
  ASSERT_TRUE(probe.Ok());
  TurnNetworkOn();
  Route(0x33, 0xFF);
  probe.Drain();
  Frame()[0] = 255;
  for (int tick = 0; tick < 4; ++tick) NetworkTick();
  EXPECT_TRUE(probe.Receive(150).empty());
  EXPECT_EQ(g_DmxSend.refreshIndex, 0);
}

TEST_F(ArtNetTest, AFollowingConsoleSendsNoDmx) {
  Probe probe(test::TestArtNetPort());
  ASSERT_TRUE(probe.Ok());
  TurnNetworkOn();
  Route(0x20, 0xFF);
  SetRoleState(kStateSlaveFollowing);
  probe.Drain();
  NetworkTick();
  NetworkTick();
  EXPECT_TRUE(probe.Receive(150).empty());
}

// The IPX stand-in's datagram without its envelope and prefix, when it is addressed to
// `socket`; empty otherwise.
using test::IpxPacketOf;

TEST_F(ArtNetTest, AConsoleNetworkUniverseLeavesAsAnIpxDmxPacket) {
  TurnNetworkOn();
  Probe probe(test::TestIpxPort());
  ASSERT_TRUE(probe.Ok());
  Route(0x03, 0xFF);
  probe.Drain();
  Frame()[0] = 200;
  NetworkTick();
  std::vector<u8> p;
  for (std::vector<u8> d = probe.Receive(); !d.empty() && p.empty(); d = probe.Receive()) {
    p = IpxPacketOf(d, GetIpxSocketNumber(kIpxDmxSocket));
  }
  ASSERT_EQ(p.size(), kIpxDmxSize);
  EXPECT_EQ(std::vector<u8>(p.begin(), p.begin() + 16), std::vector<u8>(16, 0));
  EXPECT_EQ(LoadLE16(p.data() + 16), kIpxKindDmx);
  EXPECT_EQ(LoadLE16(p.data() + 18), 4);  // universe 3 + 1
  EXPECT_EQ(p[20], 200);
  EXPECT_EQ(LoadLE16(p.data() + 532), 248);
}

TEST_F(ArtNetTest, TheConsoleAnnouncesItselfOncePerSecond) {
  TurnNetworkOn(1);
  Probe probe(test::TestIpxPort());
  ASSERT_TRUE(probe.Ok());
  Route(0x21, 0x22);
  probe.Drain();
  AnnounceTick();
  AnnounceTick();
  std::vector<std::vector<u8>> idents;
  for (std::vector<u8> d = probe.Receive(); !d.empty() && idents.size() < 2; d = probe.Receive()) {
    std::vector<u8> p = IpxPacketOf(d, GetIpxSocketNumber(kIpxIdentSocket));
    if (!p.empty()) idents.push_back(p);
  }
  ASSERT_EQ(idents.size(), 2u);
  const std::vector<u8>& p = idents[0];
  ASSERT_EQ(p.size(), kIdentSize);
  EXPECT_EQ(std::memcmp(p.data(), kOwnNode, 6), 0);
  EXPECT_EQ(LoadLE16(p.data() + 16), kKindIdent);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 22), 4), "3.34");
  EXPECT_EQ(p[26], std::strlen(g_NetLists.ownName));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 27)), g_NetLists.ownName);
  EXPECT_EQ(p[50], 0x81);  // MASTER in control
  EXPECT_EQ(p[51], 21);
  EXPECT_EQ(LoadLE16(p.data() + 202), 248);
  EXPECT_EQ(p[204], 2);
  EXPECT_EQ(p[206], 1);
  // The universe byte alternates between the member's two.
  EXPECT_NE(p[207], idents[1][207]);
  EXPECT_TRUE((p[207] == 0x21 || p[207] == 0x22) &&
              (idents[1][207] == 0x21 || idents[1][207] == 0x22));
}

// ---------------------------------------------------------------------------------------
// A real Art-Net receiver: Debian's olad, on loopback, with an Art-Net input port patched
// to universe 1 (Art-Net port address 0:0:1).

class OladTest : public ArtNetTest {
 protected:
  void TearDown() override {
    olad_.Stop();
    ArtNetTest::TearDown();
  }
  bool StartOlad(std::string& why) {
    return olad_.Start(DataPath("ola"), static_cast<u16>(test::TestIpxPort() + 2),
                       static_cast<u16>(test::TestIpxPort() + 3), 1, why);
  }

  test::Olad olad_;
};

TEST_F(OladTest, ARealArtNetReceiverGetsTheLevelsUnchanged) {
  std::string why;
  if (!StartOlad(why)) GTEST_SKIP() << why;
  // The real Art-Net port: olad listens there.
  g_NetLink.artNetPort = kArtNetPort;
  TurnNetworkOn();
  Route(0x21, 0xFF);
  Frame()[0] = 255;
  Frame()[1] = 128;
  Frame()[2] = 1;
  Frame()[511] = 42;
  std::vector<int> levels;
  for (int i = 0; i < 100; ++i) {
    NetworkTick();
    levels = olad_.Levels();
    if (levels.size() == 512 && levels[0] == 255) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(levels.size(), 512u);
  EXPECT_EQ(levels[0], 255);
  EXPECT_EQ(levels[1], 128);
  EXPECT_EQ(levels[2], 1);
  EXPECT_EQ(levels[3], 0);
  EXPECT_EQ(levels[511], 42);
}

}  // namespace
}  // namespace zn
