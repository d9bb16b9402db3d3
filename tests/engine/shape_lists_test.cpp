// Shape lists: the walks, the cells a list drives, the layers that a later one overrides,
// and the element states that stay with their layers while a row's list is edited.
#include "engine/shape_lists.h"

#include <set>
#include <vector>

#include "core/cues.h"
#include "core/heap.h"
#include "core/message_numbers.h"
#include "core/show_memory.h"
#include "editor_test_support.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::EditorFixture;
using test::TypeSpec;

constexpr u32 kHeap = kHeapControlOffset;
constexpr u16 Channel(u16 n) { return static_cast<u16>(0x8000 | (n - 1)); }
constexpr u16 Fixture(u16 n) { return static_cast<u16>(n - 1); }
constexpr u16 Off(u16 word) { return static_cast<u16>(word | 0x4000); }

struct Layer {
  u8 code;
  u8 mark;  // first byte of the layer, to tell layers apart
};
struct Shape {
  std::vector<u16> targets;
  std::vector<Layer> layers;
};
using Marks = std::vector<std::vector<u8>>;  // per shape, the marks of its layers

u32 RecordOf(u32 row) { return kShapeRowStateOffset + row * kShapeRowSize; }

// Heads are fixtures 1-10 and scans 11-12 (the Editor fixture's); fixture 13 is a CMY wash
// without a dimmer.
class ShapeListTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    TypeSpec wash;
    wash.footprint = 3;
    wash.params = {{"Cyan", 40, 0}, {"Magenta", 41, 1}, {"Yellow", 42, 2}};
    Load(2, wash);
    SetFixtureType(12, 2);
    RunUntilIdle();
  }
  void TearDown() override {
    for (BlockHandle h : blocks_) HeapFree(kHeap, h);
    EditorFixture::TearDown();
  }

  static std::vector<u8> Bytes(const std::vector<Shape>& shapes) {
    std::vector<u8> b(2);
    StoreLE16(b.data(), static_cast<u16>(shapes.size()));
    for (const Shape& s : shapes) {
      const size_t at = b.size();
      b.resize(at + 4 + s.targets.size() * 2 + s.layers.size() * kShapeLayerSize);
      StoreLE16(&b[at], static_cast<u16>(s.targets.size()));
      for (size_t t = 0; t < s.targets.size(); ++t) StoreLE16(&b[at + 2 + t * 2], s.targets[t]);
      const size_t count = at + 2 + s.targets.size() * 2;
      StoreLE16(&b[count], static_cast<u16>(s.layers.size()));
      for (size_t l = 0; l < s.layers.size(); ++l) {
        b[count + 2 + l * kShapeLayerSize] = s.layers[l].mark;
        b[count + 2 + l * kShapeLayerSize + kShapeLayerCodeField] = s.layers[l].code;
      }
    }
    return b;
  }
  // A stored block holding the list (freed with the test), with `extra` bytes after it.
  BlockHandle Block(const std::vector<Shape>& shapes, u32 extra = 0) {
    const std::vector<u8> b = Bytes(shapes);
    const BlockHandle h = HeapAlloc(kHeap, static_cast<u32>(b.size()) + extra);
    EXPECT_NE(h, 0u);
    std::memcpy(ArenaPtr(BlockAddress(h)), b.data(), b.size());
    blocks_.push_back(h);
    return h;
  }
  static Marks MarksOf(u32 list) {
    Marks out;
    const u16 shapes = Load16(list);
    u32 at = list + 2;
    for (u16 s = 0; s < shapes; ++s) {
      const u32 count = at + 2 + Load16(at) * 2;
      std::vector<u8> m;
      for (u32 l = 0; l < Load16(count); ++l) m.push_back(Load8(count + 2 + l * kShapeLayerSize));
      out.push_back(m);
      at = ShapeLayersEnd(count);
    }
    return out;
  }
  static std::vector<u8> Kept() {
    return {ShapeStateWork.states, ShapeStateWork.states + ShapeStateWork.count};
  }
  // A row's state record: element count, row state and element states.
  static void SetRow(u32 row, u8 rowState, const std::vector<u8>& states) {
    Store16(RecordOf(row), static_cast<u16>(states.size()));
    Store8(RecordOf(row) + 2, rowState);
    for (size_t i = 0; i < states.size(); ++i) Store8(RecordOf(row) + 4 + i, states[i]);
  }
  static std::vector<u8> RowStates(u32 row) {
    std::vector<u8> out;
    for (u32 i = 0; i < Load16(RecordOf(row)); ++i) out.push_back(Load8(RecordOf(row) + 4 + i));
    return out;
  }
  // The cells whose touch-map byte is set after the list is attached to an image.
  std::set<u32> Driven(const std::vector<Shape>& shapes) { return Driven(Block(shapes)); }
  static std::set<u32> Driven(BlockHandle list) {
    ScratchLevelImage image;
    std::memset(ArenaPtr(image.offset() + kImageTouchMapField), 1, kLevelImageCells);
    EXPECT_TRUE(LoadShapeListIntoImage(image.offset(), 0, list, 0));
    std::set<u32> out;
    for (u32 c = 0; c < kLevelImageCells; ++c) {
      const u8 v = Load8(image.offset() + kImageTouchMapField + c);
      if (v != 0) {
        EXPECT_EQ(v, 255) << c;
        out.insert(c);
      }
    }
    Store32(image.offset() + kImageShapeListField, 0);
    return out;
  }

  std::vector<BlockHandle> blocks_;
};

TEST_F(ShapeListTest, WalksFindLayersAcrossShapesAndPassOverShapesWithoutLayers) {
  const BlockHandle empty = Block({});
  EXPECT_EQ(LastShapeLayerIndex(ListOfHandle(empty)), -1);
  EXPECT_EQ(GetShapeLayer(ListOfHandle(empty), 0), 0u);
  EXPECT_EQ(SkipShapeList(ListOfHandle(empty)), BlockAddress(empty) + 2);

  const BlockHandle h = Block({{{Channel(1)}, {}},
                               {{Channel(2), Channel(3)}, {{20, 1}, {20, 2}}},
                               {{Fixture(1)}, {}},
                               {{Fixture(2)}, {{60, 3}}}});
  const LevelListRef list = ListOfHandle(h);
  const u32 second = BlockAddress(h) + 2 + 6;
  const u32 fourth = second + 8 + 2 * kShapeLayerSize + 6;
  EXPECT_EQ(SkipShapeList(list), fourth + 6 + kShapeLayerSize);
  EXPECT_EQ(LastShapeLayerIndex(list), 2);
  struct Case {
    i16 index;
    u8 mark;  // 0: no layer
    u8 first;
    u32 shape;
  };
  for (const Case& c : {Case{0, 1, 1, second}, Case{1, 2, 0, second}, Case{2, 3, 1, fourth},
                        Case{3, 0, 0, 0}, Case{-1, 0, 0, 0}}) {
    SCOPED_TRACE(c.index);
    u8 first = 77;
    const u32 layer = GetShapeLayer(list, c.index, &first);
    EXPECT_EQ(GetShapeLayerGroup(list, c.index), c.shape);
    if (c.mark == 0) {
      EXPECT_EQ(layer, 0u);
      continue;
    }
    ASSERT_NE(layer, 0u);
    EXPECT_EQ(Load8(layer), c.mark);
    EXPECT_EQ(first, c.first);
  }
}

// A list whose counts run past the bytes that hold it is walked as no list at all.
TEST_F(ShapeListTest, AListWhoseCountsPassItsBytesHasNoLayers) {
  const BlockHandle h = Block({{{Channel(1)}, {{20, 1}}}});
  Store16(BlockAddress(h) + 4 + 2, 3);  // three layers in the bytes of one
  const LevelListRef list = ListOfHandle(h);
  EXPECT_EQ(SkipShapeList(list), list.offset);
  EXPECT_EQ(LastShapeLayerIndex(list), -1);
  EXPECT_EQ(GetShapeLayer(list, 0), 0u);
  RemoveDuplicateShapeLayers(h);
  EXPECT_EQ(Load16(BlockAddress(h)), 1);
  EXPECT_TRUE(Driven(h).empty());
}

TEST_F(ShapeListTest, ListSizeBelongsToTheShapesPart) {
  const std::vector<Shape> shapes = {{{Channel(1), Channel(2)}, {{20, 1}, {60, 2}}}};
  const u32 bytes = static_cast<u32>(Bytes(shapes).size());
  ScratchLevelImage image;
  ASSERT_TRUE(LoadShapeListIntoImage(image.offset(), 0, Block(shapes, 10), 0));
  Store16(image.offset() + kImageShapePartField, 2);
  EXPECT_EQ(ShapeListSize(image.offset(), 0x0F00), bytes);  // the block's slack is not counted
  EXPECT_EQ(ShapeListSize(image.offset(), 0x0200), bytes);
  EXPECT_EQ(ShapeListSize(image.offset(), 0x0300), 0u);
  ASSERT_TRUE(LoadShapeListIntoImage(image.offset(), 0, Block({}), 0));
  EXPECT_EQ(ShapeListSize(image.offset(), 0x0F00), 0u);
  Store32(image.offset() + kImageShapeListField, 0);
  EXPECT_EQ(ShapeListSize(image.offset(), 0x0F00), 0u);
}

// The cells a list drives are those its layers' attributes reach on each target.
TEST_F(ShapeListTest, TouchMapMarksTheCellsEachLayerDrives) {
  const u32 channels = ChannelCount();
  // X and Y are attributes 1 and 2 of every type that has them.
  const u8 pan = 1;
  const u8 tilt = 2;
  const u8 gobo = AttributeOf(60);
  const u32 wash = 13;
  const u32 cyan = Fx(wash, FindParameterByCode(2, 40).attribute);
  const u32 magenta = Fx(wash, FindParameterByCode(2, 41).attribute);
  const u32 yellow = Fx(wash, FindParameterByCode(2, 42).attribute);
  struct Case {
    const char* name;
    Shape shape;
    std::set<u32> cells;
  };
  const std::vector<Case> cases = {
      {"dimmer: channels, fixtures with an intensity",
       {{Channel(5), Fixture(2), Fixture(13), Fixture(11), static_cast<u16>(0x8000 | channels)},
        {{kShapeCodeDimmer, 1}}},
       {Ch(5), Fx(2, 0)}},
      {"switched-off targets are passed over",
       {{Off(Channel(6)), Channel(7), Off(Fixture(3))}, {{kShapeCodeDimmer, 1}}},
       {Ch(7)}},
      {"pan and tilt: both cells of fixtures that have them",
       {{Fixture(1), Fixture(11), Fixture(13), Channel(1)}, {{kShapeCodePanTilt, 1}}},
       {Fx(1, pan), Fx(1, tilt), Fx(11, 1), Fx(11, 2)}},
      {"colour mix: the triple of fixtures that have one",
       {{Fixture(1), Fixture(13)}, {{kShapeCodeColourMix, 1}}},
       {cyan, magenta, yellow}},
      {"another code: the attribute of types that have it",
       {{Fixture(4), Fixture(11), Fixture(40), Channel(2)}, {{60, 1}}},
       {Fx(4, gobo)}},
      {"fixture numbers beyond the patch drive nothing",
       {{0x3FFF, Fixture(600)}, {{kShapeCodeDimmer, 1}, {kShapeCodePanTilt, 2}, {60, 3}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Driven({c.shape}), c.cells);
  }
  // Every layer of every shape, and nothing left from an earlier list.
  EXPECT_EQ(Driven({{{Channel(1)}, {}},
                    {{Channel(2), Fixture(1)}, {{kShapeCodeDimmer, 1}, {60, 2}}},
                    {{Fixture(2)}, {{kShapeCodePanTilt, 3}}}}),
            (std::set<u32>{Ch(2), Fx(1, 0), Fx(1, gobo), Fx(2, pan), Fx(2, tilt)}));
}

TEST_F(ShapeListTest, OnlyTheLastOfLayersOverTheSameTargetsAndAttributeStays) {
  struct Case {
    const char* name;
    std::vector<Shape> shapes;
    Marks kept;
  };
  const std::vector<Case> cases = {
      {"targets in another order",
       {{{Channel(3), Channel(5)}, {{20, 1}}}, {{Channel(5), Channel(3)}, {{20, 2}}}},
       {{1}, {2}}},
      {"the same targets: the earlier shape goes with its only layer",
       {{{Channel(3), Channel(5)}, {{20, 1}}}, {{Channel(3), Channel(5)}, {{20, 2}}}},
       {{2}}},
      {"another attribute over the same targets",
       {{{Fixture(1)}, {{60, 1}, {20, 2}}}, {{Fixture(1)}, {{0, 3}}}},
       {{1, 2}, {3}}},
      {"a switched-off target makes other targets",
       {{{Fixture(1), Fixture(2)}, {{20, 1}}}, {{Fixture(1), Off(Fixture(2))}, {{20, 2}}}},
       {{1}, {2}}},
      {"layers of one shape",
       {{{Fixture(1)}, {{20, 1}, {60, 2}, {20, 3}, {60, 4}, {47, 5}}}},
       {{3, 4, 5}}},
      {"a layer of a shape that keeps others",
       {{{Fixture(1)}, {{20, 1}, {60, 2}}}, {{Fixture(2)}, {}}, {{Fixture(1)}, {{20, 3}}}},
       {{2}, {}, {3}}},
      {"three of a kind over three shapes",
       {{{Channel(1)}, {{20, 1}}}, {{Channel(1)}, {{20, 2}, {60, 3}}}, {{Channel(1)}, {{20, 4}}}},
       {{3}, {4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockHandle h = Block(c.shapes);
    const u32 bytes = BlockSize(h);
    RemoveDuplicateShapeLayers(h);
    EXPECT_EQ(MarksOf(BlockAddress(h)), c.kept);
    EXPECT_EQ(BlockSize(h), bytes);
    const u32 end = SkipShapeList(ListOfHandle(h));
    for (u32 at = end; at < BlockAddress(h) + bytes; ++at) EXPECT_EQ(Load8(at), 0) << at;
  }
}

// The kept states follow the layers that go, and every state operation waits for an edit.
TEST_F(ShapeListTest, KeptStatesFollowTheLayersThatGo) {
  SetRow(4, kShapeStatePlay, {1, 2, 3, 1});
  const BlockHandle h =
      Block({{{Channel(1)}, {{20, 1}, {60, 2}}}, {{Channel(1)}, {{47, 3}, {20, 4}}}});
  DeleteShapeStates(0, 1);
  AppendShapeStates(4);
  InsertShapeStates(4);
  RemoveDuplicateShapeLayers(h);
  EXPECT_EQ(ShapeStateWork.open, 0);
  EXPECT_TRUE(Kept().empty());
  EXPECT_EQ(MarksOf(BlockAddress(h)), (Marks{{2}, {3, 4}}));

  const BlockHandle again =
      Block({{{Channel(1)}, {{20, 1}, {60, 2}}}, {{Channel(1)}, {{47, 3}, {20, 4}}}});
  BeginShapeStateEdit(4);
  EXPECT_EQ(Kept(), (std::vector<u8>{1, 2, 3, 1}));
  RemoveDuplicateShapeLayers(again);
  EXPECT_EQ(Kept(), (std::vector<u8>{2, 3, 1}));
  DeleteShapeStates(1, 5);  // more than are kept: only those there go
  EXPECT_EQ(Kept(), (std::vector<u8>{2}));
  DeleteShapeStates(3, 1);
  EXPECT_EQ(Kept(), (std::vector<u8>{2}));
  EndShapeStateEdit(4);
  EXPECT_EQ(ShapeStateWork.open, 0);
}

TEST_F(ShapeListTest, StatesMergedInFollowTheEditorRowOnceTheRowHasStarted) {
  SetRow(kEditorShapeRow, kShapeStatePlay, {2, 1, 3});
  SetRow(6, kShapeStatePause, {2, 2});
  SetRow(7, kShapeStateNone, {0});
  BeginShapeStateEdit(6);
  InsertShapeStates(6);
  EXPECT_EQ(Kept(), (std::vector<u8>{2, 2, 2, 1, 3}));
  InsertShapeStates(7);
  EXPECT_EQ(Kept(), (std::vector<u8>{2, 2, 2, 1, 3, 0, 0, 0}));
  EndShapeStateEdit(6);

  // A playback row's states follow its layers into the Editor; the Editor row has none to
  // append, and neither has a record beyond the rows.
  BeginShapeStateEdit(kEditorShapeRow);
  AppendShapeStates(6);
  AppendShapeStates(kEditorShapeRow);
  AppendShapeStates(103);
  EXPECT_EQ(Kept(), (std::vector<u8>{2, 1, 3, 2, 2}));
  EndShapeStateEdit(kEditorShapeRow);
  BeginShapeStateEdit(103);
  EXPECT_TRUE(Kept().empty());
  EndShapeStateEdit(103);
}

// After the rebuild started every element, each kept state is given back.
TEST_F(ShapeListTest, EndingTheEditGivesTheRebuiltRowItsKeptStates) {
  SetRow(kEditorShapeRow, kShapeStatePlay, {1, 2, 0, 3, 2});
  BeginShapeStateEdit(kEditorShapeRow);
  DeleteShapeStates(0, 1);                                       // the first layer was dropped
  SetRow(kEditorShapeRow, kShapeStatePlay, {1, 1, 1, 1, 1, 1});  // rebuilt, one new layer
  EndShapeStateEdit(kEditorShapeRow);
  EXPECT_EQ(RowStates(kEditorShapeRow), (std::vector<u8>{2, 3, 3, 2, 1, 1}));
  EXPECT_EQ(Load8(RecordOf(kEditorShapeRow) + 3), 1);  // mixed
  // A row rebuilt with fewer elements than kept: the rest is not touched.
  SetRow(3, kShapeStatePlay, {2, 2, 2});
  BeginShapeStateEdit(3);
  SetRow(3, kShapeStatePlay, {1});
  EndShapeStateEdit(3);
  EXPECT_EQ(RowStates(3), (std::vector<u8>{2}));
  EXPECT_EQ(Load8(RecordOf(3) + 5), 2);
}

// The Editor row's 3,000 states fill the kept states; what a merge or a load would add
// beyond them is dropped with a message.
TEST_F(ShapeListTest, KeptStatesStopAtTheirBoundWithAMessage) {
  std::vector<u8> states(kShapeStateWorkStates);
  for (u32 i = 0; i < states.size(); ++i) states[i] = static_cast<u8>(1 + i % 3);
  SetRow(kEditorShapeRow, kShapeStatePlay, states);
  Store16(RecordOf(kEditorShapeRow), 0xFFFF);  // a count beyond what the states can hold
  SetRow(9, kShapeStatePlay, {3, 3});
  BeginShapeStateEdit(kEditorShapeRow);
  EXPECT_EQ(Kept(), states);
  g_Messages.current = 0;
  AppendShapeStates(9);
  EXPECT_EQ(g_Messages.current, kMsgShapeStatesFull);
  EXPECT_EQ(ShapeStateWork.count, kShapeStateWorkStates);
  DeleteShapeStates(0, 1);
  g_Messages.current = 0;
  AppendShapeStates(9);
  EXPECT_EQ(g_Messages.current, kMsgShapeStatesFull);
  EXPECT_EQ(ShapeStateWork.states[kShapeStateWorkStates - 1], 3);
  InsertShapeStates(9);
  EXPECT_EQ(ShapeStateWork.count, kShapeStateWorkStates);
  EndShapeStateEdit(kEditorShapeRow);
  EXPECT_EQ(Load8(RecordOf(kEditorShapeRow) + 4 + kShapeStateWorkStates - 1), 3);
  EXPECT_STREQ(MessageText(kMsgShapeStatesFull),
               "Too many shape states: the last shapes lose theirs");
}

// MODIFY of a cue merges the Editor's shapes in: the layer they override goes, and the
// row that plays the cue keeps its states with the layers that stay.
TEST_F(ShapeListTest, ModifyingACueKeepsTheRowStatesWithTheLayersThatStay) {
  ScratchLevelImage image;
  Store16(CellAt(image.offset(), 0), 100);
  Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
  Store32(image.offset() + kImageShapeListField,
          Block({{{Channel(1), Channel(2)}, {{20, 1}, {60, 2}}}}));
  ASSERT_TRUE(StoreCue(10, image.offset(), 0));
  SetRow(0, kShapeStatePlay, {3, 2});
  SetRow(kEditorShapeRow, kShapeStatePlay, {1});

  ScratchLevelImage edits;
  Store32(edits.offset() + kImageShapeListField, Block({{{Channel(1), Channel(2)}, {{20, 3}}}}));
  ASSERT_TRUE(ModifyCue(10, 0, edits.offset()));
  const BlockHandle stored = Load32(FindCue(10) + kCueShapeListField);
  EXPECT_EQ(MarksOf(BlockAddress(stored)), (Marks{{2}, {3}}));
  EXPECT_EQ(BlockSize(stored), ShapeListBytes(stored));
  EXPECT_EQ(RowStates(0), (std::vector<u8>{2, 1}));
  EXPECT_EQ(ShapeStateWork.open, 0);
}

}  // namespace
}  // namespace zn
