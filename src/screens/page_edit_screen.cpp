// Screen 23, the page editor: what one stored page gives each master and the crossfaders,
// and its text. The masters are a grid of cells, 12 to a band, as the masters panel draws
// them; each master has a function field (a pop-up of the assignment kinds), a number field
// and, for cue lists and LEVEL/RATE masters, a second line. The crossfaders follow, one
// row each. Every change goes through the in-place edit; an assignment change also marks
// the current page modified, a text edit does not.
#include <algorithm>

#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/object_edit.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/engine_init.h"
#include "engine/masters.h"
#include "engine/used_channels.h"
#include "platform/bytes.h"
#include "screens/assignment_popups.h"
#include "screens/list_frame.h"
#include "screens/object_editors.h"
#include "screens/object_rows.h"
#include "screens/output_panels.h"
#include "screens/screen_services.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Edits one page record in place through a cursor that moves over a grid of fields. ListCursor is
// the shared state: its parameter is the page number, cursor the grid row, column the grid column,
// and headerMode tells whether the page text is being edited instead. Commit copies the entry
// under the cursor into four words, lets a helper change the copy, and stores it through
// WriteEntry when the helper accepts the input. Move and Click place the cursor roughly, and Clamp
// then fits it to the fields that the kind of the master really has. Drawing reads the record
// again and puts the entry field or pop-up over the finished cells.
constexpr u8 kScreen = kMainTextScreen;
// Two grid columns per master and 12 masters in a band: even columns are the function field, odd
// ones the number field.
constexpr i16 kGridColumns = 24;
constexpr i16 kCrossfaderColumns = 4;
constexpr u8 kTextColumn = 5;
// Stored as the last cue of a crossfader without an end. Tenths stops at 0xFFFE, so a typed number
// cannot turn into this mark.
constexpr u16 kOpenEnd = 0xFFFF;
// Must match the columns at which DrawCrossfader puts its four cues and the column limits in
// Click.
constexpr u8 kCrossfaderColumnAt[kCrossfaderColumns] = {1, 6, 12, 18};

// A page entry as its four words.
struct Entry {
  // A master keeps its assignment kind here. A crossfader entry uses the same layout differently:
  // kind and number are the cues under X1 and X2, first and second the ends of its cue range.
  u16 kind = 0;
  u16 number = 0;
  u16 first = 0;
  u16 second = 0;
};

u16 Page() { return ListCursor.parameter; }
u32 Record() { return FindPageRecord(Page()); }
u32 Masters() { return std::min<u32>(MasterCount(), kPageMasterEntries); }
// Whole bands count: 24 masters give 2 bands and so 4 grid rows, two for each band.
u32 Bands() { return Masters() / 12; }
u32 MasterRows() { return Bands() * 2; }
// At least one crossfader is assumed, so Rows() is never 0 and Clamp can use rows - 1 as the last
// row.
u32 Crossfaders() { return std::clamp<u32>(g_CrossfaderCount, 1, kPageCrossfaderEntries); }
u32 Rows() { return MasterRows() + Crossfaders(); }
bool OnMasterRow() { return ListCursor.cursor >= 0 && static_cast<u32>(ListCursor.cursor) < MasterRows(); }
// Zero-based master under the cursor, meaningful on a master row. Cursor 3 and column 5 give 1 *
// 12 + 2 = 14, shown as master 15.
u32 CursorMaster() {
  return static_cast<u32>(ListCursor.cursor / 2) * 12 + static_cast<u32>(ListCursor.column / 2);
}
// Bit 1 stands for crossfader X and bit 2 for Y, so the highest value allowed is 3 with two
// crossfaders and 1 with one.
u8 AllowedBits() { return Crossfaders() > 1 ? 3 : 1; }

// Returns 0 when the page has no record. ReadEntry turns that into an all-zero entry and
// WriteEntry into "nothing changed", so callers need no test of their own.
u32 EntryField(bool master, u32 n) {
  const u32 record = Record();
  if (record == 0) return 0;
  return record + (master ? PageMasterEntry(n) : PageCrossfaderEntry(n));
}
Entry ReadEntry(u32 field) {
  if (field == 0) return {};
  return {Load16(field), Load16(field + 2), Load16(field + 4), Load16(field + 6)};
}
Entry MasterEntry(u32 m) { return ReadEntry(EntryField(true, m)); }

// The entry stored through the in-place edit (show modified, the page update posted);
// false when it held those words already.
bool WriteEntry(u32 field, const Entry& e) {
  if (field == 0) return false;
  // The four words go out in the order in which ReadEntry loads them, as one edit, so a change of
  // several words counts as a single change.
  u8 bytes[kPageEntrySize];
  StoreLE16(bytes, e.kind);
  StoreLE16(bytes + 2, e.number);
  StoreLE16(bytes + 4, e.first);
  StoreLE16(bytes + 6, e.second);
  return EditObjectField(field, bytes, kPageEntrySize, kPageUpdateEvent);
}

// Groups take the even kinds and cues the odd ones. ChooseFunction relies on these sets to tell
// whether the stored number still fits a new kind.
bool IsGroupKind(u16 k) { return k == 2 || k == 4 || k == 6; }
bool IsCueKind(u16 k) { return k == 3 || k == 5 || k == 7; }
bool IsEffectKind(u16 k) { return k == 8 || k == 9; }
bool IsLevelRateKind(u16 k) { return k == 11 || k == 12; }
// Cue lists and LEVEL/RATE masters have a second line.
bool HasSecondLine(u16 k) { return k == kAssignCueList || IsLevelRateKind(k); }

// The first and last stored number of a table, 0 for an empty one.
u16 FirstNumber(u32 table) {
  return TableHandle(table) == 0 || TableCount(table) == 0 ? 0 : RecordKey(RecordAt(table, 0));
}
u16 LastNumber(u32 table) {
  if (TableHandle(table) == 0 || TableCount(table) == 0) return 0;
  return RecordKey(RecordAt(table, TableCount(table) - 1u));
}

// Fits the cursor to the grid and to the kind of its master.
void Clamp() {
  const i32 rows = static_cast<i32>(Rows());
  if (ListCursor.cursor < 0) ListCursor.cursor = 0;
  if (ListCursor.cursor >= rows) ListCursor.cursor = static_cast<i16>(rows - 1);
  if (ListCursor.column < 0) ListCursor.column = 0;
  if (!OnMasterRow()) {
    ListCursor.column = std::min<i16>(ListCursor.column, kCrossfaderColumns - 1);
  } else {
    ListCursor.column = std::min<i16>(ListCursor.column, kGridColumns - 1);
    // Read only after row and column are in range, because CursorMaster calculates with both. Both
    // lines of a master give the same master, so the kind stays right when the cursor moves up a
    // line below.
    const u16 kind = MasterEntry(CursorMaster()).kind;
    const bool secondLine = (ListCursor.cursor & 1) != 0;
    const bool numberColumn = (ListCursor.column & 1) != 0;
    if (secondLine && !HasSecondLine(kind)) ListCursor.cursor = static_cast<i16>(ListCursor.cursor - 1);
    // Clearing the lowest bit goes to the function field of the same master: column 7 becomes 6.
    if (kind == kAssignNone) ListCursor.column = static_cast<i16>(ListCursor.column & ~1);
    // The second line of a cue list has one field, its last cue, so both columns are folded into
    // one.
    if (secondLine && kind == kAssignCueList && numberColumn) {
      ListCursor.column = static_cast<i16>(ListCursor.column & ~1);
    }
  }
  KeepCursorShown(static_cast<u32>(rows));
  ListCursor.top = 0;  // the whole grid is always shown
}

void Refresh(u8 mode) {
  // The general list rules run first and Clamp after them, since it knows which grid fields exist.
  RefreshListCursor(mode, Rows());
  Clamp();
  const u32 record = Record();
  if (ListCursor.headerMode != 0 && record != 0) {
    // The stored text has a fixed length and may fill it completely. The extra zero byte keeps the
    // copy terminated.
    char text[kPageTextSize + 1] = {};
    for (u32 i = 0; i < kPageTextSize; ++i) text[i] = static_cast<char>(Load8(record + kPageTextField + i));
    OpenTextEntry(text, kTextColumn, 1, kPageTextSize);
  }
}

// The result 2 means refused; Commit stores a master's entry only on 1.
u8 Refuse(u16 message) {
  ShowMessage(message);
  return 2;
}

u16 Tenths(i32 value) { return static_cast<u16>(std::clamp<i32>(value, 0, 0xFFFE)); }

u8 CommitCrossfader(const ListEntry& e) {
  const u32 x = static_cast<u32>(ListCursor.cursor) - MasterRows();
  const u16 v = Tenths(e.value);
  const i16 column = ListCursor.column;
  // Zero is accepted without a stored cue in the last-cue field alone, where it means an open end.
  // The other fields must name a cue that exists.
  if (!(column == 1 && v == 0) && !CueExists(v)) return Refuse(kMsgNotStored);
  const u32 field = EntryField(false, x);
  Entry entry = ReadEntry(field);
  // The entry was read whole and one word is replaced, so the other three are written back
  // unchanged.
  switch (column) {
    case 0:
      entry.first = v;
      break;
    case 1:
      entry.second = v == 0 ? kOpenEnd : v;
      break;
    case 2:
      entry.kind = v;  // the cue under X1
      break;
    default:
      entry.number = v;  // the cue under X2
      break;
  }
  WriteEntry(field, entry);
  return 1;
}

// A new kind for the entry: the same kind of object keeps its number, else the table's first
// object; a table with nothing in it refuses with its message.
u8 ChooseFunction(Entry& entry, u16 k) {
  const u16 old = entry.kind;
  // With the same sort of object only the kind changes: group 5.0 stays in place from kind 2 to
  // kind 4. From kind 2 to kind 3 the number would name a group, so the first stored cue replaces
  // it and the other words are cleared.
  auto takeFirst = [&](bool same, u32 table, u16 emptyMessage) -> u8 {
    if (same) {
      entry.kind = k;
      return 1;
    }
    const u16 first = FirstNumber(table);
    if (first == 0) return Refuse(emptyMessage);
    entry = {k, first, 0, 0};
    return 1;
  };
  if (IsGroupKind(k)) return takeFirst(IsGroupKind(old), kGroupTableOffset, kMsgNoGroups);
  if (IsCueKind(k)) return takeFirst(IsCueKind(old), kCueTableOffset, kMsgNoCues);
  if (IsEffectKind(k)) return takeFirst(IsEffectKind(old), kEffectTableOffset, kMsgNoEffects);
  // A new cue list covers the whole cue table: number takes the first cue and first takes the last
  // one. With cues 1.0 to 20.0 stored that gives 10 and 200. Choosing it again keeps the range
  // already set.
  if (k == kAssignCueList) {
    if (old == kAssignCueList) return 1;
    const u16 first = FirstNumber(kCueTableOffset);
    if (first == 0) return Refuse(kMsgNoCues);
    entry = {k, first, LastNumber(kCueTableOffset), 0};
    return 1;
  }
  if (k == kAssignChannel) {
    // Channels are stored times ten, and the used list counts from 0: index 0 becomes 10, channel
    // 1. With no used channel the entry stays as it is.
    if (old != kAssignChannel && UsedChannelList.count != 0) {
      entry = {k, static_cast<u16>((UsedChannelList.index[0] + 1) * 10), 0, 0};
    }
    return 1;
  }
  // LEVEL and RATE share one layout, so changing between them keeps the crossfader bits and the
  // master range.
  if (IsLevelRateKind(old)) {
    entry.kind = k;
    return 1;
  }
  // A new LEVEL or RATE master starts with the widest reach: with two crossfaders and 24 masters
  // the words after the kind are 3, 1 and 24.
  entry = {k, AllowedBits(), 1, static_cast<u16>(Masters())};
  return 1;
}

// Input comes in tenths, but the stored form depends on the kind. Channel 7 arrives as 70 and is
// stored as 70, crossfader bits 3 arrive as 30 and are stored as 3, and group, cue and effect
// numbers stay in tenths.
u8 CommitNumber(Entry& entry, const ListEntry& e) {
  const u16 v = Tenths(e.value);
  const u16 k = entry.kind;
  if (k == kAssignChannel) {
    const u32 channel = v / 10u;
    if (e.code == 1 || IsUsedChannel(channel) == 0) return Refuse(kMsgInvalidChannel);
    entry.number = static_cast<u16>(channel * 10);
    return 1;
  }
  if (IsLevelRateKind(k)) {
    if (e.code == 1 || v / 10u > AllowedBits()) return Refuse(kMsgValueNotAllowed);
    entry.number = static_cast<u16>(v / 10);
    return 1;
  }
  if (IsGroupKind(k) && !GroupExists(v)) return Refuse(kMsgGroupNotStored);
  if ((IsCueKind(k) || k == kAssignCueList) && !CueExists(v)) return Refuse(kMsgNotStored);
  if (IsEffectKind(k) && EffectStepCount(v) == 0) return Refuse(kMsgEffectNotStored);
  entry.number = v;
  return 1;
}

u8 CommitSecondLine(Entry& entry, const ListEntry& e) {
  const u16 v = Tenths(e.value);
  if (entry.kind == kAssignCueList) {
    if (!CueExists(v)) return Refuse(kMsgNotStored);
    entry.first = v;
    return 1;
  }
  // What is left is a LEVEL or RATE master: the even column sets the first master of its range,
  // the odd one the last. Both are stored as plain numbers, 24 and not 240.
  if (e.code == 1 || v / 10u > Masters()) return Refuse(kMsgInvalidMaster);
  if ((ListCursor.column & 1) == 0) {
    entry.first = static_cast<u16>(v / 10);
  } else {
    entry.second = static_cast<u16>(v / 10);
  }
  return 1;
}

u8 Commit() {
  const ListEntry e = ReadListEntry();
  const u32 record = Record();
  if (record == 0) return 0;
  if (ListCursor.headerMode != 0) {
    // The text is the page's own: it does not make the loaded page "MODIFIED".
    return CommitListText(record + kPageTextField, kPageTextSize, kPageUpdateEvent);
  }
  if (e.code == 0) return 0;
  if (!OnMasterRow()) return CommitCrossfader(e);
  const u32 field = EntryField(true, CursorMaster());
  // The helpers work on this copy, so a refused input leaves the stored page untouched.
  Entry entry = ReadEntry(field);
  u8 result = 1;
  if ((ListCursor.cursor & 1) != 0) {
    result = CommitSecondLine(entry, e);
  } else if ((ListCursor.column & 1) != 0) {
    result = CommitNumber(entry, e);
  } else if (e.code == 1 || e.value < 0 || e.value / 10 >= kAssignmentChoices) {
    result = Refuse(kMsgValueNotAllowed);
  } else {
    // The value indexes the choice table, hence the range test before. It checks the sign
    // separately because -5 / 10 is 0 in C++ and would pick the first choice.
    result = ChooseFunction(entry, kAssignmentChoiceKinds[e.value / 10]);
  }
  if (result != 1) return result;
  // Retyping the stored value does not mark the page, because WriteEntry returns false when no
  // word differs.
  if (WriteEntry(field, entry)) MarkPageModified(Page());
  return 1;
}

void Move(u8 key, i32) {
  const i32 rows = static_cast<i32>(Rows());
  i32 row = ListCursor.cursor;
  i32 column = ListCursor.column;
  switch (key) {
    // Up may land on a second line that does not exist; Clamp then takes the cursor to the first
    // line of that master, which is where Up should end.
    case kKeyUp:
      row = row <= 0 ? rows - 1 : row - 1;
      break;
    case kKeyDown: {
      // From the text, Down returns to the grid at the place the cursor had before.
      if (ListCursor.headerMode != 0) {
        ListCursor.headerMode = 0;
        return;
      }
      row = row + 1 >= rows ? 0 : row + 1;
      // The second line of a master without one is passed over.
      const bool second = row < static_cast<i32>(MasterRows()) && (row & 1) != 0;
      // Down has to skip the missing line itself. Clamp would move row 1 back to row 0, and the
      // cursor could never get below that master.
      if (second && !HasSecondLine(MasterEntry(static_cast<u32>(row / 2) * 12 + static_cast<u32>(column / 2)).kind)) {
        row = row + 1 >= rows ? 0 : row + 1;
      }
      break;
    }
    case kKeyLeft:
      // On a crossfader row the wrap gives 23, which Clamp cuts to 3, the last field there.
      column = column <= 0 ? kGridColumns - 1 : column - 1;
      break;
    case kKeyRight: {
      if (!OnMasterRow()) {
        column = column + 1 >= kCrossfaderColumns ? 0 : column + 1;
        break;
      }
      column = column + 1 >= kGridColumns ? 0 : column + 1;
      // The same trap as with Down: Clamp would pull an odd column back to the function field, so
      // Right goes on to the next master. On an unassigned first master, column 0 leads to 2.
      const u16 kind = MasterEntry(static_cast<u32>(row / 2) * 12 + static_cast<u32>(column / 2)).kind;
      const bool skip = (column & 1) != 0 &&
                        (kind == kAssignNone || ((row & 1) != 0 && kind == kAssignCueList));
      if (skip) column = column + 1 >= kGridColumns ? 0 : column + 1;
      break;
    }
    default:
      return;
  }
  if (ListCursor.headerMode != 0) return;
  ListCursor.cursor = static_cast<i16>(row);
  ListCursor.column = static_cast<i16>(column);
}

void Click(u8 column, u8 row) {
  if (row == 1) {
    ListCursor.headerMode = 1;
    return;
  }
  if (row >= 2 && row <= 19) {
    ListCursor.headerMode = 0;
    // A band is four text rows: numbers, targets, function line, second line. Row 9 lies in band 1
    // with remainder 3 and gives grid row 3; the other three rows of a band give its first line.
    const u32 band = (row - 2u) / 4;
    u32 gridRow = 2 * band + ((row - 2u) % 4 == 3 ? 1 : 0);
    // Clicks below the last band count as its last line: with 24 masters, row 10 would give grid
    // row 4 and is cut to 3.
    gridRow = std::min<u32>(gridRow, MasterRows() - 1);
    u32 gridColumn = 0;
    if (column >= 4) {
      // Cells start at column 4 and are six wide; from the third character on, a click means the
      // number field. Column 18 gives cell 2 with remainder 2, so grid column 5.
      const u32 j = std::min<u32>((column - 4u) / 6, 11);
      gridColumn = 2 * j + ((column - 4u) % 6 >= 2 && (column - 4u) / 6 <= 11 ? 1 : 0);
    }
    ListCursor.cursor = static_cast<i16>(gridRow);
    ListCursor.column = static_cast<i16>(gridColumn);
  } else if (row >= 20 && row <= 23) {
    ListCursor.headerMode = 0;
    // A crossfader takes two text rows, title and values. A click on a crossfader that is not
    // there gives a row past the end, which Clamp brings back.
    ListCursor.cursor = static_cast<i16>(MasterRows() + (row - 20u) / 2);
    ListCursor.column = static_cast<i16>(column < 6 ? 0 : column < 12 ? 1 : column < 18 ? 2 : 3);
  }
}

const CursorListRoutines kRoutines = {kObjectPages, Commit,  Refresh, kGridColumns, nullptr, Move,
                                      nullptr,      1,       nullptr, nullptr,      Rows,    Click};

void DeleteEntryKey(u8 value) {
  if (ScreenDeleteKey(value) == 0 || ListCursor.headerMode != 0 || !OnMasterRow()) return;
  // An all-zero entry clears the assignment. An entry that is already empty leaves the page
  // unmarked.
  if (WriteEntry(EntryField(true, CursorMaster()), Entry{})) MarkPageModified(Page());
  // The cursor may stand on a number or second line that has just vanished with the assignment.
  Refresh(0);
  PostListRedraw();
}

void ExitPageKey(u8 value) {
  if (!Pressed(value)) return;
  if (!ExitToContentsView(kPageContentsViewScreen, kPageTableOffset, Page())) BackKey(value);
  PostListRedraw();
}

u32 CellAt(u32 row, u32 j) { return TextCell(row, 4 + 6 * j); }

void DrawMaster(u32 m) {
  const u32 b = m / 12;
  const u32 j = m % 12;
  const u32 top = 2 + 4 * b;
  char text[kFieldTextSize] = {};
  FormatConsole(text, sizeof text, "%02u", m + 1);
  PutText(kScreen, CellAt(top, j), text);
  const u32 field = EntryField(true, m);
  // The master's number above is drawn even when the page has no record.
  if (field == 0) return;
  u8 bytes[kPageEntrySize];
  for (u32 i = 0; i < kPageEntrySize; ++i) bytes[i] = Load8(field + i);
  char target[8] = {};
  if (PageEntryTargetText(bytes, target) != 0) PutTextFieldN(kScreen, CellAt(top + 1, j), target, 5, 5);
  const Entry e = ReadEntry(field);
  const u32 cell = CellAt(top + 2, j);
  if (e.kind >= 1 && e.kind <= 7) {
    DrawAssignLabel(kScreen, cell, static_cast<u8>(e.kind), e.number);
  } else if (IsEffectKind(e.kind)) {
    DrawEffectLabel(kScreen, cell, static_cast<u8>(e.kind), e.number);
  } else if (e.kind == kAssignCueList) {
    DrawCueListLabel(kScreen, cell, e.number, e.first);
  } else if (IsLevelRateKind(e.kind)) {
    DrawLevelRateLabel(kScreen, cell, static_cast<u8>(e.first), static_cast<u8>(e.kind),
                       static_cast<u8>(e.number), static_cast<u8>(e.second));
  }
}

void PutCue(u32 row, u32 column, u16 cue) {
  char text[kFieldTextSize] = {};
  FormatTenths(text, sizeof text, cue, true);
  PutTextField(kScreen, TextCell(row, column), text, 4);
}

void DrawCrossfader(u32 x) {
  const u32 row = 20 + 2 * x;
  FillRows(kScreen, kAttrPlane, TextCell(row, 0), 1, 0x7F, kTextColumns);
  char title[40] = {};
  const char letter = static_cast<char>('X' + x);
  FormatConsole(title, sizeof title, "%c-Cues      %c1    %c2    Text", letter, letter, letter);
  PutText(kScreen, TextCell(row, 0), title);
  const u32 field = EntryField(false, x);
  const Entry e = ReadEntry(field);
  // A first cue of 0 stays blank, while the dash is always drawn, so an open range reads as a cue
  // followed by a dash.
  if (e.first != 0) PutCue(row + 1, 1, e.first);
  PutText(kScreen, TextCell(row + 1, 5), "-");
  if (e.second != kOpenEnd) PutCue(row + 1, 6, e.second);
  // The cues under X1 and X2 appear together as soon as one is set, so a zero beside a stored cue
  // is shown as a number.
  if (e.kind != 0 || e.number != 0) {
    PutCue(row + 1, 12, e.kind);
    PutCue(row + 1, 18, e.number);
  }
  u8 bytes[kPageEntrySize];
  for (u32 i = 0; i < kPageEntrySize; ++i) bytes[i] = Load8(field + i);
  char text[24] = {};
  if (CueListEntryText(bytes, text) != 0) PutTextFieldN(kScreen, TextCell(row + 1, 24), text, 20, 20);
}

void DrawEntryField() {
  if (!OnMasterRow()) {
    const u32 x = static_cast<u32>(ListCursor.cursor) - MasterRows();
    return DrawNumberEntry(kCrossfaderColumnAt[ListCursor.column & 3], static_cast<u8>(21 + 2 * x), 4);
  }
  const u32 m = CursorMaster();
  const u16 kind = MasterEntry(m).kind;
  // The positions repeat those of DrawMaster: function line at top + 2, second line one below.
  // Both places have to change together.
  const u8 row = static_cast<u8>(4 + 4 * (m / 12) + (ListCursor.cursor & 1));
  const u8 cell = static_cast<u8>(4 + 6 * (m % 12));
  if ((ListCursor.cursor & 1) != 0) {
    if (kind == kAssignCueList) return DrawNumberEntry(static_cast<u8>(cell + 1), row, 4);
    return DrawNumberEntry(static_cast<u8>(cell + ((ListCursor.column & 1) != 0 ? 3 : 0)), row, 2);
  }
  if ((ListCursor.column & 1) == 0) {
    return DrawAssignmentFunctionPopup(cell, row);
  }
  if (IsLevelRateKind(kind)) {
    return DrawAssignmentBitsPopup(static_cast<u8>(cell + 3), row);
  }
  if (IsCueKind(kind) || kind == kAssignCueList) return DrawNumberEntry(static_cast<u8>(cell + 1), row, 4);
  DrawNumberEntry(static_cast<u8>(cell + 2), row, 3);
}

}  // namespace

void InitPageEditScreen(i16 parameter) {
  InstallObjectEditor(&kRoutines, parameter);
  // Set after InstallObjectEditor, so that these two handlers are the ones that stay in the table.
  KeyHandlerTable[kKeyExit] = ExitPageKey;
  KeyHandlerTable[kKeyDelete] = DeleteEntryKey;
  // The LOAD key loads what the editor shows.
  if (parameter != kReactivateScreen) EditedPageNumber = static_cast<u16>(parameter);
  Refresh(0);
}

void DrawPageEditScreen() {
  const u32 record = Record();
  if (!BeginObjectEditorDraw(record != 0, Clamp)) return;
  DrawPageHeader(0);
  DrawPageRow(1, record);
  for (u32 b = 0; b < Bands(); ++b) {
    FillRows(kScreen, kAttrPlane, TextCell(2 + 4 * b, 0), 2, 0x7F, kTextColumns);
  }
  for (u32 m = 0; m < Masters(); ++m) DrawMaster(m);
  for (u32 x = 0; x < Crossfaders(); ++x) DrawCrossfader(x);
  if (ListCursor.headerMode != 0) {
    if (TextEntryLine.active != 0) DrawTextEntryLine();
    return;
  }
  // Drawn last, because its pop-up lies over the cells of neighbouring masters.
  DrawEntryField();
}

}  // namespace zn
