/*
 * Runs the screen on which fixtures are given types and outputs and the cache of types is managed.
 * Its state in FixturePatchScreen decides where input goes: choiceMode is tested first and sends
 * it to the choice line, otherwise `view` selects the patch list, the cache, the type editor, the
 * library or the scroller table. Row and column mean something different in each view, so code
 * that changes the view also sets them. Typed values pass through EditFixturesPatchEntry, and the
 * special keys apply a pending value before they act. RefreshFixturesPatchScreen then brings the
 * cursor back into range, which the drawing code relies on when it indexes its tables by column.
 */
#include "library/fixture_patch_screen.h"

#include <cstdio>
#include <cstring>

#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "engine/output_tests.h"
#include "engine/patch.h"
#include "library/fixture_library_disk.h"
#include "library/fixture_type_views.h"
#include "library/library_services.h"
#include "library/scroller_view.h"
#include "library/storage_calls.h"
#include "ui/command_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

FixturePatchScreenState FixturePatchScreen;

namespace {

FixturePatchScreenState& S() { return FixturePatchScreen; }

constexpr u8 kFirstListRow = 4;
constexpr u8 kPatchRows = 30;
constexpr u8 kPatchColumn = 48;
constexpr u8 kCacheRows = 24;
constexpr u8 kRuleAttr = 0xE0;
constexpr u8 kDimmedItemAttr = 0xC7;  // grey on the box: shown, not picked

// Screen columns of the patch view's fields, and their entry widths.
constexpr u8 kPatchFieldColumns[] = {48, 52, 58, 68, 73, 78};
// Both tables are indexed by S().column in DrawCursor, so they need one entry for each patch
// column, in the same order.
constexpr u8 kPatchFieldWidths[] = {3, 5, 4, 4, 4, 1};

// The items follow one another without separators, each padded to the width given below. Here that
// is three pieces of 15 characters: the rule, " 0: Edit Patch " and " 1: Edit Cache ". An item of
// another length would shift all those after it.
constexpr const char kPatchChoices[] = "--------------- 0: Edit Patch  1: Edit Cache ";
constexpr u8 kPatchChoiceWidth = 15;
constexpr const char kCacheChoices[] = "--------- 0: Edit  1: New   2: Load  3: Save ";
constexpr u8 kCacheChoiceWidth = 9;
constexpr const char kFileToolsChoices[] = "---------- 0: Enter ";
constexpr u8 kFileToolsChoiceWidth = 10;

// The four-character X-Y labels: axis, horizontal arrow, other axis, vertical arrow.
constexpr char kXyLabels[8][5] = {
    {'x', 0x1A, 'y', 0x02, 0}, {'x', 0x1A, 'y', 0x01, 0}, {'x', 0x1B, 'y', 0x02, 0},
    {'x', 0x1B, 'y', 0x01, 0}, {'y', 0x1A, 'x', 0x02, 0}, {'y', 0x1A, 'x', 0x01, 0},
    {'y', 0x1B, 'x', 0x02, 0}, {'y', 0x1B, 'x', 0x01, 0},
};

void Put(u32 row, u32 column, const char* text) {
  PutText(kMainTextScreen, TextCell(row, column), text);
}

// Shows the message and returns kApplyRefused, so a caller can refuse in a single return
// statement.
u8 Refuse(u16 message = kMsgValueNotAllowed) {
  ShowMessage(message);
  return kApplyRefused;
}

// ---- The patch of one fixture ------------------------------------------------------------

u8 SlotOfRow(i16 row) {
  // A row outside the fixtures counts as one without a type, so the column tests can be asked
  // about whatever row the cursor holds.
  return row >= 0 && row < static_cast<i16>(kFixtureCount) ? FixtureSlotOf(static_cast<u32>(row))
                                                           : kNoFixtureType;
}

u16 OutputOfTarget(u32 target) {
  // Values from kPatchUnpatched upwards are not looked up, which also keeps the cast to 16 bits
  // from cutting a larger target down to a valid one.
  return target < kPatchUnpatched ? FindPatchedOutput(static_cast<u16>(target), 0) : kPatchUnpatched;
}

// The output that feeds the fixture's last channel (0xFFFE when it has no address).
u16 LastOutputOf(u32 fixture) {
  const u8 slot = FixtureSlotOf(fixture);
  if (slot == kNoFixtureType) return kPatchUnpatched;
  // The fixture targets follow the channels, kFixtureTargetBytes to each fixture, so a target is
  // the channel count plus the fixture's block plus the place within the block.
  return OutputOfTarget(ChannelCount() + fixture * kFixtureTargetBytes + LastChannelSlot(slot));
}

// Worked back from the last output and the footprint: last output 19 with footprint 5 gives 19 + 1
// - 5 = 15. A footprint of 0, or one that would reach below output 0, such as 25 here, gives the
// last output itself.
u16 FirstOutputOf(u32 fixture) {
  const u16 last = LastOutputOf(fixture);
  if (last == kPatchUnpatched) return kPatchUnpatched;
  const u32 footprint = TypeByte(FixtureSlotOffset(FixtureSlotOf(fixture)) + kTypeFootprint);
  return footprint == 0 || footprint > u32{last} + 1 ? last : static_cast<u16>(last + 1 - footprint);
}

u16 DimmerOutputOf(u32 fixture) {
  if (!HasExternalDimmer(FixtureSlotOf(fixture))) return kPatchUnpatched;
  // Place 1 of the fixture's block is the target of the external dimmer.
  return OutputOfTarget(ChannelCount() + fixture * kFixtureTargetBytes + 1);
}

bool IsScrollerSlot(u8 slot) {
  return FixtureSlotUsed(slot) && (TypeByte(FixtureSlotOffset(slot) + kTypeFlags) & kTypeFlagScroller) != 0;
}

// Tells whether the cursor may stand in a column for a fixture of this type. The fixture and type
// columns apply even to an empty row, as that is where it is given a type.
bool ColumnApplies(u8 slot, i16 column) {
  switch (column) {
    case kColumnFixture:
    case kColumnType:
      return true;
    case kColumnDmx:
      return slot != kNoFixtureType;
    case kColumnXy:
      return slot != kNoFixtureType && TypeHasFunction(slot, kFunctionX);
    case kColumnDimmer:
      return HasExternalDimmer(slot);
    case kColumnScroller:
      return IsScrollerSlot(slot);
    default:
      return false;
  }
}

// The conflict question: ENTER goes on, any other key cancels.
bool AskOutputsInUse() { return AskOnMessageLine(kMsgOutputsPatchedQuestion); }

// Patches a footprint (mode 2) or an external dimmer (mode 1) from `output` after the
// line test and the conflict question; kApplyRefused when refused or cancelled.
u8 PatchFrom(u32 fixture, int output, int mode) {
  // A negative output means there is no address to patch, so nothing is changed.
  if (output < 0) return kApplyRefused;
  if (mode == 2 && FixtureCrossesLine(static_cast<u32>(output), fixture)) return Refuse(kMsgFixtureCrossesLine);
  // The line test and the question come before the old outputs are released, so a refusal or a
  // cancel leaves the fixture patched as it was.
  if (FindPatchConflict(fixture, static_cast<u32>(output), mode) && !AskOutputsInUse()) return kApplyRefused;
  UnpatchFixtureOutputs(fixture, mode);
  if (PatchFixtureOutputs(fixture, static_cast<u32>(output), mode) != kPatchFixtureDone) {
    return Refuse(kMsgFixtureOutputsDoNotFit);
  }
  return kApplyHandled;
}

// After the last patch entry the count goes on at output 0.
u16 NextOutput(u16 output) { return static_cast<u16>(output + 1u >= kPatchEntryCount ? 0 : output + 1); }

// INSERT: the fixture like the one above it, at the outputs after it.
void InsertLikePrevious() {
  const i16 row = S().row;
  // The first fixture has none above it to copy, and the X-Y column has no outputs to continue.
  if (row < 1 || S().column == kColumnXy) return;
  const u32 f = static_cast<u32>(row);
  const u8 previous = FixtureSlotOf(f - 1);
  if (previous == kNoFixtureType) return;
  bool patched = false;
  const i16 column = S().column;
  // In the Fxt and Type columns the fixture also takes the type of the one above. In the other
  // columns it keeps its own type and only outputs are assigned.
  if (column == kColumnFixture || column == kColumnType) {
    if (!RetypeFixture(f, previous)) return;
    patched = true;
  }
  const u8 slot = FixtureSlotOf(f);
  if (slot != kNoFixtureType && column != kColumnScroller) {
    const u16 last = LastOutputOf(f - 1);
    const u16 dimmer = DimmerOutputOf(f - 1);
    // The dimmer column patches the dimmer alone. The Dmx, Fxt and Type columns patch the
    // footprint, and the dimmer too where both fixtures have one.
    const bool footprint = column != kColumnDimmer && last != kPatchUnpatched;
    const bool withDimmer = dimmer != kPatchUnpatched && HasExternalDimmer(slot);
    // If the fixture above ends at output 19, this one starts at 20.
    if (footprint && PatchFrom(f, NextOutput(last), 2) == kApplyHandled) patched = true;
    if (withDimmer && (footprint || column == kColumnDimmer) &&
        PatchFrom(f, NextOutput(dimmer), 1) == kApplyHandled) {
      patched = true;
    }
  }
  // Moving down after a success lets repeated INSERT presses patch a run of equal fixtures. The
  // cursor stops at the last fixture.
  if (patched && S().row < static_cast<i16>(kFixtureCount) - 1) ++S().row;
}

// ---- Typed values ------------------------------------------------------------------------


u8 ApplyChoice(const TypedNumber& t) {
  if (!t.Whole()) return Refuse();
  const i32 n = t.Number();
  switch (S().choice) {
    case 0:
      if (n == 0) {
        S().view = kFixtureViewPatch;
        // patchTop holds the patch row of the last refresh, so the operator comes back to the
        // fixture left earlier.
        S().row = static_cast<i16>(S().patchTop);
      } else if (n == 1) {
        S().view = kFixtureViewCache;
        S().row = S().slot;
      } else {
        return Refuse();
      }
      S().column = 0;
      return kApplyHandled;
    case 1:
      return ChooseFixtureLibraryDrive(n);
    default:
      if (n != 0) return Refuse();
      // From the choice line the library opens for deleting. Loading starts from the cache view,
      // where the slot to fill is known.
      return OpenFixtureLibrary(kLibraryDelete) ? kApplyHandled : kApplyRefused;
  }
}

u8 ApplyPatchView(const TypedNumber& t) {
  const u32 f = static_cast<u32>(S().row);
  switch (S().column) {
    case kColumnFixture: {
      if (!t.Whole()) return Refuse();
      const i32 n = t.Number();
      // The highest row that can be reached is the one after the counted fixtures. With
      // fixtureCount 10, typing 5 goes to row 4, while typing 50 stops at row 10, which is fixture
      // 11.
      const i32 last = static_cast<i32>(FixturePatchInfo.fixtureCount < kFixtureCount
                                            ? FixturePatchInfo.fixtureCount
                                            : kFixtureCount - 1);
      S().row = static_cast<i16>(n <= 0 ? 0 : (n - 1 > last ? last : n - 1));
      return kApplyHandled;
    }
    case kColumnType: {
      if (!t.Whole() || t.Number() < 1 || t.Number() > i32{kFixtureTypeSlotCount}) return Refuse();
      // Types are numbered from 1 on the screen and slots from 0 in memory.
      const u8 slot = static_cast<u8>(t.Number() - 1);
      if (!FixtureSlotUsed(slot)) return Refuse();
      return RetypeFixture(f, slot) ? kApplyHandled : kApplyRefused;
    }
    case kColumnDmx:
      // The line size is passed for a footprint, while the dimmer case below passes 0. The last
      // argument picks the mode: 2 for the footprint, 1 for the dimmer.
      return PatchFrom(f, ParseDmxAddress(t.tenths, true, t.kind, kDmxLineSize), 2);
    case kColumnXy:
      if (!t.Whole() || t.Number() > 7) return Refuse();
      Store8(FixturePatchEntry(f) + kFixturePatchOption, static_cast<u8>(t.Number()));
      // The option alters how X and Y are sent, so the mix is asked to rebuild.
      PostEventSet(InputQueue, kRebuildMixEvent, 0);
      return kApplyHandled;
    case kColumnDimmer:
      return PatchFrom(f, ParseDmxAddress(t.tenths, true, t.kind, 0), 1);
    default:
      return kApplyHandled;
  }
}

u8 ApplyCacheView(const TypedNumber& t) {
  if (!t.Whole()) return Refuse();
  const u8 slot = S().slot;
  // New and Load would replace a type that fixtures still use, so they are refused while the count
  // is above 0. DrawCursor dims the same two items, and both places must agree.
  const bool inUse = CountFixturesOfType(slot) > 0;
  switch (t.Number()) {
    case 0:
      return EditCachedFixtureType();
    case 1:
      if (inUse) return Refuse();
      return NewCachedFixtureType();
    case 2:
      if (inUse) return Refuse();
      return OpenFixtureLibrary(kLibraryLoad) ? kApplyHandled : kApplyRefused;
    case 3:
      return SaveSlotToLibrary(slot) ? kApplyHandled : kApplyRefused;
    default:
      return kApplyHandled;
  }
}

u8 EditFixturesPatchEntry() {
  // The scroller table and the type editor read their own input, so they must be served before
  // ReadTypedNumber is called.
  if (S().choiceMode == 0 && S().view == kFixtureViewScroller) return ApplyScrollerEntry();
  if (S().choiceMode == 0 && (S().view == kFixtureViewDefinition || S().view == kFixtureViewSteps)) {
    return EditFixtureTypeEntry();
  }
  const TypedNumber t = ReadTypedNumber();
  // With nothing typed the command line is left alone, and the caller can tell this apart from a
  // value that was applied.
  if (t.kind == 0) return kApplyNothingTyped;
  FinishCommand();
  if (S().choiceMode != 0) return ApplyChoice(t);
  switch (S().view) {
    case kFixtureViewPatch:
      return ApplyPatchView(t);
    case kFixtureViewCache:
      return ApplyCacheView(t);
    case kFixtureViewLibrary:
      return ApplyLibraryEntry(t.kind, t.tenths);
    default:
      return kApplyHandled;
  }
}

// ---- The cursor ------------------------------------------------------------------------------

i16 PatchRowCount() {
  // One row more than the fixtures counted, so that the next fixture can be patched, but no more
  // rows than there are fixtures.
  const u32 rows = FixturePatchInfo.fixtureCount + 1;
  return static_cast<i16>(rows > kFixtureCount ? kFixtureCount : rows);
}

void ClampPatchColumn() {
  // Steps left from a column that the type lacks, for instance from X-Y to Dmx when the type has
  // no X function. Column 0 ends the search at the latest.
  const u8 slot = SlotOfRow(S().row);
  while (S().column > 0 && !ColumnApplies(slot, S().column)) --S().column;
}

void RefreshFixturesPatchScreen() {
  // The position test follows the cursor, and it is active only while the cursor stands in the X-Y
  // column of the patch view with the choice line closed.
  FixturePositionTest.fixture = static_cast<u16>(S().row < 0 ? 0 : S().row);
  FixturePositionTest.active =
      S().view == kFixtureViewPatch && S().choiceMode == 0 && S().column == kColumnXy ? 1 : 0;
  ClampScrollerCursor();
  if (S().choiceMode != 0) {
    // A step of 0 moves nothing and only brings the choice into the range of the three items.
    S().choice = WrapSetupStep(S().choice, 0, 3);
    TextEntryLine.active = 0;
    return;
  }
  switch (S().view) {
    case kFixtureViewPatch: {
      const i16 rows = PatchRowCount();
      if (S().row < 0) S().row = 0;
      if (S().row >= rows) S().row = static_cast<i16>(rows - 1);
      // The row has to be in range first, because which columns apply depends on the type of the
      // fixture in that row.
      ClampPatchColumn();
      if (S().row < S().firstRow) S().firstRow = S().row;
      // With the cursor on row 35 and 30 rows shown, the first row becomes 6.
      if (S().row >= S().firstRow + kPatchRows) S().firstRow = static_cast<i16>(S().row - kPatchRows + 1);
      S().patchTop = static_cast<u16>(S().row);
      break;
    }
    case kFixtureViewCache:
      S().column = 0;
      S().row = static_cast<i16>(S().row < 0 ? 0 : (S().row >= kCacheRows ? kCacheRows - 1 : S().row));
      // In the cache view the row is the slot, so moving the cursor also selects the slot that the
      // choices act on.
      S().slot = static_cast<u8>(S().row);
      break;
    case kFixtureViewDefinition:
    case kFixtureViewSteps:
      RefreshFixtureTypeCursor();
      break;
    case kFixtureViewLibrary:
      ClampLibraryCursor();
      break;
    default:
      break;
  }
}

// Clears the offsets of the position test and has the mix rebuilt without them. The cursor and
// mouse routines call it first, so an offset dialled in for one fixture does not carry over to the
// next.
void ResetTestOffsets() {
  for (i32& o : FixturePositionTest.offsets) o = 0;
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

// Right from Dmx or X-Y goes to dm where it applies, else to Sc, else back to Fxt.
i16 NextPatchColumn(i16 column, int step) {
  const u8 slot = SlotOfRow(S().row);
  // Six single steps visit every column once. The Fxt column always applies, so the search finds a
  // column before it gives up.
  for (int k = 0; k < 6; ++k) {
    column = WrapSetupStep(column, step, 6);
    if (ColumnApplies(slot, column)) return column;
  }
  return 0;
}

void MoveFixturesPatchCursor(i8 rowStep, i8 columnStep) {
  ResetTestOffsets();
  if (S().choiceMode != 0) {
    S().choice = WrapSetupStep(S().choice, columnStep, 3);
    return;
  }
  switch (S().view) {
    case kFixtureViewPatch:
      // The wrap takes in the empty row after the counted fixtures, so moving up from the first
      // fixture leads there.
      if (rowStep != 0) S().row = WrapSetupStep(S().row, rowStep, PatchRowCount());
      if (columnStep != 0) S().column = NextPatchColumn(S().column, columnStep);
      break;
    case kFixtureViewCache:
      if (rowStep != 0) S().row = WrapSetupStep(S().row, rowStep, kCacheRows);
      break;
    case kFixtureViewDefinition:
    case kFixtureViewSteps:
      MoveFixtureTypeCursor(rowStep, columnStep);
      break;
    case kFixtureViewLibrary:
      MoveLibraryCursor(rowStep, columnStep);
      break;
    case kFixtureViewScroller:
      MoveScrollerCursor(rowStep, columnStep);
      break;
    default:
      break;
  }
}

bool PickFixturesPatchField(u8 column, u8 row) {
  ResetTestOffsets();
  // A click on the choice line or in the cache list would leave the type editor, so an open edit
  // has to be committed first.
  const bool leavesEditor = row == 1 || (row >= kFirstListRow && row < kFirstListRow + kCacheRows && column <= 10);
  // When the commit reports that the edit stays open, the click is used up and the view does not
  // change.
  if (leavesEditor && CommitFixtureEdit(0) != 0) return true;
  if (row == 1) {
    S().choiceMode = 1;
    // The limits lie just before the items that DrawChoiceLine puts at columns 13 and 27.
    S().choice = column <= 12 ? 0 : (column <= 26 ? 1 : 2);
    return true;
  }
  S().choiceMode = 0;
  // The scroller table is drawn without the cache list, so a click at the left belongs to the
  // table and must be handed over before the cache test below.
  if (S().view == kFixtureViewScroller) return PickScrollerField(column, row);
  if (row >= kFirstListRow && row < kFirstListRow + kCacheRows && column <= 10) {
    S().view = kFixtureViewCache;
    S().row = static_cast<i16>(row - kFirstListRow);
    return true;
  }
  if (S().view == kFixtureViewLibrary) return PickLibraryField(column, row);
  if (S().view == kFixtureViewDefinition || S().view == kFixtureViewSteps) return PickFixtureTypeField(column, row);
  if (row >= kFirstListRow && row < kFirstListRow + kPatchRows && column >= 47 &&
      (S().view == kFixtureViewPatch || S().view == kFixtureViewCache)) {
    const i16 first = S().view == kFixtureViewPatch ? S().firstRow : 0;
    S().view = kFixtureViewPatch;
    S().row = static_cast<i16>(first + row - kFirstListRow);
    // Each limit lies just before the next field, so the gap after a field counts as part of it. A
    // column that the fixture's type lacks is corrected by the next refresh.
    S().column = column <= 51 ? kColumnFixture
                 : column <= 57 ? kColumnType
                 : column <= 66 ? kColumnDmx
                 : column <= 72 ? kColumnXy
                 : column <= 77 ? kColumnDimmer
                                : kColumnScroller;
    return true;
  }
  return false;
}

constexpr SetupScreenRoutines kFixturesPatchRoutines =
    SetupRoutines(EditFixturesPatchEntry, RefreshFixturesPatchScreen, MoveFixturesPatchCursor,
                  PickFixturesPatchField, 1, 6);

// ---- Keys ----------------------------------------------------------------------------------

void ToggleChoiceMode() {
  S().choiceMode = S().choiceMode != 0 ? 0 : 1;
  ResetTestOffsets();
}

void FixturesPatchMenuKey(u8 value) {
  // Pressing the key a second time leaves for the main menu, whatever the view.
  if (SecondPress(value)) {
    SetScreen(kMainMenuScreen, 0);
    return;
  }
  if (!Pressed(value)) return;
  // Leaving the type editor for the choice line commits its edit, which may keep it.
  if (ApplySetupValue() < kApplyRefused && (S().choiceMode != 0 || CommitFixtureEdit(0) == 0)) {
    // Reached only when the typed value was not refused and, outside the choice line, the type
    // editor let go of its edit. Otherwise the screen is merely redrawn.
    ToggleChoiceMode();
    FinishSetupValue();
  }
  PostSetupRedraw();
}

void FixturesPatchDownKey(u8 value) {
  if (Pressed(value) && S().choiceMode != 0) {
    // The view lies below the choice line, so the down key leaves the line just as the menu key
    // does, applying a typed value on the way.
    FixturesPatchMenuKey(1);
    return;
  }
  SetupDownKey(value);
}

// ENTER in the Sc column opens the scroller table, but only with an empty command line, since
// otherwise there is a typed value to apply. After that the type editor may take the key, and what
// remains goes to the general handler.
void FixturesPatchEnterKey(u8 value) {
  if (Pressed(value) && S().choiceMode == 0 && S().view == kFixtureViewPatch &&
      S().column == kColumnScroller && IsCommandLineEmpty() != 0) {
    OpenScrollerView(static_cast<u32>(S().row));
    FinishSetupValue();
    PostSetupRedraw();
    return;
  }
  if (Pressed(value) && FixtureTypeEnterKey()) return;
  SetupEnterKey(value);
}

void FixturesPatchExitKey(u8 value) {
  // The type editor gets the key first, so leaving one of its views does not leave the screen.
  if (!Pressed(value) || FixtureTypeExitKey()) return;
  FinishCommand();
  // On the choice line the view is taken as the patch view, which has no case below, so the key
  // leaves the screen from there even when the library or the scroller table is open underneath.
  switch (S().choiceMode != 0 ? i16{kFixtureViewPatch} : S().view) {
    case kFixtureViewLibrary:
      S().view = kFixtureViewCache;
      S().row = S().slot;
      break;
    case kFixtureViewScroller:
      CloseScrollerView();
      break;
    default:
      SetScreen(kBackScreen, 0);
      return;
  }
  // Coming back from the scroller table to the patch list, the cursor stands again in the column
  // it was opened from. The cache view has only column 0.
  S().column = S().view == kFixtureViewPatch ? kColumnScroller : 0;
  FinishSetupValue();
  PostSetupRedraw();
}

void FixturesPatchDeleteKey(u8 value) {
  if (FixtureTypeDeleteKey(value) || !Pressed(value) || S().choiceMode != 0) return;
  if (S().view == kFixtureViewScroller) {
    if (ApplySetupValue() != kApplyRefused) ResetScrollerFrames();
    FinishSetupValue();
    return PostSetupRedraw();
  }
  if (S().view != kFixtureViewPatch) return;
  // A pending value is applied first, and a refused one stops the deletion. The row is read only
  // afterwards, because a fixture number typed in the Fxt column moves the cursor.
  if (ApplySetupValue() == kApplyRefused) return PostSetupRedraw();
  const u32 f = static_cast<u32>(S().row);
  if (FixtureSlotOf(f) != kNoFixtureType) {
    // The column sets how much is removed: the whole patch with the type, the footprint alone, or
    // the dimmer alone. The X-Y and Sc columns have nothing to remove.
    switch (S().column) {
      case kColumnFixture:
      case kColumnType:
        UnpatchFixture(f);
        break;
      case kColumnDmx:
        UnpatchFixtureOutputs(f, 2);
        break;
      case kColumnDimmer:
        UnpatchFixtureOutputs(f, 1);
        break;
      default:
        break;
    }
  }
  FinishSetupValue();
  PostSetupRedraw();
}

void FixturesPatchInsertKey(u8 value) {
  if (!Pressed(value) || S().choiceMode != 0) return;
  if (S().view != kFixtureViewPatch && S().view != kFixtureViewScroller) return;
  if (ApplySetupValue() == kApplyRefused) return PostSetupRedraw();
  if (S().view == kFixtureViewScroller) {
    // The view is looked at after the value has been applied, and the same key then either adds
    // frames or continues the patch.
    InsertScrollerFrames();
  } else {
    InsertLikePrevious();
  }
  FinishSetupValue();
  PostSetupRedraw();
}

// ---- Drawing -----------------------------------------------------------------------------

void DrawChoiceLine() {
  const u32 row = 1;
  Put(row, 0, S().view == kFixtureViewPatch ? "Edit Patch" : "Edit Cache");
  SetTextChar(kMainTextScreen, TextCell(row, 12), kGlyphSeparator);
  Put(row, 13, GetDriveKindName(S().drive));
  SetTextChar(kMainTextScreen, TextCell(row, 26), kGlyphSeparator);
  Put(row, 27, "File Tools");
  if (S().choiceMode == 0 && S().view == kFixtureViewPatch && S().column == kColumnXy) {
    Put(row, 66, "dm & X-Y Test");
  }
  if (S().choiceMode == 0) return;
  static constexpr u8 kChoiceColumns[] = {0, 13, 27};
  // A choice outside 0 to 2 is drawn as item 0, so the column table is not read beyond its end.
  const u8 column = kChoiceColumns[S().choice < 0 || S().choice > 2 ? 0 : S().choice];
  FillRows(kMainTextScreen, kAttrPlane, TextCell(row, column), 1, kRuleAttr, 12);
  if (S().choice == 0) DrawSetupChoiceList(kPatchChoices, kPatchChoiceWidth, column, 1, 2);
  if (S().choice == 1) ShowDriveListBox(column);
  if (S().choice == 2) DrawSetupChoiceList(kFileToolsChoices, kFileToolsChoiceWidth, column, 1, 2);
}

void DrawCacheList() {
  Put(2, 0, "Cache");
  Put(3, 0, "Ty");
  SetTextChar(kMainTextScreen, TextCell(3, 2), kGlyphSeparator);
  Put(3, 3, "Name  Ch");
  for (u8 s = 0; s < kCacheRows; ++s) {
    const u8 row = static_cast<u8>(kFirstListRow + s);
    char text[12];
    std::snprintf(text, sizeof text, "%u", s + 1u);
    Put(row, 0, text);
    if (!FixtureSlotUsed(s)) continue;
    const u32 t = FixtureSlotOffset(s);
    // The array starts out as zeros and the loop leaves its last byte alone, so the name is
    // terminated even when the stored one fills its whole field.
    char name[kTypeNameSize] = {};
    for (u32 i = 0; i + 1 < kTypeNameSize; ++i) name[i] = static_cast<char>(TypeByte(t + kTypeName + i));
    Put(row, 3, name);
    std::snprintf(text, sizeof text, "%u", TypeByte(t + kTypeFootprint));
    Put(row, 9, text);
    // The mark shows a type changed since it was last loaded or saved; SaveSlotToLibrary and
    // LoadLibraryEntry clear it.
    if (Load8(kFixtureTypeModifiedOffset + s) != 0) {
      FillRows(kMainTextScreen, kAttrPlane, TextCell(row, 0), 1, kAttrHighlight, 11);
    }
  }
}

void PutTypeName(u32 row, u32 column, u8 slot) {
  const u32 t = FixtureSlotOffset(slot);
  char name[kTypeNameSize] = {};
  for (u32 i = 0; i + 1 < kTypeNameSize; ++i) name[i] = static_cast<char>(TypeByte(t + kTypeName + i));
  Put(row, column, name);
}

void PutOutput(u32 row, u32 column, u16 output) {
  char text[16];
  FormatDmxAddress(text, sizeof text, output, false, true);
  Put(row, column, text);
}

void DrawPatchRow(u32 row, u32 f) {
  char text[12];
  std::snprintf(text, sizeof text, "%u", f + 1);
  Put(row, kPatchColumn, text);
  const u8 slot = FixtureSlotOf(f);
  if (slot == kNoFixtureType) return;
  PutTypeName(row, 52, slot);
  const u16 first = FirstOutputOf(f);
  // The first output is unpatched exactly when the last one is, so testing one of them is enough
  // to print the pair.
  if (first != kPatchUnpatched) {
    PutOutput(row, 58, first);
    PutOutput(row, 63, LastOutputOf(f));
  }
  if (TypeHasFunction(slot, kFunctionX)) {
    // The mask keeps a stored option within the eight labels.
    Put(row, 68, kXyLabels[Load8(FixturePatchEntry(f) + kFixturePatchOption) & 7]);
  }
  const u16 dimmer = DimmerOutputOf(f);
  if (dimmer != kPatchUnpatched) PutOutput(row, 73, dimmer);
  if (IsScrollerSlot(slot)) Put(row, 78, "+");
}

void DrawPatchList() {
  Put(2, kPatchColumn, "Patch");
  Put(3, kPatchColumn, "Fxt Type  Dmx--dmx  X-Y  dm  Sc");
  const i16 rows = PatchRowCount();
  i16 first = S().firstRow;
  // Beside the cache the list starts at the first fixture that uses the selected type, which shows
  // where the type is in use. Without such a fixture it starts at the top.
  if (S().view == kFixtureViewCache) {
    const u32 f = FindNthFixtureOfType(S().slot, 0);
    first = static_cast<i16>(f < kFixtureCount ? f : 0);
  }
  for (u8 k = 0; k < kPatchRows && first + k < rows; ++k) {
    DrawPatchRow(kFirstListRow + k, static_cast<u32>(first + k));
  }
}

void DrawCursor() {
  if (S().choiceMode != 0) return;
  switch (S().view) {
    case kFixtureViewPatch: {
      const u8 row = static_cast<u8>(kFirstListRow + S().row - S().firstRow);
      const i16 c = S().column;
      DrawNumberEntry(kPatchFieldColumns[c], row, kPatchFieldWidths[c]);
      break;
    }
    case kFixtureViewCache: {
      const u8 row = static_cast<u8>(kFirstListRow + S().row);
      FillRows(kMainTextScreen, kAttrPlane, TextCell(row, 0), 1, kRuleAttr, 11);
      // New and Load only while no fixture uses the type.
      static constexpr u8 kInUseItems[] = {1, kDimmedItemAttr, 2, kDimmedItemAttr, 0xFF};
      // The array holds pairs of item number and attribute and ends with 0xFF. It dims items 1 and
      // 2, the two that ApplyCacheView refuses for a type in use.
      DrawSetupChoiceList(kCacheChoices, kCacheChoiceWidth, 11, row, 2,
                          CountFixturesOfType(S().slot) > 0 ? kInUseItems : nullptr);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Adds up the footprints of all fixtures as if `fixture` already had the type in `slot`, so the
// question can be asked before anything changes. If the others leave 10 outputs free, a footprint
// of 10 fits and one of 12 does not.
bool FixtureFootprintsFit(u32 fixture, u8 slot) {
  const u32 channels = ChannelCount();
  // Channels that fill the whole patch leave no room; without this test the unsigned subtraction
  // would wrap to a huge limit.
  const u32 limit = channels >= kPatchEntryCount ? 0 : kPatchEntryCount - channels;
  u32 sum = 0;
  for (u32 f = 0; f < kFixtureCount; ++f) {
    sum += FixtureTypeFootprint(f == fixture ? slot : FixtureSlotOf(f));
  }
  return sum <= limit;
}

void UnpatchFixture(u32 fixture) {
  if (fixture >= kFixtureCount) return;
  // Mode 0 stands for the whole fixture, where 2 releases the footprint and 1 the external dimmer.
  UnpatchFixtureOutputs(fixture, 0);
  Store8(FixturePatchEntry(fixture) + kFixturePatchOption, 0);
  // SetFixtureType recounts, rebuilds the shape map and purges what the fixture held.
  SetFixtureType(fixture, kNoFixtureType);
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

bool RetypeFixture(u32 fixture, u8 slot) {
  if (fixture >= kFixtureCount) return false;
  // Tested before the old type and outputs are given up, so a refusal leaves the fixture as it
  // was.
  if (!FixtureFootprintsFit(fixture, slot)) {
    ShowMessage(kMsgFixtureOutputsDoNotFit);
    return false;
  }
  // Values held under the old type mean other things to the new one.
  if (FixtureSlotOf(fixture) != kNoFixtureType) SetFixtureType(fixture, kNoFixtureType);
  // The fixture ends up with its new type but without outputs; a caller that wants it patched,
  // such as InsertLikePrevious, does that next.
  UnpatchFixtureOutputs(fixture, 0);
  SetFixtureType(fixture, slot);
  return true;
}

void InitFixturesPatchScreen(i16 parameter) {
  // The down and enter handlers set below pass on what they do not use to SetupDownKey and
  // SetupEnterKey.
  InstallSetupScreen(&kFixturesPatchRoutines, parameter);
  KeyHandlerTable[kKeyDown] = FixturesPatchDownKey;
  KeyHandlerTable[kKeyEnter] = FixturesPatchEnterKey;
  KeyHandlerTable[kKeyExit] = FixturesPatchExitKey;
  KeyHandlerTable[kKeyMenu] = FixturesPatchMenuKey;
  KeyHandlerTable[kKeyDelete] = FixturesPatchDeleteKey;
  KeyHandlerTable[kKeyInsert] = FixturesPatchInsertKey;
  KeyHandlerTable[kKeyTest] = ScrollerTestKey;
  InstallFixtureTypeHooks();
  // Coming back to the screen keeps its view, cursor and drive; a fresh opening starts from the
  // default state.
  if (parameter != kReactivateScreen) FixturePatchScreen = FixturePatchScreenState{};
  for (i32& o : FixturePositionTest.offsets) o = 0;
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

// The library and the scroller table use the whole area below the choice line, so they return
// before the cache list is drawn. The type editor keeps the cache list and the definition panel
// and takes only the place of the patch list.
void DrawFixturesPatchScreen(u8) {
  BeginSetupDraw("Fixtures Patch", S().view == kFixtureViewLibrary ? kMsgLibraryBottom : kMsgChooseHint);
  DrawChoiceLine();
  if (S().view == kFixtureViewLibrary) {
    DrawFixtureLibrary();
    return;
  }
  if (S().view == kFixtureViewScroller) {
    DrawScrollerTable();
    return;
  }
  DrawCacheList();
  DrawFixtureDefinitionPanel();
  if (S().view == kFixtureViewDefinition || S().view == kFixtureViewSteps) {
    DrawFixtureStepsView();
    return;
  }
  DrawPatchList();
  DrawCursor();
}

void ResetFixturePatchScreen() {
  FixturePatchScreen = FixturePatchScreenState{};
  ResetFixtureTypeViews();
}

}  // namespace zn
