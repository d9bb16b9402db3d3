// The frame the object lists share: the list state, the six object kinds with their tables,
// titles and row formatters, the view lists (screens 4-9, complete in themselves), and the
// cursor frame of the lists with a cursor (screens 16-21): the arrows, X1/X2, ENTER and the
// monitor mouse, around each screen's own commit and refresh.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The list state, one set of console words (not saved with the show) that every list and
// editor screen shares; each uses the members it needs.
struct ListCursorRecord {
  u16 parameter = 0;    // palettes: the family base; cue list: the follow mode; editors: the object
  i16 column = 0;       // the cursor's column of its row, 0 the number column
  i16 top = 0;          // first object row shown
  i16 cursor = 0;       // selected object row
  u16 headerMode = 0;   // 1: the cursor is in the screen's header line
  i16 headerField = 0;  // the header line's field under the cursor
  u16 rangeFirst = 0;   // cue list: a cue-list master's range, 0 none
  u16 rangeLast = 20009;
  u16 rangeMaster = 0;  // master number + 1 of the range
  i16 popupFirst = 0;   // first entry shown of a long pop-up list
  u8 returnToView = 0;  // EXIT goes back to the view list of the same kind
};
extern ListCursorRecord ListCursor;

// The ids of a pop-up list box whose first row is its dashes: choice n types 10 x n.
inline constexpr i16 kPopupChoiceIds[8] = {-1, 0, 10, 20, 30, 40, 50, 60};

// The highest cue number a cue row count runs to.
inline constexpr u16 kAllCueRows = 20009;

enum ObjectKind : u8 {
  kObjectPalettes = 0,
  kObjectCues = 1,
  kObjectGroups = 2,
  kObjectEffects = 3,
  kObjectPages = 4,
  kObjectMacros = 5,
  kObjectShapes = 6,  // the shape table: the shape list's rows (no view list of its own)
};
inline constexpr u8 kObjectKindCount = 7;

// The table of a kind (palettes: of the family in ListCursor.parameter); 0 when the
// table has no block yet.
u32 ObjectListTable(u8 kind);
// Rows of a kind: the table's count; for cues one per cue plus one per part other than 0.
u32 ObjectListRowCount(u8 kind);
// Calls visit(cue record, part record or 0) for the cue rows from `first`, at most `count`
// of them; part 0 has no row of its own.
void ForEachCueRow(u32 first, u32 count, void (*visit)(void* context, u32 cue, u32 part),
                   void* context);

// Writes row 0 of a list: the kind's title with its count and the first and last number,
// or the empty-list message. False for an empty list.
bool DrawListTitleRow(u8 kind);

// The view lists (screens 4-9) by kind.
void InitObjectView(u8 kind, i16 parameter);
void DrawObjectView(u8 kind);

// The cursor frame of a list with a cursor. commit: 0 nothing typed, 1 applied, 2 refused;
// refresh(mode 0) after every move. columns: the column count the left and right keys wrap
// over; columnStarts: the first mouse column of each of them (a click picks the last column
// that starts at or before the mouse). move (optional): the screen's own cursor step for a
// key (up, down, left, right, X1, X2) on a list of `rows` rows, in place of the frame's.
// rowAttributes (optional): sets the attributes of a screen row before its object is
// written (record, and the part or 0). headerFields (optional, the screens with a defaults
// line): its field count, and the field a click on row 1 picks by the mouse column.
struct CursorListRoutines {
  u8 kind;
  u8 (*commit)();
  void (*refresh)(u8 mode);
  i16 columns;
  const u8* columnStarts;
  void (*move)(u8 key, i32 rows) = nullptr;
  void (*rowAttributes)(u32 row, u32 record, u32 part) = nullptr;
  i16 headerFields = 0;
  i16 (*headerFieldAt)(u8 column) = nullptr;
  // The entry field of the cursor's column, drawn at a screen row.
  void (*entry)(u8 row) = nullptr;
  // The editors of one object (optional): the rows their cursor moves over in place of the
  // kind's objects, and their own pick of a left click that neither the commit refused nor
  // a list box took, at the mouse cell (the frame refreshes and redraws after it).
  u32 (*rows)() = nullptr;
  void (*click)(u8 column, u8 row) = nullptr;
  // The cells of a row that the number column's attribute and the cursor take, and the
  // columns left of which a click picks a row.
  u8 numberCells = 4;
  u8 cursorCells = 80;
  u8 pickColumns = 80;
};
// The routines of each kind's list with a cursor (the ListWindow uses them in mode 1).
const CursorListRoutines* CursorListOfKind(u8 kind);
const CursorListRoutines* PaletteListRoutines();
const CursorListRoutines* PageListRoutines();
const CursorListRoutines* MacroListRoutines();
const CursorListRoutines* CueListRoutines();
const CursorListRoutines* GroupListRoutines();
const CursorListRoutines* EffectListRoutines();
// One object row of a kind at a screen row: the record at list row `index` (cues by cue
// row), with the kind's row format; false when there is none.
bool DrawObjectRowAt(u8 kind, u32 screenRow, u32 index);
void DrawObjectHeader(u8 kind, u32 screenRow);
// The column of a click at the mouse column by a screen's column starts.
i16 ColumnAtMouse(u8 mouseColumn, const u8* starts, i16 columns);
// MENU of the screens with a defaults line: a press commits and toggles the header mode, a
// second press opens the menu.
void ListHeaderMenuKey(u8 value);
// The same for a screen with its own commit and refresh.
void HeaderMenuKey(u8 value, u8 (*commit)(), void (*refresh)());
// Installs the frame's keys (63 up, 67 down, 64 left, 66 right, 65 ENTER, 60 EXIT, 98 X1,
// 99 X2 and the MouseHook) for the screen being opened; with a parameter other than -1 top,
// cursor and column start at 0.
void InstallCursorList(const CursorListRoutines* routines, i16 parameter);
const CursorListRoutines* CurrentCursorList();
// The frame's common drawing of a list with a cursor: title (message 501 as the bottom
// text), the header in row 2, number column attributes, the rows from top with the cursor
// row in 0xE0. False for an empty list (the title holds the empty-list message).
bool DrawCursorListFrame(u8 kind);
// The frame's reading of a typed entry: the number in tenths and ReadNumberToken's result
// (0 nothing typed), the command finished.
struct ListEntry {
  u8 code;
  i32 value;
};
ListEntry ReadListEntry();
// The first part of every refresh: the text entry closed and the command finished, the
// cursor kept shown (mode 0) or only clamped (mode 1).
void RefreshListCursor(u8 mode, u32 rows);
// On a text column: the text line opened over the stored text at the screen column with the
// text's length, in the cursor's row (mode 0) or row 2 (mode 1, the ListWindow).
void OpenListText(u8 mode, u32 textField, u8 screenColumn, u8 length);
// The simple lists' text commit: 0 when the edited text equals the stored one, else the
// text stored (all blanks: empty) with the family's update event; 1.
u8 CommitListText(u32 textField, u32 length, u16 updateEvent);
// Pulls the cursor into the list and keeps it shown (31 rows from top).
void KeepCursorShown(u32 rows);
void PostListRedraw();
// EXIT of a list with a cursor: back to the view list when opened from it, else back.
void CursorListExitKey(u8 value);

void ResetListFrame();

}  // namespace zn
