// The visualiser link: the CITP announcement, the captures, the link to the captured
// visualiser, the selection both ways and the levels it sends back.
#include <string>
#include <thread>

#include "core/patch_table.h"
#include "core/screen_manager.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "fake_peers.h"
#include "screens/used_channels.h"
#include "setup/setup_pattern.h"
#include "support/olad.h"

namespace zn {
namespace {

using test::FakeVisualiser;
using test::MessageText;
using test::MessageType;
using test::Probe;

// Shared steps for the link tests. StartSession has to come before Capture: the console must be
// listening to hear the announcement, and without an output on Art-Net it refuses the link.
class CitpTest : public test::NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    // Set before a test turns the network on, so that the console and the probes meet on the same
    // port.
    g_NetLink.citpPort = test::TestCitpPort();
  }
  // The network on, this console the MASTER with its outputs on Art-Net universes 0 and 1.
  void StartSession() {
    TurnNetworkOn();
    MakeOwnSession();
    SetSessionUniverse(0, 0, 0x20);
    SetSessionUniverse(0, 1, 0x21);
  }
  // The operator picks capture 1 on the Ethernet screen.
  void Capture(FakeVisualiser& viz, Probe& citp) {
    ASSERT_TRUE(viz.Announce(citp));
    // The screen is opened only once the announcement has become a capture, because the key 1
    // below picks it by number.
    ASSERT_TRUE(ProcessUntil([] { return g_Citp.captureCount == 1; }));
    SetScreen(kEthernetScreen, 0);
    RunUntilIdle();
    SetupCursor.menuFlag = 1;
    SetupCursor.menuRow = 2;
    TapKey("1");
    TapKey("ENTER");
    RunUntilIdle();
    // The connection can already stand in the listen backlog before this call, so accepting after
    // the keys loses nothing.
    ASSERT_TRUE(viz.Accept());
  }
  // `head` counts the bytes from the message head to the first id, and the id count is its last
  // two: 4 for Sele, where two other bytes come first, 2 for DeSe, which has the count alone.
  static std::vector<u16> Ids(const std::vector<u8>& m, std::size_t head) {
    std::vector<u16> ids;
    const u16 count = LoadLE16(m.data() + kCitpMessageHead + head - 2);
    for (u16 i = 0; i < count; ++i) ids.push_back(LoadLE16(m.data() + kCitpMessageHead + head + 2 * i));
    return ids;
  }
};

TEST_F(CitpTest, TheConsoleAnnouncesItselfEverySecondInSixtyBytes) {
  Probe citp(test::TestCitpPort());
  ASSERT_TRUE(citp.Ok());
  TurnNetworkOn();
  // Drops what turning the network on sent, so that only announcements from the ticks below are
  // counted.
  citp.Drain();
  for (int i = 0; i < 4; ++i) AdvanceTicks(10);
  std::vector<std::vector<u8>> heard;
  for (std::vector<u8> d = citp.Receive(300); !d.empty(); d = citp.Receive(100)) heard.push_back(d);
  ASSERT_EQ(heard.size(), 2u);
  // The size field covers the whole message: 24 bytes of head, 2 of port, 16, 9 and 8 for the
  // three strings with their ends, and one more zero make 60.
  const u8 expected[60] = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 60, 0, 0, 0, 1, 0, 1, 0,
                           'P', 'I', 'N', 'F', 'P', 'L', 'o', 'c', 0, 0,
                           'L', 'i', 'g', 'h', 't', 'i', 'n', 'g', 'C', 'o', 'n', 's', 'o', 'l', 'e', 0,
                           'Z', 'N', '-', 'G', 'l', 'e', 'a', 'm', 0,
                           'R', 'u', 'n', 'n', 'i', 'n', 'g', 0, 0};
  EXPECT_EQ(heard[0], std::vector<u8>(expected, expected + 60));
  // The console does not capture itself.
  ProcessNetworkInput();
  EXPECT_EQ(g_Citp.captureCount, 0);
}

TEST_F(CitpTest, TheCapturedVisualiserIsIntroducedAndTakesTheSelection) {
  Probe citp(test::TestCitpPort());
  FakeVisualiser viz;
  ASSERT_TRUE(citp.Ok() && viz.Port() != 0);
  // The ids used below go up to 400, so the channel count is raised past them and the list rebuilt
  // before the session starts.
  Store32(kChannelCountOffset, 500);
  BuildUsedChannelList();
  StartSession();
  // A lighting console announcing itself is no capture.
  ASSERT_TRUE(viz.Announce(citp, "LightingConsole"));
  Capture(viz, citp);
  EXPECT_EQ(g_Citp.captures[0].name, std::string("Fake viz"));
  EXPECT_EQ(Load32(kCaptureAddressOffset), test::kLoopback);
  std::vector<std::vector<u8>> m = viz.Messages();
  // More messages may follow, but the first three and their order are fixed.
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(MessageType(m[0]), "PINFPNam");
  EXPECT_EQ(MessageText(m[0]), "KORVO_ZEL   (127.0.0.1)");
  EXPECT_EQ(MessageType(m[1]), "SDMXEnId");
  EXPECT_EQ(MessageText(m[1]), "ZN-Gleam");
  EXPECT_EQ(MessageType(m[2]), "SDMXSXSr");
  EXPECT_EQ(MessageText(m[2]), "ArtNet/0/0/1");
  EXPECT_EQ(ScreenRow(1, 0).substr(22, 13), "Connected    ");
  EXPECT_NE(ScreenRow(1, 12).find("cFake viz 127.0.0.1"), std::string::npos);

  SelectChannels(1, 300);
  NetworkTick();
  m = viz.Messages();
  // One message carries at most 256 ids, so 300 channels go out as 256 and 44. The second
  // NetworkTick, with nothing changed, has to stay silent.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(MessageType(m[0]), "FSELSele");
  EXPECT_EQ(Ids(m[0], 4).size(), 256u);
  EXPECT_EQ(Ids(m[0], 4).front(), 1);
  EXPECT_EQ(Ids(m[1], 4).size(), 44u);
  EXPECT_EQ(Ids(m[1], 4).back(), 300);
  NetworkTick();
  EXPECT_TRUE(viz.Messages(100).empty());

  // What the visualiser selects is not sent back to it.
  ASSERT_TRUE(viz.Send(test::IdMessage("Sele", {400})));
  // Ids on the wire count from 1 and editor entries from 0, so id 400 is entry 399.
  ASSERT_TRUE(ProcessUntil([] { return AnyChannelSelected(0) && GetEditorEntry(399).state != 0; }));
  NetworkTick();
  EXPECT_TRUE(viz.Messages(100).empty());

  // Deselecting everything is one DeSe of count 0.
  ClearEditor(1);
  NetworkTick();
  m = viz.Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(MessageType(m[0]), "FSELDeSe");
  EXPECT_EQ(m[0].size(), kCitpMessageHead + 2);
  EXPECT_EQ(LoadLE16(m[0].data() + kCitpMessageHead), 0);
}

TEST_F(CitpTest, WithoutAnArtNetUniverseNoLinkIsMade) {
  Probe citp(test::TestCitpPort());
  FakeVisualiser viz;
  TurnNetworkOn(2);
  MakeOwnSession();
  // The output has a universe but is switched off, so it does not count and the link is refused.
  // Turning on the second output is enough for the same call to connect.
  SetSessionUniverse(0, 0, 0x35);  // Art-Net, but off
  EXPECT_EQ(ConnectVisualizer(viz.Port(), test::kLoopback), kLinkClosed);
  SetSessionUniverse(0, 1, 0x24);
  EXPECT_EQ(ConnectVisualizer(viz.Port(), test::kLoopback), kLinkConnected);
  ASSERT_TRUE(viz.Accept());
  std::vector<std::vector<u8>> m = viz.Messages();
  ASSERT_GE(m.size(), 3u);
  // The 2 comes from TurnNetworkOn(2) and the 4 from the low digit of 0x24, the universe of the
  // first output that is on.
  EXPECT_EQ(MessageText(m[2]), "ArtNet/2/4/1");
}

// Outputs 512 to 521 drive channels 11 to 20.
void PatchSecondLineToChannels() {
  for (u32 o = 512; o < 522; ++o) {
    // The table holds channels from 0, so output 512 gets 10, which is channel 11.
    Store16(PatchEntryOffset(o), static_cast<u16>(o - 512 + 10));
    Store8(PatchEntryOffset(o) + kPatchProportionField, 255);
    Store8(PatchEntryOffset(o) + kPatchCurveField, 0);
  }
}

TEST_F(CitpTest, AChannelBlockOfUniverseOneLandsOnTheSecondLine) {
  Probe citp(test::TestCitpPort());
  FakeVisualiser viz;
  StartSession();
  Capture(viz, citp);
  PatchSecondLineToChannels();
  // No level is 0, because the waits below take a nonzero value as the sign of arrival. The levels
  // all differ, so a shift by one slot would show.
  const std::vector<u8> levels = {10, 20, 30, 40, 50, 250, 251, 252, 253, 255};
  ASSERT_TRUE(viz.Send(test::ChannelBlock(1, 0, levels)));
  // Entry 19 takes the last of the ten levels; once it is set, the whole block has been handled.
  ASSERT_TRUE(ProcessUntil([] { return GetEditorEntry(19).state != 0; }));
  for (int t = 0; t < 10 && GetDmxOutputFrame()[521] == 0; ++t) AdvanceTicks(1);
  for (u32 i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(GetEditorEntry(10 + i).value, levels[i]) << i;
    EXPECT_EQ(GetDmxOutputFrame()[512 + i], levels[i]) << i;
  }
}

class CitpOladTest : public CitpTest {
 protected:
  // The daemon is stopped before the base fixture takes the network down.
  void TearDown() override {
    olad_.Stop();
    CitpTest::TearDown();
  }
  test::Olad olad_;
};

TEST_F(CitpOladTest, LevelsFromTheVisualiserLeaveOnTheSecondLinesArtNet) {
  std::string why;
  // Offsets 2 and 3 keep clear of the CITP and discovery ports, which are 4 and 5 above the same
  // base. If olad cannot start, the test is skipped, not failed.
  if (!olad_.Start(DataPath("ola"), static_cast<u16>(test::TestIpxPort() + 2),
                   static_cast<u16>(test::TestIpxPort() + 3), 1, why)) {
    GTEST_SKIP() << why;
  }
  g_NetLink.artNetPort = kArtNetPort;  // olad listens on the real port
  Probe citp(test::TestCitpPort());
  FakeVisualiser viz;
  StartSession();
  Capture(viz, citp);
  PatchSecondLineToChannels();
  ASSERT_TRUE(viz.Send(test::ChannelBlock(1, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100})));
  ASSERT_TRUE(ProcessUntil([] { return GetEditorEntry(19).state != 0; }));
  AdvanceTicks(1);
  std::vector<int> got;
  // Each pass sends again and waits 50 ms, up to about five seconds in all, since olad takes the
  // data in its own time. The size is tested before slot 9 is read.
  for (int i = 0; i < 100; ++i) {
    NetworkTick();
    got = olad_.Levels();
    if (got.size() == 512 && got[9] == 100) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(got.size(), 512u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], 10 * (i + 1)) << i;
  // Output 522 is not in the patch made above, so its slot has to stay dark.
  EXPECT_EQ(got[10], 0);
}

}  // namespace
}  // namespace zn
