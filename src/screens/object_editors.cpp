/*
 * Keeps an object editor's cursor in the shared ListCursor as a grid row and column, and turns the
 * pair into one step index and back by dividing by perRow. InstallObjectEditor sets the keys and
 * start position; a draw then begins with BeginObjectEditorDraw, whose clamp runs before the title
 * is drawn. Key and mouse handling moves the same cursor, and ExitToContentsView reads its
 * returnToView flag to choose the way out.
 */
#include "screens/object_editors.h"

#include "core/keys.h"
#include "core/object_table.h"
#include "core/message_numbers.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kFirstStepRow = 3;
constexpr u32 kLastStepRow = 33;

}  // namespace

// Both popup handlers are read before InstallCursorList and put back after it, so what that call
// installs for the two keys does not last. kReactivateScreen leaves before the parameter is
// stored, which keeps the edited object.
void InstallObjectEditor(const CursorListRoutines* routines, i16 parameter) {
  const KeyHandler x1 = KeyHandlerTable[kKeyPopupForward];
  const KeyHandler x2 = KeyHandlerTable[kKeyPopupBack];
  InstallCursorList(routines, parameter);
  KeyHandlerTable[kKeyPopupForward] = x1;
  KeyHandlerTable[kKeyPopupBack] = x2;
  KeyHandlerTable[kKeyMenu] = ListHeaderMenuKey;
  if (parameter == kReactivateScreen) return;
  ListCursor.parameter = static_cast<u16>(parameter);
  ListCursor.headerMode = 0;
  ListCursor.headerField = 0;
}

// Row 2, column 3 with 5 steps to a row gives 2 * 5 + 3 = 13; a negative result becomes 0 before
// the cast to unsigned.
u32 StepGridIndex(u8 perRow) {
  const i32 index = ListCursor.cursor * perRow + ListCursor.column;
  return index < 0 ? 0 : static_cast<u32>(index);
}

void SetStepGridIndex(u32 index, u8 perRow) {
  ListCursor.cursor = static_cast<i16>(index / perRow);
  ListCursor.column = static_cast<i16>(index % perRow);
}

void ClampStepGrid(const StepGrid& g) {
  if (ListCursor.cursor < 0 || ListCursor.column < 0 || ListCursor.column >= g.perRow ||
      StepGridIndex(g.perRow) > g.count) {
    ListCursor.cursor = 0;
    ListCursor.column = 0;
    ListCursor.top = 0;
  }
  KeepCursorShown(StepGridRows(g));
}

// With 12 steps, 5 to a row, the append position is row 2, column 2. Down from row 1, column 4
// lands on index 14, and pullColumn brings the column back to 12 % 5 = 2.
void MoveStepGrid(u8 key, const StepGrid& g, bool pullColumn) {
  const i32 lastRow = static_cast<i32>(g.count / g.perRow);
  const u32 index = StepGridIndex(g.perRow);
  switch (key) {
    case kKeyUp:
      ListCursor.cursor = static_cast<i16>(ListCursor.cursor <= 0 ? lastRow : ListCursor.cursor - 1);
      break;
    case kKeyDown:
      ListCursor.cursor = static_cast<i16>(ListCursor.cursor >= lastRow ? 0 : ListCursor.cursor + 1);
      break;
    case kKeyLeft:
      return SetStepGridIndex(index == 0 ? g.count : index - 1, g.perRow);
    case kKeyRight:
      return SetStepGridIndex(index >= g.count ? 0 : index + 1, g.perRow);
    default:
      return;
  }
  if (pullColumn && StepGridIndex(g.perRow) > g.count) {
    ListCursor.column = static_cast<i16>(g.count % g.perRow);
  }
}

u8 StepGridScreenRow() {
  return static_cast<u8>(ListCursor.cursor - ListCursor.top + static_cast<i32>(kFirstStepRow));
}

// The row is not compared with the step count here; a click below the steps is left for
// ClampStepGrid.
void ClickStepGrid(u8 column, u8 row, u8 cellWidth, u8 perRow) {
  if (row < kFirstStepRow || row > kLastStepRow) return;
  ListCursor.headerMode = 0;
  ListCursor.cursor = static_cast<i16>(ListCursor.top + row - kFirstStepRow);
  const u8 cell = static_cast<u8>(column / cellWidth);
  ListCursor.column = static_cast<i16>(cell < perRow ? cell : perRow - 1);
}

bool BeginObjectEditorDraw(bool exists, void (*clamp)()) {
  if (!exists) {
    SetScreen(kBackScreen, 0);
    return false;
  }
  clamp();
  ClearPickList();
  DrawScreenTitle("", MessageText(kMsgChooseHint), BandAttr());
  return true;
}

bool ExitToContentsView(u8 viewScreen, u32 table, u16 number) {
  if (ListCursor.returnToView == 0) return false;
  ListCursor.returnToView = 0;
  // The record's byte offset in the table divided by the record size is its index; a missing table
  // or record gives index 0.
  const u32 record = TableHandle(table) == 0 ? 0 : FindRecord(table, kFindExact, number);
  const u32 index = record == 0 ? 0 : (record - TableBlock(table)) / TableRecordSize(table);
  SetScreen(viewScreen, static_cast<i16>(index));
  ListCursor.returnToView = 0;
  return true;
}

}  // namespace zn
