// Edits of the objects that masters play: a palette, cue or effect changed under a loaded
// master, with and without keep running, and deletes that empty or unassign masters.
#include <initializer_list>

#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_accessors.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "pan_tilt_head.h"
#include "support/console_fixture.h"
#include "support/stored_looks.h"

namespace zn {
namespace {

using test::ConsoleFixture;
using test::kHead;
using test::kHeadSlot;

constexpr u32 kPlayerArea = 12;

class MastersEditsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    test::PatchPanTiltHead();
    Store8(kMastersSmLevelOffset, 255);
    RunUntilIdle();
  }
  static u32 PanCell() { return test::HeadPanCell(); }
  static u16 Pos(u16 n) { return MakePaletteId(kPaletteFamilyPos, static_cast<u16>(n * 10)); }
  // POS palette n putting the head's pan at `pan`.
  void RecordPan(u16 n, u16 pan) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    ClearLevelImage(image.offset());
    Store16(CellAt(image.cells(), PanCell()) + kCellValueField, pan);
    Store16(CellAt(image.cells(), PanCell()) + kCellFlagsField, 1);
    ASSERT_TRUE(PaletteExists(Pos(n)) ? UpdatePalette(Pos(n), image.offset()) : StorePalette(Pos(n), image.offset()));
    RunUntilIdle();
  }
  // Group g holding the head's pan as a reference to POS palette n.
  static void StoreGroupOnPalette(u16 g, u16 n) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    ClearLevelImage(image.offset());
    Store16(CellAt(image.cells(), PanCell()) + kCellValueField, Pos(n));
    Store16(CellAt(image.cells(), PanCell()) + kCellFlagsField, kCellPaletteRef | 1);
    ASSERT_TRUE(StoreGroup(g, image.offset(), 0));
  }
  void Fader(u8 m, u8 position) {
    PostInput(static_cast<u16>(kFaderEventBase + m), position);
    RunUntilIdle();
  }
  static u16 Pan() { return Load16(MixCellOffset(PanCell())); }
  static u32 Record(u8 m) { return MasterOffset(m); }
};

TEST_F(MastersEditsTest, AnEditedPaletteMovesAGroupMasterThroughItsFadeOrWaitsWhileKeptRunning) {
  RecordPan(1, 0x4000);
  StoreGroupOnPalette(10, 1);
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  // At half, the fade keeps the level it started from and now runs to the new value: the
  // pan stands half way there, and reaches it at full.
  Fader(0, 0);
  Fader(0, 128);
  const u16 half = Pan();
  const u16 from = static_cast<u16>(2 * half - 0x4000);
  RecordPan(1, 0xC000);
  EXPECT_NEAR(Pan(), (from + 0xC000) / 2, 0x200);
  Fader(0, 255);
  EXPECT_EQ(Pan(), 0xC000);
  // Keep running off, master at full: the new palette value reaches the stage at once.
  RecordPan(1, 0x2000);
  EXPECT_EQ(Pan(), 0x2000);
  EXPECT_EQ(Mem8(Record(0) + kMasterReloadField), 0);
  // Keep running (an edit in Blind): nothing changes until the master is faded out and up.
  SetBlind(1);
  RecordPan(1, 0x8000);
  SetBlind(0);
  RunUntilIdle();
  EXPECT_EQ(Pan(), 0x2000);
  EXPECT_EQ(Mem8(Record(0) + kMasterReloadField), 1);
  Fader(0, 128);
  EXPECT_NE(Pan(), 0x8000);
  Fader(0, 0);
  EXPECT_EQ(Mem8(Record(0) + kMasterReloadField), 0);
  Fader(0, 255);
  EXPECT_EQ(Pan(), 0x8000);
}

TEST_F(MastersEditsTest, ADimReferenceInACuePartsChannelListCountsAsUse) {
  const u16 dim = MakePaletteId(kPaletteFamilyDim, 10);
  test::StoreDimPalette(dim, 0, 100);
  {
    // Cue 5: channel 2 in part 2.
    test::OneCellImage image(1, 50, 2 << 8);
    ASSERT_TRUE(StoreCue(50, image.offset(), 0));
  }
  const LevelListRef parts = ListOfHandle(Mem32(FindCue(50) + kCuePartTableField));
  ASSERT_GE(parts.bytes, kCuePartSize);
  u32 part = 0;
  for (u32 e = parts.offset; Load16(e) != kCuePartEnd; e += kCuePartSize) {
    if (Load16(e) == 2) part = e;
  }
  ASSERT_NE(part, 0u);
  EXPECT_FALSE(CueUsesPalette(50, dim));
  const u32 list = BlockAddress(Mem32(part + kCuePartChannelListField));
  Store16(list, static_cast<u16>(kListPaletteBit | 1));
  Store16(list + 2, dim);
  EXPECT_TRUE(CueUsesPalette(50, dim));
}

TEST_F(MastersEditsTest, DeletingCuesEmptiesACueListMastersNextSideAndThenUnassignsIt) {
  for (u16 cue : {10, 20, 30}) test::StoreChannelOneCue(cue, 100);
  ASSERT_TRUE(AssignMasterCueList(0, 10, 30));
  const u32 player = Record(0) + kPlayerArea;
  GoCueListMaster(0);
  AdvanceTicks(100);
  ASSERT_EQ(Mem16(player + kPlayerOutCueField), 10);
  ASSERT_EQ(Mem16(player + kPlayerInCueField), 20);
  ASSERT_TRUE(AssignMasterCue(1, kAssignCue, 30));
  DeleteCues(20, 20);
  RunUntilIdle();
  EXPECT_EQ(Mem16(player + kPlayerInCueField), 0);
  EXPECT_EQ(Mem16(player + kPlayerOutCueField), 10);
  EXPECT_EQ(Mem8(Record(0) + kMasterKindField), kAssignCueListKind);
  EXPECT_EQ(Mem8(Record(1) + kMasterKindField), kAssignCue);
  DeleteCues(0, 0);
  RunUntilIdle();
  EXPECT_EQ(Mem8(Record(0) + kMasterKindField), kAssignNone);
  EXPECT_EQ(Mem8(Record(1) + kMasterKindField), kAssignNone);
}

TEST_F(MastersEditsTest, WithNoCueStoredTheListEndRuleLeavesNoNextCue) {
  ASSERT_TRUE(AssignMasterCueList(0, 0, 0));
  const u32 player = Record(0) + kPlayerArea;
  Store8(kInitQlistMOffset, 1);
  Store16(player + kPlayerInCueField, 0);
  EXPECT_EQ(ChooseNextPlayerCue(player, 0), 0);
  EXPECT_EQ(Mem16(player + kPlayerInCueField), 0);
}

class EffectEditsTest : public MastersEditsTest {
 protected:
  // Effect 1 stepping through channels 1..steps on master 0.
  void ChannelEffect(u32 steps) {
    ASSERT_TRUE(StoreEffect(10, static_cast<u16>(steps)));
    SetEffectModeBits(10, kEffectItemKindMask, kEffectOnChannels);
    for (u32 i = 0; i < steps; ++i) ASSERT_TRUE(SetEffectStep(10, i, static_cast<u16>(i + 1)));
    ASSERT_TRUE(AssignMasterEffect(0, kAssignEffectLevel, 10));
    RunUntilIdle();
  }
  static u16 StepIndex() { return Mem16(Record(0) + kEffectStepIndexField); }
  static u16 StepItem() { return Mem16(Record(0) + kEffectStepItemField); }
};

TEST_F(EffectEditsTest, InsertingBeforeTheRunningStepKeepsItAndDeletingTheLastStepUnassigns) {
  ChannelEffect(3);
  GoEffectMaster(0, 255);
  GotoEffectStep(0, 1);
  RunUntilIdle();
  ASSERT_EQ(StepItem(), 2);
  ASSERT_TRUE(InsertEffectStep(10, 0, 3));
  RunUntilIdle();
  EXPECT_EQ(StepIndex(), 2);
  EXPECT_EQ(EffectStepItem(10, StepIndex()), 2);
  EXPECT_EQ(Mem16(Record(0) + kEffectStepCountWordField), 4);
  // Deleting the running step goes back to the one before it.
  ASSERT_TRUE(DeleteEffectStep(10, 2));
  RunUntilIdle();
  EXPECT_EQ(StepIndex(), 1);
  EXPECT_EQ(StepItem(), 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(DeleteEffectStep(10, 0));
  RunUntilIdle();
  EXPECT_EQ(Mem8(Record(0) + kMasterKindField), kAssignNone);
}

TEST_F(EffectEditsTest, ABounceKeepsItsDirectionAndTimesKeepTheirPlace) {
  ChannelEffect(3);
  SetEffectModeBits(10, 3, kEffectBackward);
  RunUntilIdle();
  ASSERT_EQ(Mem16(Record(0) + kEffectModeWordField) & 3, kEffectBackward);
  SetEffectModeBits(10, 3, kEffectBounce);
  RunUntilIdle();
  EXPECT_EQ(Mem16(Record(0) + kEffectModeWordField) & 3, kEffectBounce | kEffectBackward);
  // The in/out counter keeps its fraction of the new length.
  Store32(Record(0) + kEffectInOutCounterField, Mem32(Record(0) + kEffectInOutLengthField) / 2);
  const u16 time = Load16(FindEffectRecord(10) + kEffectInOutTimeField);
  SetEffectInOutTime(10, static_cast<u16>(time * 2 + 20));
  RunUntilIdle();
  const u32 length = Mem32(Record(0) + kEffectInOutLengthField);
  EXPECT_NEAR(static_cast<double>(Mem32(Record(0) + kEffectInOutCounterField)), length / 2.0, length / 100.0);
}

}  // namespace
}  // namespace zn
