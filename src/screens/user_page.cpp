// Screen 59, the @User page: 33 rows of 80 characters of the operator's notes, typed on the
// PC keyboard (the dispatcher hands the characters to TypeUserPage), with its cursor keys
// and the monitor mouse. Page and cursor live in the show memory; the cursor is always
// read through its clamped form, so a value brought by a snapshot never moves the cell
// written off the page.
#include "core/events.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "screens/screen_services.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr u32 kFirstPageRow = 1;
constexpr u8 kCursorAttr = 0x4F;
constexpr i32 kRows = kUserPageRows;
constexpr i32 kColumns = kUserPageColumns;

void MoveCursor(i32 row, i32 column) {
  if (column < 0) {
    column = kColumns - 1;
    --row;
  } else if (column >= kColumns) {
    column = 0;
    ++row;
  }
  row = (row + kRows) % kRows;
  Store16(kSettingUserPageCursorRow, static_cast<u16>(row));
  Store16(kSettingUserPageCursorColumn, static_cast<u16>(column));
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

// Each arrow steps the cursor by (rows, columns), wrapping round the page.
template <i32 Rows, i32 Columns>
void ArrowKey(u8 value) {
  if (!Pressed(value)) return;
  MoveCursor(UserPageCursorRow() + Rows, UserPageCursorColumn() + Columns);
}

void ExitKey(u8 value) {
  if (!Pressed(value)) return;
  CheckUserPageEmpty();
  BackKey(value);
}

void ClickCell() {
  if ((g_Mouse.buttons & 1) == 0) return;
  const u32 row = g_Mouse.row;
  if (row < kFirstPageRow || row >= kFirstPageRow + kRows) return;
  MoveCursor(static_cast<i32>(row - kFirstPageRow),
             g_Mouse.column < kColumns ? g_Mouse.column : kColumns - 1);
}

}  // namespace

void InitUserPageScreen(i16) {
  KeyHandlerTable[kKeyUp] = ArrowKey<-1, 0>;
  KeyHandlerTable[kKeyDown] = ArrowKey<1, 0>;
  KeyHandlerTable[kKeyLeft] = ArrowKey<0, -1>;
  KeyHandlerTable[kKeyRight] = ArrowKey<0, 1>;
  KeyHandlerTable[kKeyExit] = ExitKey;
  g_ScreenHooks.MouseHook = ClickCell;
}

void DrawUserPage() {
  DrawScreenTitle("@User", MessageText(kMsgUserPageBottom), BandAttr());
  for (u32 cell = 0; cell < kUserPageSize; ++cell) {
    const u8 c = Load8(kUserPageOffset + cell);
    SetTextChar(kScreen, TextCell(kFirstPageRow, 0) + cell, c == 0 ? ' ' : c);
  }
  SetTextAttr(kScreen, TextCell(kFirstPageRow + UserPageCursorRow(), UserPageCursorColumn()), kCursorAttr);
}

}  // namespace zn
