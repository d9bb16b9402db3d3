// The shape list (screen 30): the shape table with a cursor, the layers of the shape under
// it, and on the user shapes (100 to 999) their deletion, renumbering and text.
#include <algorithm>

#include "core/arena.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "engine/editor_shapes.h"
#include "screens/list_frame.h"
#include "screens/screen_services.h"
#include "screens/shape_rows.h"
#include "ui/command_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
// Shape keys are stored in tenths of the shown number, so 1000 and 9990 are the user shapes 100
// and 999.
constexpr u16 kFirstUserShape = 1000;
constexpr u16 kLastUserShape = 9990;
constexpr i16 kNumberField = 0;
constexpr i16 kMoveField = 1;
constexpr i16 kTextField = 2;
constexpr u8 kFieldStarts[3] = {0, 3, 4};
constexpr u8 kTextColumn = 4;
constexpr u32 kFirstRow = 3;
constexpr u32 kLastRow = 33;
constexpr u8 kHeaderAttr = 0x7F;
constexpr u32 kMoveBoxWidth = 11;
// With the three fixed rows above them, the free numbers fill a box of at most 30 rows; further
// runs are left out.
constexpr u32 kMoveBoxFreeRows = 27;

// Gives 0 when there is no shape table or the cursor lies outside its rows. The other routines
// take 0 as "no shape", so test for it before reading a record.
u32 ShapeAtCursor() {
  const u32 table = ObjectListTable(kObjectShapes);
  if (table == 0 || ListCursor.cursor < 0 || ListCursor.cursor >= TableCount(table)) return 0;
  return RecordAt(table, static_cast<u32>(ListCursor.cursor));
}

// Built-in shapes have the number field only.
i16 LastField(u32 shape) { return shape != 0 && RecordKey(shape) >= kFirstUserShape ? kTextField : kNumberField; }

// Made for single steps: one below the start goes to the last place and one past the end goes to
// 0. With 5 rows, -1 becomes 4 and 5 becomes 0; an empty list gives 0.
i16 Wrap(i32 value, i32 count) {
  if (count <= 0) return 0;
  if (value < 0) return static_cast<i16>(count - 1);
  return static_cast<i16>(value >= count ? 0 : value);
}

void RefreshShapeList(u8 mode) {
  const u32 rows = ObjectListRowCount(kObjectShapes);
  RefreshListCursor(mode, rows);
  const u32 shape = ShapeAtCursor();
  // The cursor may have come from a user shape to a built-in one, or to no shape at all, where the
  // move and text fields do not exist. The column is therefore cut back after the cursor is
  // settled and before the text editor is opened on it.
  ListCursor.column = std::clamp<i16>(ListCursor.column, 0, LastField(shape));
  if (shape != 0 && ListCursor.column == kTextField) {
    OpenListText(mode, shape + kShapeTextField, kTextColumn, kShapeTextSize);
  }
}

u8 Refuse() {
  ShowMessage(kMsgValueNotAllowed);
  return 2;
}

// The value is in tenths, like the keys, and is limited to 0..0xFFFE before the search. FindRecord
// gives an arena offset, so the distance from the table's start divided by the record size is the
// list row.
u8 JumpToShape(i32 value) {
  const u32 table = ObjectListTable(kObjectShapes);
  if (table == 0) return 1;
  const u32 record = FindRecord(table, kFindAtOrAbove, static_cast<u16>(std::clamp<i32>(value, 0, 0xFFFE)));
  ListCursor.cursor = static_cast<i16>((record - TableBlock(table)) / TableRecordSize(table));
  return 1;
}

// Field 1: 0 deletes the user shape; a free user number renumbers it.
u8 DeleteOrMove(u16 number, const ListEntry& e) {
  // Deletion needs entry code 2 as well as the value 0; a zero that comes with another code falls
  // through to the range test and is refused.
  if (e.code == 2 && e.value == 0) {
    DeleteShape(number);
    return 1;
  }
  // Typing 150 arrives as 1500 and passes. A number outside the user range, or one that already
  // has a shape, is refused before anything is changed.
  if (e.code != 2 || e.value < kFirstUserShape || e.value > kLastUserShape ||
      ShapeExists(static_cast<u16>(e.value))) {
    return Refuse();
  }
  // Out of memory the heap has said so and the shape stays where it was.
  if (!RenumberShape(number, static_cast<u16>(e.value))) return 2;
  // The record now has another key, so the cursor is looked up again to stay on the same shape.
  JumpToShape(e.value);
  return 1;
}

// Returns 0 when there was nothing to apply, 1 when done and 2 when refused or failed. The text
// field is dealt with before the entry code is tested, because its edit does not depend on a typed
// number.
u8 CommitShapeList() {
  const ListEntry e = ReadListEntry();
  const u32 shape = ShapeAtCursor();
  const i16 field = std::clamp<i16>(ListCursor.column, 0, LastField(shape));
  if (field == kTextField) {
    return shape == 0 ? 0 : CommitListText(shape + kShapeTextField, kShapeTextSize, kShapeUpdateEvent);
  }
  if (e.code == 0) return 0;
  if (field == kNumberField) return JumpToShape(e.value);
  // The shape cannot be 0 here: LastField gives the number field for no shape, and that case has
  // already returned.
  return DeleteOrMove(RecordKey(shape), e);
}

void MoveShapeList(u8 key, i32 rows) {
  switch (key) {
    case kKeyUp:
      ListCursor.cursor = Wrap(ListCursor.cursor - 1, rows);
      return;
    case kKeyDown:
      ListCursor.cursor = Wrap(ListCursor.cursor + 1, rows);
      return;
    case kKeyLeft:
    case kKeyRight: {
      // A built-in shape has one field, so left and right leave the column at 0; a user shape
      // steps round three.
      const i32 fields = LastField(ShapeAtCursor()) + 1;
      ListCursor.column = Wrap(ListCursor.column + (key == kKeyLeft ? -1 : 1), fields);
      return;
    }
    default:
      return;
  }
}

void DrawMoveBox(u8 row) {
  constexpr u32 kHeadRows = 3;
  // The extra zero byte and the zero filling end the text after the last row written, however few
  // free runs there are.
  char rows[(kHeadRows + kMoveBoxFreeRows) * kMoveBoxWidth + 1] = {};
  // Ids run parallel to the rows: -1 for the two rule lines, 0 for Delete, and after them the free
  // numbers in tenths, which are the values DeleteOrMove takes.
  i16 ids[kHeadRows + kMoveBoxFreeRows] = {-1, 0, -1};
  std::copy_n("----------- 0: Delete --Move to--", kHeadRows * kMoveBoxWidth, rows);
  const u32 free = FreeUserShapeRows(rows + kHeadRows * kMoveBoxWidth, ids + kHeadRows,
                                     kMoveBoxFreeRows, kMoveBoxWidth, 4, 1);
  DrawListBox(rows, kFieldStarts[kMoveField], row, kMoveBoxWidth, static_cast<u8>(kHeadRows + free), 1,
              nullptr, ids);
}

// The layers of the cursor's shape beside the list.
void DrawCursorLayers(u32 shape) {
  const BlockHandle block = ShapeLayerBlock(RecordKey(shape));
  if (block == 0) return;
  // Screen rows 3 to 33 hold 31 layers; the rest of a longer shape is not drawn.
  const u32 layers = std::min<u32>(ShapeLayerCount(RecordKey(shape)), kLastRow + 1 - kFirstRow);
  for (u32 l = 0; l < layers; ++l) {
    // Looked up again for each row: nothing here calls the heap, but the block is the
    // table's to move.
    const u32 layer = BlockAddress(block) + 2 + l * kShapeLayerSize;
    const u32 row = kFirstRow + l;
    char name[kShapeLayerNameSize + 1] = {};
    for (u32 i = 0; i < kShapeLayerNameSize; ++i) name[i] = static_cast<char>(Load8(layer + i));
    PutTextField(kScreen, TextCell(row, 18), name, kShapeLayerNameSize);
    PutTextField(kScreen, TextCell(row, 31), ShapeLayerAttributeName(Load8(layer + kLayerCodeField)), 6);
    PutTextField(kScreen, TextCell(row, 38), ShapeTypeName(Load8(layer + kLayerTypeField)), 6);
    SetTextChar(kScreen, TextCell(row, 45), ShapeBaseGlyph(static_cast<i8>(Load8(layer + kLayerDirectionField))));
    PrintAt(kScreen, TextCell(row, 46), "%u", Load8(layer + kLayerSizeField));
    PrintAt(kScreen, TextCell(row, 50), "%+d", static_cast<i8>(Load8(layer + kLayerRateField)));
    for (u32 g = 0; g < kGameSlots; ++g) {
      // Game columns are six cells apart, starting at 56: the second slot is at 62 and the third
      // at 68.
      PutTextField(kScreen, TextCell(row, 56 + 6 * g),
                   ShapeModeName(Load8(layer + kLayerGameField + g * kGameSlotSize)), 6);
    }
  }
}

const CursorListRoutines kShapeListRoutines = [] {
  CursorListRoutines r{kObjectShapes, CommitShapeList, RefreshShapeList, 3, kFieldStarts, MoveShapeList};
  r.numberCells = 3;
  r.cursorCells = 17;
  r.pickColumns = 17;
  return r;
}();

}  // namespace

void InitShapeListScreen(i16 parameter) {
  // The list's own handlers go in first; the two popup keys are then set back to their defaults,
  // which the reverse order could undo.
  InstallCursorList(&kShapeListRoutines, parameter);
  // X1 and X2 keep their own work here: paging an open option pop-up.
  KeyHandler defaults[kKeySlotCount];
  CopyDefaultKeyHandlers(defaults);
  KeyHandlerTable[kKeyPopupForward] = defaults[kKeyPopupForward];
  KeyHandlerTable[kKeyPopupBack] = defaults[kKeyPopupBack];
}

void DrawShapeListScreen() {
  if (!DrawCursorListFrame(kObjectShapes)) return;
  FillRows(kScreen, kAttrPlane, TextCell(kFirstRow, 17), kLastRow + 1 - kFirstRow, kHeaderAttr, 1);
  const u32 shape = ShapeAtCursor();
  if (shape == 0) return;
  DrawCursorLayers(shape);
  // The pop-ups open on the cursor's screen row: with the cursor on 12 and the list starting at
  // 10, that is row 5.
  const u8 row = static_cast<u8>(ListCursor.cursor - ListCursor.top + static_cast<i32>(kFirstRow));
  switch (std::clamp<i16>(ListCursor.column, 0, LastField(shape))) {
    case kNumberField:
      return DrawNumberEntry(0, row, 3);
    case kMoveField:
      return DrawMoveBox(row);
    default:
      if (TextEntryLine.active != 0) DrawTextEntryLine();
      return;
  }
}

}  // namespace zn
