/*
 * Runs the show browser: it lists the folders and show files of a drive, and loads, saves,
 * renames, retitles and deletes them. Keys and mouse clicks first apply what was typed, to the
 * menu, the Load Selected table or the entry under the cursor, and then move the cursor.
 * Operations that change the folder scan it again, which rebuilds the shared entry list, so an
 * entry's index or reference does not outlive a scan. The line after the last entry stands for a
 * new file or folder.
 */
#include "screens/shows_screen.h"
#include "screens/shows_layout.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/arena.h"
#include "core/events.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "setup/main_menu.h"
#include "storage/autosave.h"
#include "storage/drives.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "storage/storage_services.h"
#include "ui/beeper.h"
#include "ui/command_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

ShowDriveRecord ShowDrives[4];
// The index equal to count is the new line, which has a blank entry of its own. Setting selected
// to kMaxShowEntries is the way to ask for that line: KeepSelectionShown cuts it back to count
// after the next scan.
ShowsScreenState ShowsScreen;

namespace {

using namespace shows;

void PostRedraw() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll); }

// Goes back to the drive's SHOWS folder. The path keeps its closing backslash, because file names
// are added straight after it.
void ResetDrivePath(u8 kind) {
  ShowDriveRecord& d = ShowDrives[kind];
  d.depth = 0;
  std::snprintf(d.path, sizeof d.path, "%c:%s", DriveLetter(kind), kShowsDir);
}

// Cuts text that is too long and ends it with a zero in either case.
void CopyField(char* out, std::size_t size, const std::string& text) {
  std::snprintf(out, size, "%s", text.c_str());
}

// Header text as it may be shown: at most `length` bytes, up to a zero, each byte outside
// the printable range shown as '?'.
void CopyHeaderText(char* out, const u8* from, u32 length) {
  // The output needs length + 1 bytes, as the closing zero comes on top of the text.
  u32 n = 0;
  for (; n < length && from[n] != 0; ++n) {
    out[n] = from[n] >= 0x20 && from[n] < 0x7F ? static_cast<char>(from[n]) : '?';
  }
  out[n] = 0;
}

// Compares four characters as text, which gives the right order for versions written as digit,
// point and two digits: "1.99" comes before "2.00".
bool VersionBefore(const char* version, const char* than) { return std::strncmp(version, than, 4) < 0; }

// Packs local time into the two DOS directory words. 14:30:20 becomes 14 << 11 | 30 << 5 | 10 =
// 29642, the seconds being kept in steps of two. Years before 1980 are stored as 1980, the first
// the format can hold.
void DosStamp(time_t when, u16& date, u16& time) {
  std::tm t{};
  localtime_r(&when, &t);
  const int year = t.tm_year + 1900 < 1980 ? 1980 : t.tm_year + 1900;
  date = static_cast<u16>(((year - 1980) & 0x7F) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  time = static_cast<u16>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

bool ReadShowKind(ShowListEntry& entry, const u8* h, std::size_t got) {
  // A file shorter than a header is refused here, so the fixed offsets read below lie within the
  // bytes read.
  if (got != kShowHeaderSize) return false;
  // The compared length takes in the closing zero, so a longer text that merely starts with the
  // signature does not match.
  if (std::memcmp(h + kShowSignatureField, kShowSignature, std::strlen(kShowSignature) + 1) != 0 ||
      std::memcmp(h + kShowModelField, "KORVO_", 6) != 0) {
    return false;
  }
  CopyHeaderText(entry.model, h + kShowModelField, sizeof entry.model - 1);
  CopyHeaderText(entry.version, h + kShowVersionTextField, 4);
  CopyHeaderText(entry.title, h + kShowTitleField, kTitleWidth);
  entry.channels = LoadLE16(h + kShowChannelCountField);
  const bool before200 = VersionBefore(entry.version, "2.00");
  // Files before 2.00 get a fixed 2048 outputs instead of the header's field.
  entry.outputs = before200 ? 2048 : LoadLE16(h + kShowOutputCountField);
  entry.fixtures = LoadLE16(h + kShowFixtureCountField);
  entry.masters = LoadLE16(h + kShowMasterCountField);
  std::memcpy(entry.statistics, h + kShowStatisticsField, kShowStatisticsSize);
  u8* lists = entry.statistics + kShowStatsListsField;
  if (before200) {
    // Older files have no DIM family: DIM to the macros move down one place, and the
    // channels-used entry that they push out is lost.
    std::memmove(lists + 12, lists + 6, (kShowStatsListCount - 1) * 6);
    std::memset(lists + 6, 0, 6);
  }
  if (entry.fixtures == 0) {
    std::memset(lists, 0, 7 * 6);  // the six palette families and the shapes
    std::memset(entry.statistics + kShowStatsFixturesField, 0, 6);
  }
  return true;
}

// Judges a text file by its first line alone: tabs and bytes 32 to 127, at most 80 of them before
// the line break. A break right after the 80th character passes and an 81st character fails. An
// empty file, or a short one without a break, passes too.
bool ReadAsciiKind(const u8* h, std::size_t got) {
  for (std::size_t i = 0; i < got; ++i) {
    if (h[i] == '\r' || h[i] == '\n') return i <= kAsciiLineLimit;
    if (i >= kAsciiLineLimit) return false;
    if (h[i] != '\t' && (h[i] < 32 || h[i] > 127)) return false;
  }
  return true;
}

// The file names a new file of the kind may take: "NEW_000" to "NEW_299".
std::string FirstFreeNewName() {
  const char* ext = AsciiKind() ? "TXT" : "ZN";
  for (u32 n = 0; n < kNewNameLimit; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "NEW_%03u.%s", n, ext);
    std::string dos = Drive().path;
    dos += name;
    std::string hostPath;
    // An empty name means that none can be given: the path would be too long or cannot be mapped,
    // or, at the end of the loop, all 300 names are taken.
    if (dos.size() >= kShowPathField || !MapDosPath(dos, hostPath)) return {};
    struct stat st {};
    // A name counts as free when the system says it does not exist; any other error moves on to
    // the next number. lstat also sees a link whose target is gone, so such a name is not reused.
    if (lstat(hostPath.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
  return {};
}

// Without a match the selection keeps its old index.
void SelectByName(const char* name) {
  for (u16 i = 0; i < ShowsScreen.count; ++i) {
    if (std::strcmp(ShowsScreen.entries[i].name, name) == 0) {
      ShowsScreen.selected = i;
      return;
    }
  }
}

}  // namespace

namespace shows {

// First cuts the selection to the new line, then moves the window as little as possible. A
// selection below the window ends up on its last row; one above it ends up on the first.
void KeepSelectionShown() {
  ShowsScreen.first = ShowsScreen.first > ShowsScreen.count ? 0 : ShowsScreen.first;
  if (ShowsScreen.selected > ShowsScreen.count) ShowsScreen.selected = ShowsScreen.count;
  if (ShowsScreen.selected < ShowsScreen.first) ShowsScreen.first = ShowsScreen.selected;
  if (ShowsScreen.selected >= ShowsScreen.first + kShowsVisibleRows) {
    ShowsScreen.first = static_cast<u16>(ShowsScreen.selected - kShowsVisibleRows + 1);
  }
}

}  // namespace shows

namespace {

void MoveSelection(u16 to) {
  // The saved mark is an index that stands for the entry under the cursor, so it ends when the
  // cursor goes elsewhere.
  if (to != ShowsScreen.selected) ShowsScreen.savedEntry = kNoSavedEntry;
  ShowsScreen.selected = to;
  KeepSelectionShown();
}

void ResetLoadSelectedTable() {
  for (u8 r = 0; r < kLoadSelectedRows; ++r) {
    LoadSelectedItem& item = LoadSelectedTable[r];
    item = LoadSelectedItem{};
    item.overwrite = 1;
    // The four-column rows are those with a range; it starts out wide, from the default of the
    // item up to 2000 as shown, or 2000.9 for cues, since the limits are in tenths.
    if (kViewRows[r].columns == 4) item.to = r == kLoadCues ? 20009 : 20000;
  }
}

void OpenView(u8 row, u8 column) {
  // The table is reset when the view opens. A click on another row of an open view comes here as
  // well and must keep what was already chosen.
  if (ShowsScreen.viewOpen == 0) ResetLoadSelectedTable();
  ShowsScreen.viewOpen = 1;
  ShowsScreen.viewRow = row;
  // A column that this row does not offer falls back to Load.
  ShowsScreen.viewColumn = column < kViewRows[row].columns ? column : 0;
}

// The one-line editor stands over the name or the title while the cursor is there.
bool EditorColumn() {
  // Folders have a name to edit but no title, and text shows have no title either; the new line
  // has neither.
  if (ShowsScreen.menuOpen != 0 || ShowsScreen.viewOpen != 0 || OnNewLine()) return false;
  return ShowsScreen.column == 0 || (ShowsScreen.column == 1 && OnFile() && !AsciiKind());
}

}  // namespace

namespace shows {

// Brings the line editor into step with the cursor and is called after each key or click that may
// have moved it. Code that wants the editor filled afresh from the entry clears active first, as
// ApplyEditor does.
void FollowEditor() {
  if (!EditorColumn()) {
    TextEntryLine.active = 0;
    return;
  }
  const u8 row = static_cast<u8>(kFirstEntryRow + ShowsScreen.selected - ShowsScreen.first);
  const u8 column = ShowsScreen.column == 0 ? 0 : kTitleColumn;
  // Opening it again at the same place would throw away what is being typed.
  if (TextEntryLine.active != 0 && TextEntryLine.row == row && TextEntryLine.column == column) return;
  if (ShowsScreen.column == 0) {
    OpenTextEntry(Selected().name, 0, row, kNameWidth);
  } else {
    OpenTextEntry(Selected().title, column, row, kTitleWidth);
  }
}

}  // namespace shows

namespace {

// ---- Questions and messages ----

void ShowStatusText(u16 message) { ShowErrorLine(MessageText(message)); }

bool Ask(u16 message) { return AskOnMessageLine(message); }

// ---- Operations ----

bool FolderPathLinux(std::string& out) { return MapDosPath(Drive().path, out); }

// The scan renumbers the entries, so an operation that wants the cursor on a certain file gives
// its name; the other callers keep the index, cut to the new list.
void Rescan(const char* select = nullptr) {
  ScanShowFolder();
  if (select != nullptr) SelectByName(select);
  KeepSelectionShown();
}

// Serves both Load All and Load Selected; the mode matters for show files alone, as a text show is
// imported without it. The show information screen opens on result 1, otherwise the browser stays.
void LoadSelectedEntry(int mode) {
  if (RecordingMacro() != 0) {
    ShowMessage(kMsgRecordingCancelled);
    return;
  }
  if (!DriveReadyForReading(ShowBrowserSelection.drive)) return;
  ShowStatusText(kMsgLoading);
  // Copied, since the path must not depend on the entry list while the load runs.
  const std::string path = Selected().path;
  // Load Selected waits for the operator with the file in the show buffer: the autosave
  // keeps off it until the load is over.
  const FileOperationGuard busy;
  const int result = AsciiKind() ? ImportUsittFile(path) : LoadShowFile(path, mode);
  if (result == 1) SetScreen(kShowInfoScreen, 0);
}

void DrawConfigBox(u32 consoleChannels, u32 showChannels, u32 consoleAttributes,
                   u32 showAttributes) {
  // The box covers rows 26 to 32, with its text on rows 27 to 31, which leaves a blank coloured
  // row above and below.
  const u32 cell = TextCell(26, 28);
  FillRows(kMainTextScreen, kCharPlane, cell, 7, ' ', 24);
  FillRows(kMainTextScreen, kAttrPlane, cell, 7, kConfigBoxAttr, 24);
  PutText(kMainTextScreen, TextCell(27, 28), "    DIFERENT CONFIGS    ");
  PutText(kMainTextScreen, TextCell(28, 28), " CONSOLE           SHOW ");
  PrintAt(kMainTextScreen, TextCell(29, 28), " %-4u   Channels   %-4u ", consoleChannels, showChannels);
  PrintAt(kMainTextScreen, TextCell(30, 28), " %-4u   Attributes %-4u ", consoleAttributes,
          showAttributes);
  PutText(kMainTextScreen, TextCell(31, 28), "      CHECK IT !!!      ");
}

// A difference in channels or attributes is a warning and not a refusal: the box is drawn and the
// load question follows as usual.
void LoadAll() {
  const ShowListEntry& e = Selected();
  if (!AsciiKind()) {
    const u32 channels = ChannelCount();
    // Attributes are the outputs left after the channels. The comparisons stop the unsigned
    // subtraction from wrapping, and give 0 when no outputs are left.
    const u32 consoleOutputs = channels < kPatchedOutputs ? kPatchedOutputs - channels : 0;
    const u32 showOutputs = e.outputs > e.channels ? e.outputs - e.channels : 0;
    if (e.channels != channels || consoleOutputs != showOutputs) {
      DrawConfigBox(channels, e.channels, consoleOutputs, showOutputs);
    }
  }
  if (Ask(kMsgAskLoad)) LoadSelectedEntry(kLoadAll);
}

// On a file it saves over it, otherwise under a new name. ChoiceGreyed keeps this choice from
// folders, so "not on a file" means the new line.
void SaveSelected() {
  const bool onEntry = OnFile();
  if (!Ask(onEntry ? kMsgAskSaveOver : kMsgAskSaveNew)) return;
  const u8 kind = ShowBrowserSelection.drive;
  // Tested before the drive is touched: a new file in a full list could not be shown afterwards.
  if (!onEntry && ShowsScreen.count >= kMaxShowEntries) {
    ShowMessage(kMsgNoRoomForShow);
    return;
  }
  if (!DriveReadyForWriting(kind)) return;
  std::string path;
  std::string name;
  if (onEntry) {
    // Path and name are copied because Rescan below rewrites the entry they come from.
    path = Selected().path;
    name = Selected().name;
  } else {
    name = FirstFreeNewName();
    if (name.empty()) {
      ShowMessage(kMsgNoRoomForShow);
      return;
    }
    path = Drive().path;
    if (!AppendPathField(path, name, kShowPathField)) return;
  }
  ShowStatusText(kMsgSaving);
  int result = 0;
  {
    // The guard covers the write alone and is released at the end of this block, before the folder
    // is scanned.
    const FileOperationGuard busy;
    result = AsciiKind() ? ExportUsittFile(path) : SaveShowFile(path);
  }
  // Runs after a failure as well, so that the list shows what is really on the drive.
  Rescan(name.c_str());
  // Set after the scan, when selected has the file's new index. RetitleShowFile uses this mark to
  // tell that the file matches the show in memory.
  if (result == 1) ShowsScreen.savedEntry = AsciiKind() ? kNoSavedEntry : ShowsScreen.selected;
}

void NewFolder() {
  const u8 kind = ShowBrowserSelection.drive;
  if (!DriveReadyForWriting(kind)) return;
  char shows[16];
  std::snprintf(shows, sizeof shows, "%c:SHOWS", DriveLetter(kind));
  // A drive may not have its SHOWS folder yet, and mkdir below would fail without it.
  if (!EnsureDosFolder(shows)) {
    ShowMessage(kMsgFileOperationFailed);
    return;
  }
  for (u32 n = 0; n < kFolderNameLimit; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "FOLDER%02u", n);
    std::string dos = Drive().path;
    std::string hostPath;
    if (!AppendPathField(dos, name, kShowPathField) || !MapDosPath(dos, hostPath)) return;
    // mkdir is itself the test for a free name: an existing folder gives EEXIST and the next
    // number is tried, while any other error ends the search.
    if (mkdir(hostPath.c_str(), 0777) == 0) {
      Rescan(name);
      return;
    }
    if (errno != EEXIST) break;
  }
}

// Adds the folder name and a backslash to the drive's path. When the result is too long, path and
// depth both stay as they were, so the two keep agreeing.
void SelectFolder() {
  ShowDriveRecord& d = Drive();
  std::string path = d.path;
  std::string tail = Selected().name;
  tail += '\\';
  if (!AppendPathField(path, tail, kShowPathField)) return;
  CopyField(d.path, sizeof d.path, path);
  ++d.depth;
  ShowsScreen.selected = kMaxShowEntries;
  Rescan();
}

// Needs a depth above 0, which ChoiceGreyed sees to. From "X:SHOWS\FOLDER03\" the last backslash
// goes first, then all after the one before it, leaving "X:SHOWS\".
void PreviousFolder() {
  ShowDriveRecord& d = Drive();
  std::string path = d.path;
  path.pop_back();  // the folder's own backslash
  path.erase(path.find_last_of('\\') + 1);
  CopyField(d.path, sizeof d.path, path);
  --d.depth;
  ShowsScreen.selected = kMaxShowEntries;
  Rescan();
}

void DeleteFolder() {
  if (!DriveReadyForWriting(ShowBrowserSelection.drive)) return;
  // A folder that could not be removed gives a message; the scan follows in both cases.
  if (RemoveFolder(Selected().path) != 0) ShowMessage(kMsgFolderNotRemoved);
  Rescan();
}

}  // namespace

namespace shows {

// The one place that decides which choices are open. ListChoice asks it before acting, so the
// operations may rely on being on a file, on a folder or on the new line as stated here. An
// unknown choice counts as greyed.
bool ChoiceGreyed(u8 choice) {
  const bool depthRoom = Drive().depth < kMaxFolderDepth;
  switch (choice) {
    case kChoiceLoadAll:
      return !OnFile();
    case kChoiceLoadSelected:
      return !OnFile() || AsciiKind();
    case kChoiceSave:
      return OnFolder();
    case kChoiceDeleteShow:
      return !OnFile();
    case kChoiceNewFolder:
      return !(OnNewLine() && depthRoom);
    case kChoiceSelectFolder:
    case kChoiceDeleteFolder:
      return !OnFolder();
    case kChoicePreviousFolder:
      return Drive().depth == 0;
    default:
      return true;
  }
}

}  // namespace shows

namespace {

u8 ListChoice(u8 choice) {
  // A greyed choice still counts as done: the typed number is used up and nothing happens.
  if (ChoiceGreyed(choice)) return kApplyDone;
  switch (choice) {
    case kChoiceLoadAll:
      LoadAll();
      break;
    case kChoiceLoadSelected:
      OpenView(0, 0);
      break;
    case kChoiceSave:
      SaveSelected();
      break;
    case kChoiceDeleteShow:
      if (Ask(kMsgAskDelete)) DeleteShowFile();
      break;
    case kChoiceNewFolder:
      NewFolder();
      break;
    case kChoiceSelectFolder:
      SelectFolder();
      break;
    case kChoicePreviousFolder:
      PreviousFolder();
      break;
    case kChoiceDeleteFolder:
      DeleteFolder();
      break;
  }
  return kApplyDone;
}

// Typed numbers come in tenths: 2 arrives as 20 and picks choice 2, while 2.5 arrives as 25 and is
// ignored.
u8 MenuChoice(i32 tenths) {
  if (tenths % 10 != 0) return kApplyDone;
  const i32 choice = tenths / 10;
  switch (ShowsScreen.menuField) {
    case 0:
      if (choice >= 0 && choice <= 3 && IsDriveOffered(static_cast<u8>(choice))) {
        ShowBrowserSelection.drive = static_cast<u8>(choice);
        // The old index means nothing in another folder, so the cursor goes to the new line; the
        // same holds for a change of file kind.
        ShowsScreen.selected = kMaxShowEntries;
        Rescan();
      }
      break;
    case 1:
      if (choice == 0 || choice == 1) {
        ShowBrowserSelection.fileKind = static_cast<u8>(choice);
        ShowsScreen.selected = kMaxShowEntries;
        Rescan();
      }
      break;
    case 2:
      if (choice == 0) Rescan();
      break;
    default:
      if (choice == 0 && DriveState.floppyPresent != 0 && Ask(kMsgAskFormat)) FormatFloppyDisk();
      break;
  }
  return kApplyDone;
}

// Load and Overwrite take a typed 0 or 1, which arrive as 0 and 10; other numbers leave them
// alone. From and To keep the tenths, so 12.5 is stored as 125, limited to what 16 bits hold.
u8 ViewValue(i32 tenths) {
  LoadSelectedItem& item = LoadSelectedTable[ShowsScreen.viewRow];
  const u16 value = static_cast<u16>(std::clamp(tenths, 0, 65535));
  switch (ShowsScreen.viewColumn) {
    case 0:
    case 1:
      if (tenths == 0 || tenths == 10) {
        (ShowsScreen.viewColumn == 0 ? item.load : item.overwrite) = static_cast<u8>(tenths / 10);
      }
      break;
    case 2:
      item.from = value;
      break;
    default:
      item.to = value;
      break;
  }
  return kApplyDone;
}

u8 ApplyEditor() {
  if (TextEntryLine.active == 0 || !TextEntryChanged()) return kApplyNothing;
  TrimTextEntry();
  char edited[kTextEntryCapacity];
  // The text is taken out and the editor closed before the operation runs. FollowEditor then opens
  // it again from the entry, so a refused edit shows the old name or title.
  std::snprintf(edited, sizeof edited, "%s", TextEntryLine.edited);
  TextEntryLine.active = 0;
  if (ShowsScreen.column == 0) {
    RenameShowFile(edited);
  } else {
    RetitleShowFile(edited);
  }
  return kApplyDone;
}

// Applies what is waiting, either the edited name or title or a typed number, and returns
// kApplyNothing if there was neither. A changed text goes first, and then the number is not looked
// at.
u8 ApplyTyped() {
  if (ShowsScreen.menuOpen == 0 && ShowsScreen.viewOpen == 0) {
    const u8 r = ApplyEditor();
    if (r != kApplyNothing) return r;
  }
  i32 tenths = 0;
  if (ReadNumberToken(nullptr, &tenths) == 0) return kApplyNothing;
  // The number is already in tenths, so the command line can be cleared before the action, which
  // may ask a question or change the screen.
  FinishCommand();
  return ShowsMenuAction(tenths);
}

// ---- Keys ----

void MoveInMenu(int step) {
  // Adding 4 keeps the sum from going negative: field 0 with step -1 gives 3.
  ShowsScreen.menuField = static_cast<u8>((ShowsScreen.menuField + 4 + step) % 4);
}

void MoveInView(int rowStep, int columnStep) {
  if (rowStep != 0) {
    ShowsScreen.viewRow =
        static_cast<u8>((ShowsScreen.viewRow + kLoadSelectedRows + rowStep) % kLoadSelectedRows);
    // Rows differ in their columns. Going up from "Cue" in its To column wraps to "Setup", which
    // has Load alone, so the column goes back to 0.
    if (ShowsScreen.viewColumn >= kViewRows[ShowsScreen.viewRow].columns) ShowsScreen.viewColumn = 0;
  }
  if (columnStep != 0) {
    const u8 n = kViewRows[ShowsScreen.viewRow].columns;
    ShowsScreen.viewColumn = static_cast<u8>((ShowsScreen.viewColumn + n + columnStep) % n);
  }
}

void MoveInList(int rowStep, int columnStep) {
  if (rowStep != 0) {
    // The new line counts as a line: with five entries there are six, and up from the first
    // reaches the new line.
    const int lines = ShowsScreen.count + 1;
    MoveSelection(static_cast<u16>((ShowsScreen.selected + lines + rowStep) % lines));
  }
  if (columnStep != 0) {
    u8 c = ShowsScreen.column;
    for (int tries = 0; tries < 3; ++tries) {
      c = static_cast<u8>((c + 3 + columnStep) % 3);
      // The title column is passed over on folders and for text shows, so right from the name goes
      // straight to the choices.
      if (c != 1 || (!OnFolder() && !AsciiKind())) break;
    }
    ShowsScreen.column = c;
  }
}

// The common course of the cursor keys: what was typed is applied to the place the cursor stands
// on, and then it moves. In the reverse order the text or number would go to the next entry. With
// value 0 nothing is applied or moved, but the editor and the screen are still brought up to date.
template <typename Move>
void AfterApply(u8 value, Move move) {
  if (value != 0 && ApplyTyped() < kApplyFailed) {
    move();
    FinishCommand();
  }
  FollowEditor();
  PostRedraw();
}

void UpKey(u8 value) {
  AfterApply(value, [] {
    if (ShowsScreen.menuOpen != 0) return;
    if (ShowsScreen.viewOpen != 0) {
      MoveInView(-1, 0);
    } else {
      MoveInList(-1, 0);
    }
  });
}

void DownKey(u8 value) {
  AfterApply(value, [] {
    // Down leaves the menu for the list without moving the selection; up does nothing while the
    // menu is open.
    if (ShowsScreen.menuOpen != 0) {
      ShowsScreen.menuOpen = 0;
    } else if (ShowsScreen.viewOpen != 0) {
      MoveInView(1, 0);
    } else {
      MoveInList(1, 0);
    }
  });
}

void SideKey(u8 value, int step) {
  AfterApply(value, [step] {
    if (ShowsScreen.menuOpen != 0) {
      MoveInMenu(step);
    } else if (ShowsScreen.viewOpen != 0) {
      MoveInView(0, step);
    } else {
      MoveInList(0, step);
    }
  });
}
void LeftKey(u8 value) { SideKey(value, -1); }
void RightKey(u8 value) { SideKey(value, 1); }

void PageForward() {
  const u16 lines = static_cast<u16>(ShowsScreen.count + 1);
  ShowsScreen.savedEntry = kNoSavedEntry;
  // Goes on by 11 lines, the new line included, and starts again at the top when that would pass
  // the end. In 20 lines, 3 goes to 14 and 14 goes to 0.
  if (ShowsScreen.selected + kPageStep >= lines) {
    ShowsScreen.selected = 0;
    ShowsScreen.first = 0;
    return;
  }
  ShowsScreen.selected = static_cast<u16>(ShowsScreen.selected + kPageStep);
  ShowsScreen.first = static_cast<u16>(ShowsScreen.first + kPageStep);
  if (ShowsScreen.first > ShowsScreen.selected) ShowsScreen.first = ShowsScreen.selected;
  KeepSelectionShown();
}

void PageBack() {
  ShowsScreen.savedEntry = kNoSavedEntry;
  // Within the first 11 lines it wraps to the new line at the end, with the window placed so that
  // this is the last row shown; a list that fits is shown from its start.
  if (ShowsScreen.selected < kPageStep) {
    ShowsScreen.selected = ShowsScreen.count;
    ShowsScreen.first = ShowsScreen.count + 1 > kShowsVisibleRows
                            ? static_cast<u16>(ShowsScreen.count + 1 - kShowsVisibleRows)
                            : 0;
    return;
  }
  ShowsScreen.selected = static_cast<u16>(ShowsScreen.selected - kPageStep);
  ShowsScreen.first = ShowsScreen.first >= kPageStep ? static_cast<u16>(ShowsScreen.first - kPageStep) : 0;
  KeepSelectionShown();
}

void PageForwardKey(u8 value) {
  AfterApply(value, [] {
    if (ShowsScreen.menuOpen == 0 && ShowsScreen.viewOpen == 0) PageForward();
  });
}
void PageBackKey(u8 value) {
  AfterApply(value, [] {
    if (ShowsScreen.menuOpen == 0 && ShowsScreen.viewOpen == 0) PageBack();
  });
}

void EnterKeyOfShows(u8 value) {
  // With the view open, Enter on an empty command line starts the load. If something is typed, it
  // falls through and ApplyTyped puts the number into the cell under the cursor.
  if (value != 0 && ShowsScreen.viewOpen != 0 && CommandTyped() == 0) {
    if (Ask(kMsgAskLoad)) LoadSelectedEntry(kLoadSelected);
    FollowEditor();
    PostRedraw();
    return;
  }
  if (ScreenEnterKey(value) == 0) return;
  ApplyTyped();
  FinishCommand();
  FollowEditor();
  PostRedraw();
}

void ExitKeyOfShows(u8 value) {
  // Exit closes the view first and stays on the screen; with the view closed it goes to the normal
  // back key.
  if (ShowsScreen.viewOpen != 0) {
    if (value != 0) ShowsScreen.viewOpen = 0;
    FollowEditor();
    PostRedraw();
    return;
  }
  BackKey(value);
  PostRedraw();
}

void MenuKeyOfShows(u8 value) {
  // A value above 1 goes to the main menu; the other values open or close the menu row here.
  if (value > 1) {
    SetScreen(kMainMenuScreen, 0);
    return;
  }
  AfterApply(value, [] {
    ShowsScreen.menuOpen = ShowsScreen.menuOpen != 0 ? 0 : 1;
    // Menu and view are not open together, because a typed number goes to the menu first and would
    // not reach the view.
    if (ShowsScreen.menuOpen != 0) ShowsScreen.viewOpen = 0;
    ShowsScreen.savedEntry = kNoSavedEntry;
  });
}

// ---- Mouse ----

void PickAt(u8 column, u8 row) {
  // The top row pages: from column 75 on forward, left of it back.
  if (row == 0) {
    if (column >= 75) {
      PageForward();
    } else {
      PageBack();
    }
    return;
  }
  if (row == kMenuRow) {
    if (ShowsScreen.menuOpen == 0) ShowsScreen.savedEntry = kNoSavedEntry;
    ShowsScreen.menuOpen = 1;
    ShowsScreen.viewOpen = 0;
    // The limits are the starts in kMenuColumns: 0, 13, 26 and 34.
    ShowsScreen.menuField = column < 13 ? 0 : column < 26 ? 1 : column < 34 ? 2 : 3;
    return;
  }
  if (row >= kFirstEntryRow && row < kFirstEntryRow + kShowsVisibleRows) {
    const u32 index = ShowsScreen.first + (row - kFirstEntryRow);
    // An index equal to count is the new line and may be picked; rows below it are empty.
    if (index > ShowsScreen.count) return;
    ShowsScreen.menuOpen = 0;
    ShowsScreen.viewOpen = 0;
    MoveSelection(static_cast<u16>(index));
    ShowsScreen.column = column < 13 ? 0 : column < 34 ? 1 : 2;
    // A click on the title of an entry without one goes to the choices, the same column the keys
    // would skip to.
    if (ShowsScreen.column == 1 && (OnFolder() || AsciiKind())) ShowsScreen.column = 2;
    return;
  }
  if (row >= kExamRow && row <= 33 && column >= kViewColumn && OnFile() && !AsciiKind()) {
    for (u8 r = 0; r < kLoadSelectedRows; ++r) {
      // The table has blank rows, such as 22 and 24, which match nothing, so a click there has no
      // effect.
      if (kViewRows[r].screenRow != row) continue;
      // On the screen From and To stand left of Load and Overwrite, while the column numbers begin
      // with Load. Column 60 gives 3, To, and a click on the label gives 0. OpenView corrects a
      // column the row does not have.
      const u8 c = column >= kViewOverwriteColumn ? 1
                   : column >= kViewLoadColumn    ? 0
                   : column >= kViewToColumn      ? 3
                   : column >= kViewFromColumn    ? 2
                                                  : 0;
      ShowsScreen.menuOpen = 0;
      OpenView(r, c);
    }
  }
}

void ShowsMouseHook() {
  if ((g_Mouse.buttons & 1) == 0) return;
  // An open pick list gets the click first, so that one click does not also move the cursor behind
  // it. Typed input is then applied before PickAt changes the selection.
  if (ClickPickList() == 0 && ApplyTyped() < kApplyFailed) {
    PickAt(g_Mouse.column, g_Mouse.row);
    FinishCommand();
  }
  FollowEditor();
  PostRedraw();
}

}  // namespace

// ---- The screen's routines ----

void InitShowsScreen(i16 parameter) {
  // Handlers and the mouse hook are installed on each entry, even when the screen is merely
  // reactivated.
  KeyHandlerTable[kKeyUp] = UpKey;
  KeyHandlerTable[kKeyDown] = DownKey;
  KeyHandlerTable[kKeyLeft] = LeftKey;
  KeyHandlerTable[kKeyRight] = RightKey;
  KeyHandlerTable[kKeyEnter] = EnterKeyOfShows;
  KeyHandlerTable[kKeyExit] = ExitKeyOfShows;
  KeyHandlerTable[kKeyPopupForward] = PageForwardKey;
  KeyHandlerTable[kKeyPopupBack] = PageBackKey;
  KeyHandlerTable[kKeyMenu] = MenuKeyOfShows;
  g_ScreenHooks.MouseHook = ShowsMouseHook;
  // A reactivated screen keeps its cursor, menu and view, so the state below is reset on a fresh
  // entry alone.
  if (parameter == kReactivateScreen) return;
  ShowsScreen.menuOpen = 0;
  ShowsScreen.viewOpen = 0;
  ShowsScreen.column = 2;
  ShowsScreen.savedEntry = kNoSavedEntry;
  ShowsScreen.first = 0;
  ShowsScreen.selected = kMaxShowEntries;
  for (u8 kind = 0; kind < 4; ++kind) {
    // A drive left in a subfolder keeps its path, so the browser opens there again.
    if (ShowDrives[kind].depth == 0) ResetDrivePath(kind);
  }
}


// Rebuilds the entry list from the drive's current folder. It empties the list and puts the window
// at the top but leaves selected alone, so callers go through Rescan or run KeepSelectionShown
// afterwards.
void ScanShowFolder() {
  ShowErrorLine("      WAIT...");
  ShowsScreen.count = 0;
  ShowsScreen.first = 0;
  const u8 kind = ShowBrowserSelection.drive;
  ShowBrowserSelection.freeSpace = 0;
  if (kind == kDriveFloppy && !IsFloppyPresent()) {
    // Even an empty list needs its blank new-line entry, as Selected may refer to it.
    ShowsScreen.entries[0] = ShowListEntry{};
    return;
  }
  ShowBrowserSelection.freeSpace = DriveFreeSpace(kind);
  std::string folder;
  std::vector<ShowListEntry> folders;
  std::vector<ShowListEntry> files;
  // A path that cannot be mapped or opened gives an empty list and no message.
  DIR* dir = FolderPathLinux(folder) ? opendir(folder.c_str()) : nullptr;
  if (dir != nullptr) {
    const std::string dosFolder = Drive().path;
    while (const dirent* d = readdir(dir)) {
      if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
      std::string shortName;
      if (!IsShortName(d->d_name, shortName)) continue;
      // Names whose full path would not fit the entry's field are left out, since a cut path would
      // refer to something else.
      if (dosFolder.size() + shortName.size() + 1 >= kShowPathField) continue;
      const std::string hostPath = folder + "/" + d->d_name;
      struct stat st {};
      if (stat(hostPath.c_str(), &st) != 0) continue;
      // Names that differ only in case ("aria.zn", "ARIA.ZN") are one console name, and
      // every operation on it reaches the entry that name maps to: only that one is
      // listed, so the header shown is the file a load, retitle or delete takes.
      std::string mapped;
      struct stat mappedSt {};
      if (!MapDosPath(dosFolder + shortName, mapped) || stat(mapped.c_str(), &mappedSt) != 0 ||
          mappedSt.st_dev != st.st_dev || mappedSt.st_ino != st.st_ino) {
        continue;
      }
      ShowListEntry e;
      CopyField(e.name, sizeof e.name, shortName);
      CopyField(e.path, sizeof e.path, dosFolder + shortName);
      DosStamp(st.st_mtime, e.dosDate, e.dosTime);
      if (S_ISDIR(st.st_mode)) {
        // At the deepest level folders are not listed, so SelectFolder cannot go beyond
        // kMaxFolderDepth.
        if (Drive().depth >= kMaxFolderDepth) continue;
        e.folder = 1;
        folders.push_back(e);
      } else if (S_ISREG(st.st_mode)) {
        // Files that do not look like the chosen kind are left out; for show files this call also
        // fills in the title and counts.
        if (!ReadShowHeader(e, hostPath, ShowBrowserSelection.fileKind)) continue;
        // The size field has 32 bits, so a larger file shows the greatest value instead of a
        // wrapped one.
        e.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<u32>(st.st_size);
        files.push_back(e);
      }
    }
    closedir(dir);
  }
  const auto byName = [](const ShowListEntry& a, const ShowListEntry& b) {
    return std::strcmp(a.name, b.name) < 0;
  };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  for (const std::vector<ShowListEntry>* group : {&folders, &files}) {
    for (const ShowListEntry& e : *group) {
      // Folders are copied first, so when the list is full it is the last files by name that are
      // missing.
      if (ShowsScreen.count >= kMaxShowEntries) break;
      ShowsScreen.entries[ShowsScreen.count++] = e;
    }
  }
  // The new line's blank entry. With a full list this is index kMaxShowEntries, so the array needs
  // one place more than that.
  ShowsScreen.entries[ShowsScreen.count] = ShowListEntry{};
}

bool ReadShowHeader(ShowListEntry& entry, const std::string& hostPathPath, u8 fileKind) {
  std::FILE* f = std::fopen(hostPathPath.c_str(), "rb");
  if (f == nullptr) return false;
  u8 head[kShowHeaderSize] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // The number of bytes read goes along: a show file needs the whole header, while a text file may
  // be shorter.
  return fileKind == 0 ? ReadShowKind(entry, head, got) : ReadAsciiKind(head, got);
}

// Sends a typed number to whatever is open: the menu, then the view, then the choices beside the
// list. There 0 to 70 in tenths are the choices 0 to 7, and they count in the choice column alone.
u8 ShowsMenuAction(i32 tenths) {
  if (ShowsScreen.menuOpen != 0) return MenuChoice(tenths);
  if (ShowsScreen.viewOpen != 0) return ViewValue(tenths);
  if (ShowsScreen.column != 2 || tenths % 10 != 0 || tenths < 0 || tenths > 70) return kApplyDone;
  return ListChoice(static_cast<u8>(tenths / 10));
}

void DeleteShowFile() {
  if (!DriveReadyForWriting(ShowBrowserSelection.drive)) return;
  std::string path;
  if (!MapDosPath(Selected().path, path) || std::remove(path.c_str()) != 0) {
    ShowMessage(kMsgFileOperationFailed);
  } else if (ShowsScreen.savedEntry == ShowsScreen.selected) {
    ShowsScreen.savedEntry = kNoSavedEntry;
  }
  Rescan();
}

void RenameShowFile(const char* edited) {
  char name[kTextEntryCapacity];
  std::snprintf(name, sizeof name, "%s", edited);
  // The name ends at its first blank, so "ARIA OLD" is taken as "ARIA".
  if (char* blank = std::strchr(name, ' ')) *blank = 0;
  if (std::strcmp(name, Selected().name) == 0) return;
  if (!Ask(kMsgAskRename)) return;
  // Cleaned and put in capitals before the short-name test, so that the result can be compared
  // with the names in the list.
  SanitizeFileName(name);
  for (char* c = name; *c != 0; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 32);
  }
  std::string shortName;
  if (!IsShortName(name, shortName)) {
    ShowMessage(kMsgFileOperationFailed);
    return;
  }
  // Typed in another case, the name is the same console name.
  if (shortName == Selected().name) return;
  if (!DriveReadyForWriting(ShowBrowserSelection.drive)) return;
  std::string target = Drive().path;
  if (!AppendPathField(target, shortName, kShowPathField)) return;
  const int result = RenameFile(Selected().path, target);
  if (result == kRenameTargetExists) {
    ShowMessage(kMsgNameExists);
  } else if (result != 0) {
    ShowMessage(kMsgFileOperationFailed);
  }
  // After a rename the sorted place may differ, so the cursor follows the new name; after a
  // failure it keeps its index.
  Rescan(result == 0 ? shortName.c_str() : nullptr);
}

void RetitleShowFile(const char* edited) {
  // The zero filling matters: the whole field is written to the file, so no end of a longer old
  // title is left behind. At most kTitleWidth characters are taken.
  char title[kShowTitleSize] = {};
  std::snprintf(title, kTitleWidth + 1, "%s", edited);
  if (std::strncmp(title, Selected().title, kTitleWidth) == 0) return;
  if (!Ask(kMsgAskRename)) return;
  if (!DriveReadyForWriting(ShowBrowserSelection.drive)) return;
  std::string path;
  std::vector<u8> file;
  if (!MapDosPath(Selected().path, path) || !ReadWholeFile(path, file, kMaxShowFileSize)) {
    ShowMessage(kMsgCannotOpen);
    return;
  }
  // The file is written whole to a new name and renamed over the old one, so that a
  // failed write leaves the show as it was.
  if (file.size() < kShowHeaderSize) {
    ShowMessage(kMsgFileOperationFailed);
    return;
  }
  std::memcpy(file.data() + kShowTitleField, title, kShowTitleSize);
  if (!WriteFileAtomic(path, file.data(), file.size())) {
    ShowMessage(kMsgFileOperationFailed);
    return;
  }
  // The entry is changed in place without a scan, which keeps both the selection and the saved
  // mark tested next.
  std::memcpy(Selected().title, title, sizeof Selected().title);
  // The file was just saved from memory, so the title in show memory is changed with it; for other
  // files the show in memory keeps its own title.
  if (ShowsScreen.savedEntry == ShowsScreen.selected) {
    std::memset(g_Arena + kShowTitleOffset, 0, kShowTitleLength);
    std::memcpy(g_Arena + kShowTitleOffset, title, std::strlen(title));
  }
}

void FormatFloppyDisk() {
  if (!IsFloppyPresent()) {
    ShowMessage(kMsgNoFloppyDisk);
    return;
  }
  // An unformatted disk does not read; formatting is what it needs.
  if (ProbeFloppy() == FloppyState::kWriteProtected) {
    ShowMessage(kMsgWriteProtected);
    return;
  }
  int failed = 0;
  {
    const FileOperationGuard busy;  // the format passes events between its tracks
    failed = FormatFloppy();
  }
  if (failed != 0) {
    ShowStatusText(kMsgFormatFailed);
    // The failure text stays until Enter is pressed, with the mouse hooks put aside so that a
    // click cannot work on the list meanwhile.
    MouseHooksAway away;
    WaitEnter();
  }
  Rescan();
}

// Sets the program-start state: all drives at their SHOWS folder and an empty list with its
// new-line entry. Nothing is read from a drive here.
void ResetShowsScreen() {
  for (u8 kind = 0; kind < 4; ++kind) {
    ShowDrives[kind] = ShowDriveRecord{};
    ResetDrivePath(kind);
  }
  ShowsScreen.count = 0;
  ShowsScreen.entries[0] = ShowListEntry{};
  ShowsScreen.selected = kMaxShowEntries;
  ShowsScreen.first = 0;
  ShowsScreen.column = 2;
  ShowsScreen.menuOpen = 0;
  ShowsScreen.menuField = 0;
  ShowsScreen.viewOpen = 0;
  ShowsScreen.viewRow = 0;
  ShowsScreen.viewColumn = 0;
  ShowsScreen.savedEntry = kNoSavedEntry;
}

}  // namespace zn
