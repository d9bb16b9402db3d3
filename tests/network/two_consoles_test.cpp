// Two consoles, two processes, one loopback network: they hear each other's
// identification, form one session from screen 57, and a key pressed on the slave
// reaches the master; and with the File Tools open on both, one works on the other's
// hard disk.
//
// The test runs this same program a second time as the other console: with
// ZN_PEER_CONSOLE set, a global environment runs that console instead of the tests and
// ends the process.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/keys.h"
#include "core/screen_manager.h"
#include "net_test_support.h"
#include "storage/file_tools.h"
#include "storage/remote_disk.h"
#include "setup/setup_pattern.h"
#include "setup/setup_services.h"

namespace zn {
namespace {

constexpr u16 kCuePressed = kKeyEventBase + kKeyCue;
constexpr auto kPatience = std::chrono::seconds(20);

// One console tick on the virtual clock and a breath of real time for the other process.
class Console : public test::NetFixture {
 public:
  void TestBody() override {}
  void Start(const u8* node, u16 ipxPort, bool realTime = false) {
    test::NetFixture::SetUp();
    // The File Tools wait for replies on the clock: both consoles then run in real time.
    if (realTime) SetClockSource(nullptr);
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
  std::string PeerDataPath(const std::string& relative) const { return DataPath(relative); }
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

// The bytes of the peer's show file: three pieces and a part of one.
std::string PeerShowBytes() {
  std::string bytes(3 * 512 + 77, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
  return bytes;
}

// The file server: joins the session as the key test's peer does, keeps its File Tools
// open and serves until it is ended.
void RunPeerFileServer() {
  const char* port = std::getenv("ZN_PEER_IPX_PORT");
  const char* pipe = std::getenv("ZN_PEER_GO_FD");
  if (port == nullptr || pipe == nullptr) _exit(2);
  const int go = std::atoi(pipe);
  Console c;
  c.Start(test::NetFixture::kPeerNode, static_cast<u16>(std::atoi(port)), true);
  std::filesystem::create_directories(c.PeerDataPath("C/SHOWS"));
  std::ofstream(c.PeerDataPath("C/SHOWS/DEMO.ZN"), std::ios::binary) << PeerShowBytes();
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
  SetScreen(kFileToolsScreen, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < end) c.Tick();
  _exit(0);
}

class PeerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* mode = std::getenv("ZN_PEER_CONSOLE");
    if (mode == nullptr) return;
    if (std::string(mode) == "files") RunPeerFileServer();
    RunPeerConsole();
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
  void StartPeer(const char* mode = "1") {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    go_ = fds[1];
    const std::string port = std::to_string(g_NetLink.ipxPort);
    peer_ = fork();
    ASSERT_GE(peer_, 0);
    if (peer_ == 0) {
      const int readEnd = dup(fds[0]);  // without close-on-exec
      fcntl(readEnd, F_SETFL, O_NONBLOCK);
      setenv("ZN_PEER_CONSOLE", mode, 1);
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

// Posts a key's press and release without running: a box waiting later takes them.
void QueueKey(u8 key) {
  PostEvent(InputQueue, static_cast<u16>(kKeyEventBase + key), 1);
  PostEvent(InputQueue, static_cast<u16>(kKeyEventBase + key), 0);
}

class TwoConsoleFilesTest : public TwoConsolesTest {
 protected:
  void Key(u8 key) {
    QueueKey(key);
    RunUntilIdle();
  }
  // The active pane's cursor onto the row of that name.
  bool CursorTo(const char* name) {
    for (int i = 0; i <= g_FileTools.rowCount + 1; ++i) {
      if (g_FileTools.cursor >= 0 && std::string(g_FileTools.rows[g_FileTools.cursor].name) == name) {
        return true;
      }
      Key(kKeyDown);
    }
    return false;
  }
  const FileRow* Row(const char* name) const {
    for (u16 i = 0; i < g_FileTools.rowCount; ++i) {
      if (std::string(g_FileTools.rows[i].name) == name) return &g_FileTools.rows[i];
    }
    return nullptr;
  }
  std::string ReadText(const std::string& relative) {
    std::ifstream in(DataPath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(TwoConsoleFilesTest, TheFileToolsCopyCompareAndDeleteOnTheOtherConsolesDisk) {
  Start(kOwnNode, test::TestIpxPort(), true);
  std::filesystem::create_directories(DataPath("C/SHOWS/KIT/SUB"));
  std::ofstream(DataPath("C/SHOWS/KIT/A.ZN")) << "a show of the kit";
  std::ofstream(DataPath("C/SHOWS/KIT/SUB/B.TXT")) << std::string(1500, 'b');
  StartPeer("files");
  ASSERT_TRUE(TickUntil(HeardOther)) << "the other console was never heard";
  AddFromScreen(1, 0);
  AddFromScreen(2, 1);
  ASSERT_EQ(write(go_, "g", 1), 1);
  ASSERT_TRUE(TickUntil([] { return FindMemberByNode(kPeerNode) != kNoIndex && SessionCount() == 2; }));

  SetScreen(kFileToolsScreen, 0);
  RunUntilIdle();
  // The other console's hard disk is offered once it serves (and its own user's lock
  // passes to a list of the disks after a second).
  ASSERT_TRUE(TickUntil([] {
    if (CurrentScreen() != kFileToolsScreen) SetScreen(kFileToolsScreen, 0);
    ListDisks();
    return g_DiskList.count > g_DiskList.localCount;
  })) << "the other console's disk was never listed";
  // ChangeDisk on the right pane: down to the other console's disk, ENTER.
  Key(kKeyRight);
  QueueKey(kKeyDigit0);
  QueueKey(kKeyDown);
  QueueKey(kKeyDown);
  QueueKey(kKeyEnter);
  RunUntilIdle();
  ASSERT_EQ(g_DiskList.entries[g_FileTools.panes[1].disk].remote, 1);
  EXPECT_EQ(ScreenRow(1, 1).substr(42, 12), "Hard   disk ");
  EXPECT_NE(ScreenRow(1, 1).find("KorvoZel02aabbccddee"), std::string::npos) << ScreenRow(1, 1);
  const FileRow* shows = Row("SHOWS");
  ASSERT_NE(shows, nullptr);
  EXPECT_EQ(shows->presence, kInLeftPane | kInRightPane);

  // Both panes into SHOWS.
  for (u8 side : {kKeyRight, kKeyLeft}) {
    Key(side);
    while (g_FileTools.cursor != -1) Key(kKeyUp);
    ASSERT_TRUE(CursorTo("SHOWS"));
    Key(kKeyEnter);
  }
  EXPECT_EQ(std::string(g_FileTools.panes[1].folder), ".\\SHOWS");
  // The other console's show comes over byte for byte.
  Key(kKeyRight);
  ASSERT_TRUE(CursorTo("DEMO.ZN"));
  QueueKey(kKeyDigit4);
  QueueKey(kKeyEnter);
  RunUntilIdle();
  EXPECT_EQ(ReadText("C/SHOWS/DEMO.ZN"), PeerShowBytes());
  // The kit folder goes over to the other console, and compares equal on every row.
  Key(kKeyLeft);
  ASSERT_TRUE(CursorTo("KIT"));
  QueueKey(kKeyDigit4);
  QueueKey(kKeyEnter);
  RunUntilIdle();
  ASSERT_NE(Row("KIT"), nullptr);
  EXPECT_EQ(Row("KIT")->presence, kInLeftPane | kInRightPane);
  while (g_FileTools.cursor != -1) Key(kKeyUp);
  QueueKey(kKeyDigit3);
  QueueKey(kKeyEnter);
  RunUntilIdle();
  int compared = 0;
  for (u16 i = 0; i < g_FileTools.rowCount; ++i) {
    const FileRow& r = g_FileTools.rows[i];
    if (r.presence != (kInLeftPane | kInRightPane)) continue;
    EXPECT_EQ(r.mark, '=') << r.name;
    ++compared;
  }
  EXPECT_GE(compared, 2);
  // Deleted on the other console: only this console's copy is left.
  Key(kKeyRight);
  ASSERT_TRUE(CursorTo("KIT"));
  QueueKey(kKeyDigit5);
  QueueKey(kKeyEnter);
  RunUntilIdle();
  ASSERT_NE(Row("KIT"), nullptr);
  EXPECT_EQ(Row("KIT")->presence, kInLeftPane);
  EXPECT_EQ(ReadText("C/SHOWS/KIT/SUB/B.TXT"), std::string(1500, 'b'));
}

}  // namespace
}  // namespace zn
