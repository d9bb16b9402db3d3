// Screen 39, "Devices": its state and the device library listing. The screen's routines
// InitDevicesScreen, DrawDevicesScreen and CommitDeviceEdit are declared in
// library_services.h.
#pragma once

#include <string>
#include <vector>

#include "library/device_library.h"
#include "platform/bytes.h"

namespace zn {

// One device file of the library listing: the name its record gives (shown), the name it
// has in the folder (the one loaded and deleted), its command count and its DOS date.
struct DeviceListEntry {
  char recordName[12] = {};
  std::string directoryName;
  u16 commands = 0;
  u16 date = 0;
};

struct DevicesScreenState {
  bool choiceMode = false;
  i16 choice = 0;  // 0 Edit Ports / Edit Cache, 1 the drive, 2 File Tools
  u8 view = 0;     // 0 Ports, 1 Cache, 2 Device Definition, 3 library listing
  i16 column = 0;
  i16 row = 0;
  i16 firstRow = 0;
  u8 slot = 0;           // the slot displayed or edited
  i16 libraryMode = 20;  // 20 load, 40 delete
  u8 drive = 0;          // drive kind of the library
  std::vector<DeviceListEntry> entries;
  u8 buffer[kDeviceSlotSize] = {};  // DeviceEditBuffer: the slot being edited
};
extern DevicesScreenState g_DevicesScreen;

// Apply (0 nothing, 1 applied, 2 refused) and refresh (cursor into range, the text field
// under it opened) of screen 39.
u8 EditDevicesEntry();
void RefreshDevicesScreen();
// Lists "%c:DEVICES\????????.???": every regular file whose first 20 bytes hold a record
// head with a right checksum (at most 1,000), sorted by the record's name.
void ScanDeviceLibrary(char drive);
// The screen's state back to its start (the drive choice kept).
void ResetDevicesScreen();
// Program-start state of the screen.
void ResetDevicesScreenState();

}  // namespace zn
