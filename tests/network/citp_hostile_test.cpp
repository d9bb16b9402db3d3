// Hostile datagrams and streams for the visualiser link and discovery: every size, count
// and string is checked against the bytes that came, nothing changes, and the console goes
// on sending its Art-Net.
#include <string>
#include <vector>

#include "engine/editor.h"
#include "engine/visualiser_levels.h"
#include "fake_peers.h"

namespace zn {
namespace {

using test::CitpMessage;
using test::FakeVisualiser;
using test::Probe;

std::vector<u8> Bytes(std::size_t n, u8 fill) { return std::vector<u8>(n, fill); }
std::vector<u8> Cut(std::vector<u8> v, std::size_t n) {
  v.resize(n);
  return v;
}
std::vector<u8> WithSize(std::vector<u8> m, u32 size) {
  StoreLE32(m.data() + 8, size);
  return m;
}
std::vector<u8> Unterminated(const char* type) {
  std::vector<u8> d = {0x10, 0x00};
  d.insert(d.end(), type, type + std::strlen(type) + 1);
  d.insert(d.end(), 40, 'x');  // a name without its end
  return CitpMessage("PINF", "PLoc", d);
}

class CitpHostileTest : public test::NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    g_NetLink.citpPort = test::TestCitpPort();
    g_NetLink.discoveryPort = test::TestDiscoveryPort();
  }
};

TEST_F(CitpHostileTest, HostileDatagramsAndStreamsChangeNothing) {
  Probe citp(test::TestCitpPort());
  Probe discovery(test::TestDiscoveryPort());
  Probe artNet(test::TestArtNetPort());
  FakeVisualiser viz;
  ASSERT_TRUE(citp.Ok() && discovery.Ok() && artNet.Ok());
  TurnNetworkOn();
  MakeOwnSession();
  SetSessionUniverse(0, 0, 0x20);
  ASSERT_EQ(ConnectVisualizer(viz.Port(), test::kLoopback), kLinkConnected);
  ASSERT_TRUE(viz.Accept());

  const std::vector<u8> ploc = test::PLoc(4810, "Visualizer", "Viz");
  const std::vector<std::vector<u8>> datagrams = {
      {},
      Bytes(1, 'C'),
      Cut(ploc, 23),
      Cut(ploc, 25),
      WithSize(ploc, 0),
      WithSize(ploc, 23),
      WithSize(ploc, static_cast<u32>(ploc.size() + 1)),  // claims more than came
      WithSize(ploc, 65535),
      Unterminated("Visualizer"),
      CitpMessage("PINF", "PLoc", Bytes(60, 'V')),  // no string ends at all
      Bytes(1472, 0xFF),
  };
  for (const std::vector<u8>& d : datagrams) {
    if (d.empty()) continue;
    ASSERT_TRUE(citp.Send(d));
  }
  const std::vector<u8> announcement = test::Announcement('0', "NODE", 1);
  std::vector<u8> nodeReply = test::NodePacket(std::vector<u8>(354, 0));
  StoreLE16(nodeReply.data() + 24, kNodeAnswer);
  const std::vector<std::vector<u8>> discoveries = {
      Bytes(3, 0x28),
      Cut(announcement, 35),
      Cut(test::Announcement(0, "CONSOLE", 1), 35),
      Cut(nodeReply, 377),                  // a reply from a node nobody heard, cut short
      {0x19, 0x28, 0, 0, '0', 2, 0x80, 0},  // the magic the wrong way round
      Bytes(1472, 0x28),
  };
  for (const std::vector<u8>& d : discoveries) ASSERT_TRUE(discovery.Send(d));

  // Streams: each ends with something that empties the buffer, so the next starts clean.
  const std::vector<u8> noMark = Bytes(30, 'X');
  const std::vector<std::vector<u8>> streams = {
      WithSize(test::IdMessage("Sele", {1}), 0),   // a size below its own head
      WithSize(test::IdMessage("Sele", {1}), 10),
      test::CitpMessage("FSEL", "Sele", {0, 0, 0xE8, 0x03, 1, 0}),  // 1,000 ids claimed, 1 sent
      test::CitpMessage("FSEL", "DeSe", {0xFF, 0xFF, 1, 0}),
      test::CitpMessage("SDMX", "ChBk", {0, 1, 0, 0, 0xFF, 0xFF, 9, 9}),  // 65,535 levels claimed
      test::CitpMessage("FSEL", "Sele", {0}),      // shorter than its fields
      test::ChannelBlock(2, 0, {200, 200}),         // no such universe
      test::ChannelBlock(255, 0, {200, 200}),
      WithSize(test::IdMessage("Sele", {1}), 65535),  // never completes: the buffer overflows
      Bytes(65535 - 30, 0),
      noMark,
  };
  for (const std::vector<u8>& s : streams) ASSERT_TRUE(viz.Send(s));
  ProcessUntil([] { return false; }, 500);

  EXPECT_EQ(g_Citp.captureCount, 0);
  EXPECT_EQ(g_NetLists.otherCount, 0);
  EXPECT_EQ(g_NetLists.consoleCount, 1);
  EXPECT_TRUE(IsEditorEmpty());
  EXPECT_EQ(g_Citp.linkState, kLinkConnected);
  EXPECT_EQ(g_Citp.tcpLength, 0);

  // The link still reads what comes next, and Art-Net still leaves.
  ASSERT_TRUE(viz.Send(test::IdMessage("Sele", {5})));
  EXPECT_TRUE(ProcessUntil([] { return GetEditorEntry(4).state != 0; }));
  artNet.Drain();
  NetworkTick();
  const std::vector<u8> dmx = artNet.Receive();
  ASSERT_GE(dmx.size(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dmx.data()), 7), "Art-Net");
}

TEST_F(CitpHostileTest, ABlockReachingPastTheLastOutputIsCut) {
  ResetVisualiserLevels();
  std::vector<u8> m = test::ChannelBlock(1, 505, std::vector<u8>(20, 7));
  g_Citp.linkState = kLinkConnected;
  HandleCitpStream(m.data(), m.size());
  EXPECT_EQ(VisualiserLevels.received[1023], 1);
  EXPECT_EQ(VisualiserLevels.received[1016], 0);
  EXPECT_EQ(VisualiserLevels.received[1017], 1);
}

}  // namespace
}  // namespace zn
