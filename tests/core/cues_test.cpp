#include "core/cues.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/heap.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::ConsoleFixture;
using Words = std::vector<u16>;
constexpr u32 kHeap = kHeapControlOffset;
constexpr u32 kChannels = 10;

struct Level {
  u32 cell;
  u16 value;
  u16 flags;
};

class CueTest : public ConsoleFixture {
 public:
  void SetUp() override {
    ConsoleFixture::SetUp();
    Store32(kSettingChannelCount, kChannels);
    InitCues(0);
    FixturePatchInfo.fixtureCount = 2;
    Drain();
  }
  static std::set<u16> Drain() {
    std::set<u16> codes;
    Event e;
    while (TakeEvent(UpdateQueue, e)) codes.insert(e.code);
    while (TakeEvent(MemoryQueue, e)) {
    }
    return codes;
  }
  static void Fill(u32 image, const std::vector<Level>& cells) {
    ClearLevelImage(image);
    for (const Level& l : cells) {
      Store16(CellAt(image, l.cell), l.value);
      Store16(CellAt(image, l.cell) + 2, l.flags);
    }
  }
  static bool Store(u16 number, const std::vector<Level>& cells, u8 timing = 0) {
    ScratchLevelImage image;
    Fill(image.offset(), cells);
    return StoreCue(number, image.offset(), timing);
  }
  static bool Update(u16 number, const std::vector<Level>& cells, u16 timing = kKeepCueTiming) {
    ScratchLevelImage image;
    Fill(image.offset(), cells);
    return UpdateCue(number, image.offset(), timing);
  }
  static Words ListWords(BlockHandle h) {
    Words out;
    const LevelListRef list = ListOfHandle(h);
    for (u32 i = 0; i + 2 <= list.bytes; i += 2) out.push_back(Load16(list.offset + i));
    return out;
  }
  static Words Channels(u16 n) { return ListWords(Load32(FindCue(n) + kCueChannelListField)); }
  static Words Attributes(u16 n) { return ListWords(Load32(FindCue(n) + kCueAttributeListField)); }
  struct PartView {
    u16 part, word, time, delay;
    Words channels;
    bool operator==(const PartView&) const = default;
  };
  static std::vector<PartView> Parts(u16 n) {
    std::vector<PartView> out;
    const LevelListRef table = ListOfHandle(Load32(FindCue(n) + kCuePartTableField));
    for (u32 at = 0; at + kCuePartSize <= table.bytes; at += kCuePartSize) {
      const u32 p = table.offset + at;
      if (Load16(p) == kCuePartEnd) break;
      out.push_back({Load16(p), Load16(p + kCuePartWordField), Load16(p + kCuePartTimeField),
                     Load16(p + kCuePartDelayField),
                     ListWords(Load32(p + kCuePartChannelListField))});
    }
    return out;
  }
  static std::vector<u16> Numbers() {
    std::vector<u16> out;
    for (u32 i = 0; i < TableCount(kCueTableOffset); ++i) {
      out.push_back(RecordKey(RecordAt(kCueTableOffset, i)));
    }
    return out;
  }
  static void SetText(u16 n, const char* text) {
    std::memset(ArenaPtr(FindCue(n) + kCueTextField), 0, kCueTextSize);
    std::memcpy(ArenaPtr(FindCue(n) + kCueTextField), text, std::strlen(text));
  }
  // A shape list of shapes with the given layer counts; layer words number the layers, and
  // so do their attribute codes, so that no layer overrides another.
  static BlockHandle ShapeList(const std::vector<u16>& layers, u16 mark = 1) {
    u32 bytes = 2;
    for (u16 l : layers) bytes += 6 + l * kShapeLayerSize;
    const BlockHandle h = HeapAlloc(kHeap, bytes);
    u32 at = BlockAddress(h);
    Store16(at, static_cast<u16>(layers.size()));
    at += 2;
    for (u16 l : layers) {
      Store16(at, 1);
      Store16(at + 2, mark);
      Store16(at + 4, l);
      for (u32 i = 0; i < l; ++i) {
        Store8(at + 6 + i * kShapeLayerSize + kShapeLayerCodeField, static_cast<u8>(mark));
        Store16(at + 6 + i * kShapeLayerSize, mark++);
      }
      at += 6 + l * kShapeLayerSize;
    }
    return h;
  }
  // Per shape: its layer count and the mark of its first layer.
  static std::vector<std::pair<u16, u16>> Shapes(BlockHandle h) { return ShapesAt(BlockAddress(h)); }
  static std::vector<std::pair<u16, u16>> ShapesAt(u32 at) {
    std::vector<std::pair<u16, u16>> out;
    const u16 count = Load16(at);
    at += 2;
    for (u16 s = 0; s < count; ++s) {
      const u16 targets = Load16(at);
      const u16 layers = Load16(at + 2 + targets * 2);
      out.push_back({layers, Load16(at + 4 + targets * 2)});
      at += 4 + targets * 2 + layers * kShapeLayerSize;
    }
    return out;
  }
  // The shapes of an image, read through its shape word (stored list or buffer).
  static std::vector<std::pair<u16, u16>> ImageShapes(u32 image) {
    const LevelListRef list = ImageShapeList(image);
    if (list.bytes < 2) return {};
    return ShapesAt(list.offset);
  }
  // Stores a cue of one channel whose shapes have the given layer counts; the cells all
  // have `part`, and so do the shapes.
  static bool StoreWithShapes(u16 number, const std::vector<u16>& layers, u16 part = 0,
                              u16 mark = 1) {
    ScratchLevelImage image;
    Fill(image.offset(), {{0, number, static_cast<u16>(part << 8 | 1)}});
    const BlockHandle shapes = ShapeList(layers, mark);
    Store32(image.offset() + kImageShapeListField, shapes);
    Store16(image.offset() + kImageShapePartField, part);
    const bool ok = StoreCue(number, image.offset(), 0);
    HeapFree(kHeap, shapes);
    return ok;
  }
  static std::string Text(u16 n) {
    const char* p = reinterpret_cast<const char*>(ArenaPtr(FindCue(n) + kCueTextField));
    return std::string(p, strnlen(p, kCueTextSize));
  }
};

std::ostream& operator<<(std::ostream& os, const CueTest::PartView& p) {
  return os << "{part " << p.part << " word " << p.word << " time " << p.time << " delay "
            << p.delay << "}";
}

TEST_F(CueTest, PartsAreSplitOnlyWhenTheLookUsesPartsOtherThanZero) {
  ASSERT_TRUE(Store(10, {{0, 100, 0x0001}, {1, 100, 0x0001}}, 3));
  EXPECT_EQ(Load32(FindCue(10) + kCuePartTableField), 0u);
  EXPECT_EQ(Load8(FindCue(10) + kCueTimingField), 3);
  EXPECT_EQ(Drain(), std::set<u16>{kCueUpdateEvent});

  ASSERT_TRUE(Store(20, {{0, 100, 0x0001}, {1, 100, 0x0201}, {2, 100, 0x0201},
                         {kChannels + 65, 7, 0x0201}},
                    3));
  EXPECT_EQ(Load8(FindCue(20) + kCueTimingField), 0x83);
  EXPECT_EQ(Channels(20), (Words{0x4000, 2, 100, 0xFFFF}));  // all parts together
  EXPECT_EQ(Attributes(20), (Words{65, 7, 0xFFFF}));
  EXPECT_EQ(Parts(20), (std::vector<PartView>{{0, 0, 30, 0, {0, 100, 0xFFFF}},
                                              {2, 0, 30, 0, {0x4001, 2, 100, 0xFFFF}}}));
  EXPECT_EQ(CountCueParts(Load32(FindCue(20) + kCuePartTableField)), 1u);
  EXPECT_NE(FindCuePart(20, 2), 0u);
  EXPECT_EQ(FindCuePart(20, 1), 0u);

  // Parts merge back on expansion, each cell carrying its part.
  ScratchLevelImage image;
  ExpandCue(FindCue(20), image.offset());
  EXPECT_EQ(Load16(CellAt(image.offset(), 0) + 2), 0x0001);
  EXPECT_EQ(Load16(CellAt(image.offset(), 2) + 2), 0x0201);
  EXPECT_EQ(Load16(CellAt(image.offset(), kChannels + 65) + 2), 0x0201);
  ExpandCuePart(FindCuePart(20, 2), image.offset());
  EXPECT_EQ(Load16(CellAt(image.offset(), 0) + 2), 0);
  EXPECT_EQ(Load16(CellAt(image.offset(), 1)), 100);
}

// A single part other than 0 still needs a table; a look of part 0 alone does not.
TEST_F(CueTest, ALookOfOnePartOtherThanZeroKeepsItsTable) {
  ASSERT_TRUE(Store(10, {{4, 9, 0x0501}}));
  EXPECT_EQ(Parts(10), (std::vector<PartView>{{5, 0, 30, 0, {4, 9, 0xFFFF}}}));
}

TEST_F(CueTest, UpdateKeepsTheTimesOfPartsThatStayAndTimesNewOnes) {
  ASSERT_TRUE(Store(10, {{1, 50, 0x0101}, {2, 60, 0x0201}}));
  SetText(10, "Act 1");
  Store16(FindCue(10) + kCueInTimeField, 44);
  Store16(FindCue(10) + kCueInDelayField, 7);
  const u32 p1 = FindCuePart(10, 1);
  Store16(p1 + kCuePartTimeField, 11);
  Store16(p1 + kCuePartDelayField, 12);
  Store16(p1 + kCuePartWordField, 3);
  Drain();
  ASSERT_TRUE(Update(10, {{1, 55, 0x0101}, {3, 70, 0x0301}}));
  EXPECT_EQ(Text(10), "Act 1");
  EXPECT_EQ(Load16(FindCue(10) + kCueInTimeField), 44);
  EXPECT_EQ(Parts(10), (std::vector<PartView>{{1, 3, 11, 12, {1, 55, 0xFFFF}},
                                              {3, 0, 44, 7, {3, 70, 0xFFFF}}}));
  EXPECT_EQ(Drain(), std::set<u16>{kCueUpdateEvent});
  // Losing its parts drops the table; the kept timing byte may keep bit 7.
  ASSERT_TRUE(Update(10, {{1, 55, 1}}));
  EXPECT_EQ(Load32(FindCue(10) + kCuePartTableField), 0u);
  ASSERT_TRUE(Update(10, {{1, 55, 1}}, 2));
  EXPECT_EQ(Load8(FindCue(10) + kCueTimingField), 2);
}

TEST_F(CueTest, RunningOutOfMemoryLeavesTheCuesAsTheyWere) {
  ASSERT_TRUE(Store(10, {{0, 10, 0x0101}, {kChannels + 1, 7, 0x0201}}));
  ASSERT_TRUE(Store(20, {{1, 20, 1}}));
  SetText(10, "One");
  struct Op {
    const char* name;
    bool (*run)();
  };
  const std::vector<Op> ops = {
      {"store", [] { return Store(30, {{0, 1, 0x0101}, {2, 3, 0x0201}, {kChannels + 3, 9, 0x0301}}); }},
      {"update", [] { return Update(10, {{0, 1, 0x0101}, {2, 3, 0x0401}, {kChannels + 3, 9, 1}}); }},
      {"copy onto a new number", [] { return CopyCue(10, 40); }},
      {"copy onto a stored one", [] { return CopyCue(10, 20); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    bool failed = false;
    for (u32 left = 0; left < 300; left += 2) {
      const std::vector<u16> numbers = Numbers();
      const Words c10 = Channels(10);
      const auto p10 = Parts(10);
      const Words c20 = Channels(20);
      const BlockHandle filler = HeapAlloc(kHeap, HeapFreeRoom(kHeap) - kBlockHandleSize - left);
      ASSERT_NE(filler, 0u);
      const bool ok = op.run();
      HeapFree(kHeap, filler);
      while (CompactHeapOnce(kHeap)) {
      }
      if (ok) break;
      failed = true;
      EXPECT_EQ(Numbers(), numbers) << left;
      EXPECT_EQ(Channels(10), c10) << left;
      EXPECT_EQ(Parts(10), p10) << left;
      EXPECT_EQ(Channels(20), c20) << left;
    }
    EXPECT_TRUE(failed);
  }
  EXPECT_EQ(Numbers(), (std::vector<u16>{10, 20, 30, 40}));
  EXPECT_EQ(Text(20), "One");
  EXPECT_EQ(Parts(20), Parts(10));
}

// Shapes of a cue are cut at 30 layers with five error beeps.
TEST_F(CueTest, ShapeListsThatExceedThirtyLayersAreCut) {
  ScratchLevelImage image;
  Fill(image.offset(), {{0, 1, 1}});
  // Two shapes of 20 layers, one target word each.
  const u32 bytes = 2 + 2 * (6 + 20 * kShapeLayerSize);
  const BlockHandle shapes = HeapAlloc(kHeap, bytes);
  Store16(BlockAddress(shapes), 2);
  for (u32 s = 0; s < 2; ++s) {
    const u32 at = BlockAddress(shapes) + 2 + s * (6 + 20 * kShapeLayerSize);
    Store16(at, 1);
    Store16(at + 4, 20);
  }
  Store32(image.offset() + kImageShapeListField, shapes);
  StopBeeps();
  ASSERT_TRUE(StoreCue(10, image.offset(), 0));
  const BlockHandle stored = Load32(FindCue(10) + kCueShapeListField);
  EXPECT_EQ(ShapeListLayers(stored), 30u);
  EXPECT_EQ(BlockSize(stored), 2 + 2 * 6 + 30 * kShapeLayerSize);
  EXPECT_EQ(g_Beeper.beepsLeft != 0 || IsBeepToneOn(), true);
  EXPECT_EQ(ShapeListLayers(shapes), 40u);  // the image's own list is left alone
}

TEST_F(CueTest, DeleteMoveAndCopyRange) {
  for (u16 n : {10, 20, 30}) ASSERT_TRUE(Store(n, {{0, static_cast<u16>(n), 1}}));
  SetText(10, "A");
  SetText(20, "B");
  const BlockHandle l30 = Load32(FindCue(30) + kCueChannelListField);
  MoveCues(10, 10, 20);
  EXPECT_EQ(Text(10), "B");
  EXPECT_EQ(Channels(20), (Words{0, 10, 0xFFFF}));
  MoveCues(30, 30, 50);
  EXPECT_EQ(Numbers(), (std::vector<u16>{10, 20, 50}));
  EXPECT_TRUE(IsLiveBlock(kHeap, l30));
  Store16(FindCue(20) + kCueOutTimeField, 15);
  Store16(FindCue(20) + kCueWaitField, 0xFFFF);
  Store16(FindCue(20) + kCueJumpField, 50);
  Store8(FindCue(20) + kCueTimingField, 4);
  ASSERT_TRUE(CopyCueRange(10, 25, 100));
  EXPECT_EQ(Numbers(), (std::vector<u16>{10, 20, 50, 100, 110}));
  EXPECT_EQ(Text(110), "A");
  EXPECT_EQ(Load16(FindCue(110) + kCueOutTimeField), 15);
  EXPECT_EQ(Load16(FindCue(110) + kCueWaitField), 0xFFFF);
  EXPECT_EQ(Load16(FindCue(110) + kCueJumpField), 50);
  EXPECT_EQ(Load8(FindCue(110) + kCueTimingField), 4);
  DeleteCues(15, 105);  // neither end is a cue
  EXPECT_EQ(Numbers(), (std::vector<u16>{10, 110}));
  EXPECT_FALSE(IsLiveBlock(kHeap, l30));
  DeleteCues(0, 0);
  EXPECT_TRUE(Numbers().empty());
}

TEST_F(CueTest, CueListRowsCountPartsOtherThanZero) {
  ASSERT_TRUE(Store(10, {{0, 1, 0x0001}, {1, 1, 0x0101}, {2, 1, 0x0201}}));
  ASSERT_TRUE(Store(20, {{0, 1, 1}}));
  const std::vector<std::pair<u32, CueRow>> rows = {
      {0, {10, kNoPart}}, {1, {10, 1}}, {2, {10, 2}}, {3, {20, kNoPart}}, {4, {}}};
  for (const auto& [row, want] : rows) {
    const CueRow got = CueRowAt(row);
    EXPECT_EQ(got.cue, want.cue) << row;
    EXPECT_EQ(got.part, want.part) << row;
  }
  EXPECT_EQ(CountCueRowsUpTo(10), 3u);
  EXPECT_EQ(CountCueRowsUpTo(20), 4u);
  EXPECT_EQ(CueRowIndex(15), 3u);
  EXPECT_EQ(CueRowIndex(10), 0u);
  EXPECT_EQ(CueRowIndex(99), 3u);  // beyond the list: the last cue's row
}

struct MergeCase {
  const char* name;
  u8 mode;
  Level a, b, r;  // old, new and target cells (same cell)
  u16 value, flags;  // the target afterwards
};

TEST_F(CueTest, MergeRules) {
  const u32 attr1 = kChannels + 1;  // a fixture attribute other than 0: the value rule
  const std::vector<MergeCase> cases = {
      {"relative, up", kMergeRelative, {0, 100, 1}, {0, 150, 1}, {0, 200, 1}, 250, 1},
      {"relative, down", kMergeRelative, {0, 100, 1}, {0, 50, 1}, {0, 200, 1}, 150, 1},
      {"relative, down to nothing", kMergeRelative, {0, 100, 1}, {0, 0, 1}, {0, 80, 1}, 0, 0},
      {"relative, up clips at full", kMergeRelative, {0, 10, 1}, {0, 200, 1}, {0, 100, 1}, 255, 1},
      {"relative keeps a full target", kMergeRelative, {0, 100, 1}, {0, 50, 1}, {0, 255, 1}, 255, 1},
      {"relative at full lowers it", kMergeRelative | kMergeAtFull, {0, 100, 1}, {0, 50, 1},
       {0, 255, 1}, 205, 1},
      {"replace", kMergeReplace, {0, 100, 1}, {0, 150, 0x0201}, {0, 20, 1}, 150, 0x0201},
      {"replace keeps a full target when lowering", kMergeReplace, {0, 100, 1}, {0, 50, 1},
       {0, 255, 1}, 255, 1},
      {"track: only a target that followed the old", kMergeTrack, {0, 100, 1}, {0, 150, 1},
       {0, 100, 1}, 150, 1},
      {"track: a target of its own stays", kMergeTrack, {0, 100, 1}, {0, 150, 1}, {0, 90, 1}, 90, 1},
      {"unchanged cells are left alone", kMergeReplace, {0, 100, 1}, {0, 100, 1}, {0, 5, 1}, 5, 1},
      {"an empty target without add-missing", kMergeReplace, {0, 0, 0}, {0, 9, 1}, {0, 0, 0}, 0, 0},
      {"add missing when relative and rising", kMergeAddMissing | kMergeRelative, {0, 0, 0},
       {0, 9, 1}, {0, 0, 0}, 9, 1},
      {"value rule: set target that followed", kMergeTrack, {attr1, 100, 1}, {attr1, 900, 1},
       {attr1, 100, 1}, 900, 1},
      {"value rule: own value stays", kMergeRelative, {attr1, 100, 1}, {attr1, 900, 1},
       {attr1, 300, 1}, 300, 1},
      {"a palette reference takes the value rule", kMergeRelative, {0, 100, 1},
       {0, 0x7010, 0xC001}, {0, 100, 1}, 0x7010, 0xC001},
  };
  ScratchLevelImage a;
  ScratchLevelImage b;
  ScratchLevelImage r;
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(a.offset(), {c.a});
    Fill(b.offset(), {c.b});
    Fill(r.offset(), {c.r});
    MergeImageCells(a.cells(), b.cells(), r.cells(), c.mode);
    EXPECT_EQ(Load16(CellAt(r.cells(), c.r.cell)), c.value);
    EXPECT_EQ(Load16(CellAt(r.cells(), c.r.cell) + 2), c.flags);
  }
}

// An edit stored into the first cue is carried through the range by the merge rules: a
// cue that tracked the old level follows, one with a level of its own keeps it.
TEST_F(CueTest, MergeIntoCueCarriesTheEditThroughTheRange) {
  ASSERT_TRUE(Store(10, {{0, 100, 1}, {1, 40, 1}}));
  ASSERT_TRUE(Store(20, {{0, 100, 1}}));
  ASSERT_TRUE(Store(30, {{0, 90, 1}}));
  ASSERT_TRUE(Store(50, {{0, 100, 1}}));
  Drain();
  ScratchLevelImage edit;
  Fill(edit.offset(), {{0, 100, 1}, {1, 40, 1}});
  ASSERT_TRUE(MergeIntoCue(10, 30, edit.offset(), kMergeTrack));
  EXPECT_TRUE(Drain().empty());  // nothing changed, nothing stored
  Fill(edit.offset(), {{0, 150, 1}, {1, 40, 1}});
  ASSERT_TRUE(MergeIntoCue(10, 30, edit.offset(), kMergeTrack));
  EXPECT_EQ(Channels(10), (Words{0, 150, 1, 40, 0xFFFF}));
  EXPECT_EQ(Channels(20), (Words{0, 150, 0xFFFF}));
  EXPECT_EQ(Channels(30), (Words{0, 90, 0xFFFF}));
  EXPECT_EQ(Channels(50), (Words{0, 100, 0xFFFF}));  // outside the range
  EXPECT_EQ(LevelImagesInUse(), 1u);
}

// MODIFY: an edit of part 0 keeps the stored cell's part, part 15 means part 0 given
// explicitly, and untouched cells stay.
TEST_F(CueTest, ModifyAppliesThePartRules) {
  ASSERT_TRUE(Store(10, {{1, 10, 0x0101}, {2, 20, 0x0201}, {3, 30, 0x0201}}));
  ScratchLevelImage edits;
  Fill(edits.offset(), {{1, 77, 0x0001}, {2, 88, 0x0F01}, {5, 99, 0x0301}});
  ASSERT_TRUE(ModifyCue(10, 100, edits.offset()));
  EXPECT_EQ(Channels(10), (Words{1, 77, 2, 88, 3, 30, 5, 99, 0xFFFF}));
  const auto parts = Parts(10);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].part, 0);
  EXPECT_EQ(parts[0].channels, (Words{2, 88, 0xFFFF}));
  EXPECT_EQ(parts[1].channels, (Words{1, 77, 0xFFFF}));
  EXPECT_EQ(parts[2].channels, (Words{3, 30, 0xFFFF}));
  EXPECT_EQ(parts[3].part, 3);
  EXPECT_EQ(LevelImagesInUse(), 1u);
}

TEST_F(CueTest, MergingShapesDropsTheImagesFirstShapesWhileThirtyLayersAreReached) {
  struct Case {
    const char* name;
    std::vector<u16> own;
    std::vector<u16> edit;
    std::vector<std::pair<u16, u16>> merged;  // {layers, first mark}
    bool beeps;
  };
  const std::vector<Case> cases = {
      {"room for both", {5, 6}, {4}, {{5, 1}, {6, 6}, {4, 100}}, false},
      {"the first shape goes", {10, 15}, {10}, {{15, 11}, {10, 100}}, true},
      {"every own shape goes", {20, 5}, {25}, {{25, 100}}, true},
      {"no own shapes", {}, {3}, {{3, 100}}, false},
      {"30 layers replace the image's shapes", {2}, {30}, {{30, 100}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchLevelImage image;
    const BlockHandle own = c.own.empty() ? 0 : ShapeList(c.own);
    Store32(image.offset() + kImageShapeListField, own);
    const BlockHandle edit = ShapeList(c.edit, 100);
    StopBeeps();
    const BlockHandle merged = MergeShapeLists(image.offset(), 100, edit);
    EXPECT_EQ(Shapes(Load32(image.offset() + kImageShapeListField)), c.merged);
    EXPECT_EQ(g_Beeper.beepsLeft != 0 || IsBeepToneOn(), c.beeps);
    if (merged != 0) {
      EXPECT_EQ(BlockSize(merged), ShapeListBytes(merged));
    }
    HeapFree(kHeap, merged);
  }
  ScratchLevelImage image;
  EXPECT_EQ(MergeShapeLists(image.offset(), 100, 0), 0u);
  EXPECT_EQ(Load32(image.offset() + kImageShapeListField), 0u);
}

// Working images come from the pool: with every image taken the store is refused with its
// message, and nothing is overwritten.
TEST_F(CueTest, AnUpdateWithoutAFreeWorkingImageIsRefused) {
  ASSERT_TRUE(Store(10, {{1, 10, 1}}));
  ScratchLevelImage edit;
  Fill(edit.offset(), {{1, 20, 1}});
  std::vector<u32> taken;
  while (LevelImagesInUse() < kLevelImagePoolCount) taken.push_back(AcquireLevelImage());
  EXPECT_FALSE(UpdateCue(10, edit.offset(), kKeepCueTiming));
  EXPECT_EQ(g_Messages.current, kMsgNoFreeLevelImage);
  EXPECT_FALSE(CopyCue(10, 20));
  for (u32 image : taken) ReleaseLevelImage(image);
  EXPECT_EQ(Channels(10), (Words{1, 10, 0xFFFF}));
  EXPECT_FALSE(CueExists(20));
  EXPECT_EQ(Load16(CellAt(edit.offset(), 1)), 20);
  EXPECT_TRUE(UpdateCue(10, edit.offset(), kKeepCueTiming));
  EXPECT_EQ(Channels(10), (Words{1, 20, 0xFFFF}));
}

// An image expanded with a shape buffer holds its own copy of the cue's shapes: it keeps
// them when the cue is updated and then deleted, and its heap blocks are reused by others.
// Expanded without a buffer it names the stored list, which those changes free.
TEST_F(CueTest, AnImageExpandedWithABufferKeepsItsShapesWhenTheCueGoes) {
  struct Case {
    const char* name;
    u16 part;  // cells and shapes of this part (a part table when not 0)
  };
  for (const Case& c : {Case{"no parts", 0}, Case{"shapes in part 2", 2}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StoreWithShapes(10, {2, 3}, c.part, 7));
    const auto stored = Shapes(Load32(FindCue(10) + kCueShapeListField));
    ASSERT_EQ(stored, (std::vector<std::pair<u16, u16>>{{2, 7}, {3, 9}}));
    ScratchLevelImage kept;
    ScratchShapeBuffer buffer;
    ScratchLevelImage plain;
    ASSERT_TRUE(kept && buffer && plain);
    ExpandCue(FindCue(10), kShapeBufferBytes, kept.offset(), buffer.offset());
    ExpandCue(FindCue(10), plain.offset());
    EXPECT_EQ(Load32(kept.offset() + kImageShapeListField), ShapeRefOfBuffer(buffer.offset()));
    EXPECT_EQ(Load16(kept.offset() + kImageShapePartField), c.part);
    const BlockHandle handle = Load32(plain.offset() + kImageShapeListField);
    EXPECT_EQ(handle, Load32(FindCue(10) + kCueShapeListField));

    ASSERT_TRUE(Update(10, {{0, 99, 1}}));
    DeleteCues(10, 10);
    EXPECT_FALSE(IsLiveBlock(kHeap, handle));
    // Blocks that take the freed memory over write over it.
    std::vector<BlockHandle> others;
    for (int i = 0; i < 8; ++i) {
      const BlockHandle h = HeapAlloc(kHeap, 400);
      std::memset(ArenaPtr(BlockAddress(h)), 0xEE, 400);
      others.push_back(h);
    }
    EXPECT_EQ(ImageShapes(kept.offset()), stored);
    // The plain image's handle names nothing now, or a block of the others: the fault the
    // buffer avoids.
    const LevelListRef gone = ImageShapeList(plain.offset());
    EXPECT_TRUE(gone.bytes == 0 || Load16(gone.offset) == 0xEEEE);

    // The copy stores again as it was.
    ASSERT_TRUE(StoreCue(20, kept.offset(), 0));
    EXPECT_EQ(Shapes(Load32(FindCue(20) + kCueShapeListField)), stored);
    DeleteCues(20, 20);
    for (BlockHandle h : others) HeapFree(kHeap, h);
  }
}

// With a buffer the stored list is copied only when it fits in the room given; without a
// live handle there is nothing to load.
TEST_F(CueTest, LoadingAShapeListIntoABufferNeedsRoomAndALiveList) {
  const BlockHandle list = ShapeList({1, 2}, 5);
  const u32 bytes = 2 + 2 * 6 + 3 * kShapeLayerSize;
  const BlockHandle empty = HeapAlloc(kHeap, 2);
  Store16(BlockAddress(empty), 0);
  const BlockHandle freed = ShapeList({1});
  HeapFree(kHeap, freed);
  struct Case {
    const char* name;
    BlockHandle list;
    u32 room;
    bool loads;
    std::vector<std::pair<u16, u16>> shapes;
  };
  const std::vector<std::pair<u16, u16>> full{{1, 5}, {2, 6}};
  const std::vector<Case> cases{
      {"exactly the room", list, bytes, true, full},
      {"room to spare", list, kShapeBufferBytes, true, full},
      {"one byte short", list, bytes - 1, false, {}},
      {"no room", list, 0, false, {}},
      {"room beyond the buffer", list, 0xFFFF'FFFFu, true, full},
      {"an empty list", empty, 0, true, {}},
      {"no handle", 0, kShapeBufferBytes, false, {}},
      {"a freed block", freed, kShapeBufferBytes, false, {}},
  };
  ScratchLevelImage image;
  ScratchShapeBuffer buffer;
  ASSERT_TRUE(image && buffer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer holds an earlier list, which the load empties first.
    ASSERT_TRUE(LoadShapeListIntoImage(image.offset(), kShapeBufferBytes, ShapeList({4}, 40),
                                       buffer.offset()));
    ASSERT_EQ(ImageShapes(image.offset()), (std::vector<std::pair<u16, u16>>{{4, 40}}));
    EXPECT_EQ(LoadShapeListIntoImage(image.offset(), c.room, c.list, buffer.offset()), c.loads);
    EXPECT_EQ(Load32(image.offset() + kImageShapeListField), ShapeRefOfBuffer(buffer.offset()));
    EXPECT_EQ(ImageShapes(image.offset()), c.shapes);
  }
  EXPECT_EQ(Shapes(list), full);  // the stored list is only read
  // An offset that is not a buffer of the pool is refused and the image left alone.
  EXPECT_FALSE(LoadShapeListIntoImage(image.offset(), kShapeBufferBytes, list,
                                      buffer.offset() + 4));
  EXPECT_EQ(Load32(image.offset() + kImageShapeListField), ShapeRefOfBuffer(buffer.offset()));
}

// Without a buffer the image names the stored block; an image that named a buffer lets
// its list go, and one that named another stored list never changes that list.
TEST_F(CueTest, LoadingAShapeListWithoutABufferNamesTheStoredBlock) {
  const BlockHandle first = ShapeList({2}, 3);
  const BlockHandle second = ShapeList({1}, 8);
  ScratchLevelImage image;
  ScratchShapeBuffer buffer;
  ASSERT_TRUE(image && buffer);
  ASSERT_TRUE(LoadShapeListIntoImage(image.offset(), 0, first, 0));
  EXPECT_EQ(Load32(image.offset() + kImageShapeListField), first);
  EXPECT_FALSE(LoadShapeListIntoImage(image.offset(), 0, 0, 0));
  EXPECT_EQ(Load32(image.offset() + kImageShapeListField), 0u);
  EXPECT_EQ(Shapes(first), (std::vector<std::pair<u16, u16>>{{2, 3}}));
  ASSERT_TRUE(LoadShapeListIntoImage(image.offset(), kShapeBufferBytes, first, buffer.offset()));
  ASSERT_TRUE(LoadShapeListIntoImage(image.offset(), 0, second, 0));
  EXPECT_EQ(Load32(image.offset() + kImageShapeListField), second);
  EXPECT_EQ(Load16(buffer.offset()), 0);  // the buffer's list was emptied
  EXPECT_EQ(Shapes(first), (std::vector<std::pair<u16, u16>>{{2, 3}}));
}

// The buffer pool is fixed: a full pool shows its message and gives none, and the
// operations that need a buffer are refused with the cue left as it was.
TEST_F(CueTest, AFullShapeBufferPoolIsRefused) {
  ASSERT_TRUE(StoreWithShapes(10, {2}));
  std::vector<u32> taken;
  for (u32 i = 0; i < kShapeBufferPoolCount; ++i) {
    const u32 b = AcquireShapeBuffer();
    ASSERT_NE(b, 0u);
    EXPECT_TRUE(IsShapeBuffer(b));
    for (u32 t : taken) EXPECT_GE(b > t ? b - t : t - b, kShapeBufferBytes);
    taken.push_back(b);
  }
  EXPECT_EQ(ShapeBuffersInUse(), kShapeBufferPoolCount);
  g_Messages.current = 0;
  EXPECT_EQ(AcquireShapeBuffer(), 0u);
  EXPECT_EQ(g_Messages.current, kMsgOtherVersion);
  EXPECT_FALSE(Update(10, {{0, 30, 1}}));
  EXPECT_FALSE(CopyCue(10, 20));
  EXPECT_EQ(Channels(10), (Words{0, 10, 0xFFFF}));
  EXPECT_FALSE(CueExists(20));
  ReleaseShapeBuffer(taken.back() + 2);  // not a buffer's first byte: ignored
  EXPECT_EQ(ShapeBuffersInUse(), kShapeBufferPoolCount);
  ReleaseShapeBuffer(taken.back());
  EXPECT_EQ(ShapeBuffersInUse(), kShapeBufferPoolCount - 1);
  EXPECT_TRUE(Update(10, {{0, 30, 1}}));
  EXPECT_EQ(Channels(10), (Words{0, 30, 0xFFFF}));
  for (u32 b : taken) ReleaseShapeBuffer(b);
  EXPECT_EQ(ShapeBuffersInUse(), 0u);
}

// Carrying an edit through a range and copying keep every cue's shapes, with no buffer
// left taken afterwards.
TEST_F(CueTest, MergeAndCopyKeepTheShapesOfTheCuesTheyReplace) {
  ASSERT_TRUE(StoreWithShapes(10, {2}, 0, 1));
  ASSERT_TRUE(StoreWithShapes(11, {3}, 0, 20));
  ScratchLevelImage edit;
  ExpandCue(FindCue(10), edit.offset());
  Store16(CellAt(edit.offset(), 0), 50);
  ASSERT_TRUE(MergeIntoCue(10, 11, edit.offset(), kMergeReplace));
  EXPECT_EQ(Channels(11), (Words{0, 50, 0xFFFF}));
  EXPECT_EQ(Shapes(Load32(FindCue(11) + kCueShapeListField)),
            (std::vector<std::pair<u16, u16>>{{3, 20}}));
  ASSERT_TRUE(CopyCue(11, 10));
  EXPECT_EQ(Shapes(Load32(FindCue(10) + kCueShapeListField)),
            (std::vector<std::pair<u16, u16>>{{3, 20}}));
  EXPECT_EQ(ShapeBuffersInUse(), 0u);
}

}  // namespace
}  // namespace zn
