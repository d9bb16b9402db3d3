// Discovery and node configuration: the console's announcement, the nodes heard, screen
// 55's rows and the node commands it sends.
#include <string>

#include "core/keys.h"
#include "core/messages.h"
#include "core/screen_manager.h"
#include "fake_peers.h"
#include "setup/setup_pattern.h"

namespace zn {
namespace {

using test::FakeNode;

class DiscoveryTest : public test::NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    g_NetLink.discoveryPort = test::TestDiscoveryPort();
  }
  // The network on and the node heard and answering, screen 55 open.
  void OpenWithNode(FakeNode& node) {
    TurnNetworkOn();
    ASSERT_TRUE(node.Announce());
    ASSERT_TRUE(ProcessUntil([] { return g_NetLists.otherCount == 1; }));
    SetScreen(kNodeConfigScreen, 0);
    RunUntilIdle();
    ASSERT_TRUE(ProcessUntil([&] {
      node.Serve();
      return g_NetLists.nodeRecords[0][kNodeTypeField] == 'D';
    }));
    RunUntilIdle();
  }
  void Type(const char* digits) {
    for (const char* d = digits; *d != 0; ++d) {
      const char key[2] = {*d, 0};
      TapKey(key);
      AdvanceTicks(11);
    }
    TapKey("ENTER");
    RunUntilIdle();
  }
  void MoveToField(i16 field) {
    for (int i = 0; i < 14 && SetupCursor.column != field; ++i) {
      TapKey(kKeyRight);
      RunUntilIdle();
    }
    ASSERT_EQ(SetupCursor.column, field);
  }
  void Serve(FakeNode& node, u16 command) {
    ASSERT_TRUE(ProcessUntil([&] {
      node.Serve();
      return !node.Commands(command).empty();
    }));
  }
};

TEST_F(DiscoveryTest, TheConsoleAnnouncesItselfOnTheDiscoveryPort) {
  test::Probe probe(test::TestDiscoveryPort());
  ASSERT_TRUE(probe.Ok());
  TurnNetworkOn();
  probe.Drain();
  AnnounceTick();
  const std::vector<u8> d = probe.Receive();
  ASSERT_EQ(d.size(), 36u);
  EXPECT_EQ(LoadLE16(d.data()), 0x1928);
  EXPECT_EQ(d[2], 0);
  EXPECT_EQ(d[4], 0);
  EXPECT_EQ(d[5], 2);
  EXPECT_EQ(d[6], 0x80);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data() + 8), 4), "3.34");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data() + 12)), g_NetLists.ownName);
  EXPECT_EQ(d[35], 0);  // this console uses IPX
  // Its own announcement does not list it.
  ProcessNetworkInput();
  EXPECT_EQ(g_NetLists.consoleCount, 1);
}

TEST_F(DiscoveryTest, ANodeOfTypeDShowsFourPortRowsAndTakesItsProtocolWhole) {
  FakeNode node(test::TestDiscoveryPort());
  ASSERT_TRUE(node.Ok());
  OpenWithNode(node);
  EXPECT_NE(ScreenRow(1, 0).find("ZN-Gleam Epod Configuration"), std::string::npos);
  EXPECT_EQ(ScreenRow(1, 1).substr(0, 13), "Ethernet \x10On ");
  EXPECT_EQ(ScreenRow(1, 4).substr(0, 10), "Stage left");
  EXPECT_EQ(ScreenRow(1, 4).substr(22, 22), "Off127.  0.  0.  2 ---");
  for (u32 p = 0; p < 4; ++p) {
    const std::string row = ScreenRow(1, 4 + p);
    EXPECT_EQ(row.substr(44, 1), std::to_string(p + 1)) << p;
    EXPECT_EQ(row.substr(48, 15), "Out Art   0   " + std::to_string(p)) << p;
    EXPECT_EQ(row.substr(65, 14), "Fast Med  Med ") << p;
  }
  EXPECT_EQ(ScreenRow(1, 8).substr(44, 1), " ");
  // From the IP mode to the protocol of port 1; typing 2 there makes it the console
  // network's and sends the whole record.
  MoveToField(8);
  node.commands.clear();
  Type("2");
  Serve(node, kNodeSetAll);
  const std::vector<u8> sent = node.Commands(kNodeSetAll)[0];
  ASSERT_EQ(sent.size(), 538u);
  EXPECT_EQ(LoadLE16(sent.data() + 4 + 16), kKindNodeConfig);
  EXPECT_EQ(LoadLE16(sent.data() + 4 + 18), 80);
  EXPECT_EQ(LoadLE16(sent.data() + 4 + 532), 248);
  std::vector<u8> expected = node.Record();
  StoreLE16(expected.data(), kNodeSetAll);
  expected[NodePortOffset(0) + kPortProtocol] = 10;
  EXPECT_EQ(std::vector<u8>(sent.begin() + 24, sent.begin() + 24 + 354), expected);
  // A poll follows the change.
  EXPECT_FALSE(node.Commands(kNodePoll).empty());
  // Speed 3 does not exist.
  MoveToField(11);
  node.commands.clear();
  Type("3");
  EXPECT_EQ(g_Messages.current, 140);
  ProcessUntil([&] { node.Serve(); return false; }, 100);
  EXPECT_TRUE(node.Commands(kNodeSetAll).empty());
  // Up from the first port row of the first node wraps to the last port row of the last.
  TapKey(kKeyUp);
  RunUntilIdle();
  EXPECT_EQ(SetupCursor.row, 0);
  EXPECT_EQ(SetupCursor.subCursor, 3);
  // Leaving sends command 102 to the changed node.
  node.commands.clear();
  TapKey("EXIT");
  RunUntilIdle();
  Serve(node, kNodeDone);
  EXPECT_FALSE(g_Discovery.changed[0]);
}

TEST_F(DiscoveryTest, FindOnEnterAndTheNameAsKept) {
  FakeNode node(test::TestDiscoveryPort());
  // A length byte far past the name: only the characters kept are shown.
  node.Record()[kNodeNameLengthField] = 200;
  std::memset(node.Record().data() + kNodeNameField, 'N', 31);
  OpenWithNode(node);
  EXPECT_EQ(ScreenRow(1, 4).substr(0, 25), std::string(22, 'N') + "Off");
  MoveToField(6);
  TapKey("ENTER");
  RunUntilIdle();
  Serve(node, kNodeFind);
  EXPECT_EQ(node.Commands(kNodeFind)[0].size(), 538u);
}

}  // namespace
}  // namespace zn
