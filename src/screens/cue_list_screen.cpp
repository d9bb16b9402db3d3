/*
 * Shows the cues and their parts as an editable table under a line of show defaults. kCueRoutines
 * hands the shared cursor list the routines that move the cursor, commit an entry, refresh and
 * draw, and they share their state through ListCursor. The row under the cursor is looked up again
 * for each action, giving a cue record and perhaps a part record. A commit writes to the record
 * and then refreshes the masters and crossfaders. Splitting and merging parts rebuild the cue
 * through a scratch level image, after which its record has to be found again.
 */
#include "screens/cue_list_screen.h"

#include <algorithm>

#include "core/arena.h"
#include "ui/beeper.h"
#include "core/cues.h"
#include "core/events.h"
#include "ui/input_fields.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "ui/messages.h"
#include "core/object_edit.h"
#include "core/groups.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "engine/masters_contents.h"
#include "engine/time_learn.h"
#include "library/library_services.h"
#include "screens/list_frame.h"
#include "screens/screen_services.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
// The top value of a wait field means no wait, so times that are typed or worked out stop one
// below it, at kLongest.
constexpr u16 kNoWait = 0xFFFF;
constexpr u16 kLongest = 0xFFFE;
constexpr u8 kTextColumnIndex = 9;
constexpr u8 kColumns = 13;
constexpr u8 kHeaderFields = 6;
constexpr i32 kPage = 30;
constexpr i32 kPopupPage = 31;

// Screen columns of the row columns 0-12 and of the header fields 0-5.
constexpr u8 kColumnAt[kColumns] = {0, 5, 9, 13, 17, 21, 25, 28, 32, 36, 57, 60, 79};
constexpr u8 kHeaderAt[kHeaderFields] = {5, 9, 13, 25, 54, 79};

struct CueAt {
  u32 cue = 0;   // record, 0 none
  u32 part = 0;  // part record, 0 on the cue's own row
};

CueAt RowAt(i32 row) {
  if (row < 0) return {};
  const CueRow r = CueRowAt(static_cast<u32>(row));
  CueAt at;
  at.cue = FindCue(r.cue);
  // A part that is not found leaves part at 0, so the row is then handled as the cue's own.
  if (at.cue != 0 && r.part != kNoPart) at.part = FindCuePart(r.cue, r.part);
  return at;
}
CueAt CursorCue() { return RowAt(ListCursor.cursor); }

struct Reach {
  i32 first;
  i32 last;
};
// The rows the cursor may visit, both ends included. If 12 rows lie up to rangeLast and rangeFirst
// is at row 4, that is 4 to 11. A rangeFirst of 0 starts at row 0, and an empty list gives 0 to 0
// instead of a negative last row.
Reach Reachable() {
  Reach r{0, static_cast<i32>(CountCueRowsUpTo(ListCursor.rangeLast)) - 1};
  if (ListCursor.rangeFirst != 0) r.first = static_cast<i32>(CueRowIndex(ListCursor.rangeFirst));
  if (r.last < r.first) r.last = r.first;
  return r;
}

// The kind is the low 7 bits of the command word; CommitRow keeps the other bits when it changes
// the kind.
u8 CommandKind(u32 cue) { return Load16(cue + kCueCommandField) & 0x7F; }
bool HasJump(u32 cue) { return Load16(cue + kCueJumpField) != 0; }

// The column fitted to the row: a part row offers 0, 1 and 4; a cue row offers the loop
// only with a jump and the command number only with a command.
void FitColumn() {
  const CueAt at = CursorCue();
  i16& c = ListCursor.column;
  if (c < 0) c = 0;
  if (at.part != 0) {
    if (c == 2 || c == 3) c = 1;
    if (c > 4) c = 4;
    return;
  }
  if (at.cue == 0) return;
  if (c == 8 && !HasJump(at.cue)) c = 7;
  if (c == 11 && CommandKind(at.cue) == 0) c = 10;
  if (c > 12) c = 12;
}

void StepColumn(int step) {
  const CueAt at = CursorCue();
  i16& c = ListCursor.column;
  if (at.part != 0) {
    static constexpr i16 kPartColumns[3] = {0, 1, 4};
    int i = c >= 4 ? 2 : (c >= 1 ? 1 : 0);
    // Adding 3 keeps the index from going negative. From column 4 (index 2) a step right gives (2
    // + 1 + 3) % 3 = 0, which is column 0.
    i = (i + step + 3) % 3;
    c = kPartColumns[i];
    return;
  }
  c = static_cast<i16>((c + step + kColumns) % kColumns);
  if (at.cue == 0) return;
  // A column that is not offered is skipped in the direction of travel, where FitColumn would
  // always go left and so block a step to the right.
  if (c == 8 && !HasJump(at.cue)) c = static_cast<i16>(step > 0 ? 9 : 7);
  if (c == 11 && CommandKind(at.cue) == 0) c = static_cast<i16>(step > 0 ? 12 : 10);
}

u16 PopupCount() {
  const CueAt at = CursorCue();
  if (at.cue == 0) return 0;
  return CommandKind(at.cue) == 1 ? TableCount(kMacroTableOffset) : GetDeviceCommandCount(0);
}

// Set when the popup is paged and used up by the next Refresh, which otherwise puts the popup back
// to its first entry.
bool g_KeepPopupRow = false;

void MoveCursor(u8 key, i32) {
  const Reach r = Reachable();
  i16& cursor = ListCursor.cursor;
  const bool header = ListCursor.headerMode != 0;
  switch (key) {
    case kKeyUp:
      if (header) return;
      // A cursor outside the reachable rows is brought back in at the end where the step would
      // wrap.
      cursor = static_cast<i16>(cursor <= r.first || cursor > r.last ? r.last : cursor - 1);
      break;
    case kKeyDown:
      if (header) {
        ListCursor.headerMode = 0;
        return;
      }
      cursor = static_cast<i16>(cursor >= r.last || cursor < r.first ? r.first : cursor + 1);
      break;
    case kKeyLeft:
    case kKeyRight: {
      const int step = key == kKeyLeft ? -1 : 1;
      if (header) {
        ListCursor.headerField =
            static_cast<i16>((ListCursor.headerField + step + kHeaderFields) % kHeaderFields);
        return;
      }
      StepColumn(step);
      break;
    }
    case kKeyPopupForward:
    case kKeyPopupBack: {
      const bool forward = key == kKeyPopupForward;
      // On the command number the paging keys turn the pick list and leave the cursor on its row.
      if (!header && ListCursor.column == 11) {
        const i32 count = PopupCount();
        i32 first = ListCursor.popupFirst;
        if (forward) {
          first += kPopupPage;
          if (first >= count) first = 0;
        } else {
          // Back from the first page goes to the start of the last one: 70 entries give 69 / 31 *
          // 31 = 62.
          first = first == 0 ? (count > 0 ? (count - 1) / kPopupPage * kPopupPage : 0)
                             : std::max(first - kPopupPage, 0);
        }
        ListCursor.popupFirst = static_cast<i16>(first);
        g_KeepPopupRow = true;
        return;
      }
      if (forward) {
        cursor = static_cast<i16>(cursor >= r.last ? r.first : std::min(cursor + kPage, r.last));
      } else {
        // The last page is counted from r.first, so rows 0 to 75 wrap to 60.
        cursor = static_cast<i16>(cursor <= r.first ? r.first + (r.last - r.first) / kPage * kPage
                                                    : std::max(cursor - kPage, r.first));
      }
      break;
    }
    default:
      return;
  }
  // The new row may be a part or a cue without jump or command, where the old column is not
  // offered.
  FitColumn();
}

void Refresh(u8 mode) {
  // Read before RefreshListCursor, so that a paged popup keeps its place whatever that call does
  // to the cursor record.
  const i16 popupFirst = ListCursor.popupFirst;
  const u32 rows = ObjectListRowCount(kObjectCues);
  RefreshListCursor(mode, rows);
  // Without rows the header is the one place left to edit.
  if (rows == 0) {
    ListCursor.column = 0;
    ListCursor.headerMode = 1;
  }
  FitColumn();
  ListCursor.popupFirst = g_KeepPopupRow ? popupFirst : 0;
  g_KeepPopupRow = false;
  const CueAt at = CursorCue();
  if (ListCursor.headerMode == 0 && at.cue != 0 && at.part == 0 &&
      ListCursor.column == kTextColumnIndex) {
    OpenListText(mode, at.cue + kCueTextField, kColumnAt[kTextColumnIndex],
                 static_cast<u8>(kCueTextSize));
  }
}

u16 DefaultIn() { return Load16(kDefaultInTimeOffset); }
u16 DefaultOut() { return Load16(kDefaultOutTimeOffset); }
u16 DefaultWait() { return Load16(kDefaultWaitTimeOffset); }

void Edit16(u32 field, u16 value) { EditObjectField16(field, value, kCueUpdateEvent); }

// The learn rule keeps a cue's total time when one of its times changes: it applies to the
// up and down times and delays, while the cue has a wait time.
bool LearnRuleApplies(u32 cue, i16 column) {
  // Column 3 is the wait itself, which the rule would work out, so a typed wait is stored as it
  // is.
  if (TimeLearnActive == 0 || column == 3) return false;
  const u16 wait = Load16(cue + kCueWaitField);
  // A stored 0 stands for the default wait, so the cue also has no wait when that default is
  // kNoWait.
  return wait != kNoWait && !(wait == 0 && DefaultWait() == kNoWait);
}

// The wait time that keeps the cue's total with `v` as the new value of the column, in
// signed 32 bits (the caller stores only 1..0xFFFE).
i32 LearnedWait(u32 cue, i16 column, i32 v) {
  const u16 up = Load16(cue + kCueInTimeField);
  const u16 down = Load16(cue + kCueOutTimeField);
  const i32 u = up != 0 ? up : DefaultIn();
  const i32 d = down != 0 ? down : DefaultOut();
  const u16 wait = Load16(cue + kCueWaitField);
  const i32 w = wait != 0 ? wait : DefaultWait();
  const i32 du = Load16(cue + kCueInDelayField);
  const i32 dd = Load16(cue + kCueOutDelayField);
  // The total is the wait plus the longer of the two sides, delay and time together. Up 50, down
  // 30, no delays and wait 20 make 70; a new up time of 60 leaves a wait of 10.
  const i32 total = w + std::max(dd + d, du + u);
  i32 end = 0;
  switch (column) {
    case 1:
      end = down == up ? du + v : std::max(dd + d, du + v);
      break;
    case 2:
      end = std::max(dd + v, du + u);
      break;
    case 4:
      end = std::max(dd + d, v + u);
      break;
    default:
      end = std::max(v + d, du + u);
      break;
  }
  return total - end;
}

void RefreshCueTimes(u16 number) {
  RefreshMasterCueTimes(number);
  RefreshCrossfaderCueTimes(number);
}

// Stores a time column (1-5) of a cue: the up time also into an equal down time.
void StoreTime(u32 cue, i16 column, u16 value) {
  static constexpr u32 kFields[6] = {0, kCueInTimeField, kCueOutTimeField, kCueWaitField,
                                     kCueInDelayField, kCueOutDelayField};
  // The stored values are compared before either is written. Two zeros are equal too, so a cue
  // using both defaults gets the new time for up and down.
  if (column == 1 && Load16(cue + kCueOutTimeField) == Load16(cue + kCueInTimeField)) {
    Edit16(cue + kCueOutTimeField, value);
  }
  Edit16(cue + kFields[column], value);
}

// A new time for a column 1-5 (cleared: 0), keeping the total under the learn rule.
u8 ChangeTime(u32 cue, i16 column, u16 value, i32 learnValue) {
  if (LearnRuleApplies(cue, column)) {
    // This must come before StoreTime, because the total is taken from the times still in the
    // record.
    const i32 wait = LearnedWait(cue, column, learnValue);
    // Refused before anything is stored. A result of 0 would mean the default wait and 0xFFFF no
    // wait, so neither can be written as a learned wait.
    if (wait < 1 || wait > kLongest) {
      StartBeeps(3);
      return 2;
    }
    StoreTime(cue, column, value);
    Edit16(cue + kCueWaitField, static_cast<u16>(wait));
  } else {
    StoreTime(cue, column, value);
  }
  RefreshCueTimes(RecordKey(cue));
  return 1;
}

// Commit results are 0 for nothing entered, 1 for handled and 2 for refused; CueMouseHook ignores
// the rest of the click on 2.
u8 Refuse(u16 message) {
  ShowMessage(message);
  return 2;
}

}  // namespace

u8 CommitShowDefaults(const ListEntry& e, i16 field) {
  if (e.code == 0) return 0;
  const u16 v = static_cast<u16>(std::clamp<i32>(e.value, 0, kLongest));
  // Entries carry one decimal place as tenths, so 3 arrives as 30: v keeps 30 for times and cue
  // numbers, n is the plain 3 for choices.
  const u32 n = static_cast<u32>(e.value / 10);
  switch (field) {
    case 0:
    case 1:
    case 2: {
      static constexpr u32 kOffsets[3] = {kDefaultInTimeOffset, kDefaultOutTimeOffset,
                                          kDefaultWaitTimeOffset};
      // An entered 0 is not stored as 0: the wait becomes kNoWait and the up or down time the
      // shortest value, 1.
      const u16 zero = field == 2 ? kNoWait : 1;
      Edit16(kOffsets[field], v == 0 ? zero : v);
      // The change belongs to no single cue, so 0 is passed instead of a cue number.
      RefreshCueTimes(0);
      RefreshMasterGroupTimes(0);
      return 1;
    }
    case 3:
      // There is no choice 0 here, since this is the very timing that a cue's own 0 refers to.
      if (e.code == 1 || n < 1 || n > 6) return Refuse(kMsgValueNotAllowed);
      Edit16(kDefaultTimingOffset, static_cast<u16>(n));
      RefreshMastersForCue(0, true);
      RefreshCrossfadersForCue(0, true);
      RefreshMastersForGroup(0, true);
      return 1;
    case 4:
      // A 0 is stored as it is and shown as CUES in the defaults line.
      Edit16(kGoBackTimeOffset, v);
      RefreshCueTimes(0);
      return 1;
    default:
      if (e.code == 1 || n > 1) return Refuse(kMsgValueNotAllowed);
      EditObjectField8(kSettingShapeBase, static_cast<u8>(n), kCueUpdateEvent);
      RefreshMasterCueTimes(0);
      RefreshMasterGroupTimes(0);
      PostEventSet(InputQueue, kRebuildMixEvent, 0);
      return 1;
  }
}

namespace {

u8 CommitTiming(u32 cue, const ListEntry& e) {
  const u8 timing = Load8(cue + kCueTimingField);
  const bool split = (timing & kCueHasParts) != 0;
  const u32 n = static_cast<u32>(e.value / 10);
  // 7 asks for parts, which a cue that is already split cannot do again.
  if (e.code == 1 || n > 7 || (n == 7 && split)) return Refuse(kMsgValueNotAllowed);
  const u16 number = RecordKey(cue);
  if (n == 7) {
    SplitCueIntoParts(number);
    return 1;
  }
  // Any other choice on a split cue first joins its parts; if that fails the timing is left alone.
  if (split && !MergeCueParts(number)) return 2;
  // The merge stores the cue anew, so the offset passed in may no longer be its record.
  const u32 merged = FindCue(number);
  if (merged == 0) return 2;
  EditObjectField8(merged + kCueTimingField, static_cast<u8>(n), kCueUpdateEvent);
  RefreshMastersForCue(number, true);
  RefreshCrossfadersForCue(number, true);
  return 1;
}

u8 CommitRow() {
  const ListEntry e = ReadListEntry();
  if (ListCursor.headerMode != 0) return CommitShowDefaults(e, ListCursor.headerField);
  const i16 column = ListCursor.column;
  // The text column goes on without a typed value, because CommitListText takes its input from
  // elsewhere.
  if (e.code == 0 && column != kTextColumnIndex) return 0;
  const CueAt at = CursorCue();
  if (at.cue == 0) return 0;
  const u16 v = static_cast<u16>(std::clamp<i32>(e.value, 0, kLongest));
  const u32 n = static_cast<u32>(e.value / 10);
  const u16 number = RecordKey(at.cue);
  if (column == 0) {
    // A number in column 0 edits nothing; it moves the cursor to that cue's row.
    ListCursor.cursor = static_cast<i16>(CueRowIndex(v));
    return 1;
  }
  if (at.part != 0) {
    // Column 0 has returned above and FitColumn allows just 1 and 4 besides it on a part row, so
    // anything but 1 is the delay.
    Edit16(at.part + (column == 1 ? kCuePartTimeField : kCuePartDelayField), v);
    RefreshCueTimes(number);
    return 1;
  }
  switch (column) {
    case 1:
    case 2:
      // 0 in these fields means the default time, so a typed 0 is stored as 1, the shortest time
      // of its own.
      return ChangeTime(at.cue, column, v == 0 ? 1 : v, v == 0 ? 1 : v);
    case 3:
      // Likewise 0 would mean the default wait, so a typed 0 becomes kNoWait.
      return ChangeTime(at.cue, column, v == 0 ? kNoWait : v, v);
    case 4:
    case 5:
      // Delays have no default, so 0 is stored unchanged.
      return ChangeTime(at.cue, column, v, v);
    case 6:
      return CommitTiming(at.cue, e);
    case 7:
      if (v != 0 && !CueExists(v)) return Refuse(kMsgNotStored);
      Edit16(at.cue + kCueJumpField, v);
      // The loop column is offered only with a jump, so a count left behind could no longer be
      // reached.
      if (v == 0) Edit16(at.cue + kCueLoopField, 0);
      break;
    case 8:
      // Below 1000 in tenths means loop counts up to 99.
      if (e.code == 1 || e.value >= 1000) return Refuse(kMsgBadPaletteNumber);
      Edit16(at.cue + kCueLoopField, static_cast<u16>(n));
      break;
    case 9:
      if (CommitListText(at.cue + kCueTextField, kCueTextSize, kCueUpdateEvent) == 0) return 0;
      break;
    case 10: {
      const u16 command = Load16(at.cue + kCueCommandField);
      // Picking the present kind again must not reach the next line, which would clear its number.
      if (n >= 3 || n == (command & 0x7Fu)) return 1;
      // The number belonged to the old kind, a macro or a device command, and has no meaning for
      // the new one.
      Edit16(at.cue + kCueCommandNumberField, 0);
      Edit16(at.cue + kCueCommandField, static_cast<u16>((command & ~0x7Fu) | n));
      break;
    }
    case 11:
      // Macros are numbered in tenths like cues (v), device commands by plain index (n). A number
      // that does not exist changes nothing.
      if (CommandKind(at.cue) == 1 && MacroExists(v)) {
        Edit16(at.cue + kCueCommandNumberField, v);
      } else if (CommandKind(at.cue) == 2 && n < GetDeviceCommandCount(0)) {
        Edit16(at.cue + kCueCommandNumberField, static_cast<u16>(n));
      } else {
        return 1;
      }
      break;
    default:
      if (e.code == 1 || n > 2) return Refuse(kMsgValueNotAllowed);
      EditObjectField8(at.cue + kCueShapeBaseField, static_cast<u8>(n), kCueUpdateEvent);
      RefreshMasterCueTimes(number);
      PostEventSet(InputQueue, kRebuildMixEvent, 0);
      return 1;
  }
  // Reached by the columns that break out of the switch; the others have done their own refresh
  // and returned.
  RefreshCueTimes(number);
  return 1;
}

void CueDeleteKey(u8 value) {
  if (ScreenDeleteKey(value) == 0) return;
  const i16 column = ListCursor.column;
  const CueAt at = CursorCue();
  if (ListCursor.headerMode != 0 || column < 1 || column > 5 || at.cue == 0) return;
  const u16 number = RecordKey(at.cue);
  if (at.part != 0) {
    // Parts have no default to go back to, so clearing sets the time or delay itself to 0.
    Edit16(at.part + (column == 1 ? kCuePartTimeField : kCuePartDelayField), 0);
    RefreshCueTimes(number);
  } else {
    // The cleared value counts as the default time (up, down) or no delay for the learn rule.
    const i32 learn = column == 1 ? DefaultIn() : (column == 2 ? DefaultOut() : 0);
    // The record gets 0, which selects the default or no delay, while the learn rule reckons with
    // the time that this will stand for.
    ChangeTime(at.cue, column, 0, learn);
  }
  Refresh(0);
  PostListRedraw();
}

constexpr u8 kMouseStarts[kColumns] = {0, 5, 9, 13, 17, 21, 25, 28, 33, 36, 57, 60, 79};

i16 HeaderFieldAtMouse(u8 c) {
  if (c <= 8) return 0;
  if (c <= 12) return 1;
  if (c <= 24) return 2;
  if (c <= 41) return 3;
  if (c <= 78) return 4;
  return 5;
}

void CueMouseHook() {
  if ((g_Mouse.buttons & 1) == 0) return;
  // The open entry is committed while the cursor is still on its row, since CommitRow writes
  // wherever the cursor points.
  if (CommitRow() >= 2 || ClickPickList() != 0) return;
  const u32 rows = ObjectListRowCount(kObjectCues);
  const Reach r = Reachable();
  const u8 row = g_Mouse.row;
  i16& cursor = ListCursor.cursor;
  if (row == 0 && rows != 0) {
    // The title row pages by 30 without wrapping: right of column 74 forward, elsewhere back, so
    // row 40 goes to 10 and rows below 31 go to the first.
    cursor = static_cast<i16>(g_Mouse.column > 74 ? std::min(cursor + kPage, r.last)
                                                  : (cursor < 31 ? r.first : std::max(cursor - kPage, r.first)));
  } else if (row == 1) {
    ListCursor.headerMode = 1;
    ListCursor.headerField = HeaderFieldAtMouse(g_Mouse.column);
  } else if (row >= 3 && row <= 33 && rows != 0) {
    // Screen row 3 shows ListCursor.top: with top 10, a click on row 5 picks list row 12.
    const i32 picked = ListCursor.top + row - 3;
    if (picked < static_cast<i32>(rows)) {
      ListCursor.headerMode = 0;
      cursor = static_cast<i16>(picked);
      ListCursor.column = ColumnAtMouse(g_Mouse.column, kMouseStarts, kColumns);
    }
  }
  FitColumn();
  Refresh(0);
  PostListRedraw();
}

void CueRowAttributes(u32 row, u32 cue, u32) {
  const u16 number = RecordKey(cue);
  struct Mark {
    u8 x;
    u8 side;
    u8 attr;
  };
  // Later marks win: Y's current and next cue, then X's current and next cue.
  static constexpr Mark kMarks[4] = {{1, 1, 0x2F}, {1, 0, 0xA0}, {0, 1, 0x3F}, {0, 0, 0xB0}};
  for (const Mark& m : kMarks) {
    // The top bit of the crossfader's cue word is not part of the number and is masked off before
    // comparing.
    if ((GetCrossfaderCue(m.x, m.side) & 0x7FFF) == number) {
      FillRows(kScreen, kAttrPlane, TextCell(row, 4), 1, m.attr, kTextColumns - 4);
    }
  }
  if (ListCursor.rangeFirst != 0 && number >= ListCursor.rangeFirst && number <= ListCursor.rangeLast) {
    // The range mark fills columns 0 to 3 and the crossfader colours start at 4, so a row can show
    // both.
    FillRows(kScreen, kAttrPlane, TextCell(row, 0), 1, 0xE0, 4);
  }
}

void PutAt(u32 row, u32 column, const char* text) { PutText(kScreen, TextCell(row, column), text); }

void PutTimeAt(u32 row, u32 column, u16 tenths) {
  char text[kFieldTextSize] = {};
  FormatTime(text, sizeof text, tenths, false);
  PutTextField(kScreen, TextCell(row, column), text, 3);
}

void DrawDefaultsLine() {
  PutTimeAt(1, 5, DefaultIn());
  PutTimeAt(1, 9, DefaultOut());
  PutTimeAt(1, 13, DefaultWait());
  char text[kFieldTextSize];
  // The remainder keeps it to one digit, so that the text fits its field of 2.
  FormatConsole(text, sizeof text, "T%u", static_cast<u32>(Load16(kDefaultTimingOffset) % 10u));
  PutTextField(kScreen, TextCell(1, 25), text, 2);
  PutAt(1, 41, "GObACK Time:");
  const u16 goBack = Load16(kGoBackTimeOffset);
  if (goBack == 0) {
    PutAt(1, 54, "CUES");
  } else {
    PutTimeAt(1, 54, goBack);
  }
  PutAt(1, 79, ShapeBase() != 0 ? "~" : "-");
  if (ListCursor.rangeFirst != 0) {
    FormatConsole(text, sizeof text, "M%02u", static_cast<u32>(ListCursor.rangeMaster));
    PutTextField(kScreen, TextCell(1, 0), text, 4);
  }
}

void Box(const char* rows, u8 column, u8 row, u8 width, u8 count, i8 field, const i16* ids,
         const u8* attributes = nullptr) {
  DrawListBox(rows, column, row, width, count, field, attributes, ids);
}

// One id for each row of a box, -1 for the rule lines. Ids are ten times the choice, as if it had
// been typed, so 70 is read as 7, TO PART. Shorter boxes use the front of the table.
constexpr i16 kChoiceIds[11] = {-1, 0, 10, 20, 30, 40, 50, 60, -1, 70, -1};
constexpr i16 kProfileIds[7] = {-1, 10, 20, 30, 40, 50, 60};

void DrawRowEntry(u8 row) {
  const CueAt at = CursorCue();
  const i16 column = ListCursor.column;
  if (at.cue == 0 || column < 0 || column >= kColumns) return;
  // The columns a part row offers all take numbers, so none of the pick lists below apply.
  if (at.part != 0) return DrawNumberEntry(kColumnAt[column], row, 4);
  switch (column) {
    case 6: {
      u8 attributes[5] = {0xFF, 0, 0, 0, 0xFF};
      const u8 timing = Load8(at.cue + kCueTimingField);
      if ((timing & kCueHasParts) != 0) {
        attributes[0] = timing & 0x7F;
        attributes[1] = 0xCE;
        attributes[2] = 7;
        attributes[3] = 0xC7;
      }
      return Box("------------- 0: TdEFAULT  1: T1        2: T2        3: T3        4: T4        "
                 "5: T5        6: T6       ------------- 7: TO PART  ",
                 25, row, 13, 10, 2, kChoiceIds, attributes);
    }
    case 9:
      if (TextEntryLine.active != 0) DrawTextEntryLine();
      return;
    case 10:
      return Box("---------- 0: NONE   1: MACRO  2: A-232 ", 57, row, 10, 4, 3, kChoiceIds);
    case 11: {
      char rows[kMacroListMaxRows * kMacroListWidth + 1] = {};
      i16 ids[kMacroListMaxRows] = {};
      // The list is built from the page start that MoveCursor set, so the ids match the rows on
      // screen.
      const u16 first = static_cast<u16>(std::max<i16>(ListCursor.popupFirst, 0));
      const u8 count = CommandKind(at.cue) == 1 ? BuildMacroListRows(rows, ids, first)
                                                : BuildDeviceCommandList(rows, ids, 0, first);
      return Box(rows, 60, row, 19, count, 12, ids);
    }
    case 12:
      return Box("------------- 0: Default   1: ~(Free)   2: -(Fixed) ", 79, row, 13, 4, 1,
                 kChoiceIds);
    default:
      return DrawNumberEntry(kColumnAt[column], row, 4);
  }
}

void DrawHeaderEntry() {
  switch (ListCursor.headerField) {
    case 0:
    case 1:
    case 2:
      return DrawNumberEntry(kHeaderAt[ListCursor.headerField], 1, 4);
    case 3:
      return Box("------- 1: T1  2: T2  3: T3  4: T4  5: T5  6: T6  ", 25, 1, 7, 7, 2, kProfileIds);
    case 4:
      return Box("--------- 0: CUES ", 54, 1, 9, 2, 4, kChoiceIds);
    default:
      return Box("------------- 0: -(Fixed)  1: ~(Free)  ", 79, 1, 13, 3, 1, kChoiceIds);
  }
}

const CursorListRoutines kCueRoutines = {
    kObjectCues,      CommitRow,     Refresh,            kColumns,    kMouseStarts, MoveCursor,
    CueRowAttributes, kHeaderFields, HeaderFieldAtMouse, DrawRowEntry};

}  // namespace

const CursorListRoutines* CueListRoutines() { return &kCueRoutines; }

bool MergeCueParts(u16 number) {
  ScratchLevelImage image;
  if (!image || FindCue(number) == 0) return false;
  ExpandCue(FindCue(number), image.offset());
  for (u32 i = 0; i < kLevelImageCells; ++i) {
    // Bits 8 to 11 of each cell's flags are cleared and the rest kept, so that the stored cue no
    // longer divides its cells.
    const u32 flags = CellAt(image.cells(), i) + kCellFlagsField;
    Store16(flags, static_cast<u16>(Load16(flags) & ~0x0F00u));
  }
  // The shapes' part and control word are cleared as well, or they would still name a part of a
  // cue that has none.
  Store16(image.offset() + kImageShapePartField, 0);
  Store16(image.offset() + kImagePartWordField, 0);
  // The last argument is the timing, here 0 without kCueHasParts; CommitTiming writes the chosen
  // timing afterwards.
  if (!UpdateCue(number, image.offset(), 0)) return false;
  MarkShowModified();
  PostEventSet(UpdateQueue, kCueUpdateEvent, 0);
  return true;
}

bool SplitCueIntoParts(u16 number) {
  const u32 cue = FindCue(number);
  if (cue == 0) return false;
  const u8 timing = Load8(cue + kCueTimingField);
  const u32 profile = ProfileOfTiming(timing);
  ScratchLevelImage image;
  if (!image) return false;
  ExpandCue(cue, image.offset());
  GiveImageCellsToParts(image.cells(), profile);
  // Shapes go to the last slot of a shape type (12 SzShp, 13 RtShp, 14 Shape).
  for (u32 slot = 0; slot < kPartSlotCount; ++slot) {
    // A profile has 4 bytes for each slot: the type first, then the begin and end used below.
    const u8 type = Load8(kTimingProfilesOffset + profile * kTimingProfileSize + slot * 4);
    if (type < 12) continue;
    Store16(image.offset() + kImageShapePartField, static_cast<u16>(slot + 1));
    // Types 12, 13 and 14 become control words 1, 2 and 3. A later shape slot overwrites an
    // earlier one, which makes the last one count.
    Store16(image.offset() + kImagePartWordField, static_cast<u16>(type - 11));
  }
  if (!UpdateCue(number, image.offset(), static_cast<u16>((timing & 0x7F) | kCueHasParts))) {
    return false;
  }
  // Each part's fade and delay by its slot's share of the up time.
  const u32 stored = FindCue(number);
  // Read from the record found after UpdateCue, since the earlier offset may not hold any more.
  const u16 up = Load16(stored + kCueInTimeField);
  const u32 t = up != 0 ? up : DefaultIn();
  const u32 upDelay = Load16(stored + kCueInDelayField);
  ForEachCuePart(CuePartTableOf(stored), [&](u32 part) {
    const u16 p = Load16(part);
    // Part numbers start at 1, so 0 or a number above the slot count has no profile row and the
    // part is left as stored.
    if (p == 0 || p > kPartSlotCount) return;
    const u32 row = kTimingProfilesOffset + profile * kTimingProfileSize + (p - 1u) * 4;
    const u32 begin = Load8(row + 1);
    const u32 end = Load8(row + 2);
    // Begin and end are 255ths of the up time. With begin 51, end 204, up 100 and up delay 10, the
    // delay is 20 + 10 = 30 and the time 100 * 153 / 255 = 60.
    Store16(part + kCuePartDelayField, static_cast<u16>(std::min<u32>(begin * t / 255 + upDelay, kLongest)));
    // An end at or before the begin gives time 0, which also keeps the unsigned difference from
    // wrapping.
    Store16(part + kCuePartTimeField, static_cast<u16>(end > begin ? t * (end - begin) / 255 : 0));
  });
  MarkShowModified();
  PostEventSet(UpdateQueue, kCueUpdateEvent, 0);
  RefreshMastersForCue(number, true);
  RefreshCrossfadersForCue(number, true);
  return true;
}

void OpenCueList(u16 first, u16 last, u16 master, i16 parameter) {
  ListCursor.rangeFirst = first;
  ListCursor.rangeLast = last;
  ListCursor.rangeMaster = master;
  // The range has to be set first, because InitCueListScreen reads rangeFirst to place the cursor.
  SetScreen(kCueListScreen, parameter);
}

void OpenCueListOfMaster(u8 master) {
  const u32 player = MasterOffset(master) + kMasterPlayerField;
  // Masters count from 0 here but from 1 in the header's M field, where master 0 shows as M01.
  OpenCueList(Load16(player + kPlayerFirstCueField), Load16(player + kPlayerLastCueField),
              static_cast<u16>(master + 1), 0);
}

void InitCueListScreen(i16 parameter) {
  InstallCursorList(&kCueRoutines, kReactivateScreen);
  KeyHandlerTable[kKeyDelete] = CueDeleteKey;
  KeyHandlerTable[kKeyMenu] = ListHeaderMenuKey;
  g_ScreenHooks.MouseHook = CueMouseHook;
  // Coming back to the screen keeps cursor, column and follow mode; just the keys and hooks are
  // installed again.
  if (parameter == kReactivateScreen) return Refresh(0);
  auto reset = [] {
    ListCursor.cursor = 0;
    ListCursor.top = 0;
    ListCursor.headerMode = 0;
    ListCursor.headerField = 0;
    ListCursor.column = 0;
  };
  if (parameter == 0) {
    ListCursor.parameter = 0;
    reset();
    if (ListCursor.rangeFirst != 0) {
      ListCursor.cursor = static_cast<i16>(CueRowIndex(ListCursor.rangeFirst));
      // The range's first cue becomes the top row, with the cursor on its up time.
      ListCursor.top = ListCursor.cursor;
      ListCursor.column = 1;
    }
  } else {
    // A second CUE press on the list steps the follow mode: none, X, Y.
    ListCursor.parameter = static_cast<u16>((ListCursor.parameter + 1) % 3);
    if (ListCursor.parameter == 0) reset();
    if (ListCursor.parameter != 0) {
      // Follow mode 1 reads crossfader 0 (X) and mode 2 crossfader 1 (Y); side 0 is the next cue.
      // Without a stored next cue the cursor stays where it is.
      const u16 next = GetCrossfaderCue(static_cast<u8>(ListCursor.parameter - 1), 0) & 0x7FFF;
      if (next != 0 && CueExists(next)) {
        ListCursor.headerMode = 0;
        ListCursor.headerField = 0;
        ListCursor.cursor = static_cast<i16>(CueRowIndex(next));
        ListCursor.top = ListCursor.cursor;
        ListCursor.column = 1;
      }
    }
  }
  Refresh(0);
}

void DrawCueListScreen() {
  const bool any = DrawCursorListFrame(kObjectCues);
  DrawDefaultsLine();
  FillRows(kScreen, kAttrPlane, TextCell(2, 56), 1, 0x7C, 1);
  FillRows(kScreen, kAttrPlane, TextCell(2, 64), 1, 0x7C, 1);
  SetTextChar(kScreen, TextCell(2, 56), 0x1F);
  SetTextChar(kScreen, TextCell(2, 64), 0x1F);
  if (ListCursor.headerMode == 0 && any) {
    // List rows start at screen row 3, so cursor 12 with top 10 puts the entry box at row 5.
    DrawRowEntry(static_cast<u8>(ListCursor.cursor - ListCursor.top + 3));
  } else if (ListCursor.headerMode != 0) {
    DrawHeaderEntry();
  }
  if (TimeLearnActive != 0) {
    PutAt(0, 50, "LNtM");
    FillRows(kScreen, kAttrPlane, TextCell(0, 50), 1, 0xCF, 4);
  }
  DrawRowGuides(kScreen, TextCell(5, 0), 10, kTextColumns);
}

// Clears just the flag private to this screen; ListCursor is left as it is.
void ResetCueListScreen() { g_KeepPopupRow = false; }

}  // namespace zn
