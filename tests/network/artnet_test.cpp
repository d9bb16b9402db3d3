#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "core/keys.h"
#include "engine/output.h"
#include "frontend/panel_side.h"
#include "net_test_support.h"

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
std::vector<u8> IpxPacketOf(const std::vector<u8>& datagram, u16 socket) {
  IpxEnvelope e;
  if (!ReadIpxEnvelope(datagram.data(), datagram.size(), e) || e.destinationSocket != socket ||
      datagram.size() < kIpxEnvelopeSize + kIpxPrefixSize) {
    return {};
  }
  return std::vector<u8>(datagram.begin() + kIpxEnvelopeSize + kIpxPrefixSize, datagram.end());
}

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

std::string HttpGet(u16 port, const std::string& path) {
  const int fd = ConnectTcpBounded(test::kLoopback, test::kLoopback, port, 500);
  if (fd < 0) return {};
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  SendStream(fd, reinterpret_cast<const u8*>(request.data()), request.size());
  std::string answer;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  u8 buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    const long n = ReceiveStream(fd, buffer, sizeof buffer);
    if (n == 0 || n == -2) break;
    if (n > 0) answer.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    if (n == -1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  CloseDescriptor(fd);
  return answer;
}

// The first levels of olad's answer to /get_dmx: "dmx": [a, b, ...].
std::vector<int> DmxLevels(const std::string& answer) {
  std::vector<int> levels;
  const std::size_t at = answer.find("\"dmx\"");
  if (at == std::string::npos) return levels;
  std::size_t i = answer.find('[', at);
  const std::size_t end = answer.find(']', at);
  if (i == std::string::npos || end == std::string::npos) return levels;
  for (++i; i < end;) {
    while (i < end && (answer[i] < '0' || answer[i] > '9')) ++i;
    if (i >= end) break;
    int v = 0;
    while (i < end && answer[i] >= '0' && answer[i] <= '9') v = v * 10 + (answer[i++] - '0');
    levels.push_back(v);
  }
  return levels;
}

class OladTest : public ArtNetTest {
 protected:
  void TearDown() override {
    if (olad_ > 0) {
      kill(olad_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 200 && waitpid(olad_, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (waitpid(olad_, &status, WNOHANG) == 0) {
        kill(olad_, SIGKILL);
        waitpid(olad_, &status, 0);
      }
    }
    ArtNetTest::TearDown();
  }
  // olad refuses to run as root: it then runs as nobody.
  bool StartOlad(std::string& why) {
    if (access("/usr/bin/olad", X_OK) != 0) {
      why = "olad is not installed (Debian package ola)";
      return false;
    }
    config_ = DataPath("ola");
    mkdir(config_.c_str(), 0777);
    std::ofstream(config_ + "/ola-artnet.conf")
        << "enabled = true\nip = 127.0.0.1\nnet = 0\nsubnet = 0\noutput_ports = 1\n"
           "use_limited_broadcast = false\nuse_loopback = true\nalways_broadcast = false\n";
    std::ofstream(config_ + "/ola-port.conf") << "2-1-I-0 = 1\n";
    for (const char* plugin :
         {"dummy",   "e131",    "espnet",  "kinet",  "opendmx",   "osc",        "pathport",
          "sandnet", "shownet", "spi",     "usbdmx", "usbserial", "stageprofi", "uartdmx",
          "gpio",    "karate",  "milinst", "renard", "ftdidmx",   "dmx4linux",  "openpixelcontrol",
          "nanoleaf"}) {
      std::ofstream(config_ + "/ola-" + plugin + ".conf") << "enabled = false\n";
    }
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (uid == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr) {
        why = "running as root and no user nobody to run olad as";
        return false;
      }
      uid = nobody->pw_uid;
      gid = nobody->pw_gid;
      for (const std::string& path : {DataRoot(), config_}) {
        if (chmod(path.c_str(), 0777) != 0) {
          why = "cannot open the config folder to nobody";
          return false;
        }
      }
      DIR* d = opendir(config_.c_str());
      while (const dirent* e = d != nullptr ? readdir(d) : nullptr) {
        const std::string file = config_ + "/" + e->d_name;
        if (chown(file.c_str(), uid, gid) != 0 && e->d_name[0] != '.') {
          closedir(d);
          why = "cannot hand the config files to nobody";
          return false;
        }
      }
      if (d != nullptr) closedir(d);
      if (chown(config_.c_str(), uid, gid) != 0) {
        why = "cannot hand the config folder to nobody";
        return false;
      }
    }
    httpPort_ = static_cast<u16>(test::TestIpxPort() + 2);
    rpcPort_ = static_cast<u16>(test::TestIpxPort() + 3);
    olad_ = fork();
    if (olad_ == 0) {
      if (getuid() == 0 && (setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
      const std::string http = std::to_string(httpPort_);
      const std::string rpc = std::to_string(rpcPort_);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) {
        dup2(quiet, 1);
        dup2(quiet, 2);
      }
      execl("/usr/bin/olad", "olad", "-c", config_.c_str(), "-p", http.c_str(), "-r", rpc.c_str(),
            "-l", "1", "--no-register-with-dns-sd", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (olad_ < 0) {
      why = "fork failed";
      return false;
    }
    // Ready once its web server answers for a universe with the Art-Net input patched.
    for (int i = 0; i < 300; ++i) {
      const std::string info = HttpGet(httpPort_, "/json/universe_info?id=1");
      if (info.find("ArtNet") != std::string::npos) return true;
      int status = 0;
      if (waitpid(olad_, &status, WNOHANG) == olad_) {
        olad_ = 0;
        why = "olad ended at start (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "olad did not patch its Art-Net input within 15 s";
    return false;
  }

  pid_t olad_ = 0;
  u16 httpPort_ = 0;
  u16 rpcPort_ = 0;
  std::string config_;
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
    levels = DmxLevels(HttpGet(httpPort_, "/get_dmx?u=1"));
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
