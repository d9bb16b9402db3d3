/*
 * Decides from the words of the command line which pop-up is open, draws it and pages it.
 * SelectPopupFromCommandLine compares the choice with OptionPopup and, on a change, returns to the
 * first entry and posts a redraw; it draws nothing itself. DrawOptionPopup then empties the item
 * list, and the drawing routine of that pop-up writes its box and adds the items that can be
 * clicked. The paging keys move PopupTopRow by whole pages and post the same redraw. The remote
 * functions read the item list and the screen, so they reflect the last drawing.
 */
#include "command/option_popups.h"

#include <cstdio>

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "core/events.h"
#include "core/fixture_types.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "core/tokens.h"
#include "engine/editor_calls.h"
#include "engine/wheel_page.h"
#include "ui/console_calls.h"
#include "ui/popup_items.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

u16 OptionPopup = kPopupNone;
// Counts entries, not screen rows: 30 means that the second page is shown.
i16 PopupTopRow = 0;

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr u8 kFamilies = 6;

// The list pop-ups' box and columns.
constexpr u32 kListRow = 3;
constexpr u32 kListColumn = 58;
constexpr u32 kListWidth = 20;
constexpr u32 kListRows = 31;
// Items start one column inside the box, which covers columns 58 to 77. The end is the column
// behind the last one used, so texts cut by it stop at 76.
constexpr u32 kItemFirst = 59;
constexpr u32 kItemEnd = 77;

u32 Cell(u32 row, u32 column) { return TextCell(row, column); }

// Tests the starting cell alone. The arguments are unsigned, so a position that went below zero
// wraps to a large value and is refused too.
bool PopupOnText(u32 row, u32 column) { return row < kTextRows && column < kTextColumns; }

// The pop-up a word at index i of the line opens, by the choice table.
u16 PopupOfWord(const CommandLineRecord& l, i16 i) {
  // The tests run in order and the first match wins, which matters for @: with a parameter shown
  // it opens the levels, and otherwise, behind a family word, that family's built-in palettes.
  const i16 t = l.tokens[i];
  const i16 previous = i > 0 ? l.tokens[i - 1] : -1;
  const ParamPopupRecord& p = ParamPopupState;
  const bool paramType = p.shownType < kFixtureTypeSlotCount;
  if (t == kTokenMacro) return kPopupMacros;
  if (t >= kTokenPosPalette && t <= kTokenXtraPalette)
    return static_cast<u16>(kPopupPosPalettes + t - kTokenPosPalette);
  if (t == kTokenParam && paramType) return kPopupParam;
  if (t == kTokenAt && paramType && p.parameter <= kWheelPositions) return kPopupParamLevels;
  if (t == kTokenOptions && i > 0 && previous == kTokenAt && paramType &&
      p.parameter <= kWheelPositions)
    return kPopupParamDmx;
  // REC opens the modify options just when the update target spans more than one number; with
  // equal ends it falls through to the later tests.
  if (t == kTokenRec && UpdateTarget.endNumber != UpdateTarget.startNumber) return kPopupModifyOptions;
  if (t == kTokenAssign) return kPopupAssignX;
  if (t == kTokenAssignY) return kPopupAssignY;
  if (t == kTokenRescue) return kPopupRescue;
  if (t == kTokenBanks) return kPopupBanks;
  if (t == kTokenPartPart) return kPopupTiming;
  if (t == kTokenAt && i > 0 && previous >= kTokenPosFamily && previous <= kTokenXtraFamily)
    return static_cast<u16>(kPopupPosBuiltins + previous - kTokenPosFamily);
  // LOAD and SHAPE are recognised by token class, so the option tokens of that class keep the same
  // menu open and DrawLoad or DrawShape can mark the one chosen.
  const u8 cls = TokenClass(static_cast<u16>(t));
  if ((cls & kClassLoad) != 0) return kPopupLoad;
  if ((cls & kClassShape) != 0) return kPopupShape;
  if (t == kTokenFilter) return kPopupShapeFilter;
  if (t == kTokenList) return kPopupShapeList;
  if (t == kTokenId) return kPopupAttributeId;
  return kPopupNone;
}

u16 ChoosePopup() {
  const CommandLineRecord& l = CommandLine;
  // The count is limited to the room of the line, so the walk from the end stays inside the token
  // array.
  const i16 count = l.count < kCommandLineRoom ? l.count : kCommandLineRoom;
  for (i16 i = static_cast<i16>(count - 1); i >= l.start && i >= 0; --i) {
    const i16 t = l.tokens[i];
    // A value word (96 and more) is no token: it opens no pop-up and has no class.
    if (t < 0 || t >= kTokenKinds) return kPopupNone;
    // Digits are passed over so that a pop-up stays open while its number is typed: MACRO 1 2
    // still yields the macro list.
    if ((TokenClass(static_cast<u16>(t)) & kClassDigit) != 0) continue;
    // The last word that is not a digit decides alone. If it opens nothing, earlier words are not
    // tried.
    return PopupOfWord(l, i);
  }
  return kPopupNone;
}

// A stored text of a record, as it stands (it need not end in NUL).
void ReadRecordText(u32 at, u32 size, char* out) {
  // `out` needs room for size + 1 characters, because the NUL is added behind the full field.
  for (u32 c = 0; c < size; ++c) out[c] = static_cast<char>(Load8(at + c));
  out[size] = 0;
}

// Relies on the six palette tables lying one behind the other in family order; family 2 (COL)
// starts two table sizes after POS.
u32 PaletteTableOfFamily(u8 family) { return kPosPaletteTableOffset + family * kObjectTableSize; }

// The records of a table from the top row on, one a row: number (compact tenths) at column
// 59, ':' at `colon`, the text at `text` when it is not empty; a click types the number and
// ENTER.
void DrawRecordRows(u32 table, u32 colon, u32 text, u32 textField, u32 textSize) {
  // A table without a handle leaves the box with its title and no rows.
  if (TableHandle(table) == 0) return;
  const u32 count = TableCount(table);
  for (u32 k = 0; k < kPopupPageRows; ++k) {
    const u32 index = static_cast<u32>(PopupTopRow < 0 ? 0 : PopupTopRow) + k;
    if (index >= count) break;
    const u32 record = RecordAt(table, index);
    const u16 number = RecordKey(record);
    const u32 row = kPopupFirstRow + k;
    char buffer[24];
    FormatTenths(buffer, sizeof buffer, number, false);
    PopupText(row, kItemFirst, buffer);
    PopupText(row, colon, ":");
    // The buffer is sized for a macro text and palettes use it too, so `textSize` must not exceed
    // kMacroTextSize.
    char name[kMacroTextSize + 1];
    ReadRecordText(record + textField, textSize, name);
    if (name[0] != 0) PopupTextN(row, text, name, textSize);
    // The record key is already in tenths and goes in unchanged, whereas DrawBuiltinPopup has to
    // multiply its plain index by 10.
    AddNumberPopupItem(row, kItemFirst, kItemEnd, number, kTokenEnter);
  }
}

void DrawMacroPopup() {
  ClearPopupBox(kListRow, kListColumn, kListWidth, kListRows);
  PopupText(kListRow, 65, "Macro");
  DrawRecordRows(kMacroTableOffset, 63, 65, kMacroTextField, kMacroTextSize);
}

void DrawPalettePopup(u8 family) {
  static constexpr const char* kTitles[kFamilies] = {"Pos", "Dim", "Col", "Gob", "Beam", "Xtra"};
  ClearPopupBox(kListRow, kListColumn, kListWidth, kListRows);
  PopupText(kListRow, 66, kTitles[family]);
  DrawRecordRows(PaletteTableOfFamily(family), 62, 64, kPaletteTextField, kPaletteTextSize);
}

void DrawBuiltinPopup(u8 family) {
  static constexpr const char* kTitles[kFamilies] = {"Pos Palette",  "Dim Palette",
                                                     "Col Palette",  "Gob Palette",
                                                     "Beam Palette", "Xtra Palette"};
  ClearPopupBox(kListRow, kListColumn, kListWidth, kListRows);
  PopupText(kListRow, 62, kTitles[family]);
  const u32 n = kBuiltInPaletteChoices[family];
  for (u32 k = 0; k < kPopupPageRows; ++k) {
    // Built-in palettes count from 1, hence the + 1. With the top at 30, the 39 COL palettes show
    // 31 to 39 on rows 4 to 12, and the loop ends at 40.
    const u32 i = static_cast<u32>(PopupTopRow < 0 ? 0 : PopupTopRow) + k + 1;
    if (i > n) break;
    const u32 row = kPopupFirstRow + k;
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%2u :", i);
    PopupText(row, kItemFirst, buffer);
    char name[24] = {};
    // The size passed is one less than the zeroed buffer, which keeps its last byte as the closing
    // NUL.
    GetBuiltinPaletteName(name, sizeof name - 1, static_cast<u16>(i), family, 1);
    PopupTextN(row, 64, name, kItemEnd - 64);
    AddNumberPopupItem(row, kItemFirst, kItemEnd, static_cast<i32>(i * 10), kTokenEnter);
  }
}

// The stored shapes that suit the SHAPE dialogue's filter, in number order: `visit(record,
// match index)` for each; the number of matches.
template <class Visit>
u32 ForEachMatchingShape(Visit visit) {
  // The index given to `visit` counts matches, not table positions, so pages stay full when shapes
  // in between are filtered out. The visit cannot end the walk, since the return value needs the
  // whole count.
  const u32 table = kShapeTableOffset;
  if (TableHandle(table) == 0) return 0;
  const u32 count = TableCount(table);
  u32 matches = 0;
  for (u32 index = 0; index < count; ++index) {
    const u32 record = RecordAt(table, index);
    if (ShapeFitsSelection(record, ShapeFilter, NewShapeFlag) == 0) continue;
    visit(record, matches);
    ++matches;
  }
  return matches;
}

void DrawShapeListPopup() {
  ClearPopupBox(kListRow, kListColumn, kListWidth, kListRows);
  PopupText(kListRow, 63, "SHAPE LIST");
  const u32 top = static_cast<u32>(PopupTopRow < 0 ? 0 : PopupTopRow);
  ForEachMatchingShape([top](u32 record, u32 match) {
    // Matches outside the page are passed over here. With the top at 30, match 34 lands on row 8.
    if (match < top || match >= top + kPopupPageRows) return;
    const u32 row = kPopupFirstRow + (match - top);
    const u16 number = RecordKey(record);
    char buffer[24];
    FormatTenths(buffer, sizeof buffer, number, false);
    PopupText(row, kItemFirst, buffer);
    PopupText(row, 62, ":");
    char name[kShapeTextSize + 1];
    ReadRecordText(record + kShapeTextField, kShapeTextSize, name);
    if (name[0] != 0) PopupTextN(row, 64, name, kShapeTextSize);
    AddNumberPopupItem(row, kItemFirst, kItemEnd, number, kTokenEnter);
  });
}

// The number of entries of the open pop-up that pages; 0 for the pop-ups that do not.
u32 PopupEntryCount() {
  const u16 p = OptionPopup;
  if (p == kPopupMacros)
    return TableHandle(kMacroTableOffset) != 0 ? TableCount(kMacroTableOffset) : 0;
  if (p >= kPopupPosPalettes && p < kPopupPosPalettes + kFamilies) {
    const u32 table = PaletteTableOfFamily(static_cast<u8>(p - kPopupPosPalettes));
    return TableHandle(table) != 0 ? TableCount(table) : 0;
  }
  if (p == kPopupParam) return ParamRowCount();
  if (p == kPopupParamLevels || p == kPopupParamDmx) return ParamStepCount();
  // COL is the one built-in list longer than a page of 30 entries, so the other families report 0
  // and the paging keys leave them alone.
  if (p == kPopupColBuiltins) return kBuiltInPaletteChoices[2];
  // The empty visit makes this a pure count under the current filter, the same rule by which the
  // list is drawn.
  if (p == kPopupShapeList) return ForEachMatchingShape([](u32, u32) {});
  return 0;
}

}  // namespace

void ClearPopupBox(u32 row, u32 column, u32 width, u32 rows) {
  if (!PopupOnText(row, column)) return;
  // Rows beyond the bottom of the screen are cut off. The start row was checked above, so the
  // difference taken below is at least 1 for a box that has rows.
  const u32 last = row + rows > kTextRows ? kTextRows : row + rows;
  FillRows(kScreen, kAttrPlane, Cell(row, column), last - row, kPopupBoxAttr, width);
  FillRows(kScreen, kCharPlane, Cell(row, column), last - row, ' ', width);
}

void PopupText(u32 row, u32 column, const char* text) {
  if (PopupOnText(row, column)) PutText(kScreen, Cell(row, column), text);
}

void PopupTextN(u32 row, u32 column, const char* text, u32 length) {
  if (!PopupOnText(row, column)) return;
  // Never past the row: a stored text is cut where the box (and the row) ends.
  const u32 room = kTextColumns - column;
  const u32 width = length < room ? length : room;
  // Stops at the width or at a NUL, whichever comes first, so a text that fills its field needs no
  // NUL.
  for (u32 c = 0; c < width && text[c] != 0; ++c)
    SetTextChar(kScreen, Cell(row, column + c), static_cast<u8>(text[c]));
}

void PopupAttr(u32 row, u32 column, u32 width, u8 attr) {
  if (PopupOnText(row, column)) FillRows(kScreen, kAttrPlane, Cell(row, column), 1, attr, width);
}

namespace {

void AddItem(u8 kind, u32 row, u32 first, u32 end, i16 value, i16 followUp) {
  PopupItem item;
  item.kind = kind;
  item.firstColumn = static_cast<u8>(first);
  item.endColumn = static_cast<u8>(end);
  item.row = static_cast<u8>(row);
  item.value = value;
  item.followUp = followUp;
  AddPopupItem(item);
}

}  // namespace

void AddNumberPopupItem(u32 row, u32 first, u32 end, i32 value, i16 followUp) {
  // An item holds its value in 16 signed bits, so the number is limited before the cast: 40000
  // becomes 32767 and does not turn negative.
  const i32 v = value < 0 ? 0 : (value > 0x7FFF ? 0x7FFF : value);
  AddItem(kPopupItemNumber, row, first, end, static_cast<i16>(v), followUp);
}

void AddCodePopupItem(u32 row, u32 first, u32 end, i16 value, i16 followUp) {
  AddItem(kPopupItemCode, row, first, end, value, followUp);
}

void SelectPopupFromCommandLine() {
  const u16 chosen = ChoosePopup();
  // An unchanged choice leaves the page and the remote cursor alone; otherwise each further digit
  // would throw a paged list back to its start.
  if (chosen == OptionPopup) return;
  OptionPopup = chosen;
  // The three parameter pop-ups share this record, and PopupOfWord reads its type and parameter to
  // choose between them. It must survive the step from PARAM to @ and is cleared when another
  // pop-up, or none, takes over.
  if (chosen != kPopupParam && chosen != kPopupParamLevels && chosen != kPopupParamDmx)
    ParamPopupState = ParamPopupRecord{};
  ResetRemotePopupCursor();
  PopupTopRow = 0;
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

u8 OptionPopupOpen() { return OptionPopup != kPopupNone ? 1 : 0; }

void DrawOptionPopup() {
  const u16 p = OptionPopup;
  if (p == kPopupNone) return;
  // Must come before the drawing, which adds items one by one; otherwise the choices of the
  // previous drawing would remain in the list.
  ClearPopupItems();
  if (p == kPopupMacros) {
    DrawMacroPopup();
  } else if (p >= kPopupPosPalettes && p < kPopupPosPalettes + kFamilies) {
    DrawPalettePopup(static_cast<u8>(p - kPopupPosPalettes));
  } else if (p == kPopupParam) {
    DrawParamPopup();
  } else if (p == kPopupParamLevels || p == kPopupParamDmx) {
    DrawParamStepsPopup(p == kPopupParamDmx ? 1 : 0);
  } else if (p >= kPopupPosBuiltins && p < kPopupPosBuiltins + kFamilies) {
    DrawBuiltinPopup(static_cast<u8>(p - kPopupPosBuiltins));
  } else if (p == kPopupShapeList) {
    DrawShapeListPopup();
  } else {
    DrawOptionMenu(p);
  }
  g_ScreenHooks.PopupMouseHook = ClickPopupItem;
}

u8 OptionPopupItemCount() {
  // Closing a pop-up does not empty the list, because DrawOptionPopup returns before clearing it,
  // so old items must not be counted here.
  if (OptionPopup == kPopupNone) return 0;
  u8 n = 0;
  while (n < kPopupItemCapacity && PopupItems[n].kind != kPopupItemEnd) ++n;
  return n;
}

OptionPopupItem OptionPopupItemAt(u8 index) {
  if (index >= OptionPopupItemCount()) return OptionPopupItem{};
  const PopupItem& item = PopupItems[index];
  return OptionPopupItem{item.kind, item.value, item.followUp};
}

// `out` must hold 22 characters, and it stays untouched when the cursor is past the last item. The
// text is read back from the screen, so the pop-up has to be drawn first.
void RemoteFocusText(char* out, u8 popupCursor) {
  if (popupCursor >= OptionPopupItemCount()) return;
  const PopupItem& item = PopupItems[popupCursor];
  for (u32 c = 0; c < 21; ++c) {
    const u32 column = item.firstColumn + c;
    out[c] = column < kTextColumns && item.row < kTextRows
                 ? static_cast<char>(GetTextChar(kScreen, Cell(item.row, column)))
                 : ' ';
  }
  out[21] = 0;
}

void PagePopupForward(u8 value) {
  if (!Pressed(value)) return;
  const u32 n = PopupEntryCount();
  if (n == 0) return;
  // Paging past the end wraps to the start: with 39 entries the top goes from 0 to 30, and then 60
  // is too far and gives 0.
  const i32 next = PopupTopRow + kPopupPageRows;
  PopupTopRow = static_cast<i16>(next >= static_cast<i32>(n) ? 0 : next);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

void PagePopupBack(u8 value) {
  if (!Pressed(value)) return;
  const u32 n = PopupEntryCount();
  if (n == 0) return;
  if (PopupTopRow <= 0) {
    // From the first page this wraps to the last one. The n - 1 keeps an exact multiple from
    // giving an empty page: 60 entries give 59 / 30 = 1 and a top of 30, not 60.
    PopupTopRow = static_cast<i16>(n <= kPopupPageRows ? 0 : ((n - 1) / kPopupPageRows) * kPopupPageRows);
  } else {
    // A top that is not a whole page from the start goes to 0, never below it.
    PopupTopRow = static_cast<i16>(PopupTopRow < kPopupPageRows ? 0 : PopupTopRow - kPopupPageRows);
  }
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

// Sets the state directly, without the redraw and the cursor reset that a change through
// SelectPopupFromCommandLine brings.
void ResetOptionPopups() {
  OptionPopup = kPopupNone;
  PopupTopRow = 0;
}

}  // namespace zn
