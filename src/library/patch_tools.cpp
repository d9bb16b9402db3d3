/*
 * Edits one operation on a range of DMX outputs and runs it on the patch. All of it works on the
 * global PatchTools: the cursor routines choose a column, EditPatchToolsField stores a typed
 * number there, and ClampPatchToolsRange then mends what one edit can leave inconsistent between
 * fields. RunPatchTool passes the numbers to the engine without checking them, so the clamp has to
 * come first. The draw routines only read the state.
 */
#include "library/patch_tools.h"

#include <cstdio>
#include <cstring>

#include "core/message_numbers.h"
#include "engine/engine_init.h"
#include "engine/patch.h"
#include "ui/beeper.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

PatchToolsState PatchTools;

namespace {

constexpr i16 kMaxAddress = 512;
constexpr u8 kDisabledForeground = 0x07;

// Screen columns of the values row.
constexpr u8 kOperationCell = 1;
constexpr u8 kKindCell = 10;
constexpr u8 kFromCell = 18;
constexpr u8 kToCell = 23;
constexpr u8 kItemCell = 32;
constexpr u8 kDestinationCell = 40;
constexpr u8 kDestinationEndCell = 45;
constexpr u8 kNumberWidth = 4;

constexpr const char* kOperationNames[] = {"Default", "Delete", "Copy", "Exchange"};
constexpr const char* kKindNames[] = {"Dimmer", "Channel", "Fixture"};
constexpr const char* kOperationBox =
    "------------- 0: Default   1: Delete    2: Copy      3: Exchange ";
constexpr const char* kKindBox = "------------ 0: Dimmer   1: Channel  2: Fixture ";
constexpr const char* kItemBox =
    "------------ 0: All      1: Dimmer   2: Channel  3: Limit    4: Curve   ";

i16 LineOf(i16 number) { return static_cast<i16>(number % 10); }
i16 AddressOf(i16 number) { return static_cast<i16>(number / 10); }
bool IsWholeLine(i16 number) { return AddressOf(number) == 0; }
bool SameForm(i16 a, i16 b) { return IsWholeLine(a) == IsWholeLine(b); }
// Line first, then address: a whole line sorts before its addresses.
int OrderKey(i16 number) { return LineOf(number) * 1000 + AddressOf(number); }

// A stored DimmerNumber the patch can take.
bool IsStoredDimmerNumber(i16 number) {
  const i16 line = LineOf(number);
  return number > 0 && (line == 1 || line == 2) && AddressOf(number) <= kMaxAddress;
}

// A typed number as a DimmerNumber: typed whole, it takes `line`.
i16 TypedDimmerNumber(i16 value, bool withTenths, i16 line) {
  return withTenths ? value : static_cast<i16>(value + line);
}

i16 LastColumn() {
  // Delete has nothing to aim at, so its cursor stops at the To column.
  return PatchTools.operation == kPatchToolDelete ? kPatchToolToColumn : kPatchToolTargetColumn;
}

bool HasDestination() {
  return PatchTools.operation == kPatchToolCopy || PatchTools.operation == kPatchToolExchange;
}

void PutDimmerNumber(u8 column, i16 number, u8 attr) {
  char text[8];
  FormatDimmerNumber(number, text);
  PutTextAttr(kMainTextScreen, TextCell(kPatchToolsValuesRow, column), text, attr);
}

void PutSeparated(u8 row, u8 column, const char* text, u8 attr) {
  SetTextChar(kMainTextScreen, TextCell(row, column), kGlyphSeparator);
  SetTextAttr(kMainTextScreen, TextCell(row, column), attr);
  PutTextAttr(kMainTextScreen, TextCell(row, column + 1u), text, attr);
}

}  // namespace

bool IsValidDimmerNumber(i16 value, bool withTenths) {
  if (withTenths) {
    const i16 line = LineOf(value);
    return value >= 0 && AddressOf(value) <= kMaxAddress && (line == 1 || line == 2);
  }
  // 0 is refused here, so a whole line can be typed only with its tenths digit, as 0.1 or 0.2.
  return value >= 10 && value <= kMaxAddress * 10;
}

u32 FormatDimmerNumber(i16 number, char* out) {
  const u8 glyph = static_cast<u8>(kGlyphTenth0 + (LineOf(number) == 2 ? 2 : 1));
  int n = 0;
  // For a whole line n stays 0 and the glyph becomes the first character; 121 gives "12" plus the
  // glyph, length 3.
  if (!IsWholeLine(number)) n = std::snprintf(out, 7, "%d", AddressOf(number));
  out[n] = static_cast<char>(glyph);
  out[n + 1] = 0;
  return static_cast<u32>(n + 1);
}

void ResetPatchTools() { PatchTools = PatchToolsState{}; }

void ResetPatchToolsState() { ResetPatchTools(); }

void ClampPatchToolsRange() {
  PatchToolsState& t = PatchTools;
  // RunPatchTool does nothing for any other kind.
  t.kind = 0;
  if (t.operation < kPatchToolDefault || t.operation > kPatchToolExchange)
    t.operation = kPatchToolDefault;
  if (t.column < 0) t.column = 0;
  // Needs the operation settled above, because the last column depends on it: column 4 falls back
  // to 3 under Delete.
  if (t.column > LastColumn()) t.column = LastColumn();
  // Delete leaves the destination alone, so going from Copy to Delete and back keeps it.
  if (t.operation == kPatchToolDefault) t.destination = 0;
  // Mended before the end and the destination, which are both judged against it.
  if (!IsStoredDimmerNumber(t.from)) t.from = 1;
  // Compared by order key, not by the raw number: 5121 (key 1512) to 12 (key 2001) is a rising
  // range although 12 is the smaller number.
  if (!IsStoredDimmerNumber(t.to) || OrderKey(t.to) < OrderKey(t.from)) t.to = t.from;
  // A whole line goes with a whole line and an address with an address. After a change from
  // Default the destination is still 0, which is no stored number, so it starts out equal to the
  // range's start.
  if (HasDestination() && (!IsStoredDimmerNumber(t.destination) || !SameForm(t.destination, t.from)))
    t.destination = t.from;
}

void HomePatchToolsColumn() { PatchTools.column = kPatchToolOperationColumn; }

void MovePatchToolsColumnLeft() {
  // Wraps to column 4 even under Delete, where the clamp after the key brings it back to 3.
  PatchTools.column = PatchTools.column <= 0 ? static_cast<i16>(kPatchToolTargetColumn)
                                             : static_cast<i16>(PatchTools.column - 1);
}

void MovePatchToolsColumnRight() {
  PatchTools.column =
      PatchTools.column >= LastColumn() ? static_cast<i16>(kPatchToolOperationColumn)
                                        : static_cast<i16>(PatchTools.column + 1);
}

void PickPatchToolsColumn(u8 screenColumn) {
  PatchToolColumn column = kPatchToolTargetColumn;
  // Each field reaches up to the start of the next: a click at 20 picks From, one at 25 picks To,
  // and anything from 32 on picks the target.
  if (screenColumn < kKindCell) {
    column = kPatchToolOperationColumn;
  } else if (screenColumn < kFromCell) {
    column = kPatchToolKindColumn;
  } else if (screenColumn < kToCell) {
    column = kPatchToolFromColumn;
  } else if (screenColumn < kItemCell) {
    column = kPatchToolToColumn;
  }
  PatchTools.column = column;
}

int EditPatchToolsField(i16 value, bool withTenths) {
  PatchToolsState& t = PatchTools;
  const auto refuse = [] {
    ShowMessage(kMsgBadDimmerNumber);
    return kPatchToolsEditRefused;
  };
  switch (t.column) {
    case kPatchToolOperationColumn:
      // Choices arrive in tenths as well: a typed 2 comes in as 20 and selects Copy. A wrong
      // choice is ignored without a message, unlike a wrong output number.
      if (withTenths || value < 0 || value % 10 != 0 || value / 10 > kPatchToolExchange)
        return kPatchToolsEditIgnored;
      t.operation = static_cast<i16>(value / 10);
      return kPatchToolsEditApplied;
    case kPatchToolKindColumn:
      if (withTenths || value != 0) return kPatchToolsEditIgnored;
      t.kind = 0;
      return kPatchToolsEditApplied;
    case kPatchToolFromColumn: {
      if (!IsValidDimmerNumber(value, withTenths)) return refuse();
      const i16 from = TypedDimmerNumber(value, withTenths, 1);
      // A single output moves as one: with 121 to 121, typing 15 gives 151 to 151. A real range
      // keeps its end unless the new start passes it: 121 to 201 becomes 151 to 201 with 15, but
      // 301 to 301 with 30.
      if (t.from == t.to || OrderKey(from) > OrderKey(t.to)) t.to = from;
      t.from = from;
      return kPatchToolsEditApplied;
    }
    case kPatchToolToColumn: {
      if (!IsValidDimmerNumber(value, withTenths)) return refuse();
      // Typed whole, the end takes the line of the start: after 122, typing 20 gives 202.
      const i16 to = TypedDimmerNumber(value, withTenths, LineOf(t.from));
      if (!SameForm(to, t.from)) return refuse();
      // An end before the start pulls the start along: 201 to 301 with 15 typed becomes 151 to
      // 151.
      if (OrderKey(to) < OrderKey(t.from)) t.from = to;
      t.to = to;
      return kPatchToolsEditApplied;
    }
    default:
      // Under Default and Delete the sole value taken is 0, the item All.
      if (!HasDestination()) {
        if (withTenths || value != 0) return kPatchToolsEditIgnored;
        t.destination = 0;
        return kPatchToolsEditApplied;
      }
      if (!IsValidDimmerNumber(value, withTenths)) return refuse();
      // Takes its line from the range's end: with 122 to 152, typing 20 gives 202.
      const i16 destination = TypedDimmerNumber(value, withTenths, LineOf(t.to));
      if (!SameForm(destination, t.to)) return refuse();
      t.destination = destination;
      return kPatchToolsEditApplied;
  }
}

void RunPatchTool() {
  const PatchToolsState& t = PatchTools;
  if (t.kind != 0) return;
  switch (t.operation) {
    case kPatchToolDefault:
      InitPatch(t.from, t.to, 1);
      break;
    case kPatchToolDelete:
      UnpatchRange(t.from, t.to);
      break;
    case kPatchToolCopy:
      CopyPatchRange(t.from, t.to, t.destination);
      break;
    case kPatchToolExchange:
      SwapPatchRange(t.from, t.to, t.destination);
      break;
    default:
      return;
  }
  // Reached only after one of the four operations was called; an unknown operation returns above
  // without a beep.
  StartBeeps(1);
}

void DrawPatchTools() {
  const PatchToolsState& t = PatchTools;
  const u8 body = BodyAttr();
  const u8 band = BandAttr();
  // Blanked first, because the values vary in width and a longer old one would leave its tail
  // behind.
  FillRows(kMainTextScreen, kCharPlane, TextCell(kPatchToolsTitleRow, 0), 3, ' ', kTextColumns);
  FillRows(kMainTextScreen, kAttrPlane, TextCell(kPatchToolsTitleRow, 0), 3, body, kTextColumns);
  PutTextAttr(kMainTextScreen, TextCell(kPatchToolsTitleRow, 0), "Patch Tools", band);
  PutSeparated(kPatchToolsHeaderRow, 0, "Command ", body);
  // The separator takes the column before the cell, so the heading starts exactly above its value.
  PutSeparated(kPatchToolsHeaderRow, kKindCell - 1, "Item    From-To   -> ", body);
  PutSeparated(kPatchToolsHeaderRow, kItemCell - 1,
               "Item    Target     [ENTER] execute, [EXIT] close", body);

  const u32 row = TextCell(kPatchToolsValuesRow, 0);
  // An operation out of range is drawn as Default, which keeps the index inside the name table.
  const i16 operation = t.operation >= 0 && t.operation <= kPatchToolExchange ? t.operation : 0;
  PutTextAttr(kMainTextScreen, row + kOperationCell, kOperationNames[operation], body);
  PutTextAttr(kMainTextScreen, row + kKindCell, kKindNames[0], body);
  PutDimmerNumber(kFromCell, t.from, body);
  PutDimmerNumber(kToCell, t.to, body);
  if (operation == kPatchToolDefault) {
    PutTextAttr(kMainTextScreen, row + kItemCell, "All", body);
  } else if (HasDestination()) {
    // The destination stands out: it is what the operation writes over.
    PutTextAttr(kMainTextScreen, row + kItemCell, kKindNames[0], kAttrHighlight);
    PutDimmerNumber(kDestinationCell, t.destination, kAttrHighlight);
    PutDimmerNumber(kDestinationEndCell, static_cast<i16>(t.destination + t.to - t.from),
                    kAttrHighlight);
  }
}

void DrawPatchToolsLists() {
  // Keeps the background half of the body attribute and replaces the foreground.
  const u8 dimmed = static_cast<u8>((BodyAttr() & 0xF0) | kDisabledForeground);
  switch (PatchTools.column) {
    case kPatchToolOperationColumn:
      DrawSetupChoiceList(kOperationBox, 13, kOperationCell, kPatchToolsValuesRow, 8);
      break;
    case kPatchToolKindColumn: {
      // Pairs of entry number and attribute, closed by 0xFF. Channel and Fixture are dimmed
      // because EditPatchToolsField takes only 0 in this column.
      const u8 dim[] = {1, dimmed, 2, dimmed, 0xFF};
      DrawSetupChoiceList(kKindBox, 12, kKindCell, kPatchToolsValuesRow, 7, dim);
      break;
    }
    case kPatchToolFromColumn:
      DrawNumberEntry(kFromCell, kPatchToolsValuesRow, kNumberWidth);
      break;
    case kPatchToolToColumn:
      DrawNumberEntry(kToCell, kPatchToolsValuesRow, kNumberWidth);
      break;
    default:
      if (HasDestination()) {
        DrawNumberEntry(kDestinationCell, kPatchToolsValuesRow, kNumberWidth);
      } else {
        // Entries 1 to 4 are dimmed for the same reason: only All can be chosen.
        const u8 dim[] = {1, dimmed, 2, dimmed, 3, dimmed, 4, dimmed, 0xFF};
        DrawSetupChoiceList(kItemBox, 12, kItemCell, kPatchToolsValuesRow, 3, dim);
      }
      break;
  }
}

}  // namespace zn
