/*
 * Checks the shape store: the built-in set, the data derived from a shape's layers, and adding,
 * replacing, renumbering and deleting shapes. A shape is a table record that holds a handle to a
 * heap block of layers. LayerBlock builds such a block, the store copies it in, and StoredLayers
 * reads it back for a byte comparison. The first two tests go through a whole console start, while
 * the later ones call InitShapes alone and add their own shapes beside the built-in ones.
 */
#include "core/shapes.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/object_table.h"
#include "core/record_numbers.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "store_test_support.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

// The length is bounded by the field, so a name that fills it needs no terminator. A missing shape
// also gives an empty string, so that result does not prove the shape exists.
std::string ShapeText(u16 number) {
  const u32 record = FindShapeRecord(number);
  if (record == 0) return "";
  const char* text = reinterpret_cast<const char*>(ArenaPtr(record + kShapeTextField));
  return std::string(text, strnlen(text, kShapeTextSize));
}

// A layer block of layers with the given attribute codes; each layer is named by its code.
std::vector<u8> LayerBlock(std::vector<u8> codes) {
  // A block is a 16-bit count followed by the layers, so layer i starts at 2 + i *
  // kShapeLayerSize. With no codes only the zero count is filled in.
  std::vector<u8> block(ShapeLayerBlockSize(static_cast<u32>(codes.size())), 0);
  StoreLE16(block.data(), static_cast<u16>(codes.size()));
  for (std::size_t i = 0; i < codes.size(); ++i) {
    u8* layer = block.data() + 2 + i * kShapeLayerSize;
    layer[0] = 'L';
    layer[kShapeLayerCodeField] = codes[i];
    // The position, counted from 1, makes layers with the same code differ, so a changed order
    // shows in the comparison.
    layer[kShapeLayerCodeField + 1] = static_cast<u8>(i + 1);
  }
  return block;
}

std::vector<u8> StoredLayers(u16 number) {
  const BlockHandle block = ShapeLayerBlock(number);
  if (block == 0) return {};
  // The length comes from the heap and not from the layer count, so a block of the wrong size is
  // noticed too.
  return std::vector<u8>(ArenaPtr(BlockAddress(block)),
                         ArenaPtr(BlockAddress(block)) + BlockSize(block));
}

class FreshShapesTest : public ConsoleFixture {};

TEST_F(FreshShapesTest, AFreshStartStoresTheBuiltInSet) {
  StartConsole(false);
  EXPECT_EQ(Mem16(kBuiltinShapeCountOffset), 36);
  EXPECT_EQ(BuiltinShapeCount(), 36u);
  ASSERT_EQ(TableCount(kShapeTableOffset), 36);
  for (u16 k = 0; k < 36; ++k) {
    const u32 record = RecordAt(kShapeTableOffset, k);
    // The built-in shapes are numbered in tens, 10 to 360, which is why the next free number below
    // is 370.
    EXPECT_EQ(RecordKey(record), (k + 1) * 10);
    const BlockHandle block = Load32(record + kShapeLayersField);
    ASSERT_TRUE(IsLiveBlock(kHeapControlOffset, block));
    // The block must fit its own count exactly, with no spare bytes.
    EXPECT_EQ(BlockSize(block), ShapeLayerBlockSize(Load16(BlockAddress(block))));
  }
  EXPECT_TRUE(IsEndMark(RecordAt(kShapeTableOffset, 36)));
  EXPECT_EQ(NextRecordNumber(kShapeTableOffset), 370);

  // The code is 255 once a shape has more than one layer, even when both belong to one family, as
  // in "Cross Double". The family flags of the layers are joined.
  const struct {
    u16 number;
    const char* name;
    u8 families;
    u8 code;
    u32 layers;
  } cases[] = {
      {10, "Sine", kShapeFamilyDim, 20, 1},
      {70, "CanCan+/-", kShapeFamilyPos, 1, 1},
      {80, "Circle", kShapeFamilyPos, 120, 1},
      {120, "CmySin1/3", kShapeFamilyCol, 121, 1},
      {250, "CanCan UpDim", kShapeFamilyPos | kShapeFamilyDim, 255, 2},
      {300, "CircleFlash", kShapeFamilyPos | kShapeFamilyDim, 255, 2},
      {320, "Cross Double", kShapeFamilyPos, 255, 2},
      {360, "CmySin>SatCy", kShapeFamilyCol, 121, 1},
  };
  for (const auto& c : cases) {
    const u32 record = FindShapeRecord(c.number);
    ASSERT_NE(record, 0u) << c.number;
    EXPECT_EQ(ShapeText(c.number), c.name);
    EXPECT_EQ(Mem8(record + kShapeFamiliesField), c.families) << c.name;
    EXPECT_EQ(Mem8(record + kShapeSingleCodeField), c.code) << c.name;
    EXPECT_EQ(ShapeLayerCount(c.number), c.layers) << c.name;
  }

  // One layer byte for byte: "CanCanCross", layer "Up&Down", code 1.
  const std::vector<u8> layers = StoredLayers(230);
  ASSERT_EQ(layers.size(), 44u);
  // The initialiser lists 29 bytes and the language sets the other 13 to zero. The code 1 is at
  // index 12, behind the name and its padding.
  const u8 want[42] = {'U', 'p', '&', 'D', 'o', 'w', 'n', 0, 0, 0, 0, 0, 1, 9, 0, 0, 0, 0x28,
                       0x15, 0, 0, 0, 0, 0, 8, 0, 1, 1, 0xd8};
  EXPECT_EQ(std::vector<u8>(layers.begin() + 2, layers.end()), std::vector<u8>(want, want + 42));
}

// Every table descriptor of a snapshot carries its family's record size.
TEST_F(FreshShapesTest, AFreshStartThenAnExitWritesEveryRecordSize) {
  StartConsole(false);
  // The exit writes the snapshot, so it has to finish before the file is opened.
  ASSERT_EQ(ExitConsole(), "");
  std::ifstream in(DataPath("TEMP/wQteKorvoZel.mem"), std::ios::binary);
  const std::vector<u8> snapshot((std::istreambuf_iterator<char>(in)), {});
  // The file is 6 bytes followed by the whole show memory, hence the 6 added to each offset below.
  // Stopping on a wrong size keeps those reads inside the vector.
  ASSERT_EQ(snapshot.size(), 6u + kShowMemorySize);
  const struct {
    u32 table;
    u16 size;
  } tables[] = {
      {kPosPaletteTableOffset, 22}, {kDimPaletteTableOffset, 22},  {kColPaletteTableOffset, 22},
      {kGobPaletteTableOffset, 22}, {kBeamPaletteTableOffset, 22}, {kXtraPaletteTableOffset, 22},
      {kShapeTableOffset, 20},      {kCueTableOffset, 58},         {kGroupTableOffset, 34},
      {kEffectTableOffset, 30},     {kPageTableOffset, 414},       {kMacroTableOffset, 20},
  };
  for (const auto& t : tables) {
    EXPECT_EQ(LoadLE16(snapshot.data() + 6 + t.table + kTableRecordSizeWord), t.size)
        << std::hex << t.table;
  }
  EXPECT_EQ(LoadLE16(snapshot.data() + 6 + kBuiltinShapeCountOffset), 36);
  EXPECT_EQ(LoadLE16(snapshot.data() + 6 + kShapeTableOffset + kTableCountWord), 36);
}

class ShapeStoreTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    InitShapes();
    // Whatever the setup posted or marked must not pass for the effect of a test's own calls.
    test::ForgetChanges();
  }
};

// Codes 0 to 119 fall into families of 20 each, and the cases sit on their edges: 19 is position,
// 20 is dimmer. 120 and 121 count as position and colour, and 122 has no family. The last case
// joins five families to 0x3e, with only the dimmer missing.
TEST_F(ShapeStoreTest, FamiliesAndTheSingleLayerCodeFollowTheLayers) {
  const struct {
    std::vector<u8> codes;
    u8 families;
    u8 single;
  } cases[] = {
      {{}, 0, kShapeCodeNoLayer},
      {{0}, kShapeFamilyPos, 0},
      {{19}, kShapeFamilyPos, 19},
      {{20}, kShapeFamilyDim, 20},
      {{39}, kShapeFamilyDim, 39},
      {{40}, kShapeFamilyCol, 40},
      {{60}, kShapeFamilyGob, 60},
      {{80}, kShapeFamilyBeam, 80},
      {{100}, kShapeFamilyXtra, 100},
      {{119}, kShapeFamilyXtra, 119},
      {{120}, kShapeFamilyPos, 120},
      {{121}, kShapeFamilyCol, 121},
      {{122}, 0, 122},
      {{200}, 0, 200},
      {{1, 20}, kShapeFamilyPos | kShapeFamilyDim, kShapeCodeSeveral},
      {{121, 45}, kShapeFamilyCol, kShapeCodeSeveral},
      {{59, 79, 99, 119, 120}, 0x3e, kShapeCodeSeveral},
  };
  // Starts well above the built-in numbers and moves on by 10 for each case, so no shape is added
  // twice.
  u16 number = 1000;
  for (const auto& c : cases) {
    const std::vector<u8> block = LayerBlock(c.codes);
    ASSERT_TRUE(AddShape(number, block.data()));
    const u32 record = FindShapeRecord(number);
    EXPECT_EQ(Mem8(record + kShapeFamiliesField), c.families) << int(number);
    EXPECT_EQ(Mem8(record + kShapeSingleCodeField), c.single) << int(number);
    EXPECT_EQ(StoredLayers(number), block);
    EXPECT_EQ(ShapeText(number), "");
    number = static_cast<u16>(number + 10);
  }
}

TEST_F(ShapeStoreTest, AddReplaceAndDeletePostTheUpdateAndMarkTheShow) {
  // 0 and 20001 are outside the accepted numbers, and a refused add must post no update.
  EXPECT_FALSE(AddShape(0, LayerBlock({20}).data()));
  EXPECT_FALSE(AddShape(20001, LayerBlock({20}).data()));
  EXPECT_FALSE(test::UpdatePending(kShapeUpdateEvent));

  ASSERT_TRUE(AddShape(375, LayerBlock({20}).data()));
  EXPECT_TRUE(ShapeExists(375));
  EXPECT_TRUE(test::UpdatePending(kShapeUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);
  // Records are kept in number order, so 375 comes right after 360, at index 36.
  EXPECT_EQ(RecordKey(RecordAt(kShapeTableOffset, 36)), 375);

  const struct {
    const char* what;
    std::vector<u8> codes;
  } replacements[] = {{"larger", {1, 20, 121}}, {"smaller", {60}}, {"none", {}}};
  for (const auto& r : replacements) {
    test::ForgetChanges();
    // Moves the current number away, so that finding 375 afterwards proves the replacement set it.
    SetTableCurrent(kShapeTableOffset, 10);
    const std::vector<u8> block = LayerBlock(r.codes);
    ASSERT_TRUE(ReplaceShapeLayers(375, block.data())) << r.what;
    EXPECT_EQ(StoredLayers(375), block) << r.what;
    EXPECT_EQ(TableCurrent(kShapeTableOffset), 375);
    EXPECT_TRUE(test::UpdatePending(kShapeUpdateEvent));
    EXPECT_TRUE(test::UpdatePending(kPaletteUpdateEvent));
    EXPECT_EQ(ShowModified(), 1);
  }
  // The last replacement had no layers, so the shape still exists but carries the code for none.
  EXPECT_EQ(Mem8(FindShapeRecord(375) + kShapeSingleCodeField), kShapeCodeNoLayer);
  EXPECT_FALSE(ReplaceShapeLayers(376, LayerBlock({20}).data()));

  test::ForgetChanges();
  // The handle is fetched first, because the record that holds it is gone after the delete.
  const BlockHandle block = ShapeLayerBlock(375);
  DeleteShape(375);
  EXPECT_FALSE(ShapeExists(375));
  EXPECT_FALSE(IsLiveBlock(kHeapControlOffset, block));
  EXPECT_TRUE(test::UpdatePending(kShapeUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);
  EXPECT_EQ(TableCount(kShapeTableOffset), 36);
}

TEST_F(ShapeStoreTest, ExhaustedMemoryLeavesTheShapesAsTheyWere) {
  // Naming the handle field makes the comparison use the layers' bytes. The handles themselves
  // could differ without any change to the shapes.
  auto content = [] { return test::StoreContent(kShapeTableOffset, {kShapeLayersField}); };
  // 40 layers of 42 bytes and the count make 1682 bytes. That is large enough to fail on a full
  // heap, yet below the 4096 free bytes at which the helper gives up.
  const std::vector<u8> big = LayerBlock(std::vector<u8>(40, 20));
  test::ExpectFailuresAtTheEdgeChangeNothing([&] { return AddShape(375, big.data()); }, content,
                                             "AddShape");
  EXPECT_EQ(StoredLayers(375), big);
  // Shrinks the shape to one layer, so that the next replacement needs more room and can fail,
  // which the helper insists on.
  ASSERT_TRUE(ReplaceShapeLayers(375, LayerBlock({20}).data()));
  test::ExpectFailuresAtTheEdgeChangeNothing(
      [&] { return ReplaceShapeLayers(375, big.data()); }, content, "ReplaceShapeLayers");
  EXPECT_EQ(StoredLayers(375), big);
  // A renumbering makes its new record before the old one goes: the layers move with it.
  std::memcpy(ArenaPtr(FindShapeRecord(375) + kShapeTextField), "Mine", 4);
  test::ExpectFailuresAtTheEdgeChangeNothing([&] { return RenumberShape(375, 2000); }, content,
                                             "RenumberShape");
  EXPECT_FALSE(ShapeExists(375));
  EXPECT_EQ(StoredLayers(2000), big);
  EXPECT_EQ(ShapeText(2000), "Mine");
}

// A layer count read from a show never reaches past its block.
TEST_F(ShapeStoreTest, ALayerCountBeyondItsBlockIsCutToTheBlock) {
  ASSERT_TRUE(AddShape(375, LayerBlock({20, 40}).data()));
  // The count now claims 5000 layers while the block has room for two. Both the layer count and
  // the families must be worked out from those two, with codes 20 and 40.
  Store16(BlockAddress(ShapeLayerBlock(375)), 5000);
  EXPECT_EQ(ShapeLayerCount(375), 2u);
  const u32 record = FindShapeRecord(375);
  ComputeShapeFamilies(record);
  EXPECT_EQ(Mem8(record + kShapeFamiliesField), kShapeFamilyDim | kShapeFamilyCol);
}

}  // namespace
}  // namespace zn
