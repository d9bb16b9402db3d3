/*
 * Edits a table of a fixture type's colour wheel steps, with a row for each fixture of that type
 * holding its own wheel value per step, and can try a value live on the output. Cursor, scroll
 * position and view are kept in the shared FixturePatchScreen; the name entry and the running test
 * are kept here. Step names, palette codes and dark flags belong to the type and go to the cached
 * slot and its file, while wheel values go to show memory. ClampScrollerCursor has to follow a
 * cursor or view change, as it also opens and closes the text entry for names.
 */
#include "library/scroller_view.h"

#include <cstdio>
#include <cstring>

#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/show_memory.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "library/fixture_patch_screen.h"
#include "library/type_names.h"
#include "platform/clock.h"
#include "ui/command_calls.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

struct ScrollerViewState {
  u8 nameEntryOpen = 0;  // the text line stands on a step name of the table
  i16 nameStep = 0;      // the step it edits
  // Keeps a second test from starting inside the event loop of the first.
  u8 testRunning = 0;
  u8 testValue = 0;  // the colour wheel's value under test
  // Looked up once when a test starts and set back to unpatched when it ends.
  u16 dimmerOutput = kPatchUnpatched;  // outputs of the fixture under test (0xFFFE none)
  u16 wheelOutput = kPatchUnpatched;
};
ScrollerViewState g_ScrollerView;

FixturePatchScreenState& S() { return FixturePatchScreen; }
ScrollerViewState& V() { return g_ScrollerView; }

constexpr u8 kScrollerTitleRow = 2;
constexpr u8 kNameScreenRow = 3;  // rows -3..-1 on screen rows 3..5
constexpr u8 kStepNumberRow = 6;
constexpr u8 kFirstFixtureRow = 7;
constexpr i16 kFixtureRowsShown = 27;
constexpr u8 kFirstStepColumn = 10;
constexpr u8 kStepColumnWidth = 7;
constexpr i16 kStepsPerPage = 10;
constexpr u8 kStepNameLength = 6;
constexpr u8 kPaletteCodes = 15;  // 0 none, n the colour n - 1
constexpr u8 kWheelColourCaps = 8;
constexpr u8 kInfoLine = 3;  // the panel display's first info line

void Put(u32 row, u32 column, const char* text) { PutText(kMainTextScreen, TextCell(row, column), text); }

u8 Refuse() {
  ShowMessage(kMsgValueNotAllowed);
  return kApplyRefused;
}

// The type shown: that of the patch row the table was opened from.
u8 ScrollerSlot() {
  // While the table is open patchTop keeps the fixture it was opened from, since row and column
  // then count within the table. Changing it would switch the table to another type.
  const u16 row = S().patchTop;
  return row < kFixtureCount ? FixtureSlotOf(row) : kNoFixtureType;
}
u32 WheelParameter() { return FindScrollParameter(ScrollerSlot()); }
// A type without a colour wheel has no steps here (the stand-in parameter is never edited).
i16 StepCount() {
  if (WheelParameter() == kDummyParameter) return 0;
  const u16 steps = ParameterStepCount(WheelParameter());
  // Capped at the number of values a fixture's frame table holds, so that no step reaches past it.
  return static_cast<i16>(steps > kMaxScrollFrames ? kMaxScrollFrames : steps);
}
i16 FixtureRows() { return static_cast<i16>(CountFixturesOfType(ScrollerSlot())); }
// The fixture of a table row; kFixtureCount for none.
u32 FixtureOfRow(i16 row) {
  return row < 0 ? kFixtureCount : FindNthFixtureOfType(ScrollerSlot(), static_cast<u32>(row));
}
u32 FrameAt(u32 fixture, i16 step) {
  // Each step takes two bytes at the start of the fixture's row; the value typed and shown is the
  // high byte.
  return kFixtureRowsOffset + fixture * kFixtureRowSize + static_cast<u32>(step) * 2;
}
u32 StepAt(i16 step) { return FixtureStepAt(WheelParameter(), static_cast<u32>(step)); }

// Rounds down to a full page: column 13 gives 10. The fixture column -1 counts as the first page.
i16 PageOf(i16 column) { return static_cast<i16>(column < 0 ? 0 : column / kStepsPerPage * kStepsPerPage); }
u8 StepScreenColumn(i16 column) {
  // Column 13 is the fourth step of its page and lands on screen column 10 + 7 x 3 = 31.
  return static_cast<u8>(kFirstStepColumn + kStepColumnWidth * (column - PageOf(column)));
}

// The columns a row takes: the step columns (on the dark row all but the last, which never
// carries the flag), and on fixture rows column -1 before them.
i16 FirstColumn(i16 row) { return row >= 0 ? kScrollerFixtureColumn : 0; }
// With 12 steps the last column is 11, on the dark row 10. Without steps it falls below 0, so
// callers still have to compare a column with StepCount.
i16 LastColumn(i16 row) { return static_cast<i16>(StepCount() - (row == kScrollerDarkRow ? 2 : 1)); }

// ---- The type's steps, edited in the cache slot ------------------------------------------

void StoreTypeByte(u32 at, u8 value) {
  // A write outside the store is dropped.
  if (at < kFixtureStoreSize) FixtureTypeCache.store[at] = value;
}

// A change to the cached type goes into its working file and marks the slot modified.
void TypeChanged() {
  const u8 slot = ScrollerSlot();
  SaveFixtureTypeSlotFile(slot, false);
  Store8(kFixtureTypeModifiedOffset + slot, 1);
  // Queues a DMX build, so the output is worked out again with the changed type.
  PostEventSet(InputQueue, kBuildDmxEvent, 0);
}

u8 ApplyStepName() {
  // An unchanged name, or a text line this view did not open, counts as nothing typed, and
  // ApplyScrollerEntry goes on to look for a number.
  if (TextEntryLine.active == 0 || V().nameEntryOpen == 0 || !TextEntryChanged()) return kApplyNothingTyped;
  const u8 length = TrimTextEntry();
  const u32 step = StepAt(V().nameStep);
  // Fills the whole field, with zeros after the text, so a short name leaves no letters of a
  // longer one behind.
  for (u32 i = 0; i < kStepNameSize; ++i) {
    StoreTypeByte(step + kStepName + i, i < length && i < kStepNameLength ? static_cast<u8>(TextEntryLine.edited[i]) : 0);
  }
  // Closed here; the next ClampScrollerCursor opens it again from the stored name if the cursor is
  // still on it.
  TextEntryLine.active = 0;
  V().nameEntryOpen = 0;
  TypeChanged();
  return kApplyHandled;
}

u8 ApplyPalette(i32 n) {
  if (n >= kPaletteCodes) return Refuse();
  // Stored one lower than typed: 5 is saved as 4, and 0 saves the code for no colour.
  StoreTypeByte(StepAt(S().column) + kStepPaletteCode, n == 0 ? kNoPaletteCode : static_cast<u8>(n - 1));
  const u32 caps = FixtureSlotOffset(ScrollerSlot()) + kTypeColourCaps;
  // The first colour given to a type whose colour capabilities are 0 also sets them; a value
  // already there is kept.
  if (n != 0 && TypeByte(caps) == 0) StoreTypeByte(caps, kWheelColourCaps);
  TypeChanged();
  return kApplyHandled;
}

// Two neighbouring steps never both go dark.
u8 ApplyDarkFlag(i32 n) {
  const i16 step = S().column;
  // The last step is refused even for a 0: with 5 steps, only columns 0 to 3 take the flag.
  if (n > 1 || step + 1 >= StepCount()) return Refuse();
  // Only setting the flag looks at the neighbours; clearing it cannot bring two dark steps
  // together. With column 3 dark, columns 2 and 4 are refused.
  if (n == 1) {
    const bool before = step > 0 && TypeByte(StepAt(static_cast<i16>(step - 1)) + kStepStop) != 0;
    const bool after = step + 1 < StepCount() && TypeByte(StepAt(static_cast<i16>(step + 1)) + kStepStop) != 0;
    if (before || after) return Refuse();
  }
  StoreTypeByte(StepAt(step) + kStepStop, static_cast<u8>(n));
  TypeChanged();
  return kApplyHandled;
}

// ---- The fixtures' frame tables ----------------------------------------------------------

// A frame value keeps the fixture's table ascending: above the step before, below the next.
bool FrameFits(u32 fixture, i16 step, u16 value) {
  // Equal values are refused too: between 10 and 30 (stored as 0x0A00 and 0x1E00) a typed 11 to 29
  // fits. The first and last steps have one neighbour to respect.
  if (step > 0 && value <= Load16(FrameAt(fixture, static_cast<i16>(step - 1)))) return false;
  if (step + 1 < StepCount() && value >= Load16(FrameAt(fixture, static_cast<i16>(step + 1)))) return false;
  return true;
}

u8 SetFrame(u32 fixture, i16 step, u16 value) {
  // A cell outside the table is left without a message, and the entry still counts as handled.
  if (fixture >= kFixtureCount || step < 0 || step >= StepCount()) return kApplyHandled;
  if (!FrameFits(fixture, step, value)) return Refuse();
  Store16(FrameAt(fixture, step), value);
  PostEventSet(InputQueue, kBuildDmxEvent, 0);
  return kApplyHandled;
}

void CopyFrames(u32 fixture, u32 fromOffset, bool fromType) {
  if (fixture >= kFixtureCount) return;
  // Copies the full table, including entries past the type's step count. The order is not checked,
  // so the result is as ascending as its source.
  for (i16 k = 0; k < static_cast<i16>(kMaxScrollFrames); ++k) {
    const u32 at = fromOffset + static_cast<u32>(k) * 2;
    // fromType tells which store fromOffset counts in: the type cache or show memory.
    Store16(FrameAt(fixture, k), fromType ? TypeWord(at) : Load16(at));
  }
  PostEventSet(InputQueue, kBuildDmxEvent, 0);
}

// ---- SCROLLER TEST ---------------------------------------------------------------------

bool OnTestCell() {
  return S().choiceMode == 0 && S().view == kFixtureViewScroller && S().row >= 0 &&
         S().row < FixtureRows() && S().column >= 0 && S().column < StepCount();
}

// The output a byte of the fixture feeds; 0xFFFE when none does (or none could).
u16 OutputOfByte(u32 fixture, u32 byte) {
  u16 target = 0;
  // A byte that has no target is reported like one whose target is not patched, so
  // DriveTestOutputs skips both.
  if (!FixtureByteTarget(fixture, byte, target)) return kPatchUnpatched;
  return FindPatchedOutput(target, 0);
}

void WriteTestValue() {
  FinishCommand();
  AppendNumberTokens(static_cast<u16>(V().testValue * 10u), 1);
}

void TurnTestWheel(i16 turns) {
  // Worked out in 32 bits, so turning below 0 or above 255 stops at the limit instead of wrapping
  // in the byte.
  const i32 value = V().testValue + turns;
  V().testValue = static_cast<u8>(value < 0 ? 0 : (value > 255 ? 255 : value));
  WriteTestValue();
  PostEventSet(InputQueue, kBuildDmxEvent, 0);
  PostSetupRedraw();
}

void TestInfoLine(u8&) {
  static constexpr char kText[] = "SCROLLER TEST";
  std::memcpy(GetLcdText() + kInfoLine * 40, kText, sizeof kText - 1);
}

// After each build: the dimmer at full, the wheel at the value under test. An output that
// is not patched is left alone.
void DriveTestOutputs() {
  // Writes over the frame just built, so it has to run after every build, which would otherwise
  // put the normal values back. The size checks also catch the unpatched number.
  u8* frame = GetDmxOutputFrame();
  if (V().dimmerOutput < kDmxOutputFrameSize) frame[V().dimmerOutput] = 255;
  if (V().wheelOutput < kDmxOutputFrameSize) frame[V().wheelOutput] = V().testValue;
  RepublishDmxOutput();
}

bool IsConsoleKeyPress(const Event& e) {
  // A release has value 0 and does not count, so letting go of the key that started the test does
  // not end it.
  return (e.code & kEventClassMask) == kKeyEventBase && e.value != 0;
}

bool MovesTheCursor(u8 key) {
  return key == kKeyUp || key == kKeyDown || key == kKeyLeft || key == kKeyRight || key == kKeyEnter;
}

void PostTestPress() {
  // Queued rather than called, so the new test starts after the present one has returned and tests
  // never nest.
  PostEvent(InputQueue, static_cast<u16>(kKeyEventBase + kKeyTest), 1);
  PostEvent(InputQueue, static_cast<u16>(kKeyEventBase + kKeyTest), 0);
}

}  // namespace

void OpenScrollerView(u32 fixture) {
  S().view = kFixtureViewScroller;
  // Set along with the view, since the type, its steps and its fixtures are all found through this
  // row.
  S().patchTop = static_cast<u16>(fixture);
  S().row = kScrollerNameRow;
  S().column = 0;
  S().firstRow = 0;
}

void CloseScrollerView() {
  S().view = kFixtureViewPatch;
  // Puts the patch cursor back on the fixture the table was opened from.
  S().row = static_cast<i16>(S().patchTop);
  S().column = kColumnScroller;
  // The view is no longer the table, so this call closes a name entry left open.
  ClampScrollerCursor();
}

u8 ApplyScrollerEntry() {
  if (S().row == kScrollerNameRow) {
    const u8 named = ApplyStepName();
    // With the name unchanged, a typed number is still taken off the command line, and the name
    // row below then ignores it.
    if (named != kApplyNothingTyped) return named;
  }
  const TypedNumber t = ReadTypedNumber();
  if (t.kind == 0) return kApplyNothingTyped;
  // Finished before the checks, so a refused number ends the entry as well.
  FinishCommand();
  // On the fixture column, or for a type without steps, the number is dropped without a message.
  if (S().column < 0 || S().column >= StepCount()) return kApplyHandled;
  if (!t.Whole()) return Refuse();
  const i32 n = t.Number();
  switch (S().row) {
    case kScrollerNameRow:
      return kApplyHandled;
    case kScrollerPaletteRow:
      return ApplyPalette(n);
    case kScrollerDarkRow:
      return ApplyDarkFlag(n);
    default:
      if (n > 255) return Refuse();
      // The typed value goes into the high byte: 128 is stored as 0x8000.
      return SetFrame(FixtureOfRow(S().row), S().column, static_cast<u16>(n << 8));
  }
}

void ClampScrollerCursor() {
  const bool shown = S().view == kFixtureViewScroller && S().choiceMode == 0;
  if (shown) {
    const i16 rows = FixtureRows();
    // Without fixtures this gives -1, the dark row. The row is settled before the column, whose
    // limits depend on it.
    if (S().row >= rows) S().row = static_cast<i16>(rows - 1);
    if (S().row < kScrollerNameRow) S().row = kScrollerNameRow;
    if (S().column > LastColumn(S().row)) S().column = LastColumn(S().row);
    // Checked after the upper limit so that it wins: a type without steps gets column 0 on the
    // upper rows, not a negative one.
    if (S().column < FirstColumn(S().row)) S().column = FirstColumn(S().row);
    // The three step rows count as fixture row 0, so going up to them scrolls the list back to its
    // top.
    const i16 fixtureRow = S().row < 0 ? 0 : S().row;
    if (fixtureRow < S().firstRow) S().firstRow = fixtureRow;
    // Scrolls just far enough to show the row as the last of 27: row 30 makes row 4 the first.
    if (fixtureRow >= S().firstRow + kFixtureRowsShown) S().firstRow = static_cast<i16>(fixtureRow - kFixtureRowsShown + 1);
  }
  const bool onName = shown && S().row == kScrollerNameRow && S().column >= 0 && S().column < StepCount();
  if (!onName) {
    // The text line is shared, so it is closed only when this view had opened it.
    if (V().nameEntryOpen != 0) TextEntryLine.active = 0;
    V().nameEntryOpen = 0;
    return;
  }
  // Already open on this step: opening it again would throw away what has been typed.
  if (V().nameEntryOpen != 0 && TextEntryLine.active != 0 && V().nameStep == S().column) return;
  char name[kStepNameLength + 1] = {};
  const u32 step = StepAt(S().column);
  for (u32 i = 0; i < kStepNameLength; ++i) name[i] = static_cast<char>(TypeByte(step + kStepName + i));
  OpenTextEntry(name, StepScreenColumn(S().column), kNameScreenRow, kStepNameLength);
  V().nameEntryOpen = 1;
  V().nameStep = S().column;
}

// Down wraps from the last fixture to the step names; left and right wrap within the row.
void MoveScrollerCursor(i8 rowStep, i8 columnStep) {
  if (rowStep != 0) {
    const i16 rows = static_cast<i16>(FixtureRows() - kScrollerNameRow);
    // Shifted by three so that the name row counts as 0, wrapped, and shifted back. With 2
    // fixtures there are 5 rows, and down from row 1 gives row -3.
    S().row = static_cast<i16>(WrapSetupStep(static_cast<i16>(S().row - kScrollerNameRow), rowStep, rows) + kScrollerNameRow);
    if (S().column < FirstColumn(S().row)) S().column = FirstColumn(S().row);
    if (S().column > LastColumn(S().row)) S().column = LastColumn(S().row);
  }
  if (columnStep != 0) {
    const i16 first = FirstColumn(S().row);
    const i16 count = static_cast<i16>(LastColumn(S().row) - first + 1);
    S().column = static_cast<i16>(WrapSetupStep(static_cast<i16>(S().column - first), columnStep, count) + first);
  }
}

bool PickScrollerField(u8 column, u8 row) {
  i16 tableRow = 0;
  if (row >= kNameScreenRow && row < kStepNumberRow) {
    tableRow = static_cast<i16>(kScrollerNameRow + (row - kNameScreenRow));
  } else if (row >= kFirstFixtureRow && row < kFirstFixtureRow + kFixtureRowsShown) {
    // Adds the scroll position: with row 4 at the top, screen row 9 is table row 6.
    tableRow = static_cast<i16>(S().firstRow + (row - kFirstFixtureRow));
    if (tableRow >= FixtureRows()) return false;
  } else {
    return false;
  }
  i16 tableColumn = kScrollerFixtureColumn;
  if (column >= kFirstStepColumn) {
    // Counts from the page on show: on the page starting at 10, a click at screen column 24 picks
    // step column 10 + 14 / 7 = 12.
    tableColumn = static_cast<i16>(PageOf(S().column) + (column - kFirstStepColumn) / kStepColumnWidth);
  }
  // The left margin is a field on fixture rows only. A refused click leaves the cursor where it
  // was.
  if (tableColumn < FirstColumn(tableRow) || tableColumn > LastColumn(tableRow)) return false;
  S().row = tableRow;
  S().column = tableColumn;
  return true;
}

// INSERT: the previous fixture's table, or its value of one step, which must keep the
// table in order as a typed one must.
void InsertScrollerFrames() {
  // The first fixture has none before it to copy from.
  if (S().row < 1) return;
  const u32 f = FixtureOfRow(S().row);
  const u32 previous = FixtureOfRow(static_cast<i16>(S().row - 1));
  if (f >= kFixtureCount || previous >= kFixtureCount) return;
  if (S().column >= 0) {
    SetFrame(f, S().column, Load16(FrameAt(previous, S().column)));
    return;
  }
  CopyFrames(f, FrameAt(previous, 0), false);
}

void ResetScrollerFrames() {
  // Works from the fixture column only, so one step cannot be reset by itself.
  if (S().row < 0 || S().column != kScrollerFixtureColumn) return;
  CopyFrames(FixtureOfRow(S().row), FixtureSlotOffset(ScrollerSlot()) + kTypeFrameTable, true);
}

void DrawScrollerTable() {
  const u8 slot = ScrollerSlot();
  char name[kTypeNameSize] = {};
  for (u32 i = 0; i + 1 < kTypeNameSize; ++i) name[i] = static_cast<char>(TypeByte(FixtureSlotOffset(slot) + kTypeName + i));
  char text[48];
  std::snprintf(text, sizeof text, "Fixture(Scroller)  %s  Definition", name);
  Put(kScrollerTitleRow, 0, text);
  Put(kNameScreenRow, 0, "Name");
  Put(kNameScreenRow + 1, 0, "Palette");
  Put(kNameScreenRow + 2, 0, "Dark");
  Put(kStepNumberRow, 0, "Steps->");
  const i16 page = PageOf(S().column);
  const i16 steps = StepCount();
  // Draws just the page that holds the cursor; moving past its edge turns the page at the next
  // draw.
  for (i16 k = 0; k < kStepsPerPage && page + k < steps; ++k) {
    const i16 step = static_cast<i16>(page + k);
    const u32 column = StepScreenColumn(step);
    const u32 at = StepAt(step);
    char stepName[kStepNameLength + 1] = {};
    for (u32 i = 0; i < kStepNameLength; ++i) stepName[i] = static_cast<char>(TypeByte(at + kStepName + i));
    Put(kNameScreenRow, column, stepName);
    Put(kNameScreenRow + 1, column, StepPaletteName(kFunctionScroll, TypeByte(at + kStepPaletteCode)));
    if (TypeByte(at + kStepStop) != 0) Put(kNameScreenRow + 2, column, "<Y>");
    std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(step + 1));
    Put(kStepNumberRow, column, text);
  }
  const i16 rows = FixtureRows();
  for (i16 r = 0; r < kFixtureRowsShown && S().firstRow + r < rows; ++r) {
    const i16 row = static_cast<i16>(S().firstRow + r);
    const u32 f = FixtureOfRow(row);
    if (f >= kFixtureCount) break;
    const u32 screenRow = kFirstFixtureRow + static_cast<u32>(r);
    std::snprintf(text, sizeof text, "Fxt %u", f + 1);
    Put(screenRow, 0, text);
    for (i16 k = 0; k < kStepsPerPage && page + k < steps; ++k) {
      std::snprintf(text, sizeof text, "%03u", Load16(FrameAt(f, static_cast<i16>(page + k))) >> 8);
      Put(screenRow, StepScreenColumn(static_cast<i16>(page + k)), text);
    }
  }
  if (S().choiceMode != 0) return;
  if (S().row == kScrollerNameRow) {
    if (TextEntryLine.active != 0) DrawTextEntryLine();
    return;
  }
  // The step rows count up from the step number row: row -2 is on screen row 4. Fixture rows take
  // off the scroll position: row 6 with row 4 at the top is on 7 + 6 - 4 = 9.
  const u8 screenRow = static_cast<u8>(S().row < 0 ? kStepNumberRow + S().row : kFirstFixtureRow + S().row - S().firstRow);
  if (S().column < 0) {
    DrawNumberEntry(0, screenRow, 7);
  } else {
    DrawNumberEntry(StepScreenColumn(S().column), screenRow, S().row == kScrollerPaletteRow ? kStepNameLength : 3);
  }
}

void ScrollerTestKey(u8 value) {
  if (OnTestCell()) {
    // On a test cell the release is swallowed too, so the default handler never sees half a key
    // stroke.
    if (value != 0 && V().testRunning == 0) RunScrollerTest();
    return;
  }
  // Elsewhere on the screen TEST does what it always does.
  KeyHandler defaults[kKeySlotCount] = {};
  CopyDefaultKeyHandlers(defaults);
  if (defaults[kKeyTest] != nullptr) defaults[kKeyTest](value);
}

void RunScrollerTest() {
  if (!OnTestCell() || V().testRunning != 0) return;
  const u32 fixture = FixtureOfRow(S().row);
  V().dimmerOutput = OutputOfByte(fixture, 1);
  // Attribute 3 gives byte 3 x 2 + 1 = 7.
  V().wheelOutput = OutputOfByte(fixture, TypeByte(WheelParameter() + kParamAttribute) * 2u + 1u);
  // Starts from the stored value. Turning changes only this copy, the command entry and the
  // output, not the fixture's table.
  V().testValue = static_cast<u8>(Load16(FrameAt(fixture, S().column)) >> 8);
  WriteTestValue();
  // Kept to be put back after the loop. Meanwhile wheel 2 turns the value and wheels 1 and 3 do
  // nothing.
  const InfoLineProvider info = g_ScreenHooks.InfoLine;
  const WheelHookRoutine wheels[3] = {g_ScreenHooks.WheelHook1, g_ScreenHooks.WheelHook2, g_ScreenHooks.WheelHook3};
  g_ScreenHooks.InfoLine = TestInfoLine;
  g_ScreenHooks.WheelHook1 = nullptr;
  g_ScreenHooks.WheelHook2 = TurnTestWheel;
  g_ScreenHooks.WheelHook3 = nullptr;
  V().testRunning = 1;
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
  PostEventSet(InputQueue, kBuildDmxEvent, 0);
  PostSetupRedraw();

  Event key{};
  // Raised for as long as the loop takes the events; the break below is its one way out, so the
  // decrement after it always balances.
  ++ModalDepth;
  for (;;) {
    Event e;
    if (!TakeModalEvent(e)) {
      // Waits briefly when there is no event instead of spinning.
      IdleWait(ClockSource::kIdleStepUs);
      continue;
    }
    // The key is held back until the test has been undone; all other events are handled as usual
    // in between.
    if (IsConsoleKeyPress(e)) {
      key = e;
      break;
    }
    DispatchEvent(e);
    // After the dispatch, so the test values go over the frame that this event has built.
    if (e.code == kBuildDmxEvent) DriveTestOutputs();
  }
  --ModalDepth;

  // Cleared before the key is handled, or a test started by that key would be turned away.
  V().testRunning = 0;
  V().dimmerOutput = kPatchUnpatched;
  V().wheelOutput = kPatchUnpatched;
  // An event of the loop may have changed the screen, which set its own hooks.
  if (g_ScreenHooks.InfoLine == TestInfoLine) g_ScreenHooks.InfoLine = info;
  // Wheel 2 speaks for all three: while it is still the test's routine, the empty hooks beside it
  // are the test's as well.
  if (g_ScreenHooks.WheelHook2 == TurnTestWheel) {
    g_ScreenHooks.WheelHook1 = wheels[0];
    g_ScreenHooks.WheelHook2 = wheels[1];
    g_ScreenHooks.WheelHook3 = wheels[2];
  }
  // This build runs without DriveTestOutputs, so both outputs return to their normal values.
  PostEventSet(InputQueue, kBuildDmxEvent, 0);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
  // The key that ended the test does its own work; TEST itself starts it again at once.
  const u8 pressed = EventIndex(key.code);
  if (pressed == kKeyTest) {
    PostTestPress();
    return;
  }
  // Handled after the hooks are back, so the key meets the screen as it was before the test.
  DispatchEvent(key);
  // The test follows the cursor: a move to another cell ends it here and queues a new one there,
  // provided the screen is still open and the cursor is on a wheel value.
  if (MovesTheCursor(pressed) && CurrentScreen() == kFixturesPatchScreen && OnTestCell()) PostTestPress();
}

// Clears the name entry and test state only; the cursor and view in FixturePatchScreen are not
// touched.
void ResetScrollerView() { g_ScrollerView = ScrollerViewState{}; }

}  // namespace zn
