// Screen 36, "Shows": the show browser. It lists the show files (or the USITT ASCII text
// files) of the current folder of one drive, shows the header of the selected show without
// loading it, and loads, saves, renames, retitles and deletes shows, makes, enters, leaves
// and removes folders, and formats a floppy disk.
//
// InitShowsScreen and DrawShowsScreen are the screen's routines (storage/storage_services.h);
// the drive, the file kind and the free space live in ShowBrowserSelection there.
#pragma once

#include <string>

#include "platform/bytes.h"
#include "storage/show_statistics.h"

namespace zn {

inline constexpr u32 kShowPathField = 60;
inline constexpr u16 kMaxShowEntries = 300;
inline constexpr u16 kNoSavedEntry = 300;
inline constexpr u8 kShowsVisibleRows = 12;
inline constexpr u8 kMaxFolderDepth = 3;

// The current folder of each drive: depth 0 is the drive's "SHOWS" folder, "%c:SHOWS\".
struct ShowDriveRecord {
  u16 depth = 0;
  char path[kShowPathField] = {};
};
extern ShowDriveRecord ShowDrives[4];

struct ShowListEntry {
  char name[14] = {};  // the 8.3 name, upper case
  char path[kShowPathField] = {};
  char model[12] = {};
  char version[5] = {};
  char title[22] = {};
  u16 channels = 0;
  u16 outputs = 0;  // header word 60; 2048 for files before "2.00"
  u16 fixtures = 0;
  u16 masters = 0;
  u16 dosDate = 0;
  u16 dosTime = 0;
  u32 size = 0;
  u8 statistics[kShowStatisticsSize] = {};
  u8 folder = 0;
};

// The list (entries[count] is the empty "new" line) and the screen's cursor.
struct ShowsScreenState {
  ShowListEntry entries[kMaxShowEntries + 1];
  u16 count = 0;
  u16 selected = kMaxShowEntries;
  u16 first = 0;
  u8 column = 2;  // 0 name, 1 title, 2 the choice box
  u8 menuOpen = 0;
  u8 menuField = 0;  // 0 drive, 1 file kind, 2 Update, 3 Format
  u8 viewOpen = 0;   // the Load Selected view
  u8 viewRow = 0;    // 0-11, a row of the Load Selected table
  u8 viewColumn = 0; // 0 Load, 1 Overwrite, 2 From, 3 To
  u16 savedEntry = kNoSavedEntry;
};
extern ShowsScreenState ShowsScreen;

// Lists the current folder of the current drive: folders first (below depth 3), then the
// files whose header fits the file kind, each group by name, at most 300 in all.
void ScanShowFolder();
// Fills an entry from a file's first bytes; false when the file is not of the kind (show
// files: a 152-byte header with the signature and a "KORVO_" model; text files: a first
// line of at most 80 printable characters).
bool ReadShowHeader(ShowListEntry& entry, const std::string& linuxPath, u8 fileKind);
// Applies a number typed in tenths to the field under the cursor; below 2 when it did not
// fail.
u8 ShowsMenuAction(i32 tenths);

// The operations of the list, each after its question was confirmed.
void DeleteShowFile();
void RenameShowFile(const char* edited);
void RetitleShowFile(const char* edited);
void FormatFloppyDisk();

// Program-start state: every drive at its SHOWS folder, the list empty.
void ResetShowsScreen();

}  // namespace zn
