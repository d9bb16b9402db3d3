#include "library/fixture_type_views.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/events.h"
#include "core/fixture_types.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "library/fixture_library_disk.h"
#include "library/fixture_patch_screen.h"
#include "library/fixture_type_editor.h"
#include "library/library_services.h"
#include "library/type_names.h"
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

FixtureTypeViewsState FixtureTypeViews;

namespace {

FixturePatchScreenState& S() { return FixturePatchScreen; }
FixtureEditBufferState& B() { return FixtureEditBuffer; }

bool InDefinition() { return S().choiceMode == 0 && S().view == kFixtureViewDefinition; }
bool InSteps() { return S().choiceMode == 0 && S().view == kFixtureViewSteps; }
bool Editing() { return InDefinition() || InSteps(); }

bool IsParameterRow(i16 row) { return row >= 0 && row < kMaxParameters; }
bool Named(const char* name) { return name[0] != 0; }
bool HasControlChannel() { return B().controlChannel != kOffsetNone; }

u8 Refuse(u16 message) {
  ShowMessage(message);
  return kApplyRefused;
}

// ---- The cursor's range ---------------------------------------------------------------------

// Whether a column of the definition view applies on a row: the name row has the name and
// the comment, the file row six fields, the control row its Ch and, with a channel set, Hom
// and St+.
bool DefinitionColumnApplies(i16 row, i16 column) {
  switch (row) {
    case kEditNameRow:
      return column == kEditColumnName || column == kEditColumnComment;
    case kEditFileRow:
      return column >= kEditColumnManufacturer && column <= kEditColumnTilt;
    case kEditControlRow:
      return column == kEditColumnCh ||
             (HasControlChannel() && (column == kEditColumnHome || column == kEditColumnSteps));
    default:
      return column >= kEditColumnNum && column <= kEditColumnSteps;
  }
}

// The rows of the definition view in cursor order: the name, file and control rows, then
// the parameters.
constexpr i16 kDefinitionRows = kMaxParameters + 3;
i16 DefinitionOrder(i16 row) { return row >= kEditNameRow ? static_cast<i16>(row - kEditNameRow) : static_cast<i16>(row + 3); }
i16 DefinitionRowAt(i16 order) { return order < 3 ? static_cast<i16>(kEditNameRow + order) : static_cast<i16>(order - 3); }

// A column that does not apply goes to the nearest one to its left that does, else to the
// row's first.
i16 ClampDefinitionColumn(i16 row, i16 column) {
  for (i16 c = std::min<i16>(column, kEditColumnSteps); c >= 0; --c) {
    if (DefinitionColumnApplies(row, c)) return c;
  }
  for (i16 c = 0; c <= kEditColumnSteps; ++c) {
    if (DefinitionColumnApplies(row, c)) return c;
  }
  return 0;
}

void ClampCursor() {
  if (InDefinition()) {
    if (S().row < 0) S().row = 0;
    if (S().row > kEditControlRow) S().row = kEditControlRow;
    S().column = ClampDefinitionColumn(S().row, S().column);
    return;
  }
  const i16 rows = StepRowsOf(S().stepsParameter);
  const i16 columns = StepColumnsOf(S().stepsParameter);
  S().row = std::clamp<i16>(S().row, 0, static_cast<i16>(rows - 1));
  S().column = std::clamp<i16>(S().column, 0, static_cast<i16>(columns - 1));
}

// ---- Text fields ----------------------------------------------------------------------------

struct TextField {
  u8 column = 0;
  u8 row = 0;
  u8 length = 0;  // 0: no text field under the cursor
  const char* text = nullptr;
};

TextField TextFieldAtCursor() {
  const i16 row = S().row;
  const i16 column = S().column;
  if (InDefinition()) {
    if (row == kEditNameRow) {
      return column == kEditColumnName ? TextField{12, kNameScreenRow, 5, B().name}
                                       : TextField{21, kNameScreenRow, 25, B().comment};
    }
    if (row == kEditFileRow && column == kEditColumnFile) return TextField{23, kFileScreenRow, 12, B().fileName};
    if (IsParameterRow(row) && column == kEditColumnParameterName) {
      const u8 screenRow = static_cast<u8>(kFirstParameterScreenRow + row - FirstShownParameter());
      return TextField{19, screenRow, 8, B().parameters[row].name};
    }
    return {};
  }
  if (!InSteps() || column != kStepColumnName) return {};
  const u8 screenRow = static_cast<u8>(kFirstStepScreenRow + row - FirstShownStep());
  const i16 parameter = S().stepsParameter;
  if (parameter == kEditControlsRow) return TextField{51, screenRow, 6, B().controls[row].name};
  return TextField{51, screenRow, 6, B().parameters[parameter].steps[row].name};
}

// The one-line editor stands over the text field under the cursor. An unchanged line is
// opened afresh, so that it always shows the field it stands on, also where a scrolled list
// brings another row under the same cells.
void FollowTextField() {
  const TextField f = TextFieldAtCursor();
  if (f.length == 0) {
    TextEntryLine.active = 0;
    return;
  }
  const bool here = TextEntryLine.active != 0 && TextEntryLine.row == f.row && TextEntryLine.column == f.column;
  if (here && TextEntryChanged()) return;
  char text[32] = {};
  std::memcpy(text, f.text, strnlen(f.text, f.length));
  OpenTextEntry(text, f.column, f.row, f.length);
}

// The edited text into its field: kApplyNothingTyped when the line is unchanged.
u8 ApplyEditedText() {
  const TextField f = TextFieldAtCursor();
  if (f.length == 0 || TextEntryLine.active == 0 || !TextEntryChanged()) return kApplyNothingTyped;
  TrimTextEntry();
  const u16 message = InDefinition() ? ApplyFixtureDefinitionText(S().row, S().column, TextEntryLine.edited)
                                     : ApplyFixtureStepText(S().stepsParameter, S().row, S().column, TextEntryLine.edited);
  TextEntryLine.active = 0;
  return message != 0 ? Refuse(message) : kApplyHandled;
}

void PostInfoLine() { PostEventSet(RedrawQueue, kBankRedrawEvent, 0); }

// ---- Views -------------------------------------------------------------------------------------

void OpenDefinition(i16 row, i16 column) {
  S().choiceMode = 0;
  S().view = kFixtureViewDefinition;
  S().row = row;
  S().column = column;
  TextEntryLine.active = 0;
  FixtureTypeViews.manufacturerFirst = 0;
}

void OpenSteps(i16 parameter) {
  S().view = kFixtureViewSteps;
  S().stepsParameter = parameter;
  S().row = 0;
  S().column = 0;
  TextEntryLine.active = 0;
}

// The steps view of the definition row under the cursor: a named parameter, or the control
// row with a control channel.
bool CanOpenSteps(i16 row) {
  if (IsParameterRow(row)) return Named(B().parameters[row].name);
  return row == kEditControlRow && HasControlChannel();
}

// A commit error: its message, and the cursor on its field.
void ShowCommitError(const FixtureEditError& e) {
  ShowMessage(e.message);
  S().choiceMode = 0;
  S().view = e.view;
  if (e.view == kFixtureViewSteps) S().stepsParameter = e.parameter;
  S().row = e.row;
  S().column = e.column;
  TextEntryLine.active = 0;
  RefreshFixtureTypeCursor();
  PostSetupRedraw();
}

// Default handlers of keys the editor passes on.
void RunDefaultKey(u8 key, u8 value) {
  KeyHandler table[kKeySlotCount] = {};
  CopyDefaultKeyHandlers(table);
  if (key < kKeySlotCount && table[key] != nullptr) table[key](value);
}

// ---- Wheel 2 and the info line ---------------------------------------------------------------

void TurnFineValue(i16 turns) {
  const char* label = nullptr;
  u16* value = FineValueAtCursor(&label);
  if (value == nullptr || turns == 0) return;
  *value = static_cast<u16>(std::clamp<i32>(i32{*value} + turns, 0, 0xFFFF));
  PostSetupRedraw();
  PostInfoLine();
}

void DrawFineValueInfo(u8& paletteView) {
  paletteView = 0;
  u8* lcd = GetLcdText();
  constexpr u32 kLineChars = 40;
  for (u32 line = 3; line < 8; ++line) std::memset(lcd + line * kLineChars, ' ', kLineChars);
  const char* label = nullptr;
  const u16* value = FineValueAtCursor(&label);
  if (value == nullptr) return;
  char text[24];
  std::snprintf(text, sizeof text, "%3u.%03u %5u", *value >> 8u, *value & 0xFFu, *value);
  constexpr u32 kWheel2Column = 13;
  std::memcpy(lcd + 3 * kLineChars + kWheel2Column, label, std::strlen(label));
  std::memcpy(lcd + 6 * kLineChars + kWheel2Column, text, std::strlen(text));
  MarkLcdChanged();
}

// ---- Mouse -----------------------------------------------------------------------------------

i16 DefinitionColumnAt(u8 column) {
  if (column <= 18) return kEditColumnNum;
  if (column <= 27) return kEditColumnParameterName;
  if (column <= 30) return kEditColumnCh;
  if (column <= 33) return kEditColumnFn;
  if (column <= 35) return kEditColumnInvert;
  if (column <= 37) return kEditColumnFamily;
  if (column <= 39) return kEditColumnFade;
  if (column <= 43) return kEditColumnHome;
  return kEditColumnSteps;
}

i16 FileRowColumnAt(u8 column) {
  if (column <= 19) return kEditColumnManufacturer;
  if (column <= 22) return kEditColumnModel;
  if (column <= 35) return kEditColumnFile;
  if (column <= 37) return kEditColumnMount;
  if (column <= 41) return kEditColumnPan;
  return kEditColumnTilt;
}

i16 StepColumnAt(i16 parameter, u8 column) {
  if (column <= 57) return kStepColumnName;
  if (column <= 61) return kStepColumnMinimum;
  if (column <= 65) return kStepColumnMaximum;
  if (column <= 67 || StepColumnsOf(parameter) <= kStepColumnPalette) return kStepColumnFlag;
  return kStepColumnPalette;
}

// A click on a code of the open function box types it as a click on a choice list does.
bool ClickFunctionBox(u8 column, u8 row) {
  const FunctionBox box = FunctionBoxAtCursor();
  if (box.count == 0 || row < box.row || row >= box.row + box.count || column < box.column ||
      column >= box.column + kFunctionBoxWidth) {
    return false;
  }
  const i16 code = box.rows[row - box.row].codes[(column - box.column) / kFunctionBoxCell];
  if (code >= 0) {
    AppendNumberTokens(static_cast<u16>(code * 10), 1);
    if (KeyHandlerTable[kKeyEnter] != nullptr) KeyHandlerTable[kKeyEnter](1);
  }
  return true;
}

bool PickDefinitionField(u8 column, u8 row) {
  i16 newRow = -1;
  i16 newColumn = 0;
  if (row == kNameScreenRow) {
    newRow = kEditNameRow;
    newColumn = column <= 20 ? kEditColumnName : kEditColumnComment;
  } else if (row == kFileScreenRow) {
    newRow = kEditFileRow;
    newColumn = FileRowColumnAt(column);
  } else if (row == kControlScreenRow) {
    newRow = kEditControlRow;
    newColumn = column >= 44 ? kEditColumnSteps : (column >= 40 ? kEditColumnHome : kEditColumnCh);
  } else if (row >= kFirstParameterScreenRow && row < kFirstParameterScreenRow + kShownParameters) {
    newRow = static_cast<i16>(FirstShownParameter() + row - kFirstParameterScreenRow);
    newColumn = DefinitionColumnAt(column);
  }
  if (!IsParameterRow(newRow) && newRow < kEditNameRow) return false;
  if (InSteps() && CommitFixtureEdit(1) != 0) return true;
  OpenDefinition(newRow, newColumn);
  return true;
}

bool PickStepField(u8 column, u8 row) {
  if (row < kFirstStepScreenRow || row >= kFirstStepScreenRow + kShownSteps) return false;
  const i16 parameter = StepsListParameter();
  if (parameter < 0) return false;
  if (InDefinition()) {
    if (!CanOpenSteps(S().row)) return false;
    OpenSteps(parameter);
  }
  const i16 rows = StepRowsOf(parameter);
  S().row = std::min<i16>(static_cast<i16>(FirstShownStep() + row - kFirstStepScreenRow), static_cast<i16>(rows - 1));
  S().column = StepColumnAt(parameter, column);
  return true;
}

}  // namespace

// ---- The views' cursor ----------------------------------------------------------------------

i16 FirstShownParameter() {
  const i16 row = S().view == kFixtureViewSteps ? S().stepsParameter : S().row;
  return IsParameterRow(row) && row >= kShownParameters ? static_cast<i16>(row - kShownParameters + 1) : 0;
}

i16 FirstShownStep() {
  return S().view == kFixtureViewSteps && S().row >= kShownSteps ? static_cast<i16>(S().row - kShownSteps + 1) : 0;
}

i16 StepsListParameter() {
  const i16 parameter = S().view == kFixtureViewSteps ? S().stepsParameter : S().row;
  if (parameter == kEditControlsRow) return HasControlChannel() ? parameter : -1;
  return IsParameterRow(parameter) ? parameter : -1;
}

i16 StepRowsOf(i16 parameter) {
  if (parameter == kEditControlsRow) return kMaxControls;
  if (!IsParameterRow(parameter)) return 1;
  return static_cast<i16>(FixtureStepLimit(B().parameters[parameter]));
}

i16 StepColumnsOf(i16 parameter) {
  if (!IsParameterRow(parameter)) return kStepColumnFlag + 1;  // the controls: Name, Lev, Tim, kind
  return FixturePaletteLimit(B().parameters[parameter].function) > 0 ? kStepColumnPalette + 1 : kStepColumnFlag + 1;
}

bool OnManufacturerField() {
  return InDefinition() && S().row == kEditFileRow && S().column == kEditColumnManufacturer;
}

u16* FineValueAtCursor(const char** label) {
  if (InDefinition()) {
    if (!IsParameterRow(S().row) || S().column != kEditColumnHome) return nullptr;
    FixtureEditParameter& p = B().parameters[S().row];
    if (!Named(p.name) || p.fine == kOffsetNone) return nullptr;
    *label = "Home.Fine";
    return &p.home;
  }
  if (!InSteps() || !IsParameterRow(S().stepsParameter)) return nullptr;
  FixtureEditParameter& p = B().parameters[S().stepsParameter];
  if (p.fine == kOffsetNone || S().row < 0 || S().row >= StepRowsOf(S().stepsParameter)) return nullptr;
  FixtureEditStep& step = p.steps[S().row];
  if (S().column == kStepColumnMinimum) {
    *label = " Min.Fine";
    return &step.minimum;
  }
  if (S().column == kStepColumnMaximum) {
    *label = " Max.Fine";
    return &step.maximum;
  }
  return nullptr;
}

void RefreshFixtureTypeCursor() {
  if (!Editing()) {
    TextEntryLine.active = 0;
    return;
  }
  ClampCursor();
  if (!OnManufacturerField()) FixtureTypeViews.manufacturerFirst = 0;
  FollowTextField();
}

void MoveFixtureTypeCursor(i8 rowStep, i8 columnStep) {
  if (!Editing()) return;
  if (InDefinition()) {
    if (rowStep != 0) S().row = DefinitionRowAt(WrapSetupStep(DefinitionOrder(S().row), rowStep, kDefinitionRows));
    for (int k = 0; columnStep != 0 && k <= kEditColumnSteps; ++k) {
      S().column = WrapSetupStep(S().column, columnStep, kEditColumnSteps + 1);
      if (DefinitionColumnApplies(S().row, S().column)) break;
    }
  } else {
    if (rowStep != 0) S().row = WrapSetupStep(S().row, rowStep, StepRowsOf(S().stepsParameter));
    if (columnStep != 0) S().column = WrapSetupStep(S().column, columnStep, StepColumnsOf(S().stepsParameter));
  }
  RefreshFixtureTypeCursor();
  PostInfoLine();
}

u8 EditFixtureTypeEntry() {
  const TypedNumber t = ReadTypedNumber();
  const u8 kind = t.kind;
  if (kind != 0) FinishCommand();
  if (TextFieldAtCursor().length != 0) {
    // A text field takes no number: one typed on the command line is refused, not kept
    // for the next field.
    const u8 text = ApplyEditedText();
    return text == kApplyNothingTyped && kind != 0 ? Refuse(kMsgValueNotAllowed) : text;
  }
  if (kind == 0) return kApplyNothingTyped;
  // Every field takes whole numbers.
  if (!t.Whole()) return Refuse(kMsgValueNotAllowed);
  const u32 n = static_cast<u32>(t.Number());
  const u16 message = InDefinition() ? ApplyFixtureDefinitionNumber(S().row, S().column, n)
                                     : ApplyFixtureStepNumber(S().stepsParameter, S().row, S().column, n);
  if (message != 0) return Refuse(message);
  PostInfoLine();
  return kApplyHandled;
}

bool PickFixtureTypeField(u8 column, u8 row) {
  if (ClickFunctionBox(column, row)) return true;
  const bool done = column >= 47 ? PickStepField(column, row) : (column >= 11 && PickDefinitionField(column, row));
  if (done) {
    RefreshFixtureTypeCursor();
    PostInfoLine();
  }
  return done;
}

bool FixtureTypeEnterKey() {
  if (!InDefinition() || S().column != kEditColumnSteps || !CanOpenSteps(S().row)) return false;
  if (IsCommandLineEmpty() == 0 || (TextEntryLine.active != 0 && TextEntryChanged())) return false;
  OpenSteps(S().row);
  RefreshFixtureTypeCursor();
  PostSetupRedraw();
  PostInfoLine();
  return true;
}

// EXIT: from the steps view to the definition view on the parameter's St+, from the
// definition view to the cache view at the slot; each first commits, which may keep the view.
bool FixtureTypeExitKey() {
  if (!Editing()) return false;
  FinishCommand();
  const bool steps = InSteps();
  if (CommitFixtureEdit(steps ? 1 : 0) == 0) {
    if (steps) {
      OpenDefinition(S().stepsParameter, kEditColumnSteps);
    } else {
      S().view = kFixtureViewCache;
      S().row = S().slot;
      S().column = 0;
      TextEntryLine.active = 0;
    }
  }
  FinishSetupValue();
  PostSetupRedraw();
  PostInfoLine();
  return true;
}

// DELETE clears the text being edited, as it does on every text field: in the editor, where
// it does nothing else, and on the step names of the scroller table.
bool FixtureTypeDeleteKey(u8 value) {
  const bool text = TextEntryLine.active != 0 && (Editing() || S().view == kFixtureViewScroller);
  if (text) RunDefaultKey(kKeyDelete, value);
  return text || Editing();
}

u8 TurnManufacturerPage(u8 first, u32 count, bool forward) {
  if (forward) {
    const u32 next = u32{first} + kManufacturerPage;
    return static_cast<u8>(next >= count ? 0 : next);
  }
  if (first == 0) return static_cast<u8>(count == 0 ? 0 : (count - 1) / kManufacturerPage * kManufacturerPage);
  return static_cast<u8>(first > kManufacturerPage ? first - kManufacturerPage : 0);
}

namespace {

// X1/X2 page the manufacturer pick list on the definition view's Manuf field and on the
// library view's folder column; elsewhere they page an open option box as on every screen.
void PageManufacturers(u8 value, u8 key, bool forward) {
  u8* first = nullptr;
  u32 count = 0;
  if (OnManufacturerField()) {
    first = &FixtureTypeViews.manufacturerFirst;
    count = BuildManufacturerPickList().count;
  } else if (S().view == kFixtureViewLibrary && S().column == 0 && S().choiceMode == 0) {
    first = &FixtureLibrary.pickFirst;
    count = FixtureLibrary.pickCount;
  }
  if (value == 0 || first == nullptr) return RunDefaultKey(key, value);
  *first = TurnManufacturerPage(*first, count, forward);
  PostSetupRedraw();
}

}  // namespace

void FixtureTypePageForwardKey(u8 value) { PageManufacturers(value, kKeyPopupForward, true); }

void FixtureTypePageBackKey(u8 value) { PageManufacturers(value, kKeyPopupBack, false); }

u8 EditCachedFixtureType() {
  LoadFixtureEditBuffer(S().slot);
  OpenDefinition(0, kEditColumnSteps);
  return kApplyHandled;
}

u8 NewCachedFixtureType() {
  NewFixtureEditBuffer();
  OpenDefinition(kEditNameRow, kEditColumnName);
  return kApplyHandled;
}

void InstallFixtureTypeHooks() {
  g_ScreenHooks.WheelHook1 = nullptr;
  g_ScreenHooks.WheelHook2 = TurnFineValue;
  g_ScreenHooks.WheelHook3 = nullptr;
  g_ScreenHooks.InfoLine = DrawFineValueInfo;
  KeyHandlerTable[kKeyPopupForward] = FixtureTypePageForwardKey;
  KeyHandlerTable[kKeyPopupBack] = FixtureTypePageBackKey;
}

// The leave check of the editor's views. Mode 1 (leaving the steps view) checks the steps
// and controls; mode 0 (leaving the editor) checks everything and, when the buffer differs
// from the slot or holds an error, asks: any key but ENTER drops the changes, ENTER shows the
// error on its field or stores the type.
int CommitFixtureEdit(u8 mode) {
  const i16 view = S().view;
  if (S().choiceMode != 0 || (mode == 0 && view != kFixtureViewDefinition && view != kFixtureViewSteps) ||
      (mode != 0 && view != kFixtureViewSteps)) {
    return 0;
  }
  if (ApplyEditedText() == kApplyRefused) return 1;
  const u8 slot = S().slot;
  // A type left as it was loaded asks nothing, even where the check would tidy it (a cached
  // type whose parameters are not in channel order) or find fault with it.
  const bool edited = mode != 0 || CompareFixtureEditBuffer(slot) != 0;
  const FixtureEditError error = CheckFixtureEdit(slot, mode);
  if (mode != 0) {
    if (error.message == 0) return 0;
    ShowCommitError(error);
    return 1;
  }
  if (!edited || (error.message == 0 && CompareFixtureEditBuffer(slot) == 0)) return 0;
  if (!AskOnMessageLine(kMsgFileExistsQuestion)) {
    LoadFixtureEditBuffer(slot);
    TextEntryLine.active = 0;
    return 0;
  }
  if (error.message != 0) {
    ShowCommitError(error);
    return 1;
  }
  const u16 stored = StoreFixtureEdit(slot);
  if (stored != 0) {
    ShowMessage(stored);
    return 1;
  }
  return 0;
}

void ResetFixtureTypeViews() { FixtureTypeViews = FixtureTypeViewsState{}; }

}  // namespace zn
