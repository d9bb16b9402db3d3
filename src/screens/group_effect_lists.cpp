// The group list (screen 18) and the effect list (screen 19) with a cursor.
#include <algorithm>

#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/events.h"
#include "core/groups.h"
#include "ui/input_fields.h"
#include "core/keys.h"
#include "ui/messages.h"
#include "core/object_edit.h"
#include "core/object_table.h"
#include "ui/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "engine/masters.h"
#include "screens/cue_list_screen.h"
#include "screens/effect_fields.h"
#include "screens/list_frame.h"
#include "screens/screen_services.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
// Choice ids of the header's timing box: -1 for the dashed title, then ten times the T number.
constexpr i16 kProfileIds[7] = {-1, 10, 20, 30, 40, 50, 60};

// Returns 0 for a missing table, an empty list or a cursor outside it; callers must test for that
// before reading fields.
u32 RecordAtCursor(u8 kind) {
  const u32 table = ObjectListTable(kind);
  if (table == 0 || ListCursor.cursor < 0 || ListCursor.cursor >= TableCount(table)) return 0;
  return RecordAt(table, static_cast<u32>(ListCursor.cursor));
}

// Column 0 of both lists: the cursor to the first object at or above the typed number.
u8 JumpTo(u8 kind, i32 value) {
  const u32 table = ObjectListTable(kind);
  if (table == 0) return 1;
  // Clamping before the cast keeps a large entry from wrapping round to a low key: 70000 becomes
  // 0xFFFE.
  const u32 record = FindRecord(table, kFindAtOrLast, static_cast<u16>(std::clamp<i32>(value, 0, 0xFFFE)));
  // Turns the record's offset into a row index: 192 bytes into the block with records of 64 bytes
  // is row 3.
  ListCursor.cursor = static_cast<i16>((record - TableBlock(table)) / TableRecordSize(table));
  return 1;
}

// The 2 sets a refusal apart from 0, nothing committed, and 1, accepted.
u8 Refuse(u16 message) {
  ShowMessage(message);
  return 2;
}

// The upper limit leaves out 0xFFFF, which the wait column uses for a typed zero.
u16 Tenths(i32 value) { return static_cast<u16>(std::clamp<i32>(value, 0, 0xFFFE)); }

void PutTimeAt(u32 row, u32 column, u16 tenths) {
  char text[kFieldTextSize] = {};
  FormatTime(text, sizeof text, tenths, false);
  PutTextField(kScreen, TextCell(row, column), text, 3);
}

// ---- groups ----

constexpr u8 kGroupColumns = 7;
constexpr u8 kGroupTextColumn = 5;
constexpr u8 kGroupAt[kGroupColumns] = {0, 6, 10, 14, 18, 21, 37};
constexpr u8 kGroupMouseStarts[kGroupColumns] = {0, 6, 10, 14, 18, 21, 37};
// Screen columns of the five header fields; the number and text columns have no default and are
// left out.
constexpr u8 kGroupHeaderAt[5] = {6, 10, 14, 18, 37};
// The group defaults line numbers the cue list's fields 0-3 and 5.
constexpr i16 kGroupToCueField[5] = {0, 1, 2, 3, 5};

void EditGroup16(u32 field, u16 value) { EditObjectField16(field, value, kGroupUpdateEvent); }

// Brings the shared cursor state into range before anything indexes with it, then opens the text
// entry if the cursor is on the text column of an existing group.
void RefreshGroupList(u8 mode) {
  const u32 rows = ObjectListRowCount(kObjectGroups);
  RefreshListCursor(mode, rows);
  // With no groups there is no row to edit, so the cursor is forced into the header, where the
  // defaults can still be changed.
  if (rows == 0) {
    ListCursor.column = 0;
    ListCursor.headerMode = 1;
  }
  ListCursor.column = std::clamp<i16>(ListCursor.column, 0, kGroupColumns - 1);
  ListCursor.headerField = std::clamp<i16>(ListCursor.headerField, 0, 4);
  const u32 group = RecordAtCursor(kObjectGroups);
  if (ListCursor.headerMode == 0 && group != 0 && ListCursor.column == kGroupTextColumn) {
    OpenListText(mode, group + kGroupTextField, kGroupAt[kGroupTextColumn], kGroupTextSize);
  }
}

// Commits the open entry. In header mode it goes to the show defaults; otherwise the cursor's
// column chooses the group field, and the masters' copies of the group times are refreshed once
// the field is written.
u8 CommitGroupRow() {
  const ListEntry e = ReadListEntry();
  if (ListCursor.headerMode != 0) {
    return CommitShowDefaults(e, kGroupToCueField[std::clamp<i16>(ListCursor.headerField, 0, 4)]);
  }
  const i16 column = ListCursor.column;
  // Code 0 ends the commit except in the text column, whose content is taken by CommitListText
  // instead of from the entry's value.
  if (e.code == 0 && column != kGroupTextColumn) return 0;
  const u32 group = RecordAtCursor(kObjectGroups);
  if (group == 0) return 0;
  if (column == 0) return JumpTo(kObjectGroups, e.value);
  const u16 v = Tenths(e.value);
  // List choices arrive as ten times their number, so 30 means choice 3; time columns use the
  // undivided value.
  const u32 n = static_cast<u32>(e.value / 10);
  const u16 number = RecordKey(group);
  switch (column) {
    case 1:
      // An out time equal to the in time follows it: with both at 30, entering 50 sets both to 50,
      // while an out time of 20 stays. The comparison must come before the in time is overwritten.
      if (Load16(group + kGroupOutTimeField) == Load16(group + kGroupInTimeField)) {
        EditGroup16(group + kGroupOutTimeField, v == 0 ? 1 : v);
      }
      // A typed zero is stored as 1 because GroupDeleteKey writes 0 to clear the field, and the
      // two have to stay distinct.
      EditGroup16(group + kGroupInTimeField, v == 0 ? 1 : v);
      break;
    case 2:
      EditGroup16(group + kGroupOutTimeField, v == 0 ? 1 : v);
      break;
    case 3:
      // As with the times, 0 is kept for a cleared field; a typed zero wait is stored as 0xFFFF.
      EditGroup16(group + kGroupWaitField, v == 0 ? 0xFFFF : v);
      break;
    case 4:
      if (e.code == 1 || n >= 7) return Refuse(kMsgValueNotAllowed);
      EditObjectField8(group + kGroupTimingField, static_cast<u8>(n), kGroupUpdateEvent);
      RefreshMastersForGroup(number, true);
      break;
    case 5:
      if (CommitListText(group + kGroupTextField, kGroupTextSize, kGroupUpdateEvent) == 0) return 0;
      break;
    // Column 6, the shape base. Besides the masters' times, this edit also asks for the mix to be
    // rebuilt.
    default:
      if (e.code == 1 || n > 2) return Refuse(kMsgValueNotAllowed);
      EditObjectField8(group + kGroupShapeBaseField, static_cast<u8>(n), kGroupUpdateEvent);
      RefreshMasterGroupTimes(number);
      PostEventSet(InputQueue, kRebuildMixEvent, 0);
      break;
  }
  RefreshMasterGroupTimes(number);
  return 1;
}

// Clears the time under the cursor. ScreenDeleteKey is asked first and a 0 from it ends the key;
// the header and the columns other than 1 to 3 are left alone.
void GroupDeleteKey(u8 value) {
  if (ScreenDeleteKey(value) == 0) return;
  const u32 group = RecordAtCursor(kObjectGroups);
  const i16 column = ListCursor.column;
  if (ListCursor.headerMode != 0 || group == 0 || column < 1 || column > 3) return;
  // Mirrors CommitGroupRow: an out time that matches the in time is cleared with it, and must be
  // compared before the in time changes.
  if (column == 1 && Load16(group + kGroupOutTimeField) == Load16(group + kGroupInTimeField)) {
    EditGroup16(group + kGroupOutTimeField, 0);
  }
  // Indexed by the column itself; entry 0 is a filler that the column check above keeps from being
  // used.
  static constexpr u32 kFields[4] = {0, kGroupInTimeField, kGroupOutTimeField, kGroupWaitField};
  EditGroup16(group + kFields[column], 0);
  RefreshMasterGroupTimes(RecordKey(group));
  RefreshGroupList(0);
  PostListRedraw();
}

// Maps a mouse column to a header field. Each range runs up to the column before the next field's
// start, so 13 is still field 1 and 14 is field 2; columns left of 6 count as field 0.
i16 GroupHeaderFieldAt(u8 c) {
  if (c <= 9) return 0;
  if (c <= 13) return 1;
  if (c <= 17) return 2;
  if (c <= 36) return 3;
  return 4;
}

// Draws the entry that fits the column. The choices are one string cut into entries of 13
// characters, title first, so a changed label must keep its padding and the entry count passed
// with it.
void DrawGroupEntry(u8 row) {
  switch (ListCursor.column) {
    case 4:
      return DrawListBox("------------- 0: TdEFAULT  1: T1        2: T2        3: T3        "
                         "4: T4        5: T5        6: T6       ",
                         18, row, 13, 8, 2, nullptr, kPopupChoiceIds);
    case 5:
      if (TextEntryLine.active != 0) DrawTextEntryLine();
      return;
    case 6:
      return DrawListBox("------------- 0: Default   1: ~(Free)   2: -(Fixed) ", 37, row, 13, 4, 1,
                         nullptr, kPopupChoiceIds);
    default:
      return DrawNumberEntry(kGroupAt[std::clamp<i16>(ListCursor.column, 0, 3)], row, 4);
  }
}

void DrawGroupHeaderEntry() {
  switch (ListCursor.headerField) {
    case 3:
      return DrawListBox("------- 1: T1  2: T2  3: T3  4: T4  5: T5  6: T6  ", 18, 1, 7, 7, 2,
                         nullptr, kProfileIds);
    // Here 0 is Fixed and 1 is Free. The group column has Default at 0 and Fixed at 2, so the two
    // sets of numbers cannot be exchanged.
    case 4:
      return DrawListBox("------------- 0: -(Fixed)  1: ~(Free)  ", 37, 1, 13, 3, 1, nullptr,
                         kPopupChoiceIds);
    default:
      return DrawNumberEntry(kGroupHeaderAt[std::clamp<i16>(ListCursor.headerField, 0, 2)], 1, 4);
  }
}

// ---- effects ----

constexpr u8 kEffectColumns = 8;
constexpr u8 kEffectTextColumn = 1;
constexpr u8 kEffectMouseStarts[kEffectColumns] = {0, 6, 28, 32, 38, 42, 45, 53};

// The effect list has no header to edit, so an empty list only leaves the text entry unopened.
void RefreshEffectList(u8 mode) {
  const u32 rows = ObjectListRowCount(kObjectEffects);
  RefreshListCursor(mode, rows);
  ListCursor.column = std::clamp<i16>(ListCursor.column, 0, kEffectColumns - 1);
  const u32 effect = RecordAtCursor(kObjectEffects);
  if (effect != 0 && ListCursor.column == kEffectTextColumn) {
    OpenListText(mode, effect + kEffectTextField, kEffectFieldAt[kEffectTextColumn], kEffectTextSize);
  }
}

// Column 0 moves the cursor; the other columns are handed to CommitEffectField under the effect's
// number, not its row. The text column passes even with code 0.
u8 CommitEffectRow() {
  const ListEntry e = ReadListEntry();
  const i16 column = ListCursor.column;
  if (e.code == 0 && column != kEffectTextColumn) return 0;
  const u32 effect = RecordAtCursor(kObjectEffects);
  if (effect == 0) return 0;
  if (column == 0) return JumpTo(kObjectEffects, e.value);
  return CommitEffectField(RecordKey(effect), static_cast<u8>(column), e);
}

void DrawEffectEntry(u8 row) {
  if (ListCursor.column == 0) return DrawNumberEntry(0, row, 4);
  DrawEffectFieldEntry(static_cast<u8>(std::clamp<i16>(ListCursor.column, 1, 7)), row);
}

// The initialisers are positional. The groups have five header fields and a routine to find them
// by mouse column; the effects have 0 and none.
const CursorListRoutines kGroupRoutines = {
    kObjectGroups, CommitGroupRow, RefreshGroupList, kGroupColumns,      kGroupMouseStarts,
    nullptr,       nullptr,        5,                GroupHeaderFieldAt, DrawGroupEntry};
const CursorListRoutines kEffectRoutines = {
    kObjectEffects, CommitEffectRow, RefreshEffectList, kEffectColumns, kEffectMouseStarts,
    nullptr,        nullptr,         0,                 nullptr,        DrawEffectEntry};

void MarkHeaderPopup(u32 column) {
  SetTextChar(kScreen, TextCell(2, column), 0x1F);
  SetTextAttr(kScreen, TextCell(2, column), 0x7C);
}

}  // namespace

const CursorListRoutines* GroupListRoutines() { return &kGroupRoutines; }
const CursorListRoutines* EffectListRoutines() { return &kEffectRoutines; }

// The Delete and Menu keys are set after InstallCursorList so that these handlers are the ones
// left in the table. A reactivated screen keeps its header position; a fresh one starts in the
// rows.
void InitGroupListScreen(i16 parameter) {
  InstallCursorList(&kGroupRoutines, parameter);
  KeyHandlerTable[kKeyDelete] = GroupDeleteKey;
  KeyHandlerTable[kKeyMenu] = ListHeaderMenuKey;
  if (parameter != kReactivateScreen) {
    ListCursor.headerMode = 0;
    ListCursor.headerField = 0;
  }
  RefreshGroupList(0);
}

void DrawGroupListScreen() {
  const bool any = DrawCursorListFrame(kObjectGroups);
  PutTimeAt(1, 6, Load16(kDefaultInTimeOffset));
  PutTimeAt(1, 10, Load16(kDefaultOutTimeOffset));
  PutTimeAt(1, 14, Load16(kDefaultWaitTimeOffset));
  char text[kFieldTextSize];
  // The remainder keeps the timing to one digit, so it fits the two columns with its T.
  FormatConsole(text, sizeof text, "T%u", static_cast<u32>(Load16(kDefaultTimingOffset) % 10u));
  PutTextField(kScreen, TextCell(1, 18), text, 2);
  SetTextChar(kScreen, TextCell(1, 37), ShapeBase() != 0 ? '~' : '-');
  // One entry is drawn at a time: the header's, or that of the cursor row. List rows begin at
  // screen row 3, so cursor 12 with top 10 is drawn on row 5.
  if (ListCursor.headerMode != 0) {
    DrawGroupHeaderEntry();
  } else if (any) {
    DrawGroupEntry(static_cast<u8>(ListCursor.cursor - ListCursor.top + 3));
  }
  DrawRowGuides(kScreen, TextCell(5, 0), 10, kTextColumns);
}

void InitEffectListScreen(i16 parameter) {
  InstallCursorList(&kEffectRoutines, parameter);
  RefreshEffectList(0);
}

void DrawEffectListScreen() {
  const bool any = DrawCursorListFrame(kObjectEffects);
  // The marks sit one column to the left of the effect fields at 38 and 42.
  MarkHeaderPopup(37);
  MarkHeaderPopup(41);
  if (any) DrawEffectEntry(static_cast<u8>(ListCursor.cursor - ListCursor.top + 3));
  DrawRowGuides(kScreen, TextCell(5, 0), 10, kTextColumns);
}

}  // namespace zn
