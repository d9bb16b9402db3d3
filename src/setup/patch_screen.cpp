// Screen 33, "Channels & Dimmers Patch": which outputs each channel feeds, and for each of
// the 1024 outputs its channel, limit and curve; the channel and dimmer tests on wheel 2;
// the Patch Tools panel.
//
// Views: 0 the channel list, 1 the dimmer list, 2 the outputs of one channel (the panel);
// the Patch Tools panel opens over any of them. Columns: channel list Cha, Dmx, "+"; dimmer
// list Dmx, Li, Cu, Cha; panel Dmx, Li, Cu.
#include <cstdio>
#include <cstring>

#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/keys.h"
#include "core/level_math.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "engine/output.h"
#include "engine/output_tests.h"
#include "engine/patch.h"
#include "library/patch_tools.h"
#include "setup/setup_services.h"
#include "ui/command_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Edits the links between channels and outputs with one cursor, whose row is a channel, an output
// or the nth output of one channel, depending on the view. That cursor sits in g_Patch, reached
// through S(). A typed number goes through EditPatchEntry to the top line, the tools panel or the
// current view, and patch changes are written with SetPatchField. RefreshPatchScreen holds the
// cursor in range, scrolls, and hands the wheel test its target. Channels and outputs count from 0
// inside and from 1 on the screen.
enum PatchView : i16 { kChannelList = 0, kDimmerList = 1, kChannelPanel = 2 };

struct PatchScreenState {
  // Nonzero while the cursor is on the top line, where choice (0..2) names the field and typed
  // numbers go to ApplyChoice.
  u16 choiceMode = 0;
  i16 choice = 0;
  i16 view = kChannelList;
  bool tools = false;
  i16 column = 0;
  i16 row = 0;
  // First line shown of the list in focus; a list out of focus is drawn from its top.
  i16 firstRow = 0;
  // Channel edited in the panel view. While a list has focus, PanelChannel takes the channel from
  // the list's row instead.
  u16 panelChannel = 0;
  // Channel list position, saved when ENTER opens the panel and restored by EXIT.
  i16 returnRow = 0;
  i16 returnFirst = 0;
  // Output whose line is dimmed while the conflict question is open, or -1 for none.
  i16 markedOutput = -1;
};
PatchScreenState g_Patch;
PatchScreenState& S() { return g_Patch; }

constexpr u8 kFirstRow = 4;
constexpr u8 kListRows = 27;
constexpr u8 kCursorAttr = 0xE0;
constexpr u8 kDimAttr = 0x08;
constexpr const char* kCurveNames[] = {"Lin", "Sqr", "Inv", "0-F", "Prk", "Us6", "Us7", "Us8"};
constexpr const char kViewChoices[] = "------------------- 0: Edit Channels   1: Edit Dimmers   ";
constexpr const char kToolsChoices[] = "---------- 0: Enter ";
constexpr const char kFormChoices[] = "---------------- 0: Dmx 1-2048   1: Dmx 1\xB1-512\xB4  ";
constexpr const char kCurveChoices[] =
    "-------- 1: LIN  2: SQR  3: INV  4: 0-F  5: PRK  6: US6  7: US7  8: US8 ";

u8 Refuse(u16 message) {
  ShowMessage(message);
  return kApplyRefused;
}

void Put(u32 row, u32 column, const char* text) { PutText(kMainTextScreen, TextCell(row, column), text); }

// As used here, patch field 0 is the target of either sort, 1 the channel, 2 the fixture, 3 the
// limit and 4 the curve. kPatchUnpatched in one of the first three means there is none.
bool FedByFixture(u32 output) { return GetPatchField(output, 2) != kPatchUnpatched; }
bool Patched(u32 output) { return GetPatchField(output, 0) != kPatchUnpatched; }

// The conflict question when a fixture feeds the output: ENTER goes on.
bool MayReplace(u32 output) {
  if (!FedByFixture(output)) return true;
  // Set for the time of the question alone, so that DrawDimmerList can mark the output. An output
  // fed by another channel raises no question.
  S().markedOutput = static_cast<i16>(output);
  const bool yes = AskOnMessageLine(kMsgOutputsPatchedQuestion);
  S().markedOutput = -1;
  return yes;
}

u32 OutputCountOf(u16 channel) { return CountPatchedOutputs(channel); }
u16 OutputOf(u16 channel, u32 n) { return FindPatchedOutput(channel, n); }

// Without channels one row remains, so the cursor still has a row 0. The panel has one line more
// than the channel has outputs, and an address typed there adds an output.
i16 RowCount() {
  switch (S().view) {
    case kChannelList:
      return static_cast<i16>(ChannelCount() > 0 ? ChannelCount() : 1);
    case kDimmerList:
      return static_cast<i16>(kPatchEntryCount);
    default:
      return static_cast<i16>(OutputCountOf(S().panelChannel) + 1);
  }
}

i16 ColumnCount() { return S().view == kDimmerList ? 4 : 3; }

// The channel the panel shows.
u16 PanelChannel() {
  switch (S().view) {
    case kChannelList:
      return static_cast<u16>(S().row);
    case kDimmerList:
      // Gives kPatchUnpatched when no channel feeds the output, so the result must be checked
      // against ChannelCount.
      return GetPatchField(static_cast<u32>(S().row), 1);
    default:
      return S().panelChannel;
  }
}

bool DmxColumn() {
  if (S().choiceMode != 0 || S().tools) return false;
  return (S().view == kChannelList && S().column == 1) || (S().view != kChannelList && S().column == 0);
}

// ---- Typed values ------------------------------------------------------------------------


int ParseAddress(const TypedNumber& t, u32 baseOutput) {
  // Negative when there is no usable address; callers then refuse without a message of their own.
  return ParseDmxAddress(t.tenths, DmxAddressAsLine(), t.kind, baseOutput);
}

// Moves the channel from output `from` (0xFFFE none) to output `to`.
void RepatchChannel(u16 channel, u16 from, u32 to) {
  // Nothing is freed when the channel had no output or already has this one. Further outputs of
  // the channel stay as they are.
  if (from != kPatchUnpatched && from != to) SetPatchField(from, kPatchUnpatched, kPatchFieldTarget);
  SetPatchField(to, channel, kPatchFieldTarget);
}

u8 ApplyChoice(const TypedNumber& t) {
  if (!t.Whole()) return Refuse(kMsgValueNotAllowed);
  const i32 n = t.Number();
  switch (S().choice) {
    case 0:
      if (n > 1) return Refuse(kMsgValueNotAllowed);
      // The number is the view itself, 0 channels or 1 dimmers. The cursor returns to the start
      // because a row means something else in the new view, and the test offset returns to 0.
      S().view = static_cast<i16>(n);
      S().row = 0;
      S().firstRow = 0;
      S().column = 0;
      ChannelPatchTest.offset = 0;
      return kApplyHandled;
    case 1:
      if (n != 0) return Refuse(kMsgValueNotAllowed);
      S().tools = true;
      // The top line must be left here, as EditPatchEntry looks at choiceMode before tools.
      S().choiceMode = 0;
      HomePatchToolsColumn();
      return kApplyHandled;
    default:
      if (n > 1) return Refuse(kMsgValueNotAllowed);
      Store8(kSettingDmxAddressForm, static_cast<u8>(n));
      return kApplyHandled;
  }
}

u8 ApplyLimit(u32 output, const TypedNumber& t) {
  if (!t.Whole() || t.Number() > 100) return Refuse(kMsgLimitOutOfRange);
  SetPatchField(output, PercentToLevel(static_cast<u32>(t.Number())), kPatchFieldProportion);
  return kApplyHandled;
}

u8 ApplyCurve(u32 output, const TypedNumber& t) {
  if (!t.Whole() || t.Number() < 1 || t.Number() > static_cast<i32>(kOutputCurveCount)) {
    return Refuse(kMsgValueNotAllowed);
  }
  SetPatchField(output, static_cast<u16>(t.Number()), kPatchFieldCurveOnly);
  return kApplyHandled;
}

u8 ApplyChannelList(const TypedNumber& t) {
  const u16 channel = static_cast<u16>(S().row);
  if (S().column == 0) {
    if (!t.Whole()) return Refuse(kMsgInvalidChannel);
    const i32 n = t.Number();
    const i32 count = static_cast<i32>(ChannelCount());
    // In the Cha column a number moves the cursor and leaves the patch alone. Typed 5 goes to row
    // 4, 0 to the first row, and a number past the end to the last.
    S().row = static_cast<i16>(n <= 0 ? 0 : (n > count ? count - 1 : n - 1));
    return kApplyHandled;
  }
  if (S().column != 1) return kApplyHandled;
  const int output = ParseAddress(t, 0);
  if (output < 0) return kApplyRefused;
  if (!MayReplace(static_cast<u32>(output))) return kApplyRefused;
  // Moves the first output, which is the one the list shows; the others are edited in the panel.
  RepatchChannel(channel, OutputOf(channel, 0), static_cast<u32>(output));
  return kApplyHandled;
}

u8 ApplyDimmerList(const TypedNumber& t) {
  const u32 output = static_cast<u32>(S().row);
  switch (S().column) {
    case 0: {
      if (DmxAddressAsLine() && t.kind != 1) {
        if (!t.Whole()) return Refuse(kMsgBadDimmerNumber);
        // In line form a plain number stays in the current line. With 512 outputs to a line, row
        // 600 lies in the line that starts at 512, so typed 5 goes to row 516.
        const u32 line = output / kDmxLineSize * kDmxLineSize;
        const i32 n = t.Number();
        S().row = static_cast<i16>(line + (n <= 0 ? 0 : (n > 512 ? 511 : n - 1)));
        return kApplyHandled;
      }
      if (DmxAddressAsLine()) {
        const int o = ParseAddress(t, 0);
        if (o < 0) return kApplyRefused;
        S().row = static_cast<i16>(o);
        return kApplyHandled;
      }
      if (!t.Whole()) return Refuse(kMsgBadDimmerNumber);
      const i32 n = t.Number();
      S().row = static_cast<i16>(n <= 0 ? 0 : (n > 1024 ? 1023 : n - 1));
      return kApplyHandled;
    }
    case 1:
      return ApplyLimit(output, t);
    case 2:
      return ApplyCurve(output, t);
    default: {
      if (!t.Whole() || t.Number() < 1 || t.Number() > static_cast<i32>(ChannelCount())) {
        return Refuse(kMsgInvalidChannel);
      }
      if (!MayReplace(output)) return kApplyRefused;
      SetPatchField(output, static_cast<u16>(t.Number() - 1), kPatchFieldTarget);
      return kApplyHandled;
    }
  }
}

// On the extra last line shown is kPatchUnpatched, so a typed address adds an output; on the other
// lines it replaces the output shown.
u8 ApplyPanel(const TypedNumber& t) {
  const u16 channel = S().panelChannel;
  const u16 shown = OutputOf(channel, static_cast<u32>(S().row));
  if (S().column == 0) {
    const int output = ParseAddress(t, 0);
    if (output < 0) return kApplyRefused;
    if (!MayReplace(static_cast<u32>(output))) return kApplyRefused;
    RepatchChannel(channel, shown, static_cast<u32>(output));
    // The new output may take another place among the channel's outputs, so the cursor looks it up
    // to stay on it.
    for (u32 n = 0; n < OutputCountOf(channel); ++n) {
      if (OutputOf(channel, n) == output) S().row = static_cast<i16>(n);
    }
    return kApplyHandled;
  }
  if (shown == kPatchUnpatched) return kApplyHandled;
  return S().column == 1 ? ApplyLimit(shown, t) : ApplyCurve(shown, t);
}

u8 EditPatchEntry() {
  const TypedNumber t = ReadTypedNumber();
  if (t.kind == 0) return kApplyNothingTyped;
  FinishCommand();
  // The top line comes before the tools panel, and both before the view below them.
  if (S().choiceMode != 0) return ApplyChoice(t);
  if (S().tools) {
    return EditPatchToolsField(static_cast<i16>(t.tenths), t.kind == 1) == kPatchToolsEditRefused
               ? kApplyRefused
               : kApplyHandled;
  }
  switch (S().view) {
    case kChannelList:
      return ApplyChannelList(t);
    case kDimmerList:
      return ApplyDimmerList(t);
    default:
      return ApplyPanel(t);
  }
}

// ---- Cursor ------------------------------------------------------------------------------

void UpdateTest() {
  ChannelPatchTestState& test = ChannelPatchTest;
  // The test runs while the cursor is in a list or the panel. Its target is an output in the
  // dimmer list and a channel otherwise, and parameter tells which.
  test.active = S().choiceMode == 0 && !S().tools ? 1 : 0;
  test.parameter = S().view == kDimmerList ? 1 : (S().view == kChannelPanel ? 2 : 0);
  test.target = S().view == kDimmerList ? static_cast<u16>(S().row) : PanelChannel();
  g_PatchScreenInDmxColumn = DmxColumn() ? 1 : 0;
}

// Settles a cursor that an edit, a move or a click left out of range. The row goes first because
// the columns allowed depend on it, the scroll follows the row, and UpdateTest comes last so that
// the test gets the final target.
void RefreshPatchScreen() {
  if (S().tools) ClampPatchToolsRange();
  const i16 rows = RowCount();
  if (S().row >= rows) S().row = static_cast<i16>(rows - 1);
  if (S().row < 0) S().row = 0;
  if (S().column >= ColumnCount()) S().column = static_cast<i16>(ColumnCount() - 1);
  if (S().view == kDimmerList && !Patched(static_cast<u32>(S().row)) && (S().column == 1 || S().column == 2)) {
    S().column = 0;
  }
  if (S().view == kChannelPanel && S().row == rows - 1) S().column = 0;
  if (S().row < S().firstRow) S().firstRow = S().row;
  // Scrolls just far enough to show the row on the bottom line: row 40 gives 40 - 27 + 1 = 14.
  if (S().row >= S().firstRow + kListRows) S().firstRow = static_cast<i16>(S().row - kListRows + 1);
  UpdateTest();
}

void MovePatchCursor(i8 rowStep, i8 columnStep) {
  if (S().choiceMode != 0) {
    S().choice = WrapSetupStep(S().choice, columnStep, 3);
    return;
  }
  if (S().tools) {
    if (columnStep < 0) MovePatchToolsColumnLeft();
    if (columnStep > 0) MovePatchToolsColumnRight();
    return;
  }
  if (rowStep != 0) {
    S().row = WrapSetupStep(S().row, rowStep, RowCount());
    // Another row is another test target, so the offset starts from 0.
    ChannelPatchTest.offset = 0;
  }
  if (columnStep != 0) {
    S().column = WrapSetupStep(S().column, columnStep, ColumnCount());
    // An unpatched output has no limit or curve.
    if (S().view == kDimmerList && !Patched(static_cast<u32>(S().row))) {
      while (S().column == 1 || S().column == 2) S().column = WrapSetupStep(S().column, columnStep, 4);
    }
  }
  PostEventSet(InputQueue, kApplyShapesEvent, 0);
}

// Turns a click into a cursor place and returns false where it finds none. The tools row opens the
// tools panel, and while that is open a click on the lists is turned down.
bool PickPatchField(u8 column, u8 row) {
  if (row == 1) {
    S().choiceMode = 1;
    S().choice = column <= 15 ? 0 : (column <= 29 ? 1 : 2);
    return true;
  }
  S().choiceMode = 0;
  if (row == kPatchToolsValuesRow) {
    S().tools = true;
    PickPatchToolsColumn(column);
    return true;
  }
  if (row < kFirstRow || row >= kFirstRow + kListRows || S().tools) return false;
  const i16 index = static_cast<i16>(row - kFirstRow);
  if (column <= 15) {
    // A list out of focus is drawn from its top: a click there picks the line it shows.
    if (S().view != kChannelList) S().firstRow = 0;
    S().view = kChannelList;
    S().row = static_cast<i16>(S().firstRow + index);
    S().column = column <= 3 ? 0 : (column <= 8 ? 1 : 2);
  } else if (column <= 54) {
    // The panel lists the outputs of the channel it shows; an unpatched output (or one a
    // fixture feeds) shows none, and a click there leaves the cursor where it is.
    const u16 channel = PanelChannel();
    // The channel was read before view changes, so it is the one the panel showed when clicked.
    if (channel >= ChannelCount()) return false;
    S().panelChannel = channel;
    S().view = kChannelPanel;
    // May lie past the last output; RefreshPatchScreen then cuts it to the extra line.
    S().row = index;
    S().column = column <= 24 ? 0 : (column <= 28 ? 1 : 2);
  } else {
    if (S().view != kDimmerList) S().firstRow = 0;
    S().row = static_cast<i16>(S().firstRow + index);
    S().view = kDimmerList;
    S().column = column <= 59 ? 0 : (column <= 63 ? 1 : (column <= 67 ? 2 : 3));
  }
  return true;
}

constexpr SetupScreenRoutines kPatchRoutines =
    SetupRoutines(EditPatchEntry, RefreshPatchScreen, MovePatchCursor, PickPatchField, 1, 4);

// ---- Keys ----------------------------------------------------------------------------------

void Done() {
  FinishSetupValue();
  PostSetupRedraw();
}

// The first press switches between the top line and the view, the second goes to the main menu. A
// typed value is applied before switching, and if it is refused the cursor stays where it was.
void PatchMenuKey(u8 value) {
  if (SecondPress(value)) return SetScreen(kMainMenuScreen, 0);
  if (!Pressed(value)) return;
  if (ApplySetupValue() < kApplyRefused) S().choiceMode = S().choiceMode != 0 ? 0 : 1;
  Done();
}

void PatchEnterKey(u8 value) {
  if (!Pressed(value)) return;
  const bool empty = IsCommandLineEmpty() != 0;
  // An empty ENTER on the + column opens the panel. The list position is saved first, because the
  // panel uses the same row and firstRow.
  if (S().choiceMode == 0 && !S().tools && S().view == kChannelList && S().column == 2 && empty) {
    S().panelChannel = static_cast<u16>(S().row);
    S().returnRow = S().row;
    S().returnFirst = S().firstRow;
    S().view = kChannelPanel;
    S().row = 0;
    S().firstRow = 0;
    S().column = 0;
    return Done();
  }
  if (S().tools && empty && S().choiceMode == 0) {
    RunPatchTool();
    return Done();
  }
  SetupEnterKey(value);
}

// Closes one layer for each press: the tools, then the panel, then the screen.
void PatchExitKey(u8 value) {
  if (!Pressed(value)) return;
  FinishCommand();
  if (S().tools) {
    S().tools = false;
  } else if (S().view == kChannelPanel) {
    S().view = kChannelList;
    S().row = S().returnRow;
    S().firstRow = S().returnFirst;
    S().column = 2;
  } else {
    return SetScreen(kBackScreen, 0);
  }
  Done();
}

void PatchDeleteKey(u8 value) {
  if (!Pressed(value) || S().choiceMode != 0 || S().tools) return;
  if (ApplySetupValue() == kApplyRefused) return PostSetupRedraw();
  // Read after the typed value is applied, since a number typed in a list's first column moves the
  // row.
  const u32 row = static_cast<u32>(S().row);
  if (S().view == kChannelList && S().column == 1) {
    const u16 first = OutputOf(static_cast<u16>(row), 0);
    if (first != kPatchUnpatched) SetPatchField(first, kPatchUnpatched, kPatchFieldTarget);
  } else if (S().view == kChannelPanel && S().column == 0) {
    const u16 shown = OutputOf(S().panelChannel, row);
    if (shown != kPatchUnpatched) SetPatchField(shown, kPatchUnpatched, kPatchFieldTarget);
  } else if (S().view == kDimmerList && S().column == 1 && Patched(row) && MayReplace(row)) {
    SetPatchField(row, kPatchUnpatched, kPatchFieldTarget);
  } else if (S().view == kDimmerList && S().column == 3 && GetPatchField(row, 1) != kPatchUnpatched) {
    // The Cha column clears a channel's link and leaves an output that a fixture feeds alone.
    SetPatchField(row, kPatchUnpatched, kPatchFieldTarget);
  }
  Done();
}

u8 CurrentLevelOfChannel(u16 channel) {
  return channel < ChannelCount() ? static_cast<u8>(Load16(OutputLevelOffset(channel))) : 0;
}

// Continues the patch from the row above, so repeated presses fill a run; row 0 has nothing to
// continue from. In the limit columns it stores the present level as the limit instead.
void PatchInsertKey(u8 value) {
  if (!Pressed(value) || S().choiceMode != 0 || S().tools) return;
  if (ApplySetupValue() == kApplyRefused) return PostSetupRedraw();
  const u32 row = static_cast<u32>(S().row);
  if (S().view == kChannelList && S().column <= 1 && row >= 1) {
    const u16 previous = OutputOf(static_cast<u16>(row - 1), 0);
    // If the channel above has output 10 as its first, this one gets 11. The one above must be
    // patched, and not to the last output, as no output follows that.
    if (previous != kPatchUnpatched && previous < kPatchEntryCount - 1 && MayReplace(previous + 1u)) {
      RepatchChannel(static_cast<u16>(row), OutputOf(static_cast<u16>(row), 0), previous + 1u);
      S().row = WrapSetupStep(S().row, 1, RowCount());
    }
  } else if (S().view == kDimmerList && (S().column == 0 || S().column == 3) && row >= 1) {
    const u16 previous = GetPatchField(row - 1, 1);
    if (previous != kPatchUnpatched && (S().column == 3 || MayReplace(row))) {
      // After the last channel the numbering starts again at the first.
      const u16 next = static_cast<u16>(previous + 1u >= ChannelCount() ? 0 : previous + 1);
      SetPatchField(row, next, kPatchFieldTarget);
      // Stops on the last output, unlike the channel list, which wraps.
      if (S().row < static_cast<i16>(kPatchEntryCount) - 1) ++S().row;
    }
  } else if (S().view == kDimmerList && S().column == 1 && Patched(row)) {
    SetPatchField(row, GetDmxOutputFrame()[row], kPatchFieldProportion);
  } else if (S().view == kChannelPanel && S().column == 1) {
    const u16 shown = OutputOf(S().panelChannel, row);
    if (shown != kPatchUnpatched) {
      // Here the limit is taken from the channel's level; the dimmer list takes it from the output
      // frame.
      SetPatchField(shown, CurrentLevelOfChannel(S().panelChannel), kPatchFieldProportion);
    }
  }
  Done();
}

void TurnTestWheel(i16 turns) {
  // Added in 32 bits and held to -255..255 before narrowing, so a large turn cannot overflow the
  // 16-bit offset.
  const i32 level = ChannelPatchTest.offset + turns;
  ChannelPatchTest.offset = static_cast<i16>(level < -255 ? -255 : (level > 255 ? 255 : level));
  PostEventSet(InputQueue, kApplyShapesEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawStatus);
}

void NoWheel(i16) {}

// ---- Drawing -----------------------------------------------------------------------------

void PutOutput(u32 row, u32 column, u16 output) {
  char text[16];
  FormatDmxAddress(text, sizeof text, output, false, DmxAddressAsLine());
  Put(row, column, text);
}

void PutLimitAndCurve(u32 row, u32 column, u16 output) {
  char text[8];
  FormatLevel(text, sizeof text, static_cast<u8>(GetPatchField(output, 3)));
  Put(row, column, text);
  const u16 curve = GetPatchField(output, 4);
  // A curve outside 1..kOutputCurveCount is shown as Lin instead of reading outside the table.
  Put(row, column + 4, kCurveNames[curve >= 1 && curve <= kOutputCurveCount ? curve - 1 : 0]);
}

void Dim(u32 row, u32 column, u32 width) {
  FillRows(kMainTextScreen, kAttrPlane, TextCell(row, column), 1, kDimAttr, width);
}

void DrawChoiceLine() {
  char text[24];
  SetTextChar(kMainTextScreen, TextCell(1, 0), kGlyphSeparator);
  std::snprintf(text, sizeof text, "Edit %s", S().view == kDimmerList ? "Dimmers " : "Channels");
  Put(1, 1, text);
  SetTextChar(kMainTextScreen, TextCell(1, 16), kGlyphSeparator);
  Put(1, 17, "Patch Tools");
  SetTextChar(kMainTextScreen, TextCell(1, 30), kGlyphSeparator);
  Put(1, 31, DmxAddressAsLine() ? "Dmx 1\xB1-512\xB4" : "Dmx 1-2048");
  if (S().choiceMode == 0 && !S().tools) {
    char line[32];
    if (S().view == kDimmerList) {
      char address[16];
      FormatDmxAddress(address, sizeof address, static_cast<u16>(S().row), false, DmxAddressAsLine());
      std::snprintf(line, sizeof line, "DIMMER TEST %s:", address);
      Put(1, 52, line);
      std::snprintf(line, sizeof line, "<->%03u", GetDmxOutputFrame()[S().row]);
    } else {
      const u16 channel = PanelChannel();
      std::snprintf(line, sizeof line, "CHANNEL TEST %4u:", channel + 1u);
      Put(1, 52, line);
      const u8 level = CurrentLevelOfChannel(channel);
      char percent[8];
      FormatLevel(percent, sizeof percent, level);
      Put(1, 70, percent);
      std::snprintf(line, sizeof line, "<->%03u", level);
    }
    Put(1, 72, line);
    return;
  }
  if (S().choiceMode == 0) return;
  static constexpr u8 kColumns[] = {0, 16, 30};
  const u8 column = kColumns[S().choice < 0 || S().choice > 2 ? 0 : S().choice];
  FillRows(kMainTextScreen, kAttrPlane, TextCell(1, column), 1, kCursorAttr, 14);
  if (S().choice == 0) DrawSetupChoiceList(kViewChoices, 19, column, 1, 2);
  if (S().choice == 1) DrawSetupChoiceList(kToolsChoices, 10, column, 1, 2);
  if (S().choice == 2) DrawSetupChoiceList(kFormChoices, 16, column, 1, 2);
}

void DrawChannelList() {
  // Without focus the list starts at 0, because firstRow then belongs to another view.
  const i16 first = S().view == kChannelList ? S().firstRow : 0;
  for (u8 k = 0; k < kListRows && first + k < static_cast<i16>(ChannelCount()); ++k) {
    const u16 channel = static_cast<u16>(first + k);
    const u32 row = kFirstRow + k;
    char text[8];
    std::snprintf(text, sizeof text, "%u", channel + 1u);
    Put(row, 0, text);
    const u16 output = OutputOf(channel, 0);
    if (output == kPatchUnpatched) continue;
    PutOutput(row, 4, output);
    if (output == channel) Dim(row, 4, 5);
    if (OutputCountOf(channel) > 1) Put(row, 9, "+");
  }
}

void DrawPanel() {
  const u16 channel = PanelChannel();
  Put(3, 16, "Cha Dmx  Li  Cu");
  // Also reached when the output under the cursor has no channel; the panel then shows its heading
  // alone.
  if (channel >= ChannelCount()) return;
  char text[8];
  std::snprintf(text, sizeof text, "%u", channel + 1u);
  Put(kFirstRow, 16, text);
  const u32 count = OutputCountOf(channel);
  for (u32 n = 0; n < count && n < kListRows; ++n) {
    const u16 output = OutputOf(channel, n);
    PutOutput(kFirstRow + n, 20, output);
    PutLimitAndCurve(kFirstRow + n, 25, output);
  }
}

void DrawDimmerList() {
  const i16 first = S().view == kDimmerList ? S().firstRow : 0;
  for (u8 k = 0; k < kListRows && first + k < static_cast<i16>(kPatchEntryCount); ++k) {
    const u32 output = static_cast<u32>(first + k);
    const u32 row = kFirstRow + k;
    PutOutput(row, 55, static_cast<u16>(output));
    if (static_cast<i16>(output) == S().markedOutput) Dim(row, 55, 25);
    if (!Patched(output)) continue;
    PutLimitAndCurve(row, 60, static_cast<u16>(output));
    // Limit 255, curve 1 and a channel with the output's own number are dimmed, so other values
    // stand out.
    if (GetPatchField(output, 3) == 255) Dim(row, 60, 2);
    if (GetPatchField(output, 4) == 1) Dim(row, 64, 3);
    const u16 channel = GetPatchField(output, 1);
    char text[8];
    if (channel != kPatchUnpatched) {
      std::snprintf(text, sizeof text, "%u", channel + 1u);
      Put(row, 68, text);
      if (channel == output) Dim(row, 68, 4);
    } else {
      // Field 2 is an offset in steps of kFixtureTargetBytes, so the division gives the fixture
      // from 0. An offset of twice that size prints 3.
      std::snprintf(text, sizeof text, "%u", GetPatchField(output, 2) / kFixtureTargetBytes + 1u);
      Put(row, 72, text);
    }
  }
}

void DrawCursor() {
  if (S().choiceMode != 0 || S().tools) return;
  // The panel is drawn without scrolling, so firstRow is taken off for the lists alone. Row 30
  // with firstRow 10 gives screen row 24.
  const u8 row = static_cast<u8>(kFirstRow + S().row - (S().view == kChannelPanel ? 0 : S().firstRow));
  static constexpr u8 kChannelColumns[] = {0, 4, 9};
  static constexpr u8 kPanelColumns[] = {20, 25, 29};
  static constexpr u8 kDimmerColumns[] = {55, 60, 64, 68};
  const i16 c = S().column;
  const u8 column = S().view == kChannelList   ? kChannelColumns[c % 3]
                    : S().view == kChannelPanel ? kPanelColumns[c % 3]
                                                : kDimmerColumns[c % 4];
  const bool curve = (S().view != kChannelList && c == 2);
  if (curve) {
    DrawSetupChoiceList(kCurveChoices, 8, column, row, 3);
    return;
  }
  DrawNumberEntry(column, row, 4);
}

}  // namespace

void InitPatchScreen(i16 parameter) {
  InstallSetupScreen(&kPatchRoutines, parameter);
  KeyHandlerTable[kKeyEnter] = PatchEnterKey;
  KeyHandlerTable[kKeyExit] = PatchExitKey;
  KeyHandlerTable[kKeyMenu] = PatchMenuKey;
  KeyHandlerTable[kKeyDelete] = PatchDeleteKey;
  KeyHandlerTable[kKeyInsert] = PatchInsertKey;
  g_ScreenHooks.WheelHook1 = NoWheel;
  g_ScreenHooks.WheelHook2 = TurnTestWheel;
  g_ScreenHooks.WheelHook3 = NoWheel;
  // A reactivation keeps view, cursor and tools as they were; otherwise the screen starts afresh,
  // with parameter 1 opening the dimmer list.
  if (parameter != kReactivateScreen) {
    g_Patch = PatchScreenState{};
    g_Patch.view = parameter == 1 ? kDimmerList : kChannelList;
    ChannelPatchTest.offset = 0;
    ResetPatchTools();
  }
  // Needed after a reactivation too, because LeavePatchScreen has reset the test.
  UpdateTest();
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

void DrawPatchScreen(u8) {
  BeginSetupDraw("Channels & Dimmers Patch", kMsgChooseHint);
  DrawChoiceLine();
  Put(2, 0, "Channels        +Edit                                  Dimmers");
  Put(3, 0, "Cha Dmx  +");
  Put(3, 55, "Dmx  Li  Cu  Cha Fxt");
  DrawChannelList();
  DrawPanel();
  DrawDimmerList();
  if (S().tools) {
    DrawPatchTools();
    DrawPatchToolsLists();
  }
  DrawCursor();
}

// Resets the test and the Dmx column flag so that neither outlasts the screen, and keeps g_Patch
// for a reactivation.
int LeavePatchScreen() {
  ChannelPatchTest = ChannelPatchTestState{};
  g_PatchScreenInDmxColumn = 0;
  return 0;
}

// Forgets view and cursor, so even a reactivation begins at the top of the channel list.
void ResetPatchScreen() { g_Patch = PatchScreenState{}; }

}  // namespace zn
