// What the console core and the engine need of the fixture and device library: the device working
// file, RS-232 device commands, the leave checks of the fixture patch and device screens, the
// position test of the fixture patch screen, and the routines of screens 39 and 48.
//
// The device slots are held here in the exact form of the device working file
// "TEMP\wQteKorvoZel.dev": the 78-byte DeviceSlotNames, then six DeviceSlots
// of 56,022 bytes. They are memory-only console state beside the show memory, not part
// of the snapshot. Until the device library is built the built-in device list is empty
// (every slot zero: no name, no commands).
#pragma once

#include <cstddef>
#include <vector>

#include "engine/library_calls.h"
#include "engine/output_tests.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr const char* kDeviceCacheFile = "TEMP\\wQteKorvoZel.dev";

inline constexpr u32 kDeviceSlotCount = 6;
inline constexpr u32 kDeviceSlotNameSize = 13;  // one DeviceSlotNames entry
inline constexpr u32 kDeviceSlotNamesSize = kDeviceSlotCount * kDeviceSlotNameSize;
// DeviceSlot fields.
inline constexpr u32 kDeviceSlotFileName = 0;  // char[14]
inline constexpr u32 kDeviceSlotBaud = 14;
inline constexpr u32 kDeviceSlotDataBits = 15;
inline constexpr u32 kDeviceSlotParity = 16;
inline constexpr u32 kDeviceSlotStopBits = 17;
inline constexpr u32 kDeviceSlotCommandCount = 18;  // u16
inline constexpr u32 kDeviceSlotCommands = 20;      // 1000 commands of 56 bytes
inline constexpr u32 kDeviceCommandSlots = 1000;
inline constexpr u32 kDeviceCommandSize = 56;  // name char[14], data char[42]
inline constexpr u32 kDeviceSlotReserved =
    kDeviceSlotCommands + kDeviceCommandSlots * kDeviceCommandSize;
inline constexpr u32 kDeviceSlotSize = kDeviceSlotReserved + 2;
static_assert(kDeviceSlotSize == 56'022);
inline constexpr u32 kDeviceCacheSize = kDeviceSlotNamesSize + kDeviceSlotCount * kDeviceSlotSize;
static_assert(kDeviceCacheSize == 78 + 336'132);

// Offset of a slot in the cache bytes.
inline constexpr u32 DeviceSlotOffset(u32 slot) {
  return kDeviceSlotNamesSize + slot * kDeviceSlotSize;
}

enum DeviceCacheFailure : u8 {
  kDeviceCacheNoFailure = 0,
  kDeviceCacheOpenFailed,   // "Error: DEVICE open\n"
  kDeviceCacheReadFailed,   // "Error: DEVICE read\n"
  kDeviceCacheWriteFailed,  // "Error: DEVICE write\n"
};

struct DeviceCache {
  u8 bytes[kDeviceCacheSize] = {};
  bool loaded = false;  // set up in this run: only then may the working file be replaced
  DeviceCacheFailure failure = kDeviceCacheNoFailure;
};
extern DeviceCache g_DeviceCache;

// DeviceDefinition, the record of a device in show files (and device files):
//   +0 char[12] 8.3 file name padded with '-'   +12 u8 baud, data bits, parity, stop bits
//   +16 u16 sum of bytes 0-15   +18 u16 command count (below 1000)
//   +20 count x {char[12] name, char[40] data}   then u16 reserved word
inline constexpr u32 kDeviceDefinitionHeader = 20;
inline constexpr u32 kDeviceDefinitionCommand = 52;
inline constexpr u32 DeviceDefinitionSize(u32 commands) {
  return kDeviceDefinitionHeader + commands * kDeviceDefinitionCommand + 2;
}
// True when the record (of `size` bytes) would be loaded: its checksum is exactly the sum,
// its count below 1000 and its size exactly the count's.
bool DeviceDefinitionValid(const u8* record, std::size_t size);
// Loads a slot from a record: false (the slot unchanged) when the record is refused.
bool LoadDeviceDefinition(u32 slot, const u8* record, std::size_t size);
// The slot as a record (DeviceDefinitionSize of its count bytes).
void SerialiseDeviceDefinition(u32 slot, std::vector<u8>& out);
// The device slots of a show file: up to six {u32 length, record} ended by a u32 0.
// Valid when every entry lies inside the data and would be loaded.
bool DeviceSlotsValid(const u8* data, std::size_t size);
// Appends the six slots in that form.
void WriteDeviceSlotsToShow(std::vector<u8>& out);

// Mode 0 (fresh start): the built-in device list (empty for now). Mode 2 (continue):
// reloads "TEMP\wQteKorvoZel.dev", which must be exactly the cache's size. Mode 3 (a
// show's device section, `data` of `size` bytes): each entry loads the next slot, up to a
// length 0; a refused entry ends it with false (and failure kind none), the slots taken
// so far kept; the device modified flags are cleared. Mode 1 changes nothing. Modes 0 and 2 then write the working
// file again. False means the working files failed: the caller must end the program with
// FatalExit(DeviceCacheFailureMessage()) ("Error: DEVICE open\n" for a missing file,
// "... read\n" for a short or unreadable one, "... write\n" when it could not be
// written); a failed read leaves the slots as they were.
bool InitDeviceSlots(int mode, const u8* data, std::size_t size = 0);
// Writes "TEMP\wQteKorvoZel.dev" atomically (the old file stays on failure). A cache that
// was never loaded in this run writes nothing and succeeds, so that an early exit never
// replaces good working files with empty slots. False (failure kind write) when the write
// failed.
bool SaveDeviceCacheFile();
// True once InitDeviceSlots set the slots up in this run.
bool DeviceCacheLoaded();
// The FatalExit message of the last failure ("" when none).
const char* DeviceCacheFailureMessage();


// The commands of the device on a port, for the screens that name them (port 0 "A-232" is
// the only port served). The count: 0 for any other port.
u16 GetDeviceCommandCount(u8 port);
// "A-:n" for command n, then its name from the ninth character when the command exists;
// `out` holds 24. Other ports leave `out` untouched.
void FormatDeviceCommandLabel(char* out, u8 port, u16 index);
// A pick list of the port's commands: 32 lines of 19 characters, line 0 the title
// "-------A-232-------" (id -1), then "%-3u:" and the name of each command from `first`,
// with id index x 10. Returns the lines used.
inline constexpr u32 kDeviceListWidth = 19;
inline constexpr u32 kDeviceListRows = 32;
u8 BuildDeviceCommandList(char* rows, i16* ids, u8 port, u16 first);

// The leave checks of SetScreen: non-zero refuses leaving screen 48 / screen 39. Nothing
// to commit yet: 0.
int CommitFixtureEdit(u8 slot, u8 mode);
int CommitDeviceEdit();

// Screens 39 devices and 48 fixtures patch (its draw routine takes the redraw bits): the
// screen contract of screens/screen_services.h. Screen 48 is fixture_patch_screen.cpp's.
void InitDevicesScreen(i16 parameter);
void DrawDevicesScreen();
void InitFixturesPatchScreen(i16 parameter);
void DrawFixturesPatchScreen(u8 redrawBits);

// The position test off, its offsets 0, and the output rebuilt (screen 48 left).
void EndPositionTest();
// Adds turns x 256 to offset `axis` (0 intensity, 1 X, 2 Y), clamped to +-65,535, and
// posts the output rebuild 0x0b00.
void AddPositionTestTurn(u8 axis, i32 turns);

// Program-start state of everything above (the folder's whole reset is ResetLibraryState,
// library_reset.h).
void ResetLibraryServices();

}  // namespace zn
