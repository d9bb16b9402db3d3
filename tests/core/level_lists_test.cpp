/*
 * Checks the word lists that store levels compactly: packing them from a level image, expanding
 * them back, looking up single entries, and merging or fading them into the mix buffer.
 * LevelListTest holds one image per test and puts hand-written lists into heap blocks, so data
 * runs from cells to words and back, and each end can be compared exactly. MixTest adds the mix
 * buffer, where each cell pairs a level with the owner that set it. Image, heap, settings and mix
 * all live in the shared arena, so the channel count stored during SetUp decides which cells count
 * as channels, and loops over cases must clear what the previous case wrote.
 */
#include "core/level_lists.h"

#include <algorithm>
#include <random>
#include <vector>

#include "core/fixture_patch.h"
#include "core/heap.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "support/console_fixture.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::ConsoleFixture;
using Words = std::vector<u16>;

// One image cell with its position. In the arena a cell is two words, value then flags; the index
// is carried along only so that whole cells can be listed and compared.
struct Cell {
  u32 index;
  u16 value;
  u16 flags;
};

class LevelListTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    // With 100 channels, indexes 0 to 99 are channel cells. The mix tests rely on it: cells 150
    // and 151 serve as fixture intensities there, and channel 200 must be ignored.
    Store32(kSettingChannelCount, 100);
    // The image stays taken for the whole test, so the pool test has to count it as one of the
    // images in use.
    image_ = AcquireLevelImage();
    ASSERT_NE(image_, 0u);
  }
  void TearDown() override {
    ReleaseLevelImage(image_);
    ConsoleFixture::TearDown();
  }
  // The cells begin kImageCellsField bytes into the image, so the list functions get this address
  // and not image_ itself.
  u32 Cells() const { return image_ + kImageCellsField; }
  // Writes only the listed cells. A loop that reuses the image must clear it first, or cells of
  // the previous case stay set.
  void SetCells(const std::vector<Cell>& cells) {
    for (const Cell& c : cells) {
      Store16(CellAt(Cells(), c.index), c.value);
      Store16(CellAt(Cells(), c.index) + 2, c.flags);
    }
  }
  Cell CellOf(u32 base, u32 index) const {
    return {index, Load16(CellAt(base, index)), Load16(CellAt(base, index) + 2)};
  }
  // A list in a heap block sized exactly for its words.
  LevelListRef List(const Words& words) {
    // The block has no spare bytes, so a list written without an end mark ends exactly where its
    // block does. The expansion cases depend on that.
    const BlockHandle h = HeapAlloc(kHeapControlOffset, static_cast<u32>(words.size() * 2));
    EXPECT_NE(h, 0u);
    for (std::size_t i = 0; i < words.size(); ++i) {
      Store16(BlockAddress(h) + static_cast<u32>(i * 2), words[i]);
    }
    handles_.push_back(h);
    // The returned reference holds an arena address, not the handle. An allocation that has to
    // close holes can move the block, so use the reference before allocating much more.
    return ListOfHandle(h);
  }
  BlockHandle LastHandle() const { return handles_.back(); }
  static Words Read(u32 at, u32 bytes) {
    Words out;
    for (u32 i = 0; i < bytes; i += 2) out.push_back(Load16(at + i));
    return out;
  }

  u32 image_ = 0;
  std::vector<BlockHandle> handles_;
};

bool operator==(const Cell& a, const Cell& b) {
  return a.index == b.index && a.value == b.value && a.flags == b.flags;
}
// Lets a failed comparison print the cell. The flags are in hex because their bits matter, and
// std::dec restores the stream for the numbers printed after them.
std::ostream& operator<<(std::ostream& os, const Cell& c) {
  return os << "{" << c.index << ", " << c.value << ", 0x" << std::hex << c.flags << std::dec
            << "}";
}

struct PackCase {
  const char* name;
  std::vector<Cell> cells;
  // Exclusive limit on the cell index: with a count of 3, cells 0 to 2 are packed and cell 3 is
  // not.
  u32 count;
  // Compared with the part bits in the flags' high byte: 0x0100 takes cells flagged 0x0101 but not
  // 0x0201. A filter of 0 selects part 0 alone; taking cells of every part needs kAllParts.
  u16 filter;
  Words ranged;
  Words plain;
};

// The cells of one case, packed both ways, give exactly the listed words; the sizes agree
// with what the packing writes.
TEST_F(LevelListTest, PackingWritesTheListedWords) {
  const u16 half = 128;
  const u16 dimRef = 0x7014;  // DIM 2.0
  // A single entry is index and value; a ranged run is 0x4000 | first, last, level; a palette
  // reference sets 0x8000 on its index; 0xFFFF ends the list. So indexes 0 to 4 at 128 pack as
  // 0x4000, 4, 128. In the level 0 case the attribute is the index modulo 64: cells 0 and 64 are
  // attribute 0 and drop out of the plain list, while 1 and 65 stay in it at 0.
  const std::vector<PackCase> cases = {
      {"channels 1-5 and 7 at one level",
       {{0, half, 1}, {1, half, 1}, {2, half, 1}, {3, half, 1}, {4, half, 1}, {6, half, 1}},
       100,
       kAllParts,
       {0x4000, 4, half, 6, half, 0xFFFF},
       {0, half, 1, half, 2, half, 3, half, 4, half, 6, half, 0xFFFF}},
      {"a palette reference splits a run",
       {{0, 100, 1}, {1, dimRef, 0xC001}, {2, 100, 1}, {3, 100, 1}},
       100,
       kAllParts,
       {0, 100, 0x8001, dimRef, 0x4002, 3, 100, 0xFFFF},
       {0, 100, 0x8001, dimRef, 2, 100, 3, 100, 0xFFFF}},
      {"a level change ends a run",
       {{0, 10, 1}, {1, 10, 1}, {2, 20, 1}, {3, 20, 1}},
       100,
       kAllParts,
       {0x4000, 1, 10, 0x4002, 3, 20, 0xFFFF},
       {0, 10, 1, 10, 2, 20, 3, 20, 0xFFFF}},
      {"a gap ends a run and unset cells are left out",
       {{0, 10, 1}, {1, 10, 0}, {2, 10, 1}},
       100,
       kAllParts,
       {0, 10, 2, 10, 0xFFFF},
       {0, 10, 2, 10, 0xFFFF}},
      {"level 0: out of ranged lists, kept in plain ones except at attribute 0",
       {{0, 0, 1}, {1, 0, 1}, {64, 0, 1}, {65, 0, 1}, {130, 7, 1}},
       200,
       kAllParts,
       {130, 7, 0xFFFF},
       {1, 0, 65, 0, 130, 7, 0xFFFF}},
      {"the part filter takes one part's cells",
       {{0, 50, 0x0101}, {1, 50, 0x0201}, {2, 50, 0x0101}, {3, 50, 0x0101}},
       100,
       0x0100,
       {0, 50, 0x4002, 3, 50, 0xFFFF},
       {0, 50, 2, 50, 3, 50, 0xFFFF}},
      {"part 0 is a part of its own",
       {{0, 50, 0x0001}, {1, 50, 0x0301}},
       100,
       0x0000,
       {0, 50, 0xFFFF},
       {0, 50, 0xFFFF}},
      {"cut at the count",
       {{0, 9, 1}, {1, 9, 1}, {2, 9, 1}, {3, 9, 1}, {4, 9, 1}, {5, 9, 1}},
       3,
       kAllParts,
       {0x4000, 2, 9, 0xFFFF},
       {0, 9, 1, 9, 2, 9, 0xFFFF}},
      {"nothing set",
       {},
       100,
       kAllParts,
       {0xFFFF},
       {0xFFFF}},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLevelImage(image_);
    SetCells(c.cells);
    // Sizes are in bytes, end mark included, and are needed before packing because the blocks are
    // allocated from them. The first case gives 6 words or 12 bytes ranged, and 13 words or 26
    // bytes plain.
    const u32 rangedSize = RangedListSize(Cells(), c.count, c.filter);
    const u32 plainSize = PlainListSize(Cells(), c.count, c.filter);
    EXPECT_EQ(rangedSize, c.ranged.size() * 2);
    EXPECT_EQ(plainSize, c.plain.size() * 2);
    // Both blocks are allocated before either address is read, since the second allocation could
    // move the first block.
    const BlockHandle r = HeapAlloc(kHeapControlOffset, rangedSize);
    const BlockHandle p = HeapAlloc(kHeapControlOffset, plainSize);
    ASSERT_NE(r, 0u);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(PackRangedLevels(BlockAddress(r), Cells(), c.count, c.filter), rangedSize);
    EXPECT_EQ(PackPlainLevels(BlockAddress(p), Cells(), c.count, c.filter), plainSize);
    EXPECT_EQ(Read(BlockAddress(r), rangedSize), c.ranged);
    EXPECT_EQ(Read(BlockAddress(p), plainSize), c.plain);
    HeapFree(kHeapControlOffset, r);
    HeapFree(kHeapControlOffset, p);
  }
}

// Packing then expanding gives back every taken cell with the expansion's flags, and
// nothing else.
TEST_F(LevelListTest, PackedImagesExpandBackToTheSameCells) {
  struct RoundTrip {
    const char* name;
    std::vector<Cell> cells;
  };
  const std::vector<RoundTrip> cases = {
      {"runs, singles and a DIM reference",
       {{0, 255, 1}, {1, 255, 1}, {2, 0x7005, 0xC001}, {3, 255, 1}, {10, 3, 1}, {99, 3, 1}}},
      {"the last channel alone", {{99, 1, 1}}},
      {"one long run", {}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLevelImage(image_);
    std::vector<Cell> cells = c.cells;
    // An empty case stands for all 100 channels at 77, which packs into one run: 0x4000, 99, 77,
    // 0xFFFF.
    if (cells.empty()) {
      for (u32 i = 0; i < 100; ++i) cells.push_back({i, 77, 1});
    }
    SetCells(cells);
    const u32 size = RangedListSize(Cells(), 100, kAllParts);
    const BlockHandle h = HeapAlloc(kHeapControlOffset, size);
    ASSERT_NE(h, 0u);
    PackRangedLevels(BlockAddress(h), Cells(), 100, kAllParts);
    // Expanding into a second image means that the cells compared below can only have come from
    // the list, not from the source image.
    ScratchLevelImage back;
    ASSERT_TRUE(back);
    ExpandRangedHandle(back.cells(), 1, h, 100);
    for (const Cell& cell : cells) EXPECT_EQ(CellOf(back.cells(), cell.index), cell);
    u32 set = 0;
    // Counts set cells over the whole image, beyond the 100 channels too, so a stray write
    // anywhere makes the total differ from the number of cells packed.
    for (u32 i = 0; i < kLevelImageCells; ++i) set += CellOf(back.cells(), i).flags != 0;
    EXPECT_EQ(set, cells.size());
    HeapFree(kHeapControlOffset, h);
  }
}

TEST_F(LevelListTest, PlainListsRoundTripUpToFixture512Attribute63) {
  const u16 posRef = 0x4010;  // POS 1.6
  const u16 dimRef = 0x7020;
  // An attribute image is 512 x 64 cells; the last is index 0x7FFF.
  const std::vector<Cell> cells = {{0, 0, 1},          {1, 0, 1},
                                   {63, 65535, 1},     {64, 5, 1},
                                   {65, posRef, 0x8001}, {66, dimRef, 0xC001},
                                   {0x7FFE, 12, 1},     {0x7FFF, 40000, 1}};
  SetCells(cells);
  const u32 count = kFixtureCount * kFixtureAttributes;
  const u32 size = PlainListSize(Cells(), count, kAllParts);
  // Seven entries of 4 bytes and the 2-byte end mark make 30. Cell 1 is also at 0 but is kept,
  // because only attribute 0 is dropped at that level.
  EXPECT_EQ(size, 2u + 7 * 4);  // attribute 0 of fixture 1 at 0 left out
  const BlockHandle h = HeapAlloc(kHeapControlOffset, size);
  ASSERT_NE(h, 0u);
  PackPlainLevels(BlockAddress(h), Cells(), count, kAllParts);
  // The last 6 bytes are index, value and end mark, so size - 6 is the index word of the last
  // entry. 0x7FFF without the reference bit differs from 0xFFFF and is an ordinary index.
  EXPECT_EQ(Load16(BlockAddress(h) + size - 6), 0x7FFF);
  ScratchLevelImage back;
  ASSERT_TRUE(back);
  ExpandPlainHandle(back.cells(), 1, h, count);
  EXPECT_EQ(CellOf(back.cells(), 0).flags, 0);
  for (std::size_t i = 1; i < cells.size(); ++i) {
    EXPECT_EQ(CellOf(back.cells(), cells[i].index), cells[i]);
  }
}

// A reference at index 0x7FFF would be written as the end mark and cut the list: it is
// left out, and the entries before it survive.
TEST_F(LevelListTest, APaletteReferenceThatWouldBeTheEndMarkIsLeftOut) {
  // The reference bit would turn the index into 0x8000 | 0x7FFF = 0xFFFF. The size function has to
  // leave the entry out as well, or the size would not agree with what is packed: 4 bytes for cell
  // 5 and 2 for the end mark.
  SetCells({{5, 9, 1}, {0x7FFF, 0x4010, 0x8001}});
  const u32 count = kFixtureCount * kFixtureAttributes;
  const u32 size = PlainListSize(Cells(), count, kAllParts);
  EXPECT_EQ(size, 6u);
  const BlockHandle h = HeapAlloc(kHeapControlOffset, size);
  PackPlainLevels(BlockAddress(h), Cells(), count, kAllParts);
  EXPECT_EQ(Read(BlockAddress(h), size), (Words{5, 9, 0xFFFF}));
}

struct ExpandCase {
  const char* name;
  bool ranged;
  Words list;
  u32 count;
  // Written as given for plain levels. References add bits on top: 0x8000 for a palette reference,
  // and 0x4000 as well for the DIM family, so 0x0301 becomes 0xC301.
  u16 flags;
  std::vector<Cell> written;  // every cell that ends up set
};

// Expansion stops at the first entry at or beyond the count, cuts runs there, follows the
// block's end when a damaged list has no end mark, and marks palette references.
TEST_F(LevelListTest, ExpansionStaysInsideTheCountAndTheBlock) {
  // In the first case the run 2 to 8 meets a count of 5, so cells 2, 3 and 4 are written. In the
  // case without an end mark the block holds 6 bytes: the entry for cell 0 is whole, but the run
  // start 0x4001 has neither last index nor level behind it and writes nothing.
  const std::vector<ExpandCase> cases = {
      {"a run crossing the count is cut", true, {0x4002, 8, 30, 0xFFFF}, 5, 1,
       {{2, 30, 1}, {3, 30, 1}, {4, 30, 1}}},
      {"an entry at the count ends the expansion", true, {1, 7, 5, 8, 2, 9, 0xFFFF}, 5, 1,
       {{1, 7, 1}}},
      {"a damaged run end reaching past every cell", true, {0x4003, 0x3FFF, 4, 0xFFFF}, 6, 1,
       {{3, 4, 1}, {4, 4, 1}, {5, 4, 1}}},
      {"a run whose end lies before its start writes nothing", true, {0x4005, 2, 4, 0xFFFF},
       10, 1, {}},
      {"no end mark: the block ends the walk", true, {0, 1, 0x4001}, 10, 1, {{0, 1, 1}}},
      {"a DIM reference in a channel list", true, {0x8003, 0x7005, 0xFFFF}, 10, 0x0301,
       {{3, 0x7005, 0xC301}}},
      {"the given flags", true, {4, 200, 0xFFFF}, 10, 0x0501, {{4, 200, 0x0501}}},
      {"plain references: DIM and other families", false,
       {1, 5, 0x8002, 0x4010, 0x8003, 0x7010, 0xFFFF}, 64, 1,
       {{1, 5, 1}, {2, 0x4010, 0x8001}, {3, 0x7010, 0xC001}}},
      {"plain: an index at the count ends it", false, {1, 5, 64, 6, 0xFFFF}, 64, 1,
       {{1, 5, 1}}},
      {"plain: 0x7FFF is an index, not the end", false, {0x7FFF, 3, 0xFFFF}, 0x8000, 1,
       {{0x7FFF, 3, 1}}},
      {"plain: a truncated last entry is ignored", false, {2, 8, 3}, 64, 1, {{2, 8, 1}}},
  };
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLevelImage(image_);
    const LevelListRef list = List(c.list);
    if (c.ranged) {
      ExpandRangedLevels(Cells(), c.flags, list, c.count);
    } else {
      ExpandPlainLevels(Cells(), c.flags, list, c.count);
    }
    std::vector<Cell> set;
    // Scans the whole image rather than the first count cells, so that a write past the limit
    // shows up as an extra cell.
    for (u32 i = 0; i < kLevelImageCells; ++i) {
      if (CellOf(Cells(), i).flags != 0) set.push_back(CellOf(Cells(), i));
    }
    EXPECT_EQ(set, c.written);
  }
}

TEST_F(LevelListTest, HandlesThatAreNotLiveBlocksExpandNothing) {
  ExpandRangedHandle(Cells(), 1, 0, 100);
  ExpandPlainHandle(Cells(), 1, kHeapControlOffset + 8, 100);  // not a handle slot
  List({0, 1, 0xFFFF});
  const BlockHandle freed = LastHandle();
  // The freed slot stays in the table as a hole, holding its old address with bit 0 set. The
  // handle therefore still names a slot, and only that state tells it from a live block.
  HeapFree(kHeapControlOffset, freed);
  ExpandRangedHandle(Cells(), 1, freed, 100);
  for (u32 i = 0; i < 100; ++i) EXPECT_EQ(CellOf(Cells(), i).flags, 0) << i;
  EXPECT_EQ(ListOfHandle(freed).bytes, 0u);
}

TEST_F(LevelListTest, RangedLookUps) {
  // Channel 2 at 50, channels 4 to 9 at 120, a DIM reference on channel 11 (0x800B) and channel 20
  // at 0. FindLevelInList tells a channel listed at 0, {0, 1}, from an unlisted one, {0, 0}. The
  // other two look-ups treat a reference as no level: channel 11 gives false and 0.
  const LevelListRef list = List({2, 50, 0x4004, 9, 120, 0x800B, 0x7003, 20, 0, 0xFFFF});
  struct Case {
    u32 channel;
    LevelPair found;
    bool has;
    u16 level;
  };
  const std::vector<Case> cases = {
      {2, {50, 1}, true, 50},        {4, {120, 1}, true, 120},  {9, {120, 1}, true, 120},
      {11, {0x7003, 0xC001}, false, 0}, {3, {0, 0}, false, 0},  {10, {0, 0}, false, 0},
      {20, {0, 1}, true, 0},         {1999, {0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(FindLevelInList(list, c.channel), c.found);
    EXPECT_EQ(RangedListHasChannel(list, c.channel), c.has);
    EXPECT_EQ(RangedListLevelAt(list, c.channel), c.level);
  }
}

TEST_F(LevelListTest, PlainLookUpsReachFixture512Attribute63) {
  const LevelListRef list = List({64 + 3, 1000, 0x8000 | (64 + 4), 0x2010, 0x8000 | (64 + 5),
                                  0x7011, 0x7FC0, 9, 0x7FFF, 65535, 0xFFFF});
  // Fixtures count from 0 here, so fixture 1 owns indexes 64 to 127 and fixture 511 starts at
  // 0x7FC0. Elements 0 to 63 are the attributes; element 64 carries the flags of the last entry
  // found, and flags of 0 there mean that the list has nothing for the fixture.
  const FixtureLevels one = GatherFixtureLevels(list, 1);
  EXPECT_EQ(one[3], (LevelPair{1000, 1}));
  EXPECT_EQ(one[4], (LevelPair{0x2010, 0x8001}));
  EXPECT_EQ(one[5], (LevelPair{0x7011, 0xC001}));
  EXPECT_EQ(one[0], (LevelPair{}));
  EXPECT_EQ(one[64].flags, 0xC001);  // the last entry found
  const FixtureLevels last = GatherFixtureLevels(list, 511);
  EXPECT_EQ(last[0], (LevelPair{9, 1}));
  EXPECT_EQ(last[63], (LevelPair{65535, 1}));
  EXPECT_EQ(last[64].flags, 1);
  EXPECT_EQ(GatherFixtureLevels(list, 2)[64].flags, 0);

  EXPECT_TRUE(ListHasAttribute(list, 0x7FFF, false));
  EXPECT_EQ(ListLevelAt(list, 0x7FFF, false), 65535);
  EXPECT_FALSE(ListHasPaletteRef(list, 0x7FFF, false));
  EXPECT_TRUE(ListHasPaletteRef(list, 64 + 4, false));
  // Unlike the ranged look-up, which gives 0 for a reference, the plain one returns the reference
  // word itself, so a caller needs ListHasPaletteRef to tell it from a level.
  EXPECT_EQ(ListLevelAt(list, 64 + 4, false), 0x2010);
  EXPECT_FALSE(ListHasAttribute(list, 64 + 6, false));
  EXPECT_EQ(ListLevelAt(list, 64 + 6, false), 0);
}

// By type, the fixture part of the index becomes the fixture's type slot.
TEST_F(LevelListTest, ByTypeLookUpsUseTheFixturesTypeSlot) {
  // The list is indexed by type slot 2. Fixture 40 has that slot, so its index 40 * 64 + 7 is
  // looked up as 2 * 64 + 7 = 135. Fixture 41 maps to slot 3, which has no entry, and fixture 42
  // has no type, so neither finds anything. With the last argument false the index is used as it
  // stands.
  const LevelListRef list = List({2 * 64 + 7, 333, 0x8000 | (2 * 64 + 8), 0x1010, 0xFFFF});
  Store8(FixturePatchEntry(40) + kFixturePatchSlot, 2);
  Store8(FixturePatchEntry(41) + kFixturePatchSlot, 3);
  Store8(FixturePatchEntry(42) + kFixturePatchSlot, kNoFixtureType);
  EXPECT_EQ(ListLevelAt(list, 40 * 64 + 7, true), 333);
  EXPECT_TRUE(ListHasPaletteRef(list, 40 * 64 + 8, true));
  EXPECT_FALSE(ListHasAttribute(list, 41 * 64 + 7, true));
  EXPECT_FALSE(ListHasAttribute(list, 42 * 64 + 7, true));
  EXPECT_FALSE(ListHasAttribute(list, 40 * 64 + 7, false));
}

// Adds access to the mix buffer, whose cells are 4 bytes like image cells but hold a level and
// then the owner that claimed it.
class MixTest : public LevelListTest {
 protected:
  u32 Mix() const { return kMixBufferOffset; }
  void SetMix(u32 cell, u16 level, u16 owner) {
    Store16(Mix() + cell * 4, level);
    Store16(Mix() + cell * 4 + 2, owner);
  }
  // Returns the pair in a LevelPair, so in these tests its flags member is the owner, not cell
  // flags.
  LevelPair MixAt(u32 cell) const {
    return {Load16(Mix() + cell * 4), Load16(Mix() + cell * 4 + 2)};
  }
};

// An HTP list is two lists in one block: plain entries for fixture intensities up to the first
// 0xFFFF, then ranged entries for channels. The two scale differently: intensities use value *
// scale / 255, channels use ScaleLevel, which turns 128 at scale 128 into 65 where the division
// would give 64.
TEST_F(MixTest, HtpMergeScalesAndClaimsAtOrAboveTheMix) {
  // Fixture intensity cells 150 and 151, then channels 3, 5-7 and 200 (beyond the count).
  const LevelListRef list =
      List({150, 255, 151, 100, 0xFFFF, 3, 255, 0x4005, 7, 128, 200, 255, 0xFFFF});
  SetMix(150, 200, 9);
  SetMix(151, 60, 9);
  SetMix(6, 200, 9);
  MixLevelListHtp(0x0108, Mix(), 128, list);
  EXPECT_EQ(MixAt(150), (LevelPair{200, 9}));     // 255 * 128 / 255 = 128 < 200
  EXPECT_EQ(MixAt(151), (LevelPair{60, 9}));      // 50 < 60
  EXPECT_EQ(MixAt(3), (LevelPair{128, 0x0108}));  // ScaleLevel(255, 128) = 128
  EXPECT_EQ(MixAt(5), (LevelPair{65, 0x0108}));   // ScaleLevel(128, 128) = 65
  EXPECT_EQ(MixAt(6), (LevelPair{200, 9}));
  EXPECT_EQ(MixAt(7), (LevelPair{65, 0x0108}));
  EXPECT_EQ(MixAt(200), (LevelPair{}));
  // Ties go to the list merged later.
  MixLevelListHtp(0x0109, Mix(), 128, list);
  EXPECT_EQ(MixAt(3), (LevelPair{128, 0x0109}));
}

TEST_F(MixTest, HtpAtScaleZeroStillClaimsCellsAtZero) {
  const LevelListRef list = List({150, 255, 0xFFFF, 0x4000, 2, 255, 0xFFFF});
  // A level equal to the mix claims the cell, so a list scaled to 0 still takes over cells 0 and
  // 2, which hold 0. Cell 1 holds 1 and keeps its owner.
  SetMix(1, 1, 9);
  MixLevelListHtp(0x0108, Mix(), 0, list);
  EXPECT_EQ(MixAt(150), (LevelPair{0, 0x0108}));
  EXPECT_EQ(MixAt(0), (LevelPair{0, 0x0108}));
  EXPECT_EQ(MixAt(1), (LevelPair{1, 9}));
  EXPECT_EQ(MixAt(2), (LevelPair{0, 0x0108}));
}

// Long runs of single channels take several at a time: random lists (singles in a row with
// gaps, runs, flagged indices, channels past the count, odd ends) against the rule applied
// entry by entry.
TEST_F(MixTest, HtpMergeOfManyChannelsMatchesTheEntryByEntryRule) {
  std::mt19937 rng(7);
  const u32 channels = ChannelCount();
  for (u32 round = 0; round < 200; ++round) {
    // The intensity entry lies at or above the channel count, so it never shares a cell with the
    // channel entries, and it is still within the cells compared below.
    Words words = {static_cast<u16>(channels + rng() % 50), static_cast<u16>(rng()), 0xFFFF};
    u32 next = rng() % 8;
    while (words.size() < 3 + 2 * 140 && next < channels + 10) {
      const u32 kind = rng() % 16;
      if (kind == 0) {
        // One entry in sixteen on average is a run of one to five channels; kind 1 sets the
        // reference bit and kind 2 leaves a gap of one channel after the entry.
        const u32 last = next + rng() % 5;
        words.insert(words.end(), {static_cast<u16>(0x4000 | next), static_cast<u16>(last), static_cast<u16>(rng())});
        next = last + 1 + rng() % 2;
      } else {
        words.insert(words.end(), {static_cast<u16>((kind == 1 ? 0x8000 : 0) | next), static_cast<u16>(rng())});
        next += kind == 2 ? 2 : 1;
      }
    }
    if (rng() % 2 == 0) words.push_back(0xFFFF);
    // Cuts up to two words, which can split the last entry. At least one channel entry has been
    // added by then, so the three leading words remain.
    if (rng() % 3 == 0) words.resize(words.size() - rng() % 3);
    const LevelListRef list = List(words);
    for (u32 c = 0; c < channels + 60; ++c) SetMix(c, static_cast<u16>(rng() % 256), 9);
    std::vector<LevelPair> expected;
    for (u32 c = 0; c < channels + 60; ++c) expected.push_back(MixAt(c));
    const u8 scale = static_cast<u8>(rng() % 4 == 0 ? 255 : rng());
    // The reference rule: at or above the current level takes the cell, so later entries win ties,
    // as in the merge.
    const auto take = [&](u32 c, u16 v) {
      if (v >= expected[c].value) expected[c] = {v, 0x0107};
    };
    if (words[0] < kLevelImageCells) take(words[0], static_cast<u16>(words[1] * scale / 255));
    // Starts behind the intensity entry and its end mark. Only the low byte of a channel's value
    // counts, and the reference bit is ignored.
    for (std::size_t i = 3; i + 1 < words.size(); i += 2) {
      const u16 w = words[i];
      if ((w & 0x4000) == 0) {
        if ((w & 0x3FFF) < channels) take(w & 0x3FFF, ScaleLevel(static_cast<u8>(words[i + 1]), scale));
        continue;
      }
      // The end mark has bit 0x4000 set and would pass for a run, so it is tested first. A run cut
      // off before its level is dropped as a whole.
      if (w == 0xFFFF || i + 2 >= words.size()) break;
      for (u32 c = w & 0x3FFF; c <= std::min<u32>(words[i + 1], channels - 1); ++c)
        take(c, ScaleLevel(static_cast<u8>(words[i + 2]), scale));
      // A run takes three words, one more than the loop's own step.
      ++i;
    }
    MixLevelListHtp(0x0107, Mix(), scale, list);
    // The 60 cells past the channel count are compared too; apart from the intensity cell they
    // must keep their random contents.
    for (u32 c = 0; c < channels + 60; ++c) ASSERT_EQ(MixAt(c), expected[c]) << "round " << round << " cell " << c;
  }
}

TEST_F(MixTest, ScaleCellLevelsScalesTheListedCellsOwnValues) {
  // The list's own values (1 and 0) play no part: it only selects the cells, and the level scaled
  // is the one in the cell. Scaled cells gain flag 0x1000, so 0x0201 becomes 0x1201. Cell 4 is not
  // listed and stays as it is.
  SetCells({{150, 1000, 1}, {2, 255, 1}, {3, 100, 0x0201}, {4, 9, 1}});
  const LevelListRef list = List({150, 1, 0xFFFF, 0x4002, 3, 0, 0xFFFF});
  ScaleCellLevels(list, Cells(), 128);
  EXPECT_EQ(CellOf(Cells(), 150), (Cell{150, 501, 0x1001}));  // 1000 * 128 / 255
  EXPECT_EQ(CellOf(Cells(), 2), (Cell{2, 128, 0x1001}));
  EXPECT_EQ(CellOf(Cells(), 3), (Cell{3, 51, 0x1201}));
  EXPECT_EQ(CellOf(Cells(), 4), (Cell{4, 9, 1}));
}

TEST_F(MixTest, FadeListsCrossfadeAndKeepTheirCurrentLevels) {
  // Fading: cell 1 from the cell's 40 to 240, cell 2 from 200 to 0; jumping: cell 3 to 99.
  SetCells({{1, 40, 1}, {2, 200, 1}, {3, 7, 1}});
  const LevelListRef fades = List({1, 240, 0, 0, 2, 0, 0, 0, 0xFFFF, 0, 0, 0,
                                   3, 99, 0, 0, 0xFFFF, 0, 0, 0});
  // A fade entry is index, target, fade start and current level. Fading entries get the cell's
  // value in both of the last two words; jumping entries, after the first end mark, get it only in
  // the fourth.
  SetFadeStartsFromCells(fades, Cells());
  EXPECT_EQ(Read(fades.offset, fades.bytes),
            (Words{1, 240, 40, 40, 2, 0, 200, 200, 0xFFFF, 0, 0, 0, 3, 99, 0, 7, 0xFFFF, 0, 0, 0}));
  const u32 current = kFadeFromLevelsOffset;
  CrossfadeFadeList(0x0004, current, 64, fades, Mix());
  // At position 64 of 255 the mix is (40 * 191 + 240 * 64) / 255 = 90. The jumping cell 3 is at
  // its target right away.
  EXPECT_EQ(MixAt(1), (LevelPair{(40 * 191 + 240 * 64) / 255, 4}));
  EXPECT_EQ(MixAt(2), (LevelPair{200 * 191 / 255, 4}));
  EXPECT_EQ(MixAt(3), (LevelPair{99, 4}));
  // The saved level is the entry's fourth word, here 40, and not the 90 just mixed. The array has
  // one word per cell index, so cell 1 is at byte 2 and cell 3 at byte 6.
  EXPECT_EQ(Load16(current + 2), 40);
  EXPECT_EQ(Load16(current + 6), 7);
  CrossfadeFadeList(0x0004, current, 255, fades, Mix());
  EXPECT_EQ(MixAt(1).value, 240);
  // A restart refills the lists from the saved levels.
  Store16(current + 2, 90);
  // Both the start and the current level are refilled, so the fade runs on from 90 instead of 40;
  // StoreFadeListTags then copies the fourth word back into the image cells.
  SetFadeStartsFromValues(fades, current);
  EXPECT_EQ(Load16(fades.offset + 4), 90);
  EXPECT_EQ(Load16(fades.offset + 6), 90);
  StoreFadeListTags(fades, Cells());
  EXPECT_EQ(CellOf(Cells(), 1).value, 90);
  EXPECT_EQ(CellOf(Cells(), 3).value, 7);
}

// A list is read only as far as its bytes hold whole entries, and only cells of the image
// are written: a fading sublist cut off before its end mark leaves the snapping one unread.
TEST_F(MixTest, FadeListsStopAtTheirBytesAndSkipCellsBeyondTheImage) {
  const u16 beyond = static_cast<u16>(kLevelImageCells);
  // Each entry takes 8 bytes and the list 48. The entry for the cell beyond the image is skipped
  // without ending the walk. Start and current level differ here (100 and 11), which shows which
  // of them is mixed and which is saved: (100 * 127 + 200 * 128) / 255 = 150 goes to the mix and
  // 11 to the array.
  const LevelListRef fades = List({1, 200, 100, 11, beyond, 50, 50, 50, 0xFFFF, 0, 0, 0,
                                   3, 99, 0, 33, 4, 77, 0, 44, 0xFFFF, 0, 0, 0});
  const u32 current = kFadeFromLevelsOffset;
  struct Case {
    u32 bytes;
    LevelPair cell1, cell3, cell4;
  };
  const LevelPair untouched{5, 6};
  // 39 bytes end one short of the fifth entry, so cell 4 is not reached. 23 bytes cut the first
  // end mark, so the jumping entries are never reached, and 7 bytes hold no whole entry.
  for (const Case& c : {Case{fades.bytes, {150, 9}, {99, 9}, {77, 9}},
                        Case{39, {150, 9}, {99, 9}, untouched},    // the last entry cut
                        Case{23, {150, 9}, untouched, untouched},  // the first end mark cut
                        Case{7, untouched, untouched, untouched}}) {
    // Reset for every length, since a longer list tried before has already written these cells.
    for (const u32 cell : {1u, 3u, 4u}) {
      SetMix(cell, untouched.value, untouched.flags);
      Store16(current + cell * 2, 0);
    }
    CrossfadeFadeList(9, current, 128, LevelListRef{fades.offset, c.bytes}, Mix());
    EXPECT_EQ(MixAt(1), c.cell1) << c.bytes;
    EXPECT_EQ(MixAt(3), c.cell3) << c.bytes;
    EXPECT_EQ(MixAt(4), c.cell4) << c.bytes;
    EXPECT_EQ(Load16(current + 2), c.cell1 == untouched ? 0 : 11) << c.bytes;
    EXPECT_EQ(Load16(current + 8), c.cell4 == untouched ? 0 : 44) << c.bytes;
  }
  CrossfadeFadeList(9, current, 128, LevelListRef{}, Mix());
  // Holds because the last length tried above left cell 1 unwritten; a case added after it that
  // reaches cell 1 would break this check.
  EXPECT_EQ(MixAt(1), untouched);
}

TEST_F(MixTest, SnappingLeavesChannelsAndEqualValuesAlone) {
  // Cells 5 and 99 are channels, so the second argument comes back as it is. Index 103 is past the
  // 100 channels, but its two values are equal and there is nothing to snap.
  EXPECT_EQ(SnapLevelToStep(5, 17, 200), 17);
  EXPECT_EQ(SnapLevelToStep(99, 0, 255), 0);
  EXPECT_EQ(SnapLevelToStep(100 + 3, 500, 500), 500);
}

// Nested users each take their own image; when none is left the user is told, and no
// image is shared.
TEST_F(LevelListTest, ThePoolRefusesWhenEveryImageIsInUse) {
  std::vector<u32> taken = {image_};
  // Starts at 1 because SetUp already holds one image.
  for (u32 i = 1; i < kLevelImagePoolCount; ++i) {
    Store16(CellAt(Cells(), 0), 0x1234);
    const u32 next = AcquireLevelImage();
    ASSERT_NE(next, 0u);
    for (u32 t : taken) EXPECT_NE(next, t);
    EXPECT_GE(next, kLevelImagePoolOffset);
    EXPECT_LE(next + kLevelImageBytes, kWorkAreaEnd);
    taken.push_back(next);
  }
  EXPECT_EQ(LevelImagesInUse(), kLevelImagePoolCount);
  EXPECT_EQ(AcquireLevelImage(), 0u);
  EXPECT_EQ(g_Messages.current, kMsgNoFreeLevelImage);
  {
    ScratchLevelImage none;
    EXPECT_FALSE(none);
  }
  // Dirties the image before giving it back; without this the check for a cleared cell 7 would
  // prove nothing.
  Store16(CellAt(taken.back(), 7), 55);
  ReleaseLevelImage(taken.back());
  const u32 again = AcquireLevelImage();
  // The image just released is the only free one, so it has to come back. It is already in taken,
  // and the loop below releases it together with the others, leaving image_ for TearDown.
  EXPECT_EQ(again, taken.back());
  EXPECT_EQ(Load16(CellAt(again, 7)), 0);  // handed out cleared
  for (std::size_t i = 1; i < taken.size(); ++i) ReleaseLevelImage(taken[i]);
  EXPECT_EQ(LevelImagesInUse(), 1u);
}

}  // namespace
}  // namespace zn
