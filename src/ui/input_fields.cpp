/*
 * Backs the entry widgets of the screens: a text line, the number typed on the command line, list
 * boxes with clickable items, the attribute family choice and the user page. The text line is
 * edited in its own buffer, while a number is read back from the command line's tokens whenever
 * its field is drawn. DrawListBox records the ids it placed in PickList, and the click and ordinal
 * lookups work from that record, so they answer for the last box drawn with ids. Edits post redraw
 * events instead of drawing.
 */
#include "ui/input_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/tokens.h"
#include "ui/beeper.h"
#include "ui/command_calls.h"
#include "ui/console_calls.h"
#include "ui/engine_calls.h"
#include "ui/list_window.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

TextEntryLineRecord TextEntryLine;
PickListRecord PickList;
AttributeDisplayRecord AttributeDisplay;
u16 CurrentObjectKind = 0;

namespace {

constexpr u8 kTextEntrySameAttr = 0x6F;
constexpr u8 kTextEntryChangedAttr = 0xCF;
constexpr u8 kListBoxAttr = 0xCF;
constexpr u8 kDisabledNibble = 0x07;
constexpr u8 kDigitClassBits = 0x03;
constexpr u8 kBottomBoxRow = 34;  // a box never covers the command line band
constexpr u8 kMaxObjectKindWithList = 6;
constexpr u32 kMaxItemAttributePairs = 64;
// The text buffers take one byte more than this, because BeginTextEntry writes a terminator at
// edited[length] and copies length + 1 bytes.
constexpr u8 kMaxTextEntryLength = 80;

constexpr u8 kNoFamilyStart = kNoGroupStart;
constexpr u8 kFirstAttributeWithoutFamily = 3;

void Redraw(u8 bits) { PostEventOr(RedrawQueue, kRedrawEvent, bits); }

// ---- Text entry ----

u8 EntryLength() {
  // Clamped at every read, so a larger length in the global record cannot carry the copies and
  // loops past 80 characters.
  return TextEntryLine.length <= kMaxTextEntryLength ? TextEntryLine.length : kMaxTextEntryLength;
}

// ---- Number entry ----

NumberEntry ReadNumberEntry() {
  NumberEntry entry;
  i32 value = 0;
  if (ReadNumberToken(nullptr, &value) == 0) return entry;
  // The value is in tenths: 125 gives whole 12, tenth 5 and kNumberEntryTenth, while 120 gives
  // whole 12 and kNumberEntryWhole. A number typed with a trailing point also comes out as whole
  // here.
  const u32 tenths = static_cast<u32>(value);
  entry.whole = tenths / 10u;
  entry.tenth = static_cast<u8>(tenths % 10u);
  entry.kind = entry.tenth != 0 ? kNumberEntryTenth : kNumberEntryWhole;
  return entry;
}

void TypeDigitThroughHook(u8 digit) {
  // Digits take the current screen's hook, so a screen with its own digit handling gets these too;
  // without a hook the digit is dropped.
  if (g_ScreenHooks.DigitHook) g_ScreenHooks.DigitHook(digit);
}

// ---- Pick list ----

bool TwoColumnPickList() { return PickList.secondColumn < PickList.endColumn; }

bool InsidePickList(u8 column, u8 row) {
  // The last test keeps row - firstRow within the rows the column arrays are read for, even when
  // endRow lies further down.
  return column >= PickList.firstColumn && column < PickList.endColumn &&
         row >= PickList.firstRow && row < PickList.endRow &&
         static_cast<u32>(row - PickList.firstRow) < kPickListRows;
}

u32 PickListRowCount() {
  if (PickList.endRow <= PickList.firstRow) return 0;
  const u32 rows = PickList.endRow - PickList.firstRow;
  return rows <= kPickListRows ? rows : kPickListRows;
}

// Calls visit(id) for every valid item in ordinal order (column 1 top to bottom, then
// column 2); stops when visit returns true. Returns the number visited.
template <typename Visit>
u16 WalkPickList(Visit visit) {
  u16 ordinal = 0;
  const u32 rows = PickListRowCount();
  const i16* columns[2] = {PickList.column1, PickList.column2};
  const u32 columnCount = TwoColumnPickList() ? 2 : 1;
  for (u32 c = 0; c < columnCount; ++c) {
    for (u32 r = 0; r < rows; ++r) {
      const i16 id = columns[c][r];
      // Negative entries take no ordinal, so ordinals have no gaps: a column of -1, 10, -1, 30
      // gives item 10 ordinal 0 and item 30 ordinal 1.
      if (id < 0) continue;
      if (visit(ordinal, id)) return ordinal;
      ++ordinal;
    }
  }
  return ordinal;
}

void ColourPickEntries(const u8* itemAttributes) {
  const bool twoColumns = TwoColumnPickList();
  const u32 rows = PickListRowCount();
  // The list is pairs of item number and attribute, ended by 0xFF in the number's place or by the
  // pair limit.
  for (u32 p = 0; p < kMaxItemAttributePairs && itemAttributes[2 * p] != 0xFF; ++p) {
    // Pairs hold whole numbers but the list ids are in tenths, so item 12 is looked for as id 120.
    const i16 id = static_cast<i16>(itemAttributes[2 * p] * 10);
    const u8 attr = itemAttributes[2 * p + 1];
    const bool disable = (attr & 0x0F) == kDisabledNibble;
    for (u32 r = 0; r < rows; ++r) {
      const u32 row = PickList.firstRow + r;
      if (PickList.column1[r] == id) {
        const u32 end = twoColumns ? PickList.secondColumn : PickList.endColumn;
        FillRows(kMainTextScreen, kAttrPlane, TextCell(row, PickList.firstColumn), 1, attr,
                 end - PickList.firstColumn);
        // Replacing the id takes the entry out of the clickable items while its text stays on the
        // screen in the new colour.
        if (disable) PickList.column1[r] = twoColumns ? kPickDisabled : kPickNoItem;
      }
      if (twoColumns && PickList.column2[r] == id) {
        FillRows(kMainTextScreen, kAttrPlane, TextCell(row, PickList.secondColumn), 1, attr,
                 PickList.endColumn - PickList.secondColumn);
        if (disable) PickList.column2[r] = kPickDisabled;
      }
    }
  }
}

// ---- Resets ----

// ---- @User page ----

constexpr u32 kUserPageCells = u32{kUserPageRows} * kUserPageColumns;
static_assert(kUserPageCells == kUserPageSize);
constexpr u8 kBackspace = 0x08;
constexpr u8 kCarriageReturn = 0x0D;
constexpr u8 kDeleteScanCode = 0x53;

u32 UserPageCell(u32 cell) { return kUserPageOffset + cell; }

void StoreUserPageCursor(u32 cell) {
  Store16(kSettingUserPageCursorRow, static_cast<u16>(cell / kUserPageColumns));
  Store16(kSettingUserPageCursorColumn, static_cast<u16>(cell % kUserPageColumns));
}

// Moves the page's cells from `from` on one cell towards the start, over `from` - 1; the
// page's last cell becomes 0.
void ShiftUserPageLeft(u32 from) {
  u8* page = ArenaPtr(kUserPageOffset);
  // `from` must be at least 1, as the move writes to from - 1. When it equals kUserPageCells, a
  // deletion in the last cell, nothing moves and that cell is just cleared.
  if (from < kUserPageCells) std::memmove(page + from - 1, page + from, kUserPageCells - from);
  page[kUserPageCells - 1] = 0;
}

void UserPageBackspace(u32 cell) {
  if (cell == 0) return;
  // The page is shifted as one run of cells, not row by row, so a backspace in column 0 joins the
  // text to the end of the row above.
  ShiftUserPageLeft(cell);
  StoreUserPageCursor(cell - 1);
}

void UserPageNewLine(u32 row, u32 column) {
  // The last row has no row below to take the rest of the line, so the key leaves the page and the
  // cursor as they are.
  if (row + 1 >= kUserPageRows) return;
  u8* page = ArenaPtr(kUserPageOffset);
  const u32 next = (row + 1) * kUserPageColumns;
  // Rows from the next one down move one row; the last row is lost.
  std::memmove(page + next + kUserPageColumns, page + next,
               kUserPageCells - next - kUserPageColumns);
  const u32 rest = kUserPageColumns - column;
  // This has to follow the move above, or the split-off text would overwrite the next row before
  // it had been shifted down. The cells it came from are cleared last.
  std::memcpy(page + next, page + row * kUserPageColumns + column, rest);
  std::memset(page + next + rest, 0, kUserPageColumns - rest);
  std::memset(page + row * kUserPageColumns + column, 0, rest);
  StoreUserPageCursor(next);
}

void UserPageDelete(u8 flags, u32 cell) {
  if (flags & kPcShiftFlag) {
    std::memset(ArenaPtr(kUserPageOffset), 0, kUserPageCells);
    StoreUserPageCursor(0);
    return;
  }
  // Shifting from the cell behind the cursor overwrites the cursor's own cell; the cursor stays
  // where it is.
  ShiftUserPageLeft(cell + 1);
}

}  // namespace

// Codes below kFirstItemToken are digits and go through the screen's digit hook, the others are
// appended as tokens. Negative codes and those from kNoItemCode up do nothing.
void TypeItemCode(i16 code) {
  if (code < 0 || code >= kNoItemCode) return;
  if (code < kFirstItemToken) {
    TypeDigitThroughHook(static_cast<u8>(code));
  } else {
    AppendToken(static_cast<u16>(code));
  }
}

// ---------------------------------------------------------------------------------------

void OpenTextEntry(const char* text, u8 column, u8 row, u8 length) {
  TextEntryLine = TextEntryLineRecord{};
  TextEntryLine.active = 1;
  TextEntryLine.column = column < kTextColumns ? column : 0;
  TextEntryLine.row = static_cast<u8>(ClampTextRow(row));
  TextEntryLine.length = length <= kMaxTextEntryLength ? length : kMaxTextEntryLength;
  // Screen cells run on from one row to the next, so a field reaching past the right edge would
  // continue on the row below; it is shortened instead.
  if (TextEntryLine.column + TextEntryLine.length > kTextColumns)
    TextEntryLine.length = static_cast<u8>(kTextColumns - TextEntryLine.column);
  if (text) {
    // No terminator is copied here: the record was just zeroed, and BeginTextEntry finds the end
    // of the text, pads it and terminates it. A null text gives a blank field.
    const u32 n = strnlen(text, TextEntryLine.length);
    std::memcpy(TextEntryLine.edited, text, n);
  }
  BeginTextEntry();
}

// Starts editing whatever `edited` holds: blanks fill it up to the length, the result is kept in
// `saved` for TextEntryChanged, and the cursor goes behind the last non-blank. "AB" in a field of
// 5 becomes "AB" and three blanks with the cursor at 2.
void BeginTextEntry() {
  const u8 length = EntryLength();
  char* edited = TextEntryLine.edited;
  const u32 end = strnlen(edited, length);
  std::memset(edited + end, ' ', length - end);
  edited[length] = 0;
  std::memcpy(TextEntryLine.saved, edited, length + 1u);
  u8 cursor = length;
  while (cursor > 0 && edited[cursor - 1] == ' ') --cursor;
  TextEntryLine.cursor = cursor;
}

bool TextEntryChanged() {
  return std::memcmp(TextEntryLine.edited, TextEntryLine.saved, EntryLength()) != 0;
}

void DrawTextEntryLine() {
  const u8 length = EntryLength();
  const u32 cell = TextCell(ClampTextRow(TextEntryLine.row), TextEntryLine.column);
  PutTextFieldN(kMainTextScreen, cell, TextEntryLine.edited, length, length);
  const bool changed = TextEntryChanged();
  const u8 attr = changed ? kTextEntryChangedAttr : kTextEntrySameAttr;
  // The cursor cell takes the colour the rest of the field does not have, so it stands out in both
  // states.
  const u8 cursorAttr = changed ? kTextEntrySameAttr : kTextEntryChangedAttr;
  FillRows(kMainTextScreen, kAttrPlane, cell, 1, attr, length + 1u);
  const u8 cursor = TextEntryLine.cursor <= length ? TextEntryLine.cursor : length;
  // A cursor behind a full field at the right edge would fall on the first cell of the next row,
  // so it is not drawn there.
  if (TextEntryLine.column + cursor < kTextColumns)
    SetTextAttr(kMainTextScreen, cell + cursor, cursorAttr);
}

u8 TrimTextEntry() {
  u8 end = EntryLength();
  while (end > 0 && TextEntryLine.edited[end - 1] == ' ') --end;
  // In a field that is not full, this 0 replaces a padding blank, so TextEntryChanged then sees a
  // difference from `saved` until BeginTextEntry pads the text again.
  TextEntryLine.edited[end] = 0;
  return end;
}

bool TypeTextEntryChar(char c) {
  Redraw(kRedrawAll);
  if (TextEntryLine.cursor >= EntryLength()) {
    StartBeeps(1);
    return false;
  }
  // The character replaces the one under the cursor; nothing behind it is moved along.
  TextEntryLine.edited[TextEntryLine.cursor++] = c;
  return true;
}

void DrawNumberEntry(u8 column, u8 row, u8 width) {
  ShowNumberEntry(ReadNumberEntry(), column, row, width);
}

void ShowNumberEntry(const NumberEntry& entry, u8 column, u8 row, u8 width) {
  if (column >= kTextColumns || width == 0) return;
  const u32 cell = TextCell(ClampTextRow(row), column);
  if (entry.kind == kNumberEntryNone) {
    // With no number typed, the field is just tinted: the low nibble comes from its second cell
    // and the high nibble becomes 6, so 0x1F turns into 0x6F. The text already there stays.
    const u8 attr = static_cast<u8>((GetTextAttr(kMainTextScreen, cell + 1) & 0x0F) | 0x60);
    FillRows(kMainTextScreen, kAttrPlane, cell, 1, attr, width);
    return;
  }
  char text[kTextColumns + 8];
  // A tenth or a point takes the last cell, so the whole part is right-aligned in one cell less:
  // at width 5, 12 fills all five cells and 12.5 puts "12" in the first four.
  const int digits = entry.kind == kNumberEntryWhole ? width : width - 1;
  int n = std::snprintf(text, sizeof text, "%*u", digits, static_cast<unsigned>(entry.whole));
  if (n < 0) return;
  // snprintf returns the length it wanted, which a large width can push past the buffer, so n is
  // checked before the extra glyph is written.
  if (entry.kind != kNumberEntryWhole && static_cast<u32>(n) + 1 < sizeof text) {
    text[n++] =
        entry.kind == kNumberEntryPoint ? '.' : static_cast<char>(kGlyphTenth0 + entry.tenth);
    text[n] = 0;
  }
  PutTextAttr(kMainTextScreen, cell, text, kAttrHighlight);
}

// Types a number given in tenths, capped at 999.9, digit by digit: 1055 goes out as 1, 0, 5, the
// point and 5, while 50 is a single 5.
void TypeNumber(u16 value, u8 run) {
  if (value > 9'999) value = 9'999;
  const u32 whole = value / 10u;
  const u8 hundreds = static_cast<u8>(whole / 100u);
  const u8 tens = static_cast<u8>(whole / 10u % 10u);
  if (hundreds != 0) TypeDigitThroughHook(hundreds);
  // A zero in the tens place must be typed once a hundreds digit has gone out, or 105 would become
  // 15.
  if (tens != 0 || hundreds != 0) TypeDigitThroughHook(tens);
  TypeDigitThroughHook(static_cast<u8>(whole % 10u));
  const u8 tenth = static_cast<u8>(value % 10u);
  if (tenth != 0) {
    AppendToken(kTokenPoint);
    TypeDigitThroughHook(tenth);
  }
  if (run) {
    ExecuteCommandLine();
    Redraw(kRedrawCommandBand);
  }
}

// An empty command also gives 1, which is why ScreenEnterKey asks CommandTyped first.
u8 IsNumberOnlyCommand() {
  u16 tokens[kCommandLineSize / 2];
  const u16 count = CurrentCommandTokens(tokens, kCommandLineSize / 2);
  for (u32 i = 0; i < count && i < kCommandLineSize / 2; ++i) {
    if ((TokenClass(tokens[i]) & kDigitClassBits) == 0) return 0;
  }
  return 1;
}

// Returns 1 and leaves the command line alone when the ENTER belongs to the screen: its text was
// edited, or the command is just a number. Otherwise EnterKey gets it and the result is 0. Value
// 0, and value 2 right after an ENTER token, skip the test and go to EnterKey.
u8 ScreenEnterKey(u8 value) {
  const bool confirm = value == 2 && LastCommandToken() == kTokenEnter;
  if (value != 0 && !confirm) {
    const bool textEdited = TextEntryLine.active != 0 && TextEntryChanged();
    const bool numberOnly = CommandTyped() != 0 && IsNumberOnlyCommand() != 0;
    if (textEdited || numberOnly) return 1;
  }
  EnterKey(value);
  return 0;
}

u8 ScreenDeleteKey(u8 value) {
  // With nothing typed and no text entry open, the DELETE is left to the screen, reported by 1.
  if (value != 0 && IsCommandLineEmpty() != 0 && TextEntryLine.active == 0) return 1;
  DeleteKey(value);
  return 0;
}

// ---------------------------------------------------------------------------------------

void ClearPickList() { PickList = PickListRecord{}; }

// Tries below the field, then above, then beside it. With the bottom limit at 34, a field on row
// 10 and 8 rows gives row 11; a field on row 30 gives rows 22 to 29 above it; a field on row 20
// with 18 rows fits neither way and gets rows 16 to 33 at its side.
ListBoxPlacement PlaceListBox(u8 column, u8 row, u8 width, u8 count, i8 fieldWidth) {
  ListBoxPlacement place;
  i32 left = column;
  // For a positive field width this lines up the right edges of box and field.
  if (left + width > static_cast<i32>(kTextColumns)) left -= width - fieldWidth;
  if (row + count < kBottomBoxRow) {
    place.row = static_cast<i16>(row + 1);
  } else if (row > count + 3) {
    place.row = static_cast<i16>(row - count);
    place.idShift = 1;
  } else {
    left += fieldWidth > 0 ? fieldWidth : -static_cast<i32>(width);
    place.row = static_cast<i16>(kBottomBoxRow - count);
  }
  // Whatever the field's place, the box stays on the screen.
  if (left + width > static_cast<i32>(kTextColumns)) left = static_cast<i32>(kTextColumns) - width;
  if (left < 0) left = 0;
  if (place.row < 0) place.row = 0;
  place.column = static_cast<i16>(left);
  return place;
}

void DrawListBox(const char* rows, u8 column, u8 row, u8 width, u8 count, i8 fieldWidth,
                 const u8* itemAttributes, const i16* ids) {
  if (width > kTextColumns) width = kTextColumns;
  if (count > kBottomBoxRow) count = kBottomBoxRow;
  if (fieldWidth != 0) DrawNumberEntry(column, row, static_cast<u8>(std::abs(fieldWidth)));
  if (count == 0 || width == 0 || !rows) return;
  const ListBoxPlacement place = PlaceListBox(column, row, width, count, fieldWidth);
  const u32 first = TextCell(static_cast<u32>(place.row), static_cast<u32>(place.column));
  for (u32 r = 0; r < count; ++r) {
    // Above the field the items come first and the header sits next to the field.
    const u32 source = place.idShift != 0 ? (r + 1) % count : r;
    PutTextFieldN(kMainTextScreen, first + r * kTextColumns, rows + source * width, width, width);
  }
  FillRows(kMainTextScreen, kAttrPlane, first, count, kListBoxAttr, width);
  // A box without ids is for display, and PickList keeps what it held before.
  if (!ids) return;

  ClearPickList();
  PickList.firstColumn = static_cast<u8>(place.column);
  PickList.endColumn = static_cast<u8>(place.column + width);
  PickList.firstRow = static_cast<u8>(place.row);
  PickList.endRow = static_cast<u8>(place.row + count);
  // The header's id tells the layout: kPickDisabled there means the ids come in pairs, left item
  // then right item, for each row.
  const bool twoColumns = ids[0] == kPickDisabled;
  // secondColumn equal to endColumn is how TwoColumnPickList recognises a single column.
  PickList.secondColumn =
      twoColumns ? static_cast<u8>(PickList.endColumn - width / 2) : PickList.endColumn;
  for (u32 k = 0; k < count; ++k) {
    // Ids follow the rotated rows: with 4 rows above the field, screen rows 0 to 2 take ids 1 to
    // 3, and row 3, where entry reaches 4, takes the header's id.
    const u32 entry = k + place.idShift;
    const bool has = entry < count;
    if (twoColumns) {
      PickList.column1[k] = has ? ids[2 * entry] : ids[0];
      PickList.column2[k] = has ? ids[2 * entry + 1] : ids[0];
    } else {
      PickList.column1[k] = has ? ids[entry] : ids[0];
    }
  }
  // Comes after the ids and the box colour are in place, since entries are found by id and their
  // colour would otherwise be painted over.
  if (itemAttributes) ColourPickEntries(itemAttributes);
}

i16 PickListItemAt(u8 column, u8 row) {
  if (!InsidePickList(column, row)) return kPickNoItem;
  const u32 k = row - PickList.firstRow;
  return column < PickList.secondColumn ? PickList.column1[k] : PickList.column2[k];
}

// A click anywhere in the box gives 1, even on a header or disabled entry, though just a valid
// item types its number and presses ENTER.
u8 ClickPickList() {
  if (!InsidePickList(g_Mouse.column, g_Mouse.row)) return 0;
  const i16 id = PickListItemAt(g_Mouse.column, g_Mouse.row);
  if (id >= 0) {
    AppendNumberTokens(static_cast<u16>(id), 1);
    // The live table is used so that the ENTER handler of the current screen receives the number.
    if (KeyHandlerTable[kKeyEnter]) KeyHandlerTable[kKeyEnter](1);
  }
  return 1;
}

i16 LastPickListIndex() {
  // A walk that is not stopped returns the number of valid items, so an empty list gives -1.
  return static_cast<i16>(WalkPickList([](u16, i16) { return false; }) - 1);
}

u16 FindPickListItem(i16 id) {
  // An id that is not in the list gives the number of valid items, one past the last ordinal.
  return WalkPickList([id](u16, i16 item) { return item == id; });
}

i16 GetPickListItem(u16 ordinal) {
  i16 found = 0;
  WalkPickList([&](u16 n, i16 item) {
    if (n != ordinal) return false;
    found = item;
    return true;
  });
  // Stays 0 when the ordinal is past the last item.
  return found;
}

// Fills `rows` and `ids` side by side, header first, starting with the record at table index
// `first`, which is not a macro number. The result counts the header, so 1 means no macros. `rows`
// needs kMacroListMaxRows full rows, as all of them are blanked, and no row is terminated.
u8 BuildMacroListRows(char* rows, i16* ids, u16 first) {
  static constexpr char kHeader[] = "-------Macro-------";
  static_assert(sizeof kHeader - 1 == kMacroListWidth);
  std::memset(rows, ' ', kMacroListMaxRows * kMacroListWidth);
  std::memcpy(rows, kHeader, kMacroListWidth);
  ids[0] = kPickNoItem;
  u8 count = 1;
  const u32 table = kMacroTableOffset;
  if (TableHandle(table) == 0) return count;
  const u16 records = TableCount(table);
  for (u32 i = first; i < records && count < kMacroListMaxRows; ++i, ++count) {
    const u32 record = RecordAt(table, i);
    const u16 number = RecordKey(record);
    char* out = rows + count * kMacroListWidth;
    char text[kFieldTextSize];
    const u32 n = FormatTenths(text, sizeof text, number, false);
    // The number gets columns 1 to 3 in front of the colon, so longer text is cut to keep the
    // layout.
    std::memcpy(out + 1, text, n < 3 ? n : 3);
    out[4] = ':';
    const char* name = reinterpret_cast<const char*>(ArenaPtr(record + kMacroTextField));
    const u32 length = strnlen(name, 12);
    std::memcpy(out + 6, name, length);
    ids[count] = static_cast<i16>(number);
  }
  return count;
}

void EmphasizeRow(u8* attributes, u32 length) {
  for (u32 i = 0; i < length; ++i) {
    // A low nibble of 0x0F is turned into 0 before the high nibble is set to 0xE: 0x1F becomes
    // 0xE0, while 0x17 becomes 0xE7.
    if ((attributes[i] & 0x0F) == 0x0F) attributes[i] = 0;
    attributes[i] = static_cast<u8>((attributes[i] & 0x0F) | 0xE0);
  }
}

// Unpacks one byte per field, hours on top: 0x01020304 gives "01:02:03:04". `out` needs 12 bytes,
// and the remainders by 100 hold each field to two digits so that the text fits. Hours from 24 up
// show as XX.
void FormatTimeCode(char* out, u32 timeCode) {
  const unsigned hours = timeCode >> 24;
  const unsigned minutes = (timeCode >> 16) & 0xFF;
  const unsigned seconds = (timeCode >> 8) & 0xFF;
  const unsigned frames = timeCode & 0xFF;
  if (hours >= 24) {
    std::snprintf(out, 12, "XX:%02u:%02u:%02u", minutes % 100u, seconds % 100u, frames % 100u);
  } else {
    std::snprintf(out, 12, "%02u:%02u:%02u:%02u", hours, minutes % 100u, seconds % 100u,
                  frames % 100u);
  }
}

// ---------------------------------------------------------------------------------------

void CloseListWindow() {
  ListWindow.state = kListWindowClosed;
  ListWindow.index = 0;
  TextEntryLine.active = 0;
  g_ScreenHooks.MouseHook = nullptr;
  Redraw(kRedrawAll);
}

void SelectAttributeFamily(u8 family) {
  if (family > 5) family = 0;
  if (AttributeDisplay.shown[0] >= kPaletteRowVariant) {
    // In the palette rows, the variants come in two groups of three: family 4 shows
    // kPaletteRowVariant + 3 in every slot and puts the focus on kPaletteRowVariant + 4.
    const u8 variant = family < 3 ? kPaletteRowVariant : kPaletteRowVariant + 3;
    for (u8& shown : AttributeDisplay.shown) shown = variant;
    AttributeDisplay.focus = static_cast<u8>(kPaletteRowVariant + family);
  } else {
    for (u8 slot = 0; slot < kFixtureTypeSlots; ++slot) {
      u8 start = FamilyOrderStart(slot, family);
      // A fixture type without attributes in this family still needs a valid start, so it gets a
      // fixed one.
      if (start >= kNoFamilyStart) start = kFirstAttributeWithoutFamily;
      AttributeDisplay.shown[slot] = start;
    }
    const u8 focus = FocusFixtureType();
    // The focus moves along if forced or still below 3. With no fixture selected the type is 255,
    // which fails the slot test and leaves the focus unchanged.
    if ((AttributeDisplay.force != 0 || AttributeDisplay.focus < 3) && focus < kFixtureTypeSlots)
      AttributeDisplay.focus = AttributeDisplay.shown[focus];
  }
  // The force request holds for one selection.
  AttributeDisplay.force = 0;
  Redraw(kRedrawAll);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

void SetObjectKind(u16 kind) {
  // Tested before the new kind is stored, since the list position belongs to the kind being left;
  // setting the same kind again keeps it.
  if (CurrentObjectKind < kMaxObjectKindWithList && CurrentObjectKind != kind)
    ListPosition = kNoListPosition;
  CurrentObjectKind = kind;
}

// ---------------------------------------------------------------------------------------

u16 UserPageCursorRow() {
  const u16 row = Load16(kSettingUserPageCursorRow);
  // The stored cursor can be out of range, so reads are limited to the page; ClampUserPageCursor
  // writes the limited values back.
  return row < kUserPageRows ? row : kUserPageRows - 1;
}

u16 UserPageCursorColumn() {
  const u16 column = Load16(kSettingUserPageCursorColumn);
  return column < kUserPageColumns ? column : kUserPageColumns - 1;
}

void ClampUserPageCursor() {
  StoreUserPageCursor(u32{UserPageCursorRow()} * kUserPageColumns + UserPageCursorColumn());
}

// Returns 1 when the key was used on the page. Any other key gives 0 before the empty check and
// the redraw, with the page untouched.
u8 TypeUserPage(u8 flags, u8 character) {
  const u32 row = UserPageCursorRow();
  const u32 column = UserPageCursorColumn();
  const u32 cell = row * kUserPageColumns + column;
  if (flags & kPcCharacterFlag) {
    Store8(UserPageCell(cell), character);
    // Typing in the last cell takes the cursor back to the first.
    StoreUserPageCursor((cell + 1) % kUserPageCells);
  } else if ((flags & kPcControlFlag) && character == kBackspace) {
    UserPageBackspace(cell);
  } else if ((flags & kPcControlFlag) && character == kCarriageReturn) {
    UserPageNewLine(row, column);
  } else if ((flags & kPcScanFlag) && character == kDeleteScanCode) {
    UserPageDelete(flags, cell);
  } else {
    return 0;
  }
  CheckUserPageEmpty();
  Redraw(kRedrawAll);
  return 1;
}

void ResetInputFields() {
  TextEntryLine = TextEntryLineRecord{};
  PickList = PickListRecord{};
  AttributeDisplay = AttributeDisplayRecord{};
  // Set directly, not through SetObjectKind, so ListPosition is left as it is.
  CurrentObjectKind = 0;
}

}  // namespace zn
