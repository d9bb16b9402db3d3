// Screen 37, "Printer": what goes into the show report and where it is written. One row
// per item with its List flag, and for the object tables a Data flag and a From-To range;
// the top row holds "All/None" and "Print", reached with MENU. The setup screens' pattern
// does the keys and the mouse.
#include <cstring>

#include "command/command_line.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/show_memory.h"
#include "storage/printer.h"
#include "storage/report_writer.h"
#include "storage/show_report.h"
#include "storage/storage_services.h"
#include "ui/input_fields.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kTopRow = 1;
constexpr u8 kHeadingRow = 2;
constexpr u8 kFirstItemRow = 3;
constexpr u8 kLastClickRow = 33;
// Screen row of each item, in ascending order, which PickPrinterField relies on. Rows 15, 22 and
// 26 stay empty between the groups.
constexpr u8 kItemRows[kPrintItemCount] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                           14, 16, 17, 18, 19, 20, 21, 23, 24, 25, 27};
constexpr const char* kItemNames[kPrintItemCount] = {
    "POS",           "DIM",           "COL",            "GOB",    "BEAM",
    "XTRA",          "Shape",         "Cue",            "Group",  "Effect",
    "Page",          "Macro",         "Channels Patch", "Dimmers Patch",
    "Fixtures Patch", "Curves",       "Fixtures Cache", "Fixture Palettes",
    "Devices Cache", "Midi Patch",    "Time Code",      "Help"};

constexpr u8 kListColumn = 19;
constexpr u8 kDataColumn = 33;
constexpr u8 kFromColumn = 41;
constexpr u8 kToColumn = 46;
constexpr u8 kAllNoneColumn = 19;
constexpr u8 kPrintColumn = 43;
constexpr u8 kTopSplitColumn = 42;
constexpr u8 kRangeWidth = 4;
constexpr char kSeparator = 31;
constexpr u8 kHeaderAttr = 0x7F;
constexpr u8 kDisabledEntryAttr = 0xC7;

// The choice lists are one string cut into lines of equal width: here 24 characters make three
// lines of 8, a rule of dashes and two choices. Changing a text means keeping each line at its
// full width.
constexpr const char* kFlagChoices = "-------- 0: NO   1: YES ";
constexpr const char* kAllNoneChoices = "--------- 0: NONE  1: ALL  ";
constexpr u8 kDestinationWidth = 36;
constexpr const char* kDestinationHead =
    "------------------------------------"
    "                                    "
    " 1: TO PRINT\\xxx.TXT ON HARD DISK   "
    " 2: TO PRINT\\xxx.TXT ON FLOPPY DISK ";
constexpr const char* kOneStick = " 3: TO PRINT\\xxx.TXT ON USB-STICK   ";
constexpr const char* kStickA = " 3: TO PRINT\\xxx.TXT ON USB-A-STICK ";
constexpr const char* kStickB = " 4: TO PRINT\\xxx.TXT ON USB-B-STICK ";

enum Column : i16 { kColumnList = 0, kColumnData = 1, kColumnFrom = 2, kColumnTo = 3 };

// The cursor: the item (row), its column, the top-row flag (menuFlag) and the top row's
// column (menuRow: 0 All/None, 1 Print).
i16& Item() { return SetupCursor.row; }
i16& ItemColumn() { return SetupCursor.column; }
bool OnTopRow() { return SetupCursor.menuFlag != 0; }

// Brings the cursor into range. Items 12 to 21 have no Data, From or To, so their column is forced
// to List, which must come after the item itself is clamped.
void ClampPrinterCursor() {
  if (Item() < 0) Item() = 0;
  if (Item() >= kPrintItemCount) Item() = kPrintItemCount - 1;
  if (ItemColumn() < 0) ItemColumn() = 0;
  if (ItemColumn() > kColumnTo) ItemColumn() = kColumnTo;
  if (Item() >= kPrintObjectItemCount) ItemColumn() = kColumnList;
  if (SetupCursor.menuRow != 0) SetupCursor.menuRow = 1;
}

// The loop may run over all 22 items for both flags because SetPrintDataFlag ignores the items
// from 12 on.
void SetEveryFlag(bool on) {
  for (u8 item = 0; item < kPrintItemCount; ++item) {
    SetPrintListFlag(item, on);
    SetPrintDataFlag(item, on);
  }
}

// Numbers arrive in tenths, so a typed 3 is 30. The stick count decides whether 3 and 4 count:
// with one stick 40 gives 0, which means no destination, as does 20, the floppy line.
u8 DestinationOf(i32 tenths) {
  const u8 sticks = DriveState.usbStickCount;
  if (tenths == 10) return kPrintToHardDisk;
  if (tenths == 30 && sticks >= 1) return kPrintToFirstUsb;
  if (tenths == 40 && sticks >= 2) return kPrintToSecondUsb;
  return 0;
}

// Takes the typed number to the field under the cursor. With nothing typed it returns before
// FinishCommand; after that point a value that does not suit the field is dropped without a change
// and still counts as handled.
u8 ApplyPrinterValue() {
  i32 tenths = 0;
  if (ReadNumberToken(nullptr, &tenths) == 0) return kApplyNothingTyped;
  FinishCommand();
  if (OnTopRow()) {
    if (SetupCursor.menuRow == 0) {
      if (tenths == 0 || tenths == 10) SetEveryFlag(tenths == 10);
    } else if (const u8 destination = DestinationOf(tenths); destination != 0) {
      PrintShowReport(destination);
    }
    return kApplyHandled;
  }
  const u8 item = static_cast<u8>(Item());
  switch (ItemColumn()) {
    case kColumnList:
    case kColumnData:
      if (tenths != 0 && tenths != 10) break;
      if (ItemColumn() == kColumnList) {
        SetPrintListFlag(item, tenths == 10);
      } else {
        SetPrintDataFlag(item, tenths == 10);
      }
      break;
    case kColumnFrom:
    case kColumnTo: {
      // The record holds 16 bits, so the number is limited first: 70000 tenths is stored as 65535
      // and not as the 4464 a plain cast would give.
      const u16 number = static_cast<u16>(tenths < 0 ? 0 : (tenths > 0xFFFF ? 0xFFFF : tenths));
      if (ItemColumn() == kColumnFrom) {
        SetPrintFrom(item, number);
      } else {
        SetPrintTo(item, number);
      }
      break;
    }
    default:
      break;
  }
  return kApplyHandled;
}

// On the top row only a step down leads back to the items, and any column step swaps All/None and
// Print. Among the items the row is moved before the column, since the new item decides whether
// the column may change at all.
void MovePrinterCursor(i8 rowStep, i8 columnStep) {
  if (OnTopRow()) {
    if (rowStep > 0) SetupCursor.menuFlag = 0;
    if (columnStep != 0) SetupCursor.menuRow = SetupCursor.menuRow != 0 ? 0 : 1;
    return;
  }
  if (rowStep != 0) Item() = WrapSetupStep(Item(), rowStep, kPrintItemCount);
  if (columnStep != 0) {
    ItemColumn() = Item() < kPrintObjectItemCount ? WrapSetupStep(ItemColumn(), columnStep, 4)
                                                   : i16{kColumnList};
  }
}

bool PickPrinterField(u8 column, u8 row) {
  if (row == kTopRow) {
    SetupCursor.menuFlag = 1;
    SetupCursor.menuRow = column < kTopSplitColumn ? 0 : 1;
    return true;
  }
  if (row < kFirstItemRow || row > kLastClickRow) return false;
  i16 item = 0;
  // The last item at or above the clicked row wins, so a click in a gap takes the item before it:
  // row 15 gives item 11 at row 14, and rows 28 to 33 give item 21.
  for (u8 k = 0; k < kPrintItemCount; ++k) {
    if (kItemRows[k] <= row) item = k;
  }
  SetupCursor.menuFlag = 0;
  Item() = item;
  ItemColumn() = column < 27 ? kColumnList
                 : column < kFromColumn ? kColumnData
                 : column < kToColumn   ? kColumnFrom
                                        : kColumnTo;
  // A click right of the List column on items 12 to 21 has set a column they lack; this turns it
  // back to List.
  ClampPrinterCursor();
  return true;
}

constexpr SetupScreenRoutines kPrinterRoutines =
    SetupRoutines(ApplyPrinterValue, ClampPrinterCursor, MovePrinterCursor, PickPrinterField,
                  kPrintItemCount, 4)
        .WithCommandMenu();

void Put(u8 row, u8 column, const char* text) {
  PutText(kMainTextScreen, TextCell(row, column), text);
}

void PutSeparator(u8 row, u8 column) {
  SetTextChar(kMainTextScreen, TextCell(row, column), static_cast<u8>(kSeparator));
}

// The object table of an object item.
u32 ItemTable(u8 item) {
  static constexpr u32 kTables[kPrintObjectItemCount - 6] = {
      kShapeTableOffset, kCueTableOffset,  kGroupTableOffset,
      kEffectTableOffset, kPageTableOffset, kMacroTableOffset};
  // Palettes find their table through their palette id; the other object items start at 6, so item
  // 7 takes kTables[1], the cue table. Only items 0 to 11 may be passed.
  return item < 6 ? PaletteTable(PaletteIdOfItem(item)) : kTables[item - 6];
}

// A From or To: the number as set, or for 0 the table's first (last) number dimmed, or
// dimmed blanks when the table is empty.
void DrawRangeEnd(u8 row, u8 column, u8 item, u16 tenths, bool last) {
  const u32 cell = TextCell(row, column);
  if (tenths == 0) {
    // Keeps the upper half of the cell's attribute and sets the lower half to 7: 0x1F becomes
    // 0x17. This is done before the table is looked up, so an empty table still gets the dimmed
    // field.
    const u8 dim = static_cast<u8>((GetTextAttr(kMainTextScreen, cell) & 0xF0) | 0x07);
    FillRows(kMainTextScreen, kAttrPlane, cell, 1, dim, kRangeWidth);
    const u32 table = ItemTable(item);
    if (table == 0 || TableHandle(table) == 0 || TableCount(table) == 0) return;
    const u32 record = FindRecord(table, last ? kFindLast : kFindFirst, 0);
    if (record == 0 || IsEndMark(record)) return;
    tenths = RecordKey(record);
    if (item < 6) tenths = PaletteNumber(tenths);
  }
  char text[kFieldTextSize];
  FormatTenths(text, sizeof text, tenths, false);
  PutTextField(kMainTextScreen, cell, text, kRangeWidth);
}

void DrawItem(u8 item) {
  const u8 row = kItemRows[item];
  Put(row, 2, kItemNames[item]);
  if (item >= kPrintObjectItemCount) {
    Put(row, kListColumn, PrintListFlag(item) ? "YES" : "NO");
    return;
  }
  Put(row, 13, "List");
  Put(row, kListColumn, PrintListFlag(item) ? "YES" : "NO");
  Put(row, 27, "Data");
  Put(row, kDataColumn, PrintDataFlag(item) ? "YES" : "NO");
  DrawRangeEnd(row, kFromColumn, item, PrintFrom(item), false);
  Put(row, kFromColumn + kRangeWidth, "-");
  DrawRangeEnd(row, kToColumn, item, PrintTo(item), true);
}

void DrawDestinations() {
  // Room for six lines of 36 and the terminator, which is just what the four head lines and two
  // stick lines fill. A further line needs a larger buffer.
  char text[6 * kDestinationWidth + 1] = {};
  std::strcat(text, kDestinationHead);
  const u8 sticks = DriveState.usbStickCount;
  if (sticks >= 2) {
    std::strcat(text, kStickA);
    std::strcat(text, kStickB);
  } else {
    std::strcat(text, kOneStick);
  }
  const u8 disabled[] = {2, kDisabledEntryAttr, 3, kDisabledEntryAttr, 0xFF};
  const u8 floppyOnly[] = {2, kDisabledEntryAttr, 0xFF};
  DrawSetupChoiceList(text, kDestinationWidth, kPrintColumn, kTopRow, kDestinationWidth,
                      sticks == 0 ? disabled : floppyOnly);
}

void DrawCursorField() {
  if (OnTopRow()) {
    if (SetupCursor.menuRow == 0) {
      DrawSetupChoiceList(kAllNoneChoices, 9, kAllNoneColumn, kTopRow, 8);
    } else {
      DrawDestinations();
    }
    return;
  }
  const u8 row = kItemRows[Item()];
  switch (ItemColumn()) {
    case kColumnList:
      return DrawSetupChoiceList(kFlagChoices, 8, kListColumn, row, 3);
    case kColumnData:
      return DrawSetupChoiceList(kFlagChoices, 8, kDataColumn, row, 3);
    case kColumnFrom:
      return DrawNumberEntry(kFromColumn, row, kRangeWidth);
    default:
      return DrawNumberEntry(kToColumn, row, kRangeWidth);
  }
}

}  // namespace

void InitPrinterScreen(i16 parameter) { InstallSetupScreen(&kPrinterRoutines, parameter); }

void DrawPrinterScreen() {
  BeginSetupDraw("Printer", kMsgValueHint);
  PutSeparator(kTopRow, 18);
  Put(kTopRow, 19, "All/None");
  PutSeparator(kTopRow, kTopSplitColumn);
  Put(kTopRow, kPrintColumn, "Print");

  FillRows(kMainTextScreen, kAttrPlane, TextCell(kHeadingRow, 0), 1, kHeaderAttr, kTextColumns);
  Put(kHeadingRow, 2, "Item");
  PutSeparator(kHeadingRow, 18);
  Put(kHeadingRow, 19, "Print");
  PutSeparator(kHeadingRow, 32);
  Put(kHeadingRow, 33, "Print");
  Put(kHeadingRow, kFromColumn, "From-To");

  for (u8 item = 0; item < kPrintItemCount; ++item) DrawItem(item);
  // Drawn last because the choice list under the cursor spreads over cells the items also use;
  // drawing the items afterwards would cover it.
  DrawCursorField();
}

}  // namespace zn
