/*
 * Lists the fixture type files on the chosen drive and loads, saves, deletes and files them by
 * manufacturer number. The listing itself is held in FixtureLibrary, while the drive, folder, mode
 * and cursor that give it meaning are held in FixturePatchScreen. A scan with folder 255 fills the
 * pick list of folders, and a scan with a folder number fills the entries. ApplyLibraryEntry leads
 * from one to the other: column 0 chooses the folder, column 1 acts on the entry under the cursor.
 * An entry index is valid only together with the folder that was scanned last, because EntryPath
 * builds the path from both.
 */
#include "library/fixture_library_disk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/file_names.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "core/show_memory.h"
#include "library/fixture_patch_screen.h"
#include "library/fixture_type_views.h"
#include "library/storage_calls.h"
#include "library/type_names.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

FixtureLibraryState FixtureLibrary;

namespace {

constexpr u32 kMinFileSize = 53;   // a valid file is longer than its 52-byte header
// Used both as the size test before a file is opened and as the limit given to ReadWholeFile when
// a loose file is copied.
constexpr u32 kMaxFileSize = 63'999;
constexpr u32 kHeaderBytes = 52;
constexpr u8 kLibraryRows = 30;
// Text row of the first listing line. Drawing and mouse picking both convert with it, so listing
// row r appears on text row kFirstRow + r - firstRow.
constexpr u8 kFirstRow = 4;
constexpr u8 kRuleAttr = 0xE0;
// Drive kinds of the choice line: 0 the hard disk ... 3 the second USB stick.
constexpr u8 kHardDiskKind = 0;
constexpr i32 kLastDriveKind = 3;

FixtureLibraryState& L() { return FixtureLibrary; }
FixturePatchScreenState& S() { return FixturePatchScreen; }

// The library lies on the drive of the choice line.
std::string DriveDosName(const char* name) { return std::string(1, DriveLetter(S().drive)) + ":" + name; }

// The number is padded to two digits, so folder 7 ends in "\07". ScanFolders accepts names of
// exactly two digits, and the two forms have to stay alike.
std::string FolderDosName(u8 folder) {
  char text[16];
  std::snprintf(text, sizeof text, "\\%02u", folder);
  return DriveDosName("FIXTURES") + text;
}

bool MapFolder(u8 folder, std::string& path) { return MapDosPath(FolderDosName(folder), path); }
bool MapLibraryRoot(std::string& path) { return MapDosPath(DriveDosName("FIXTURES"), path); }

// An 8.3 directory entry: 1..8 characters, and a "." with 1..3 more, none of them a
// separator or a wildcard.
bool IsDosEntryName(const char* name) {
  if (!IsSafeFileName(name)) return false;
  const char* dot = std::strchr(name, '.');
  const std::size_t length = std::strlen(name);
  const std::size_t base = dot == nullptr ? length : static_cast<std::size_t>(dot - name);
  if (base < 1 || base > 8) return false;
  if (dot == nullptr) return true;
  // For "SPOT.FIX" the length is 8 and the base 4, which leaves 3 for the extension. "A." fails
  // with 0. "A.B.C" gives 3 and passes the range, so the search for a second dot is what refuses
  // it.
  const std::size_t ext = length - base - 1;
  return ext >= 1 && ext <= 3 && std::strchr(dot + 1, '.') == nullptr;
}

// Packs the local date as the DOS form does. 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 22639. A
// date before 1980 has no DOS form and becomes 0, and the mask leaves room for 127 years after
// 1980.
u16 DosDate(time_t when) {
  struct tm t {};
  localtime_r(&when, &t);
  const int years = t.tm_year + 1900 - 1980;
  if (years < 0) return 0;
  return static_cast<u16>((years & 0x7F) << 9 | ((t.tm_mon + 1) & 0x0F) << 5 | (t.tm_mday & 0x1F));
}

// The first 52 bytes of a file, when it has the size of a fixture file and its header
// checksum holds.
bool ReadValidHeader(const std::string& path, u8 (&header)[kHeaderBytes], struct stat& info) {
  // Folders and files of the wrong size are turned away before anything is opened. On success
  // `info` is left filled, and ScanFiles takes the file's date from it.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_size < static_cast<off_t>(kMinFileSize) || info.st_size > static_cast<off_t>(kMaxFileSize)) {
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const std::size_t got = std::fread(header, 1, kHeaderBytes, file);
  std::fclose(file);
  if (got != kHeaderBytes) return false;
  const u16 sum = FixtureTypeChecksum(header, kFileChecksum);
  // The stored checksum has its low byte first: the bytes 0x34, 0x12 read as 0x1234.
  const u16 stored = static_cast<u16>(header[kFileChecksum] | header[kFileChecksum + 1] << 8);
  // A stored value one above the computed sum is accepted too. The cast keeps that comparison in
  // 16 bits, so a sum of 0xFFFF is matched by 0xFFFF or 0.
  return stored == sum || stored == static_cast<u16>(sum + 1);
}

// Collects all names and closes the folder before the first visit, so a visitor may delete files
// or create folders in it without disturbing the reading. The names come in byte order, whatever
// order the file system gives. "." and ".." are passed on as well, and the visitors must filter
// them out. A folder that cannot be opened gives no visits.
template <typename Visit>
void ForEachEntry(const std::string& folder, Visit visit) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) names.emplace_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) visit(n);
}

// Entry 0 is the empty one and stays out of the sort, so pickCount must be at least 1 here;
// ScanFolders sees to that.
void SortPicks() {
  std::sort(L().picks + 1, L().picks + L().pickCount, [](const ManufacturerPick& a, const ManufacturerPick& b) {
    auto rank = [](const ManufacturerPick& p) {
      return p.number == kUserManufacturer ? 2 : (std::strcmp(p.code, "?????") == 0 ? 1 : 0);
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (rank(a) == 0) return std::strcmp(a.code, b.code) < 0;
    return a.number < b.number;
  });
}

void AddPick(u8 number) {
  // The array has kManufacturerCount + 1 places, the extra one for the empty entry, so a count of
  // 100 still leaves room for one more pick and 101 is full.
  if (L().pickCount > kManufacturerCount) return;
  ManufacturerPick& p = L().picks[L().pickCount++];
  p.number = number;
  std::snprintf(p.code, sizeof p.code, "%s", ManufacturerCode(number));
}

void ScanFolders() {
  // The empty entry is counted from the start, even when the root cannot be mapped. A count of 1
  // after the scan therefore means that no folder was found.
  L().pickCount = 1;
  L().pickFirst = 0;
  L().picks[0] = ManufacturerPick{};
  std::string root;
  if (!MapLibraryRoot(root)) return;
  ForEachEntry(root, [](const std::string& name) {
    if (name.size() != 2 || name[0] < '0' || name[0] > '9' || name[1] < '0' || name[1] > '9') return;
    std::string path;
    const u8 number = static_cast<u8>((name[0] - '0') * 10 + (name[1] - '0'));
    // A plain file may also be called "07", so the name alone does not make it a manufacturer
    // folder.
    if (!MapFolder(number, path) || !FolderExists(path)) return;
    AddPick(number);
  });
}

// Rebuilds the entries from one folder. The count is cleared first, so a folder that cannot be
// mapped or opened leaves an empty listing instead of the previous one. Beyond kMaxLibraryEntries
// the remaining files, in name order, are left out.
void ScanFiles(u8 folder) {
  L().entryCount = 0;
  std::string path;
  if (!MapFolder(folder, path)) return;
  ForEachEntry(path, [&](const std::string& name) {
    if (L().entryCount >= kMaxLibraryEntries || !IsDosEntryName(name.c_str())) return;
    u8 header[kHeaderBytes];
    struct stat info {};
    if (!ReadValidHeader(path + "/" + name, header, info)) return;
    FixtureListEntry& e = L().entries[L().entryCount++];
    e = FixtureListEntry{};
    CopyHeaderText(e.name, header + kFileName, kFileNameSize);
    CopyHeaderText(e.fileName, header + kFileFileName, kTypeFileNameLength);
    CopyHeaderText(e.comment, header + kFileComment, kTypeCommentSize);
    // The name test above limits this name to 12 characters, so it fits whole. It may differ from
    // the file name in the header, and it is the one by which EntryPath finds the file.
    std::snprintf(e.dirName, sizeof e.dirName, "%s", name.c_str());
    e.date = DosDate(info.st_mtime);
    e.manufacturer = header[kFileManufacturer];
    e.model = header[kFileModel];
    e.footprint = header[kFileFootprint];
  });
  // The stable sort keeps files of the same manufacturer and model in name order.
  // DrawFixtureLibrary needs equal manufacturers and models side by side, because it prints them
  // only where they change.
  std::stable_sort(L().entries, L().entries + L().entryCount, [](const FixtureListEntry& a, const FixtureListEntry& b) {
    return a.manufacturer != b.manufacturer ? a.manufacturer < b.manufacturer : a.model < b.model;
  });
}

// Gives the path of a listed file. With folder 255, where no folder is chosen yet, it fails, so
// nothing can be loaded or deleted from the folder list.
bool EntryPath(u32 index, std::string& path) {
  if (index >= L().entryCount || S().folder >= kManufacturerCount) return false;
  std::string folder;
  if (!MapFolder(S().folder, folder)) return false;
  const char* name = L().entries[index].dirName;
  if (!IsDosEntryName(name)) return false;
  path = folder + "/" + name;
  return true;
}

// Copies a loose file into its folder under its header file name; false when it must stay.
bool MoveLooseFile(const std::string& from, const u8 (&header)[kHeaderBytes]) {
  const u8 manufacturer = header[kFileManufacturer];
  if (manufacturer >= kManufacturerCount) return false;
  char fileName[kTypeFileNameLength + 1];
  CopyHeaderText(fileName, header + kFileFileName, kTypeFileNameLength);
  // The name comes from inside the file and is about to become part of a path, so it must fill all
  // 12 characters and have the padded 8.3 form.
  if (std::strlen(fileName) != kTypeFileNameLength || !IsPaddedFileName83(fileName)) {
    return false;
  }
  if (!EnsureDosFolder(FolderDosName(manufacturer))) return false;
  std::string to;
  if (!MapDosPath(FolderDosName(manufacturer) + "\\" + fileName, to)) return false;
  // A file of that name in the folder is never overwritten by another one.
  if (FileExists(to)) return false;
  std::vector<u8> bytes;
  if (!ReadWholeFile(from, bytes, kMaxFileSize)) return false;
  // The original is removed only after the copy has been written, so a failed write leaves the
  // loose file where it was.
  if (!WritePrivateFileAtomic(to, bytes.data(), bytes.size())) return false;
  return unlink(from.c_str()) == 0;
}

void ShowWait() {
  ShowErrorLine("      WAIT...");
}

}  // namespace

// `out` needs room for length + 1 characters. The text ends at the first zero byte or at `length`,
// and control characters become spaces so that they cannot show up as glyphs on the text screen.
void CopyHeaderText(char* out, const u8* from, u32 length) {
  u32 i = 0;
  for (; i < length && from[i] != 0; ++i) {
    const u8 c = from[i];
    out[i] = c < 0x20 ? ' ' : static_cast<char>(c);
  }
  out[i] = '\0';
}

void RenameSpotsFolder() {
  std::string spots;
  std::string fixtures;
  if (!MapDosPath(DriveDosName("SPOTS"), spots) || !MapLibraryRoot(fixtures)) return;
  // When both folders exist neither is touched, and the library goes on using FIXTURES.
  if (FolderExists(spots) && !FolderExists(fixtures)) std::rename(spots.c_str(), fixtures.c_str());
}

u32 MoveLooseFixtureFiles() {
  std::string root;
  if (!MapLibraryRoot(root)) return 0;
  u32 moved = 0;
  bool asked = false;
  bool agreed = false;
  ForEachEntry(root, [&](const std::string& name) {
    // The question is put once, at the first valid loose file, so it does not appear when there is
    // nothing to move. After a refusal the remaining names are passed over.
    if ((asked && !agreed) || !IsDosEntryName(name.c_str())) return;
    u8 header[kHeaderBytes];
    struct stat info {};
    const std::string path = root + "/" + name;
    if (!ReadValidHeader(path, header, info)) return;
    if (!asked) {
      asked = true;
      agreed = AskOnMessageLine(kMsgMoveLooseFixtures);
      if (!agreed) return;
    }
    if (MoveLooseFile(path, header)) ++moved;
  });
  return moved;
}

bool ScanFixtureLibrary(u8 folder) {
  RenameSpotsFolder();
  if (folder != 255) {
    ScanFiles(folder);
    return true;
  }
  ShowWait();
  // Without entries ClampLibraryCursor holds the cursor in column 0, where a folder is chosen.
  L().entryCount = 0;
  // If this finds no folder on the hard disk, the loose files are offered for moving, and a second
  // scan picks up the folders that this created.
  ScanFolders();
  // Loose files are gathered into folders on the hard disk only.
  if (L().pickCount == 1 && S().drive == kHardDiskKind && MoveLooseFixtureFiles() > 0) ScanFolders();
  SortPicks();
  ClearMessageLine();
  return true;
}

bool SaveSlotToLibrary(u8 slot) {
  std::vector<u8> record;
  // The record and its file name are checked before the drive is touched, so a slot that cannot be
  // saved leaves no new folder behind.
  if (!FixtureSlotUsed(slot) || SerialiseFixtureType(slot, record) == 0) {
    ShowMessage(kMsgFileOperationFailed);
    return false;
  }
  char fileName[kTypeFileNameLength + 1];
  CopyHeaderText(fileName, record.data() + kFileFileName, kTypeFileNameLength);
  const u8 manufacturer = record[kFileManufacturer];
  if (manufacturer >= kManufacturerCount || std::strlen(fileName) != kTypeFileNameLength ||
      !IsPaddedFileName83(fileName)) {
    ShowMessage(kMsgFileOperationFailed);
    return false;
  }
  if (!DriveReadyForWriting(S().drive)) return false;
  RenameSpotsFolder();
  std::string path;
  if (!EnsureDosFolder(FolderDosName(manufacturer)) ||
      !MapDosPath(FolderDosName(manufacturer) + "\\" + fileName, path)) {
    ShowMessage(kMsgCannotWrite);
    return false;
  }
  if (FileExists(path) && !AskOnMessageLine(kMsgFileExistsQuestion)) return false;
  if (!WritePrivateFileAtomic(path, record.data(), record.size())) {
    ShowMessage(kMsgCannotWrite);
    return false;
  }
  // Cleared only once the file is written. After any failure the slot keeps its mark, and
  // DrawCacheList goes on highlighting it.
  Store8(kFixtureTypeModifiedOffset + slot, 0);
  return true;
}

bool LoadLibraryEntry(u8 slot, u32 index) {
  if (!DriveReadyForReading(S().drive)) return false;
  std::string path;
  // Here the path serves only as a check of the index, the folder and the name; the loader is
  // given the DOS name instead.
  if (!EntryPath(index, path)) {
    ShowMessage(kMsgFileOperationFailed);
    return false;
  }
  // The slot loads the file by the name it has in its folder.
  const std::string dos = FolderDosName(S().folder) + "\\" + L().entries[index].dirName;
  if (LoadFixtureTypeFile(slot, dos.c_str()) != kFixtureLoadDone) return false;
  Store8(kFixtureTypeModifiedOffset + slot, 0);
  return true;
}

bool DeleteLibraryEntry(u32 index) {
  std::string path;
  if (!EntryPath(index, path) || unlink(path.c_str()) != 0) {
    ShowMessage(kMsgFileOperationFailed);
    return false;
  }
  return true;
}

// ---- The library view -----------------------------------------------------------------

bool OpenFixtureLibrary(i16 mode) {
  // The listing may move loose files, so the drive must take writing.
  if (!DriveReadyForWriting(S().drive)) {
    // The old listing belongs to a drive that is not ready, so it is emptied rather than left to
    // be picked from.
    ResetFixtureLibrary();
    return false;
  }
  S().libraryMode = mode;
  S().folder = 255;
  ScanFixtureLibrary(255);
  S().view = kFixtureViewLibrary;
  S().choiceMode = 0;
  S().row = 0;
  S().column = 0;
  S().firstRow = 0;
  return true;
}

u8 ApplyLibraryEntry(u8 kind, i32 tenths) {
  // Numbers arrive in tenths, so folder 7 comes as 70 and the division below gives 7 back.
  if ((kind != 2 && kind != 3) || tenths < 0) {
    ShowMessage(kMsgValueNotAllowed);
    return kApplyRefused;
  }
  const i32 n = tenths / 10;
  if (S().column == 0) {
    if (n >= static_cast<i32>(kManufacturerCount)) {
      ShowMessage(kMsgValueNotAllowed);
      return kApplyRefused;
    }
    S().folder = static_cast<u8>(n);
    ScanFixtureLibrary(S().folder);
    S().row = 0;
    S().firstRow = 0;
    S().column = 0;
    return kApplyHandled;
  }
  // The list box offers item 0 alone, the load or the delete. Other numbers are taken without
  // effect.
  if (n != 0) return kApplyHandled;
  const u32 index = static_cast<u32>(S().row);
  const bool done = S().libraryMode == kLibraryDelete ? DeleteLibraryEntry(index)
                                                      : LoadLibraryEntry(S().slot, index);
  if (!done) return kApplyRefused;
  // After a load or a delete the cursor returns to the cache view, on the slot the library was
  // opened from.
  S().view = kFixtureViewCache;
  S().row = S().slot;
  S().column = 0;
  return kApplyHandled;
}

void ClampLibraryCursor() {
  const i16 rows = static_cast<i16>(L().entryCount);
  if (rows == 0) S().column = 0;
  if (S().column > 1) S().column = 1;
  if (S().row >= rows) S().row = static_cast<i16>(rows > 0 ? rows - 1 : 0);
  if (S().row < 0) S().row = 0;
  // Scrolls just far enough to show the cursor. With row 35 and firstRow 0 the page of 30 is
  // exceeded, so firstRow becomes 6 and rows 6 to 35 are shown.
  if (S().row < S().firstRow) S().firstRow = S().row;
  if (S().row >= S().firstRow + kLibraryRows) S().firstRow = static_cast<i16>(S().row - kLibraryRows + 1);
}

void MoveLibraryCursor(i8 rowStep, i8 columnStep) {
  const i16 rows = static_cast<i16>(L().entryCount);
  if (rowStep != 0) S().row = WrapSetupStep(S().row, rowStep, rows > 0 ? rows : 1);
  // Column 1 can be reached only when there are entries to act on.
  if (columnStep != 0) S().column = WrapSetupStep(S().column, columnStep, rows > 0 ? 2 : 1);
}

bool PickLibraryField(u8 column, u8 row) {
  if (row < kFirstRow || row >= kFirstRow + kLibraryRows) return false;
  // With firstRow 6, a click on text row 10 picks listing row 12. A click below the last entry
  // gives a row past the end, which ClampLibraryCursor pulls back.
  S().row = static_cast<i16>(S().firstRow + row - kFirstRow);
  S().column = column <= 15 ? 0 : 1;
  return true;
}

void DrawFixtureLibrary() {
  char text[96];
  std::snprintf(text, sizeof text, "%s %s      %u Fixture Types",
                S().libraryMode == kLibraryDelete ? "Delete" : "Load", GetDriveKindName(S().drive), L().entryCount);
  PutText(kMainTextScreen, TextCell(2, 12), text);
  PutText(kMainTextScreen, TextCell(3, 12), "Manuf");
  SetTextChar(kMainTextScreen, TextCell(3, 17), 0x1F);
  PutText(kMainTextScreen, TextCell(3, 18), "Id   Name  Ch Comment                   File         Date");
  for (u8 k = 0; k < kLibraryRows && S().firstRow + k < static_cast<i16>(L().entryCount); ++k) {
    const u32 i = static_cast<u32>(S().firstRow + k);
    const FixtureListEntry& e = L().entries[i];
    const u32 row = kFirstRow + k;
    // The first line of the page is never treated as a repeat, so its manufacturer and number are
    // printed even when the group began above the page.
    const bool same = k > 0 && L().entries[i - 1].manufacturer == e.manufacturer;
    if (!same) PutText(kMainTextScreen, TextCell(row, 12), ManufacturerCode(e.manufacturer));
    if (!same || L().entries[i - 1].model != e.model) {
      std::snprintf(text, sizeof text, "%02u%02u", e.manufacturer % 100u, e.model % 100u);
      PutText(kMainTextScreen, TextCell(row, 18), text);
    }
    PutText(kMainTextScreen, TextCell(row, 23), e.name);
    std::snprintf(text, sizeof text, "%u", e.footprint);
    PutText(kMainTextScreen, TextCell(row, 29), text);
    PutText(kMainTextScreen, TextCell(row, 32), e.comment);
    PutText(kMainTextScreen, TextCell(row, 58), e.fileName);
    // Undoes the packing of DosDate: 22639 gives day 15, month 3 and year (44 + 80) % 100 = 24,
    // shown as "15-03-24".
    std::snprintf(text, sizeof text, "%02u-%02u-%02u", e.date & 0x1Fu, (e.date >> 5) & 0x0Fu,
                  ((e.date >> 9) + 80u) % 100u);
    PutText(kMainTextScreen, TextCell(row, 71), text);
    if (static_cast<i16>(i) == S().row) FillRows(kMainTextScreen, kAttrPlane, TextCell(row, 12), 1, kRuleAttr, 68);
  }
  const u8 cursorRow = static_cast<u8>(kFirstRow + S().row - S().firstRow);
  if (S().column == 0) {
    // The folders found, one line each: " NN: CODE ", a page of 31 at a time.
    const u32 first = L().pickFirst < L().pickCount ? L().pickFirst : 0;
    const u8 count = static_cast<u8>(std::min<u32>(kManufacturerPage, L().pickCount - first));
    // Each line takes exactly 11 characters with no terminator between them. " %02u: %-5s " comes
    // to 1 + 2 + 2 + 5 + 1 = 11, and the width given to DrawListBox must match.
    std::vector<char> rows(u32{count} * 11 + 1, ' ');
    std::vector<i16> ids(count);
    for (u32 k = 0; k < count; ++k) {
      const u32 p = first + k;
      char line[16];
      if (p == 0) {
        std::snprintf(line, sizeof line, "-----------");
        ids[k] = kPickNoItem;
      } else {
        std::snprintf(line, sizeof line, " %02u: %-5s ", L().picks[p].number % 100u, L().picks[p].code);
        // The id is in tenths like a typed number, since ApplyLibraryEntry divides by ten.
        ids[k] = static_cast<i16>(L().picks[p].number * 10);
      }
      std::memcpy(rows.data() + k * 11, line, 11);
    }
    DrawListBox(rows.data(), 12, cursorRow, 11, count, 2, nullptr, ids.data());
  } else {
    DrawSetupChoiceList(S().libraryMode == kLibraryDelete ? "----------- 0: DELETE " : "----------- 0: LOAD   ",
                        11, 58, cursorRow, 2);
  }
}

u8 ChooseFixtureLibraryDrive(i32 kind) {
  if (kind < 0 || kind > kLastDriveKind || !IsDriveOffered(static_cast<u8>(kind))) {
    ShowMessage(kMsgValueNotAllowed);
    return kApplyRefused;
  }
  // Outside the library view this is all that happens; later saves and openings use the new drive.
  S().drive = static_cast<u8>(kind);
  if (S().view != kFixtureViewLibrary) return kApplyHandled;
  // OpenFixtureLibrary leaves the choice line when it succeeds, so the mode is kept here and put
  // back, and the operator stays on the drive item.
  const u16 choosing = S().choiceMode;
  OpenFixtureLibrary(S().libraryMode);
  S().choiceMode = choosing;
  return kApplyHandled;
}

void ResetFixtureLibrary() {
  L().entryCount = 0;
  L().pickCount = 0;
  L().pickFirst = 0;
}

}  // namespace zn
