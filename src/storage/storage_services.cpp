#include "storage/storage_services.h"

#include <cstring>

#include "core/settings.h"
#include "storage/drives.h"
#include "ui/messages.h"
#include "ui/redraw.h"

namespace zn {

DriveStateRecord DriveState;
u8 g_NextRestoreSlot = 0;
int g_PrinterMessageRow = 0;
ShowBrowserSelectionState ShowBrowserSelection;
u8 PrintSettings[kPrintSettingsSize] = {};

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
  DriveState.usbStickCount = CountUsbDriveFolders();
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

void ResetShowBrowserSelection() { ShowBrowserSelection = ShowBrowserSelectionState{}; }

void ResetStorageServices() {
  DriveState = DriveStateRecord{};
  std::memset(g_SectorBuffer, 0, sizeof g_SectorBuffer);
  g_NextRestoreSlot = 0;
  g_PrinterMessageRow = 0;
  ResetShowBrowserSelection();
  std::memset(PrintSettings, 0, sizeof PrintSettings);
}

}  // namespace zn
