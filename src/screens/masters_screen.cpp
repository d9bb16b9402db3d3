// Screen 24, "Masters": the live masters assigned in place. Each master's cell has up to
// four fields on two grid rows (the function, its number, and for cue lists and LEVEL and
// RATE masters a second line); the header line edits the fade time of channel masters.
// Every change goes through the master operations of the engine, which reload the master
// and post the masters update, and marks the show modified.
#include <algorithm>

#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/object_edit.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "engine/used_channels.h"
#include "screens/assignment_popups.h"
#include "screens/list_frame.h"
#include "screens/master_cells.h"
#include "screens/screen_services.h"
#include "ui/command_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr i16 kGridColumns = 24;


// Two grid rows per band, a function line and a second line: 24 masters give 24 / 12 * 2 = 4 rows.
i16 GridRows() { return static_cast<i16>(MasterCount() / kMastersPerBand * 2); }

// Each master owns a 2 by 2 block of the grid, so halving finds it: row 3, column 5 gives 1 * 12 +
// 2 = 14, the fifteenth master.
u32 MasterAt(i16 row, i16 column) {
  return static_cast<u32>(row / 2) * kMastersPerBand + static_cast<u32>(column / 2);
}
u32 CursorMaster() { return MasterAt(ListCursor.cursor, ListCursor.column); }
u8 KindOf(u32 master) { return Load8(MasterOffset(master) + kMasterKindField); }
// Relies on the numeric order of the kinds: the cue-list kind and those above it count as having a
// second line, so the value given to a new kind matters here.
bool HasSecondLine(u8 kind) { return kind >= kAssignCueListKind; }
bool IsLevelRate(u8 kind) { return kind == kAssignLevelMaster || kind == kAssignRateMaster; }
bool IsEffectKind(u8 kind) { return kind == kAssignEffectLevel || kind == kAssignEffectRate; }
// Serves both as the largest crossfader value the operator may enter and as the default for a new
// LEVEL or RATE master.
u8 AllowedBits() { return kCrossfaderCount >= 2 ? 3 : 1; }

// The cursor fitted to the kind of the master under it.
void ClampGrid() {
  const i16 rows = GridRows();
  // Both limits come first, because the kind is then read from the record of the master under the
  // cursor.
  ListCursor.cursor = std::clamp<i16>(ListCursor.cursor, 0, static_cast<i16>(rows - 1));
  ListCursor.column = std::clamp<i16>(ListCursor.column, 0, kGridColumns - 1);
  const u8 kind = KindOf(CursorMaster());
  const bool second = ListCursor.cursor % 2 != 0;
  // Clearing the low bit moves the cursor to a field that exists without leaving the master: an
  // unassigned one at row 3, column 5 goes to row 2, column 4, its function field.
  if (kind == kAssignNone) {
    ListCursor.cursor = static_cast<i16>(ListCursor.cursor & ~1);
    ListCursor.column = static_cast<i16>(ListCursor.column & ~1);
  } else if (!HasSecondLine(kind)) {
    ListCursor.cursor = static_cast<i16>(ListCursor.cursor & ~1);
  } else if (kind == kAssignCueListKind && second) {
    // The second line of a cue list has a single field, the last cue, so the odd column is folded
    // onto it.
    ListCursor.column = static_cast<i16>(ListCursor.column & ~1);
  }
}

// Drops the text entry and ends the command before fitting the cursor again, since an assignment
// may have changed the kind under it and with that the fields it has.
void RefreshMastersScreen() {
  TextEntryLine.active = 0;
  FinishCommand();
  ClampGrid();
}

// The result 2 tells the keys and the mouse to neither move the cursor nor refresh, so the
// operator stays on the refused field.
u8 Refuse(u16 message) {
  ShowMessage(message);
  return 2;
}

// An assignment the engine took: the show is modified.
u8 Assigned(bool taken) {
  // An assignment the engine did not take leaves the show unmarked, yet still returns 1, so the
  // key that committed it carries on.
  if (taken) NoteObjectEdited(kMastersChangedEvent);
  return 1;
}

// A missing or empty table gives 0, which the function choice reads as having no object to assign.
// The handle is tested before the count, and the count before the first record is read.
u16 FirstKey(u32 table) {
  return TableHandle(table) != 0 && TableCount(table) != 0 ? RecordKey(RecordAt(table, 0)) : 0;
}
u16 LastKey(u32 table) {
  const u32 n = TableHandle(table) != 0 ? TableCount(table) : 0;
  return n != 0 ? RecordKey(RecordAt(table, n - 1)) : 0;
}

// A snapshot of a master's record, filled whatever its kind is; only the members that belong to
// the kind are meaningful. FieldsOf fills it by position, so the order of the members must match
// the list there.
struct MasterFields {
  u8 kind;
  u16 number;  // kinds 1-7
  u16 effect;
  u16 firstCue, lastCue;
  u8 bits, firstMaster, lastMaster;
};
MasterFields FieldsOf(u32 m) {
  const u32 r = MasterOffset(m);
  const u32 player = r + kMasterPlayerField;
  const u32 bytes = r + kMasterAssignBytesField;
  return {KindOf(m),
          Load16(r + kMasterNumberField),
          Load16(r + kMasterEffectNumberField),
          Load16(player + kPlayerFirstCueField),
          Load16(player + kPlayerLastCueField),
          Load8(bytes),
          Load8(bytes + 1),
          Load8(bytes + 2)};
}

// Changing the function within one family, such as one group kind to another, keeps the object;
// coming from another family takes the first one in the table. A cue list starts out spanning the
// first to the last cue.
u8 ChooseFunction(u8 m, const ListEntry& e) {
  // Entries are in tenths: typing 2 arrives as 20 and selects index 2, while 2.5 arrives as 25 and
  // is refused.
  if (e.value % 10 != 0 || e.value < 0 || e.value / 10 >= kAssignmentChoices) return Refuse(kMsgValueNotAllowed);
  const u8 k = kAssignmentChoiceKinds[e.value / 10];
  const MasterFields f = FieldsOf(m);
  if (IsGroupKind(k)) {
    if (IsGroupKind(f.kind)) return Assigned(AssignMasterGroup(m, k, f.number));
    if (FirstKey(kGroupTableOffset) == 0) return Refuse(kMsgNoGroups);
    return Assigned(AssignMasterGroup(m, k, FirstKey(kGroupTableOffset)));
  }
  if (IsCueKind(k)) {
    if (IsCueKind(f.kind)) return Assigned(AssignMasterCue(m, k, f.number));
    if (FirstKey(kCueTableOffset) == 0) return Refuse(kMsgNoCues);
    return Assigned(AssignMasterCue(m, k, FirstKey(kCueTableOffset)));
  }
  if (k == kAssignCueListKind) {
    if (f.kind == kAssignCueListKind) return Assigned(AssignMasterCueList(m, f.firstCue, f.lastCue));
    if (FirstKey(kCueTableOffset) == 0) return Refuse(kMsgNoCues);
    return Assigned(
        AssignMasterCueList(m, FirstKey(kCueTableOffset), LastKey(kCueTableOffset)));
  }
  if (IsEffectKind(k)) {
    if (IsEffectKind(f.kind)) return Assigned(AssignMasterEffect(m, k, f.effect));
    if (FirstKey(kEffectTableOffset) == 0) return Refuse(kMsgNoEffects);
    return Assigned(AssignMasterEffect(m, k, FirstKey(kEffectTableOffset)));
  }
  if (k == kAssignChannel) {
    // With no used channel there is nothing to offer: the master stays as it is and no message is
    // shown.
    if (UsedChannelList.count == 0) return 1;
    // The list holds zero-based channels and the master wants tenths: index 4 becomes (4 + 1) * 10
    // = 50, channel 5.
    const u16 channel = f.kind == kAssignChannel
                            ? f.number
                            : static_cast<u16>((UsedChannelList.index[0] + 1) * 10);
    return Assigned(AssignMasterChannel(m, channel));
  }
  // Switching between LEVEL and RATE keeps the crossfader bits and the master range; from any
  // other kind the range starts as all masters.
  if (IsLevelRate(f.kind)) {
    return Assigned(AssignMasterRateLevel(m, k, f.bits, f.firstMaster, f.lastMaster));
  }
  return Assigned(AssignMasterRateLevel(m, k, AllowedBits(), 1, MasterCount()));
}

u8 EnterNumber(u8 m, const ListEntry& e) {
  const MasterFields f = FieldsOf(m);
  // The limit is applied before narrowing to 16 bits; otherwise 65546 would wrap round to 10 and
  // pass as number 1.
  const u16 v = static_cast<u16>(std::clamp<i32>(e.value, 0, 0xFFFE));
  const bool tenth = e.value % 10 != 0;
  switch (f.kind) {
    case kAssignChannel:
      if (tenth || IsUsedChannel(v / 10u) == 0) return Refuse(kMsgInvalidChannel);
      return Assigned(AssignMasterChannel(m, v));
    case kAssignGroup:
    case kAssignGroupAbsolute:
    case kAssignGroupInhibit:
      if (!GroupExists(v)) return Refuse(kMsgGroupNotStored);
      return Assigned(AssignMasterGroup(m, f.kind, v));
    case kAssignCue:
    case kAssignCueAbsolute:
    case kAssignCueInhibit:
      if (!CueExists(v)) return Refuse(kMsgNotStored);
      return Assigned(AssignMasterCue(m, f.kind, v));
    case kAssignEffectLevel:
    case kAssignEffectRate:
      // An effect without steps is refused just like one that does not exist.
      if (!EffectExists(v) || EffectStepCount(v) == 0) return Refuse(kMsgEffectNotStored);
      return Assigned(AssignMasterEffect(m, f.kind, v));
    case kAssignCueListKind:
      if (!CueExists(v)) return Refuse(kMsgNotStored);
      // The function line holds only the first cue, so the last one is passed back unchanged.
      return Assigned(AssignMasterCueList(m, v, f.lastCue));
    case kAssignLevelMaster:
    case kAssignRateMaster:
      // The crossfader choice is a whole number: 3 arrives as 30 and passes only when AllowedBits
      // gives 3, that is with two or more crossfaders.
      if (tenth || v / 10 > AllowedBits()) return Refuse(kMsgValueNotAllowed);
      return Assigned(AssignMasterRateLevel(m, f.kind, static_cast<u8>(v / 10), f.firstMaster,
                                            f.lastMaster));
    default:
      return 0;
  }
}

// Replaces one end of a range and passes the other back unchanged. On a LEVEL master over 1 to 12,
// typing 8 in the last field arrives as 80 and gives 1 to 8.
u8 EnterSecondLine(u8 m, const ListEntry& e, bool lastField) {
  const MasterFields f = FieldsOf(m);
  const u16 v = static_cast<u16>(std::clamp<i32>(e.value, 0, 0xFFFE));
  if (f.kind == kAssignCueListKind) {
    if (!CueExists(v)) return Refuse(kMsgNotStored);
    return Assigned(AssignMasterCueList(m, f.firstCue, v));
  }
  if (!IsLevelRate(f.kind)) return 0;
  if (e.value % 10 != 0 || v / 10 > MasterCount()) return Refuse(kMsgInvalidMaster);
  const u8 n = static_cast<u8>(v / 10);
  return Assigned(AssignMasterRateLevel(m, f.kind, f.bits, lastField ? f.firstMaster : n,
                                        lastField ? n : f.lastMaster));
}

// Commits what was typed to the field under the cursor: 0 means nothing was applied, 1 handled, 2
// refused. Callers must run it before moving the cursor, because the cursor alone says which field
// the value belongs to.
u8 EditMasterEntry() {
  const ListEntry e = ReadListEntry();
  if (e.code == 0) return 0;
  if (ListCursor.headerMode != 0) {
    // The lower limit of 1 keeps a typed 0 from storing a zero time.
    const u16 time = static_cast<u16>(std::clamp<i32>(e.value, 1, 0xFFFE));
    EditObjectField16(kGroupSettingOffset, time, kMastersChangedEvent);
    // Comes after the new time is stored, so that the refresh works from the new setting.
    RefreshMasterGroupTimes(0);
    return 1;
  }
  const u32 m = CursorMaster();
  if (m >= MasterCount()) return 0;
  const u8 master = static_cast<u8>(m);
  // An odd row is the second line; on the function line an even column is the function and an odd
  // one its number.
  if (ListCursor.cursor % 2 != 0) return EnterSecondLine(master, e, ListCursor.column % 2 != 0);
  if (ListCursor.column % 2 == 0) return ChooseFunction(master, e);
  return EnterNumber(master, e);
}

// ---- keys ----

i16 Wrap(i32 value, i32 count) {
  // Handles single steps only: with 24 columns, -1 becomes 23 and 24 becomes 0.
  if (value < 0) return static_cast<i16>(count - 1);
  return static_cast<i16>(value >= count ? 0 : value);
}

// The frame shared by the four arrows: the entry is committed at the old position, and the step is
// taken only if it was not refused. The refresh after the step fits the cursor to the new master's
// fields; the redraw is posted in either case.
template <typename Move>
void MoveKey(u8 value, Move move) {
  if (!Pressed(value)) return;
  if (EditMasterEntry() < 2) {
    move();
    RefreshMastersScreen();
  }
  PostListRedraw();
}

void MastersUpKey(u8 value) {
  MoveKey(value, [] {
    if (ListCursor.headerMode == 0) ListCursor.cursor = Wrap(ListCursor.cursor - 1, GridRows());
  });
}

void MastersDownKey(u8 value) {
  MoveKey(value, [] {
    if (ListCursor.headerMode != 0) {
      // From the header, down only returns to the grid, at the cell where the cursor was left.
      ListCursor.headerMode = 0;
      return;
    }
    const i16 rows = GridRows();
    ListCursor.cursor = Wrap(ListCursor.cursor + 1, rows);
    // The missing second line has to be stepped over here: the refresh would pull row 1 back to
    // row 0 and the cursor could never get down. Going up needs no such step, as the same pull
    // moves it on from row 1 to row 0.
    if (ListCursor.cursor % 2 != 0 && !HasSecondLine(KindOf(CursorMaster()))) {
      ListCursor.cursor = Wrap(ListCursor.cursor + 1, rows);
    }
  });
}

void MastersLeftKey(u8 value) {
  // Landing on a field that does not exist is settled by the refresh: left from column 2 gives 1,
  // which becomes 0 on an unassigned master.
  MoveKey(value, [] { ListCursor.column = Wrap(ListCursor.column - 1, kGridColumns); });
}

void MastersRightKey(u8 value) {
  MoveKey(value, [] {
    ListCursor.column = Wrap(ListCursor.column + 1, kGridColumns);
    if (ListCursor.column % 2 == 0) return;
    const u8 kind = KindOf(CursorMaster());
    const bool second = ListCursor.cursor % 2 != 0;
    // Skips the absent second field, as the refresh would otherwise fold column 5 back to 4 and
    // hold the cursor there.
    if (kind == kAssignNone || (kind == kAssignCueListKind && second)) {
      ListCursor.column = Wrap(ListCursor.column + 1, kGridColumns);
    }
  });
}

void MastersEnterKey(u8 value) {
  if (ScreenEnterKey(value) == 0) return;
  if (EditMasterEntry() < 2) RefreshMastersScreen();
  PostListRedraw();
}

void MastersDeleteKey(u8 value) {
  if (ScreenDeleteKey(value) == 0) return;
  if (ListCursor.headerMode != 0) return;
  const u32 m = CursorMaster();
  if (m >= MasterCount()) return;
  // Only a master that had an assignment marks the show as edited; on an empty one the key just
  // refreshes.
  if (KindOf(m) != kAssignNone) {
    UnassignMaster(static_cast<u8>(m));
    NoteObjectEdited(kMastersChangedEvent);
  }
  RefreshMastersScreen();
  PostListRedraw();
}

void MastersMenuKey(u8 value) { HeaderMenuKey(value, EditMasterEntry, RefreshMastersScreen); }

void MastersExitKey(u8 value) {
  if (!Pressed(value)) return;
  // The flag is cleared before leaving, so it directs one exit to the view and later ones take the
  // normal way back.
  if (ListCursor.returnToView != 0) {
    ListCursor.returnToView = 0;
    SetScreen(kMastersViewScreen, 0);
  } else {
    BackKey(value);
  }
  PostListRedraw();
}

void MastersMouseHook() {
  if ((g_Mouse.buttons & 1) == 0) return;
  // The typed value is committed before the click can move the cursor. A refused value, or a click
  // the pick list took, ends the handling here.
  if (EditMasterEntry() >= 2 || ClickPickList() != 0) return;
  const u8 row = g_Mouse.row;
  const u8 column = g_Mouse.column;
  if (row == 1) {
    ListCursor.headerMode = 1;
  } else if (row >= kMasterBandFirstRow) {
    ListCursor.headerMode = 0;
    const i16 rows = GridRows();
    // Only the fourth row of a band selects the second line: screen row 9 is 7 below the first
    // band, so 7 / 4 * 2 = 2, plus 1 for remainder 3, gives grid row 3.
    const u32 inBand = (row - kMasterBandFirstRow) % kMasterBandRows;
    i16 gridRow = static_cast<i16>((row - kMasterBandFirstRow) / kMasterBandRows * 2 +
                                   (inBand == 3 ? 1 : 0));
    if (gridRow >= rows) gridRow = static_cast<i16>(rows - 1);
    ListCursor.cursor = gridRow;
    if (column < kMasterCellFirstColumn) {
      ListCursor.column = 0;
    } else {
      // The limit of 11 sends clicks right of the last cell to the twelfth master. Screen column
      // 13 lies 9 past the first cell, so j = 1 and within = 3, which gives grid column 3, the
      // number field.
      const u32 j = std::min<u32>((column - kMasterCellFirstColumn) / kMasterCellColumns, 11);
      const u32 within = (column - kMasterCellFirstColumn) % kMasterCellColumns;
      ListCursor.column = static_cast<i16>(2 * j + (within >= 2 ? 1 : 0));
    }
  }
  RefreshMastersScreen();
  PostListRedraw();
}

// ---- drawing ----

void DrawEntryField() {
  // Lies over the fade time that DrawMastersScreen prints at row 1, column 12, with the same width
  // of 4.
  if (ListCursor.headerMode != 0) return DrawNumberEntry(12, 1, 4);
  const u32 m = CursorMaster();
  if (m >= MasterCount()) return;
  const u8 kind = KindOf(m);
  const u8 column = static_cast<u8>(MasterCellColumn(m));
  const u8 line = static_cast<u8>(MasterBandRow(m) + 2);
  const bool secondField = ListCursor.column % 2 != 0;
  if (ListCursor.cursor % 2 != 0) {
    if (kind == kAssignCueListKind) return DrawNumberEntry(static_cast<u8>(column + 1), line + 1, 4);
    // The two ends of a LEVEL or RATE range sit side by side, two characters each, at offsets 0
    // and 3 of the cell.
    return DrawNumberEntry(static_cast<u8>(column + (secondField ? 3 : 0)), line + 1, 2);
  }
  if (!secondField) {
    return DrawAssignmentFunctionPopup(column, line);
  }
  if (IsLevelRate(kind)) {
    return DrawAssignmentBitsPopup(static_cast<u8>(column + 3), line);
  }
  if (IsCueKind(kind) || kind == kAssignCueListKind) {
    return DrawNumberEntry(static_cast<u8>(column + 1), line, 4);
  }
  DrawNumberEntry(static_cast<u8>(column + 2), line, 3);
}

}  // namespace

void InitMastersScreen(i16 parameter) {
  KeyHandlerTable[kKeyUp] = MastersUpKey;
  KeyHandlerTable[kKeyDown] = MastersDownKey;
  KeyHandlerTable[kKeyLeft] = MastersLeftKey;
  KeyHandlerTable[kKeyRight] = MastersRightKey;
  KeyHandlerTable[kKeyEnter] = MastersEnterKey;
  KeyHandlerTable[kKeyExit] = MastersExitKey;
  KeyHandlerTable[kKeyDelete] = MastersDeleteKey;
  KeyHandlerTable[kKeyMenu] = MastersMenuKey;
  g_ScreenHooks.MouseHook = MastersMouseHook;
  // Reactivation keeps the cursor and header mode; the refresh below then fits the kept cursor to
  // the masters as they are now.
  if (parameter != kReactivateScreen) {
    ListCursor.cursor = 0;
    ListCursor.column = 0;
    ListCursor.headerMode = 0;
  }
  RefreshMastersScreen();
}

void DrawMastersScreen() {
  ClearPickList();
  DrawScreenTitle("Masters", MessageText(kMsgChooseHint), BandAttr());
  PutText(kScreen, TextCell(1, 0), "Channel T\x03 \x10");
  SetTextAttr(kScreen, TextCell(1, 11), static_cast<u8>((BodyAttr() & 0xF0) | 0x0C));
  char time[kFieldTextSize] = {};
  FormatTime(time, sizeof time, Load16(kGroupSettingOffset), false);
  PutTextField(kScreen, TextCell(1, 12), time, 4);
  DrawMasterBands();
  // Drawn after the bands, so that the field or popup lies on top of the labels in its cell.
  DrawEntryField();
}

}  // namespace zn
