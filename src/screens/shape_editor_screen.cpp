#include "screens/shape_editor_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/arena.h"
#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "core/ui_calls.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"
#include "engine/editor_shapes.h"
#include "engine/used_channels.h"
#include "screens/command_calls.h"
#include "screens/screen_services.h"
#include "screens/shape_rows.h"
#include "ui/beeper.h"
#include "ui/command_calls.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

ShapeEditorStateRecord ShapeEditorState;

namespace {

ShapeEditorStateRecord& S = ShapeEditorState;

constexpr u8 kScreen = kMainTextScreen;
constexpr u16 kLayerUpdateEvent = 0x0c01;
constexpr u8 kHeaderAttr = 0x7F;
constexpr u8 kCursorAttr = 0xE0;
constexpr u8 kItemCursorAttr = 0xC0;
constexpr u8 kDisabledAttr = 0xC7;
constexpr u8 kChosenAttr = 0xCE;
constexpr u32 kFirstLayerRow = 4;
constexpr u32 kLayerRows = 30;
constexpr u32 kItemsPerRow = kShapeTargetsPerRow;
constexpr u32 kItemRows = 30;
constexpr u16 kFirstUserShape = 1000;
constexpr u16 kLastUserShape = 9990;
constexpr i32 kCoarseCounts = 16;
constexpr i16 kPickPage = 30;
constexpr u8 kPartByHand = 0x80;
constexpr u8 kFilterAll = 0x3F;
constexpr u8 kFilterDimmer = 0x01;
constexpr u8 kPendingChannel = 1;
constexpr u8 kPendingFixture = 2;
constexpr u32 kSecondGame = 18;

// Screen column of each layer field with Games 1 and 3 (Games 2 and 4 sit 18 further).
constexpr u8 kFieldAt[15] = {0, 1, 3, 16, 23, 30, 33, 34, 38, 39, 44, 51, 54, 57, 58};

u8 FieldColumn(i16 column) {
  if (column < 10) return kFieldAt[std::clamp<i16>(column, 0, 9)];
  const i32 g = (column - 10) / 5;
  return static_cast<u8>(kFieldAt[10 + (column - 10) % 5] + ((g & 1) != 0 ? kSecondGame : 0));
}

bool PartModeOn() { return (GetPartMode() & kPartByHand) != 0; }
i16 LastSettingsRow() { return PartModeOn() ? 3 : 1; }

u32 Layer() { return CurrentShapeLayers(); }
u8 LayerCode() { return Layer() == 0 ? 0 : Load8(Layer() + kLayerCodeField); }
bool IsMultiAttribute() { return LayerCode() >= kShapeCodePanTilt; }
u32 Items() { return CurrentShapeItems(); }
u32 ItemCount() { return Items() == 0 ? 0 : Load16(Items()); }
u32 ItemWord(u32 i) { return Items() + 2 + 2 * i; }
bool ShapeHasFixtures() { return IsShapeTargetEmpty(0) == 0; }
u8 ShapeFilterOfShape() { return ShapeHasFixtures() ? kFilterAll : kFilterDimmer; }
bool AttributeEditable() { return ShapeHasFixtures() && !IsMultiAttribute(); }

u8 Refuse(u16 message) {
  ShowMessage(message);
  return 2;
}

// ---- fitting shapes ----

u32 FittingRecord(u32 position) {
  const u32 table = kShapeTableOffset;
  if (TableHandle(table) == 0 || position == 0) return 0;
  const u8 filter = ShapeFilterOfShape();
  u32 seen = 0;
  for (u32 i = 0; i < TableCount(table); ++i) {
    const u32 record = RecordAt(table, i);
    if (ShapeFitsSelection(record, filter, 0) != 0 && ++seen == position) return record;
  }
  return 0;
}
u32 FittingCount() { return CountMatchingShapes(ShapeFilterOfShape(), 0); }

// The attribute pick list: the shape attribute names, "S-Xtra" included, in their order.
u32 AttributePosition(u8 code) { return ShapeAttributeIndex(code); }

// ---- layer fields ----

struct GameField {
  u32 slot;
  u32 part;  // 0 mode, 1 count, 2 parameter, 3 value sign, 4 value
  u8 mode;
};
GameField GameOf(i16 column) {
  const u32 g = static_cast<u32>(column - 10) / 5;
  const u32 slot = Layer() + kLayerGameField + g * kGameSlotSize;
  return {slot, static_cast<u32>(column - 10) % 5, Load8(slot)};
}

i8 Signed(u32 field) { return static_cast<i8>(Load8(field)); }
void StoreSigned(u32 field, i32 v) { Store8(field, static_cast<u8>(static_cast<i8>(v))); }

// A sign choice: 0 negative (a zero becomes -1), 1 positive.
void ApplySign(u32 field, u32 n) {
  const i32 magnitude = std::abs(static_cast<i32>(Signed(field)));
  if (n == 0) StoreSigned(field, magnitude == 0 ? -1 : -magnitude);
  if (n == 1) StoreSigned(field, magnitude);
}
void ApplyMagnitude(u32 field, u32 n) {
  StoreSigned(field, Signed(field) < 0 ? -static_cast<i32>(n) : static_cast<i32>(n));
}

u8 Accept(u8 keepPhase) {
  ApplyShapeEdit(keepPhase);
  return 1;
}

// Column 0: the current shape's layers as user shape n.
u8 StoreCurrentShape(u8 code, i32 value) {
  if (code == 1 || value < kFirstUserShape || value > kLastUserShape || value % 10 != 0 ||
      ShapeExists(static_cast<u16>(value))) {
    return Refuse(kMsgValueNotAllowed);
  }
  const u32 items = Items();
  if (items == 0 || Load16(items) == 0) return 1;
  const u16 number = static_cast<u16>(value);
  // The Editor's table lies outside the heap, so the new block can be filled from it.
  if (!AddShape(number, ArenaPtr(items + 2 + 2u * Load16(items)))) return 2;
  char text[kShapeTextSize + 1] = {};
  char tenths[kFieldTextSize] = {};
  FormatTenths(tenths, sizeof tenths, number, false);
  FormatConsole(text, sizeof text, "User %s", tenths);
  std::memcpy(ArenaPtr(FindShapeRecord(number) + kShapeTextField), text, kShapeTextSize);
  StartBeeps(1);
  return 1;
}

u8 EnterGameValue(i16 column, u32 n) {
  const GameField f = GameOf(column);
  const bool multi = IsMultiAttribute();
  switch (f.part) {
    case 0:
      if (n >= (multi ? 6u : 5u)) return Refuse(kMsgValueNotAllowed);
      Store8(f.slot, static_cast<u8>(n));
      return Accept(0);
    case 1:
      if (f.mode == kSlotSizeIt || f.mode == kSlotRateIt) {
        if (n > 32) return Refuse(kMsgValueNotAllowed);
        Store8(f.slot + 3, static_cast<u8>(n));
      } else if (f.mode == kSlotSizeCy || f.mode == kSlotRateCy) {
        if (n < 2 || n > 32) return Refuse(kMsgValueNotAllowed);
        Store8(f.slot + 3, static_cast<u8>(n - 2));
      } else {
        return 1;
      }
      return Accept(0);
    case 2: {
      if (f.mode == kSlotNone) return 1;
      const u32 limit = f.mode == kSlotForm ? (LayerCode() == kShapeCodePanTilt ? 2u : 3u) : 5u;
      if (n >= limit) return Refuse(kMsgValueNotAllowed);
      Store8(f.slot + 1, static_cast<u8>(n));
      return Accept(f.mode == kSlotForm ? 1 : 0);
    }
    case 3:
      if (n > 1) return Refuse(kMsgValueNotAllowed);
      ApplySign(f.slot + 2, n);
      return Accept(f.mode == kSlotForm ? 1 : 0);
    default:
      if (n > 100) return Refuse(kMsgValueNotAllowed);
      ApplyMagnitude(f.slot + 2, n);
      return Accept(f.mode == kSlotForm ? 1 : 0);
  }
}

// ---- items ----

u8 EnterItemChoice(u8 code, i32 value) {
  const u32 index = static_cast<u32>(S.itemRow) * kItemsPerRow + static_cast<u32>(S.itemColumn);
  const u32 count = ItemCount();
  const u32 n = value < 0 ? 0 : static_cast<u32>(value / 10);
  const u8 pending = S.pending;
  S.pending = 0;
  if (pending == kPendingChannel) {
    if (code == 1 || IsUsedChannel(n) == 0) return Refuse(kMsgInvalidChannel);
    InsertShapeItem(static_cast<u16>(index), static_cast<u16>((n - 1) | kShapeTargetChannel));
    return 1;
  }
  if (pending == kPendingFixture) {
    if (code == 1 || n < 1 || n > FixturePatchInfo.fixtureCount) return Refuse(kMsgInvalidFixture);
    InsertShapeItem(static_cast<u16>(index), static_cast<u16>(n - 1));
    return 1;
  }
  if (index >= count) return 1;
  if (code == 1 || n >= 7) return Refuse(kMsgValueNotAllowed);
  const u32 word = ItemWord(index);
  const u16 target = Load16(word);
  switch (n) {
    case 0:
      Store16(word, static_cast<u16>(target & ~kShapeTargetOff));
      break;
    case 1:
      Store16(word, static_cast<u16>(target | kShapeTargetOff));
      break;
    case 2:
    case 3: {
      const bool back = n == 2;
      if (back ? index == 0 : index + 1 >= count) return 1;
      const u32 other = ItemWord(back ? index - 1 : index + 1);
      Store16(word, Load16(other));
      Store16(other, target);
      const i32 moved = static_cast<i32>(index) + (back ? -1 : 1);
      S.itemRow = static_cast<i16>(moved / static_cast<i32>(kItemsPerRow));
      S.itemColumn = static_cast<i16>(moved % static_cast<i32>(kItemsPerRow));
      break;
    }
    case 4:
    case 5:
      S.pending = n == 4 ? kPendingChannel : kPendingFixture;
      return 2;
    default:
      RemoveShapeItem(static_cast<u16>(index));
      return 1;
  }
  return Accept(0);
}

u8 EnterSetting(u8 code, i32 value) {
  const u32 n = value < 0 ? 0 : static_cast<u32>(value / 10);
  if (code == 1) return Refuse(kMsgValueNotAllowed);
  switch (S.settingsRow) {
    case 0:
      if (n > 1) return Refuse(kMsgValueNotAllowed);
      S.editMode = static_cast<u8>(n);
      return 1;
    case 1:
      if (n > (PartModeOn() ? 6u : 7u)) return Refuse(kMsgValueNotAllowed);
      SetEditorParts(static_cast<u8>(n));
      return 1;
    case 2:
      if (n > 9) return Refuse(kMsgValueNotAllowed);
      Store16(EditorShapePart(), static_cast<u16>(n));
      return Accept(0);
    default:
      if (n > 2) return Refuse(kMsgValueNotAllowed);
      Store16(EditorShapeControl(), static_cast<u16>(n + 1));
      return Accept(0);
  }
}

// ---- the wheel and the step keys ----

// The range and value of a wheel field; no range when the field takes no wheel.
struct WheelField {
  bool takes = false;
  bool coarse = true;
  i32 low = 0;
  i32 high = 0;
  i32 value = 0;
};

WheelField WheelFieldOf(i16 column) {
  WheelField w;
  const u32 layer = Layer();
  if (layer == 0 || column < 1) return w;
  w.takes = true;
  switch (column) {
    case 1:
      return {true, true, 0, LastEditorLayerIndex(), GetCurrentEditorLayer()};
    case 2:
      return {true, true, 0, static_cast<i32>(FittingCount()), std::clamp<i32>(S.pickPosition, 0, FittingCount())};
    case 3:
      if (!AttributeEditable()) return {};
      return {true, true, 0, static_cast<i32>(kShapeAttributeNameCount) - 1,
              static_cast<i32>(AttributePosition(LayerCode()))};
    case 4:
      return {true, true, 0, 10, Load8(layer + kLayerTypeField)};
    case 5:
      return {true, true, 0, 32, Load8(layer + kLayerGroupField)};
    case 6:
    case 7:
      return {true, false, 0, 100, Load8(layer + kLayerSizeField)};
    case 8:
    case 9:
      return {true, false, -100, 100, Signed(layer + kLayerRateField)};
    default:
      break;
  }
  const GameField f = GameOf(column);
  switch (f.part) {
    case 0:
      return {true, true, 0, 5, f.mode};
    case 1:
      if (f.mode == kSlotSizeIt || f.mode == kSlotRateIt) return {true, true, 0, 32, Load8(f.slot + 3)};
      if (f.mode == kSlotSizeCy || f.mode == kSlotRateCy) return {true, true, 0, 30, Load8(f.slot + 3)};
      return {};
    case 2:
      if (f.mode == kSlotNone) return {};
      return {true, true, 0, f.mode == kSlotForm ? (LayerCode() == kShapeCodePanTilt ? 1 : 2) : 4,
              Load8(f.slot + 1)};
    default:
      if (f.mode == kSlotNone) return {};
      return {true, false, -100, 100, Signed(f.slot + 2)};
  }
}

// Writes a wheel value into its field.
void SetWheelValue(i16 column, i32 v) {
  const u32 layer = Layer();
  switch (column) {
    case 1:
      SetCurrentEditorLayer(static_cast<i16>(v));
      return;
    case 2: {
      S.pickPosition = static_cast<i16>(v);
      const u32 record = FittingRecord(static_cast<u32>(v));
      ResetCommandLine();
      AppendNumberTokens(record == 0 ? 0 : RecordKey(record), 0);
      return;
    }
    case 3:
      Store8(layer + kLayerCodeField, ShapeAttributeCode(static_cast<u32>(v)));
      return ApplyShapeEdit(0);
    case 4:
      Store8(layer + kLayerTypeField, static_cast<u8>(v));
      return ApplyShapeEdit(0);
    case 5:
      Store8(layer + kLayerGroupField, static_cast<u8>(v));
      return ApplyShapeEdit(0);
    case 6:
    case 7:
      Store8(layer + kLayerSizeField, static_cast<u8>(v));
      return ApplyShapeEdit(1);
    case 8:
    case 9:
      StoreSigned(layer + kLayerRateField, v);
      return ApplyShapeEdit(0);
    default:
      break;
  }
  const GameField f = GameOf(column);
  static constexpr u32 kByte[5] = {0, 3, 1, 2, 2};
  if (f.part == 3 || f.part == 4) {
    StoreSigned(f.slot + 2, v);
  } else {
    Store8(f.slot + kByte[f.part], static_cast<u8>(v));
  }
  ApplyShapeEdit(f.mode == kSlotForm && f.part >= 2 ? 1 : 0);
}

// Moves a wheel field by whole steps: a change clicks, a limit gives feedback mark 2.
void StepWheelField(i16 column, i32 steps) {
  const WheelField w = WheelFieldOf(column);
  if (!w.takes || steps == 0) return;
  const i32 to = std::clamp(w.value + steps, w.low, w.high);
  if (to != w.value) SetWheelValue(column, to);
  StartFeedbackMark(to != w.value + steps ? 2 : 1);
  PostEventSet(UpdateQueue, kLayerUpdateEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

// On the shape editor only its layer rows take the wheel; the shape ListWindow always does.
bool TakesWheel() {
  const bool rows = CurrentScreen() != kShapeEditorScreen || (S.view == 0 && S.editMode == 0);
  return rows && S.column >= 1 && EditorHasShapes();
}

void StepKey(u8 value, i32 direction) {
  if (!Pressed(value) || !TakesWheel()) return;
  const i16 column = S.column;
  const u32 layer = Layer();
  S.wheelRest = 0;
  if (column == 6 || column == 7) {
    const i8 base = Signed(layer + kLayerDirectionField);
    const i32 to = std::clamp<i32>(base + direction, -1, 1);
    if (to != base) {
      StoreSigned(layer + kLayerDirectionField, to);
      ApplyShapeEdit(1);
    }
  } else if (column == 8 || column == 9 || (column >= 10 && GameOf(column).part >= 3)) {
    const bool game = column >= 10;
    if (game && GameOf(column).mode == kSlotNone) return;
    const u32 field = game ? GameOf(column).slot + 2 : layer + kLayerRateField;
    const i8 v = Signed(field);
    // A zero stays zero; otherwise the sign follows the key.
    if (v != 0 && (v > 0) != (direction > 0)) {
      StoreSigned(field, -v);
      ApplyShapeEdit(game && GameOf(column).mode == kSlotForm ? 1 : 0);
    }
  } else {
    StepWheelField(column, direction);
  }
  PostEventSet(UpdateQueue, kLayerUpdateEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

// ---- keys ----

void Finish(u8 applied) {
  if (applied < 2) {
    S.pending = 0;
    S.pickFirst = 0;
  }
  FinishCommand();
  NormaliseShapeEditorCursor();
  PostEventSet(UpdateQueue, kLayerUpdateEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

i16 WrapValue(i32 v, i32 count) {
  if (count <= 0) return 0;
  if (v < 0) return static_cast<i16>(count - 1);
  return static_cast<i16>(v >= count ? 0 : v);
}

i32 LastItemRow() { return ItemCount() == 0 ? 0 : static_cast<i32>((ItemCount() - 1) / kItemsPerRow); }
i32 LastItemColumnOf(i32 row) {
  const i32 count = static_cast<i32>(ItemCount());
  return std::clamp<i32>(count - row * static_cast<i32>(kItemsPerRow), 1, kItemsPerRow) - 1;
}

bool OnItems() { return S.view == 0 && S.editMode == 1 && S.itemColumn >= 0; }

void StepLayer(i32 step) {
  const i32 layers = LastEditorLayerIndex() + 1;
  SetCurrentEditorLayer(WrapValue(GetCurrentEditorLayer() + step, layers));
}

void ToggleView() { S.view = S.view == 0 ? 1 : 0; }

template <typename Move>
void ArrowKey(u8 value, Move move) {
  if (!Pressed(value)) return;
  const u8 applied = ApplyShapeEditorNumber();
  if (applied < 2) move();
  Finish(applied);
}

void UpKey(u8 value) {
  ArrowKey(value, [] {
    if (S.view != 0) return;
    if (OnItems()) {
      S.itemRow = WrapValue(S.itemRow - 1, LastItemRow() + 1);
    } else {
      StepLayer(-1);
    }
  });
}

void DownKey(u8 value) {
  ArrowKey(value, [] {
    if (S.view != 0) return ToggleView();
    if (OnItems()) {
      S.itemRow = WrapValue(S.itemRow + 1, LastItemRow() + 1);
    } else {
      StepLayer(1);
    }
  });
}

void LeftKey(u8 value) {
  ArrowKey(value, [] {
    if (S.view != 0) {
      S.settingsRow = WrapValue(S.settingsRow - 1, LastSettingsRow() + 1);
    } else if (S.editMode == 0) {
      S.column = WrapValue(S.column - 1, kShapeEditorColumns);
    } else {
      S.itemColumn = S.itemColumn < 0 ? static_cast<i16>(LastItemColumnOf(S.itemRow))
                                      : static_cast<i16>(S.itemColumn - 1);
    }
  });
}

void RightKey(u8 value) {
  ArrowKey(value, [] {
    if (S.view != 0) {
      S.settingsRow = WrapValue(S.settingsRow + 1, LastSettingsRow() + 1);
    } else if (S.editMode == 0) {
      S.column = WrapValue(S.column + 1, kShapeEditorColumns);
    } else {
      S.itemColumn = S.itemColumn >= LastItemColumnOf(S.itemRow) ? static_cast<i16>(-1)
                                                                 : static_cast<i16>(S.itemColumn + 1);
    }
  });
}

void EnterKeyOfEditor(u8 value) {
  if (ScreenEnterKey(value) == 0) return;
  Finish(ApplyShapeEditorNumber());
}

void MenuKey(u8 value) {
  if (SecondPress(value)) return SetScreen(kMainMenuScreen, 0);
  ArrowKey(value, [] { ToggleView(); });
}

void PageKey(u8 value, bool forward) {
  if (!Pressed(value) || OptionPopupOpen() != 0) return;
  if (S.view == 0 && S.editMode == 0 && S.column == 2) {
    const i32 count = static_cast<i32>(FittingCount());
    i32 first = S.pickFirst;
    if (forward) {
      first += kPickPage;
      if (first >= count) first = 0;
    } else if (first == 0) {
      first = count == 0 ? 0 : (count - 1) / kPickPage * kPickPage;
    } else {
      first = std::max(0, first - kPickPage);
    }
    S.pickFirst = static_cast<i16>(first);
  }
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}
void X1Key(u8 value) { PageKey(value, true); }
void X2Key(u8 value) { PageKey(value, false); }

void MouseHook() {
  if ((g_Mouse.buttons & 1) == 0) return;
  const u8 applied = ApplyShapeEditorNumber();
  if (applied >= 2 || ClickPickList() != 0) return;
  const u8 row = g_Mouse.row;
  const u8 column = g_Mouse.column;
  if (row == 1 || row == 2) {
    S.view = 1;
    S.settingsRow = column < 12 ? 0 : column < 16 ? 1 : column < 21 ? 2 : 3;
  } else if (row >= kFirstLayerRow && row < kFirstLayerRow + kLayerRows && EditorHasShapes()) {
    S.view = 0;
    const i32 layer = std::min<i32>(S.firstRow + row - static_cast<i32>(kFirstLayerRow), LastEditorLayerIndex());
    SetCurrentEditorLayer(static_cast<i16>(layer));
    if (S.editMode == 0) {
      S.column = ShapeEditorColumnAt(column);
    } else if (column < 23) {
      S.itemColumn = -1;
    } else {
      S.itemRow = static_cast<i16>(row - kFirstLayerRow);
      S.itemColumn = column <= 24 ? 0 : column <= 78 ? static_cast<i16>((column - 25) / 6) : 8;
    }
  }
  Finish(applied);
}

void WheelHook(i16 turns) { ShapeEditorWheel(turns); }

// ---- drawing ----

void PutAt(u32 row, u32 column, const char* text) {
  if (column < kTextColumns) PutTextField(kScreen, TextCell(row, column), text, kTextColumns - column);
}

void DrawSettings() {
  FillRows(kScreen, kAttrPlane, TextCell(1, 0), 1, kHeaderAttr, kTextColumns);
  PutAt(1, 0, "Edit");
  const bool parts = PartModeOn();
  PutAt(1, 12, parts ? "Tim Part Control" : "Tim");
  PutAt(2, 0, S.editMode == 0 ? "Shapes" : "Selections");
  const u8 mode = GetPartMode() & 0x7F;
  if (parts) {
    static constexpr const char* kControls[3] = {"SzShp", "RtShp", "Shape"};
    const u16 control = Load16(EditorShapeControl());
    PrintAt(kScreen, TextCell(2, 12), "P   %u    %s", Load16(EditorShapePart()),
            control >= 1 && control <= 3 ? kControls[control - 1] : "");
  } else if (mode != 0) {
    PrintAt(kScreen, TextCell(2, 12), "T%u", mode);
  } else {
    PrintAt(kScreen, TextCell(2, 12), "T%u", Load16(kDefaultTimingOffset));
    FillRows(kScreen, kAttrPlane, TextCell(2, 12), 1, ShapeDimAttr(), 2);
  }
}

void DrawLayerRows() {
  const i16 last = LastEditorLayerIndex();
  const i16 current = GetCurrentEditorLayer();
  const u8 pair = S.column >= 20 ? 1 : 0;
  for (u32 r = 0; r < kLayerRows; ++r) {
    const i32 index = S.firstRow + static_cast<i32>(r);
    if (index > last) break;
    u8 first = 0;
    const u32 layer = GetEditorLayer(static_cast<i16>(index), &first);
    const u32 row = kFirstLayerRow + r;
    if (S.editMode == 0) {
      if (index == current) FillRows(kScreen, kAttrPlane, TextCell(row, 0), 1, kCursorAttr, kTextColumns);
      DrawShapeLayerRow(row, 0, layer, first != 0, static_cast<u32>(index), pair, kLayerRowFull);
    } else {
      if (index == current) {
        FillRows(kScreen, kAttrPlane, TextCell(row, 3), 1, S.itemColumn < 0 ? kItemCursorAttr : kCursorAttr, 20);
      }
      DrawShapeLayerRow(row, 0, layer, first != 0, static_cast<u32>(index), pair, kLayerRowAttribute);
    }
  }
}

void DrawItems() {
  FillRows(kScreen, kAttrPlane, TextCell(kFirstLayerRow, 0), kLayerRows, kHeaderAttr, 3);
  FillRows(kScreen, kAttrPlane, TextCell(kFirstLayerRow, 23), kLayerRows, kHeaderAttr, 1);
  const u32 count = ItemCount();
  PrintAt(kScreen, TextCell(3, 43), "%u", count);
  for (u32 i = 0; i < count && i < kItemRows * kItemsPerRow; ++i) DrawShapeTargetWord(kFirstLayerRow, i, Load16(ItemWord(i)));
}

void DrawItemPopup() {
  if (!OnItems()) return;
  const u32 index = static_cast<u32>(S.itemRow) * kItemsPerRow + static_cast<u32>(S.itemColumn);
  if (index >= ItemCount()) return;
  const u8 row = static_cast<u8>(kFirstLayerRow + S.itemRow);
  const u8 column = static_cast<u8>(25 + 6 * S.itemColumn);
  if (S.pending != 0) {
    DrawListBox(S.pending == kPendingChannel ? "------------- INSERT CH # " : "------------- INSERT FX # ",
                column, row, 13, 2, 4, nullptr, nullptr);
    return DrawNumberEntry(static_cast<u8>(column + 9), static_cast<u8>(row + 1), 4);
  }
  static constexpr i16 kIds[8] = {-1, 0, 10, 20, 30, 40, 50, 60};
  const bool off = (Load16(ItemWord(index)) & kShapeTargetOff) != 0;
  u8 greyed[8] = {static_cast<u8>(off ? 2 : 1), kDisabledAttr};
  u32 n = 2;
  if (index == 0) {
    greyed[n++] = 3;
    greyed[n++] = kDisabledAttr;
  }
  if (index + 1 >= ItemCount()) {
    greyed[n++] = 4;
    greyed[n++] = kDisabledAttr;
  }
  greyed[n] = 0xFF;
  DrawListBox("---------------- 0: ENABLED      1: DISABLED     2: MOVE -1      3: MOVE +1      "
              "4: INSERT CH #  5: INSERT FX #  6: DELETE      ",
              column, row, 16, 8, 4, greyed, kIds);
}

void DrawSettingsPopup() {
  static constexpr i16 kIds2[3] = {-1, 0, 10};
  static constexpr i16 kIds3[4] = {-1, 0, 10, 20};
  static constexpr i16 kTimingIds[10] = {-1, 0, 10, 20, 30, 40, 50, 60, -1, 70};
  switch (S.settingsRow) {
    case 0:
      return DrawListBox("--------------- 0: SHAPES      1: SELECTIONS ", 0, 2, 15, 3, 6, nullptr, kIds2);
    case 1: {
      u8 marks[6] = {0xFF};
      if (PartModeOn()) {
        marks[0] = static_cast<u8>(1 + (GetPartMode() & 0x7F));
        marks[1] = kChosenAttr;
        marks[2] = 9;
        marks[3] = kDisabledAttr;
        marks[4] = 0xFF;
      }
      return DrawListBox("------------- 0: TdEFAULT  1: T1        2: T2        3: T3        "
                         "4: T4        5: T5        6: T6       ------------- 7: TO PART  ",
                         12, 2, 13, 10, 2, marks, kTimingIds);
    }
    case 2:
      return DrawNumberEntry(16, 2, 2);
    default:
      return DrawListBox("---------- 0: SzShp  1: RtShp  2: Shape ", 21, 2, 10, 4, 5, nullptr, kIds3);
  }
}

void DrawStorePopup(u8 row) {
  constexpr u32 kWidth = 18;
  constexpr u32 kFree = 28;
  char rows[(2 + kFree) * kWidth + 1] = {};
  i16 ids[2 + kFree] = {-1, -1};
  std::memcpy(rows, "--------------------Store in Shape--", 2 * kWidth);
  const u32 free = FreeUserShapeRows(rows + 2 * kWidth, ids + 2, kFree, kWidth, 7, 4);
  DrawListBox(rows, 0, row, kWidth, static_cast<u8>(2 + free), 1, nullptr, ids);
}

void DrawShapePick(u8 row) {
  constexpr u32 kWidth = 19;
  constexpr u32 kShown = 30;
  char rows[(2 + kShown) * kWidth + 1] = {};
  i16 ids[2 + kShown] = {-1, 0};
  std::memcpy(rows, "------Shape--------", kWidth);
  std::memcpy(rows + kWidth, "-- 0: None --------", kWidth);
  u32 n = 0;
  const u8 filter = ShapeFilterOfShape();
  u32 seen = 0;
  for (u32 i = 0; i < TableCount(kShapeTableOffset) && n < kShown; ++i) {
    const u32 record = RecordAt(kShapeTableOffset, i);
    if (ShapeFitsSelection(record, filter, 0) == 0) continue;
    if (seen++ < static_cast<u32>(S.pickFirst)) continue;
    char number[kFieldTextSize] = {};
    FormatTenths(number, sizeof number, RecordKey(record), false);
    char text[kShapeTextSize + 1] = {};
    std::memcpy(text, ArenaPtr(record + kShapeTextField), kShapeTextSize);
    char line[40] = {};
    FormatConsole(line, sizeof line, "%s:%s", number, text);
    char* at = rows + (2 + n) * kWidth;
    std::memset(at, ' ', kWidth);
    std::memcpy(at, line, std::min<std::size_t>(std::strlen(line), kWidth));
    ids[2 + n] = static_cast<i16>(RecordKey(record) / 10 * 10);
    ++n;
  }
  DrawListBox(rows, 3, row, kWidth, static_cast<u8>(2 + n), 12, nullptr, ids);
}

void DrawAttributePick(u8 row) {
  struct Head {
    u8 from;  // first code of the family
    const char* text;
  };
  static constexpr Head kHeads[6] = {{0, "------------POS-------------"},   {20, "------------DIM-------------"},
                                     {40, "------------COL-------------"},  {60, "------------GOB-------------"},
                                     {80, "------------BEAM------------"},  {100, "------------XTRA------------"}};
  constexpr u32 kWidth = 28;
  constexpr u32 kAll = kShapeAttributeNameCount + 6;
  char all[kAll * kWidth] = {};
  i16 allIds[kAll] = {};
  bool missing[kAll] = {};
  u32 n = 0;
  u32 head = 0;
  u32 currentRow = 0;
  for (u32 a = 0; a < kShapeAttributeNameCount; ++a) {
    const u8 code = ShapeAttributeCode(a);
    while (head < 6 && code >= kHeads[head].from) {
      std::memcpy(all + n * kWidth, kHeads[head].text, kWidth);
      allIds[n++] = -1;
      ++head;
    }
    char line[kWidth + 1] = {};
    FormatConsole(line, sizeof line, "%3u: %s", code, ShapeAttributeName(a));
    std::memset(all + n * kWidth, ' ', kWidth);
    std::memcpy(all + n * kWidth, line, std::strlen(line));
    allIds[n] = static_cast<i16>(code * 10);
    missing[n] = IsAttributeMissing(code, 0) != 0;
    if (code == LayerCode()) currentRow = n;
    ++n;
  }
  // The window of rows that holds the current attribute.
  constexpr u32 kShown = 33;
  const u32 first = currentRow < kShown / 2 ? 0 : std::min(currentRow - kShown / 2, n - kShown);
  char rows[kShown * kWidth + 1] = {};
  i16 ids[kShown] = {};
  u8 marks[2 * kShown + 1] = {};
  u32 m = 0;
  for (u32 r = 0; r < kShown; ++r) {
    std::memcpy(rows + r * kWidth, all + (first + r) * kWidth, kWidth);
    ids[r] = missing[first + r] ? kPickDisabled : allIds[first + r];
    if (missing[first + r]) {
      marks[m++] = static_cast<u8>(r);
      marks[m++] = kDisabledAttr;
    }
  }
  marks[m] = 0xFF;
  DrawListBox(rows, 16, row, kWidth, kShown, 6, marks, ids);
}

}  // namespace

u8 EnterShapeValue() {
  i32 value = -1;
  const u8 code = ReadNumberToken(nullptr, &value);
  FinishCommand();
  if (code == 0) return 0;
  const i16 column = S.column;
  if (column == 0) return StoreCurrentShape(code, value);
  const u32 layer = Layer();
  if (layer == 0) return 1;
  const u32 n = value < 0 ? 0 : static_cast<u32>(value / 10);
  switch (column) {
    case 1:
      if (static_cast<i32>(n) > LastEditorLayerIndex()) return Refuse(kMsgValueNotAllowed);
      SetCurrentEditorLayer(static_cast<i16>(n));
      return 1;
    case 2: {
      if (n == 0) {
        DeleteShapeLayer();
        return 1;
      }
      const u16 number = static_cast<u16>(std::min<u32>(n * 10, 0xFFFE));
      const u32 record = FindShapeRecord(number);
      if (record == 0 || ShapeFitsSelection(record, ShapeFilterOfShape(), 0) == 0) {
        return Refuse(kMsgValueNotAllowed);
      }
      CopyShapeLayer(number, LayerCode());
      return 1;
    }
    case 3:
      if (!AttributeEditable()) return 2;
      if (n >= kShapeCodePanTilt || IsAttributeMissing(static_cast<u16>(n), 0) != 0) {
        return Refuse(kMsgValueNotAllowed);
      }
      Store8(layer + kLayerCodeField, static_cast<u8>(n));
      return Accept(0);
    case 4:
      if (n >= 11) return Refuse(kMsgValueNotAllowed);
      Store8(layer + kLayerTypeField, static_cast<u8>(n));
      return Accept(0);
    case 5:
      if (n > 32) return Refuse(kMsgValueNotAllowed);
      Store8(layer + kLayerGroupField, static_cast<u8>(n));
      return Accept(0);
    case 6:
      if (n > 2) return Refuse(kMsgValueNotAllowed);
      StoreSigned(layer + kLayerDirectionField, static_cast<i32>(n) - 1);
      return Accept(1);
    case 7:
      if (n > 100) return Refuse(kMsgValueNotAllowed);
      Store8(layer + kLayerSizeField, static_cast<u8>(n));
      return Accept(1);
    case 8:
      if (n > 1) return Refuse(kMsgValueNotAllowed);
      ApplySign(layer + kLayerRateField, n);
      return Accept(0);
    case 9:
      if (n > 100) return Refuse(kMsgValueNotAllowed);
      ApplyMagnitude(layer + kLayerRateField, n);
      return Accept(0);
    default:
      return EnterGameValue(column, n);
  }
}

u8 ApplyShapeEditorNumber() {
  if (S.view == 0 && S.editMode == 0) return EnterShapeValue();
  i32 value = -1;
  const u8 code = ReadNumberToken(nullptr, &value);
  FinishCommand();
  if (code == 0) return 0;
  if (S.view == 1) return EnterSetting(code, value);
  if (S.itemColumn < 0) return 1;
  return EnterItemChoice(code, value);
}

void NormaliseShapeEditorCursor() {
  if (!EditorHasShapes()) {
    S.view = 1;
    S.column = 0;
    S.itemColumn = 0;
    S.itemRow = 0;
  } else {
    i16 layer = GetCurrentEditorLayer();
    if (layer < 0 || layer > LastEditorLayerIndex()) {
      layer = std::clamp<i16>(layer, 0, LastEditorLayerIndex());
      SetCurrentEditorLayer(layer);
    }
    S.layer = layer;
    if (S.firstRow > layer) S.firstRow = layer;
    if (layer >= S.firstRow + static_cast<i16>(kLayerRows)) S.firstRow = static_cast<i16>(layer - kLayerRows + 1);
    if (S.firstRow < 0) S.firstRow = 0;
    S.column = std::clamp<i16>(S.column, 0, kShapeEditorColumns - 1);
    S.itemRow = static_cast<i16>(std::clamp<i32>(S.itemRow, 0, LastItemRow()));
    S.itemColumn = static_cast<i16>(std::clamp<i32>(S.itemColumn, -1, LastItemColumnOf(S.itemRow)));
  }
  S.settingsRow = std::clamp<i16>(S.settingsRow, 0, LastSettingsRow());
  S.pickPosition = static_cast<i16>(std::clamp<i32>(S.pickPosition, 0, static_cast<i32>(FittingCount())));
}

i16 ShapeEditorColumnAt(u8 mouseColumn) {
  const i16 pair = S.column >= 20 ? 10 : 0;
  i16 best = 0;
  for (i16 c = 0; c < 20; ++c) {
    const i16 column = c < 10 ? c : static_cast<i16>(c + pair);
    if (FieldColumn(column) <= mouseColumn) best = column;
  }
  return best;
}

void ShapeEditorPopups(u8 row) {
  if (!EditorHasShapes()) return;
  const i16 column = S.column;
  const u8 at = FieldColumn(column);
  switch (column) {
    case 0:
      return DrawStorePopup(row);
    case 2:
      return DrawShapePick(row);
    case 3:
      if (AttributeEditable()) DrawAttributePick(row);
      return;
    case 4: {
      static constexpr i16 kIds[12] = {-1, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
      return DrawListBox("------------  0: Free0    1: Free1    2: Free2    3: Free3    4: Free4    "
                         "5: Free5    6: Free6    7: Free7    8: Free8    9: Chase0  10: Chase1 ",
                         at, row, 12, 12, 6, nullptr, kIds);
    }
    case 6: {
      static constexpr i16 kIds[4] = {-1, 0, 10, 20};
      return DrawListBox("------ 0: \x02  1: \x03  2: \x01 ", at, row, 6, 4, 1, nullptr, kIds);
    }
    case 8: {
      static constexpr i16 kIds[3] = {-1, 0, 10};
      return DrawListBox("------ 0: -  1: + ", at, row, 6, 3, 1, nullptr, kIds);
    }
    default:
      break;
  }
  if (column < 10) return DrawNumberEntry(at, row, column == 1 ? 2 : 3);
  const GameField f = GameOf(column);
  static constexpr i16 kIds[7] = {-1, 0, 10, 20, 30, 40, 50};
  switch (f.part) {
    case 0: {
      u8 marks[3] = {0xFF};
      if (!IsMultiAttribute()) {
        marks[0] = 6;
        marks[1] = kDisabledAttr;
        marks[2] = 0xFF;
      }
      return DrawListBox("----------- 0: None    1: SizeIt  2: RateIt  3: SizeCy  4: RateCy  5: Form   ",
                         at, row, 11, 7, 6, marks, kIds);
    }
    case 2:
      if (f.mode == kSlotNone) return;
      if (f.mode != kSlotForm) {
        return DrawListBox("-------- 0: Lin  1: Fn1  2: Fn2  3: Sin  4: Rnd ", at, row, 8, 6, 3, nullptr, kIds);
      }
      if (LayerCode() == kShapeCodePanTilt) return DrawListBox("-------- 0: Pan  1: Til ", at, row, 8, 3, 3, nullptr, kIds);
      return DrawListBox("-------- 0: CBR  1: MMG  2: YAB ", at, row, 8, 4, 3, nullptr, kIds);
    case 3:
      return DrawListBox("------ 0: -  1: + ", at, row, 6, 3, 1, nullptr, kIds);
    default:
      return DrawNumberEntry(at, row, f.part == 1 ? 2 : 3);
  }
}

void InitShapeEditorScreen(i16 parameter) {
  KeyHandlerTable[kKeyUp] = UpKey;
  KeyHandlerTable[kKeyDown] = DownKey;
  KeyHandlerTable[kKeyLeft] = LeftKey;
  KeyHandlerTable[kKeyRight] = RightKey;
  KeyHandlerTable[kKeyEnter] = EnterKeyOfEditor;
  KeyHandlerTable[kKeyExit] = BackKey;
  KeyHandlerTable[kKeyPopupForward] = X1Key;
  KeyHandlerTable[kKeyPopupBack] = X2Key;
  KeyHandlerTable[kKeyMenu] = MenuKey;
  KeyHandlerTable[kKeyStepUp] = StepShapeParamUp;
  KeyHandlerTable[kKeyStepDown] = StepShapeParamDown;
  // GM and BASS have slots; R1-R3 of the rotary controls only have names, so they are
  // passed over rather than written beyond the table.
  for (const u8 key : {kKeyPrevParam, kKeyNextParam, kKeyRotary1, kKeyRotary2, kKeyRotary3}) {
    if (key < kKeySlotCount) KeyHandlerTable[key] = nullptr;
  }
  g_ScreenHooks.MouseHook = MouseHook;
  g_ScreenHooks.WheelHook1 = nullptr;
  g_ScreenHooks.WheelHook2 = nullptr;
  g_ScreenHooks.WheelHook3 = WheelHook;
  g_ScreenHooks.InfoLine = DrawShapeParamPanel;
  if (parameter != kReactivateScreen) S = ShapeEditorStateRecord{};
}

void DrawShapeEditorScreen() {
  NormaliseShapeEditorCursor();
  ClearPickList();
  DrawScreenTitle("Shape Editor", MessageText(kMsgChooseHint), BandAttr());
  DrawSettings();
  FillRows(kScreen, kAttrPlane, TextCell(3, 0), 1, kHeaderAttr, kTextColumns);
  DrawShapeLayerHeader(3, S.editMode != 0 ? kLayerHeaderItems : S.column >= 20 ? kLayerHeaderGames34
                                                                                : kLayerHeaderGames12);
  if (!EditorHasShapes()) {
    PutAt(0, 30, "No Shapes");
  } else if (S.editMode == 0) {
    DrawLayerRows();
    if (S.view == 0) {
      ShapeEditorPopups(static_cast<u8>(kFirstLayerRow + GetCurrentEditorLayer() - S.firstRow));
    }
  } else {
    DrawLayerRows();
    DrawItems();
    if (S.view == 0) DrawItemPopup();
  }
  if (S.view == 1) DrawSettingsPopup();
}

u16 CountMatchingShapes(u16 shapeFilter, u8 newShapeFlag) {
  const u32 table = kShapeTableOffset;
  if (TableHandle(table) == 0) return 0;
  u16 count = 0;
  for (u32 i = 0; i < TableCount(table); ++i) {
    if (ShapeFitsSelection(RecordAt(table, i), static_cast<u8>(shapeFilter), newShapeFlag) != 0) ++count;
  }
  return count;
}

void ShapeEditorWheel(i16 turns) {
  if (!TakesWheel() || turns == 0) return;
  const WheelField w = WheelFieldOf(S.column);
  if (!w.takes) return;
  i32 steps = turns;
  if (w.coarse) {
    const i32 counts = S.wheelRest + turns;
    steps = counts / kCoarseCounts;
    S.wheelRest = static_cast<i16>(counts % kCoarseCounts);
  }
  StepWheelField(S.column, steps);
}

void StepShapeParamUp(u8 value) { StepKey(value, 1); }
void StepShapeParamDown(u8 value) { StepKey(value, -1); }

void DrawShapeParamPanel(u8& paletteView) {
  paletteView = 0;
  MarkLcdChanged();
  u8* lcd = GetLcdText();
  for (u32 row = 3; row < 8; ++row) std::memset(lcd + row * 40 + 27, ' ', 13);
  if (!TakesWheel()) return;
  const i16 column = S.column;
  const WheelField w = WheelFieldOf(column);
  auto put = [lcd](u32 row, u32 at, const char* text) {
    for (u32 i = 0; text[i] != 0 && at + i < 40; ++i) lcd[row * 40 + at + i] = static_cast<u8>(text[i]);
  };
  const char* label = "";
  switch (column) {
    case 1: label = "SelShape"; break;
    case 2: label = "Palette"; break;
    case 3: label = "Id"; break;
    case 4: label = "Effect"; break;
    case 5: label = "Nm"; break;
    case 6:
    case 7: label = "Base & Size"; break;
    case 8:
    case 9: label = "Rate"; break;
    default: {
      const GameField f = GameOf(column);
      static constexpr const char* kGameLabels[5] = {"Game-", "Nm", "Mode", "Value", "Value"};
      label = f.part == 2 && f.mode == kSlotForm ? "Param" : kGameLabels[f.part];
      break;
    }
  }
  char text[16];
  if (column >= 10 && GameOf(column).part == 0) {
    FormatConsole(text, sizeof text, "Game-%u", static_cast<u32>(column - 10) / 5 + 1);
    put(3, 27, text);
  } else {
    put(3, 27, label);
  }
  if (!w.takes) return;
  // The neighbours of the current value: two and one above it, it, one below.
  for (i32 d = -2; d <= 1; ++d) {
    const i32 v = w.value - d;
    if (v < w.low || v > w.high) continue;
    const u32 row = static_cast<u32>(6 + d);
    text[0] = 0;
    switch (column) {
      case 1: {
        u8 first = 0;
        GetEditorLayer(static_cast<i16>(v), &first);
        FormatConsole(text, sizeof text, "%c%u", first != 0 ? 0x10 : ' ', static_cast<u32>(v));
        break;
      }
      case 2: {
        const u32 record = FittingRecord(static_cast<u32>(v));
        if (record == 0) {
          FormatConsole(text, sizeof text, "None");
        } else if (Load8(record + kShapeTextField) != 0) {
          std::memcpy(text, ArenaPtr(record + kShapeTextField), kShapeTextSize);
          text[kShapeTextSize] = 0;
        } else {
          FormatTenths(text, sizeof text, RecordKey(record), false);
        }
        break;
      }
      case 3:
        FormatConsole(text, sizeof text, "%s", ShapeAttributeName(static_cast<u32>(v)));
        break;
      case 4:
        FormatConsole(text, sizeof text, "%s", ShapeTypeName(static_cast<u32>(v)));
        break;
      case 8:
      case 9:
        FormatConsole(text, sizeof text, "%+d", v);
        break;
      default:
        if (column >= 10) {
          const GameField f = GameOf(column);
          if (f.part == 0) FormatConsole(text, sizeof text, "%s", ShapeModeName(static_cast<u32>(v)));
          if (f.part == 1) FormatConsole(text, sizeof text, "%u", ShownGameCount(f.mode, static_cast<u8>(v)));
          if (f.part == 2) FormatConsole(text, sizeof text, "%s", ShapeGameParameterName(f.mode, static_cast<u8>(v), LayerCode()));
          if (f.part >= 3) FormatConsole(text, sizeof text, "%+d", v);
        } else {
          FormatConsole(text, sizeof text, "%u", static_cast<u32>(v));
        }
        break;
    }
    put(row, column == 6 || column == 7 ? 29 : 28, text);
  }
  if (column == 6 || column == 7) {
    lcd[6 * 40 + 28] = ShapeBaseGlyph(Signed(Layer() + kLayerDirectionField));
  }
}

void ResetShapeEditor() { S = ShapeEditorStateRecord{}; }

}  // namespace zn
