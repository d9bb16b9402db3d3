#include <vector>

#include "core/show_memory.h"
#include "screens/screen_services.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class UsedChannelsTest : public test::ConsoleFixture {
 protected:
  // A list of exactly these 0-based indexes, added in the given order.
  static void ListOf(std::vector<u32> indexes) {
    Store32(kChannelCountOffset, 100);
    ResetUsedChannels();
    for (u32 i : indexes) AddUsedChannel(i);
  }
  static std::vector<u32> Listed() {
    return {UsedChannelList.index, UsedChannelList.index + UsedChannelList.count};
  }
};

TEST_F(UsedChannelsTest, BuildListsEveryChannelOfTheShowUpTo2000) {
  struct Case {
    u32 channelCount;
    u32 listed;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{120, 120}, Case{2000, 2000}, Case{2010, 2000},
                       Case{0xffffffff, 2000}}) {
    Store32(kChannelCountOffset, c.channelCount);
    BuildUsedChannelList();
    ASSERT_EQ(UsedChannelList.count, c.listed) << c.channelCount;
    for (u32 i = 0; i < c.listed; ++i) ASSERT_EQ(UsedChannelList.index[i], i);
  }
}

TEST_F(UsedChannelsTest, TheOnlyStoredChannelsOptionStillListsEveryChannel) {
  Store32(kChannelCountOffset, 40);
  Store8(0x35a4a, 1);
  BuildUsedChannelList();
  EXPECT_EQ(UsedChannelList.count, 40u);
}

TEST_F(UsedChannelsTest, AddKeepsTheListSortedWithoutDuplicatesAndInsideTheShow) {
  ListOf({9, 2, 5, 5, 2, 0, 100, 250});
  EXPECT_EQ(Listed(), (std::vector<u32>{0, 2, 5, 9}));
}

TEST_F(UsedChannelsTest, QueriesTakeAndGiveOneBasedChannelNumbers) {
  ListOf({2, 5, 9});  // channels 3, 6 and 10
  struct Case {
    u32 channel;
    u8 used, within;
    u32 next, prev;
  };
  const Case cases[] = {
      {1, 0, 1, 3, 10},     // below the first: prev wraps to the last
      {3, 1, 1, 6, 10},     // the first: prev wraps
      {4, 0, 1, 6, 3},      //
      {6, 1, 1, 10, 3},     //
      {7, 0, 1, 10, 6},     //
      {10, 1, 1, 3, 6},     // the last: next wraps to the first
      {11, 0, 0, 3, 10},    // beyond the list
      {2000, 0, 0, 3, 10},  //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUsedChannel(c.channel), c.used) << c.channel;
    EXPECT_EQ(IsWithinUsedChannels(c.channel, 7), c.within) << c.channel;
    EXPECT_EQ(NextUsedChannel(c.channel), c.next) << c.channel;
    EXPECT_EQ(PrevUsedChannel(c.channel), c.prev) << c.channel;
  }
  // Channel 0 is "none": the first and the last channel, and the caller's value.
  EXPECT_EQ(NextUsedChannel(0), 3u);
  EXPECT_EQ(PrevUsedChannel(0), 10u);
  EXPECT_EQ(IsUsedChannel(0), 0);
  EXPECT_EQ(IsUsedChannel(0, 1), 1);
  EXPECT_EQ(IsWithinUsedChannels(0, 7), 7);
}

TEST_F(UsedChannelsTest, OneChannelWrapsOntoItselfAndAnEmptyListGivesNothing) {
  ListOf({0});
  EXPECT_EQ(NextUsedChannel(1), 1u);
  EXPECT_EQ(PrevUsedChannel(1), 1u);
  EXPECT_EQ(NextUsedChannel(5), 1u);

  ListOf({});
  for (u32 channel : {0u, 1u, 50u}) {
    EXPECT_EQ(NextUsedChannel(channel), 0u);
    EXPECT_EQ(PrevUsedChannel(channel), 0u);
    EXPECT_EQ(IsUsedChannel(channel), 0);
  }
  EXPECT_EQ(IsWithinUsedChannels(1, 1), 0);
  EXPECT_EQ(IsWithinUsedChannels(0, 1), 1);
}

}  // namespace
}  // namespace zn
