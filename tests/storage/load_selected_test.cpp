/*
 * Checks show loading by round trips: build a show in g_Arena, save it, clear or change the live
 * show, load the file and compare the memory. Load Selected is steered by the global
 * LoadSelectedTable, whose rows are set just before the call. Expected bytes are copied into
 * vectors before the show is cleared or loaded, since records and lists lie inside the memory
 * being rewritten. The later tests start from a small filled show and look at what the loader
 * drops or refuses: palette references, shape targets and patch entries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/events.h"
#include "core/heap.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/patch_table.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "engine/patch.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "support/show_images.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using Bytes = std::vector<u8>;

// The stored bytes of a cue's channel list; empty for no cue.
Bytes CueChannels(u16 number) {
  // Cue numbers are in tenths, so 10 is cue 1.0. The cue record holds only a handle, which
  // ListOfHandle turns into an offset and a length in g_Arena.
  const u32 cue = FindCue(number);
  if (cue == 0) return {};
  const LevelListRef list = ListOfHandle(Load32(cue + kCueChannelListField));
  return Bytes(g_Arena + list.offset, g_Arena + list.offset + list.bytes);
}

// A cue whose only level is channel 1 at the level given.
void StoreOwnCue(u16 number, u16 level) {
  // The image is borrowed and has to be handed back after the cue is stored. A failed ASSERT here
  // leaves only this helper; the calling test runs on.
  const u32 image = AcquireLevelImage();
  ASSERT_NE(image, 0u);
  Store16(CellAt(image, 0), level);
  Store16(CellAt(image, 0) + kCellFlagsField, 1);
  ASSERT_TRUE(StoreCue(number, image, 1));
  ReleaseLevelImage(image);
}

class LoadSelectedTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
    // The table is global, so rows set by an earlier test would otherwise still select data. An
    // all-zero row loads nothing.
    for (LoadSelectedItem& item : LoadSelectedTable) item = LoadSelectedItem{};
  }
  // Load Selected waits for ENTER after its report: the press is posted first.
  int LoadSelected(const std::string& name) {
    PostInput(kKeyEventBase + kKeyEnter, 1);
    return LoadShowFile(name, kLoadSelected);
  }
};

TEST_F(LoadSelectedTest, CuesWithoutOverwriteKeepTheirOwnAndAddTheMissingOnes) {
  ASSERT_TRUE(test::FillShow(test::ShowContents{}));
  std::vector<Bytes> fromFile;
  // Taken before ClearShow wipes the source; cue n.0 ends up at fromFile[n - 1].
  for (u16 n = 1; n <= 6; ++n) fromFile.push_back(CueChannels(static_cast<u16>(n * 10)));
  ASSERT_EQ(SaveShowFile("C:SHOWS\\CUES.ZN"), 1);

  ClearShow(0);
  StoreOwnCue(20, 0x1111);
  StoreOwnCue(40, 0x2222);
  const Bytes own2 = CueChannels(20), own4 = CueChannels(40);
  // The fields are first number, last number, load yes or no, and overwrite yes or no. This row
  // takes cues 1.0 to 5.0 and leaves existing ones alone.
  LoadSelectedTable[kLoadCues] = LoadSelectedItem{10, 50, 1, 0};
  ASSERT_EQ(LoadSelected("C:SHOWS\\CUES.ZN"), 1);

  EXPECT_EQ(CueChannels(20), own2);
  EXPECT_EQ(CueChannels(40), own4);
  for (u16 n : {1, 3, 5}) EXPECT_EQ(CueChannels(static_cast<u16>(n * 10)), fromFile[n - 1]) << n;
  EXPECT_FALSE(CueExists(60));  // beyond the range
  // Two own cues, 2.0 and 4.0, plus 1.0, 3.0 and 5.0 from the file.
  EXPECT_EQ(TableCount(kCueTableOffset), 5u);
  EXPECT_EQ(ScreenRow(1, 0).substr(0, 13), "Load Selected");
  EXPECT_NE(ScreenRow(1, 2).find("Loading Cue 1.0-5.0 (overwrite:no)..."), std::string::npos);

  // With overwrite the file's cues replace the show's.
  LoadSelectedTable[kLoadCues] = LoadSelectedItem{20, 20, 1, 1};
  ASSERT_EQ(LoadSelected("C:SHOWS\\CUES.ZN"), 1);
  EXPECT_EQ(CueChannels(20), fromFile[1]);
  // Cue 4.0 lies outside the range 20 to 20, so overwriting does not reach it.
  EXPECT_EQ(CueChannels(40), own4);
}

TEST_F(LoadSelectedTest, EveryRowNoChangesOnlyTheTitleAndRevision) {
  ASSERT_TRUE(test::FillShow(test::ShowContents{}));
  std::memcpy(g_Arena + kShowTitleOffset, "FILE TITLE          ", 20);
  ASSERT_EQ(SaveShowFile("C:SHOWS\\ALL.ZN"), 1);
  ClearShow(0);
  std::memcpy(g_Arena + kShowTitleOffset, "OTHER               ", 20);
  // The byte is expected to be 0x34 after the load, so 0x12 makes sure the check cannot pass on a
  // byte nobody touched.
  Store8(kShowTitleOffset + 21, 0x12);
  Bytes before = test::ShowMemoryImage();
  // The screen's mouse hook is put aside for the load and comes back after it.
  static bool clicked = false;
  // The flag is static so that the lambda can set it without a capture. Calling the hook after the
  // load shows it is this one and not merely some hook.
  g_ScreenHooks.MouseHook = [] { clicked = true; };
  ASSERT_EQ(LoadSelected("C:SHOWS\\ALL.ZN"), 1);
  EXPECT_TRUE(g_ScreenHooks.MouseHook != nullptr);
  g_ScreenHooks.MouseHook();
  EXPECT_TRUE(clicked);
  // The hook table is global and would keep this lambda after the test.
  g_ScreenHooks.MouseHook = nullptr;
  const Bytes after = test::ShowMemoryImage();
  EXPECT_EQ(std::memcmp(after.data() + kShowTitleOffset, "FILE TITLE          ", 20), 0);
  EXPECT_EQ(after[kShowTitleOffset + 21], 0x34);
  // The title block is the one permitted difference. Once it is copied across, equal images prove
  // that no other byte of show memory changed.
  std::memcpy(before.data() + kShowTitleOffset, after.data() + kShowTitleOffset, kShowTitleSize);
  EXPECT_TRUE(before == after);
}

TEST_F(LoadSelectedTest, AFileOfFortyEightMastersLosesTheMastersAboveTwentyFour) {
  // The count must be 48 while the show is built and saved; it is set to 24 before loading, and
  // that mismatch is what the loader has to handle.
  Store8(kSettingMasterCount, 48);
  ASSERT_TRUE(RecordPage(10));
  u32 page = FindPageRecord(10);
  // Entries count from 0, so these are masters 2 and 30, one on each side of the limit of 24.
  for (u32 m : {1u, 29u}) {
    Store16(page + PageMasterEntry(m) + kPageEntryKindField, 1);
    Store16(page + PageMasterEntry(m) + kPageEntryNumberField, 50);
  }
  // A level master over masters 1-30 and a rate master over 2-20.
  const u16 ranges[2][4] = {{11, 1, 1, 30}, {12, 0, 2, 20}};
  for (u32 k = 0; k < 2; ++k) {
    // Four 16-bit words go in one after the other: the kind comes first and the range of masters
    // last, so entry 2 gets 1 to 30 and entry 3 gets 2 to 20.
    for (u32 w = 0; w < 4; ++w) Store16(page + PageMasterEntry(2 + k) + 2 * w, ranges[k][w]);
  }
  ASSERT_TRUE(StoreMacro(10));
  ASSERT_TRUE(InsertMacroKey(10, 0, 0x0301, 0));   // the key of master 2
  // The low byte is the master counted from 0: 0x1D is 29, master 30.
  ASSERT_TRUE(InsertMacroKey(10, 1, 0x031D, 0));   // the key of master 30
  ASSERT_EQ(SaveShowFile("C:SHOWS\\M48.ZN"), 1);

  ClearShow(0);
  Store8(kSettingMasterCount, 24);
  LoadSelectedTable[kLoadPages] = LoadSelectedItem{10, 9990, 1, 1};
  LoadSelectedTable[kLoadMacros] = LoadSelectedItem{10, 9990, 1, 1};
  ASSERT_EQ(LoadSelected("C:SHOWS\\M48.ZN"), 1);
  // The address found earlier belongs to the show that was cleared, so the record is looked up
  // again.
  page = FindPageRecord(10);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(Load16(page + PageMasterEntry(1) + kPageEntryKindField), 1);
  // Entry 2 is itself below the limit, but its range runs to master 30, so the whole entry goes
  // rather than being cut to 24. Entry 3 ends at 20 and stays.
  EXPECT_EQ(Load16(page + PageMasterEntry(2) + kPageEntryKindField), 0);
  EXPECT_EQ(Load16(page + PageMasterEntry(3) + kPageEntryKindField), 12);
  EXPECT_EQ(Load16(page + PageMasterEntry(3) + kPageEntryLastField + 2), 20);
  for (u32 m = 24; m < kPageMasterEntries; ++m) {
    EXPECT_EQ(Load16(page + PageMasterEntry(m) + kPageEntryKindField), 0) << m;
  }
  ASSERT_TRUE(MacroExists(10));
  // The key of master 30 is taken out of the macro, while the macro and its other key remain.
  EXPECT_EQ(MacroKeyCount(10), 1u);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// Handle 0 means the cue has no such list and gives an empty result.
Bytes ListOf(BlockHandle h) {
  if (h == 0) return {};
  const LevelListRef list = ListOfHandle(h);
  return Bytes(g_Arena + list.offset, g_Arena + list.offset + list.bytes);
}
// Words go out low byte first, as the lists are stored: 0x1234 becomes 34 12.
void AddWords(Bytes& out, std::initializer_list<u16> words) {
  for (u16 w : words) out.push_back(static_cast<u8>(w)), out.push_back(static_cast<u8>(w >> 8));
}

class LoadedListsTest : public LoadSelectedTest {
 protected:
  // The console has to be started before the show is filled. If filling fails, the fatal failure
  // keeps the test body from running.
  void SetUp() override {
    LoadSelectedTest::SetUp();
    ASSERT_TRUE(test::FillShow(test::SmallShowContents()));
  }
};

TEST_F(LoadedListsTest, LoadSelectedDropsReferencesToPalettesTheShowLacks) {
  const u16 col10 = MakePaletteId(kPaletteFamilyCol, 10), col20 = MakePaletteId(kPaletteFamilyCol, 20);
  const u32 image = AcquireLevelImage();
  ASSERT_NE(image, 0u);
  ClearLevelImage(image);
  // Attribute cells follow the channel cells in the image, so the channel count is the index of
  // the first one.
  const u32 attributes = ChannelCount();
  // The two palette references carry flags 0x8001, the plain value 1234 carries 1. The plain one
  // must survive whatever palettes exist.
  const struct {
    u32 cell;
    u16 value, flags;
  } cells[] = {{attributes + 5, col10, 0x8001}, {attributes + 64 + 5, col20, 0x8001}, {attributes + 128 + 5, 1234, 1}};
  for (const auto& c : cells) {
    Store16(CellAt(image, c.cell), c.value);
    Store16(CellAt(image, c.cell) + kCellFlagsField, c.flags);
  }
  ASSERT_TRUE(StoreCue(990, image, 0));
  ReleaseLevelImage(image);
  const Bytes stored = ListOf(Load32(FindCue(990) + kCueAttributeListField));
  // Confirms the reference is in the saved cue; without it the later check for its absence would
  // prove nothing.
  ASSERT_TRUE(PlainListRefersToPalette(Load32(FindCue(990) + kCueAttributeListField), col20));
  ASSERT_EQ(SaveShowFile("C:SHOWS\\REFS.ZN"), 1);

  // Load All brings the palettes with the cue: the list stays as it was.
  ASSERT_EQ(LoadShowFile("C:SHOWS\\REFS.ZN", kLoadAll), 1);
  EXPECT_EQ(ListOf(Load32(FindCue(990) + kCueAttributeListField)), stored);

  // Only one of the two palettes goes, so the load has one reference to keep and one to drop. The
  // cue is deleted too, because without overwrite an existing cue 990 would be kept.
  DeletePalettes(col20, col20);
  DeleteCues(990, 990);
  LoadSelectedTable[kLoadCues] = LoadSelectedItem{990, 990, 1, 0};
  ASSERT_EQ(LoadSelected("C:SHOWS\\REFS.ZN"), 1);
  Bytes expected;
  AddWords(expected, {5, col10 | 0, 64 + 5, 0, 128 + 5, 1234, kListEnd});
  const Bytes loaded = ListOf(Load32(FindCue(990) + kCueAttributeListField));
  EXPECT_TRUE(PlainListRefersToPalette(Load32(FindCue(990) + kCueAttributeListField), col10));
  EXPECT_FALSE(PlainListRefersToPalette(Load32(FindCue(990) + kCueAttributeListField), col20));
  // An entry is a cell word and a value word, 4 bytes. The entry is removed, not turned into a
  // plain value.
  EXPECT_EQ(loaded.size(), stored.size() - 4);  // one entry fewer
}

TEST_F(LoadedListsTest, ShapeListsKeepOnlyTargetsOfThisConsole) {
  // Shape 1: channel 6 and a channel beyond the show; shape 2: a fixture beyond the show;
  // shape 3: only a target with bit 14. Each with one layer.
  Bytes list;
  u8 layer[kShapeLayerSize] = {};
  // One nonzero byte shows that the layer's contents move along with the shape that is kept.
  layer[18] = 42;
  // A shape is its target count, the targets, its layer count and then the layers. Bit 15 marks a
  // channel counted from 0, so 0x8000 | 5 is channel 6; a target without the high bits is a
  // fixture.
  const auto shape = [&](std::initializer_list<u16> targets) {
    AddWords(list, {static_cast<u16>(targets.size())});
    AddWords(list, targets);
    AddWords(list, {1});
    list.insert(list.end(), layer, layer + kShapeLayerSize);
  };
  AddWords(list, {3});
  shape({0x8000 | 5, 0x8000 | 2000});
  shape({300});
  shape({0x4000 | 1});
  const BlockHandle h = HeapAlloc(kHeapControlOffset, static_cast<u32>(list.size()));
  ASSERT_NE(h, 0u);
  std::memcpy(g_Arena + BlockAddress(h), list.data(), list.size());
  const u32 cue = FindCue(10);
  // The cue's old list is freed first, since storing the new handle would lose the only reference
  // to it here.
  if (Load32(cue + kCueShapeListField) != 0) HeapFree(kHeapControlOffset, Load32(cue + kCueShapeListField));
  Store32(FindCue(10) + kCueShapeListField, h);
  ASSERT_EQ(SaveShowFile("C:SHOWS\\SHAPES.ZN"), 1);

  Bytes expected;
  // One shape with one target is left. Shapes 2 and 3 lose their last target and disappear whole,
  // so the leading shape count drops from 3 to 1.
  AddWords(expected, {1, 1, 0x8000 | 5, 1});
  expected.insert(expected.end(), layer, layer + kShapeLayerSize);
  ASSERT_EQ(LoadShowFile("C:SHOWS\\SHAPES.ZN", kLoadAll), 1);
  EXPECT_EQ(ListOf(Load32(FindCue(10) + kCueShapeListField)), expected);
  // Without overwrite an existing cue 10 would be kept, and the list just loaded would be compared
  // with itself.
  DeleteCues(10, 10);
  LoadSelectedTable[kLoadCues] = LoadSelectedItem{10, 10, 1, 0};
  ASSERT_EQ(LoadSelected("C:SHOWS\\SHAPES.ZN"), 1);
  EXPECT_EQ(ListOf(Load32(FindCue(10) + kCueShapeListField)), expected);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// The outputs patched to fixture bytes of the fixture (0-based), in output order.
std::vector<u16> OutputsOfFixture(u32 fixture) {
  std::vector<u16> outputs;
  // Patch targets number the channels first and then one row per fixture, so fixture 1 starts at
  // ChannelCount() + kFixtureRowSize. Outputs are collected in rising order, which lets two
  // results be compared directly.
  const u32 first = ChannelCount() + fixture * kFixtureRowSize;
  for (u16 o = 0; o < kPatchEntryCount; ++o) {
    const u16 target = Load16(PatchEntryOffset(o) + kPatchTargetField);
    if (target >= first && target < first + kFixtureRowSize) outputs.push_back(o);
  }
  return outputs;
}

TEST_F(LoadedListsTest, AFixturesPatchIsTakenWholeOrNotAtAll) {
  const std::vector<u16> first = OutputsOfFixture(0), second = OutputsOfFixture(1);
  // One output gets blocked below, so the fixture needs another that stays free; otherwise a
  // partial patch could not be told from none.
  ASSERT_GE(first.size(), 2u);
  ASSERT_FALSE(second.empty());
  ASSERT_EQ(SaveShowFile("C:SHOWS\\PATCH.ZN"), 1);
  UnpatchRange(-1);
  // A channel on the first fixture's second output: without overwrite that fixture stays
  // off its outputs, the other fixtures take theirs.
  Store16(PatchEntryOffset(first[1]) + kPatchTargetField, 5);
  // The 0 to 0 range does not narrow the load to the first fixture: the second one is expected
  // back as well.
  LoadSelectedTable[kLoadFixtures] = LoadSelectedItem{0, 0, 1, 0};
  ASSERT_EQ(LoadSelected("C:SHOWS\\PATCH.ZN"), 1);
  // The first fixture's other outputs were free, yet they stay unpatched too, because one taken
  // output holds back the whole fixture.
  EXPECT_TRUE(OutputsOfFixture(0).empty());
  EXPECT_EQ(Load16(PatchEntryOffset(first[1]) + kPatchTargetField), 5);
  EXPECT_EQ(OutputsOfFixture(1), second);
  // With overwrite the whole fixture comes back.
  LoadSelectedTable[kLoadFixtures] = LoadSelectedItem{0, 0, 1, 1};
  ASSERT_EQ(LoadSelected("C:SHOWS\\PATCH.ZN"), 1);
  // Equality includes first[1], so the channel put there has been displaced.
  EXPECT_EQ(OutputsOfFixture(0), first);
}

}  // namespace
}  // namespace zn
