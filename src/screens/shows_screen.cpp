#include "screens/shows_screen.h"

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
ShowsScreenState ShowsScreen;

namespace {

constexpr u8 kApplyNothing = 0;
constexpr u8 kApplyDone = 1;
constexpr u8 kApplyFailed = 2;

constexpr u8 kMenuRow = 1;
constexpr u8 kHeaderRow = 2;
constexpr u8 kFirstEntryRow = 3;
constexpr u8 kExamRow = 17;
constexpr u8 kViewColumn = 41;
constexpr u8 kCursorAttr = 0xE0;
constexpr u8 kGreyedChoiceAttr = 0xC7;
constexpr u8 kConfigBoxAttr = 0x2F;
constexpr u8 kPageStep = 11;
constexpr u8 kNameWidth = 12;
constexpr u8 kTitleColumn = 13;
constexpr u8 kTitleWidth = 20;
constexpr u8 kChoiceColumn = 34;
constexpr u8 kMenuColumns[4] = {0, 13, 26, 34};
constexpr u8 kGlyphFieldMark = 0x1F;
constexpr u32 kAsciiLineLimit = 80;
constexpr u32 kNewNameLimit = 300;
constexpr u32 kFolderNameLimit = 100;  // FOLDER00-FOLDER99: the names that stay 8.3

constexpr const char* kShowsDir = "SHOWS\\";
constexpr const char* kChoiceBox =
    "-------------------- 0: Load All         1: Load Selected    2: Save            "
    "-------------------- 3: Delete Show     -------------------- 4: New Folder      "
    " 5: Select Folder    6: Previous Folder -------------------- 7: Delete Folder   ";
constexpr u8 kChoiceWidth = 20;
constexpr const char* kKindChoices = "---------------- 0: ZN Shows     1: ASCII Shows ";
constexpr const char* kUpdateChoices = "----------- 0: UPDATE ";
constexpr const char* kFormatChoices = "----------------------- 0: FORMAT FLOPPY DISK ";
constexpr const char* kYesNoChoices = "-------- 0: NO   1: YES ";
constexpr u8 kDriveChoiceWidth = 16;

enum Choice : u8 {
  kChoiceLoadAll = 0,
  kChoiceLoadSelected = 1,
  kChoiceSave = 2,
  kChoiceDeleteShow = 3,
  kChoiceNewFolder = 4,
  kChoiceSelectFolder = 5,
  kChoicePreviousFolder = 6,
  kChoiceDeleteFolder = 7,
};

// The rows of the Load Selected table: label, screen row, and how many of the columns
// Load, Overwrite, From, To it offers (in that order).
struct ViewRow {
  const char* label;
  u8 screenRow;
  u8 columns;
};
constexpr ViewRow kViewRows[kLoadSelectedRows] = {
    {"Cue", 17, 4},        {"Group", 18, 4},      {"Effect", 19, 4},
    {"Page", 20, 4},       {"Macro", 21, 4},      {"Shape", 23, 4},
    {"Channels Patch", 25, 2}, {"Fixtures Patch +Libraries", 26, 2}, {"Curves", 27, 1},
    {"Midi Patch", 29, 1}, {"Time Code", 30, 2},  {"Setup", 32, 1},
};
constexpr u8 kViewLoadColumn = 66;
constexpr u8 kViewOverwriteColumn = 71;
constexpr u8 kViewFromColumn = 52;
constexpr u8 kViewToColumn = 57;

constexpr const char* kExamLabels[kShowStatsListCount] = {
    "POS", "DIM", "COL", "GOB", "BEAM", "XTRA", "Shape", "Cue", "Group", "Effect", "Page", "Macro"};

ShowDriveRecord& Drive() { return ShowDrives[ShowBrowserSelection.drive & 3]; }
bool AsciiKind() { return ShowBrowserSelection.fileKind != 0; }
ShowListEntry& Selected() { return ShowsScreen.entries[ShowsScreen.selected]; }
bool OnNewLine() { return ShowsScreen.selected >= ShowsScreen.count; }
bool OnFolder() { return !OnNewLine() && Selected().folder != 0; }
bool OnFile() { return !OnNewLine() && Selected().folder == 0; }

void PostRedraw() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll); }

void ResetDrivePath(u8 kind) {
  ShowDriveRecord& d = ShowDrives[kind];
  d.depth = 0;
  std::snprintf(d.path, sizeof d.path, "%c:%s", DriveLetter(kind), kShowsDir);
}

void CopyField(char* out, std::size_t size, const std::string& text) {
  std::snprintf(out, size, "%s", text.c_str());
}

// Header text as it may be shown: at most `length` bytes, up to a zero, each byte outside
// the printable range shown as '?'.
void CopyHeaderText(char* out, const u8* from, u32 length) {
  u32 n = 0;
  for (; n < length && from[n] != 0; ++n) {
    out[n] = from[n] >= 0x20 && from[n] < 0x7F ? static_cast<char>(from[n]) : '?';
  }
  out[n] = 0;
}

bool VersionBefore(const char* version, const char* than) { return std::strncmp(version, than, 4) < 0; }

void DosStamp(time_t when, u16& date, u16& time) {
  std::tm t{};
  localtime_r(&when, &t);
  const int year = t.tm_year + 1900 < 1980 ? 1980 : t.tm_year + 1900;
  date = static_cast<u16>(((year - 1980) & 0x7F) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  time = static_cast<u16>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

bool ReadShowKind(ShowListEntry& entry, const u8* h, std::size_t got) {
  if (got != kShowHeaderSize) return false;
  if (std::memcmp(h + kShowSignatureField, kShowSignature, std::strlen(kShowSignature) + 1) != 0 ||
      std::memcmp(h + kShowModelField, "KORVO_", 6) != 0) {
    return false;
  }
  CopyHeaderText(entry.model, h + kShowModelField, sizeof entry.model - 1);
  CopyHeaderText(entry.version, h + kShowVersionTextField, 4);
  CopyHeaderText(entry.title, h + kShowTitleField, kTitleWidth);
  entry.channels = LoadLE16(h + kShowChannelCountField);
  const bool before200 = VersionBefore(entry.version, "2.00");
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
    if (dos.size() >= kShowPathField || !MapDosPath(dos, hostPath)) return {};
    struct stat st {};
    if (lstat(hostPath.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
  return {};
}

void SelectByName(const char* name) {
  for (u16 i = 0; i < ShowsScreen.count; ++i) {
    if (std::strcmp(ShowsScreen.entries[i].name, name) == 0) {
      ShowsScreen.selected = i;
      return;
    }
  }
}

void KeepSelectionShown() {
  ShowsScreen.first = ShowsScreen.first > ShowsScreen.count ? 0 : ShowsScreen.first;
  if (ShowsScreen.selected > ShowsScreen.count) ShowsScreen.selected = ShowsScreen.count;
  if (ShowsScreen.selected < ShowsScreen.first) ShowsScreen.first = ShowsScreen.selected;
  if (ShowsScreen.selected >= ShowsScreen.first + kShowsVisibleRows) {
    ShowsScreen.first = static_cast<u16>(ShowsScreen.selected - kShowsVisibleRows + 1);
  }
}

void MoveSelection(u16 to) {
  if (to != ShowsScreen.selected) ShowsScreen.savedEntry = kNoSavedEntry;
  ShowsScreen.selected = to;
  KeepSelectionShown();
}

void ResetLoadSelectedTable() {
  for (u8 r = 0; r < kLoadSelectedRows; ++r) {
    LoadSelectedItem& item = LoadSelectedTable[r];
    item = LoadSelectedItem{};
    item.overwrite = 1;
    if (kViewRows[r].columns == 4) item.to = r == kLoadCues ? 20009 : 20000;
  }
}

void OpenView(u8 row, u8 column) {
  if (ShowsScreen.viewOpen == 0) ResetLoadSelectedTable();
  ShowsScreen.viewOpen = 1;
  ShowsScreen.viewRow = row;
  ShowsScreen.viewColumn = column < kViewRows[row].columns ? column : 0;
}

// The one-line editor stands over the name or the title while the cursor is there.
bool EditorColumn() {
  if (ShowsScreen.menuOpen != 0 || ShowsScreen.viewOpen != 0 || OnNewLine()) return false;
  return ShowsScreen.column == 0 || (ShowsScreen.column == 1 && OnFile() && !AsciiKind());
}

void FollowEditor() {
  if (!EditorColumn()) {
    TextEntryLine.active = 0;
    return;
  }
  const u8 row = static_cast<u8>(kFirstEntryRow + ShowsScreen.selected - ShowsScreen.first);
  const u8 column = ShowsScreen.column == 0 ? 0 : kTitleColumn;
  if (TextEntryLine.active != 0 && TextEntryLine.row == row && TextEntryLine.column == column) return;
  if (ShowsScreen.column == 0) {
    OpenTextEntry(Selected().name, 0, row, kNameWidth);
  } else {
    OpenTextEntry(Selected().title, column, row, kTitleWidth);
  }
}

// ---- Questions and messages ----

void ShowStatusText(u16 message) { ShowErrorLine(MessageText(message)); }

bool Ask(u16 message) { return AskOnMessageLine(message); }

// ---- Operations ----

bool FolderPathLinux(std::string& out) { return MapDosPath(Drive().path, out); }

void Rescan(const char* select = nullptr) {
  ScanShowFolder();
  if (select != nullptr) SelectByName(select);
  KeepSelectionShown();
}

void LoadSelectedEntry(int mode) {
  if (RecordingMacro() != 0) {
    ShowMessage(kMsgRecordingCancelled);
    return;
  }
  if (!DriveReadyForReading(ShowBrowserSelection.drive)) return;
  ShowStatusText(kMsgLoading);
  const std::string path = Selected().path;
  // Load Selected waits for the operator with the file in the show buffer: the autosave
  // keeps off it until the load is over.
  const FileOperationGuard busy;
  const int result = AsciiKind() ? ImportUsittFile(path) : LoadShowFile(path, mode);
  if (result == 1) SetScreen(kShowInfoScreen, 0);
}

void DrawConfigBox(u32 consoleChannels, u32 showChannels, u32 consoleAttributes,
                   u32 showAttributes) {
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

void LoadAll() {
  const ShowListEntry& e = Selected();
  if (!AsciiKind()) {
    const u32 channels = ChannelCount();
    const u32 consoleOutputs = channels < kPatchedOutputs ? kPatchedOutputs - channels : 0;
    const u32 showOutputs = e.outputs > e.channels ? e.outputs - e.channels : 0;
    if (e.channels != channels || consoleOutputs != showOutputs) {
      DrawConfigBox(channels, e.channels, consoleOutputs, showOutputs);
    }
  }
  if (Ask(kMsgAskLoad)) LoadSelectedEntry(kLoadAll);
}

void SaveSelected() {
  const bool onEntry = OnFile();
  if (!Ask(onEntry ? kMsgAskSaveOver : kMsgAskSaveNew)) return;
  const u8 kind = ShowBrowserSelection.drive;
  if (!onEntry && ShowsScreen.count >= kMaxShowEntries) {
    ShowMessage(kMsgNoRoomForShow);
    return;
  }
  if (!DriveReadyForWriting(kind)) return;
  std::string path;
  std::string name;
  if (onEntry) {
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
    const FileOperationGuard busy;
    result = AsciiKind() ? ExportUsittFile(path) : SaveShowFile(path);
  }
  Rescan(name.c_str());
  if (result == 1) ShowsScreen.savedEntry = AsciiKind() ? kNoSavedEntry : ShowsScreen.selected;
}

void NewFolder() {
  const u8 kind = ShowBrowserSelection.drive;
  if (!DriveReadyForWriting(kind)) return;
  char shows[16];
  std::snprintf(shows, sizeof shows, "%c:SHOWS", DriveLetter(kind));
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
    if (mkdir(hostPath.c_str(), 0777) == 0) {
      Rescan(name);
      return;
    }
    if (errno != EEXIST) break;
  }
}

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
  if (RemoveFolder(Selected().path) != 0) ShowMessage(kMsgFolderNotRemoved);
  Rescan();
}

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

u8 ListChoice(u8 choice) {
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

u8 MenuChoice(i32 tenths) {
  if (tenths % 10 != 0) return kApplyDone;
  const i32 choice = tenths / 10;
  switch (ShowsScreen.menuField) {
    case 0:
      if (choice >= 0 && choice <= 3 && IsDriveOffered(static_cast<u8>(choice))) {
        ShowBrowserSelection.drive = static_cast<u8>(choice);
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
  std::snprintf(edited, sizeof edited, "%s", TextEntryLine.edited);
  TextEntryLine.active = 0;
  if (ShowsScreen.column == 0) {
    RenameShowFile(edited);
  } else {
    RetitleShowFile(edited);
  }
  return kApplyDone;
}

u8 ApplyTyped() {
  if (ShowsScreen.menuOpen == 0 && ShowsScreen.viewOpen == 0) {
    const u8 r = ApplyEditor();
    if (r != kApplyNothing) return r;
  }
  i32 tenths = 0;
  if (ReadNumberToken(nullptr, &tenths) == 0) return kApplyNothing;
  FinishCommand();
  return ShowsMenuAction(tenths);
}

// ---- Keys ----

void MoveInMenu(int step) {
  ShowsScreen.menuField = static_cast<u8>((ShowsScreen.menuField + 4 + step) % 4);
}

void MoveInView(int rowStep, int columnStep) {
  if (rowStep != 0) {
    ShowsScreen.viewRow =
        static_cast<u8>((ShowsScreen.viewRow + kLoadSelectedRows + rowStep) % kLoadSelectedRows);
    if (ShowsScreen.viewColumn >= kViewRows[ShowsScreen.viewRow].columns) ShowsScreen.viewColumn = 0;
  }
  if (columnStep != 0) {
    const u8 n = kViewRows[ShowsScreen.viewRow].columns;
    ShowsScreen.viewColumn = static_cast<u8>((ShowsScreen.viewColumn + n + columnStep) % n);
  }
}

void MoveInList(int rowStep, int columnStep) {
  if (rowStep != 0) {
    const int lines = ShowsScreen.count + 1;
    MoveSelection(static_cast<u16>((ShowsScreen.selected + lines + rowStep) % lines));
  }
  if (columnStep != 0) {
    u8 c = ShowsScreen.column;
    for (int tries = 0; tries < 3; ++tries) {
      c = static_cast<u8>((c + 3 + columnStep) % 3);
      if (c != 1 || (!OnFolder() && !AsciiKind())) break;
    }
    ShowsScreen.column = c;
  }
}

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
  if (value > 1) {
    SetScreen(kMainMenuScreen, 0);
    return;
  }
  AfterApply(value, [] {
    ShowsScreen.menuOpen = ShowsScreen.menuOpen != 0 ? 0 : 1;
    if (ShowsScreen.menuOpen != 0) ShowsScreen.viewOpen = 0;
    ShowsScreen.savedEntry = kNoSavedEntry;
  });
}

// ---- Mouse ----

void PickAt(u8 column, u8 row) {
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
    ShowsScreen.menuField = column < 13 ? 0 : column < 26 ? 1 : column < 34 ? 2 : 3;
    return;
  }
  if (row >= kFirstEntryRow && row < kFirstEntryRow + kShowsVisibleRows) {
    const u32 index = ShowsScreen.first + (row - kFirstEntryRow);
    if (index > ShowsScreen.count) return;
    ShowsScreen.menuOpen = 0;
    ShowsScreen.viewOpen = 0;
    MoveSelection(static_cast<u16>(index));
    ShowsScreen.column = column < 13 ? 0 : column < 34 ? 1 : 2;
    if (ShowsScreen.column == 1 && (OnFolder() || AsciiKind())) ShowsScreen.column = 2;
    return;
  }
  if (row >= kExamRow && row <= 33 && column >= kViewColumn && OnFile() && !AsciiKind()) {
    for (u8 r = 0; r < kLoadSelectedRows; ++r) {
      if (kViewRows[r].screenRow != row) continue;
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
  if (ClickPickList() == 0 && ApplyTyped() < kApplyFailed) {
    PickAt(g_Mouse.column, g_Mouse.row);
    FinishCommand();
  }
  FollowEditor();
  PostRedraw();
}

// ---- Drawing ----

void DrawChoices(const char* text, u8 width, u8 column, u8 row, const u8* attributes) {
  const std::size_t entries = std::strlen(text) / width;
  const u8 count = static_cast<u8>(entries < kPickListRows ? entries : kPickListRows);
  i16 ids[kPickListRows];
  for (u8 k = 0; k < count; ++k) {
    const char* entry = text + static_cast<std::size_t>(k) * width;
    ids[k] = entry[0] == ' ' && entry[1] >= '0' && entry[1] <= '9' && entry[2] == ':'
                 ? static_cast<i16>((entry[1] - '0') * 10)
                 : kPickNoItem;
  }
  DrawListBox(text, column, row, width, count, 2, attributes, ids);
}

void DrawDriveChoices() {
  char text[5 * kDriveChoiceWidth + 1];
  std::memset(text, '-', kDriveChoiceWidth);
  u8 attributes[9];
  u8 n = 0;
  for (u8 kind = 0; kind < 4; ++kind) {
    std::snprintf(text + (kind + 1) * kDriveChoiceWidth, kDriveChoiceWidth + 1, " %u: %-11s",
                  kind, GetDriveKindName(kind));
    if (!IsDriveOffered(kind)) {
      attributes[n++] = kind;
      attributes[n++] = kGreyedChoiceAttr;
    }
  }
  attributes[n] = 0xFF;
  DrawChoices(text, kDriveChoiceWidth, kMenuColumns[0], kMenuRow, attributes);
}

void DrawMenuBar() {
  PutText(kMainTextScreen, TextCell(kMenuRow, 0), GetDriveKindName(ShowBrowserSelection.drive));
  SetTextChar(kMainTextScreen, TextCell(kMenuRow, 12), kGlyphFieldMark);
  PutText(kMainTextScreen, TextCell(kMenuRow, 13), AsciiKind() ? "ASCII Shows" : "ZN Shows");
  SetTextChar(kMainTextScreen, TextCell(kMenuRow, 25), kGlyphFieldMark);
  PutText(kMainTextScreen, TextCell(kMenuRow, 26), "Update");
  SetTextChar(kMainTextScreen, TextCell(kMenuRow, 33), kGlyphFieldMark);
  PutText(kMainTextScreen, TextCell(kMenuRow, 34), "Format");
  const char* path = Drive().path;
  PutText(kMainTextScreen, TextCell(kMenuRow, 42), std::strlen(path) > 2 ? path + 2 : "");
  if (ShowsScreen.menuOpen == 0) return;
  const u8 field = ShowsScreen.menuField;
  const u8 width = field == 0 ? 12 : field == 1 ? 12 : field == 2 ? 7 : 6;
  FillRows(kMainTextScreen, kAttrPlane, TextCell(kMenuRow, kMenuColumns[field]), 1, kCursorAttr, width);
}

void DrawEntryRow(u16 index, u8 row) {
  const ShowListEntry& e = ShowsScreen.entries[index];
  const u32 cell = TextCell(row, 0);
  if (index < ShowsScreen.count) {
    const unsigned day = e.dosDate & 0x1F;
    const unsigned month = (e.dosDate >> 5) & 0x0F;
    const unsigned year = 1980 + (e.dosDate >> 9);
    const unsigned hour = e.dosTime >> 11;
    const unsigned minute = (e.dosTime >> 5) & 0x3F;
    if (e.folder != 0) {
      PrintAt(kMainTextScreen, cell, "%-12s", e.name);
    } else if (AsciiKind()) {
      PrintAt(kMainTextScreen, cell, "%-12s%43s%4u  %02u-%02u-%04u %02u:%02u", e.name, "",
              e.size / 1024, day, month, year, hour, minute);
    } else {
      PrintAt(kMainTextScreen, cell, "%-12s %20s %11s %4s     %4u  %02u-%02u-%04u %02u:%02u",
              e.name, e.title, e.model, e.version, e.size / 1024, day, month, year, hour, minute);
    }
  }
  if (index == ShowsScreen.selected) FillRows(kMainTextScreen, kAttrPlane, cell, 1, kCursorAttr, kTextColumns);
}

void PutStatsTriple(u8 row, u8 column, const u8* triple) {
  const u16 count = LoadLE16(triple);
  if (count == 0) return;
  char first[16];
  char last[16];
  FormatTenths(first, sizeof first, LoadLE16(triple + 2), true);
  FormatTenths(last, sizeof last, LoadLE16(triple + 4), false);
  PrintAt(kMainTextScreen, TextCell(row, column), "%4u  %s-%s", static_cast<unsigned>(count), first, last);
}

void DrawExam() {
  if (!OnFile() || AsciiKind()) return;
  const ShowListEntry& e = Selected();
  for (u8 i = 0; i < kShowStatsListCount; ++i) {
    const u8 row = static_cast<u8>(kExamRow + i);
    PutText(kMainTextScreen, TextCell(row, 0), kExamLabels[i]);
    PutStatsTriple(row, 15, e.statistics + kShowStatsListsField + i * 6);
  }
  PrintAt(kMainTextScreen, TextCell(29, 0), "Channels %4u   Fixtures %4u", e.channels, e.fixtures);
  const struct {
    u8 row;
    const char* label;
    u32 field;
  } usage[2] = {{30, "Channels Used", kShowStatsChannelsField},
                {31, "Fixtures Used", kShowStatsFixturesField}};
  for (const auto& u : usage) {
    PutText(kMainTextScreen, TextCell(u.row, 0), u.label);
    const u8* triple = e.statistics + u.field;
    if (LoadLE16(triple) != 0) {
      PrintAt(kMainTextScreen, TextCell(u.row, 15), "%4u   %4u-%u", LoadLE16(triple),
              LoadLE16(triple + 2), LoadLE16(triple + 4));
    }
  }
  const u16 flags = LoadLE16(e.statistics);
  const auto edited = [flags](u16 bit) { return (flags & bit) != 0 ? "EDITED " : "default"; };
  PrintAt(kMainTextScreen, TextCell(32, 0), "Channels Patch:%s  Curves:%s",
          edited(kShowStatsPatchEdited), edited(kShowStatsCurvesEdited));
  PrintAt(kMainTextScreen, TextCell(33, 0), "Midi Patch:%s       Time Code:%s",
          edited(kShowStatsMidiEdited), (flags & kShowStatsTimeCode) != 0 ? "YES" : "no ");
}

void DrawView() {
  static constexpr u8 kNoOverwriteAttr[3] = {0xF7, 0x87, 0x07};
  for (u8 r = 0; r < kLoadSelectedRows; ++r) {
    const ViewRow& v = kViewRows[r];
    const LoadSelectedItem& item = LoadSelectedTable[r];
    PutText(kMainTextScreen, TextCell(v.screenRow, kViewColumn), v.label);
    if (v.columns == 4) {
      char from[16];
      char to[16];
      FormatTenths(from, sizeof from, item.from, true);
      FormatTenths(to, sizeof to, item.to, false);
      PrintAt(kMainTextScreen, TextCell(v.screenRow, kViewFromColumn), "%s-%s", from, to);
    }
    PutText(kMainTextScreen, TextCell(v.screenRow, kViewLoadColumn), item.load != 0 ? "YES" : "NO ");
    if (v.columns >= 2) {
      PutText(kMainTextScreen, TextCell(v.screenRow, kViewOverwriteColumn),
              item.overwrite != 0 ? "YES" : "NO ");
    } else {
      FillRows(kMainTextScreen, kAttrPlane, TextCell(v.screenRow, kViewOverwriteColumn), 1,
               kNoOverwriteAttr[ColourScheme() <= 2 ? ColourScheme() : 0], 9);
    }
  }
  const ViewRow& v = kViewRows[ShowsScreen.viewRow];
  switch (ShowsScreen.viewColumn) {
    case 0:
    case 1: {
      const u8 column = ShowsScreen.viewColumn == 0 ? kViewLoadColumn : kViewOverwriteColumn;
      FillRows(kMainTextScreen, kAttrPlane, TextCell(v.screenRow, column), 1, kCursorAttr, 3);
      DrawChoices(kYesNoChoices, 8, column, v.screenRow, nullptr);
      break;
    }
    default:
      DrawNumberEntry(ShowsScreen.viewColumn == 2 ? kViewFromColumn : kViewToColumn, v.screenRow, 4);
      break;
  }
}

void DrawOpenElement() {
  if (ShowsScreen.menuOpen != 0) {
    switch (ShowsScreen.menuField) {
      case 0:
        DrawDriveChoices();
        break;
      case 1:
        DrawChoices(kKindChoices, 16, kMenuColumns[1], kMenuRow, nullptr);
        break;
      case 2:
        DrawChoices(kUpdateChoices, 11, kMenuColumns[2], kMenuRow, nullptr);
        break;
      default: {
        const u8 greyed[3] = {0, kGreyedChoiceAttr, 0xFF};
        DrawChoices(kFormatChoices, 23, kMenuColumns[3], kMenuRow,
                    DriveState.floppyPresent != 0 ? nullptr : greyed);
        break;
      }
    }
    return;
  }
  if (ShowsScreen.viewOpen != 0) {
    DrawView();
    return;
  }
  if (TextEntryLine.active != 0) {
    DrawTextEntryLine();
    return;
  }
  if (ShowsScreen.column != 2) return;
  u8 attributes[2 * 8 + 1];
  u8 n = 0;
  for (u8 choice = 0; choice < 8; ++choice) {
    if (!ChoiceGreyed(choice)) continue;
    attributes[n++] = choice;
    attributes[n++] = kGreyedChoiceAttr;
  }
  attributes[n] = 0xFF;
  const u8 row = static_cast<u8>(kFirstEntryRow + ShowsScreen.selected - ShowsScreen.first);
  DrawChoices(kChoiceBox, kChoiceWidth, kChoiceColumn, row, attributes);
}

}  // namespace

// ---- The screen's routines ----

void InitShowsScreen(i16 parameter) {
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
  if (parameter == kReactivateScreen) return;
  ShowsScreen.menuOpen = 0;
  ShowsScreen.viewOpen = 0;
  ShowsScreen.column = 2;
  ShowsScreen.savedEntry = kNoSavedEntry;
  ShowsScreen.first = 0;
  ShowsScreen.selected = kMaxShowEntries;
  for (u8 kind = 0; kind < 4; ++kind) {
    if (ShowDrives[kind].depth == 0) ResetDrivePath(kind);
  }
}

void DrawShowsScreen() {
  if (ShowBrowserSelection.freeSpace == kFreeSpaceNotScanned) ScanShowFolder();
  ClearPickList();
  KeepSelectionShown();
  FollowEditor();
  const bool view = ShowsScreen.viewOpen != 0;
  DrawScreenTitle("Shows", nullptr, BandAttr());
  PutText(kMainTextScreen, TextCell(kTitleRow, 20), MessageText(view ? kMsgViewTitle : kMsgListTitle));
  if (ShowBrowserSelection.freeSpace >= 0xFFFFFFFEu) {
    PutText(kMainTextScreen, TextCell(kTitleRow, 48), "+4 Gbytes free");
  } else {
    PrintAt(kMainTextScreen, TextCell(kTitleRow, 48), "%u Kbytes free",
            ShowBrowserSelection.freeSpace / 1024);
  }
  if (g_Mouse.pointerShown != 0) PutText(kMainTextScreen, TextCell(kTitleRow, 70), "\x02\x02\x02\x02 \x01\x01\x01\x01");
  DrawMenuBar();
  PutText(kMainTextScreen, TextCell(kHeaderRow, 0),
          "Name         Title                Board       Ver  F Kbytes Date       Time");
  for (u8 r = 0; r < kShowsVisibleRows; ++r) {
    const u32 index = ShowsScreen.first + r;
    if (index > ShowsScreen.count) break;
    DrawEntryRow(static_cast<u16>(index), static_cast<u8>(kFirstEntryRow + r));
  }
  PutText(kMainTextScreen, TextCell(15, 0), "Exam");
  PutText(kMainTextScreen, TextCell(15, kViewColumn), "Load Selected");
  PutText(kMainTextScreen, TextCell(16, 0),
          "Item           Number From-To    Config  Item       From-To       Load Overwrite");
  DrawExam();
  DrawOpenElement();
}

void ScanShowFolder() {
  ShowErrorLine("      WAIT...");
  ShowsScreen.count = 0;
  ShowsScreen.first = 0;
  const u8 kind = ShowBrowserSelection.drive;
  ShowBrowserSelection.freeSpace = 0;
  if (kind == kDriveFloppy && !IsFloppyPresent()) {
    ShowsScreen.entries[0] = ShowListEntry{};
    return;
  }
  ShowBrowserSelection.freeSpace = DriveFreeSpace(kind);
  std::string folder;
  std::vector<ShowListEntry> folders;
  std::vector<ShowListEntry> files;
  DIR* dir = FolderPathLinux(folder) ? opendir(folder.c_str()) : nullptr;
  if (dir != nullptr) {
    const std::string dosFolder = Drive().path;
    while (const dirent* d = readdir(dir)) {
      if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
      std::string shortName;
      if (!IsShortName(d->d_name, shortName)) continue;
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
        if (Drive().depth >= kMaxFolderDepth) continue;
        e.folder = 1;
        folders.push_back(e);
      } else if (S_ISREG(st.st_mode)) {
        if (!ReadShowHeader(e, hostPath, ShowBrowserSelection.fileKind)) continue;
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
      if (ShowsScreen.count >= kMaxShowEntries) break;
      ShowsScreen.entries[ShowsScreen.count++] = e;
    }
  }
  ShowsScreen.entries[ShowsScreen.count] = ShowListEntry{};
}

bool ReadShowHeader(ShowListEntry& entry, const std::string& hostPathPath, u8 fileKind) {
  std::FILE* f = std::fopen(hostPathPath.c_str(), "rb");
  if (f == nullptr) return false;
  u8 head[kShowHeaderSize] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return fileKind == 0 ? ReadShowKind(entry, head, got) : ReadAsciiKind(head, got);
}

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
  if (char* blank = std::strchr(name, ' ')) *blank = 0;
  if (std::strcmp(name, Selected().name) == 0) return;
  if (!Ask(kMsgAskRename)) return;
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
  Rescan(result == 0 ? shortName.c_str() : nullptr);
}

void RetitleShowFile(const char* edited) {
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
  std::memcpy(Selected().title, title, sizeof Selected().title);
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
    MouseHooksAway away;
    WaitEnter();
  }
  Rescan();
}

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
