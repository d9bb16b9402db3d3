/*
 * Stores, updates, copies, moves, merges and deletes groups and reads the results back from the
 * show memory. A test lists cells as Level values, Fill writes them into a scratch image, and the
 * group functions turn that image into a record with handles to separate channel, attribute and
 * shape lists on the heap. The helpers find the record again by its number for each look, and
 * Drain tells which update events were raised. With ten channels set up, image cells 0 to 9 are
 * channels and cell 10 + n is attribute n.
 */
#include "core/groups.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/heap.h"
#include "core/level_lists.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"

namespace zn {
namespace {

using test::ConsoleFixture;
using Words = std::vector<u16>;
constexpr u32 kHeap = kHeapControlOffset;
constexpr u32 kChannels = 10;

struct Level {
  u32 cell;  // image cell
  u16 value;
  u16 flags;
};

class GroupTest : public ConsoleFixture {
 public:
  void SetUp() override {
    ConsoleFixture::SetUp();
    Store32(kSettingChannelCount, kChannels);
    InitGroups(0);
    FixturePatchInfo.fixtureCount = 2;
    // Events raised by the set-up are thrown away, so that a test sees just its own.
    Drain();
  }
  static std::set<u16> Drain() {
    // A set drops repeats: the tests check which events were raised, not how often. Codes from the
    // memory queue are emptied out but not returned.
    std::set<u16> codes;
    Event e;
    while (TakeEvent(UpdateQueue, e)) codes.insert(e.code);
    while (TakeEvent(MemoryQueue, e)) {
    }
    return codes;
  }
  static void Fill(u32 image, const std::vector<Level>& cells) {
    // Clearing first makes cells that are not listed empty, whatever the image held before.
    ClearLevelImage(image);
    for (const Level& l : cells) {
      Store16(CellAt(image, l.cell), l.value);
      Store16(CellAt(image, l.cell) + 2, l.flags);
    }
  }
  static bool Store(u16 number, const std::vector<Level>& cells, u8 timing = 0) {
    // The image lasts only for this call, so what the tests read afterwards has to come from the
    // group's own lists.
    ScratchLevelImage image;
    Fill(image.offset(), cells);
    return StoreGroup(number, image.offset(), timing);
  }
  static bool Update(u16 number, const std::vector<Level>& cells, u16 timing) {
    ScratchLevelImage image;
    Fill(image.offset(), cells);
    return UpdateGroup(number, image.offset(), timing);
  }
  static Words ListWords(BlockHandle h) {
    Words out;
    const LevelListRef list = ListOfHandle(h);
    // The closing 0xFFFF is part of the result, so the expected lists must name it too.
    for (u32 i = 0; i + 2 <= list.bytes; i += 2) out.push_back(Load16(list.offset + i));
    return out;
  }
  static Words Channels(u16 n) { return ListWords(Load32(FindGroup(n) + kGroupChannelListField)); }
  static Words Attributes(u16 n) {
    return ListWords(Load32(FindGroup(n) + kGroupAttributeListField));
  }
  // The numbers come in table order and are not sorted here, so comparing them also checks that
  // the table stays in ascending order.
  static std::vector<u16> Numbers() {
    std::vector<u16> out;
    for (u32 i = 0; i < TableCount(kGroupTableOffset); ++i) {
      out.push_back(RecordKey(RecordAt(kGroupTableOffset, i)));
    }
    return out;
  }
  static void SetText(u16 n, const char* text) {
    // The whole field is cleared first, so a shorter text leaves no tail of a longer one. The text
    // must not be longer than the field.
    std::memset(ArenaPtr(FindGroup(n) + kGroupTextField), 0, kGroupTextSize);
    std::memcpy(ArenaPtr(FindGroup(n) + kGroupTextField), text, std::strlen(text));
  }
  static std::string Text(u16 n) {
    const char* p = reinterpret_cast<const char*>(ArenaPtr(FindGroup(n) + kGroupTextField));
    // The length is bounded because a text that fills the field has no closing zero.
    return std::string(p, strnlen(p, kGroupTextSize));
  }
  // A shape list of shapes with the given layer counts (one target word each).
  static BlockHandle ShapeList(const std::vector<u16>& layers) {
    u32 bytes = 2;
    for (u16 l : layers) bytes += 2 + 2 + 2 + l * kShapeLayerSize;
    const BlockHandle h = HeapAlloc(kHeap, bytes);
    u32 at = BlockAddress(h);
    Store16(at, static_cast<u16>(layers.size()));
    at += 2;
    // Marks make each layer recognisable after a copy. For layer counts 2 and 1 the first shape
    // has target 1 and layers 1 and 2, the second target 3 and layer 3.
    u16 mark = 1;
    for (u16 l : layers) {
      Store16(at, 1);
      Store16(at + 2, mark);
      Store16(at + 4, l);
      for (u32 i = 0; i < l; ++i) Store16(at + 6 + i * kShapeLayerSize, mark++);
      at += 6 + l * kShapeLayerSize;
    }
    return h;
  }
};

TEST_F(GroupTest, StoreDropsPartNumbersAndExpandGivesFlagsOne) {
  // The high byte of the flags holds the part number. Cells 0 and 1 differ in it but share the
  // value 255, and since it is dropped they can be joined in one run.
  ASSERT_TRUE(Store(10, {{0, 255, 0x0101}, {1, 255, 0x0201}, {3, 9, 0x0001},
                         {kChannels + 65, 500, 0x0301}},
                    4));
  EXPECT_EQ(Drain(), std::set<u16>{kGroupUpdateEvent});
  EXPECT_NE(Load8(kShowModifiedOffset), 0);
  // The bit 0x4000 on channel 0 opens a run that ends at the next word, so channels 0 to 1 stand
  // at 255. Channel 3 at 9 follows as a single entry, then the end mark.
  EXPECT_EQ(Channels(10), (Words{0x4000, 1, 255, 3, 9, 0xFFFF}));
  EXPECT_EQ(Attributes(10), (Words{65, 500, 0xFFFF}));
  EXPECT_EQ(Load8(FindGroup(10) + kGroupTimingField), 4);
  EXPECT_EQ(Load32(FindGroup(10) + kGroupShapeListField), 0u);
  ScratchLevelImage image;
  ExpandGroup(FindGroup(10), image.offset());
  for (u32 cell : {0u, 1u, 3u, kChannels + 65}) {
    EXPECT_EQ(Load16(CellAt(image.offset(), cell) + 2), 1) << cell;
  }
  EXPECT_EQ(Load16(CellAt(image.offset(), kChannels + 65)), 500);
  EXPECT_EQ(Load16(CellAt(image.offset(), 2) + 2), 0);
}

// Shapes beyond 30 layers are cut with five error beeps: the shape that crosses 30 keeps
// what fits, later shapes go.
TEST_F(GroupTest, StoredShapeListsKeepAtMostThirtyLayers) {
  struct Case {
    std::vector<u16> layers;
    u16 shapesKept;
    u32 layersKept;
    bool beeps;
  };
  // In the second case 10 + 15 leaves room for 5 layers, so the third shape keeps 5 of its 10 and
  // the fourth is dropped: three shapes with 30 layers.
  const std::vector<Case> cases = {
      {{10, 20}, 2, 30, false},
      {{10, 15, 10, 4}, 3, 30, true},
      {{30, 1}, 1, 30, true},
      {{40}, 1, 30, true},
      {{1}, 1, 1, false},
  };
  u16 number = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layers.size());
    ScratchLevelImage image;
    Fill(image.offset(), {{0, 1, 1}});
    const BlockHandle shapes = ShapeList(c.layers);
    Store32(image.offset() + kImageShapeListField, shapes);
    // Beeps left over from the case before would make the last check pass or fail wrongly.
    StopBeeps();
    ASSERT_TRUE(StoreGroup(number, image.offset(), 0));
    const BlockHandle stored = Load32(FindGroup(number) + kGroupShapeListField);
    ASSERT_NE(stored, 0u);
    // The group must own a copy of the list. The block also has to be exactly as large as the
    // shortened list, with no room left over from the cut layers.
    EXPECT_NE(stored, shapes);
    EXPECT_EQ(Load16(BlockAddress(stored)), c.shapesKept);
    EXPECT_EQ(ShapeListLayers(stored), c.layersKept);
    EXPECT_EQ(BlockSize(stored), ShapeListBytes(stored));
    // Right after the call a beep may already be sounding or still be waiting, so either one
    // counts.
    EXPECT_EQ(g_Beeper.beepsLeft != 0 || IsBeepToneOn(), c.beeps);
    number += 10;
  }
}

TEST_F(GroupTest, UpdateKeepsTextAndTimesAndTakesANewTimingByte) {
  ASSERT_TRUE(Store(10, {{0, 10, 1}}, 3));
  SetText(10, "Front");
  Store16(FindGroup(10) + kGroupInTimeField, 55);
  Drain();
  ASSERT_TRUE(Update(10, {{1, 20, 1}}, kKeepTiming));
  EXPECT_EQ(Load8(FindGroup(10) + kGroupTimingField), 3);
  ASSERT_TRUE(Update(10, {{2, 30, 1}}, 5));
  EXPECT_EQ(Text(10), "Front");
  EXPECT_EQ(Load16(FindGroup(10) + kGroupInTimeField), 55);
  EXPECT_EQ(Load8(FindGroup(10) + kGroupTimingField), 5);
  // An update replaces the levels as a whole: channels 0 and 1 from the earlier calls are gone,
  // while text and times stay.
  EXPECT_EQ(Channels(10), (Words{2, 30, 0xFFFF}));
  EXPECT_EQ(Drain(), std::set<u16>{kGroupUpdateEvent});
  // Updating a number that is not stored fails and does not create the group.
  EXPECT_FALSE(Update(20, {{2, 30, 1}}, 5));
}

// A heap filled to the edge makes store, update and copy fail at every step in turn; each
// failure leaves the groups as they were.
TEST_F(GroupTest, RunningOutOfMemoryLeavesTheGroupsAsTheyWere) {
  ASSERT_TRUE(Store(10, {{0, 10, 1}, {kChannels + 1, 7, 1}}));
  ASSERT_TRUE(Store(20, {{1, 20, 1}}));
  SetText(10, "One");
  struct Op {
    const char* name;
    bool (*run)();
  };
  const std::vector<Op> ops = {
      {"store", [] { return Store(30, {{0, 1, 1}, {2, 3, 1}, {kChannels + 3, 9, 1}}); }},
      {"update", [] { return Update(10, {{0, 1, 1}, {2, 3, 1}, {kChannels + 3, 9, 1}}, 2); }},
      {"copy onto a new number", [] { return CopyGroup(10, 40); }},
      {"copy onto a stored one", [] { return CopyGroup(10, 20); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    bool failed = false;
    // The free room grows by two bytes a round, so the failure moves from the first allocation of
    // the operation to the later ones until it succeeds.
    for (u32 left = 0; left < 200; left += 2) {
      const std::vector<u16> numbers = Numbers();
      const Words c10 = Channels(10);
      const Words a10 = Attributes(10);
      const Words c20 = Channels(20);
      // The filler also needs room for its own handle, which is taken off so that just the wanted
      // number of bytes stays free.
      const BlockHandle filler = HeapAlloc(kHeap, HeapFreeRoom(kHeap) - kBlockHandleSize - left);
      ASSERT_NE(filler, 0u);
      const bool ok = op.run();
      HeapFree(kHeap, filler);
      // Compacting to the end brings the free room back into one piece. It is done before leaving
      // the loop as well, so the next operation starts from the same condition.
      while (CompactHeapOnce(kHeap)) {
      }
      if (ok) break;
      failed = true;
      EXPECT_EQ(Numbers(), numbers) << left;
      EXPECT_EQ(Channels(10), c10) << left;
      EXPECT_EQ(Attributes(10), a10) << left;
      EXPECT_EQ(Channels(20), c20) << left;
    }
    // Without at least one failure the round would have shown nothing about restoring the groups.
    EXPECT_TRUE(failed);
  }
  // An operation that never succeeded within the rounds shows up here, as its group would be
  // missing.
  EXPECT_EQ(Numbers(), (std::vector<u16>{10, 20, 30, 40}));
  EXPECT_EQ(Text(20), "One");
  EXPECT_EQ(Channels(20), Channels(10));
}

TEST_F(GroupTest, DeleteFreesOnlyStoredGroupsOfTheRange) {
  for (u16 n : {10, 20, 30}) ASSERT_TRUE(Store(n, {{0, static_cast<u16>(n), 1}}));
  // The handles are read before the deletion, since afterwards group 10 can no longer be found by
  // its number.
  const BlockHandle l10 = Load32(FindGroup(10) + kGroupChannelListField);
  const BlockHandle l30 = Load32(FindGroup(30) + kGroupChannelListField);
  Drain();
  DeleteGroups(5, 25);
  EXPECT_EQ(Numbers(), std::vector<u16>{30});
  EXPECT_FALSE(IsLiveBlock(kHeap, l10));
  EXPECT_TRUE(IsLiveBlock(kHeap, l30));
  EXPECT_EQ(Drain(), std::set<u16>{kGroupUpdateEvent});
  // A range of 0 to 0 means all groups, so group 30 goes although its number lies outside.
  DeleteGroups(0, 0);
  EXPECT_TRUE(Numbers().empty());
}

TEST_F(GroupTest, MoveSwapsWithAStoredTargetAndRenumbersOtherwise) {
  ASSERT_TRUE(Store(10, {{0, 1, 1}}, 1));
  ASSERT_TRUE(Store(20, {{0, 2, 1}}, 2));
  SetText(10, "A");
  SetText(20, "B");
  MoveGroups(10, 10, 20);
  EXPECT_EQ(Text(10), "B");
  EXPECT_EQ(Channels(10), (Words{0, 2, 0xFFFF}));
  EXPECT_EQ(Load8(FindGroup(20) + kGroupTimingField), 1);
  EXPECT_EQ(Channels(20), (Words{0, 1, 0xFFFF}));
  // Targets 50 and 60 are free, so the groups are renumbered and keep their distance: 10 becomes
  // 50 and 20 becomes 60. Because of the swap before, 50 now carries the text B.
  MoveGroups(10, 20, 50);
  EXPECT_EQ(Numbers(), (std::vector<u16>{50, 60}));
  EXPECT_EQ(Text(50), "B");
  EXPECT_EQ(Channels(60), (Words{0, 1, 0xFFFF}));
}

TEST_F(GroupTest, CopyRangeCopiesContentsTextAndTimes) {
  ASSERT_TRUE(Store(10, {{4, 44, 1}}, 6));
  SetText(10, "Wash");
  Store16(FindGroup(10) + kGroupOutTimeField, 12);
  ASSERT_TRUE(Store(15, {{5, 55, 1}}));
  // Group 15 lies 5 above the start of the range and lands at 105. Numbers without a group are
  // passed over.
  ASSERT_TRUE(CopyGroupRange(10, 19, 100));
  EXPECT_EQ(Numbers(), (std::vector<u16>{10, 15, 100, 105}));
  EXPECT_EQ(Text(100), "Wash");
  EXPECT_EQ(Load16(FindGroup(100) + kGroupOutTimeField), 12);
  EXPECT_EQ(Load8(FindGroup(100) + kGroupTimingField), 6);
  EXPECT_EQ(Channels(105), (Words{5, 55, 0xFFFF}));
}


TEST_F(GroupTest, MergeIntoGroupCarriesTheEditThroughTheRange) {
  ASSERT_TRUE(Store(10, {{0, 100, 1}}));
  ASSERT_TRUE(Store(20, {{0, 100, 1}, {1, 5, 1}}));
  ASSERT_TRUE(Store(30, {{2, 7, 1}}));
  ScratchLevelImage edit;
  Fill(edit.offset(), {{0, 150, 1}});
  // The edit takes channel 0 of group 10 from 100 to 150, and group 20, which also starts at 100,
  // follows to the same value. Its channel 1 is not in the edit and stays at 5.
  ASSERT_TRUE(MergeIntoGroup(10, 30, edit.offset(), kMergeRelative | kMergeAddMissing));
  EXPECT_EQ(Channels(10), (Words{0, 150, 0xFFFF}));
  EXPECT_EQ(Channels(20), (Words{0, 150, 1, 5, 0xFFFF}));
  EXPECT_EQ(Channels(30), (Words{0, 150, 2, 7, 0xFFFF}));  // added: relative and rising
}


TEST_F(GroupTest, ModifyReplacesEditedCellsAndKeepsTheRest) {
  ASSERT_TRUE(Store(10, {{0, 10, 1}, {1, 20, 1}}, 2));
  ScratchLevelImage edits;
  // Channel 1 replaces a stored level, while attribute 2 was not in the group and has to be added.
  // The part number in the flags must not matter.
  Fill(edits.offset(), {{1, 99, 0x0301}, {kChannels + 2, 5000, 1}});
  ASSERT_TRUE(ModifyGroup(10, 100, edits.offset()));
  EXPECT_EQ(Channels(10), (Words{0, 10, 1, 99, 0xFFFF}));
  EXPECT_EQ(Attributes(10), (Words{2, 5000, 0xFFFF}));
  EXPECT_EQ(Load8(FindGroup(10) + kGroupTimingField), 2);
  EXPECT_FALSE(ModifyGroup(20, 100, edits.offset()));
}

// A group expanded with a shape buffer keeps a copy of its shapes that outlives the
// group's update and deletion; expanded without one it names the stored list.
TEST_F(GroupTest, AnImageExpandedWithABufferKeepsTheGroupsShapes) {
  ScratchLevelImage image;
  Fill(image.offset(), {{0, 1, 1}});
  const BlockHandle shapes = ShapeList({2, 1});
  Store32(image.offset() + kImageShapeListField, shapes);
  ASSERT_TRUE(StoreGroup(10, image.offset(), 0));
  // The source list is freed at once, so the group can only go on with its own copy.
  HeapFree(kHeapControlOffset, shapes);
  const BlockHandle stored = Load32(FindGroup(10) + kGroupShapeListField);
  const u32 bytes = ShapeListBytes(stored);
  ASSERT_NE(bytes, 0u);
  std::vector<u8> before(ArenaPtr(BlockAddress(stored)), ArenaPtr(BlockAddress(stored)) + bytes);

  ScratchLevelImage kept;
  ScratchShapeBuffer buffer;
  ASSERT_TRUE(kept && buffer);
  ExpandGroup(FindGroup(10), kShapeBufferBytes, kept.offset(), buffer.offset());
  // Without a buffer the image gets just the handle of the stored list, which is valid only as
  // long as the group keeps it.
  ExpandGroup(FindGroup(10), image.offset());
  EXPECT_EQ(Load32(image.offset() + kImageShapeListField), stored);
  ASSERT_TRUE(Update(10, {{0, 5, 1}}, kKeepTiming));
  DeleteGroups(10, 10);
  EXPECT_FALSE(IsLiveBlock(kHeapControlOffset, stored));
  const BlockHandle other = HeapAlloc(kHeapControlOffset, bytes);
  // A new block of the same size is filled with a pattern, so that an image still reading from the
  // freed heap memory would show changed bytes.
  std::memset(ArenaPtr(BlockAddress(other)), 0xEE, bytes);
  const LevelListRef copy = ImageShapeList(kept.offset());
  ASSERT_EQ(copy.offset, buffer.offset());
  EXPECT_EQ(std::vector<u8>(ArenaPtr(copy.offset), ArenaPtr(copy.offset) + bytes), before);
  // Too small a room loads nothing.
  std::memcpy(ArenaPtr(BlockAddress(other)), before.data(), bytes);
  // The room given is one byte less than the list needs. The load must fail as a whole and leave a
  // shape count of zero, not a partly copied list.
  EXPECT_FALSE(LoadShapeListIntoImage(kept.offset(), bytes - 1, other, buffer.offset()));
  EXPECT_EQ(Load16(buffer.offset()), 0);
  HeapFree(kHeapControlOffset, other);
}

}  // namespace
}  // namespace zn
