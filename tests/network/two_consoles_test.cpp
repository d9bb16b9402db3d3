// Two consoles, two processes, one loopback network: they hear each other's
// identification, form one session from screen 57, and a key pressed on the slave
// reaches the master.
//
// The test runs this same program a second time as the other console: with
// ZN_PEER_CONSOLE set, a global environment runs that console instead of the tests and
// ends the process.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "core/keys.h"
#include "net_test_support.h"
#include "setup/setup_services.h"
#include "ui/screen_manager.h"
#include "ui/setup_pattern.h"

namespace zn {
namespace {

constexpr u16 kCuePressed = kKeyEventBase + kKeyCue;
constexpr auto kPatience = std::chrono::seconds(20);

// One console tick on the virtual clock and a breath of real time for the other process.
class Console : public test::NetFixture {
 public:
  void TestBody() override {}
  void Start(const u8* node, u16 ipxPort) {
    test::NetFixture::SetUp();
    g_NetLink.ipxPort = ipxPort;
    std::memcpy(g_NetLink.node, node, 6);
    TurnNetworkOn();
  }
  void Stop() { test::NetFixture::TearDown(); }
  void Tick() {
    AdvanceTicks(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bool TickUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
      Tick();
      if (done()) return true;
    }
    return false;
  }
  // A number confirmed in the screen 57 field at (member row, number column).
  void AddFromScreen(u8 console, i16 row) {
    if (CurrentScreen() != kEthernetScreen) {
      SetScreen(kEthernetScreen, 0);
      RunUntilIdle();
    }
    SetupCursor.menuFlag = 0;
    SetupCursor.row = row;
    SetupCursor.column = 0;
    ApplyEthernetNumber(static_cast<u16>(console * 10));
    FinishSetupValue();
    PostSetupRedraw();
    RunUntilIdle();
  }
  bool Saw(u16 code, u8 value) const {
    for (const Event& e : Dispatched()) {
      if (e.code == code && e.value == value) return true;
    }
    return false;
  }
};

bool HeardOther() { return g_NetLists.consoleCount >= 2 && g_NetLists.consoles[1].age > 0; }

// The second console: waits for the word to go, then joins the first console's session
// from its own screen 57 (itself first, then the first console as the MASTER in front of
// it), takes control and presses CUE every few ticks until it is ended.
void RunPeerConsole() {
  const char* port = std::getenv("ZN_PEER_IPX_PORT");
  const char* pipe = std::getenv("ZN_PEER_GO_FD");
  if (port == nullptr || pipe == nullptr) _exit(2);
  const int go = std::atoi(pipe);
  Console c;
  c.Start(test::NetFixture::kPeerNode, static_cast<u16>(std::atoi(port)));
  bool ready = false;
  if (!c.TickUntil([&] {
        char b;
        if (!ready && read(go, &b, 1) == 1) ready = true;
        return ready && HeardOther();
      })) {
    _exit(3);
  }
  c.AddFromScreen(1, 0);
  c.AddFromScreen(2, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
    c.Tick();
    if (i % 10 == 0) {
      PostPanelEvent(kCuePressed, 1, 0);
      PostPanelEvent(kCuePressed, 0, 0);
    }
  }
  _exit(0);
}

class PeerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("ZN_PEER_CONSOLE") != nullptr) RunPeerConsole();
  }
};
::testing::Environment* const g_PeerEnvironment =
    ::testing::AddGlobalTestEnvironment(new PeerEnvironment);

class TwoConsolesTest : public Console {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (peer_ > 0) {
      int status = 0;
      if (waitpid(peer_, &status, WNOHANG) == peer_) {
        ADD_FAILURE() << "the other console ended early, status " << status;
      } else {
        kill(peer_, SIGKILL);
        waitpid(peer_, &status, 0);
      }
    }
    if (go_ >= 0) close(go_);
    Stop();
  }
  void StartPeer() {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    go_ = fds[1];
    const std::string port = std::to_string(g_NetLink.ipxPort);
    peer_ = fork();
    ASSERT_GE(peer_, 0);
    if (peer_ == 0) {
      const int readEnd = dup(fds[0]);  // without close-on-exec
      fcntl(readEnd, F_SETFL, O_NONBLOCK);
      setenv("ZN_PEER_CONSOLE", "1", 1);
      setenv("ZN_PEER_IPX_PORT", port.c_str(), 1);
      setenv("ZN_PEER_GO_FD", std::to_string(readEnd).c_str(), 1);
      execl("/proc/self/exe", "peer", "--gtest_filter=TwoConsolesTest.*",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
  }
  pid_t peer_ = 0;
  int go_ = -1;
};

TEST_F(TwoConsolesTest, TheyFormASessionAndTheSlavesKeyReachesTheMaster) {
  Start(kOwnNode, test::TestIpxPort());
  StartPeer();
  ASSERT_TRUE(TickUntil(HeardOther)) << "the other console was never heard";
  EXPECT_EQ(std::memcmp(g_NetLists.consoles[1].node, kPeerNode, 6), 0);
  EXPECT_EQ(g_NetLists.consoles[1].version, kVersionTag);

  // This console first, as MASTER; then the other one behind it.
  AddFromScreen(1, 0);
  AddFromScreen(2, 1);
  ASSERT_EQ(SessionCount(), 2);
  EXPECT_EQ(RoleState(), kStateMaster);
  ASSERT_EQ(write(go_, "g", 1), 1);

  // The other console puts this one in front of itself as MASTER and takes control: this
  // console follows (a MASTER that gave up control) and repeats the other's panel.
  ASSERT_TRUE(TickUntil([] { return RoleState() == kStateMasterFollowing; }))
      << "role state " << int{RoleState()};
  EXPECT_EQ(SessionCount(), 2);
  EXPECT_EQ(FindMemberByNode(kOwnNode), 0);
  EXPECT_EQ(FindMemberByNode(kPeerNode), 1);
  ClearDispatched();
  EXPECT_TRUE(TickUntil([&] { return Saw(kCuePressed, 1); })) << "the slave's key never arrived";
  EXPECT_EQ(CheckSessionMembersOnline(), 1);
}

}  // namespace
}  // namespace zn
