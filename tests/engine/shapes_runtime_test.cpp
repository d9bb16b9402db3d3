// The shape generator runtime through a started console: rows built from shape lists,
// their play states, the claims of the mix, and the waves reaching the DMX frame.
#include "engine/shapes_runtime.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/level_math.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "frontend/panel_side.h"
#include "pan_tilt_head.h"
#include "support/console_fixture.h"
#include "ui/messages.h"

// The layers below name only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace zn {
namespace {

using test::ConsoleFixture;

// One layer's settings as a case names them; MakeList writes them into a zeroed record. A bare
// Layer{} is already a moving layer, with size 100 and speed 50, so a case sets only what it is
// about.
struct Layer {
  u8 code = 20;
  u8 wave1 = 0, wave2 = 1, wave3 = 0;
  i8 direction = 0;
  u8 size = 100;
  i8 rate = 50;
  u8 type = 0;
  u8 group = 0;
  // Raw four-byte slots, written in order from the first; MakeList drops those past kLayerSlots.
  std::vector<std::array<u8, 4>> slots;
};
// The layers of one shape all run over the same targets, and the order of the targets decides
// which one a phase spread reaches first.
struct Shape {
  std::vector<u16> targets;
  std::vector<Layer> layers;
};

// Takes an index from zero, so Channel(0) is the channel typed as 1. A target without the top bit
// is a fixture index, also from zero.
u16 Channel(u32 index) { return static_cast<u16>(0x8000 | index); }

// Packs the shapes the way a stored list holds them: a shape count, then for each shape its target
// count, targets, layer count and layer records, with no padding. One shape with one target and
// one layer takes 8 bytes plus kShapeLayerSize. The block is made exactly that long, so a count
// raised later runs past its end.
BlockHandle MakeList(std::initializer_list<Shape> shapes) {
  std::vector<u8> b(2);
  StoreLE16(b.data(), static_cast<u16>(shapes.size()));
  for (const Shape& s : shapes) {
    const auto put16 = [&](u16 v) {
      b.push_back(static_cast<u8>(v));
      b.push_back(static_cast<u8>(v >> 8));
    };
    put16(static_cast<u16>(s.targets.size()));
    for (u16 t : s.targets) put16(t);
    put16(static_cast<u16>(s.layers.size()));
    for (const Layer& l : s.layers) {
      // Zeroed for each layer, so record bytes that have no member in Layer are the same in every
      // run.
      u8 r[kShapeLayerSize] = {};
      r[kShapeLayerCodeField] = l.code;
      r[kLayerWave1Field] = l.wave1;
      r[kLayerWave2Field] = l.wave2;
      r[kLayerWave3Field] = l.wave3;
      r[kLayerDirectionField] = static_cast<u8>(l.direction);
      r[kLayerSizeField] = l.size;
      r[kLayerRateField] = static_cast<u8>(l.rate);
      r[kLayerTypeField] = l.type;
      r[kLayerGroupField] = l.group;
      for (u32 k = 0; k < l.slots.size() && k < kLayerSlots; ++k)
        std::memcpy(r + kLayerSlotsField + k * kLayerSlotSize, l.slots[k].data(), 4);
      b.insert(b.end(), r, r + kShapeLayerSize);
    }
  }
  const BlockHandle h = HeapAlloc(kHeapControlOffset, static_cast<u32>(b.size()));
  std::memcpy(ArenaPtr(BlockAddress(h)), b.data(), b.size());
  return h;
}

// The rows share one pool of records, and ShapeRowIndex gives the record where a row begins. An i
// equal to Instances(row) reaches the row's end record.
u32 Instance(u8 row, u32 i) { return ShapeInstanceOffset(ShapeRowIndex[row] + i); }
// A row's records include the one that holds kShapeListEnd, so an empty row has one record and no
// instances.
u32 Instances(u8 row) { return ShapeRowRecords(row) - 1; }
// A segment begins with the 32-bit phase at which it ends; its kind, wave and offset follow at
// their own fields.
u32 SegmentOffset(u32 inst, u32 k) { return inst + kShapeSegmentsField + k * kShapeSegmentSize; }
i32 Phase(u32 inst) { return static_cast<i32>(Load32(inst + kShapePhaseField)); }
u8 RowState(u8 row) { return Load8(ShapeRowStateOffset(row) + kShapeStateRowField); }
// Elements are the layers of the row's list, numbered through all its shapes. An element may have
// many instances, or none when later layers took its cells.
u8 ElementState(u8 row, u32 e) { return Load8(ShapeRowStateOffset(row) + kShapeStateElementField + e); }

class ShapesRuntimeTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    // The grand master fader up, so channel levels reach the frame whole.
    SendFaderMessage(kAnalogGm, 255);
    AdvanceTicks(40);
  }
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
  // Each key costs 11 ticks, and those would also move a running wave, so the tests type their
  // levels before they start a shape.
  void Type(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      TapKey(k);
      AdvanceTicks(11);
    }
  }
  // Fixtures 1..n patched to the pan/tilt head (no outputs needed for the shape map).
  static void HeadFixtures(u32 n) {
    // The type must be loaded before fixtures are given it. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    const std::vector<u8> r = test::BuildRecord(test::PanTiltHead());
    ASSERT_EQ(LoadFixtureTypeRecord(test::kHeadSlot, r.data(), r.size()), kFixtureLoadDone);
    for (u32 f = 0; f < n; ++f) SetFixtureType(f, test::kHeadSlot);
  }
};

// With a quarter cycle a tick the sine is read at its start, top, middle and bottom, so each frame
// has one exact value. Full size swings the level 127 up and 128 down, and the sum is held within
// 0 to 255.
TEST_F(ShapesRuntimeTest, ASineOverAChannelSwingsItsOutputAroundTheEditorLevel) {
  Type({"CHANNEL", "1", "@", "5", "0"});
  const u8 base = Dmx(0);
  ASSERT_EQ(base, PercentToLevel(50));
  // Speed 99 turns a quarter cycle a tick.
  LoadShapeRow(kEditorShapeRow, MakeList({{{Channel(0)}, {Layer{.rate = 99}}}}), 255, 255);
  PlayShapeRow(kEditorShapeRow);
  // Builds the frame without a tick, so the phase is still zero and the sine adds nothing.
  RunUntilIdle();
  EXPECT_EQ(Dmx(0), base);
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(0), std::min(255, base + 127));
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(0), base);
  AdvanceTicks(1);
  EXPECT_EQ(Dmx(0), std::max(0, base - 128));
  EXPECT_EQ(Dmx(1), 0) << "the shape drives only its own channel";

  // Pause holds the wave where it is; Stop takes it away and the level is plain again.
  PauseShapeRow(kEditorShapeRow);
  // Two ticks would be half a cycle and carry the wave from its bottom to its top, so a pause that
  // failed to hold could not go unnoticed.
  AdvanceTicks(2);
  EXPECT_EQ(Dmx(0), std::max(0, base - 128));
  StopShapeRow(kEditorShapeRow);
  RunUntilIdle();
  EXPECT_EQ(Dmx(0), base);
  EXPECT_EQ(RowState(kEditorShapeRow), kShapeStateStop);
}

TEST_F(ShapesRuntimeTest, AFullDimmerWaveOnAHalfChannelCoversTheRangeAndALiftedOneOnlyRises) {
  Type({"CHANNEL", "1", "@", "5", "0"});
  const u8 base = Dmx(0);
  // Direction 0 swings to both sides of the channel's level; -1 lifts the wave so that the level
  // becomes its lowest point. The second pass loads the same row again, which replaces the first
  // shape.
  for (const i8 direction : {0, -1}) {
    LoadShapeRow(kEditorShapeRow, MakeList({{{Channel(0)}, {Layer{.direction = direction, .rate = 37}}}}), 255, 255);
    PlayShapeRow(kEditorShapeRow);
    RunUntilIdle();
    u8 low = 255, high = 0;
    // The extremes are gathered over many ticks because at this speed no single tick is known to
    // land on the top or the bottom.
    for (int t = 0; t < 400; ++t) {
      AdvanceTicks(1);
      low = std::min(low, Dmx(0));
      high = std::max(high, Dmx(0));
    }
    if (direction == 0) {
      EXPECT_EQ(low, 0);
      EXPECT_EQ(high, 255);
    } else {
      EXPECT_EQ(low, base);
      EXPECT_EQ(high, 255);
    }
  }
}

// Pan takes wave1 and tilt takes wave2. Wave 0 starts at its middle and wave 1 at its top, so the
// two are a quarter cycle apart and draw a circle. The spread between fixtures is a separate
// offset on top of that.
TEST_F(ShapesRuntimeTest, ACircleOverFourFixturesStartsThemAQuarterCycleApart) {
  HeadFixtures(4);
  LoadShapeRow(0, MakeList({{{0, 1, 2, 3}, {Layer{.code = kShapeCodePanTilt, .wave1 = 0, .wave2 = 1, .type = 4}}}}),
               255, 255);
  ASSERT_EQ(Instances(0), 8u);
  for (u32 f = 0; f < 4; ++f) {
    const u32 pan = Instance(0, 2 * f);
    const u32 tilt = Instance(0, 2 * f + 1);
    // Instances lie in rising cell order, so each fixture's pan comes just before its tilt. A
    // fixture has 64 cells after the channels: for f = 2 pan is cell ChannelCount() + 129 and tilt
    // the one after it.
    EXPECT_EQ(Load16(pan), ChannelCount() + f * 64 + 1);
    EXPECT_EQ(Load16(tilt), ChannelCount() + f * 64 + 2);
    // Offsets count wave samples, 1024 to a cycle. Four fixtures share one cycle, so they start at
    // 0, 256, 512 and 768.
    EXPECT_EQ(static_cast<i16>(Load16(SegmentOffset(pan, 0) + kSegmentOffset)), static_cast<i16>(256 * f));
    EXPECT_EQ(Load8(SegmentOffset(pan, 0) + kSegmentWave), 0);
    EXPECT_EQ(Load8(SegmentOffset(tilt, 0) + kSegmentWave), 1);
    EXPECT_EQ(Load8(pan + kShapeFlagsField) & kShapeFlag16Bit, kShapeFlag16Bit);
    EXPECT_EQ(Load32(pan + kShapePeriodField), static_cast<u32>(kShapeCycle));
  }
  // One layer is one element, however many instances it makes; here eight instances share a single
  // play state.
  EXPECT_EQ(Load16(ShapeRowStateOffset(0) + kShapeStateElementsField), 1);
}

// Each target waits, runs its wave for one cycle and waits again, and the period is as many cycles
// as there are targets. For e = 2 the segments end at 2, 3 and 5 cycles. For e = 0 the first
// segment ends at phase 0 and so has no length.
TEST_F(ShapesRuntimeTest, AChaseOverFiveDimmersRunsEachOneCycleInTurn) {
  LoadShapeRow(0, MakeList({{{Channel(0), Channel(1), Channel(2), Channel(3), Channel(4)}, {Layer{.type = 9}}}}),
               255, 255);
  ASSERT_EQ(Instances(0), 5u);
  for (u32 e = 0; e < 5; ++e) {
    const u32 inst = Instance(0, e);
    EXPECT_EQ(Load32(inst + kShapePeriodField), 5u * kShapeCycle);
    EXPECT_EQ(Load32(SegmentOffset(inst, 0)), e * kShapeCycle);
    EXPECT_EQ(Load8(SegmentOffset(inst, 0) + kSegmentKind), kSegmentKindConstant);
    EXPECT_EQ(Load32(SegmentOffset(inst, 1)), (e + 1) * kShapeCycle);
    EXPECT_EQ(Load8(SegmentOffset(inst, 1) + kSegmentKind), kSegmentKindWave);
    EXPECT_EQ(Load32(SegmentOffset(inst, 2)), 5u * kShapeCycle);
    EXPECT_EQ(Load8(inst + kShapeFlagsField) & kShapeFlag16Bit, 0) << "channels are 8-bit";
  }
}

// Starting on the last phase of the cycle gives a backward shape a whole cycle to run before its
// first wrap. At speed -50 a step is -3268, so one tick leaves the phase 3269 below kShapeCycle.
TEST_F(ShapesRuntimeTest, ANegativeSpeedStartsAtTheEndAndRunsBackwards) {
  LoadShapeRow(0, MakeList({{{Channel(0)}, {Layer{.rate = -50}}}}), 255, 255);
  const u32 inst = Instance(0, 0);
  EXPECT_EQ(Phase(inst), kShapeCycle - 1);
  PlayShapeRow(0);
  AdvanceShapeRows(1);
  EXPECT_EQ(Phase(inst), kShapeCycle - 1 - ShapeSpeedStep(50));
}

TEST_F(ShapesRuntimeTest, ASpeedModulatorCrossingZeroMirrorsThePhase) {
  // Speed 10 then 10 - 40 = -30 after the first wrap ("RateCy", two steps, "Lin" -40).
  LoadShapeRow(0, MakeList({{{Channel(0)}, {Layer{.rate = 10, .slots = {{kSlotRateCy, kFnLin, static_cast<u8>(-40), 0}}}}}}),
               255, 255);
  PlayShapeRow(0);
  const u32 inst = Instance(0, 0);
  const i32 step = ShapeSpeedStep(10);
  // The smallest number of ticks that is sure to carry the phase past the end of the cycle, and so
  // to make the modulator take its second step once.
  const i32 ticks = kShapeCycle / step + 1;
  // The tick count is passed as a byte, so the run is split in two; the second call is the one
  // that crosses the end of the cycle.
  AdvanceShapeRows(static_cast<u8>(200));
  AdvanceShapeRows(static_cast<u8>(ticks - 200));
  // What the phase has left over after the wrap. As the speed turns negative there, this distance
  // is counted back from the end of the cycle instead of forward from its start.
  const i32 wrapped = ticks * step - kShapeCycle;
  EXPECT_EQ(static_cast<i8>(Load8(inst + kShapeSpeedField)), -30);
  EXPECT_EQ(Phase(inst), kShapeCycle - 1 - wrapped);
}

// A cell's claim is the number of the row plus one, and a row can join only where the cell is free
// or already its own. Releasing the cells a master has just taken over is what lets the later row
// in; without the release the first claim stands.
TEST_F(ShapesRuntimeTest, TheLaterOwnerWinsWithFixedShapesAndTheFirstClaimStaysWithFree) {
  LoadShapeRow(0, MakeList({{{Channel(0)}, {Layer{.size = 10}}}}), 255, 255);
  LoadShapeRow(2, MakeList({{{Channel(0)}, {Layer{.size = 90}}}}), 255, 255);
  PlayShapeRow(0);
  PlayShapeRow(2);
  const u32 mix = kMixBufferOffset;
  const auto rebuild = [&](bool fixed) {
    // Both the claims and the list must be emptied, or the second rebuild would start from the
    // rows the first one left.
    std::memset(ArenaPtr(kMixShapeTouchMapOffset), 0, kLevelImageCells);
    EmptyShapeGeneratorList();
    // Master 0 mixes first, then master 1 takes the channel's level.
    Store16(MixCellOffset(0) + 2, kMixOwnerMasterBase + 0);
    if (fixed) ReleaseShapeClaims(mix, 0x7F, kMixOwnerMasterBase + 0);
    AddRowToGenerators(mix, 0);
    Store16(MixCellOffset(0) + 2, kMixOwnerMasterBase + 1);
    if (fixed) ReleaseShapeClaims(mix, 0x7F, kMixOwnerMasterBase + 1);
    AddRowToGenerators(mix, 2);
    PruneShapeGenerators();
    // The second record is the end mark, so the two rows left one generator for the cell and not
    // one each.
    EXPECT_EQ(Load16(kShapeGeneratorListOffset + kShapeInstanceSize), kShapeListEnd);
    return Load8(kShapeGeneratorListOffset + kShapeSizeField);
  };
  EXPECT_EQ(rebuild(true), 90);
  // Row 2 claims as 3; in the free case below, row 0 keeps its 1.
  EXPECT_EQ(Load8(kMixShapeTouchMapOffset), 3);
  EXPECT_EQ(rebuild(false), 10);
  EXPECT_EQ(Load8(kMixShapeTouchMapOffset), 1);
}

// A stopped instance still joins the generators and claims its cell. That keeps row 2 out,
// although the stopped shape itself no longer changes the level.
TEST_F(ShapesRuntimeTest, AStoppedShapeKeepsItsCellFromAnotherPlaybacksShape) {
  LoadShapeRow(0, MakeList({{{Channel(0)}, {Layer{.size = 10}}}}), 255, 255);
  LoadShapeRow(2, MakeList({{{Channel(0)}, {Layer{.size = 90}}}}), 255, 255);
  StopShapeRow(0);
  PlayShapeRow(2);
  std::memset(ArenaPtr(kMixShapeTouchMapOffset), 0, kLevelImageCells);
  EmptyShapeGeneratorList();
  AddRowToGenerators(kMixBufferOffset, 0);
  AddRowToGenerators(kMixBufferOffset, 2);
  PruneShapeGenerators();
  EXPECT_EQ(Load8(kMixShapeTouchMapOffset), 1);
  EXPECT_EQ(Load8(kShapeGeneratorListOffset + kShapeSizeField), 10);
  // It adds nothing to the level.
  Store16(OutputLevelOffset(0), 100);
  ApplyShapeGenerators();
  EXPECT_EQ(Load16(OutputLevelOffset(0)), 100);
}

TEST_F(ShapesRuntimeTest, ARowThePoolCannotHoldShowsMessage109AndPlaysNothing) {
  // Targets at or beyond the channel count make no instances, so the count is raised first to make
  // all 2,000 targets real.
  Store32(kSettingChannelCount, 2000);
  Shape all;
  for (u32 c = 0; c < 2000; ++c) all.targets.push_back(Channel(c));
  all.layers = {Layer{}};
  const BlockHandle list = MakeList({all});
  // Nine rows of 2,000 instances fit; the tenth does not.
  for (u8 row = 0; row < 9; ++row) {
    LoadShapeRow(row, list, 255, 255);
    ASSERT_EQ(Instances(row), 2000u);
  }
  // Cleared so that the message seen next can only come from this load.
  g_Messages.current = 0;
  LoadShapeRow(9, list, 255, 255);
  EXPECT_EQ(g_Messages.current, kMsgShapeMemoryFull);
  EXPECT_EQ(Instances(9), 0u);
  PlayShapeRow(9);
  // The play state is kept for the row even though it has no instance to move.
  EXPECT_EQ(RowState(9), kShapeStatePlay);
  // The rows behind the full ones are whole and in place.
  EXPECT_EQ(ShapeRowRecords(10), 1u);
  // A channel's cell number is its index, so the last instance of a full row lies on cell 1999.
  EXPECT_EQ(Load16(Instance(8, 1999)), 1999);
  // The entry after the last row gives the records in use: 2,000 instances in each of nine rows,
  // and one end record for each of the 102 rows, the refused row included.
  EXPECT_EQ(ShapeRowIndex[kShapeInstanceRows], 102u + 9 * 2000);
}

// The list has three elements: 0 and 1 are the layers over channel index 0, and 2 is the layer
// over channel index 1. Elements 0 and 1 drive the same cell, so only two instances are built,
// while all three elements keep a state.
TEST_F(ShapesRuntimeTest, PlayStatesOfOneElementMarkTheRowMixed) {
  LoadShapeRow(4, MakeList({{{Channel(0)}, {Layer{}, Layer{.code = 20, .size = 50}}}, {{Channel(1)}, {Layer{}}}}),
               255, 255);
  EXPECT_EQ(Load16(ShapeRowStateOffset(4) + kShapeStateElementsField), 3);
  PlayShapeRow(4);
  EXPECT_EQ(RowState(4), kShapeStatePlay);
  PauseShapeRow(4, 2);
  EXPECT_EQ(ElementState(4, 2), kShapeStatePause);
  EXPECT_EQ(ElementState(4, 0), kShapeStatePlay);
  EXPECT_EQ(Load8(ShapeRowStateOffset(4) + kShapeStateMixedField), 1);
  EXPECT_TRUE(HasShapeElementState(4, 2));
  // The later layer over channel 1 replaced the earlier one's instance for that cell.
  ASSERT_EQ(Instances(4), 2u);
  EXPECT_EQ(Load16(Instance(4, 0) + kShapeElementField), 1);
  ResetShapeRow(4);
  EXPECT_EQ(RowState(4), kShapeStateNone);
  EXPECT_FALSE(HasShapeElementState(4, 2));
  // A reset row keeps its instances, but they neither reach the output nor advance until it is
  // started again.
  EXPECT_EQ(Load8(Instance(4, 0) + kShapeFlagsField) & (kShapeFlagOutput | kShapeFlagAdvancing), 0);
}

TEST_F(ShapesRuntimeTest, AContinuedShowStartsItsRowsAgainFromTheKeptStates) {
  const BlockHandle list = MakeList({{{Channel(0)}, {Layer{}, Layer{.code = 20}}}});
  LoadShapeRow(6, list, 255, 255);
  PlayShapeRow(6);
  PauseShapeRow(6, 1);
  // Clears the rows but leaves the element states to be restored. The restore comes after the row
  // is built and started, because PlayShapeRow would otherwise put the paused element back into
  // play.
  ResetShapeRows();
  // The playback rebuilds its row and starts it, as a reload after a restart does.
  LoadShapeRow(6, list, 255, 255);
  PlayShapeRow(6);
  RestoreShapeStates();
  EXPECT_EQ(ElementState(6, 1), kShapeStatePause);
  EXPECT_EQ(ElementState(6, 0), kShapeStatePlay);
  // Element 1 drives the channel's only instance, as the later of two layers over one cell, so its
  // pause must show in that instance's flags.
  EXPECT_EQ(Load8(Instance(6, 0) + kShapeFlagsField) & kShapeFlagAdvancing, 0);
}

TEST_F(ShapesRuntimeTest, MovedInstancesCarryTheirPhaseAndAPurgeDropsUntypedFixtures) {
  HeadFixtures(2);
  LoadShapeRow(11, MakeList({{{Channel(0), 0, 1}, {Layer{}}}}), 255, 255);
  ASSERT_EQ(Instances(11), 3u);
  PlayShapeRow(11);
  // Moves the phase off its starting value, so that an instance built anew in row 10 would not
  // pass for one that was moved.
  AdvanceShapeRows(7);
  const i32 phase = Phase(Instance(11, 0));
  MoveShapeRowInstances(11, 10);
  ASSERT_EQ(Instances(10), 3u);
  EXPECT_EQ(Phase(Instance(10, 0)), phase);
  EXPECT_EQ(RowState(10), kShapeStatePlay);
  // Fixture index 1 loses its type after its instance was built. The purge has to drop that record
  // and close the gap, leaving the channel, fixture index 0 and then the end mark.
  SetFixtureType(1, kNoFixtureType);
  PurgeShapeRow(10);
  ASSERT_EQ(Instances(10), 2u);
  EXPECT_EQ(Load16(Instance(10, 1)), ChannelCount());
  EXPECT_EQ(Load16(Instance(10, 2)), kShapeListEnd);
}

TEST_F(ShapesRuntimeTest, SynchronisedInstancesTakeTheLeadersPhaseWhenTheyStart) {
  const BlockHandle list = MakeList({{{Channel(0), Channel(1)}, {Layer{}}}});
  LoadShapeRow(0, list, 255, 255);
  PlayShapeRow(0);
  AdvanceShapeRows(9);
  LoadShapeRow(1, list, 128, 128);
  // The link must be made before the row starts, since starting is when the leader's phase is
  // taken; the sync field then reads kShapeSyncDone. Both rows hold the same cells, so instance i
  // of one matches instance i of the other.
  LinkShapeRows(1, 0);
  SetShapeRowLevel(1, 3, 40);
  PlayShapeRow(1);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(Phase(Instance(1, i)), Phase(Instance(0, i)));
    EXPECT_EQ(Load8(Instance(1, i) + kShapeSyncRowField), kShapeSyncDone);
    EXPECT_EQ(Load8(Instance(1, i) + kShapeLevelField), 255);
  }
}

TEST_F(ShapesRuntimeTest, ARebuildThatKeepsThePhaseContinuesTheEditorsShapeWithoutAJump) {
  LoadShapeRow(kEditorShapeRow, MakeList({{{Channel(3)}, {Layer{}}}}), 255, 255);
  PlayShapeRow(kEditorShapeRow);
  AdvanceShapeRows(13);
  const i32 phase = Phase(Instance(kEditorShapeRow, 0));
  // With a phase of zero, a rebuild that started again would look the same as one that continued.
  ASSERT_NE(phase, 0);
  // The layer now covers more channels, before and after the first one.
  const LevelListRef wider = ListOfHandle(MakeList({{{Channel(1), Channel(3), Channel(5)}, {Layer{}}}}));
  ShapeKeepPhase = 1;
  // CountShapeInstances includes the end record, which is the size ResizeShapeRow expects: 4 for
  // these three channels. The row is resized before it is built so that the build has room.
  ASSERT_TRUE(ResizeShapeRow(kEditorShapeRow, CountShapeInstances(wider)));
  BuildShapeRow(kEditorShapeRow, wider, 255, 255);
  // The flag is shared by later builds and merges, so it must not stay set.
  ShapeKeepPhase = 0;
  ASSERT_EQ(Instances(kEditorShapeRow), 3u);
  // The channels new to the layer take the running phase too, so the whole layer stays in step and
  // not just channel index 3.
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(Phase(Instance(kEditorShapeRow, i)), phase) << i;
}

TEST_F(ShapesRuntimeTest, AGroupMastersShapeSwingsItsChannelInTheFrame) {
  SendFaderMessage(kAnalogSm, 255);
  {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    Store16(CellAt(image.offset(), 0) + kCellValueField, 128);
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
    Store32(image.offset() + kImageShapeListField, MakeList({{{Channel(0)}, {Layer{.rate = 99}}}}));
    ASSERT_TRUE(StoreGroup(10, image.offset(), 0));
  }
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  // Master 0's fader pushed up: its parts start, and with them its shapes.
  SendFaderMessage(kAnalogInputs + 0, 255);
  AdvanceTicks(40);
  ASSERT_EQ(RowState(0), kShapeStatePlay);
  // A quarter cycle a tick: the wave passes its top, its middle and its bottom in turn.
  std::vector<u8> seen;
  // Four quarter steps cover a whole cycle wherever the fader left the phase. Sorting makes the
  // result independent of that start: around level 128 the values are 0, 128, 128 and 255.
  for (int t = 0; t < 4; ++t) {
    AdvanceTicks(1);
    seen.push_back(Dmx(0));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 255);
  EXPECT_EQ(seen[1], 128);
  EXPECT_EQ(Load8(kMixShapeTouchMapOffset), 1) << "master 0's row claims the channel";
}

TEST_F(ShapesRuntimeTest, ADamagedListBuildsNothingAndStrayLayerBytesStayInTheirTables) {
  // The shape count claims a second shape the block does not hold.
  const BlockHandle cut = MakeList({{{Channel(0)}, {Layer{}}}});
  Store16(BlockAddress(cut), 2);
  // A list that fails its bounds counts as empty, and the 1 is the end record alone. Not even the
  // intact first shape is built.
  EXPECT_EQ(CountShapeInstances(ListOfHandle(cut)), 1u);
  LoadShapeRow(0, cut, 255, 255);
  EXPECT_EQ(Instances(0), 0u);
  // A waveform beyond the ten, an unknown type, targets beyond every fixture and channel.
  LoadShapeRow(0, MakeList({{{Channel(0), Channel(1999), 0x3FFF, 600}, {Layer{.wave1 = 200, .type = 77}}}}), 255, 255);
  // Only channel index 0 exists among the four targets; the others are passed over without making
  // an instance.
  ASSERT_EQ(Instances(0), 1u);
  PlayShapeRow(0);
  AdvanceTicks(5);
  // The stray wave number is brought into the range of the tables, and the unknown type falls back
  // to a plain period of one cycle.
  EXPECT_LT(Load8(SegmentOffset(Instance(0, 0), 0) + kSegmentWave), kShapeWaveforms);
  EXPECT_EQ(Load32(Instance(0, 0) + kShapePeriodField), static_cast<u32>(kShapeCycle));
}

// The row joins the generator list in one merge; the list, the claims and the phases it
// leaves are those of inserting its records one by one, on random lists and rows, with
// and without the kept phase, and with a list that has room for only some new cells.
TEST_F(ShapesRuntimeTest, ARowMergedIntoTheGeneratorsEqualsItsRecordsInsertedOneByOne) {
  const u32 touch = kMixShapeTouchMapOffset;
  const u32 list = kShapeGeneratorListOffset;
  const u32 listBytes = kShapeInstancePoolRecords * kShapeInstanceSize;
  u32 seed = 12345;
  // A fixed seed gives the same data in every run, so a failure can be repeated. The shift
  // discards the low bits, which repeat after few steps in this kind of generator.
  const auto next = [&seed](u32 n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  struct Case {
    u32 listed;
    u32 rowRecords;
    u8 keepPhase;
    bool shuffled = false;  // the row's cells in any order, some twice
  };
  // With kShapeInstancePoolRecords - 5 records listed and one end record, four places are left, so
  // a row of 30 can bring in only its first few new cells.
  for (const Case c : {Case{0, 40, 0}, Case{60, 50, 0}, Case{60, 50, 1}, Case{300, 200, 1},
                       Case{300, 200, 0, true}, Case{kShapeInstancePoolRecords - 5, 30, 0},
                       Case{kShapeInstancePoolRecords - 5, 30, 1}}) {
    SCOPED_TRACE(c.listed);
    // Rising cells with gaps for the list, each record's bytes random.
    EmptyShapeGeneratorList();
    std::memset(ArenaPtr(touch), 0, kLevelImageCells);
    u32 cell = next(4);
    for (u32 i = 0; i < c.listed; ++i, cell += 1 + next(2)) {
      u8* r = ArenaPtr(list + i * kShapeInstanceSize);
      for (u32 b = 0; b < kShapeInstanceSize; ++b) r[b] = static_cast<u8>(next(256));
      StoreLE16(r, static_cast<u16>(cell % kLevelImageCells));
      // About a third of the listed cells are claimed, by 1, 2 or 3. Only 3 belongs to row 2, so
      // both refused and accepted cells occur.
      if (next(3) == 0) Store8(touch + cell % kLevelImageCells, static_cast<u8>(1 + next(3)));
    }
    // Listed cells rise, so a wrapped cell would break the test's own order.
    ASSERT_LT(cell, kLevelImageCells);
    u8* end = ArenaPtr(list + c.listed * kShapeInstanceSize);
    for (u32 b = 0; b < kShapeInstanceSize; ++b) end[b] = static_cast<u8>(next(256));
    StoreLE16(end, kShapeListEnd);
    // Row 2 (touch claim 3): rising cells over the same span, some listed, some new.
    ASSERT_TRUE(ResizeShapeRow(2, c.rowRecords + 1));
    const u32 span = c.listed == 0 ? 400 : cell;
    u32 rowCell = next(3);
    for (u32 i = 0; i < c.rowRecords; ++i) {
      u8* r = ArenaPtr(Instance(2, i));
      for (u32 b = 0; b < kShapeInstanceSize; ++b) r[b] = static_cast<u8>(next(256));
      rowCell += 1 + next(span / c.rowRecords + 1);
      const u32 at = c.shuffled ? next(span + 1) : rowCell;
      StoreLE16(r, static_cast<u16>(std::min<u32>(at, kLevelImageCells + 5)));
    }
    StoreLE16(ArenaPtr(Instance(2, c.rowRecords)), kShapeListEnd);
    // Both ways of joining must start from the same bytes, so the list and the claims are saved
    // here and put back before the second pass.
    const std::vector<u8> listBefore(ArenaPtr(list), ArenaPtr(list) + listBytes);
    const std::vector<u8> touchBefore(ArenaPtr(touch), ArenaPtr(touch) + kLevelImageCells);

    ShapeKeepPhase = c.keepPhase;
    AddRowToGenerators(kMixBufferOffset, 2);
    // The merged list is read back only once it has been sorted, so the comparison below is made
    // on its ordered form.
    SortShapeGenerators();
    const std::vector<u8> listMerged(ArenaPtr(list), ArenaPtr(list) + listBytes);
    const std::vector<u8> touchMerged(ArenaPtr(touch), ArenaPtr(touch) + kLevelImageCells);

    std::memcpy(ArenaPtr(list), listBefore.data(), listBytes);
    std::memcpy(ArenaPtr(touch), touchBefore.data(), kLevelImageCells);
    u32 joined = 0;
    for (u32 i = 0; i < c.rowRecords; ++i) {
      const u32 inst = Instance(2, i);
      const u16 at = Load16(inst);
      // The rules for joining, written out singly: the cell lies in the image, the instance is put
      // out or stopped, and the cell is free or already claimed by this row. The claim is written
      // only after the list has accepted the record, so a refused cell stays unclaimed.
      if (at >= kLevelImageCells) continue;
      if ((Load8(inst + kShapeFlagsField) & (kShapeFlagOutput | kShapeFlagStopped)) == 0) continue;
      const u8 claim = Load8(touch + at);
      if (claim != 0 && claim != 3) continue;
      if (AddShapeGenerator(list, kShapeInstancePoolRecords, ArenaPtr(inst))) {
        Store8(touch + at, 3);
        ++joined;
      }
    }
    ShapeKeepPhase = 0;
    // Without at least one accepted record the two results would agree without testing the merge.
    EXPECT_GT(joined, 0u);
    // The nearly full list ends full: the new cells beyond its room were refused.
    if (c.listed > kShapeInstancePoolRecords / 2) {
      EXPECT_EQ(Load16(list + (kShapeInstancePoolRecords - 1) * kShapeInstanceSize), kShapeListEnd);
    }
    // Compares the whole pool, so the bytes behind the end mark have to match as well as the
    // records before it.
    EXPECT_TRUE(std::memcmp(ArenaPtr(list), listMerged.data(), listBytes) == 0);
    EXPECT_TRUE(std::memcmp(ArenaPtr(touch), touchMerged.data(), kLevelImageCells) == 0);
  }
}

// A release drops the claims on the cells the playback owns and, with any cell of a
// fixture's pan/tilt pair owned, the whole pair: the claims left are those a look at every
// cell and every fixture leaves, over random owners, claims and two releases in turn.
TEST_F(ShapesRuntimeTest, AReleaseDropsTheOwnedCellsAndTheirPairsAsAWalkOfEveryCellDoes) {
  HeadFixtures(8);
  // Built after the fixtures have their type, because the expected result below reads each
  // fixture's pan and tilt cells from this map.
  BuildFixtureShapeMap();
  const u32 mix = kMixBufferOffset;
  const u32 touch = kMixShapeTouchMapOffset;
  const u32 cells = std::min(MixCellsInUse(), kLevelImageCells);
  u32 seed = 777;
  const auto next = [&seed](u32 n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  // The cells a playback's shapes may drive: some channels and the fixtures' first cells.
  std::vector<u16> pool;
  // The pool is filled in rising cell order, and fillRow keeps that order when it leaves out about
  // half the cells.
  for (u32 c = 0; c < 40; ++c) pool.push_back(static_cast<u16>(c));
  for (u32 f = 0; f < 8; ++f)
    for (u32 a = 0; a < 6; ++a) pool.push_back(static_cast<u16>(ChannelCount() + f * kFixtureAttributes + a));
  const auto fillRow = [&](u8 row) {
    std::vector<u16> picked;
    for (u16 c : pool)
      if (next(2) == 0) picked.push_back(c);
    ASSERT_TRUE(ResizeShapeRow(row, static_cast<u32>(picked.size()) + 1));
    for (u32 i = 0; i < picked.size(); ++i) {
      std::memset(ArenaPtr(Instance(row, i)), 0, kShapeInstanceSize);
      Store16(Instance(row, i), picked[i]);
      // An instance that is neither put out nor stopped would not join the generators and so would
      // claim nothing.
      Store8(Instance(row, i) + kShapeFlagsField, kShapeFlagOutput);
    }
    Store16(Instance(row, static_cast<u32>(picked.size())), kShapeListEnd);
  };
  // What a walk of every cell and every fixture's pair leaves.
  const auto expected = [&](u16 owner) {
    std::vector<u8> map(ArenaPtr(touch), ArenaPtr(touch) + kLevelImageCells);
    // Ownership is compared in the low seven bits only, the same mask that is passed to
    // ReleaseShapeClaims.
    const auto owned = [&](u32 c) { return c < cells && (Load16(MixCellOffset(c) + 2) & 0x7F) == (owner & 0x7F); };
    for (u32 c = 0; c < cells; ++c)
      if (owned(c)) map[c] = 0;
    for (u32 f = 0; f < FixturePatchInfo.fixtureCount; ++f) {
      const u8* e = FixturePatchInfo.shapeMap + f * kShapeMapEntrySize;
      if (e[kShapeMapHasXY] == 0) continue;
      const u32 x = LoadLE32(e + kShapeMapCellX);
      const u32 y = LoadLE32(e + kShapeMapCellY);
      // Either cell is enough to drop both. If one master owns pan and another owns tilt,
      // releasing for either of them frees the pair.
      if (owned(x) || owned(y)) map[x] = map[y] = 0;
    }
    return map;
  };
  for (u32 round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    fillRow(0);
    fillRow(2);
    std::memset(ArenaPtr(touch), 0, kLevelImageCells);
    EmptyShapeGeneratorList();
    // Owners are drawn from three masters but only masters 1 and 2 are released, so claims on
    // cells of master 0 should survive unless their pair is broken.
    for (u16 c : pool) Store16(MixCellOffset(c) + 2, static_cast<u16>(kMixOwnerMasterBase + next(3)));
    AddRowToGenerators(mix, 0);
    for (u8 owner : {1, 2}) {
      // Worked out before the release, since it starts from the claims as they stand now. In the
      // second pass these include row 2's claims on the cells the first release freed.
      const std::vector<u8> want = expected(kMixOwnerMasterBase + owner);
      ReleaseShapeClaims(mix, 0x7F, kMixOwnerMasterBase + owner);
      EXPECT_TRUE(std::memcmp(ArenaPtr(touch), want.data(), kLevelImageCells) == 0) << int{owner};
      AddRowToGenerators(mix, 2);
    }
  }
}

TEST_F(ShapesRuntimeTest, TheWaveTablesAndSpeedsHoldTheirCornerValues) {
  struct Case {
    u8 wave;
    i32 index;
    i16 value;
  };
  // Indexes count 1024 samples to a cycle. The last case reads wave 0 at 1024 + 256 and expects
  // its top, the value at 256, so an index past the end wraps.
  for (const Case c : {Case{0, 256, 32767}, Case{0, 768, -32767}, Case{1, 0, 32767}, Case{2, 0, -32767},
                       Case{2, 256, 32767}, Case{2, 768, -32767}, Case{3, 682, 32767}, Case{4, 341, 32767},
                       Case{4, 900, -32767}, Case{5, 511, -32767}, Case{5, 512, 32767}, Case{6, 432, 32767},
                       Case{6, 528, -32767}, Case{7, 1023, 32705}, Case{8, 0, 32767}, Case{9, 512, 32767},
                       Case{9, 1023, -32639}, Case{0, 1024 + 256, 32767}})
    EXPECT_EQ(ShapeWaveSample(c.wave, c.index), c.value) << int(c.wave) << " " << c.index;
  EXPECT_EQ(ShapeSpeedStep(0), 0);
  EXPECT_EQ(ShapeSpeedStep(100), 131072);
  // A negative speed gives a negative step, which is what makes the phase run backwards.
  EXPECT_EQ(ShapeSpeedStep(-50), -3268);
}

}  // namespace
}  // namespace zn
