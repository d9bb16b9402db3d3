/*
 * Draws the object lists as rows of text and runs the keys and mouse of those that have a cursor.
 * View screens page ListCursor.top with two keys of their own; cursor screens first call
 * InstallCursorList, which stores their callback table in g_Cursor and points the keys here. A key
 * or click then commits what was typed, moves within ListCursor, calls the screen's refresh and
 * queues a redraw; a commit result of 2 or more stops the move. Both sorts of list draw through
 * WriteRows, which reads records by table position.
 */
#include "screens/list_frame.h"

#include "core/keys.h"
#include "screens/command_calls.h"

#include "core/arena.h"
#include "core/cues.h"
#include "core/events.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "core/object_edit.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "screens/object_rows.h"

namespace zn {

ListCursorRecord ListCursor;

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr u8 kViewTitleAttr = 0x2F;
constexpr u8 kHeaderAttr = 0x7F;
constexpr u8 kCursorAttr = 0xE0;
constexpr u32 kViewFirstRow = 2;
constexpr u32 kCursorFirstRow = 3;
constexpr u32 kLastObjectRow = 33;
constexpr i32 kViewPage = 32;
// A cursor list shows 31 rows, 3 to 33, so 30 is both the page step and the furthest the cursor
// may lie below top.
constexpr i32 kCursorPage = 30;
constexpr u32 kGuideRows = 10;

struct KindInfo {
  u8 viewScreen;
  u8 cursorScreen;
  u16 emptyMessage;
  const char* title;
  u32 table;  // 0: the palette family's
};
// Indexed directly by ObjectKind, so the entries must stay in the order of that enum.
constexpr KindInfo kKinds[kObjectKindCount] = {
    {kPaletteListViewScreen, kPaletteListScreen, 153, "%s list:%u", 0},
    {kCueListViewScreen, kCueListScreen, 154, "Cue list:%u", kCueTableOffset},
    {kGroupListViewScreen, kGroupListScreen, 157, "Group list:%u", kGroupTableOffset},
    {kEffectListViewScreen, kEffectListScreen, 158, "Effect list:%u", kEffectTableOffset},
    {kPageListViewScreen, kPageListScreen, 155, "Page list:%u", kPageTableOffset},
    {kMacroListViewScreen, kMacroListScreen, 156, "Macro list:%u", kMacroTableOffset},
    {kShapeListScreen, kShapeListScreen, 0, "Shape list:%u", kShapeTableOffset},
};
constexpr const char* kNoShapesText = "No Shapes";

// Gives 0 both for a kind without a table and for a table without a block, so callers need one
// test before reading records. The kind must be below kObjectKindCount, and for palettes
// ListCursor.parameter must already hold the family.
u32 TableOf(u8 kind) {
  const u32 table = kind == kObjectPalettes ? PaletteTable(ListCursor.parameter) : kKinds[kind].table;
  if (table == 0 || TableHandle(table) == 0) return 0;
  return table;
}

u16 ShownNumber(u8 kind, u32 record) {
  const u16 key = RecordKey(record);
  return kind == kObjectPalettes ? PaletteNumber(key) : key;
}

// Cues are absent because one cue can take several rows; WriteRows draws them through
// ForEachCueRow.
void WriteObjectRow(u8 kind, u32 row, u32 record) {
  switch (kind) {
    case kObjectPalettes:
      return DrawPaletteRow(row, record);
    case kObjectGroups:
      return DrawGroupRow(row, record);
    case kObjectEffects:
      return DrawEffectRow(row, record);
    case kObjectPages:
      return DrawPageRow(row, record);
    case kObjectMacros:
      return DrawMacroRow(row, record, false);
    case kObjectShapes:
      return DrawShapeRow(row, record);
    default:
      return;
  }
}

void WriteHeader(u8 kind, u32 row) {
  switch (kind) {
    case kObjectPalettes:
      return DrawPaletteHeader(row, ListCursor.parameter);
    case kObjectCues:
      return DrawCueHeader(row);
    case kObjectGroups:
      return DrawGroupHeader(row);
    case kObjectEffects:
      return DrawEffectHeader(row);
    case kObjectPages:
      return DrawPageHeader(row);
    case kObjectShapes:
      return DrawShapeHeader(row);
    default:
      return DrawMacroHeader(row, false);
  }
}

const CursorListRoutines* g_Cursor = nullptr;
// True just while DrawCursorListFrame writes its rows. g_Cursor may still hold another screen's
// routines when a view list or the ListWindow strip draws, and this flag keeps their attributes
// and cursor width out of it.
bool g_DrawingCursorList = false;

void RowAttributes(u32 row, u32 record, u32 part) {
  if (g_DrawingCursorList && g_Cursor != nullptr && g_Cursor->rowAttributes != nullptr) {
    g_Cursor->rowAttributes(row, record, part);
  }
}

u32 CursorCells() {
  return g_DrawingCursorList && g_Cursor != nullptr ? g_Cursor->cursorCells : kTextColumns;
}

// Object rows from `top` into the screen rows first..33; the cursor row (if any) gets the
// cursor attribute first.
void WriteRows(u8 kind, u32 top, u32 firstRow, i32 cursorRow, u32 rows) {
  // ForEachCueRow takes a plain function pointer, so its lambda cannot capture; the running screen
  // row travels through this struct.
  struct Context {
    u32 row;
    i32 cursorRow;
  } context{firstRow, cursorRow};
  auto mark = [](i32 cursor, u32 row) {
    if (cursor == static_cast<i32>(row)) {
      FillRows(kScreen, kAttrPlane, TextCell(row, 0), 1, kCursorAttr, CursorCells());
    }
  };
  if (kind == kObjectCues) {
    ForEachCueRow(
        top, rows,
        [](void* c, u32 cue, u32 part) {
          auto& ctx = *static_cast<Context*>(c);
          // The screen's own attributes go down before the cursor's, so the cursor bar covers them
          // where both apply.
          RowAttributes(ctx.row, cue, part);
          if (ctx.cursorRow == static_cast<i32>(ctx.row)) {
            FillRows(kScreen, kAttrPlane, TextCell(ctx.row, 0), 1, kCursorAttr, CursorCells());
          }
          if (part == 0) {
            DrawCueRow(ctx.row, cue, true);
          } else {
            DrawCuePartRow(ctx.row, part);
          }
          ++ctx.row;
        },
        &context);
    return;
  }
  const u32 table = TableOf(kind);
  const u32 count = table == 0 ? 0 : TableCount(table);
  for (u32 i = top; i < count && context.row < firstRow + rows; ++i, ++context.row) {
    RowAttributes(context.row, RecordAt(table, i), 0);
    mark(cursorRow, context.row);
    WriteObjectRow(kind, context.row, RecordAt(table, i));
  }
}

// At the top it wraps to the last page: with 100 rows, top 0 becomes 100 and then 68, showing rows
// 68 to 99. Further presses give 36, 4 and 0.
void PageViewUp(u8 value) {
  if (value == 0) return;
  // The view screens' ids must run in ObjectKind order, since the distance from the palette view's
  // id is used as the kind.
  const i32 n = static_cast<i32>(ObjectListRowCount(CurrentScreen() - kPaletteListViewScreen));
  i32 top = ListCursor.top;
  if (top == 0) top = n;
  ListCursor.top = static_cast<i16>(top <= kViewPage ? 0 : top - kViewPage);
  PostListRedraw();
}

// Returns to 0 once the next top would pass the end: with 100 rows, 0, 32, 64, 96, then 0.
void PageViewDown(u8 value) {
  if (value == 0) return;
  const i32 n = static_cast<i32>(ObjectListRowCount(CurrentScreen() - kPaletteListViewScreen));
  i32 top = ListCursor.top + kViewPage;
  if (top >= n) top = 0;
  ListCursor.top = static_cast<i16>(top);
  PostListRedraw();
}

// ---- the cursor frame ----

u32 CursorRows() {
  if (g_Cursor == nullptr) return 0;
  return g_Cursor->rows != nullptr ? g_Cursor->rows() : ObjectListRowCount(g_Cursor->kind);
}
u8 Commit() { return g_Cursor != nullptr && g_Cursor->commit != nullptr ? g_Cursor->commit() : 0; }
void Refresh() {
  if (g_Cursor != nullptr && g_Cursor->refresh != nullptr) g_Cursor->refresh(0);
}

// Meant for single steps: with 5 rows, -1 becomes 4 and 5 becomes 0. A count of 0 gives 0.
i16 Wrap(i32 value, i32 count) {
  if (count <= 0) return 0;
  if (value < 0) return static_cast<i16>(count - 1);
  if (value >= count) return 0;
  return static_cast<i16>(value);
}

// A key that moves: nothing but a redraw on an empty list or a refused commit.
template <typename Move>
void MoveKey(u8 value, u8 key, Move move) {
  if (!Pressed(value)) return;
  // Counted before the commit, and the move wraps over this count. On an empty list outside header
  // mode the commit is not called at all.
  const u32 n = CursorRows();
  // An empty list keeps its defaults line editable.
  if ((n != 0 || ListCursor.headerMode != 0) && Commit() < 2) {
    if (g_Cursor->move != nullptr) {
      g_Cursor->move(key, static_cast<i32>(n));
    } else {
      move(static_cast<i32>(n));
    }
    Refresh();
  }
  PostListRedraw();
}

void CursorUpKey(u8 value) {
  MoveKey(value, kKeyUp, [](i32 n) {
    if (ListCursor.headerMode == 0) ListCursor.cursor = Wrap(ListCursor.cursor - 1, n);
  });
}
void CursorDownKey(u8 value) {
  MoveKey(value, kKeyDown, [](i32 n) {
    // The first press leaves the header line for the row where the cursor already was, without
    // stepping it.
    if (ListCursor.headerMode != 0) {
      ListCursor.headerMode = 0;
    } else {
      ListCursor.cursor = Wrap(ListCursor.cursor + 1, n);
    }
  });
}
// Left and right step the column, or in header mode the header field; down leaves the
// header mode and up does nothing more there.
void StepColumn(int step) {
  if (ListCursor.headerMode != 0) {
    ListCursor.headerField = Wrap(ListCursor.headerField + step, g_Cursor->headerFields);
  } else {
    ListCursor.column = Wrap(ListCursor.column + step, g_Cursor->columns);
  }
}
void CursorLeftKey(u8 value) {
  MoveKey(value, kKeyLeft, [](i32) { StepColumn(-1); });
}
void CursorRightKey(u8 value) {
  MoveKey(value, kKeyRight, [](i32) { StepColumn(1); });
}

void CursorEnterKey(u8 value) {
  if (ScreenEnterKey(value) == 0) return;
  if (Commit() < 2) Refresh();
  PostListRedraw();
}

// Stops on the last row before wrapping: with 70 rows the cursor goes 0, 30, 60, 69, then 0.
i16 PageForward(i32 cursor, i32 n) {
  if (cursor >= n - 1) return 0;
  return static_cast<i16>(cursor + kCursorPage < n - 1 ? cursor + kCursorPage : n - 1);
}
// From row 0 it jumps to the start of the last block of 30: with 70 rows, 69 / 30 * 30 is 60, then
// 30 and 0. With no rows, -1 / 30 truncates to 0.
i16 PageBack(i32 cursor, i32 n) {
  if (cursor <= 0) return static_cast<i16>((n - 1) / kCursorPage * kCursorPage);
  return static_cast<i16>(cursor > kCursorPage ? cursor - kCursorPage : 0);
}

void CursorX1Key(u8 value) {
  if (OptionPopupOpen() != 0) return PagePopupForward(value);  // the pop-up pages first
  MoveKey(value, kKeyPopupForward, [](i32 n) { ListCursor.cursor = PageForward(ListCursor.cursor, n); });
}
void CursorX2Key(u8 value) {
  if (OptionPopupOpen() != 0) return PagePopupBack(value);
  MoveKey(value, kKeyPopupBack, [](i32 n) { ListCursor.cursor = PageBack(ListCursor.cursor, n); });
}

void CursorMouseHook() {
  const u32 n = CursorRows();
  if (n == 0 || (g_Mouse.buttons & 1) == 0) return;
  // What was typed is committed before the click can choose something else, and a refused commit
  // drops the click. A click that the pick list took goes no further either.
  if (Commit() >= 2 || ClickPickList() != 0) return;
  const u8 row = g_Mouse.row;
  if (g_Cursor->click != nullptr) {
    g_Cursor->click(g_Mouse.column, row);
  } else if (row == 0) {
    const i32 c = ListCursor.cursor;
    // The title row splits at column 74: right of it pages forward, the rest pages back. Unlike X1
    // and X2 this stops at the ends; with 70 rows, 50 goes to 69 and 20 goes to 0.
    ListCursor.cursor = g_Mouse.column > 74
                            ? static_cast<i16>(c + kCursorPage < static_cast<i32>(n) ? c + kCursorPage
                                                                                     : n - 1)
                            : static_cast<i16>(c <= kCursorPage ? 0 : c - kCursorPage);
  } else if (row == 1 && g_Cursor->headerFieldAt != nullptr) {
    ListCursor.headerMode = 1;
    ListCursor.headerField = g_Cursor->headerFieldAt(g_Mouse.column);
  } else if (row >= kCursorFirstRow && row <= kLastObjectRow && g_Mouse.column < g_Cursor->pickColumns) {
    const i32 picked = ListCursor.top + row - static_cast<i32>(kCursorFirstRow);
    // A click below the last object keeps the row cursor, but still leaves header mode and picks a
    // column.
    if (picked < static_cast<i32>(n)) ListCursor.cursor = static_cast<i16>(picked);
    ListCursor.headerMode = 0;
    ListCursor.column = ColumnAtMouse(g_Mouse.column, g_Cursor->columnStarts, g_Cursor->columns);
  }
  Refresh();
  PostListRedraw();
}

}  // namespace

u32 ObjectListTable(u8 kind) { return kind < kObjectKindCount ? TableOf(kind) : 0; }

u32 ObjectListRowCount(u8 kind) {
  if (kind >= kObjectKindCount) return 0;
  if (kind == kObjectCues) return TableOf(kind) == 0 ? 0 : CountCueRowsUpTo(kAllCueRows);
  const u32 table = TableOf(kind);
  return table == 0 ? 0 : TableCount(table);
}

// Cue rows are not stored, so the walk starts at the first cue and counts the rows it skips. If a
// cue with parts 0, 1 and 2 is followed by another cue, they fill rows 0 to 2 and row 3; first 1
// with count 2 visits parts 1 and 2.
void ForEachCueRow(u32 first, u32 count, void (*visit)(void* context, u32 cue, u32 part),
                   void* context) {
  if (TableOf(kObjectCues) == 0 || count == 0) return;
  u32 row = 0;
  const u32 end = first + count;
  for (u32 i = 0; i < TableCount(kCueTableOffset) && row < end; ++i) {
    const u32 cue = RecordAt(kCueTableOffset, i);
    if (row >= first) visit(context, cue, 0);
    ++row;
    // Only the number is read before the visit, so a visitor may redraw the screen but not
    // change the cue table.
    ForEachCuePart(CuePartTableOf(cue), [&](u32 part) {
      // Returning leaves this one call, not the walk over the parts, so the end test is needed
      // here as well as in the outer loop.
      if (Load16(part) == 0 || row >= end) return;
      if (row >= first) visit(context, cue, part);
      ++row;
    });
  }
}

bool DrawListTitleRow(u8 kind) {
  const u32 table = TableOf(kind);
  // For cues this is the number of cues, not of rows, so the title does not count parts.
  const u32 count = table == 0 ? 0 : TableCount(table);
  const u32 title = TextCell(kTitleRow, 0);
  if (count == 0) {
    const u16 message = kKinds[kind].emptyMessage;
    PutText(kScreen, title, message != 0 ? MessageText(message) : kNoShapesText);
    return false;
  }
  char text[40];
  if (kind == kObjectPalettes) {
    FormatConsole(text, sizeof text, kKinds[kind].title, PaletteFamilyName(ListCursor.parameter),
                  count);
  } else {
    FormatConsole(text, sizeof text, kKinds[kind].title, count);
  }
  PutTextField(kScreen, title, text, 20);
  char number[kFieldTextSize];
  FormatTenths(number, sizeof number, ShownNumber(kind, RecordAt(table, 0)), true);
  PutTextField(kScreen, TextCell(kTitleRow, 20), number, 4);
  PutText(kScreen, TextCell(kTitleRow, 24), "-");
  FormatTenths(number, sizeof number, ShownNumber(kind, RecordAt(table, count - 1)), false);
  PutTextField(kScreen, TextCell(kTitleRow, 25), number, 6);
  return true;
}

void InitObjectView(u8 kind, i16 parameter) {
  // The keys are set before the reactivation test, because a screen that comes back needs them
  // too, while its position must be kept.
  KeyHandlerTable[kKeyExit] = BackKey;
  KeyHandlerTable[kKeyUp] = PageViewUp;
  KeyHandlerTable[kKeyDown] = PageViewDown;
  if (parameter == kReactivateScreen) return;
  ListCursor.top = 0;
  if (kind == kObjectPalettes) ListCursor.parameter = static_cast<u16>(parameter);
}

void DrawObjectView(u8 kind) {
  DrawScreenTitle("", MessageText(kMsgPagesBottom), kViewTitleAttr);
  FillRows(kScreen, kAttrPlane, TextCell(1, 0), 1, kHeaderAttr, kTextColumns);
  WriteHeader(kind, 1);
  const u32 n = ObjectListRowCount(kind);
  // Records may have gone since top was set, so a top past the end moves to the last row.
  if (ListCursor.top < 0 || static_cast<u32>(ListCursor.top) >= n) {
    ListCursor.top = static_cast<i16>(n == 0 ? 0 : n - 1);
  }
  if (DrawListTitleRow(kind)) WriteRows(kind, static_cast<u32>(ListCursor.top), kViewFirstRow, -1,
                                           kLastObjectRow + 1 - kViewFirstRow);
  DrawRowGuides(kScreen, TextCell(4, 0), kGuideRows, kTextColumns);
}

void InstallCursorList(const CursorListRoutines* routines, i16 parameter) {
  // The pointer is kept, not a copy, so the routines must stay alive while the list is installed.
  g_Cursor = routines;
  KeyHandlerTable[kKeyUp] = CursorUpKey;
  KeyHandlerTable[kKeyDown] = CursorDownKey;
  KeyHandlerTable[kKeyLeft] = CursorLeftKey;
  KeyHandlerTable[kKeyRight] = CursorRightKey;
  KeyHandlerTable[kKeyEnter] = CursorEnterKey;
  KeyHandlerTable[kKeyExit] = CursorListExitKey;
  KeyHandlerTable[kKeyPopupForward] = CursorX1Key;
  KeyHandlerTable[kKeyPopupBack] = CursorX2Key;
  g_ScreenHooks.MouseHook = CursorMouseHook;
  if (parameter == kReactivateScreen) return;
  ListCursor.top = 0;
  ListCursor.cursor = 0;
  ListCursor.column = 0;
}

const CursorListRoutines* CurrentCursorList() { return g_Cursor; }

// The cursor is clamped first because top is then derived from it. With 100 rows, top 0 and cursor
// 50, top becomes 20 and the cursor lands on screen row 33; with top 20 and cursor 5, top becomes
// 5.
void KeepCursorShown(u32 rows) {
  if (rows == 0) {
    ListCursor.cursor = 0;
    ListCursor.top = 0;
    return;
  }
  if (ListCursor.cursor < 0) ListCursor.cursor = 0;
  if (static_cast<u32>(ListCursor.cursor) >= rows) ListCursor.cursor = static_cast<i16>(rows - 1);
  if (ListCursor.top < 0 || ListCursor.cursor < ListCursor.top) ListCursor.top = ListCursor.cursor;
  if (ListCursor.cursor > ListCursor.top + kCursorPage) {
    ListCursor.top = static_cast<i16>(ListCursor.cursor - kCursorPage);
  }
}

bool DrawCursorListFrame(u8 kind) {
  ClearPickList();
  DrawScreenTitle("", MessageText(kMsgChooseHint), BandAttr());
  // These marks show where CursorMouseHook pages, so their columns and its split at column 74 must
  // change together.
  if (g_Mouse.pointerShown != 0) {
    PutText(kScreen, TextCell(kTitleRow, 70), "\x02\x02\x02\x02 \x01\x01\x01\x01");
  }
  FillRows(kScreen, kAttrPlane, TextCell(2, 0), 1, kHeaderAttr, kTextColumns);
  WriteHeader(kind, 2);
  FillRows(kScreen, kAttrPlane, TextCell(kCursorFirstRow, 0), kLastObjectRow + 1 - kCursorFirstRow,
           kHeaderAttr, g_Cursor != nullptr ? g_Cursor->numberCells : 4);
  const u32 n = ObjectListRowCount(kind);
  KeepCursorShown(n);
  if (!DrawListTitleRow(kind)) return false;
  // -1 matches no row and hides the cursor bar in header mode. Otherwise cursor 12 with top 10
  // gives screen row 5.
  const i32 cursorRow = ListCursor.headerMode != 0
                            ? -1
                            : ListCursor.cursor - ListCursor.top + static_cast<i32>(kCursorFirstRow);
  g_DrawingCursorList = true;
  WriteRows(kind, static_cast<u32>(ListCursor.top), kCursorFirstRow, cursorRow,
            kLastObjectRow + 1 - kCursorFirstRow);
  g_DrawingCursorList = false;
  return true;
}

ListEntry ReadListEntry() {
  ListEntry entry{};
  entry.code = ReadNumberToken(nullptr, &entry.value);
  FinishCommand();
  if (entry.code == 0) entry.value = 0;
  return entry;
}

void RefreshListCursor(u8 mode, u32 rows) {
  TextEntryLine.active = 0;
  FinishCommand();
  // The ListWindow strip shows one row and does not scroll, so mode 1 leaves top as it was.
  if (mode == 0) {
    KeepCursorShown(rows);
  } else if (rows == 0) {
    ListCursor.cursor = 0;
  } else if (static_cast<u32>(ListCursor.cursor) >= rows) {
    ListCursor.cursor = static_cast<i16>(rows - 1);
  }
}

void OpenListText(u8 mode, u32 textField, u8 screenColumn, u8 length) {
  // Zero-filled and one byte longer than the longest copy, so the text stays terminated even when
  // kCueTextSize characters are taken.
  char text[kCueTextSize + 1] = {};
  for (u32 i = 0; i < length && i < kCueTextSize; ++i) text[i] = static_cast<char>(Load8(textField + i));
  const i32 row = mode == 0 ? ListCursor.cursor - ListCursor.top + static_cast<i32>(kCursorFirstRow) : 2;
  OpenTextEntry(text, screenColumn, static_cast<u8>(row), length);
}

u8 CommitListText(u32 textField, u32 length, u16 updateEvent) {
  if (TextEntryLine.active == 0 || textField == 0) return 0;
  return EditObjectText(textField, TextEntryLine.edited, length, updateEvent) ? 1 : 0;
}

const CursorListRoutines* CursorListOfKind(u8 kind) {
  switch (kind) {
    case kObjectPalettes:
      return PaletteListRoutines();
    case kObjectCues:
      return CueListRoutines();
    case kObjectGroups:
      return GroupListRoutines();
    case kObjectEffects:
      return EffectListRoutines();
    case kObjectPages:
      return PageListRoutines();
    case kObjectMacros:
      return MacroListRoutines();
    default:
      return nullptr;
  }
}

bool DrawObjectRowAt(u8 kind, u32 screenRow, u32 index) {
  if (kind >= kObjectKindCount || index >= ObjectListRowCount(kind)) return false;
  WriteRows(kind, index, screenRow, -1, 1);
  return true;
}

void DrawObjectHeader(u8 kind, u32 screenRow) {
  if (kind < kObjectKindCount) WriteHeader(kind, screenRow);
}

i16 ColumnAtMouse(u8 mouseColumn, const u8* starts, i16 columns) {
  i16 column = 0;
  // Expects ascending starts, since the last match wins: starts 0, 5, 20 and mouse column 7 give
  // column 1. Left of the first start, or without starts, the result is 0.
  for (i16 i = 0; starts != nullptr && i < columns; ++i) {
    if (mouseColumn >= starts[i]) column = i;
  }
  return column;
}

void ListHeaderMenuKey(u8 value) { HeaderMenuKey(value, Commit, Refresh); }

void HeaderMenuKey(u8 value, u8 (*commit)(), void (*refresh)()) {
  // Tested before the plain press, so a second press opens the menu instead of toggling the header
  // again.
  if (SecondPress(value)) return SetScreen(kMainMenuScreen, 0);
  if (!Pressed(value)) return;
  // A refused entry leaves the header mode unchanged. Both callbacks are called unchecked and must
  // not be null.
  if (commit() < 2) {
    ListCursor.headerMode = ListCursor.headerMode != 0 ? 0 : 1;
    refresh();
  }
  PostListRedraw();
}

void PostListRedraw() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll); }

void CursorListExitKey(u8 value) {
  if (!Pressed(value)) return;
  if (ListCursor.returnToView != 0 && g_Cursor != nullptr) {
    ListCursor.returnToView = 0;
    // Saved before SetScreen because InitObjectView sets top to 0 for a newly opened view; it is
    // put back below so the view returns to the same place.
    const i16 top = ListCursor.top;
    const u8 kind = g_Cursor->kind;
    SetScreen(kKinds[kind].viewScreen,
              kind == kObjectPalettes ? static_cast<i16>(ListCursor.parameter) : 0);
    ListCursor.top = top;
  } else {
    BackKey(value);
  }
  // Cleared on both paths, so a later EXIT goes through BackKey unless the flag is set again.
  ListCursor.returnToView = 0;
  PostListRedraw();
}

// With g_Cursor null, CursorRows and Commit give 0 and Refresh does nothing until a list is
// installed.
void ResetListFrame() {
  ListCursor = ListCursorRecord{};
  g_Cursor = nullptr;
}

}  // namespace zn
