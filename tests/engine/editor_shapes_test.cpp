// The Editor's shapes: adding stored shapes over the selection, editing the layer under
// edit, the table's room, and the shapes that a recorded cue takes from the Editor.
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/look_layouts.h"
#include "core/shapes.h"
#include "editor_test_support.h"
#include "engine/editor_shapes.h"
#include "engine/masters.h"
#include "engine/shapes_runtime.h"
#include "support/builtin_shapes.h"
#include "ui/beeper.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::EditorFixture;

constexpr u16 kStateSelected = 16;  // the Editor state of a selected value
constexpr u32 kRow100 = kShapeRowStateOffset + 100 * kShapeRowSize;

class EditorShapesTest : public EditorFixture {
 protected:
  // The built-in shape of that name (its number in tenths).
  static u16 Builtin(const char* name) { return test::BuiltinShapeNumber(name); }
  static u8 LayerByte(i16 index, u32 field) { return Load8(GetEditorLayer(index, nullptr) + field); }
  static u8 CurrentByte(u32 field) { return Load8(CurrentShapeLayers() + field); }
  // The targets of the EditorShape under edit.
  static std::vector<u16> Targets() {
    const u32 shape = CurrentShapeItems();
    std::vector<u16> out;
    if (shape == 0) return out;
    for (u32 t = 0; t < Load16(shape); ++t) out.push_back(Load16(shape + 2 + 2 * t));
    return out;
  }
  static u32 RowElements() { return Load16(kRow100); }
  static bool Beeping() { return g_Beeper.beepsLeft != 0 || IsBeepToneOn(); }
  // A stored shape numbered 100 or above: one dimmer layer whose every byte after the
  // code is `fill`.
  static u16 StoreWholeShape(u8 fill) {
    u8 block[2 + kShapeLayerSize] = {1, 0};
    std::memset(block + 2, fill, kShapeLayerSize);
    std::memcpy(block + 2, "Mine", 4);
    std::memset(block + 6, 0, 8);
    block[2 + kLayerCodeField] = 120;
    EXPECT_TRUE(AddShape(1500, block));
    return 1500;
  }
};

TEST_F(EditorShapesTest, VocabularyNamesAndCodesWithTheirEdges) {
  EXPECT_STREQ(ShapeAttributeName(4), "Dimmer");
  EXPECT_STREQ(ShapeAttributeName(99), "S-Xtra");
  EXPECT_EQ(ShapeAttributeCode(26), 83);
  EXPECT_EQ(ShapeAttributeCode(43), 119);
  EXPECT_EQ(ShapeAttributeIndex(47), 15u);
  EXPECT_EQ(ShapeAttributeIndex(119), 42u);
  EXPECT_EQ(ShapeAttributeIndex(3), 42u);
  EXPECT_STREQ(ShapeTypeName(10), "Chase1");
  EXPECT_STREQ(ShapeModeName(5), "Form");
  EXPECT_STREQ(ShapeFunctionName(4), "Rnd");
  EXPECT_STREQ(ShapeTypeName(11), "");
}

// The attribute argument against the shape's own code, and the dimmer selection it brings.
TEST_F(EditorShapesTest, AddingAShapeTakesTheSelectionAndTheAttributeRule) {
  struct Case {
    const char* shape;
    u8 attribute;
    u8 code;
    bool selects;
  };
  for (const Case c : {Case{"Circle", 255, 120, false}, Case{"Circle", 0, 120, false},
                       Case{"Sine", 0, 0, false}, Case{"Sine", 255, 20, true}}) {
    SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.attribute));
    InitEditor();
    SelectFixtures(2, 3);
    SelectChannels(4, 4);
    const u16 before = State(Fx(2, 0));
    AddShapeToEditor(Builtin(c.shape), c.attribute);
    EXPECT_TRUE(EditorHasShapes());
    EXPECT_EQ(GetCurrentEditorLayer(), 0);
    EXPECT_EQ(CurrentByte(kLayerCodeField), c.code);
    EXPECT_EQ(Targets(), (std::vector<u16>{0x8003, 1, 2}));
    EXPECT_EQ(State(Fx(2, 0)), c.selects ? kStateSelected : before);
    EXPECT_EQ(RowElements(), 1u);
  }
}

TEST_F(EditorShapesTest, ADimmerWaveTakesTheOutputLevelAsItsBaseAndAtLeastOne) {
  SelectChannels(1, 2);
  Store16(MixCellOffset(Ch(2)), 90);
  AddShapeToEditor(Builtin("Sine"), 255);
  EXPECT_EQ(State(Ch(1)), kStateSelected);
  EXPECT_EQ(Value(Ch(1)), 1);
  EXPECT_EQ(Value(Ch(2)), 90);
}

TEST_F(EditorShapesTest, AddedLayersFollowTheCurrentLayerAndDeletingTheLastEmptiesTheRow) {
  SelectFixtures(1, 1);
  AddShapeToEditor(Builtin("Circle"), 255);
  AddShapeLayers(Builtin("Sine"), 255);
  EXPECT_EQ(GetCurrentEditorLayer(), 1);
  EXPECT_EQ(LastEditorLayerIndex(), 1);
  EXPECT_EQ(LayerByte(1, kLayerCodeField), 20);
  u8 first = 9;
  GetEditorLayer(1, &first);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(RowElements(), 2u);

  // One target, two layers: removing the target deletes the layer under edit only.
  RemoveShapeItem(0);
  EXPECT_EQ(LastEditorLayerIndex(), 0);
  EXPECT_EQ(Targets(), (std::vector<u16>{0}));
  EXPECT_EQ(CurrentByte(kLayerCodeField), 120);
  DeleteShapeLayer();
  EXPECT_FALSE(EditorHasShapes());
  EXPECT_EQ(GetCurrentEditorLayer(), -1);
  EXPECT_EQ(RowElements(), 0u);
}

TEST_F(EditorShapesTest, TargetsAreInsertedAndRemovedInTheShapeUnderEdit) {
  SelectFixtures(1, 2);
  AddShapeToEditor(Builtin("Circle"), 255);
  InsertShapeItem(1, 0x8007);
  InsertShapeItem(99, 5);
  EXPECT_EQ(Targets(), (std::vector<u16>{0, 0x8007, 1, 5}));
  RemoveShapeItem(0);
  RemoveShapeItem(9);
  EXPECT_EQ(Targets(), (std::vector<u16>{0x8007, 1, 5}));
}

// A shape below 100 lends its waves and offsets; one of 100 and above its whole layer.
TEST_F(EditorShapesTest, CopyingALayerTakesWhatTheShapeNumberAllows) {
  SelectFixtures(1, 1);
  AddShapeToEditor(Builtin("Circle"), 255);
  const u8 rate = CurrentByte(kLayerRateField);
  const u8 type = CurrentByte(kLayerTypeField);
  CopyShapeLayer(Builtin("Up&Down"), 255);
  EXPECT_STREQ(reinterpret_cast<const char*>(ArenaPtr(CurrentShapeLayers())), "Up&Down");
  EXPECT_EQ(CurrentByte(kLayerCodeField), 20);
  EXPECT_EQ(CurrentByte(kLayerWave1Field), 9);
  EXPECT_EQ(CurrentByte(kLayerRateField), rate);
  EXPECT_EQ(CurrentByte(kLayerTypeField), type);
  CopyShapeLayer(Builtin("Up&Down"), 47);
  EXPECT_EQ(CurrentByte(kLayerCodeField), 47);

  CopyShapeLayer(StoreWholeShape(7), 0);
  EXPECT_EQ(CurrentByte(kLayerCodeField), 120);
  EXPECT_EQ(CurrentByte(kLayerRateField), 7);
  EXPECT_EQ(CurrentByte(kLayerTypeField), 7);
  EXPECT_EQ(CurrentByte(kLayerGroupField), 7);
}

TEST_F(EditorShapesTest, AnEditNormalisesTheGameSlotsOfTheLayerUnderEdit) {
  SelectFixtures(1, 1);
  AddShapeToEditor(Builtin("Circle"), 255);
  const u32 slots = CurrentShapeLayers() + kLayerGameField;
  const u8 set[4][4] = {{3, 1, 5, 31}, {5, 2, 9, 4}, {0, 3, 5, 7}, {4, 1, 2, 30}};
  std::memcpy(ArenaPtr(slots), set, sizeof set);
  ApplyShapeEdit(1);
  const u8 want[4][4] = {{3, 1, 5, 0}, {5, 0, 9, 0}, {0, 0, 5, 0}, {4, 1, 2, 30}};
  EXPECT_EQ(std::memcmp(ArenaPtr(slots), want, sizeof want), 0);
}

// The table keeps its 200,000 bytes: the first shapes go with five beeps each and the
// layer under edit moves down with them.
TEST_F(EditorShapesTest, AFullTableDropsItsFirstShapesToMakeRoom) {
  // Each shape gets a target of its own, so that none overrides another.
  SelectChannels(1, 100);
  auto add = [](u32 i) {
    AddShapeToEditor(Builtin("Circle"), 255);
    InsertShapeItem(0, static_cast<u16>(0x8000 | (200 + i)));
  };
  add(0);
  const u32 bytes = 4 + 2 * static_cast<u32>(Targets().size()) + kShapeLayerSize;
  const u32 fit = (200'000 - 2) / bytes;
  for (u32 i = 1; i < fit; ++i) add(i);
  EXPECT_EQ(LastEditorLayerIndex(), static_cast<i16>(fit - 1));
  EXPECT_FALSE(Beeping());
  AddShapeToEditor(Builtin("Sine"), 255);
  EXPECT_TRUE(Beeping());
  EXPECT_EQ(LastEditorLayerIndex(), static_cast<i16>(fit - 1));
  EXPECT_EQ(GetCurrentEditorLayer(), static_cast<i16>(fit - 1));
  EXPECT_EQ(CurrentByte(kLayerCodeField), 20);
  EXPECT_EQ(RowElements(), fit);
}

// The Editor row keeps at most 3,000 element states; the layers beyond them run on
// without a kept state rather than write past the state table.
TEST_F(EditorShapesTest, TheEditorRowStatesStopAtTheirRoom) {
  // 3,000 one-layer shapes, each over a channel of its own.
  constexpr u32 kShapes = 3'000;
  std::vector<u8> bytes = {static_cast<u8>(kShapes & 0xFF), static_cast<u8>(kShapes >> 8)};
  std::vector<u8> layer(kShapeLayerSize, 0);
  layer[kLayerCodeField] = 120;
  for (u32 i = 0; i < kShapes; ++i) {
    for (u8 b : {u8{1}, u8{0}, static_cast<u8>(i & 0xFF), static_cast<u8>(0x80 | (i >> 8)), u8{1},
                 u8{0}}) {
      bytes.push_back(b);
    }
    bytes.insert(bytes.end(), layer.begin(), layer.end());
  }
  const BlockHandle list = HeapAlloc(kHeapControlOffset, static_cast<u32>(bytes.size()));
  ASSERT_NE(list, 0u);
  std::memcpy(ArenaPtr(BlockAddress(list)), bytes.data(), bytes.size());
  AddShapeListToEditor(list, 100, 0);
  ASSERT_EQ(LastEditorLayerIndex(), 2'999);
  SelectFixtures(1, 1);
  AddShapeToEditor(Builtin("Circle"), 255);
  EXPECT_EQ(LastEditorLayerIndex(), 3'000);
  EXPECT_EQ(RowElements(), 3'000u);
  EXPECT_EQ(Load8(kRow100 + 4 + 3'000), 0);  // the byte past the last state
}

// The same shape over the same targets again overrides the earlier layer.
TEST_F(EditorShapesTest, ALaterLayerOverTheSameTargetsReplacesTheEarlierOne) {
  SelectFixtures(1, 2);
  AddShapeToEditor(Builtin("Circle"), 255);
  AddShapeToEditor(Builtin("Sine"), 0);
  AddShapeToEditor(Builtin("Circle"), 255);
  EXPECT_EQ(LastEditorLayerIndex(), 1);
  EXPECT_EQ(LayerByte(0, kLayerCodeField), 0);
  EXPECT_EQ(LayerByte(1, kLayerCodeField), 120);
  EXPECT_EQ(RowElements(), 2u);
}

// A paused layer keeps its state when an earlier shape is dropped for room.
TEST_F(EditorShapesTest, DroppedShapesTakeTheirElementStatesWithThem) {
  SelectFixtures(1, 1);
  AddShapeToEditor(Builtin("Circle"), 255);
  AddShapeToEditor(Builtin("Sine"), 255);
  Store8(kRow100 + 4 + 1, 2);
  DropFirstEditorShape();
  EXPECT_EQ(RowElements(), 1u);
  EXPECT_EQ(Load8(kRow100 + 4), 2);
}

TEST_F(EditorShapesTest, ClearingTheEditorEmptiesItsShapesAndTheRow) {
  SelectFixtures(1, 2);
  AddShapeToEditor(Builtin("Circle"), 255);
  ClearEditor(1);
  RunUntilIdle();
  EXPECT_FALSE(EditorHasShapes());
  EXPECT_EQ(GetCurrentEditorLayer(), -1);
  EXPECT_EQ(RowElements(), 0u);
}

// A recorded cue takes the Editor's shapes, and calling the cue brings them back.
TEST_F(EditorShapesTest, ARecordedCueCarriesTheEditorShapesAndCallsThemBack) {
  SelectFixtures(1, 2);
  AddShapeToEditor(Builtin("Circle"), 255);
  SelectChannels(3, 3);
  ASSERT_TRUE(StoreCue(50, BuildEditorLevelImage(kRecordCue, 0), 0));
  const BlockHandle list = Load32(FindCue(50) + kCueShapeListField);
  ASSERT_NE(list, 0u);
  EXPECT_EQ(ShapeListLayers(list), 1u);
  EXPECT_EQ(Load16(BlockAddress(list) + 2), 2);  // the shape's two fixture targets

  InitEditor();
  AddShapeListToEditor(list, 100, 0);
  EXPECT_EQ(LastEditorLayerIndex(), 0);
  SetCurrentEditorLayer(5);
  EXPECT_EQ(GetCurrentEditorLayer(), 0);
  EXPECT_EQ(Targets(), (std::vector<u16>{0, 1}));
}

// MODIFY takes the Editor's shapes into the cue: the record image names the Editor's own
// table, not a stored list.
TEST_F(EditorShapesTest, AModifiedCueTakesTheEditorShapes) {
  SelectChannels(3, 3);
  ASSERT_TRUE(StoreCue(50, BuildEditorLevelImage(kRecordCue, 0), 0));
  ASSERT_EQ(Load32(FindCue(50) + kCueShapeListField), 0u);
  InitEditor();
  SelectFixtures(1, 2);
  AddShapeToEditor(Builtin("Circle"), 255);
  ASSERT_TRUE(ModifyCue(50, 0, BuildEditorLevelImage(kRecordModify, 0)));
  const BlockHandle list = Load32(FindCue(50) + kCueShapeListField);
  ASSERT_NE(list, 0u);
  EXPECT_EQ(ShapeListLayers(list), 1u);
  EXPECT_EQ(Load16(BlockAddress(list) + 2), 2);
}

// CALL REC's capture runs the output's shapes in row 100 while the cue is recorded (here a
// cue master's circle); the Editor's own table then comes back running alone, its paused
// layer still paused.
TEST_F(EditorShapesTest, RestoredEditorShapesRunAgainWithTheirStates) {
  SelectFixtures(4, 4);
  AddShapeToEditor(Builtin("Circle"), 255);
  ASSERT_TRUE(StoreCue(60, BuildEditorLevelImage(kRecordCue, 0), 0));
  InitEditor();
  ASSERT_TRUE(AssignMasterCue(0, kAssignCue, 60));
  PostInput(static_cast<u16>(kFaderEventBase + 0), 255);
  RunUntilIdle();
  AdvanceTicks(40);
  ASSERT_GT(ShapeRowRecords(0), 1u) << "the master plays the cue's circle";
  SelectFixtures(1, 2);
  AddShapeToEditor(Builtin("Circle"), 255);
  SelectFixtures(3, 3);
  AddShapeToEditor(Builtin("Circle"), 255);
  RunUntilIdle();
  PauseShapeRow(100, 1);
  ASSERT_EQ(Load8(kRow100 + 4 + 1), kShapeStatePause);
  CaptureOutputKeepEditor(kEditorShapeSaveOffset);
  ASSERT_GT(RowElements(), 2u) << "the capture runs the master's shapes too";
  RestoreEditorShapes(kEditorShapeSaveOffset);
  RunUntilIdle();
  EXPECT_EQ(LastEditorLayerIndex(), 1);
  EXPECT_EQ(RowElements(), 2u);
  EXPECT_EQ(Load8(kRow100 + 4), kShapeStatePlay);
  EXPECT_EQ(Load8(kRow100 + 4 + 1), kShapeStatePause);
  // Four pan and tilt cells of fixtures 1 and 2, two of fixture 3, and the end record.
  EXPECT_EQ(ShapeRowRecords(100), 7u);
}

// Row 4 plays at shape level and rate 128 and drives fixture 1's pan and tilt but only
// fixture 2's pan: fixture 2 is switched off, a shape that drives nothing of the row is
// left out, size and rate follow the row.
TEST_F(EditorShapesTest, TakingOverAPlaybacksShapesKeepsWhatItsRowDrives) {
  const u32 first = ShapeInstanceOffset(ShapeRowIndex[4]);
  Store16(first, 0);
  Store8(first + 20, 128);
  Store8(first + 21, 128);
  auto cell = [](u32 fixture, u32 field) {
    return LoadLE32(FixturePatchInfo.shapeMap + fixture * kShapeMapEntrySize + field);
  };
  Store8(kMixShapeTouchMapOffset + cell(0, kShapeMapCellX), 5);
  Store8(kMixShapeTouchMapOffset + cell(0, kShapeMapCellY), 5);
  Store8(kMixShapeTouchMapOffset + cell(1, kShapeMapCellX), 5);
  // Two shapes: a circle over fixtures 1 and 2, a dimmer wave over fixture 3.
  std::vector<u8> bytes = {2, 0, 2, 0, 0, 0, 1, 0, 1, 0};
  std::vector<u8> layer(kShapeLayerSize, 0);
  layer[kLayerCodeField] = 120;
  layer[kLayerSizeField] = 100;
  layer[kLayerRateField] = static_cast<u8>(-40);
  bytes.insert(bytes.end(), layer.begin(), layer.end());
  for (u8 b : {1, 0, 2, 0, 1, 0}) bytes.push_back(b);
  layer[kLayerCodeField] = 20;
  bytes.insert(bytes.end(), layer.begin(), layer.end());
  const BlockHandle list = HeapAlloc(kHeapControlOffset, static_cast<u32>(bytes.size()));
  std::memcpy(ArenaPtr(BlockAddress(list)), bytes.data(), bytes.size());

  EXPECT_TRUE(AddShapeListToEditor(list, 4, 1));
  Store16(first, 0xFFFF);
  SetCurrentEditorLayer(0);
  EXPECT_EQ(LastEditorLayerIndex(), 0);
  EXPECT_EQ(Targets(), (std::vector<u16>{0, 0x4001}));
  EXPECT_EQ(CurrentByte(kLayerSizeField), 51);
  EXPECT_EQ(static_cast<i8>(CurrentByte(kLayerRateField)), -21);
}

// The Blind buffer holds its own shapes; the live row is left alone.
TEST_F(EditorShapesTest, BlindShapesStayOutOfTheLiveRow) {
  SetBlind(1);
  SelectFixtures(1, 1);
  AddShapeToEditor(Builtin("Circle"), 255);
  EXPECT_TRUE(EditorHasShapes());
  EXPECT_EQ(RowElements(), 0u);
  // Capturing the output into Blind keeps the Blind buffer's own shapes.
  CaptureOutput();
  EXPECT_EQ(LastEditorLayerIndex(), 0);
  LeaveBlind();
  EXPECT_FALSE(EditorHasShapes());
}

// An effect master plays its background cue's shapes on row 2m and its current step's on
// row 2m + 1; a capture of the output takes exactly those, and after a step the new
// step's in place of the old one's.
TEST_F(EditorShapesTest, ACaptureTakesTheShapesOfAnEffectsBackgroundAndCurrentStep) {
  using Shapes = std::vector<std::vector<u16>>;
  // Each layer's targets, one entry per shape.
  auto captured = [] {
    Shapes out;
    for (i16 i = 0; i <= LastEditorLayerIndex(); ++i) {
      SetCurrentEditorLayer(i);
      if (out.empty() || out.back() != Targets()) out.push_back(Targets());
    }
    return out;
  };
  auto recordWithCircle = [this](u16 fixture, bool group, u16 number) {
    InitEditor();
    SelectFixtures(fixture, fixture);
    AddShapeToEditor(Builtin("Circle"), 255);
    if (group) {
      ASSERT_TRUE(StoreGroup(number, BuildEditorLevelImage(kRecordGroup, 0), 0));
    } else {
      ASSERT_TRUE(StoreCue(number, BuildEditorLevelImage(kRecordCue, 0), 0));
    }
  };
  // Background cue 50 circles fixtures 1 and 2; steps circle fixture 3, then fixture 4.
  InitEditor();
  SelectFixtures(1, 2);
  AddShapeToEditor(Builtin("Circle"), 255);
  ASSERT_TRUE(StoreCue(50, BuildEditorLevelImage(kRecordCue, 0), 0));
  recordWithCircle(3, false, 60);
  recordWithCircle(4, false, 70);
  recordWithCircle(3, true, 10);
  recordWithCircle(4, true, 20);
  InitEditor();
  struct Case {
    const char* name;
    u16 kind;
    std::vector<u16> steps;
    u16 background;
    Shapes first;
    Shapes second;
  };
  const std::vector<Case> cases = {
      {"cue steps over a background cue", kEffectOnCues, {60, 70}, 50, {{0, 1}, {2}}, {{0, 1}, {3}}},
      {"cue steps alone", kEffectOnCues, {60, 70}, 0, {{2}}, {{3}}},
      {"group steps", kEffectOnGroups, {10, 20}, 50, {{0, 1}, {2}}, {{0, 1}, {3}}},
      {"channel steps have no shapes", kEffectOnChannels, {1, 2}, 50, {{0, 1}}, {{0, 1}}},
  };
  constexpr u16 kEffect = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StoreEffect(kEffect, static_cast<u16>(c.steps.size())));
    SetEffectModeBits(kEffect, 0xFFFF, c.kind);
    SetEffectStepTime(kEffect, 600);
    SetEffectCueWord(kEffect, c.background);
    for (u32 i = 0; i < c.steps.size(); ++i) ASSERT_TRUE(SetEffectStep(kEffect, i, c.steps[i]));
    ASSERT_TRUE(AssignMasterEffect(0, kAssignEffectLevel, kEffect));
    PostInput(static_cast<u16>(kFaderEventBase + 0), 255);
    RunUntilIdle();
    GoEffectMaster(0, 255);
    AdvanceTicks(40);
    CaptureOutput();
    EXPECT_EQ(captured(), c.first);
    InitEditor();
    GotoEffectStep(0, 1);
    RunUntilIdle();
    AdvanceTicks(5);
    CaptureOutput();
    EXPECT_EQ(captured(), c.second);
    InitEditor();
    UnassignMaster(0);
    DeleteEffects(0, 0);
    RunUntilIdle();
  }
}

}  // namespace
}  // namespace zn
