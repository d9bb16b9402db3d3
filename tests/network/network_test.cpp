#include "network/network.h"

#include <vector>

#include "core/events.h"
#include "net_test_support.h"

namespace zn {
namespace {

class NetworkTest : public test::ConsoleFixture {
 protected:
  static std::vector<Event> TakeInput() { return test::TakeInputEvents(); }
};

TEST_F(NetworkTest, PanelEventsArePostedOnTheInputQueueInTheAskedForm) {
  // Keys are posted one by one: a press and a release must both arrive.
  PostPanelEvent(0x0141, 1, 0);
  PostPanelEvent(0x0141, 0, 0);
  // Fader moves replace a pending move of the same fader: only the latest level counts.
  PostPanelEvent(0x0403, 10, 1);
  PostPanelEvent(0x0403, 90, 1);
  PostPanelEvent(0x0404, 7, 1);

  const std::vector<Event> events = TakeInput();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].code, 0x0141);
  EXPECT_EQ(events[0].value, 1);
  EXPECT_EQ(events[1].code, 0x0141);
  EXPECT_EQ(events[1].value, 0);
  EXPECT_EQ(events[2].code, 0x0403);
  EXPECT_EQ(events[2].value, 90);
  EXPECT_EQ(events[3].code, 0x0404);
  EXPECT_EQ(events[3].value, 7);
}

TEST_F(NetworkTest, WithTheNetworkOffTheConsoleIsInNoSessionAndItsSessionIsComplete) {
  NetworkRole = 3;
  RestartNetwork(kNetworkShowContinues);
  EXPECT_EQ(NetworkRole.load(), 5);
  EXPECT_FALSE(g_Network.on);
  EXPECT_EQ(CheckSessionMembersOnline(), 1);
  // Polling and the per-tick duties send nothing and post nothing.
  NetworkTick();
  AnnounceTick();
  PollNodes();
  ProcessNetworkInput();
  EXPECT_TRUE(TakeInput().empty());
}

}  // namespace
}  // namespace zn
