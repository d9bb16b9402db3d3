// The shape screens through the console's keys: the shape list (screen 30), the shape
// editor (screen 28) and the playback shapes (screen 29).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "ui/command_calls.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/editor_shapes.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "frontend/panel_side.h"
#include "engine/shapes_runtime.h"
#include "screens/list_frame.h"
#include "screens/screen_services.h"
#include "screens/shape_editor_screen.h"
#include "ui/beeper.h"
#include "ui/list_window.h"
#include "support/builtin_shapes.h"
#include "support/console_fixture.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

class ShapeScreensTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
  }
  void Open(u8 screen) {
    SetScreen(screen, 0);
    RunUntilIdle();
  }
  void Enter(const char* typed) {
    g_Messages.current = 0;
    TypePcText(typed);
    TapKey("ENTER");
  }
  static std::string Cells(u32 row, u32 column, u32 width) { return ScreenRow(1, row).substr(column, width); }
  // A user shape of one dimmer layer named "Wave".
  static void AddUserShape(u16 number) {
    u8 block[2 + kShapeLayerSize] = {1, 0};
    std::memcpy(block + 2, "Wave", 4);
    block[2 + kShapeLayerCodeField] = 20;
    ASSERT_TRUE(AddShape(number, block));
  }
  static u32 ShapeCount() { return TableCount(kShapeTableOffset); }
  // A built-in shape on channels first..last through the SHAPE dialogue.
  void ShapeOnChannels(const char* shape = "Sine", u32 first = 1, u32 last = 4) {
    TapKeys("CHANNEL " + std::to_string(first) + " THRU " + std::to_string(last) + " SHAPE ENTER");
    TypePcText(std::to_string(test::BuiltinShapeNumber(shape) / 10).c_str());
    TapKey("ENTER");
    ASSERT_TRUE(EditorHasShapes());
  }
  void SineOnChannels() { ShapeOnChannels(); }
  // The DMX levels of channels 1-4 at each of `ticks` ticks.
  std::vector<std::vector<u8>> Levels(int ticks) {
    std::vector<std::vector<u8>> out;
    for (int t = 0; t < ticks; ++t) {
      AdvanceTicks(1);
      const u8* frame = GetDmxOutputFrame();
      out.emplace_back(frame, frame + 4);
    }
    return out;
  }
  static bool AllSame(const std::vector<std::vector<u8>>& levels) {
    for (const auto& l : levels) {
      if (l != levels.front()) return false;
    }
    return true;
  }
  void ToColumn(i16 column) {
    for (int i = 0; i < 40 && ShapeEditorState.column != column; ++i) TapKey(kKeyRight);
    ASSERT_EQ(ShapeEditorState.column, column);
  }
  void TurnWheel3(i8 delta) {
    PostInput(0x0500 + 2, static_cast<u8>(delta));
    RunUntilIdle();
  }
  static u8 LayerByte(u32 field) { return Mem8(CurrentShapeLayers() + field); }
  static std::string Screen() {
    std::string all;
    for (u32 r = 0; r < 36; ++r) all += ScreenRow(1, r) + "\n";
    return all;
  }
};

// ---- the shape list ----

TEST_F(ShapeScreensTest, TheShapeListShowsEveryShapeAndKeepsBuiltInShapesToTheirNumber) {
  Open(kShapeListScreen);
  const u32 builtins = BuiltinShapeCount();
  EXPECT_EQ(Cells(0, 0, 13), "Shape list:" + std::to_string(builtins));
  EXPECT_EQ(Cells(2, 0, 8), "Shp Text");
  EXPECT_EQ(Cells(3, 0, 1), "1");
  EXPECT_EQ(ScreenAttr(1, 3, 16), 0xE0);
  EXPECT_NE(ScreenAttr(1, 3, 17), 0xE0);
  EXPECT_EQ(ScreenAttr(1, 4, 17), 0x7F);
  // The layers of the shape under the cursor stand on the right.
  const u32 first = BlockAddress(ShapeLayerBlock(10)) + 2;
  EXPECT_EQ(Cells(3, 18, 4), std::string(reinterpret_cast<const char*>(ArenaPtr(first)), 4));
  // A built-in shape has the number field only: left and right stay, 0 does not delete.
  TapKey(kKeyRight);
  EXPECT_EQ(ListCursor.column, 0);
  TapKey(kKeyLeft);
  EXPECT_EQ(ListCursor.column, 0);
  Enter("0");
  EXPECT_EQ(ShapeCount(), builtins);
  // Typing a number jumps to the first shape at or above it; down from the last wraps.
  Enter("36");
  EXPECT_EQ(ListCursor.cursor, 35);
  TapKey(kKeyDown);
  EXPECT_EQ(ListCursor.cursor, 0);
  TapKey(kKeyUp);
  EXPECT_EQ(ListCursor.cursor, static_cast<i16>(builtins - 1));
}

TEST_F(ShapeScreensTest, AUserShapeIsRenumberedOnlyToAFreeUserNumberAndDeletedByZero) {
  AddUserShape(1000);
  AddUserShape(1200);
  Open(kShapeListScreen);
  Enter("100");
  ASSERT_EQ(ListCursor.cursor, static_cast<i16>(BuiltinShapeCount()));
  TapKey(kKeyRight);
  ASSERT_EQ(ListCursor.column, 1);
  // The move box offers the free numbers between the used ones.
  const std::string box = Screen();
  EXPECT_NE(box.find(" 0: Delete "), std::string::npos);
  EXPECT_NE(box.find(" 101...119 "), std::string::npos);
  EXPECT_NE(box.find(" 121...999 "), std::string::npos);
  for (const char* refused : {"120", "99", "1000", "150.5", "150."}) {
    SCOPED_TRACE(refused);
    Enter(refused);
    EXPECT_EQ(g_Messages.current, kMsgValueNotAllowed);
    EXPECT_TRUE(ShapeExists(1000));
    EXPECT_EQ(ListCursor.column, 1);
  }
  const BlockHandle layers = ShapeLayerBlock(1000);
  Enter("150");
  EXPECT_EQ(g_Messages.current, 0);
  EXPECT_FALSE(ShapeExists(1000));
  ASSERT_TRUE(ShapeExists(1500));
  EXPECT_EQ(ShapeLayerBlock(1500), layers);
  EXPECT_EQ(RecordKey(RecordAt(kShapeTableOffset, static_cast<u32>(ListCursor.cursor))), 1500);
  Enter("0");
  EXPECT_FALSE(ShapeExists(1500));
  EXPECT_EQ(ShapeCount(), BuiltinShapeCount() + 1);
}

TEST_F(ShapeScreensTest, AUserShapeTextOfBlanksIsStoredEmpty) {
  AddUserShape(1000);
  Open(kShapeListScreen);
  Enter("100");
  TapKey(kKeyLeft);
  ASSERT_EQ(ListCursor.column, 2);
  const u32 row = static_cast<u32>(ListCursor.cursor - ListCursor.top + 3);
  TypePcText("Ramp");
  TapKey("ENTER");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ArenaPtr(FindShapeRecord(1000) + kShapeTextField)), 4), "Ramp");
  EXPECT_EQ(Cells(row, 4, 4), "Ramp");
  for (int i = 0; i < 12; ++i) TypePcControl(0x08);
  TapKey("ENTER");
  EXPECT_EQ(Mem8(FindShapeRecord(1000) + kShapeTextField), 0);
  TapKey(kKeyRight);
  EXPECT_EQ(Cells(row, 4, 12), std::string(12, ' '));
}

// ---- the shape editor ----

TEST_F(ShapeScreensTest, TheEditorStoresTheCurrentShapeAsAFreeUserShape) {
  Open(kShapeEditorScreen);
  EXPECT_EQ(Cells(0, 30, 9), "No Shapes");
  EXPECT_EQ(ShapeEditorState.view, 1);
  EXPECT_NE(Screen().find(" 0: SHAPES"), std::string::npos);
  TurnWheel3(40);  // no shapes: the wheel does nothing
  EXPECT_TRUE(IsCommandLineEmpty());

  SineOnChannels();
  Open(kShapeEditorScreen);
  EXPECT_EQ(ShapeEditorState.view, 0);
  EXPECT_EQ(ShapeEditorState.column, 1);
  EXPECT_EQ(Cells(4, 16, 6), "Dimmer");
  TapKey(kKeyLeft);
  ASSERT_EQ(ShapeEditorState.column, 0);
  EXPECT_NE(Screen().find("--Store in Shape--"), std::string::npos);
  const u32 before = ShapeCount();
  g_Beeper = BeeperState{};
  Enter("100");
  EXPECT_EQ(g_Messages.current, 0);
  ASSERT_TRUE(ShapeExists(1000));
  EXPECT_EQ(ShapeCount(), before + 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ArenaPtr(FindShapeRecord(1000) + kShapeTextField))), "User 100");
  EXPECT_EQ(g_Beeper.beepsLeft, 1);
  EXPECT_EQ(ShapeLayerCount(1000), 1u);
  for (const char* refused : {"100", "100.5", "99", "1000"}) {
    SCOPED_TRACE(refused);
    Enter(refused);
    EXPECT_EQ(g_Messages.current, kMsgValueNotAllowed);
  }
  EXPECT_EQ(ShapeCount(), before + 1);
  Open(kShapeListScreen);
  Enter("100");
  EXPECT_EQ(Cells(static_cast<u32>(ListCursor.cursor - ListCursor.top + 3), 0, 12), "100 User 100");
}

// Each field takes what its range allows and refuses the rest with message 140.
TEST_F(ShapeScreensTest, TheLayerFieldsTakeTheirRanges) {
  SineOnChannels();
  Open(kShapeEditorScreen);
  struct Case {
    i16 column;
    const char* typed;
    u16 message;
    u32 field;
    i32 stored;  // the field's byte after the entry (signed fields as i8)
  };
  const Case cases[] = {
      {4, "11", kMsgValueNotAllowed, kLayerTypeField, -1},
      {4, "9", 0, kLayerTypeField, 9},
      {5, "33", kMsgValueNotAllowed, kLayerGroupField, -1},
      {5, "4", 0, kLayerGroupField, 4},
      {6, "3", kMsgValueNotAllowed, kLayerDirectionField, -1},
      {6, "0", 0, kLayerDirectionField, -1},
      {7, "101", kMsgValueNotAllowed, kLayerSizeField, -1},
      {7, "55", 0, kLayerSizeField, 55},
      {9, "30", 0, kLayerRateField, 30},
      {8, "0", 0, kLayerRateField, -30},
      {9, "20", 0, kLayerRateField, -20},
      {8, "1", 0, kLayerRateField, 20},
      {10, "5", kMsgValueNotAllowed, kLayerGameField, -1},  // Form needs a pair or a mix
      {10, "3", 0, kLayerGameField, 3},
      {11, "1", kMsgValueNotAllowed, kLayerGameField + 3, -1},
      {11, "2", 0, kLayerGameField + 3, 0},  // SizeCy keeps the cycles less 2
      {12, "5", kMsgValueNotAllowed, kLayerGameField + 1, -1},
      {12, "3", 0, kLayerGameField + 1, 3},
      {1, "1", kMsgValueNotAllowed, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " " + c.typed);
    ToColumn(c.column);
    const u8 before = c.field == 0 ? 0 : LayerByte(c.field);
    Enter(c.typed);
    EXPECT_EQ(g_Messages.current, c.message);
    if (c.field == 0) continue;
    const i32 now = c.field == kLayerDirectionField || c.field == kLayerRateField
                        ? static_cast<i8>(LayerByte(c.field))
                        : LayerByte(c.field);
    EXPECT_EQ(now, c.stored < 0 && c.message != 0 ? before : c.stored);
  }
  // The SizeCy count shows the cycles.
  EXPECT_EQ(Cells(4, 51, 1), "2");
  // A shape of channels only: the attribute column takes nothing.
  ToColumn(3);
  Enter("60");
  EXPECT_EQ(LayerByte(kLayerCodeField), 20);
  // Typing 0 in the shape column deletes the layer, and with it the shape.
  ToColumn(2);
  Enter("0");
  EXPECT_FALSE(EditorHasShapes());
  EXPECT_EQ(Cells(0, 30, 9), "No Shapes");
}

// Wheel 3 on the shape column walks the fitting shapes, never past either end.
TEST_F(ShapeScreensTest, TheShapeColumnWheelStaysWithinTheFittingShapes) {
  SineOnChannels();
  Open(kShapeEditorScreen);
  ToColumn(2);
  const u32 count = CountMatchingShapes(0x01, 0);
  ASSERT_GT(count, 1u);
  TurnWheel3(-64);
  EXPECT_EQ(ShapeEditorState.pickPosition, 0);
  for (u32 i = 0; i <= count + 2; ++i) TurnWheel3(16);
  EXPECT_EQ(ShapeEditorState.pickPosition, static_cast<i16>(count));
  EXPECT_FALSE(IsCommandLineEmpty());
  TurnWheel3(-16);
  EXPECT_EQ(ShapeEditorState.pickPosition, static_cast<i16>(count - 1));
}

// X1 and X2 page the shape pick list by 30: X2 from the first page goes to the last one.
TEST_F(ShapeScreensTest, TheShapePickListPagesByThirty) {
  for (u16 n = 0; n < 40; ++n) AddUserShape(static_cast<u16>(2000 + 10 * n));
  SineOnChannels();
  Open(kShapeEditorScreen);
  ToColumn(2);
  const u32 count = CountMatchingShapes(0x01, 0);
  ASSERT_GE(count, 40u);
  TapKey(kKeyPopupBack);
  EXPECT_EQ(ShapeEditorState.pickFirst, static_cast<i16>((count - 1) / 30 * 30));
  TapKey(kKeyPopupForward);
  EXPECT_EQ(ShapeEditorState.pickFirst, 0);
  TapKey(kKeyPopupForward);
  EXPECT_EQ(ShapeEditorState.pickFirst, 30);
  TapKey(kKeyPopupBack);
  EXPECT_EQ(ShapeEditorState.pickFirst, 0);
}

// The items of the current shape: MOVE at either end changes nothing, DISABLED marks one.
TEST_F(ShapeScreensTest, TheItemChoicesActOnTheCurrentShape) {
  SineOnChannels();
  Open(kShapeEditorScreen);
  TapKey("MENU");
  ASSERT_EQ(ShapeEditorState.view, 1);
  TapKey(kKeyLeft);  // from the edit mode row back to it: wraps over the timing row
  TapKey(kKeyRight);
  ASSERT_EQ(ShapeEditorState.settingsRow, 0);
  Enter("1");
  ASSERT_EQ(ShapeEditorState.editMode, 1);
  TapKey("MENU");
  ASSERT_EQ(ShapeEditorState.view, 0);
  EXPECT_EQ(Cells(3, 43, 1), "4");
  EXPECT_EQ(Cells(4, 25, 4), " c1 ");
  const auto items = [] {
    std::vector<u16> out;
    const u32 shape = CurrentShapeItems();
    for (u32 i = 0; i < Mem16(shape); ++i) out.push_back(Mem16(shape + 2 + 2 * i));
    return out;
  };
  const std::vector<u16> start = items();
  Enter("2");  // MOVE -1 on the first item
  EXPECT_EQ(items(), start);
  for (int i = 0; i < 3; ++i) TapKey(kKeyRight);
  ASSERT_EQ(ShapeEditorState.itemColumn, 3);
  Enter("3");  // MOVE +1 on the last item
  EXPECT_EQ(items(), start);
  Enter("2");
  EXPECT_EQ(items(), (std::vector<u16>{start[0], start[1], start[3], start[2]}));
  EXPECT_EQ(ShapeEditorState.itemColumn, 2);
  Enter("1");
  EXPECT_NE(items()[2] & 0x4000, 0);
  EXPECT_EQ(Cells(4, 37, 3), "-c4");
  Enter("9");
  EXPECT_EQ(g_Messages.current, kMsgValueNotAllowed);
  Enter("4");
  Enter("999");
  EXPECT_EQ(g_Messages.current, kMsgInvalidChannel);
  EXPECT_EQ(items().size(), 4u);
}

// ---- the playback shapes ----

// The Editor's row: pausing its element freezes the channels, play moves them again, and
// Call to Editor is not the Editor's own.
TEST_F(ShapeScreensTest, PausingAnElementFreezesItsChannelsAndPlayResumesThem) {
  // The panel's GM fader is up when the console asks for the panel's state.
  g_PanelSide.analog[kAnalogGm].store(255);
  AdvanceTicks(20);
  TapKeys("CHANNEL 1 THRU 4 @ 5 0 ENTER");
  SineOnChannels();
  Open(kPlaybackShapesScreen);
  EXPECT_EQ(Cells(33, 0, 2), "Ed");
  EXPECT_EQ(Cells(33, 3, 9), " 1 Play  ");
  TapKey(kKeyUp);  // from master 1 up to the Editor
  Enter("3");
  EXPECT_EQ(g_Messages.current, kMsgValueNotAllowed);
  AdvanceTicks(100);  // the level has faded in: what moves now is the shape
  EXPECT_FALSE(AllSame(Levels(10)));
  TapKey(kKeyRight);
  TapKey("ENTER");
  EXPECT_EQ(Cells(4, 36, 4), "Sine");
  EXPECT_EQ(Cells(4, 49, 6), "Dimmer");
  EXPECT_EQ(Cells(4, 66, 4), "Play");
  Enter("2");
  EXPECT_EQ(Cells(4, 66, 5), "Pause");
  Levels(1);
  EXPECT_TRUE(AllSame(Levels(10)));
  Enter("1");
  EXPECT_FALSE(AllSame(Levels(10)));
  TapKey("EXIT");  // leaves the element mode only
  EXPECT_EQ(CurrentScreen(), kPlaybackShapesScreen);
  // Stop on the Editor's state field holds the levels too.
  TapKey(kKeyLeft);
  Enter("0");
  EXPECT_EQ(Cells(33, 6, 4), "Stop");
  Levels(1);
  EXPECT_TRUE(AllSame(Levels(10)));
}

// With 24 masters: up from master 1 goes to the Editor, then X, then master 24; left and
// right only switch the field.
TEST_F(ShapeScreensTest, TheArrowsWalkThePlaybacksInTheirOrder) {
  Open(kPlaybackShapesScreen);
  const auto cursorRow = [] {
    for (u32 row = 4; row <= 33; ++row) {
      const u8 a = ScreenAttr(1, row, 2);
      if (a == 0xE0 || a == 0xE7) return row;
    }
    return 0u;
  };
  EXPECT_EQ(cursorRow(), 4u);
  struct Step {
    u8 key;
    u32 row;
  };
  for (const Step step : {Step{kKeyUp, 33}, Step{kKeyUp, 31}, Step{kKeyUp, 27}, Step{kKeyDown, 31},
                          Step{kKeyDown, 33}, Step{kKeyDown, 4}, Step{kKeyRight, 4}, Step{kKeyRight, 4}}) {
    TapKey(step.key);
    EXPECT_EQ(cursorRow(), step.row);
  }
}

TEST_F(ShapeScreensTest, ACueListMasterListsTheOutCuesShapesBeforeTheInCues) {
  ShapeOnChannels("Sine", 1, 2);
  ASSERT_TRUE(StoreCue(10, BuildEditorLevelImage(kRecordCue, 0), 0));
  ClearEditor(1);
  RunUntilIdle();
  ShapeOnChannels("Cosine", 3, 4);
  ASSERT_TRUE(StoreCue(20, BuildEditorLevelImage(kRecordCue, 0), 0));
  ClearEditor(1);
  TapKeys("C C");
  ASSERT_TRUE(AssignMasterCueList(0, 10, 20));
  PostInput(static_cast<u16>(kFaderEventBase + 0), 255);
  RunUntilIdle();
  AdvanceTicks(100);
  const u32 player = MasterOffset(0) + kMasterPlayerField;
  ASSERT_EQ(Mem16(player + kPlayerOutCueField), 10);
  ASSERT_EQ(Mem16(player + kPlayerInCueField), 20);
  Open(kPlaybackShapesScreen);
  EXPECT_EQ(Cells(4, 0, 5), "01  2");
  TapKey(kKeyRight);
  TapKey("ENTER");
  EXPECT_EQ(Cells(4, 36, 4), "Sine");
  EXPECT_EQ(Cells(5, 36, 6), "Cosine");
  // Call to Editor takes the master's stored shapes into the Editor.
  TapKey("EXIT");
  TapKey(kKeyLeft);
  Enter("3");
  EXPECT_TRUE(EditorHasShapes());
}

TEST_F(ShapeScreensTest, AnEffectMasterListsItsBackgroundCuesShapesBeforeItsStepsShapes) {
  ShapeOnChannels("Sine", 1, 2);
  ASSERT_TRUE(StoreCue(10, BuildEditorLevelImage(kRecordCue, 0), 0));
  ClearEditor(1);
  RunUntilIdle();
  ShapeOnChannels("Cosine", 3, 4);
  ASSERT_TRUE(StoreCue(20, BuildEditorLevelImage(kRecordCue, 0), 0));
  ClearEditor(1);
  TapKeys("C C");
  constexpr u16 kEffect = 10;
  ASSERT_TRUE(StoreEffect(kEffect, 2));
  SetEffectModeBits(kEffect, 0xFFFF, kEffectOnCues);
  SetEffectStepTime(kEffect, 600);
  SetEffectCueWord(kEffect, 10);
  ASSERT_TRUE(SetEffectStep(kEffect, 0, 20));
  ASSERT_TRUE(SetEffectStep(kEffect, 1, 20));
  ASSERT_TRUE(AssignMasterEffect(0, kAssignEffectLevel, kEffect));
  PostInput(static_cast<u16>(kFaderEventBase + 0), 255);
  RunUntilIdle();
  GoEffectMaster(0, 255);
  AdvanceTicks(40);
  Open(kPlaybackShapesScreen);
  TapKey(kKeyRight);
  TapKey("ENTER");
  EXPECT_EQ(Cells(4, 36, 4), "Sine");
  EXPECT_EQ(Cells(5, 36, 6), "Cosine");
}

// ---- the shape ListWindow ----

// The strip stays within the shape of its layer, edits the layer's fields and closes once
// the Editor has no layer left.
TEST_F(ShapeScreensTest, TheShapeStripEditsTheLayerUnderEditWithinItsShape) {
  SetScreen(0, 0);
  RunUntilIdle();
  ShapeOnChannels("Sine", 1, 2);
  TapKeys("CHANNEL 3 THRU 4 SHAPE ENTER");
  TypePcText(std::to_string(test::BuiltinShapeNumber("Cosine") / 10).c_str());
  TapKey("OPTIONS");
  ASSERT_EQ(ListWindow.kind, kListShapes);
  ASSERT_EQ(ListWindow.state, kListWindowActive);
  ASSERT_EQ(GetCurrentEditorLayer(), 1);
  EXPECT_EQ(Cells(1, 0, 10), "SS Palette");
  EXPECT_EQ(Cells(2, 0, 9), "\x10" "1 Cosine");
  EXPECT_EQ(ScreenAttr(1, 2, 40), 0xE0);
  // Up on the first layer of its shape and down onto another shape's first layer stay.
  TapKey(kKeyUp);
  EXPECT_EQ(GetCurrentEditorLayer(), 1);
  TapKey(kKeyDown);
  EXPECT_EQ(GetCurrentEditorLayer(), 1);
  // Column 7, the size: a typed value goes to the strip's layer.
  for (int i = 0; i < 6; ++i) TapKey(kKeyRight);
  ASSERT_EQ(ShapeEditorState.column, 7);
  Enter("40");
  EXPECT_EQ(LayerByte(kLayerSizeField), 40);
  EXPECT_EQ(Cells(2, 34, 2), "40");
  // Column 2, 0 deletes the layer; the last one gone, the strip closes.
  for (int i = 0; i < 5; ++i) TapKey(kKeyLeft);
  ASSERT_EQ(ShapeEditorState.column, 2);
  Enter("0");
  EXPECT_EQ(LastEditorLayerIndex(), 0);
  EXPECT_EQ(Cells(2, 3, 4), "Sine");
  Enter("0");
  EXPECT_FALSE(EditorHasShapes());
  EXPECT_EQ(ListWindow.state, kListWindowClosed);
}

}  // namespace
}  // namespace zn
