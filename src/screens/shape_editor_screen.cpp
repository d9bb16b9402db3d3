/*
 * Turns keys, mouse clicks and wheel turns into edits of the current shape's layer bytes, item
 * words and settings. InitShapeEditorScreen installs the handlers, and most of them first apply a
 * typed number through ApplyShapeEditorNumber, then move the cursor, then call Finish to bring the
 * cursor back into range and ask for a redraw. The apply functions share one result: 0 means no
 * number was typed, 1 means it was dealt with, and 2 means the cursor must stay where it is. The
 * wheel and step keys take another path, with WheelFieldOf giving a field's range and
 * SetWheelValue writing the result. Both paths work on the one state record S, and field bytes are
 * written before ApplyShapeEdit is called.
 */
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
#include "screens/shape_editor_parts.h"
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

namespace shape_editor {

// Columns 0 to 9 are layer fields; from 10 on, each game takes five columns, and odd game indexes
// are shifted by 18. Column 17 is game index 1, part 2, so it sits at 54 + 18 = 72.
u8 FieldColumn(i16 column) {
  if (column < 10) return kFieldAt[std::clamp<i16>(column, 0, 9)];
  const i32 g = (column - 10) / 5;
  return static_cast<u8>(kFieldAt[10 + (column - 10) % 5] + ((g & 1) != 0 ? kSecondGame : 0));
}

// The result 2 makes ArrowKey skip its move and Finish leave S.pending and S.pickFirst alone.
u8 Refuse(u16 message) {
  ShowMessage(message);
  return 2;
}

// Positions count from 1 among the records that pass the filter, so 0 stands for no shape. The
// filter is the one FittingCount uses, which keeps positions up to that count valid; a larger one
// gives 0.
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


// ---- layer fields ----

GameField GameOf(i16 column) {
  // The column must be 10 or more, because the difference becomes unsigned before the division.
  // Column 17 gives slot 1, part 2. A layer must exist too, as the mode byte is read at once.
  const u32 g = static_cast<u32>(column - 10) / 5;
  const u32 slot = Layer() + kLayerGameField + g * kGameSlotSize;
  return {slot, static_cast<u32>(column - 10) % 5, Load8(slot)};
}

// The value is cut to eight bits, so callers have to keep it within the range of a signed byte.
void StoreSigned(u32 field, i32 v) { Store8(field, static_cast<u8>(static_cast<i8>(v))); }

// A sign choice: 0 negative (a zero becomes -1), 1 positive.
void ApplySign(u32 field, u32 n) {
  const i32 magnitude = std::abs(static_cast<i32>(Signed(field)));
  // Sign and magnitude share one byte, which has no negative zero, so without the -1 a negative
  // choice on a zero would be lost.
  if (n == 0) StoreSigned(field, magnitude == 0 ? -1 : -magnitude);
  if (n == 1) StoreSigned(field, magnitude);
}
// Keeps the stored sign: 25 entered over -40 gives -25. Entering 0 drops the sign, so the next
// number comes out positive.
void ApplyMagnitude(u32 field, u32 n) {
  StoreSigned(field, Signed(field) < 0 ? -static_cast<i32>(n) : static_cast<i32>(n));
}

// Call this after the field has been written. The 1 it returns lets the key that triggered the
// entry go on with its move.
u8 Accept(u8 keepPhase) {
  ApplyShapeEdit(keepPhase);
  return 1;
}

// Column 0: the current shape's layers as user shape n.
u8 StoreCurrentShape(u8 code, i32 value) {
  // Numbers arrive in tenths, so the limits admit whole shape numbers from 100 to 999, and the
  // remainder test turns away fractions. The range tests come before ShapeExists so that the cast
  // to 16 bits loses nothing.
  if (code == 1 || value < kFirstUserShape || value > kLastUserShape || value % 10 != 0 ||
      ShapeExists(static_cast<u16>(value))) {
    return Refuse(kMsgValueNotAllowed);
  }
  const u32 items = Items();
  // With no items nothing is stored, yet the number counts as dealt with.
  if (items == 0 || Load16(items) == 0) return 1;
  // The data handed to AddShape starts behind the count word and the item words, two bytes each.
  // With three items that is 8 bytes past the start of the list.
  const u16 number = static_cast<u16>(value);
  // The Editor's table lies outside the heap, so the new block can be filled from it.
  if (!AddShape(number, ArenaPtr(items + 2 + 2u * Load16(items)))) return 2;
  char text[kShapeTextSize + 1] = {};
  char tenths[kFieldTextSize] = {};
  FormatTenths(tenths, sizeof tenths, number, false);
  FormatConsole(text, sizeof text, "User %s", tenths);
  // The record is looked up only now because AddShape has just created it. A fixed number of bytes
  // is copied, so a text that fills the field has no closing zero there.
  std::memcpy(ArenaPtr(FindShapeRecord(number) + kShapeTextField), text, kShapeTextSize);
  StartBeeps(1);
  return 1;
}

// A slot holds the mode in byte 0, the parameter in byte 1, the signed value in byte 2 and the
// count in byte 3. The mode decides which counts and parameters are allowed, so it is read before
// anything is written.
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
        // These modes store the count less 2, so 2 to 32 becomes 0 to 30. WheelFieldOf offers that
        // stored range.
        Store8(f.slot + 3, static_cast<u8>(n - 2));
      } else {
        // The other modes have no count; the number is dropped without a message.
        return 1;
      }
      return Accept(0);
    case 2: {
      if (f.mode == kSlotNone) return 1;
      const u32 limit = f.mode == kSlotForm ? (LayerCode() == kShapeCodePanTilt ? 2u : 3u) : 5u;
      if (n >= limit) return Refuse(kMsgValueNotAllowed);
      Store8(f.slot + 1, static_cast<u8>(n));
      // Only a slot in form mode passes 1 as the keep-phase argument; a change in the other modes
      // passes 0.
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
  // The cursor's row and column become one index into the flat item list.
  const u32 index = static_cast<u32>(S.itemRow) * kItemsPerRow + static_cast<u32>(S.itemColumn);
  const u32 count = ItemCount();
  const u32 n = value < 0 ? 0 : static_cast<u32>(value / 10);
  const u8 pending = S.pending;
  // The mark is cleared before the number is checked, so after a refused channel or fixture the
  // insert choice has to be made again.
  S.pending = 0;
  if (pending == kPendingChannel) {
    if (code == 1 || IsUsedChannel(n) == 0) return Refuse(kMsgInvalidChannel);
    // Typed numbers count from 1 and stored ones from 0. Channel 12 is stored as 11 with the
    // channel bit set, while a fixture is stored without that bit.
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
  // The choices are 0 to clear the off bit, 1 to set it, 2 and 3 to swap with the item before or
  // after, 4 and 5 to insert a channel or fixture, and 6 to remove.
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
      // At either end of the list there is no neighbour to swap with, so nothing is written and no
      // edit is applied.
      if (back ? index == 0 : index + 1 >= count) return 1;
      const u32 other = ItemWord(back ? index - 1 : index + 1);
      Store16(word, Load16(other));
      Store16(other, target);
      // The cursor follows the moved item, across a row end if needed: moving back from the first
      // column lands in the last column of the row above.
      const i32 moved = static_cast<i32>(index) + (back ? -1 : 1);
      S.itemRow = static_cast<i16>(moved / static_cast<i32>(kItemsPerRow));
      S.itemColumn = static_cast<i16>(moved % static_cast<i32>(kItemsPerRow));
      break;
    }
    case 4:
    case 5:
      S.pending = n == 4 ? kPendingChannel : kPendingFixture;
      // Returning 2 is what keeps the mark alive, since Finish clears S.pending for smaller
      // results. The next number is then read as the channel or fixture to insert.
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
      // Part mode allows one choice fewer here, 0 to 6 instead of 0 to 7.
      if (n > (PartModeOn() ? 6u : 7u)) return Refuse(kMsgValueNotAllowed);
      SetEditorParts(static_cast<u8>(n));
      return 1;
    case 2:
      if (n > 9) return Refuse(kMsgValueNotAllowed);
      Store16(EditorShapePart(), static_cast<u16>(n));
      return Accept(0);
    default:
      if (n > 2) return Refuse(kMsgValueNotAllowed);
      // The control word is stored one higher than the typed choice, so 0 to 2 becomes 1 to 3.
      Store16(EditorShapeControl(), static_cast<u16>(n + 1));
      return Accept(0);
  }
}

// ---- the wheel and the step keys ----


WheelField WheelFieldOf(i16 column) {
  // An empty WheelField means the field takes no wheel, and column 0 is such a field. In the
  // filled ones the second member is the coarse flag: true needs 16 wheel counts for one step,
  // false moves one step per count.
  WheelField w;
  const u32 layer = Layer();
  if (layer == 0 || column < 1) return w;
  w.takes = true;
  switch (column) {
    case 1:
      return {true, true, 0, LastEditorLayerIndex(), GetCurrentEditorLayer()};
    case 2:
      // Position 0 is part of the range and means no shape picked. The clamp covers a list that
      // has become shorter since the last pick.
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
      // The highest value is one below the limit EnterGameValue checks: 1 for pan/tilt forms, 2
      // for other forms and 4 for the remaining modes.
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
      // Picking does not change the layer yet. The shape's number is put on the command line, and
      // EnterShapeValue copies the shape once it is entered. Position 0 puts 0 there, which
      // deletes the layer when entered.
      ResetCommandLine();
      AppendNumberTokens(record == 0 ? 0 : RecordKey(record), 0);
      return;
    }
    case 3:
      // The wheel runs over positions in the attribute name list, so the position is translated to
      // a code before it is stored.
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
  // Maps a part to its byte within the slot, because the screen order differs from the stored
  // order: the count, part 1, is in byte 3, and sign and value share byte 2.
  static constexpr u32 kByte[5] = {0, 3, 1, 2, 2};
  if (f.part == 3 || f.part == 4) {
    StoreSigned(f.slot + 2, v);
  } else {
    Store8(f.slot + kByte[f.part], static_cast<u8>(v));
  }
  // This tests the mode read before the write. Changing the mode itself is part 0 and so passes 0.
  ApplyShapeEdit(f.mode == kSlotForm && f.part >= 2 ? 1 : 0);
}

// Moves a wheel field by whole steps: a change clicks, a limit gives feedback mark 2.
void StepWheelField(i16 column, i32 steps) {
  const WheelField w = WheelFieldOf(column);
  if (!w.takes || steps == 0) return;
  // With a value of 98, a range up to 100 and 5 steps, the field ends at 100. That differs from
  // the 103 asked for, so feedback mark 2 is given.
  const i32 to = std::clamp(w.value + steps, w.low, w.high);
  if (to != w.value) SetWheelValue(column, to);
  StartFeedbackMark(to != w.value + steps ? 2 : 1);
  PostEventSet(UpdateQueue, kShapeUpdateEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

// On the shape editor only its layer rows take the wheel; the shape ListWindow always does.
bool TakesWheel() {
  // On another screen the view and edit mode do not count, as they describe the shape editor's own
  // cursor.
  const bool rows = CurrentScreen() != kShapeEditorScreen || (S.view == 0 && S.editMode == 0);
  return rows && S.column >= 1 && EditorHasShapes();
}

void StepKey(u8 value, i32 direction) {
  if (!Pressed(value) || !TakesWheel()) return;
  const i16 column = S.column;
  const u32 layer = Layer();
  // Wheel counts left over from a partial step are dropped, so they cannot add to a later turn.
  S.wheelRest = 0;
  if (column == 6 || column == 7) {
    const i8 base = Signed(layer + kLayerDirectionField);
    // In both size columns the keys move the direction through -1, 0 and 1 and leave the size
    // alone.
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
  PostEventSet(UpdateQueue, kShapeUpdateEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

// ---- keys ----

void Finish(u8 applied) {
  // A result of 2 keeps a pending insert and the pick list page, so the user can carry on from the
  // same place.
  if (applied < 2) {
    S.pending = 0;
    S.pickFirst = 0;
  }
  FinishCommand();
  // This must follow the move, because the arrow handlers may leave the cursor outside the current
  // list.
  NormaliseShapeEditorCursor();
  PostEventSet(UpdateQueue, kShapeUpdateEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

// Meant for single steps: anything past an end lands on the opposite end, however far it
// overshoots. An empty range gives 0.
i16 WrapValue(i32 v, i32 count) {
  if (count <= 0) return 0;
  if (v < 0) return static_cast<i16>(count - 1);
  return static_cast<i16>(v >= count ? 0 : v);
}

i32 LastItemRow() { return ItemCount() == 0 ? 0 : static_cast<i32>((ItemCount() - 1) / kItemsPerRow); }
i32 LastItemColumnOf(i32 row) {
  const i32 count = static_cast<i32>(ItemCount());
  // A last row with three items gives column 2. The lower limit of 1 makes an empty list give
  // column 0.
  return std::clamp<i32>(count - row * static_cast<i32>(kItemsPerRow), 1, kItemsPerRow) - 1;
}


void StepLayer(i32 step) {
  const i32 layers = LastEditorLayerIndex() + 1;
  SetCurrentEditorLayer(WrapValue(GetCurrentEditorLayer() + step, layers));
}

void ToggleView() { S.view = S.view == 0 ? 1 : 0; }

template <typename Move>
void ArrowKey(u8 value, Move move) {
  if (!Pressed(value)) return;
  // The number is applied before the move so that it goes to the field the cursor is still on. A
  // refused number leaves the cursor there.
  const u8 applied = ApplyShapeEditorNumber();
  if (applied < 2) move();
  Finish(applied);
}

void UpKey(u8 value) {
  ArrowKey(value, [] {
    if (S.view != 0) return;
    if (OnItems()) {
      // The new row may be shorter than the old one; Finish then pulls the item column back.
      S.itemRow = WrapValue(S.itemRow - 1, LastItemRow() + 1);
    } else {
      StepLayer(-1);
    }
  });
}

void DownKey(u8 value) {
  ArrowKey(value, [] {
    // Down leaves the settings for the layer rows, while Up does nothing there. With no shapes,
    // NormaliseShapeEditorCursor puts the view straight back to the settings.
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
      // Column -1 is the place on the layer itself, where OnItems is false and Up and Down step
      // through layers. Going left from it wraps to the last item of the row.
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
  // The second press is tested first, since ArrowKey would otherwise treat it as one more view
  // change.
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
      // Going back from the first page wraps to the start of the last one: 70 shapes give 69 / 30
      // * 30 = 60. Going forward from 60 reaches 90, past the end, and returns to 0.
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
  // A number still being typed belongs to the field under the old cursor, so it is applied before
  // the click moves anything.
  const u8 applied = ApplyShapeEditorNumber();
  if (applied >= 2 || ClickPickList() != 0) return;
  const u8 row = g_Mouse.row;
  const u8 column = g_Mouse.column;
  if (row == 1 || row == 2) {
    S.view = 1;
    // The click may choose a row that exists only in part mode; Finish brings it back into range
    // otherwise.
    S.settingsRow = column < 12 ? 0 : column < 16 ? 1 : column < 21 ? 2 : 3;
  } else if (row >= kFirstLayerRow && row < kFirstLayerRow + kLayerRows && EditorHasShapes()) {
    S.view = 0;
    // A click below the last layer selects the last layer.
    const i32 layer = std::min<i32>(S.firstRow + row - static_cast<i32>(kFirstLayerRow), LastEditorLayerIndex());
    SetCurrentEditorLayer(static_cast<i16>(layer));
    if (S.editMode == 0) {
      S.column = ShapeEditorColumnAt(column);
    } else if (column < 23) {
      S.itemColumn = -1;
    } else {
      S.itemRow = static_cast<i16>(row - kFirstLayerRow);
      // From screen column 25 each item is six columns wide, so a click at 40 gives (40 - 25) / 6
      // = 2.
      S.itemColumn = column <= 24 ? 0 : column <= 78 ? static_cast<i16>((column - 25) / 6) : 8;
    }
  }
  Finish(applied);
}

void WheelHook(i16 turns) { ShapeEditorWheel(turns); }

}  // namespace shape_editor

using namespace shape_editor;

u8 EnterShapeValue() {
  i32 value = -1;
  const u8 code = ReadNumberToken(nullptr, &value);
  // The command line is finished before the value is judged, so a refused number does not stay
  // there to be read again.
  FinishCommand();
  if (code == 0) return 0;
  const i16 column = S.column;
  // Storing the shape reads the item list and writes no layer field, so it comes before the test
  // for a layer.
  if (column == 0) return StoreCurrentShape(code, value);
  const u32 layer = Layer();
  if (layer == 0) return 1;
  // Fields take whole numbers: 125 tenths becomes 12, and a negative value becomes 0.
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
      // Back to tenths with the fraction gone, capped so that a huge entry cannot wrap round in 16
      // bits and match some other shape.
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
      // The typed choices 0, 1 and 2 are stored as -1, 0 and 1.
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
  // With the cursor on the layer itself there is no item to change, so the number is dropped but
  // the key still moves on.
  if (S.itemColumn < 0) return 1;
  return EnterItemChoice(code, value);
}

void NormaliseShapeEditorCursor() {
  if (!EditorHasShapes()) {
    // Without shapes there are no rows to stand on, so the cursor is forced into the settings.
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
    // Scrolls just far enough to show the layer on the last row: layer 35 gives a first row of 6,
    // which shows layers 6 to 35.
    if (layer >= S.firstRow + static_cast<i16>(kLayerRows)) S.firstRow = static_cast<i16>(layer - kLayerRows + 1);
    if (S.firstRow < 0) S.firstRow = 0;
    S.column = std::clamp<i16>(S.column, 0, kShapeEditorColumns - 1);
    // The row is limited before the column, because the number of items to the right depends on
    // the row.
    S.itemRow = static_cast<i16>(std::clamp<i32>(S.itemRow, 0, LastItemRow()));
    S.itemColumn = static_cast<i16>(std::clamp<i32>(S.itemColumn, -1, LastItemColumnOf(S.itemRow)));
  }
  S.settingsRow = std::clamp<i16>(S.settingsRow, 0, LastSettingsRow());
  S.pickPosition = static_cast<i16>(std::clamp<i32>(S.pickPosition, 0, static_cast<i32>(FittingCount())));
}

i16 ShapeEditorColumnAt(u8 mouseColumn) {
  // The third and fourth games use the same screen columns as the first two, so a click alone
  // cannot tell them apart; the pair the cursor is in decides.
  const i16 pair = S.column >= 20 ? 10 : 0;
  i16 best = 0;
  for (i16 c = 0; c < 20; ++c) {
    const i16 column = c < 10 ? c : static_cast<i16>(c + pair);
    // Fields run from left to right, so the last one starting at or before the click wins. A click
    // at 55 with the second pair gives column 22, which starts at 54.
    if (FieldColumn(column) <= mouseColumn) best = column;
  }
  return best;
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
  // Coming back to the screen keeps the cursor and scroll position; any other entry starts from a
  // fresh state.
  if (parameter != kReactivateScreen) S = ShapeEditorStateRecord{};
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
    // Counts short of a full step are carried over: 10 left and 9 new make 19, which is one step
    // with 3 kept. Division rounds toward zero, so turning backwards works the same way with
    // negative remainders.
    const i32 counts = S.wheelRest + turns;
    steps = counts / kCoarseCounts;
    S.wheelRest = static_cast<i16>(counts % kCoarseCounts);
  }
  StepWheelField(S.column, steps);
}

void StepShapeParamUp(u8 value) { StepKey(value, 1); }
void StepShapeParamDown(u8 value) { StepKey(value, -1); }


// Only the cursor, scroll and wheel state start afresh; the shape's layers and items are not
// touched.
void ResetShapeEditor() { S = ShapeEditorStateRecord{}; }

}  // namespace zn
