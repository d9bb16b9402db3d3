// What the console core and the stores need of show storage: the autosave, the
// drives, the printer emulation, clearing the show before a load, and the routines of
// screens 36, 37, 38, 53 and 54.
//
// Until show files exist these do the least their callers rely on. The show loader
// (ParseShowImage) and writer (SerializeShow) are not declared here: their arguments
// (the show image, its sections, the work buffer) come with the show file format.
#pragma once

#include <string>

#include "platform/bytes.h"
#include "setup/storage_calls.h"

namespace zn {

// The drive kinds (DriveKind) are declared with the drive calls of the setup screens, in
// setup/storage_calls.h.

inline constexpr u32 kSectorSize = 512;

// The drive configuration, set once at start by InitDriveState.
struct DriveStateRecord {
  u8* sectorBuffer = nullptr;  // the disk helper's one 512-byte sector buffer
  u32 sectorOffset = 0;        // where the next floppy request reads or writes in it
  u8 floppyPresent = 0;        // 1: a floppy drive exists
  u8 usbStickCount = 0;        // 0: no USB choice; 1 "USB-Stick"; 2 "USB-A/B-Stick"
  u8 hardDiskDrive = 0;        // DOS drive number of the hard disk: 3 = C:
};
extern DriveStateRecord DriveState;

// At start (RestoreShowMemory): the sector buffer attached, floppy present 1, one USB
// stick for each USB drive folder the data root holds (storage/drives.h), and the hard disk the current drive, which on this system is always C: (3): the hard
// disk is the data root's folder C (platform/paths.h).
void InitDriveState();
// The DOS drive number of a drive kind (1 = A:, 3 = C:; the letter is number + 0x40):
// 0 the hard disk; 1 the floppy, A:; 2 and 3 E: (5) for the only stick when the USB
// count is 1, else F: (6) for USB A and E: (5) for USB B. Unknown kinds give the hard disk.
u8 GetDriveNumber(u8 kind);

// At start: creates the autosave folders and chooses the next restore slot, the one after
// the newest restore file (storage/autosave.h).
void FindNewestRestoreSlot();
// Writes the show to the next restore slot (storage/autosave.h).
void AutosaveShow();
// The next restore slot 0-9 (a value above 9 counts as 0).
extern u8 g_NextRestoreSlot;

// ClearShow, which the setup screens call too, is declared in setup/storage_calls.h.

// Resets the printer emulation; `row` is the text screen row used for printing messages.
void InitPrinter(int row);
// The row InitPrinter chose.
extern int g_PrinterMessageRow;

// The show browser's selection: the current drive, the file kind (0 show
// files, 1 USITT ASCII) and the free space of the drive, whose start mark 0xFFFFFFFF
// makes the Shows screen scan its folder at its first draw. Cleared (to the start state)
// by ScanMessageFiles through ResetShowBrowserSelection.
inline constexpr u32 kFreeSpaceNotScanned = 0xFFFFFFFF;
struct ShowBrowserSelectionState {
  u8 drive = kDriveHardDisk;
  u8 fileKind = 0;
  u32 freeSpace = kFreeSpaceNotScanned;
};
extern ShowBrowserSelectionState ShowBrowserSelection;
void ResetShowBrowserSelection();

// The Printer screen's choices of what a report holds (the PrintSettings record, laid out
// in storage/printer.h); InitConsoleState clears it.
inline constexpr u32 kPrintSettingsSize = 82;
extern u8 PrintSettings[kPrintSettingsSize];

// The USITT ASCII exchange of the Shows screen's "ASCII Shows" list, by DOS name
// (storage/usitt.h). The import logs on text screen 1 and waits for ENTER: 1 when the
// stream ended with ENDDATA, 2 otherwise (refused with a message, or stopped early). The
// export replaces the file only once the new text is whole: 1 written, 2 not (message
// shown, an existing file kept).
int ImportUsittFile(const std::string& dosName);
int ExportUsittFile(const std::string& dosName);

// Screens 36 shows (screens/shows_screen.cpp), 37 printer (storage/printer_screen.cpp), 38
// autosave, 53 tools, 54 file tools (see screens/screen_services.h for the contract).
void InitShowsScreen(i16 parameter);
void DrawShowsScreen();
void InitPrinterScreen(i16 parameter);
void DrawPrinterScreen();
void InitAutosaveScreen(i16 parameter);
void DrawAutosaveScreen();
void InitToolsScreen(i16 parameter);
void DrawToolsScreen();
void InitFileToolsScreen(i16 parameter);
void DrawFileToolsScreen();

// Program-start state of everything above (the folder's whole reset is ResetStorageState,
// storage_reset.h).
void ResetStorageServices();

}  // namespace zn
