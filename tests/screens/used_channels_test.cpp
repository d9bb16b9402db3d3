#include <vector>

#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/heap.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/masters.h"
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

// A heap block holding the words.
BlockHandle Block(std::vector<u16> words) {
  const BlockHandle h = HeapAlloc(kHeapControlOffset, static_cast<u32>(2 * words.size()));
  for (u32 i = 0; i < words.size(); ++i) Store16(BlockAddress(h) + 2 * i, words[i]);
  return h;
}

TEST_F(UsedChannelsTest, TheOnlyStoredChannelsOptionListsWhatStoredObjectsUse) {
  StartConsole();
  RunUntilIdle();
  Store32(kChannelCountOffset, 100);
  Store8(kSettingOnlyStoredChannels, 1);
  // A cue with the run 10..15 and channel 30; a group with channel 12 again and a shape on
  // channel 50 (and one on a fixture, which adds nothing).
  u32 cue = InsertRecord(kCueTableOffset, 10);
  const BlockHandle cueList = Block({10 | 0x4000, 15, 255, 30, 128, 0xFFFF});
  cue = FindRecord(kCueTableOffset, kFindExact, 10);
  Store32(cue + kCueChannelListField, cueList);
  u32 group = InsertRecord(kGroupTableOffset, 10);
  const BlockHandle groupList = Block({12, 200, 0xFFFF});
  const BlockHandle shapes = Block({1, 2, 0x8000 | 50, 7, 0});
  group = FindRecord(kGroupTableOffset, kFindExact, 10);
  Store32(group + kGroupChannelListField, groupList);
  Store32(group + kGroupShapeListField, shapes);
  // An effect stepping channels 5 and 99 (1-based), a page entry and a master on channels
  // 7 and 20 (in tenths).
  u32 effect = InsertRecord(kEffectTableOffset, 10);
  const BlockHandle steps = Block({5, 99, 0xFFFF});
  effect = FindRecord(kEffectTableOffset, kFindExact, 10);
  Store16(effect + kEffectModeField, kEffectOnChannels);
  Store32(effect + kEffectStepsField, steps);
  const u32 page = InsertRecord(kPageTableOffset, 10);
  Store8(page + kPageMastersField + kPageEntryKindField, 1);
  Store16(page + kPageMastersField + kPageEntryNumberField, 70);
  Store8(MasterOffset(3) + kMasterKindField, 1);
  Store16(MasterOffset(3) + kMasterNumberField, 200);

  BuildUsedChannelList();
  EXPECT_EQ(Listed(), (std::vector<u32>{4, 6, 10, 11, 12, 13, 14, 15, 19, 30, 50, 98}));
}

TEST_F(UsedChannelsTest, ADamagedRunStopsAtTheChannelCount) {
  StartConsole();
  RunUntilIdle();
  Store32(kChannelCountOffset, 40);
  Store8(kSettingOnlyStoredChannels, 1);
  InsertRecord(kCueTableOffset, 10);
  const BlockHandle list = Block({30 | 0x4000, 0x3FFF, 255});  // no end mark, a run past the show
  Store32(FindRecord(kCueTableOffset, kFindExact, 10) + kCueChannelListField, list);
  BuildUsedChannelList();
  EXPECT_EQ(UsedChannelList.count, 10u);
  EXPECT_EQ(UsedChannelList.index[9], 39u);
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
