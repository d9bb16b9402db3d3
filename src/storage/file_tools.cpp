/*
 * Runs a two-pane file manager and the small menu that leads to it. A reread lists both panes'
 * folders and merges them into one sorted row table, where a name found on both sides shares a
 * row; cursor, commands and drawing work on those rows. Keys and clicks lead to the same command
 * functions, which open a box with its own event loop and then act through the disk calls. A
 * cursor of -1 stands on the folder line above the rows. Panes hold indexes into the disk list, so
 * that list must be ready before the first reread.
 */
#include "storage/file_tools.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/events.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "platform/window_link.h"
#include "storage/drives.h"
#include "storage/folder_walks.h"
#include "storage/remote_disk.h"
#include "storage/storage_services.h"
#include "ui/beeper.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/popup_items.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

FileToolsState g_FileTools;

namespace {

constexpr u8 kSeparatorColumn = 38;
constexpr u8 kSeparatorWidth = 4;
constexpr u8 kRightColumn = 42;
constexpr u8 kSizeColumn = 13;
constexpr u8 kPaneWidth = 38;
constexpr u8 kFirstListRow = 4;
constexpr u8 kLastListRow = 34;
constexpr u8 kListRows = kLastListRow - kFirstListRow + 1;  // 31
constexpr u8 kCommandRow = 35;
constexpr u8 kBandAttr = 0x7F;
constexpr u8 kCursorAttr = 0xE0;
constexpr u8 kCommandAttr = 0x2F;
constexpr u8 kDisabledAttr = 0x27;
constexpr u8 kBoxAttr = 0x4F;
constexpr u8 kBoxSelectedAttr = 0xCF;
constexpr u8 kBoxRows = 5;
constexpr u8 kNameEntryOffset = 20;
constexpr u8 kNameEntryWidth = 12;
constexpr const char* kCommandLine =
    "ChangeDisk[0]    NewFolder[1]    Rename[2]    Compare[3]    Copy[4]    Delete[5]";
constexpr const char* kKeysContinueCancel = "[ENTER] continue, [EXIT] cancel";
constexpr const char* kKeysContinue = "[ENTER] continue";
// These cells are counted from the start of the key line: "[ENTER]" covers cells 0 to 6 and
// "[EXIT]" 18 to 23. They must change together with the text of kKeysContinueCancel.
constexpr u8 kEnterCells = 7;
constexpr u8 kExitFirstCell = 18;
constexpr u8 kExitEndCell = 24;

// The command line's parts: their columns for drawing dim and for the mouse.
struct CommandArea {
  u8 first;
  u8 end;  // exclusive, drawing
  u8 clickFirst;
  u8 clickEnd;  // exclusive
};
// Indexed by command number, in the order of kCommandLine. The click ranges join without gaps over
// all 80 columns, so a click on column 30, between two labels, still means NewFolder.
constexpr CommandArea kCommandAreas[6] = {
    {0, 13, 0, 17}, {17, 29, 17, 33}, {33, 42, 33, 45},
    {46, 56, 45, 58}, {60, 67, 58, 68}, {71, 80, 68, 80},
};

FileToolsState& S() { return g_FileTools; }
FilePane& Active() { return S().panes[S().active]; }
FilePane& Other() { return S().panes[S().active ^ 1]; }
// The pane's index must lie within the current disk list.
const DiskEntry& DiskOf(const FilePane& pane) { return g_DiskList.entries[pane.disk]; }
u8 Bit(u8 pane) { return pane == 0 ? kInLeftPane : kInRightPane; }
u8 PaneColumn(u8 pane) { return pane == 0 ? 0 : kRightColumn; }

// False on the folder line (cursor -1) and for a cursor past the last row. CursorRow indexes
// without a test, so callers check this first.
bool OnRow() { return S().cursor >= 0 && S().cursor < static_cast<i16>(S().rowCount); }
const FileRow& CursorRow() { return S().rows[S().cursor]; }
bool CursorInActive() { return OnRow() && (CursorRow().presence & Bit(S().active)) != 0; }
// Presence is a mask of the two pane bits; only both together equal the sum tested here.
bool CursorInBoth() {
  return OnRow() && CursorRow().presence == (kInLeftPane | kInRightPane);
}

void PostFullRedraw() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll); }

// Digit, colon and folder, where the folder begins with ".": digit 3 and folder ".\SHOWS" give
// "3:.\SHOWS".
std::string PaneFolderPath(const FilePane& pane) {
  std::string path(1, DiskOf(pane).digit);
  path += ':';
  path += pane.folder;
  return path;
}

// Local disk 1 is the one that gets tested, and each test there resets the drive and reads its
// first sector. A remote disk with the same digit is not probed.
bool FloppyMissing(const FilePane& pane) {
  const DiskEntry& d = DiskOf(pane);
  return d.remote == 0 && d.digit == '1' && !IsFloppyPresent();
}

// ---- Listing ----

void ReadPane(u8 pane, std::vector<PaneEntry>& entries) {
  entries.clear();
  const FilePane& p = S().panes[pane];
  // A missing floppy or a path that cannot be joined leaves the pane empty instead of failing the
  // reread.
  if (FloppyMissing(p)) return;
  const std::string folder = PaneFolderPath(p);
  const std::string pattern = JoinPath(folder, "*.*");
  if (pattern.empty()) return;
  const DiskEntry& d = DiskOf(p);
  // The first pass collects folders, the second files, and both add to the same list.
  for (int pass = 0; pass < 2; ++pass) {
    const bool folders = pass == 0;
    DiskFindData data;
    int result = FindFirstDiskFile(d, pattern, folders ? kAttrFolder : 0, data);
    // The limit covers both passes together: folders take their places first, and entries beyond
    // it are not listed.
    while (result == 0 && entries.size() < kMaxPaneEntries) {
      // Names starting with a dot are skipped, among them "." and "..". The folder pass also drops
      // entries whose attributes are anything but exactly kAttrFolder.
      if (data.Name()[0] != '.' && (!folders || data.Attributes() == kAttrFolder)) {
        PaneEntry e;
        std::snprintf(e.name, sizeof e.name, "%s", data.Name());
        e.folder = folders ? 1 : 0;
        e.size = data.Size();
        e.date = data.Date();
        e.time = data.Time();
        entries.push_back(e);
      }
      StepWaitDots();
      result = FindNextDiskFile(d, data);
    }
    // Runs after each pass, also when the entry limit ended the search early.
    CloseDiskFind(d, data);
  }
}


// The numbers are sort ranks, compared in RowBefore.
int CharacterKind(char c) {
  if (c >= '0' && c <= '9') return 1;
  if (c >= 'A' && c <= 'Z') return 2;
  if (c >= 'a' && c <= 'z') return 3;
  return 0;
}

// Folders first; then names character by character: other characters, digits, capitals,
// small letters, letters of one kind without case; a prefix first.
bool RowBefore(const FileRow& a, const FileRow& b) {
  // A folder has kind 1 and a file 0, so the greater kind goes first.
  if (a.kind != b.kind) return a.kind > b.kind;
  const char* x = a.name;
  const char* y = b.name;
  for (; *x != 0 && *y != 0; ++x, ++y) {
    const int kx = CharacterKind(*x);
    const int ky = CharacterKind(*y);
    // The rank decides before the character does: "A1" comes before "AB", because a digit ranks 1
    // and a capital 2.
    if (kx != ky) return kx < ky;
    const char ux = UpperAscii(*x);
    const char uy = UpperAscii(*y);
    if (ux != uy) return static_cast<u8>(ux) < static_cast<u8>(uy);
  }
  // "SHOW" comes before "SHOW1". Equal names give false in both directions, as a sort order must.
  return *x == 0 && *y != 0;
}

void SetRowSide(FileRow& row, u8 pane, const PaneEntry& e) {
  row.presence |= Bit(pane);
  row.size[pane] = e.size;
  row.date[pane] = e.date;
  row.time[pane] = e.time;
}

// The left pane's entries become rows first; each right entry then joins the left row of the same
// name and kind or gets a row of its own. When nothing matches, the table needs room for the
// entries of both panes, 2 * kMaxPaneEntries at most.
void MergePanes(const std::vector<PaneEntry> (&entries)[2]) {
  FileToolsState& s = S();
  s.rowCount = 0;
  for (u8 pane = 0; pane < 2; ++pane) {
    s.counts[pane] = static_cast<u16>(entries[pane].size());
    // Fixed before the pane's entries are added, so a right entry is compared with left rows and
    // not with other right entries.
    const u16 leftRows = s.rowCount;
    for (const PaneEntry& e : entries[pane]) {
      FileRow* match = nullptr;
      for (u16 i = 0; pane == 1 && i < leftRows && match == nullptr; ++i) {
        // A file and a folder of the same name stay two rows, since the commands treat the kinds
        // differently.
        if (s.rows[i].kind == e.folder && SameNameIgnoringCase(s.rows[i].name, e.name)) {
          match = &s.rows[i];
        }
      }
      if (match == nullptr) {
        match = &s.rows[s.rowCount++];
        *match = FileRow{};
        // The name is set once, when the row is made. If the two sides differ in case, the left
        // spelling stays and is used in paths for both.
        std::memcpy(match->name, e.name, kShortNameSize);
        match->kind = e.folder;
      }
      SetRowSide(*match, pane, e);
    }
  }
  std::vector<FileRow> sorted(s.rows, s.rows + s.rowCount);
  std::stable_sort(sorted.begin(), sorted.end(), RowBefore);
  std::copy(sorted.begin(), sorted.end(), s.rows);
}

// ---- Canonical places, for copying into itself ----

// Where a path lies: a local disk's path by its real place on this machine, a remote one
// by console, digit and its components in upper case. The separator follows.
std::string CanonicalPlace(const DiskEntry& disk, const std::string& path, char& separator) {
  // For example, "1:.\shows\a.shw" becomes "R", the node in hex, then "1:\SHOWS\A.SHW". Upper case
  // makes spellings that differ only in case compare equal.
  if (disk.remote != 0) {
    separator = '\\';
    std::string place = "R";
    for (u8 b : disk.node) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", b);
      place += hex;
    }
    place += path.substr(0, 2);
    // Skips the digit and the colon, which were added above.
    std::size_t begin = 2;
    while (begin <= path.size()) {
      std::size_t end = path.find('\\', begin);
      if (end == std::string::npos) end = path.size();
      std::string part = path.substr(begin, end - begin);
      // Empty parts and "." name no folder of their own, so "1:.\X" and "1:\X" give the same
      // place.
      if (!part.empty() && part != ".") {
        place += '\\';
        for (char c : part) place += UpperAscii(c);
      }
      begin = end + 1;
    }
    return place;
  }
  separator = '/';
  std::string host;
  if (!MapDiskPath(path, false, false, host)) return {};
  char real[PATH_MAX];
  // realpath resolves links and dots, so two disks whose folders lead to the same real folder are
  // recognised as one place.
  if (realpath(host.c_str(), real) != nullptr) return real;
  // Not there yet: its folder's real place and its name.
  const std::size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return {};
  // A copy target usually does not exist yet, and realpath fails on it. Only the last name may be
  // missing: if the parent cannot be resolved either, the result is empty and the caller refuses
  // the copy.
  const std::string parent = host.substr(0, slash);
  if (realpath(parent.c_str(), real) == nullptr) return {};
  return std::string(real) + host.substr(slash);
}

bool TargetInsideSource(const std::string& source, const std::string& target) {
  const DiskEntry& from = DiskOf(Active());
  const DiskEntry& to = DiskOf(Other());
  // A local place and a remote one, or places on two different consoles, are taken as separate
  // without comparing paths.
  if ((from.remote != 0) != (to.remote != 0)) return false;
  if (from.remote != 0 && (std::memcmp(from.node, to.node, kIpxNodeSize) != 0)) return false;
  char sep = 0;
  const std::string a = CanonicalPlace(from, source, sep);
  const std::string b = CanonicalPlace(to, target, sep);
  // A place that cannot be told is refused rather than risked.
  if (a.empty() || b.empty()) return true;
  // Equal places catch a copy onto itself. For a longer target the separator must follow the
  // prefix: "/d/SHOW/A" lies inside "/d/SHOW", while "/d/SHOW2" has a '2' there and does not.
  return a == b || (b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == sep);
}

// Empty on the folder line, so callers test for an empty path before using it.
std::string SourcePath() { return OnRow() ? JoinPath(PaneFolderPath(Active()), CursorRow().name) : ""; }
std::string TargetPath() { return OnRow() ? JoinPath(PaneFolderPath(Other()), CursorRow().name) : ""; }

// ---- Drawing ----

void DrawDate(u32 cell, u32 size, u16 date, u16 time) {
  // Unpacks the DOS formats. The date holds the day in its low five bits, the month in the next
  // four and the years since 1980 above. The time holds hours from bit 11 and minutes from bit 5:
  // 0x6E80 prints 13:52.
  char text[40];
  std::snprintf(text, sizeof text, "%-8u %02u-%02u-%04u %02u:%02u", size, date & 31u,
                (date >> 5) & 15u, (date >> 9) + 1980u, time >> 11, (time >> 5) & 63u);
  PutText(kMainTextScreen, cell, text);
}

void DrawRow(u8 screenRow, i16 index) {
  FileToolsState& s = S();
  // Index -1 is the folder line, which shows each pane's folder in place of an entry.
  if (index < 0) {
    for (u8 pane = 0; pane < 2; ++pane) {
      PutTextField(kMainTextScreen, TextCell(screenRow, PaneColumn(pane)), s.panes[pane].folder,
                   kPaneWidth);
    }
    return;
  }
  const FileRow& row = s.rows[index];
  for (u8 pane = 0; pane < 2; ++pane) {
    // A name missing on one side leaves that half of the line as it is, so equal names face each
    // other.
    if ((row.presence & Bit(pane)) == 0) continue;
    PutText(kMainTextScreen, TextCell(screenRow, PaneColumn(pane)), row.name);
    if (row.kind == 0) {
      DrawDate(TextCell(screenRow, PaneColumn(pane) + kSizeColumn), row.size[pane], row.date[pane],
               row.time[pane]);
    }
  }
  // The mark fills the whole separator: '=' or 'x' after a compare.
  FillRows(kMainTextScreen, kCharPlane, TextCell(screenRow, kSeparatorColumn), 1,
           static_cast<u8>(row.mark), kSeparatorWidth);
}

// Keeps top between cursor - 30 and cursor, so the cursor is on one of the 31 list lines. With
// cursor 40 and top 5 the distance is 35, and top becomes 10. A cursor past the rows falls back to
// the folder line, and top follows it to -1.
void KeepCursorShown() {
  FileToolsState& s = S();
  if (s.cursor >= static_cast<i16>(s.rowCount)) s.cursor = -1;
  if (s.top > s.cursor) s.top = s.cursor;
  if (s.cursor - s.top > kListRows - 1) s.top = static_cast<i16>(s.cursor - (kListRows - 1));
}

bool CommandDisabled(u8 command) {
  switch (command) {
    case 2:
    case 5:
      return !CursorInActive();
    case 3:
      // On the folder line Compare stays enabled, because there it compares all rows that exist on
      // both sides.
      return S().cursor >= 0 && !CursorInBoth();
    case 4:
      return !CopyAllowed();
    default:
      return false;
  }
}

void DrawCommandLine() {
  const u32 cell = TextCell(kCommandRow, 0);
  // While another holder has the disk lock the whole line is dim, and the commands are not tested
  // one by one.
  const bool locked = DiskLockHeldByOther();
  FillRows(kMainTextScreen, kCharPlane, cell, 1, ' ', kTextColumns);
  FillRows(kMainTextScreen, kAttrPlane, cell, 1, locked ? kDisabledAttr : kCommandAttr,
           kTextColumns);
  PutText(kMainTextScreen, cell, kCommandLine);
  for (u8 c = 0; c < 6 && !locked; ++c) {
    const CommandArea& a = kCommandAreas[c];
    if (CommandDisabled(c)) {
      FillRows(kMainTextScreen, kAttrPlane, TextCell(kCommandRow, a.first), 1, kDisabledAttr,
               a.end - a.first);
    }
  }
}

// ---- Boxes ----

u8 BoxColumn() { return PaneColumn(S().active); }
// Puts the five-line box below the cursor line while it fits. With 25 lines above the cursor it
// covers rows 30 to 34, the end of the list; with 26 the cursor is on row 30 and the box moves up
// to rows 25 to 29.
u8 BoxRow() {
  const int shown = S().cursor - S().top;
  return static_cast<u8>(kFirstListRow + shown + (shown >= 26 ? -5 : 1));
}

// The text goes on the box's second line and the keys on its fourth. The callers' click tests use
// row + 3 for the key line and must follow any change here.
void DrawBox(const char* text, const char* keys) {
  const u32 cell = TextCell(BoxRow(), BoxColumn());
  FillRows(kMainTextScreen, kCharPlane, cell, kBoxRows, ' ', kPaneWidth);
  FillRows(kMainTextScreen, kAttrPlane, cell, kBoxRows, kBoxAttr, kPaneWidth);
  PutText(kMainTextScreen, cell + kTextColumns, text);
  PutText(kMainTextScreen, cell + 3 * kTextColumns, keys);
  RepaintMonitor();
}

// The answer of a box's own event loop.
enum class BoxAnswer : u8 { kNone, kEnter, kExit };

bool IsKeyEvent(const Event& e) { return (e.code & kEventClassMask) == kKeyEventBase; }

// Takes events until `answer` gives one: console keys go to it (others are dropped),
// a left click to `click`, the full redraw is held back and the rest is dispatched.
template <typename KeyAnswer, typename ClickAnswer, typename Drawn>
BoxAnswer RunBox(KeyAnswer key, ClickAnswer click, Drawn redraw) {
  // The hooks are detached so that a click dispatched below cannot reach the list or a popup
  // behind the box. Both are put back on the way out, whichever answer ended the loop.
  const HookRoutine mouse = g_ScreenHooks.MouseHook;
  const HookRoutine popup = g_ScreenHooks.PopupMouseHook;
  g_ScreenHooks.MouseHook = nullptr;
  g_ScreenHooks.PopupMouseHook = nullptr;
  ++ModalDepth;
  BoxAnswer answer = BoxAnswer::kNone;
  while (answer == BoxAnswer::kNone) {
    Event e;
    if (!TakeModalEvent(e)) continue;
    if (IsKeyEvent(e)) {
      // A value of 0 is a release and is dropped, so a key acts once, on its press.
      if (e.value != 0) answer = key(EventIndex(e.code));
    } else if (e.code != kRedrawEvent) {
      // The button is read before and after the dispatch, and only a change from up to down counts
      // as a click. Holding it down does not answer the box again.
      const bool wasDown = (g_Mouse.buttons & 1) != 0;
      DispatchEvent(e);
      if (e.code == kMouseButtonEvent && !wasDown && (g_Mouse.buttons & 1) != 0) {
        answer = click(g_Mouse.column, g_Mouse.row);
      }
    }
    // Repainting follows each event taken while the box is still open; it is skipped once there is
    // an answer.
    if (answer == BoxAnswer::kNone) redraw();
  }
  --ModalDepth;
  g_ScreenHooks.MouseHook = mouse;
  g_ScreenHooks.PopupMouseHook = popup;
  // Makes up for the redraws held back in the loop and removes the box from the screen.
  PostFullRedraw();
  return answer;
}

// A click on "[ENTER]" or "[EXIT]" of a key line at (row, column).
BoxAnswer KeyLineClick(u8 column, u8 row, u8 lineRow, u8 lineColumn, bool exitToo) {
  // The column test must come before the subtraction, which would wrap in a u8. With the line at
  // column 42, a click on column 61 is cell 19 and means EXIT.
  if (row != lineRow || column < lineColumn) return BoxAnswer::kNone;
  const u8 cell = static_cast<u8>(column - lineColumn);
  if (cell < kEnterCells) return BoxAnswer::kEnter;
  if (exitToo && cell >= kExitFirstCell && cell < kExitEndCell) return BoxAnswer::kExit;
  return BoxAnswer::kNone;
}

// The box has no EXIT: only ENTER or a click on "[ENTER]" closes it.
void InfoBox(const char* text) {
  DrawBox(text, kKeysContinue);
  const u8 row = BoxRow();
  const u8 column = BoxColumn();
  RunBox([](u8 k) { return k == kKeyEnter ? BoxAnswer::kEnter : BoxAnswer::kNone; },
         [&](u8 c, u8 r) { return KeyLineClick(c, r, static_cast<u8>(row + 3), column, false); },
         [] {});
}

bool ConfirmBox(const char* text) {
  DrawBox(text, kKeysContinueCancel);
  const u8 row = BoxRow();
  const u8 column = BoxColumn();
  const BoxAnswer a = RunBox(
      [](u8 k) {
        return k == kKeyEnter ? BoxAnswer::kEnter : k == kKeyExit ? BoxAnswer::kExit : BoxAnswer::kNone;
      },
      [&](u8 c, u8 r) { return KeyLineClick(c, r, static_cast<u8>(row + 3), column, true); }, [] {});
  return a == BoxAnswer::kEnter;
}

// The edited name: characters typed on the PC keyboard, C deletes the one before the
// cursor, DELETE clears it; ENTER gives it cleaned to an 8.3 name (empty: nothing).
std::string NameEntryBox(const char* title, const char* start) {
  DrawBox(title, kKeysContinueCancel);
  const u8 row = BoxRow();
  const u8 column = BoxColumn();
  OpenTextEntry(start, static_cast<u8>(column + kNameEntryOffset), static_cast<u8>(row + 1),
                kNameEntryWidth);
  DrawTextEntryLine();
  RepaintMonitor();
  auto key = [](u8 k) {
    TextEntryLineRecord& t = TextEntryLine;
    if (k == kKeyEnter) return BoxAnswer::kEnter;
    if (k == kKeyExit) return BoxAnswer::kExit;
    if (k == kKeyC) {
      if (t.cursor == 0) {
        StartBeeps(1);
      } else {
        // Closes the gap to the left and blanks the last cell, keeping the length fixed: "ABCD"
        // with the cursor at 2 becomes "ACD " with the cursor at 1.
        std::memmove(t.edited + t.cursor - 1, t.edited + t.cursor, t.length - t.cursor);
        t.edited[t.length - 1] = ' ';
        --t.cursor;
      }
    } else if (k == kKeyDelete) {
      std::memset(t.edited, ' ', t.length);
      t.cursor = 0;
    }
    return BoxAnswer::kNone;
  };
  const BoxAnswer a = RunBox(
      key, [&](u8 c, u8 r) { return KeyLineClick(c, r, static_cast<u8>(row + 3), column, true); },
      [] {
        DrawTextEntryLine();
        RepaintMonitor();
      });
  // Runs for EXIT as well, so the entry is closed on both paths. The text is copied out before the
  // entry is marked inactive.
  TrimTextEntry();
  char name[kTextEntryCapacity];
  std::snprintf(name, sizeof name, "%s", TextEntryLine.edited);
  TextEntryLine.active = 0;
  if (a != BoxAnswer::kEnter) return {};
  // Cleaning may leave nothing of the name; callers treat an empty result like a cancel.
  SanitizeFileName(name);
  return name;
}

// ---- Commands ----

void AfterReread() {
  // Row indexes from before a reread may mean other entries now, so the cursor returns to the
  // folder line.
  S().cursor = -1;
  S().top = -1;
}

// Looks among the rows present in the active pane. Without a match the cursor stays where it is.
void SelectRow(const char* name, u8 kind) {
  for (u16 i = 0; i < S().rowCount; ++i) {
    const FileRow& r = S().rows[i];
    if (r.kind == kind && (r.presence & Bit(S().active)) != 0 && SameNameIgnoringCase(r.name, name)) {
      S().cursor = static_cast<i16>(i);
      KeepCursorShown();
      return;
    }
  }
}

void Reread() {
  ReadDirectoryPane();
  AfterReread();
  PostFullRedraw();
}

void DrawChangeDiskBox(u8 selected) {
  const u8 column = BoxColumn();
  const u32 header = TextCell(kFirstListRow, column);
  FillRows(kMainTextScreen, kCharPlane, header, 3, ' ', kPaneWidth);
  FillRows(kMainTextScreen, kAttrPlane, header, 3, kBoxAttr, kPaneWidth);
  PutText(kMainTextScreen, TextCell(kFirstListRow + 1, column + 1), "ChangeDisk");
  const u8 first = kFirstListRow + 3;
  for (u8 i = 0; i < g_DiskList.count; ++i) {
    const u32 cell = TextCell(first + i, column);
    PutTextField(kMainTextScreen, cell, g_DiskList.entries[i].name, kPaneWidth);
    FillRows(kMainTextScreen, kAttrPlane, cell, 1, i == selected ? kBoxSelectedAttr : kBoxAttr,
             kPaneWidth);
  }
  // The list begins on row 7, so with four disks they take rows 7 to 10 and the key text stands on
  // row 12. ChangeDisk computes the same rows for its clicks.
  const u32 keys = TextCell(first + g_DiskList.count, column);
  FillRows(kMainTextScreen, kCharPlane, keys, 3, ' ', kPaneWidth);
  FillRows(kMainTextScreen, kAttrPlane, keys, 3, kBoxAttr, kPaneWidth);
  PutText(kMainTextScreen, keys + kTextColumns, kKeysContinueCancel);
  RepaintMonitor();
}

void ChangeDisk() {
  ListDisks();
  // The fresh list may be shorter than the old one; an index beyond it starts at the first disk.
  u8 selected = Active().disk < g_DiskList.count ? Active().disk : 0;
  DrawChangeDiskBox(selected);
  const u8 column = BoxColumn();
  const u8 first = kFirstListRow + 3;
  const u8 keyRow = static_cast<u8>(first + g_DiskList.count + 1);
  const BoxAnswer a = RunBox(
      [&](u8 k) {
        const u8 n = g_DiskList.count;
        // Adding n - 1 instead of subtracting 1 avoids a negative remainder: from 0 with four
        // disks, Up goes to 3.
        if (k == kKeyUp) selected = static_cast<u8>((selected + n - 1) % n);
        if (k == kKeyDown) selected = static_cast<u8>((selected + 1) % n);
        return k == kKeyEnter ? BoxAnswer::kEnter : k == kKeyExit ? BoxAnswer::kExit : BoxAnswer::kNone;
      },
      [&](u8 c, u8 r) {
        if (c >= column && c < column + kPaneWidth && r >= first && r < first + g_DiskList.count) {
          const u8 picked = static_cast<u8>(r - first);
          // The first click on a line selects it, and a click on the selected line confirms.
          if (picked == selected) return BoxAnswer::kEnter;
          selected = picked;
          return BoxAnswer::kNone;
        }
        return KeyLineClick(c, r, keyRow, column, true);
      },
      [&] { DrawChangeDiskBox(selected); });
  if (a != BoxAnswer::kEnter) return;
  Active().disk = selected;
  // The old folder belongs to the old disk, so the new one opens at its top.
  std::snprintf(Active().folder, kPaneFolderSize, ".");
  Reread();
}

void NewFolder() {
  const std::string name = NameEntryBox("NewFolder", "");
  if (name.empty()) return;
  const std::string path = JoinPath(PaneFolderPath(Active()), name.c_str());
  if (path.empty() || MakeDiskFolder(DiskOf(Active()), path) != 0) {
    InfoBox("NewFolder Error");
    return;
  }
  // The reread puts the cursor on the folder line, so the new folder can be selected only
  // afterwards.
  Reread();
  SelectRow(name.c_str(), 1);
}

void RenameEntry() {
  if (!CursorInActive()) return;
  const FileRow row = CursorRow();
  const std::string name = NameEntryBox("Rename", row.name);
  if (name.empty()) return;
  const std::string from = SourcePath();
  const std::string to = JoinPath(PaneFolderPath(Active()), name.c_str());
  const DiskEntry& d = DiskOf(Active());
  // Stays -1 when a path does not fit, which leads to the error box without a disk call.
  int result = -1;
  if (!from.empty() && !to.empty()) {
    result = row.kind != 0 ? RenameDiskFile(d, from, to) : MoveDiskFile(d, from, to);
  }
  if (result == kDiskNameTaken) {
    InfoBox(MessageText(kMsgNameExists));
  } else if (result != 0) {
    InfoBox("Rename Error");
  } else {
    Reread();
  }
}

// The first path is always the left pane's, whichever pane is active. A path that does not fit
// gives -1, which the caller marks like a difference.
int CompareRow(const FileRow& row) {
  const std::string a = JoinPath(PaneFolderPath(S().panes[0]), row.name);
  const std::string b = JoinPath(PaneFolderPath(S().panes[1]), row.name);
  if (a.empty() || b.empty()) return -1;
  const u8 da = S().panes[0].disk;
  const u8 db = S().panes[1].disk;
  return row.kind != 0 ? CompareFolders(da, a, db, b) : CompareFiles(da, a, db, b);
}

void Compare() {
  if (S().cursor >= 0 && !CursorInBoth()) return;
  if (!ConfirmBox("Compare")) return;
  ShowWaitLine();
  if (FloppyMissing(S().panes[0]) || FloppyMissing(S().panes[1])) {
    InfoBox("Compare Error");
    return;
  }
  for (u16 i = 0; i < S().rowCount; ++i) {
    FileRow& row = S().rows[i];
    // With the cursor on a row only that row is compared; on the folder line the loop takes every
    // row.
    if (S().cursor >= 0 && i != S().cursor) continue;
    if (row.presence != (kInLeftPane | kInRightPane)) continue;
    // Anything but 0 gives 'x', so a failed comparison looks like a difference. Marks last until
    // the next reread rebuilds the rows.
    row.mark = CompareRow(row) == 0 ? '=' : 'x';
  }
  PostFullRedraw();
}

void Copy() {
  // Dimming the label does not stop the key or a click, so the condition is tested again here.
  if (!CopyAllowed()) return;
  if (!ConfirmBox("Copy")) return;
  ShowWaitLine();
  const FileRow row = CursorRow();
  const std::string from = SourcePath();
  const std::string to = TargetPath();
  // A missing floppy on either side leaves this at -1 and ends in the error box.
  int result = -1;
  if (!FloppyMissing(Active()) && !FloppyMissing(Other())) {
    result = row.kind != 0 ? CopyFolder(Active().disk, from, Other().disk, to)
                           : CopyFile(Active().disk, from, Other().disk, to);
  }
  if (result != 0) {
    InfoBox("Copy Error");
    return;
  }
  Reread();
}

void DeleteEntry() {
  if (!CursorInActive()) return;
  if (!ConfirmBox("Delete")) return;
  ShowWaitLine();
  const FileRow row = CursorRow();
  const std::string path = SourcePath();
  const u8 disk = Active().disk;
  int result = -1;
  if (!FloppyMissing(Active()) && !path.empty()) {
    if (row.kind != 0) {
      // The folder is emptied first and then removed; the result of the removal alone decides what
      // the operator sees.
      DeleteFolderContents(disk, path, true);
      result = RemoveDiskFolder(Disk(disk), path);
    } else {
      result = DeleteDiskFile(Disk(disk), path);
    }
  }
  if (result != 0) {
    InfoBox("Delete Error");
    return;
  }
  Reread();
}

void RunCommand(u8 command) {
  // Keys and clicks both pass here, so one test covers all six commands.
  if (!LocalUserMayUseDisks()) return;
  switch (command) {
    case 0:
      ChangeDisk();
      break;
    case 1:
      NewFolder();
      break;
    case 2:
      RenameEntry();
      break;
    case 3:
      Compare();
      break;
    case 4:
      Copy();
      break;
    case 5:
      DeleteEntry();
      break;
    default:
      break;
  }
  PostFullRedraw();
}

// The key table holds plain functions that receive just the key's value, so each command number
// gets its own instance.
template <u8 Command>
void CommandKey(u8 value) {
  if (value != 0) RunCommand(Command);
}

// ---- Keys and mouse ----

void CursorUp(u8 value) {
  if (value == 0) return;
  FileToolsState& s = S();
  // The cursor moves in a ring with the folder line: from -1 to the last row and from row 0 to -1.
  // In an empty list 0 - 1 keeps it at -1.
  s.cursor = s.cursor < 0 ? static_cast<i16>(s.rowCount - 1) : static_cast<i16>(s.cursor - 1);
  KeepCursorShown();
  PostFullRedraw();
}

void CursorDown(u8 value) {
  if (value == 0) return;
  FileToolsState& s = S();
  // After the last row comes the folder line; an empty list stays there, as -1 + 1 already reaches
  // the row count.
  s.cursor = s.cursor + 1 >= static_cast<i16>(s.rowCount) ? -1 : static_cast<i16>(s.cursor + 1);
  KeepCursorShown();
  PostFullRedraw();
}

// The arrow's own side: left the left pane, right the right one.
template <u8 Pane>
void SwitchPane(u8 value) {
  if (value == 0) return;
  S().active = Pane;
  PostFullRedraw();
}

// A folder is entered only when every path inside it still fits its 99 characters.
void EnterFolder() {
  FilePane& pane = Active();
  std::string folder = pane.folder;
  folder += '\\';
  folder += CursorRow().name;
  // The 2 is the digit and colon, the 1 a backslash, and kShortNameSize - 1 the longest name
  // without its zero.
  const std::size_t deepest = 2 + folder.size() + 1 + (kShortNameSize - 1);
  if (deepest > kMaxDiskPath) {
    InfoBox(MessageText(kMsgPathTooLong));
    return;
  }
  std::snprintf(pane.folder, kPaneFolderSize, "%s", folder.c_str());
  Reread();
}

// Cuts the last component: ".\A\B" becomes ".\A", then ".". At "." there is nothing above and the
// pane is not reread.
void LeaveFolder() {
  FilePane& pane = Active();
  char* cut = std::strrchr(pane.folder, '\\');
  if (std::strcmp(pane.folder, ".") == 0 || cut == nullptr) return;
  *cut = 0;
  Reread();
}

void ToolsEnterKey(u8 value) {
  if (value == 0 || !LocalUserMayUseDisks()) return;
  // ENTER on the folder line goes up, on a folder of the active pane it goes in, and on a file it
  // changes nothing.
  if (S().cursor < 0) {
    LeaveFolder();
  } else if (CursorInActive() && CursorRow().kind != 0) {
    EnterFolder();
  }
  PostFullRedraw();
}

void ExitKey(u8 value) {
  if (value == 0) return;
  EndDiskList();
  BackKey(value);
}

void FileToolsMouse() {
  if ((g_Mouse.buttons & 1) == 0) return;
  const u8 row = g_Mouse.row;
  const u8 column = g_Mouse.column;
  if (row == kCommandRow) {
    for (u8 c = 0; c < 6; ++c) {
      if (column >= kCommandAreas[c].clickFirst && column < kCommandAreas[c].clickEnd) {
        RunCommand(c);
        return;
      }
    }
    return;
  }
  if (row < kFirstListRow || row > kLastListRow) return;
  // The four separator columns, 38 to 41, are split between the panes at column 40.
  const u8 pane = column < 40 ? 0 : 1;
  // The first list line shows row top: with top at -1, a click on screen row 4 gives -1, the
  // folder line, and on row 10 gives 5.
  const i16 index = static_cast<i16>(S().top + (row - kFirstListRow));
  if (index >= static_cast<i16>(S().rowCount)) return;
  // A click on the line that already has the cursor acts as ENTER; other clicks only move the
  // cursor and choose the pane.
  if (pane == S().active && index == S().cursor) {
    ToolsEnterKey(1);
    return;
  }
  S().active = pane;
  S().cursor = index;
  KeepCursorShown();
  PostFullRedraw();
}

}  // namespace

// Used both for dimming the label and before copying, so the two agree. A path that does not fit
// refuses the copy.
bool CopyAllowed() {
  if (!CursorInActive()) return false;
  const std::string source = SourcePath();
  const std::string target = TargetPath();
  if (source.empty() || target.empty()) return false;
  return !TargetInsideSource(source, target);
}

// Both panes are read even if one changed, because their entries share the rows and are matched
// anew.
void ReadDirectoryPane() {
  ShowWaitLine();
  std::vector<PaneEntry> entries[2];
  ReadPane(0, entries[0]);
  ReadPane(1, entries[1]);
  MergePanes(entries);
}

// ---- Screen 54 ----

void InitFileToolsScreen(i16) {
  for (KeyHandler& slot : KeyHandlerTable) slot = nullptr;
  KeyHandlerTable[kKeyDigit0] = CommandKey<0>;
  KeyHandlerTable[kKeyDigit1] = CommandKey<1>;
  KeyHandlerTable[kKeyDigit2] = CommandKey<2>;
  KeyHandlerTable[kKeyDigit3] = CommandKey<3>;
  KeyHandlerTable[kKeyDigit4] = CommandKey<4>;
  KeyHandlerTable[kKeyDigit5] = CommandKey<5>;
  KeyHandlerTable[kKeyUp] = CursorUp;
  KeyHandlerTable[kKeyDown] = CursorDown;
  KeyHandlerTable[kKeyLeft] = SwitchPane<0>;
  KeyHandlerTable[kKeyRight] = SwitchPane<1>;
  KeyHandlerTable[kKeyEnter] = ToolsEnterKey;
  KeyHandlerTable[kKeyExit] = ExitKey;
  g_ScreenHooks.DigitHook = nullptr;
  g_ScreenHooks.MouseHook = FileToolsMouse;
  // The order matters: the disk list comes first, then the panes that index it are reset, and the
  // reread uses both.
  InitDiskList(IsPanelKeyDown(kKeyC));
  ResetFileTools();
  ReadDirectoryPane();
}

void DrawFileToolsScreen() {
  FileToolsState& s = S();
  // The list loop and the cursor bar below rely on top and cursor being in range.
  KeepCursorShown();
  DrawScreenTitle("File Tools", nullptr, BandAttr());
  FillRows(kMainTextScreen, kAttrPlane, TextCell(kCommandBandRow, 0), 1, BodyAttr(), kTextColumns);
  // Covers rows 1 to 35, the command line included; DrawCommandLine, called last, sets that line's
  // attributes again.
  FillRows(kMainTextScreen, kAttrPlane, TextCell(1, kSeparatorColumn), kCommandRow, kBandAttr,
           kSeparatorWidth);
  FillRows(kMainTextScreen, kAttrPlane, TextCell(3, 0), 1, kBandAttr, kTextColumns);
  for (u8 pane = 0; pane < 2; ++pane) {
    const u8 column = PaneColumn(pane);
    const FilePane& p = s.panes[pane];
    PutTextField(kMainTextScreen, TextCell(1, column), DiskOf(p).name, kPaneWidth);
    PutTextField(kMainTextScreen, TextCell(2, column), p.folder, kPaneWidth);
    PrintAt(kMainTextScreen, TextCell(3, column), "Name(%u)", s.counts[pane]);
    PutText(kMainTextScreen, TextCell(3, column + kSizeColumn), "Size     Date       Time");
  }
  for (u8 i = 0; i < kListRows; ++i) {
    const i16 index = static_cast<i16>(s.top + i);
    if (index >= static_cast<i16>(s.rowCount)) break;
    DrawRow(static_cast<u8>(kFirstListRow + i), index);
  }
  DrawRowGuides(kMainTextScreen, TextCell(6, 0), 10, kPaneWidth);
  DrawRowGuides(kMainTextScreen, TextCell(6, kRightColumn), 10, kPaneWidth);
  // With the cursor at 7 and top at -1 the bar lies on row 4 + 7 + 1 = 12, in the active pane's
  // half.
  FillRows(kMainTextScreen, kAttrPlane,
           TextCell(static_cast<u32>(kFirstListRow + s.cursor - s.top), PaneColumn(s.active)), 1,
           kCursorAttr, kPaneWidth);
  DrawCommandLine();
}

// ---- Screen 53 ----

void ChooseTool(u8 digit) {
  if (digit == 0) SetScreen(kFileToolsScreen, 0);
  if (digit == 1) SetScreen(kNodeConfigScreen, 0);
}

void InitToolsScreen(i16) { g_ScreenHooks.DigitHook = ChooseTool; }

void DrawToolsScreen() {
  DrawScreenTitle("Tools, Software Updates...", MessageText(kMsgPopupHint), BandAttr());
  FillRows(kMainTextScreen, kAttrPlane, TextCell(2, 1), 1, kBandAttr, 30);
  PutText(kMainTextScreen, TextCell(2, 2), "TOOLS");
  // Drawing adds the items again each time, so the old ones must go first.
  ClearPopupItems();
  constexpr const char* kTools[2] = {"0: File Tools", "1: ZN-Gleam ZNodes Configuration"};
  for (u8 i = 0; i < 2; ++i) {
    // The printed length sets the item's exclusive end column, so the clickable area matches the
    // text. The item's value equals the digit that picks the same tool in ChooseTool.
    const u32 length = PutText(kMainTextScreen, TextCell(3 + i, 1), kTools[i]);
    PopupItem item;
    item.kind = kPopupItemCode;
    item.firstColumn = 1;
    item.endColumn = static_cast<u8>(1 + length);
    item.row = static_cast<u8>(3 + i);
    item.value = i;
    AddPopupItem(item);
  }
  g_ScreenHooks.PopupMouseHook = ClickPopupItem;
}

// Old rows are not erased: a row count of 0 is enough to hide them until the next merge overwrites
// them.
void ResetFileTools() {
  FileToolsState& s = g_FileTools;
  s.panes[0] = FilePane{};
  s.panes[1] = FilePane{};
  s.active = 0;
  s.counts[0] = s.counts[1] = 0;
  s.rowCount = 0;
  s.cursor = -1;
  s.top = -1;
}

}  // namespace zn
