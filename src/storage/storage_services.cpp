#include "storage/storage_services.h"

#include <cstring>

#include "core/redraw.h"
#include "core/settings.h"

namespace zn {

DriveStateRecord DriveState;
u8 g_NextRestoreSlot = 0;
int g_PrinterMessageRow = 0;
ShowBrowserSelectionState ShowBrowserSelection;
u8 PrintHeader[kPrintHeaderSize] = {};

namespace {

u8 g_SectorBuffer[kSectorSize] = {};

// The drive of the hard disk kind: the standard library's current drive, which here is
// always the data root's C folder (platform/paths.h).
constexpr u8 kHardDiskDrive = 3;
constexpr u8 kFloppyDrive = 1;
constexpr u8 kUsbDriveE = 5;
constexpr u8 kUsbDriveF = 6;

}  // namespace

void InitDriveState() {
  DriveState.sectorBuffer = g_SectorBuffer;
  DriveState.sectorOffset = 0;
  DriveState.floppyPresent = 1;
  DriveState.usbStickCount = 0;
  DriveState.hardDiskDrive = kHardDiskDrive;
}

u8 GetDriveNumber(u8 kind) {
  switch (kind) {
    case kDriveFloppy:
      return kFloppyDrive;
    case kDriveUsbA:
      return DriveState.usbStickCount == 1 ? kUsbDriveE : kUsbDriveF;
    case kDriveUsbB:
      return kUsbDriveE;
    default:
      // Before InitDriveState ran the hard disk is still C:.
      return DriveState.hardDiskDrive != 0 ? DriveState.hardDiskDrive : kHardDiskDrive;
  }
}

void FindNewestRestoreSlot() { g_NextRestoreSlot = 0; }

void AutosaveShow() {}

void ClearShow(int) { InitConsoleState(0); }

void InitPrinter(int row) { g_PrinterMessageRow = row; }

void ResetShowBrowserSelection() { ShowBrowserSelection = ShowBrowserSelectionState{}; }

void InitShowsScreen(i16) {}
void DrawShowsScreen() { DrawPlaceholderTitle("SHOWS SCREEN"); }
void InitPrinterScreen(i16) {}
void DrawPrinterScreen() { DrawPlaceholderTitle("PRINTER SCREEN"); }
void InitAutosaveScreen(i16) {}
void DrawAutosaveScreen() { DrawPlaceholderTitle("AUTOSAVE SCREEN"); }
void InitToolsScreen(i16) {}
void DrawToolsScreen() { DrawPlaceholderTitle("TOOLS SCREEN"); }
void InitFileToolsScreen(i16) {}
void DrawFileToolsScreen() { DrawPlaceholderTitle("FILE TOOLS SCREEN"); }

void ResetStorageServices() {
  DriveState = DriveStateRecord{};
  std::memset(g_SectorBuffer, 0, sizeof g_SectorBuffer);
  g_NextRestoreSlot = 0;
  g_PrinterMessageRow = 0;
  ResetShowBrowserSelection();
  std::memset(PrintHeader, 0, sizeof PrintHeader);
}

}  // namespace zn
