// Screen 22, the effect steps editor: one effect's own line (item kind, text, times,
// direction, form, mode, cue word) in the header line, and its steps, 16 to a row, each
// naming a channel, a group or a cue by the effect's item kind.
#include "core/arena.h"
#include "core/effects.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/cues.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/show_memory.h"
#include "core/tokens.h"
#include "engine/used_channels.h"
#include "screens/command_calls.h"
#include "screens/effect_fields.h"
#include "screens/list_frame.h"
#include "screens/object_editors.h"
#include "screens/object_rows.h"
#include "screens/screen_services.h"
#include "ui/input_fields.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr u8 kPerRow = 16;
constexpr u8 kCellWidth = 5;
constexpr i16 kKindField = 0;
constexpr i16 kTextField = 1;
constexpr i16 kLastField = 7;
constexpr u8 kTextColumn = 15;
constexpr u8 kKindColumn = 6;
// The first mouse column that picks each header field.
constexpr u8 kFieldStarts[8] = {0, 15, 28, 32, 38, 42, 45, 53};
// Indexed by the typed choice, so the order must match the list text in DrawHeaderEntry.
constexpr u16 kItemKinds[3] = {kEffectOnChannels, kEffectOnGroups, kEffectOnCues};

u16 Effect() { return ListCursor.parameter; }
u32 Record() { return FindEffectRecord(Effect()); }
u32 Steps() { return EffectStepCount(Effect()); }
// Built afresh on each call, so the grid follows the step count after an insert or delete.
StepGrid Grid() { return {Steps(), kPerRow}; }
// A missing record counts as cues, the same kind that the default branches below handle.
u16 ItemKind() {
  const u32 record = Record();
  return record == 0 ? kEffectOnCues : Load16(record + kEffectModeField) & kEffectItemKindMask;
}

void Clamp() {
  if (ListCursor.headerField < 0 || ListCursor.headerField > kLastField) {
    ListCursor.headerField = kLastField;
  }
  // The kind is fixed once steps exist, so the cursor may not rest on it.
  if (ListCursor.headerField == kKindField && Steps() != 0) ListCursor.headerField = kTextField;
  ClampStepGrid(Grid());
}

void Refresh(u8 mode) {
  // The cursor is brought into range first, since the test below depends on the final header
  // field.
  RefreshListCursor(mode, StepGridRows(Grid()));
  Clamp();
  const u32 record = Record();
  if (ListCursor.headerMode != 0 && ListCursor.headerField == kTextField && record != 0) {
    // One byte longer than the stored text and zero-filled, so a text that uses its full length
    // still ends in a zero.
    char text[kEffectTextSize + 1] = {};
    for (u32 i = 0; i < kEffectTextSize; ++i) text[i] = static_cast<char>(Load8(record + kEffectTextField + i));
    OpenTextEntry(text, kTextColumn, 1, kEffectTextSize);
  }
}

bool Refused(u16 message) {
  ShowMessage(message);
  return false;
}

// The step item of a typed number by the effect's item kind; 0 (a step naming nothing) is
// taken by every kind. False, with the message shown, when the kind refuses it.
bool StepItem(const ListEntry& e, u16& item) {
  // Typed numbers come in tenths, limited here to what 16 bits can hold without reaching 0xFFFF.
  // Channels are stored whole, so 120 becomes step item 12, while groups and cues keep the tenths.
  const u16 v = static_cast<u16>(e.value < 0 ? 0 : (e.value > 0xFFFE ? 0xFFFE : e.value));
  switch (ItemKind()) {
    case kEffectOnChannels: {
      const u16 channel = static_cast<u16>(v / 10);
      // Code 1 is refused before the division's lost remainder could matter: 125 would otherwise
      // pass as channel 12.
      if (e.code == 1 || (channel != 0 && IsUsedChannel(channel) == 0)) {
        return Refused(kMsgInvalidChannel);
      }
      item = channel;
      return true;
    }
    case kEffectOnGroups:
      if (e.code == 1) return Refused(kMsgNotWhole);
      if (v != 0 && !GroupExists(v)) return Refused(kMsgGroupNotStored);
      item = v;
      return true;
    default:
      // Unlike the other kinds, a cue is not refused for entry code 1.
      if (v != 0 && !CueExists(v)) return Refused(kMsgNotStored);
      item = v;
      return true;
  }
}

u8 CommitHeader(const ListEntry& e) {
  if (ListCursor.headerField != kKindField) {
    return CommitEffectField(Effect(), static_cast<u8>(ListCursor.headerField), e);
  }
  // The kind of the items can change only while there are none.
  if (Steps() == 0 && e.value % 10 == 0 && e.value >= 0 && e.value / 10 < 3) {
    // A typed 10 gives index 1, groups. Values that name no kind fall through and still return 1,
    // as the pop-up fields do.
    SetEffectModeBits(Effect(), kEffectItemKindMask, kItemKinds[e.value / 10]);
  }
  return 1;
}

// Returns 0 when there is nothing to commit, 1 when the entry was handled and 2 when it was
// refused or the step could not be inserted.
u8 Commit() {
  if (Record() == 0) return 0;
  const ListEntry e = ReadListEntry();
  const bool onText = ListCursor.headerMode != 0 && ListCursor.headerField == kTextField;
  // The text field has its own entry line, so an empty number entry does not mean that nothing was
  // edited there.
  if (e.code == 0 && !onText) return 0;
  if (ListCursor.headerMode != 0) return CommitHeader(e);
  u16 item = 0;
  if (!StepItem(e, item)) return 2;
  const u32 index = StepGridIndex(kPerRow);
  // On an existing step the number replaces it; past the last one it is inserted as a new step.
  if (index < Steps()) {
    SetEffectStep(Effect(), index, item);
  } else if (!InsertEffectStep(Effect(), index, item)) {
    return 2;
  }
  return 1;
}

void Move(u8 key, i32) {
  if (ListCursor.headerMode == 0) return MoveStepGrid(key, Grid(), true);
  const bool steps = Steps() != 0;
  // Left and right wrap between this field and the last. With steps present, left from the text
  // goes to field 7 and right from 7 returns to the text, passing over the kind.
  const i16 first = steps ? kTextField : kKindField;
  if (key == kKeyLeft) {
    ListCursor.headerField = ListCursor.headerField <= first ? kLastField : ListCursor.headerField - 1;
  } else if (key == kKeyRight) {
    ListCursor.headerField = ListCursor.headerField >= kLastField ? first : ListCursor.headerField + 1;
  } else if (key == kKeyDown) {
    ListCursor.headerMode = 0;
  }
}

void Click(u8 column, u8 row) {
  // Text row 1 is the effect's own line; clicks on other rows belong to the step grid.
  if (row != 1) return ClickStepGrid(column, row, kCellWidth, kPerRow);
  ListCursor.headerMode = 1;
  ListCursor.headerField = ColumnAtMouse(column, kFieldStarts, 8);
  if (ListCursor.headerField == kKindField && Steps() != 0) ListCursor.headerField = kTextField;
}

u32 Rows() { return StepGridRows(Grid()); }

const CursorListRoutines kRoutines = {kObjectEffects, Commit,  Refresh, kPerRow, nullptr, Move,
                                      nullptr,        8,       nullptr, nullptr, Rows,    Click};

// Tells whether the effect's item kind has nothing to choose from, which keeps InsertStepKey from
// adding an automatic step.
bool ItemTableEmpty() {
  switch (ItemKind()) {
    case kEffectOnChannels:
      return UsedChannelList.count == 0;
    case kEffectOnGroups:
      return ObjectListRowCount(kObjectGroups) == 0;
    default:
      return ObjectListRowCount(kObjectCues) == 0;
  }
}

void InsertStepKey(u8 value) {
  if (!Pressed(value) || ListCursor.headerMode != 0 || Record() == 0) return;
  // Read before the insertion, so the new step and the later cursor move both start from the
  // position at the key press.
  const u32 index = StepGridIndex(kPerRow);
  const ListEntry e = ReadListEntry();
  u16 item = 0;
  if (e.code != 0) {
    // A typed number goes in at the cursor, which stays put; a refused one has already shown its
    // message.
    if (StepItem(e, item)) InsertEffectStep(Effect(), index, item);
  } else if (!ItemTableEmpty() && InsertNextEffectStep(Effect(), index)) {
    // Moves past the new step, so repeated presses with nothing typed build a run in forward
    // order.
    SetStepGridIndex(index + 1, kPerRow);
  }
  Refresh(0);
  PostListRedraw();
}

void DeleteStepKey(u8 value) {
  if (ScreenDeleteKey(value) == 0 || ListCursor.headerMode != 0) return;
  const u32 index = StepGridIndex(kPerRow);
  // The cursor can stand past the last step, where there is nothing to delete.
  if (index < Steps()) DeleteEffectStep(Effect(), index);
  Refresh(0);
  PostListRedraw();
}

void ExitStepsKey(u8 value) {
  if (!Pressed(value)) return;
  // Kept in a local because it comes from the shared ListCursor, which may describe another screen
  // once BackKey has run.
  const u16 number = Effect();
  if (ExitToContentsView(kEffectContentsViewScreen, kEffectTableOffset, number)) return PostListRedraw();
  BackKey(value);
  // The effect stays at hand under the command line.
  OpenObjectListWindow(kTokenEffect, number, false);
  ListCursor.column = 1;
  // Must follow OpenObjectListWindow, as the cursor is put on the row that the window reports.
  ListCursor.cursor = static_cast<i16>(ListWindow.index);
  PostListRedraw();
}

// Draws at most 31 grid rows from the top row, starting at text row 3. With top 1, step 35 lies 19
// steps in, so it lands on row 4, and its place 3 in the row gives column 15.
void DrawSteps() {
  const u16 number = Effect();
  const u32 count = Steps();
  const bool channels = ItemKind() == kEffectOnChannels;
  const u32 first = static_cast<u32>(ListCursor.top) * kPerRow;
  for (u32 i = first; i < count && i < first + 31u * kPerRow; ++i) {
    const u32 row = 3 + (i - first) / kPerRow;
    const u32 column = (i % kPerRow) * kCellWidth;
    const u16 item = EffectStepItem(number, i);
    char text[kFieldTextSize] = {};
    if (channels) {
      // Channel items are whole numbers, the other kinds tenths, matching what StepItem stores.
      FormatCompactNumber(text, sizeof text, item, false);
    } else {
      FormatTenths(text, sizeof text, item, false);
    }
    // One column less than the cell width, leaving a gap between neighbouring steps.
    PutTextField(kScreen, TextCell(row, column), text, kCellWidth - 1);
  }
}

void DrawHeaderEntry() {
  if (ListCursor.headerField != kKindField) {
    return DrawEffectFieldEntry(static_cast<u8>(ListCursor.headerField), 1);
  }
  // Four rows of 13 characters: the dashed heading and the three kinds.
  DrawListBox("------------- 0: CHANNELS  1: GROUPS    2: CUES     ", kKindColumn, 1, 13, 4, 8, nullptr,
              kPopupChoiceIds);
}

// A header field whose value can be picked from a list: the down triangle over it.
void MarkPopup(u32 column) {
  SetTextChar(kScreen, TextCell(0, column), 0x1F);
  // Keeps the band's upper attribute half and replaces only the lower one, so the triangle sits on
  // the band's own background.
  SetTextAttr(kScreen, TextCell(0, column), static_cast<u8>((BandAttr() & 0xF0) | 0x0C));
}

}  // namespace

void InitEffectStepsScreen(i16 parameter) {
  InstallObjectEditor(&kRoutines, parameter);
  KeyHandlerTable[kKeyExit] = ExitStepsKey;
  KeyHandlerTable[kKeyDelete] = DeleteStepKey;
  KeyHandlerTable[kKeyInsert] = InsertStepKey;
  // A reactivated screen keeps its effect and cursor; the parameter is then a marker, not an
  // effect number.
  if (parameter != kReactivateScreen) {
    // The LOAD key loads what the editor shows.
    EditedEffectNumber = static_cast<u16>(parameter);
    ListCursor.headerMode = 1;
    // An effect without steps opens on the kind, the one time it can be chosen; otherwise the
    // cursor starts on the in/out time.
    ListCursor.headerField = Steps() != 0 ? 2 : kKindField;
  }
  Refresh(0);
}

void DrawEffectStepsScreen() {
  const u32 record = Record();
  if (!BeginObjectEditorDraw(record != 0, Clamp)) return;
  // Drawn before the triangles, which share text row 0 with it.
  DrawEffectHeader(0);
  MarkPopup(37);
  MarkPopup(41);
  // The kind is marked as a pop-up only while it can still be changed.
  if (Steps() == 0) MarkPopup(kKindColumn);
  DrawEffectRow(1, record);
  FillRows(kScreen, kAttrPlane, TextCell(2, 0), 1, 0x7F, kTextColumns);
  PutText(kScreen, TextCell(2, 0), "Steps");
  DrawSteps();
  // The entry comes last because it lies over the row or steps already drawn, and a pop-up list
  // extends down across them.
  if (ListCursor.headerMode != 0) {
    DrawHeaderEntry();
  } else {
    DrawNumberEntry(static_cast<u8>(ListCursor.column * kCellWidth), StepGridScreenRow(), 4);
  }
}

}  // namespace zn
