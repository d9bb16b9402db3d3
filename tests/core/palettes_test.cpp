/*
 * Checks palettes on a 20-channel desk with four patched fixtures: storing, expanding, updating,
 * copying, moving, deleting, and resolving references to them. Levels written into a scratch image
 * become word lists on the heap, which the tests read back through handles kept in the palette
 * records. In the lists 0xFFFF ends the data, 0x8000 marks an entry whose second word is a palette
 * id, and in channel lists 0x4000 marks a range. Cues, groups, cue parts and scratch memories
 * carry such references, so a change to a palette can rewrite their lists too. Each step drains
 * the event queues before the change whose events it checks.
 */
#include "core/palettes.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/heap.h"
#include "core/look_layouts.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "engine/scratch.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;
using Words = std::vector<u16>;
constexpr u32 kHeap = kHeapControlOffset;
constexpr u32 kChannels = 20;

// Palette numbers count tenths: Pos(10) is POS 1 and Pos(15) is POS 1.5.
constexpr u16 Pos(u16 n) { return MakePaletteId(kPaletteFamilyPos, n); }
constexpr u16 Dim(u16 n) { return MakePaletteId(kPaletteFamilyDim, n); }
constexpr u16 Col(u16 n) { return MakePaletteId(kPaletteFamilyCol, n); }

struct Level {
  u32 index;  // channel, or attribute index (fixture or slot x 64 + attribute)
  u16 value;
  // A set flag makes the cell part of the palette even when its value is 0. Attribute 65 with
  // value 0 is stored as the pair 65, 0, while cells left cleared do not appear in the list.
  u16 flags = 1;
};

class PaletteTest : public ConsoleFixture {
 public:
  void SetUp() override {
    ConsoleFixture::SetUp();
    // Must match kChannels, because the attribute cells of an image follow directly after the
    // channel cells. With another count, Fill would put attributes where the palette code looks
    // for something else.
    Store32(kSettingChannelCount, kChannels);
    InitPalettes();
    InitCues(0);
    InitGroups(0);
    FixturePatchInfo.fixtureCount = 4;
    // Fixtures 0 and 1 get type slot 1, fixtures 2 and 3 slot 2. The COL checks depend on this
    // split.
    for (u32 f = 0; f < 4; ++f) Store8(FixturePatchEntry(f) + kFixturePatchSlot, f < 2 ? 1 : 2);
    // Drops the events raised by the set-up, so the first Drain in a test returns what the test
    // itself caused.
    Drain();
  }

  // Returns the distinct update codes, so how often or in which order an event was sent does not
  // matter to the comparisons.
  static std::set<u16> Drain() {
    std::set<u16> codes;
    Event e;
    while (TakeEvent(UpdateQueue, e)) codes.insert(e.code);
    // Emptied as well but not reported: its events play no part in the expected sets.
    while (TakeEvent(MemoryQueue, e)) {
    }
    return codes;
  }

  // An image with the given channel and attribute cells.
  struct Look {
    std::vector<Level> channels;
    std::vector<Level> attributes;
  };
  // Clears the image first, so cells that the look does not name have no flag and stay out of the
  // palette. A cell is two words, the level and then its flags. Attribute index 65 lands in cell
  // 20 + 65 = 85.
  void Fill(u32 image, const Look& look) {
    ClearLevelImage(image);
    for (const Level& l : look.channels) {
      Store16(CellAt(image, l.index), l.value);
      Store16(CellAt(image, l.index) + 2, l.flags);
    }
    for (const Level& l : look.attributes) {
      Store16(CellAt(image, kChannels + l.index), l.value);
      Store16(CellAt(image, kChannels + l.index) + 2, l.flags);
    }
  }
  // The image object ends with this function, so what later checks read comes from the palette's
  // own lists and not from the image.
  bool Store(u16 id, const Look& look) {
    ScratchLevelImage image;
    Fill(image.offset(), look);
    return StorePalette(id, image.offset());
  }
  bool Update(u16 id, const Look& look) {
    ScratchLevelImage image;
    Fill(image.offset(), look);
    return UpdatePalette(id, image.offset());
  }
  // Returns the raw words including the end mark, so a comparison also catches a missing
  // terminator or leftover words after a list has shrunk.
  static Words ListWords(BlockHandle h) {
    Words out;
    const LevelListRef list = ListOfHandle(h);
    for (u32 i = 0; i + 2 <= list.bytes; i += 2) out.push_back(Load16(list.offset + i));
    return out;
  }
  static Words ChannelWords(u16 id) {
    return ListWords(Load32(FindPalette(kFindExact, id) + kPaletteChannelListField));
  }
  static Words AttributeWords(u16 id) {
    return ListWords(Load32(FindPalette(kFindExact, id) + kPaletteAttributeListField));
  }
  // Builds a list word for word, with no check of its form; the caller must supply the 0xFFFF at
  // the end. The address is asked for again on each write instead of being kept.
  static BlockHandle NewList(const Words& words) {
    const BlockHandle h = HeapAlloc(kHeap, static_cast<u32>(words.size() * 2));
    for (std::size_t i = 0; i < words.size(); ++i) {
      Store16(BlockAddress(h) + static_cast<u32>(i * 2), words[i]);
    }
    return h;
  }
  // A cue or group record holding the given lists (as the stores will leave them).
  static void PutLook(u32 table, u16 number, u32 channelField, u32 attributeField,
                      const Words& channels, const Words& attributes) {
    // Both lists are allocated before the record is inserted, so no allocation falls between
    // getting the record's offset and writing the handles to it.
    const BlockHandle c = NewList(channels);
    const BlockHandle a = NewList(attributes);
    const u32 record = InsertRecord(table, number);
    ASSERT_NE(record, 0u);
    Store32(record + channelField, c);
    Store32(record + attributeField, a);
  }
  static void PutCue(u16 number, const Words& channels, const Words& attributes) {
    PutLook(kCueTableOffset, number, kCueChannelListField, kCueAttributeListField, channels,
            attributes);
  }
  static void PutGroup(u16 number, const Words& channels, const Words& attributes) {
    PutLook(kGroupTableOffset, number, kGroupChannelListField, kGroupAttributeListField,
            channels, attributes);
  }
  static Words CueChannels(u16 number) {
    return ListWords(Load32(FindRecord(kCueTableOffset, kFindExact, number) + kCueChannelListField));
  }
  static Words CueAttributes(u16 number) {
    return ListWords(
        Load32(FindRecord(kCueTableOffset, kFindExact, number) + kCueAttributeListField));
  }
  static Words GroupAttributes(u16 number) {
    return ListWords(
        Load32(FindRecord(kGroupTableOffset, kFindExact, number) + kGroupAttributeListField));
  }
  static Words GroupChannels(u16 number) {
    return ListWords(
        Load32(FindRecord(kGroupTableOffset, kFindExact, number) + kGroupChannelListField));
  }
  // Clears the whole field first, so a shorter text leaves no tail of an older one. The text must
  // not be longer than kPaletteTextSize, since the copy is not cut.
  static void SetText(u16 id, const char* text) {
    std::memset(ArenaPtr(FindPalette(kFindExact, id) + kPaletteTextField), 0, kPaletteTextSize);
    std::memcpy(ArenaPtr(FindPalette(kFindExact, id) + kPaletteTextField), text, std::strlen(text));
  }
  static std::string Text(u16 id) {
    const char* p = reinterpret_cast<const char*>(ArenaPtr(FindPalette(kFindExact, id) + kPaletteTextField));
    // A text may fill the field with no zero after it, so the length is bounded by the field size.
    return std::string(p, strnlen(p, kPaletteTextSize));
  }
  // Takes any id of the family, such as Dim(0). The keys come back without the family bits, so
  // Dim(30) is listed as 30, in table order.
  static std::vector<u16> Numbers(u16 family) {
    std::vector<u16> out;
    const u32 table = PaletteTable(family);
    for (u32 i = 0; i < TableCount(table); ++i) out.push_back(RecordKey(RecordAt(table, i)));
    return out;
  }
};

TEST_F(PaletteTest, StoreKeepsEachFamilysListsAndTellsTheScreens) {
  struct Case {
    const char* name;
    u16 id;
    Look look;
    Words channels;  // empty: no channel list
    Words attributes;
  };
  // The DIM case shows the range form: channels 0 to 2 all at 255 become 0x4000 | 0, 2, 255, and
  // the lone channel 7 stays a pair. The POS case drops its channel and attribute 4 * 64 + 1, as
  // fixtures 0 to 3 are patched. The COL case keeps slot 23 and drops 24 * 64, the first index
  // past the 24 slots.
  const std::vector<Case> cases = {
      {"DIM: channels and fixture attributes",
       Dim(10),
       {{{0, 255}, {1, 255}, {2, 255}, {7, 40}}, {{64 + 0, 300}, {64 + 1, 0}}},
       {0x4000, 2, 255, 7, 40, 0xFFFF},
       {64, 300, 65, 0, 0xFFFF}},
      {"POS: per fixture, over the patched fixtures only",
       Pos(15),
       {{{3, 99}}, {{1, 1000}, {3 * 64 + 63, 7}, {4 * 64 + 1, 5}}},
       {},
       {1, 1000, 3 * 64 + 63, 7, 0xFFFF}},
      {"COL: per type slot, over 24 slots",
       Col(20),
       {{}, {{1 * 64 + 2, 40000}, {23 * 64 + 63, 1}, {24 * 64, 9}}},
       {},
       {1 * 64 + 2, 40000, 23 * 64 + 63, 1, 0xFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so a nonzero value afterwards comes from this store and not from the
    // one before.
    Store8(kShowModifiedOffset, 0);
    ASSERT_TRUE(Store(c.id, c.look));
    EXPECT_TRUE(PaletteExists(c.id));
    EXPECT_EQ(PaletteCount(c.id), 1);
    EXPECT_EQ(Text(c.id), "");
    if (c.channels.empty()) {
      // A family without channels has handle 0 here, which differs from a list that holds just the
      // end mark.
      EXPECT_EQ(Load32(FindPalette(kFindExact, c.id) + kPaletteChannelListField), 0u);
    } else {
      EXPECT_EQ(ChannelWords(c.id), c.channels);
    }
    EXPECT_EQ(AttributeWords(c.id), c.attributes);
    EXPECT_EQ(Drain(), std::set<u16>{kPaletteUpdateEvent});
    EXPECT_NE(Load8(kShowModifiedOffset), 0);
  }
  // Channel 1 lies inside the stored range 0 to 2, so its level must be found without an entry of
  // its own. Channel 5 is not held and reads as 0.
  EXPECT_EQ(PaletteChannelLevel(Dim(10), 1), 255);
  EXPECT_EQ(PaletteChannelLevel(Dim(10), 5), 0);
  EXPECT_EQ(PaletteAttributeLevel(Dim(10), 64), 300);
  // By type: fixture 1 is of slot 1.
  EXPECT_EQ(PaletteAttributeLevel(Col(20), 1 * 64 + 2), 40000);
  EXPECT_EQ(PaletteAttributeLevel(Col(20), 2 * 64 + 2), 0);  // fixture 2 is slot 2
  EXPECT_FALSE(StorePalette(MakePaletteId(3, 10), 0));       // no such family
}

TEST_F(PaletteTest, APositionPaletteWithoutFixturesHoldsOnlyTheEndMark) {
  FixturePatchInfo.fixtureCount = 0;
  ASSERT_TRUE(Store(Pos(10), {{}, {{1, 500}}}));
  // The list block exists even with nothing to hold, unlike the zero channel handle of a POS
  // palette.
  EXPECT_EQ(AttributeWords(Pos(10)), Words{0xFFFF});
}

TEST_F(PaletteTest, ExpandGivesBackTheStoredCells) {
  ASSERT_TRUE(Store(Dim(10), {{{4, 77}, {5, 77}}, {{130, 9}}}));
  ScratchLevelImage image;
  // Cell 9 is not in the palette, so its 1 must be gone after the expansion.
  Store16(CellAt(image.offset(), 9), 1);  // cleared first
  ExpandPalette(FindPalette(kFindExact, Dim(10)), image.offset(), PaletteAttributeCount(Dim(10)));
  EXPECT_EQ(Load16(CellAt(image.offset(), 4)), 77);
  EXPECT_EQ(Load16(CellAt(image.offset(), 5) + 2), 1);
  EXPECT_EQ(Load16(CellAt(image.offset(), 9)), 0);
  // Attribute cells start after the 20 channels, so attribute 130 is read from cell 150.
  EXPECT_EQ(Load16(CellAt(image.offset(), kChannels + 130)), 9);
}

// Updating a DIM palette so that it no longer holds channel 5: a cue that referred to it
// for channel 5 now holds the old level; one that referred to it for channel 6 keeps the
// reference. Groups, cue parts and scratch memories are repaired the same way.
TEST_F(PaletteTest, UpdateRepairsReferencesToWhatThePaletteNoLongerHolds) {
  const u16 dim = Dim(10);
  ASSERT_TRUE(Store(dim, {{{5, 100}, {6, 150}}, {{64 + 3, 1234}, {64 + 4, 55}}}));
  SetText(dim, "Warm");
  // The cue refers to the palette for channels 5 and 6 and for attribute 67; the group refers to
  // it for channel 5 and attribute 68 and has a plain channel 9 at 30. The plain entry must come
  // through unchanged.
  PutCue(10, {0x8005, dim, 0x8006, dim, 0xFFFF}, {0x8000 | (64 + 3), dim, 0xFFFF});
  PutGroup(10, {0x8005, dim, 9, 30, 0xFFFF}, {0x8000 | (64 + 4), dim, 0xFFFF});
  // A part table on the cue and an occupied scratch memory.
  const BlockHandle partChannels = NewList({0x8005, dim, 0xFFFF});
  // Room for two entries: the single part, numbered 1, and the entry with kCuePartEnd that closes
  // the table. A walk over the parts needs that mark to stop.
  const BlockHandle parts = HeapAlloc(kHeap, 2 * kCuePartSize);
  Store16(BlockAddress(parts), 1);
  Store32(BlockAddress(parts) + kCuePartChannelListField, partChannels);
  Store16(BlockAddress(parts) + kCuePartSize, kCuePartEnd);
  Store32(FindRecord(kCueTableOffset, kFindExact, 10) + kCuePartTableField, parts);
  const u32 scratch = ScratchMemoryOffset(3);
  Store16(scratch + kScratchSourceField, 20010);
  Store32(scratch + kScratchChannelListField, NewList({0x8005, dim, 0x8006, dim, 0xFFFF}));
  // The set-up above includes a palette store, whose event would otherwise be mixed with those of
  // the update.
  Drain();

  // The new look drops channel 5 and attribute 67, changes channel 6 from 150 to 200 and attribute
  // 68 from 55 to 66.
  ASSERT_TRUE(Update(dim, {{{6, 200}}, {{64 + 4, 66}}}));
  EXPECT_EQ(Text(dim), "Warm");
  EXPECT_EQ(ChannelWords(dim), (Words{6, 200, 0xFFFF}));
  // Channel 5 loses its 0x8000 mark and takes 100, the level from before the update. Channel 6
  // stays a reference although its level changed, so the cue follows the palette to 200.
  EXPECT_EQ(CueChannels(10), (Words{5, 100, 0x8006, dim, 0xFFFF}));
  EXPECT_EQ(CueAttributes(10), (Words{64 + 3, 1234, 0xFFFF}));
  EXPECT_EQ(GroupChannels(10), (Words{5, 100, 9, 30, 0xFFFF}));
  EXPECT_EQ(GroupAttributes(10), (Words{0x8000 | (64 + 4), dim, 0xFFFF}));
  EXPECT_EQ(ListWords(partChannels), (Words{5, 100, 0xFFFF}));
  EXPECT_EQ(ListWords(Load32(scratch + kScratchChannelListField)), (Words{5, 100, 0x8006, dim, 0xFFFF}));
  // The repaired cue part and scratch memory add no further code to this queue.
  EXPECT_EQ(Drain(), (std::set<u16>{kPaletteUpdateEvent, kCueUpdateEvent, kGroupUpdateEvent}));
}

// A heap filled to the edge makes every multi-block store fail somewhere in the middle;
// each failure leaves the palettes exactly as they were.
TEST_F(PaletteTest, RunningOutOfMemoryLeavesThePalettesAsTheyWere) {
  ASSERT_TRUE(Store(Dim(10), {{{1, 10}}, {{5, 50}}}));
  ASSERT_TRUE(Store(Dim(20), {{{2, 20}}, {{6, 60}}}));
  SetText(Dim(10), "One");
  const Look look = {{{1, 11}, {2, 12}, {3, 13}, {8, 1}}, {{5, 51}, {6, 52}, {7, 53}}};
  struct Op {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so the fixture and the look are
    // handed in as arguments.
    bool (*run)(PaletteTest&, const Look&);
  };
  const std::vector<Op> ops = {
      {"store", [](PaletteTest& t, const Look& l) { return t.Store(Dim(30), l); }},
      {"update", [](PaletteTest& t, const Look& l) { return t.Update(Dim(10), l); }},
      {"copy onto a new number", [](PaletteTest&, const Look&) { return CopyPalette(Dim(10), Dim(40)); }},
      {"copy onto a stored one", [](PaletteTest&, const Look&) { return CopyPalette(Dim(10), Dim(20)); }},
  };
  // The operations share one show and build on each other: the update changes DIM 1 before the
  // copies read it, and the last copy replaces DIM 2.
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    bool failed = false;
    // Each round leaves the operation two bytes more than the last, which moves the point of
    // failure through its successive allocations. The first success ends the loop.
    for (u32 left = 0; left < 200; left += 2) {
      // Taken afresh in each round and before the filler, while there is still room and the
      // palettes are in the state the operation must give back.
      const std::vector<u16> numbers = Numbers(Dim(0));
      const Words c10 = ChannelWords(Dim(10));
      const Words a10 = AttributeWords(Dim(10));
      const Words c20 = ChannelWords(Dim(20));
      const BlockHandle filler =
          HeapAlloc(kHeap, HeapFreeRoom(kHeap) - kBlockHandleSize - left);
      ASSERT_NE(filler, 0u);
      const bool ok = op.run(*this, look);
      HeapFree(kHeap, filler);
      // Compacts until nothing more moves, so the next round measures its free room on a settled
      // heap and not on what a failed attempt left behind.
      while (CompactHeapOnce(kHeap)) {
      }
      if (ok) break;
      failed = true;
      EXPECT_EQ(Numbers(Dim(0)), numbers) << left;
      EXPECT_EQ(ChannelWords(Dim(10)), c10) << left;
      EXPECT_EQ(AttributeWords(Dim(10)), a10) << left;
      EXPECT_EQ(ChannelWords(Dim(20)), c20) << left;
      EXPECT_EQ(Text(Dim(10)), "One");
    }
    // Without at least one failing round, the comparisons above would not have run and the test
    // would prove nothing about failures.
    EXPECT_TRUE(failed);
  }
  EXPECT_TRUE(PaletteExists(Dim(30)));
  EXPECT_EQ(ChannelWords(Dim(10)), (Words{1, 11, 2, 12, 3, 13, 8, 1, 0xFFFF}));
  EXPECT_EQ(Text(Dim(20)), "One");  // the copy took the text
}

TEST_F(PaletteTest, DeletingARangeWhoseEndIsNotStoredFreesOnlyStoredPalettes) {
  for (u16 n : {10, 20, 30}) ASSERT_TRUE(Store(Dim(n), {{{n, 5}}, {}}));
  // The handles are saved now because the records of DIM 1 and DIM 2 are gone after the deletion,
  // and with them the way to their lists.
  const BlockHandle list10 = Load32(FindPalette(kFindExact, Dim(10)) + kPaletteChannelListField);
  const BlockHandle list20 = Load32(FindPalette(kFindExact, Dim(20)) + kPaletteChannelListField);
  const BlockHandle list30 = Load32(FindPalette(kFindExact, Dim(30)) + kPaletteChannelListField);
  PutCue(10, {0x8001, Dim(10), 0x8002, Dim(30), 0xFFFF}, {0xFFFF});
  Drain();
  // The end, 25, lies between the stored 20 and 30, so the range has to stop by number and not by
  // finding a record for its end.
  DeletePalettes(Dim(10), Dim(25));
  EXPECT_EQ(Numbers(Dim(0)), std::vector<u16>{30});
  EXPECT_FALSE(IsLiveBlock(kHeap, list10));
  EXPECT_FALSE(IsLiveBlock(kHeap, list20));
  EXPECT_TRUE(IsLiveBlock(kHeap, list30));
  // DIM 1 does not hold channel 1, so the resolved entry gets level 0. The reference to DIM 3
  // stays, as 30 is outside the range.
  EXPECT_EQ(CueChannels(10), (Words{1, 0, 0x8002, Dim(30), 0xFFFF}));
  EXPECT_EQ(Drain(), (std::set<u16>{kPaletteUpdateEvent, kCueUpdateEvent}));
}

TEST_F(PaletteTest, DeletingNumberZeroDeletesTheFamilyAndResolvesItsReferences) {
  ASSERT_TRUE(Store(Pos(10), {{}, {{64 + 0, 111}}}));
  ASSERT_TRUE(Store(Pos(20), {{}, {{64 + 1, 222}}}));
  ASSERT_TRUE(Store(Col(10), {{}, {{64 + 2, 333}}}));
  // References to two POS palettes and one COL palette in the same list show that resolving goes
  // by family as well as by number.
  PutGroup(10, {0xFFFF},
           {0x8000 | (64 + 0), Pos(10), 0x8000 | (64 + 1), Pos(20), 0x8000 | (64 + 2), Col(10), 0xFFFF});
  DeletePalettes(Pos(0), Pos(0));
  EXPECT_EQ(PaletteCount(Pos(0)), 0);
  EXPECT_EQ(PaletteCount(Col(0)), 1);
  // The POS entries take 111 and 222 from the palettes being deleted, so those levels must be read
  // before the lists are freed.
  EXPECT_EQ(GroupAttributes(10), (Words{64 + 0, 111, 64 + 1, 222, 0x8000 | (64 + 2), Col(10), 0xFFFF}));
}

// Moving POS 1 onto a stored POS 2 swaps their contents: references stay with the numbers,
// and where the swapped-in palette lacks an attribute the reference becomes the old value.
TEST_F(PaletteTest, MovingOntoAStoredPaletteSwapsAndRepairsReferences) {
  ASSERT_TRUE(Store(Pos(10), {{}, {{64 + 0, 1000}, {64 + 1, 1001}}}));
  ASSERT_TRUE(Store(Pos(20), {{}, {{64 + 0, 2000}}}));
  SetText(Pos(10), "A");
  SetText(Pos(20), "B");
  PutCue(10, {0xFFFF}, {0x8000 | (64 + 0), Pos(10), 0x8000 | (64 + 1), Pos(10), 0xFFFF});
  MovePalettes(Pos(10), Pos(10), Pos(20));
  EXPECT_EQ(Text(Pos(10)), "B");
  EXPECT_EQ(Text(Pos(20)), "A");
  EXPECT_EQ(AttributeWords(Pos(10)), (Words{64, 2000, 0xFFFF}));
  EXPECT_EQ(AttributeWords(Pos(20)), (Words{64, 1000, 65, 1001, 0xFFFF}));
  // Attribute 64 now gives 2000 through the same reference, while 65 is fixed at 1001 because the
  // swapped-in palette holds 64 alone.
  EXPECT_EQ(CueAttributes(10), (Words{0x8000 | 64, Pos(10), 65, 1001, 0xFFFF}));
}

TEST_F(PaletteTest, MovingOntoAFreeNumberRenumbersAndResolvesReferences) {
  ASSERT_TRUE(Store(Pos(10), {{}, {{64 + 0, 1000}}}));
  SetText(Pos(10), "A");
  PutCue(10, {0xFFFF}, {0x8000 | 64, Pos(10), 0xFFFF});
  MovePalettes(Pos(10), Pos(10), Pos(30));
  EXPECT_EQ(Numbers(Pos(0)), std::vector<u16>{30});
  EXPECT_EQ(Text(Pos(30)), "A");
  EXPECT_EQ(AttributeWords(Pos(30)), (Words{64, 1000, 0xFFFF}));
  // References do not follow a palette to its new number: nothing is left at 10, so the entry
  // takes the old level 1000 and does not point to 30.
  EXPECT_EQ(CueAttributes(10), (Words{64, 1000, 0xFFFF}));
}

TEST_F(PaletteTest, CopyRangeStopsAtTheTopNumber) {
  for (u16 n : {950, 955, 960}) ASSERT_TRUE(Store(Col(n), {{}, {{64 + 1, n}}}));
  SetText(Col(955), "Deep");
  // The shift is 990 - 950 = 40, so 950 goes to 990 and 955 to 995. 960 would become 1000, above
  // the top number 999, and is left out.
  ASSERT_TRUE(CopyPaletteRange(Col(950), Col(999), Col(990)));
  EXPECT_EQ(Numbers(Col(0)), (std::vector<u16>{950, 955, 960, 990, 995}));
  EXPECT_EQ(AttributeWords(Col(995)), (Words{65, 955, 0xFFFF}));
  EXPECT_EQ(Text(Col(995)), "Deep");
}

TEST_F(PaletteTest, ReferenceQueries) {
  // A range takes three words, here channels 0 to 3 at level 9. A reader stepping by pairs would
  // take the 9 as an index and miss the reference that follows.
  const BlockHandle ranged = NewList({0x4000, 3, 9, 0x8005, Dim(10), 0xFFFF});
  // In a plain list each entry is a pair, so 0x7FFF is an index despite its 0x4000 bit. Read as a
  // range it would swallow 0x8002 as a level and hide the reference.
  const BlockHandle plain = NewList({0x7FFF, 5, 0x8002, Pos(20), 0xFFFF});
  EXPECT_TRUE(ListRefersToPalette(ranged, Dim(10)));
  // Id 0 asks for a reference to any palette.
  EXPECT_TRUE(ListRefersToPalette(ranged, 0));
  EXPECT_FALSE(ListRefersToPalette(ranged, Dim(20)));
  EXPECT_FALSE(ListRefersToPalette(0, 0));
  EXPECT_TRUE(PlainListRefersToPalette(plain, Pos(20)));
  EXPECT_FALSE(PlainListRefersToPalette(plain, Pos(10)));
  // Resolving another family changes nothing.
  EXPECT_FALSE(ResolvePaletteAttributeRefs(plain, Col(0), Col(0)));
  EXPECT_TRUE(ResolvePaletteAttributeRefs(plain, Pos(10), Pos(20)));
  // No palette is stored in this test, so the reference to POS 2 resolves to level 0, and the pair
  // before it stays as it was.
  EXPECT_EQ(ListWords(plain), (Words{0x7FFF, 5, 2, 0, 0xFFFF}));
}

}  // namespace
}  // namespace zn
