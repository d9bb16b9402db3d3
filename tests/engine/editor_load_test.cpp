// Object contents into the Editor: selecting, calling and loading stored lists (damaged
// ones included), calling a cue's fixture attributes by key, and palette references.
#include <algorithm>
#include <vector>

#include "core/cues.h"
#include "core/groups.h"
#include "core/heap.h"
#include "core/palettes.h"
#include "editor_test_support.h"
#include "engine/masters.h"

namespace zn {
namespace {

using test::EditorFixture;

constexpr u32 kHeap = kHeapControlOffset;
constexpr u16 Dim(u16 n) { return MakePaletteId(kPaletteFamilyDim, n); }

class EditorLoadTest : public EditorFixture {
 protected:
  static BlockHandle NewList(const std::vector<u16>& words) {
    const BlockHandle h = HeapAlloc(kHeap, static_cast<u32>(words.size() * 2));
    for (u32 i = 0; i < words.size(); ++i) Store16(BlockAddress(h) + i * 2, words[i]);
    return h;
  }
  static u16 Index(u32 fixture, u32 attribute) { return static_cast<u16>((fixture - 1) * 64 + attribute); }
  static u16 Target(u32 entry) { return At(entry).target; }
  static u32 End() { return ChannelCount() + FixturePatchInfo.fixtureCount * 64; }
};

TEST_F(EditorLoadTest, CallFadesLiveFromTheOutputAndSetsBlindAtOnce) {
  const BlockHandle channels = NewList({0x4000 | 0, 2, 200, 0xFFFF});  // channels 1-3
  const BlockHandle attributes =
      NewList({Index(1, 0), 0x8000, Index(2, 0), 0xF800, Index(2, 1), 0x1234, 0xFFFF});
  ClearMix(40);
  CallObjectContents(channels, attributes, 0, 0, 10);
  for (u32 n = 1; n <= 3; ++n) {
    EXPECT_EQ(State(Ch(n)), 32) << n;
    EXPECT_EQ(Value(Ch(n)), 40) << n;
    EXPECT_EQ(Target(Ch(n)), 200) << n;
  }
  // A dimmer inside its intensity step fades, one in the strobe range snaps; pan snaps.
  EXPECT_EQ(State(Fx(1, 0)), 32);
  EXPECT_EQ(Target(Fx(1, 0)), 0x8000);
  EXPECT_EQ(State(Fx(2, 0)), 16);
  EXPECT_EQ(Value(Fx(2, 0)), 0xF800);
  EXPECT_EQ(State(Fx(2, 1)), 16);
  EXPECT_EQ(FixtureSelection(1), 16);
  EXPECT_EQ(FixtureSelection(2), 16);
  for (int t = 0; t < 25; ++t) Tick(40);  // one second
  EXPECT_EQ(MixLevel(Ch(2)), 200);
  EXPECT_EQ(State(Ch(2)), 16);

  ClearEditor(1);
  SetBlind(1);
  CallObjectContents(channels, attributes, 0, 0, 10);
  EXPECT_EQ(State(Ch(2)), 16);
  EXPECT_EQ(Value(Ch(2)), 200);
  EXPECT_EQ(State(Fx(1, 0)), 16);
  SetBlind(0);
}

TEST_F(EditorLoadTest, LoadWaitsAtTheOutputForTheLevelWheel) {
  ClearMix(40);
  LoadObjectContents(NewList({4, 200, 0xFFFF}), NewList({Index(3, 0), 0x8000, Index(4, 5), 1500, 0xFFFF}), 0);
  EXPECT_EQ(State(Ch(5)), 64);
  EXPECT_EQ(Value(Ch(5)), 40);
  EXPECT_EQ(Target(Ch(5)), 200);
  EXPECT_EQ(State(Fx(3, 0)), 64);
  EXPECT_EQ(Target(Fx(3, 0)), 0x8000);
  EXPECT_EQ(FixtureSelection(3), 16);  // its dimmer is in the list
  EXPECT_EQ(FixtureSelection(4), 4);   // only another attribute
  Rebuild(40);
  EXPECT_EQ(MixLevel(Ch(5)), 40);  // the stage is unchanged
}

TEST_F(EditorLoadTest, SelectingAGroupDropsTheDimmersItGaveNoValue) {
  const BlockHandle channels = NewList({0, 10, 0xFFFF});
  const BlockHandle attributes = NewList({Index(1, 1), 0x100, 0xFFFF});
  SelectFixtures(1, 1);
  SelectFixtureAttribute(0);  // the dimmer selected without value
  SelectObjectContents(channels, attributes, 0, 0);
  EXPECT_EQ(State(Ch(1)), 1);
  EXPECT_EQ(Value(Ch(1)), 0);  // selected, no value loaded
  EXPECT_EQ(State(Fx(1, 1)), 1);
  EXPECT_EQ(State(Fx(1, 0)), 1);
  SelectObjectContents(channels, attributes, 0, 1);
  EXPECT_EQ(State(Fx(1, 0)), 0);
  EXPECT_EQ(FixtureSelection(1), 16);
}

// Lists from a damaged show: runs past the channels, attributes of unpatched fixtures and
// indexes beyond the cells are cut, whatever the walk.
TEST_F(EditorLoadTest, DamagedListsNeverWritePastTheChannelsOrThePatchedFixtures) {
  const u32 channels = ChannelCount();
  const u16 beyond = static_cast<u16>(FixturePatchInfo.fixtureCount * 64 + 3);
  struct Op {
    const char* name;
    void (*run)(BlockHandle, BlockHandle);
  };
  const Op ops[] = {
      {"select", [](BlockHandle c, BlockHandle a) { SelectObjectContents(c, a, 0, 0); }},
      {"call", [](BlockHandle c, BlockHandle a) { CallObjectContents(c, a, 0, 0, 0); }},
      {"load", [](BlockHandle c, BlockHandle a) { LoadObjectContents(c, a, 0); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    ClearEditor(1);
    const BlockHandle c = NewList({static_cast<u16>(0x4000 | (channels - 2)), 0x3FFF, 99, 0xFFFF});
    const BlockHandle a = NewList({Index(12, 63), 7, beyond, 7, 0x7FFF, 7, 0xFFFF});
    // A list whose block ends before its end mark.
    const BlockHandle cut = HeapAlloc(kHeap, 4);
    Store16(BlockAddress(cut), 0x4000);
    Store16(BlockAddress(cut) + 2, 5);
    op.run(c, cut);
    op.run(cut, a);
    EXPECT_NE(State(Ch(channels)), 0u);
    EXPECT_NE(State(Ch(channels - 1)), 0u);
    EXPECT_EQ(State(Fx(12, 63)) != 0, true);
    for (u32 e = End(); e < End() + 200; ++e) ASSERT_EQ(State(e), 0) << e;
    EXPECT_EQ(FixtureSelection(FixturePatchInfo.fixtureCount + 1), 0);
  }
}

TEST_F(EditorLoadTest, CallingFixtureLevelsByKeyTakesOnePositionAFamilyOrAll) {
  const u8 colour = AttributeOf(47);
  const u8 zoom = AttributeOf(83);
  const BlockHandle list = NewList({Index(1, 0), 0x8000, Index(1, 1), 0x1000, Index(1, colour), 1500,
                                    Index(1, zoom), 0x2000, Index(2, colour), 2500, 0xFFFF});
  struct Case {
    u8 key;
    std::vector<u32> called;
  };
  const std::vector<Case> cases = {
      {1, {Fx(1, 0)}},                     // order position 0: the dimmer
      {static_cast<u8>(PositionOf(47) + 1), {Fx(1, colour), Fx(2, colour)}},
      {70, {}},                            // beyond the 67 positions: empty
      {80, {}},
      {83, {Fx(1, colour), Fx(2, colour)}},  // COL
      {87, {Fx(1, 0), Fx(1, 1), Fx(1, colour), Fx(1, zoom), Fx(2, colour)}},
  };
  SetBlind(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    ClearEditor(1);
    CallFixtureLevels(c.key, 1, 3, list, 0);
    std::vector<u32> called;
    for (u32 e = ChannelCount(); e < End(); ++e) {
      if (State(e) != 0) called.push_back(e);
    }
    std::vector<u32> expected = c.called;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(called, expected);
  }
  SetBlind(0);
}

TEST_F(EditorLoadTest, PaletteReferencesAreCalledAtThePaletteLevelAndTracked) {
  ScratchLevelImage image;
  Store16(CellAt(image.offset(), Ch(7)), 150);
  Store16(CellAt(image.offset(), Ch(7)) + 2, 1);
  Store16(CellAt(image.offset(), Ch(8)), 150);
  Store16(CellAt(image.offset(), Ch(8)) + 2, 1);
  ASSERT_TRUE(StorePalette(Dim(50), image.offset()));
  SetBlind(1);
  CallChannelLevels(NewList({0x8006, Dim(50), 0x8007, Dim(50), 0xFFFF}), 1, 20, 0);
  EXPECT_EQ(Value(Ch(7)), 150);
  EXPECT_EQ(At(Ch(7)).palette, Dim(50));
  // An update of the palette reaches unchanged references; a hand edit keeps its own.
  DeselectChannels(7, 7);
  SetSelectionLevel(30 * 256);  // channel 8 by hand
  Store16(CellAt(image.offset(), Ch(7)), 99);
  ASSERT_TRUE(UpdatePalette(Dim(50), image.offset()));
  EXPECT_EQ(Value(Ch(7)), 99);
  EXPECT_EQ(Value(Ch(8)), 30);
  // Deleting the palette drops the unchanged reference only.
  ClearPaletteReferences(Dim(50), Dim(50));
  EXPECT_EQ(At(Ch(7)).palette, 0);
  EXPECT_NE(At(Ch(8)).palette, 0);
  SetBlind(0);
}

// CALL CALL takes what the output is driven to; the keeping form leaves Editor values.
TEST_F(EditorLoadTest, CapturingTheOutputTakesDrivenCellsAndCanKeepTheEditor) {
  SelectChannels(2, 2);
  SetSelectionLevel(10 * 256);
  Rebuild();
  for (u32 c : {Ch(2), Ch(9), Fx(3, 1)}) {
    Store16(MixCellOffset(c), 77);
    Store16(MixCellOffset(c) + 2, 5);
  }
  CaptureOutputKeepEditor(0);
  EXPECT_EQ(Value(Ch(2)), 10);
  EXPECT_EQ(Value(Ch(9)), 77);
  EXPECT_EQ(Value(Fx(3, 1)), 77);
  EXPECT_EQ(FixtureSelection(3), 16);
  CaptureOutput();
  EXPECT_EQ(Value(Ch(2)), 77);
  EXPECT_EQ(State(Ch(1)), 0);  // not driven
}

// A DIM palette goes to the selection when there is one, else to all it lists.
TEST_F(EditorLoadTest, ApplyingADimPaletteTakesTheSelectionOrEverythingItLists) {
  ScratchLevelImage image;
  for (u32 c : {Ch(1), Ch(2)}) {
    Store16(CellAt(image.offset(), c), 150);
    Store16(CellAt(image.offset(), c) + 2, 1);
  }
  Store16(CellAt(image.offset(), Fx(1, 0)), 0x4000);
  Store16(CellAt(image.offset(), Fx(1, 0)) + 2, 1);
  ASSERT_TRUE(StorePalette(Dim(20), image.offset()));
  SetBlind(1);
  SelectChannels(2, 2);
  ApplyStoredPalette(Dim(20), 0);
  EXPECT_EQ(State(Ch(1)), 0);
  EXPECT_EQ(Value(Ch(2)), 150);
  EXPECT_EQ(State(Fx(1, 0)), 0);
  ClearEditor(1);
  ApplyStoredPalette(Dim(20), 0);
  EXPECT_EQ(Value(Ch(1)), 150);
  EXPECT_EQ(At(Ch(1)).palette, Dim(20));
  EXPECT_EQ(Value(Fx(1, 0)), 0x4000);
  EXPECT_EQ(FixtureSelection(1), 16);
  SetBlind(0);
}

// CALL of a master: what the master puts out alone becomes Editor values.
TEST_F(EditorLoadTest, CallingAMasterTakesWhatItPutsOut) {
  Store8(kMastersSmLevelOffset, 255);  // the SM fader at full, as the panel reports it
  ScratchLevelImage image;
  Store16(CellAt(image.offset(), Ch(3)), 200);
  Store16(CellAt(image.offset(), Ch(3)) + 2, 1);
  ASSERT_TRUE(StoreGroup(30, image.offset(), 0));
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 30));
  // Faded fully in.
  Store32(MasterOffset(0) + kMasterCounterField, Load32(MasterOffset(0) + kMasterInEndField));
  UpdateMasterLevel(0);
  PostInput(kRebuildMixEvent, 0);
  RunUntilIdle();
  ASSERT_EQ(MixLevel(Ch(3)), 200);
  CallMasterContents(0);
  EXPECT_EQ(State(Ch(3)), 16);
  EXPECT_EQ(Value(Ch(3)), 200);
  EXPECT_EQ(State(Ch(4)), 0);
  // A master holding nothing the Editor can take gives nothing.
  ClearEditor(1);
  CallMasterContents(5);
  for (u32 e = 0; e < End(); ++e) ASSERT_EQ(State(e), 0) << e;
}

}  // namespace
}  // namespace zn
