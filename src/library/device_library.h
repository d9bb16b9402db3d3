// The six RS-232 device slots, their working files, their show-file form, the built-in
// device list and the device commands that cues, time code events and the screens use.
//
// The slots are held in the exact form of the device working file "TEMP\wQteKorvoZel.dev":
// the 78-byte DeviceSlotNames (six 12-character names, each with a terminating zero),
// then six DeviceSlots of 56,022 bytes. They are memory-only console state beside the show
// memory, not part of the snapshot. Every slot's name is always in the padded 8.3 form
// (core/file_names.h) and the six names are distinct: a name becomes the file name of the
// slot's working file "TEMP\%s" and of its library file "%c:DEVICES\%s".
#pragma once

#include <cstddef>
#include <vector>

#include "core/show_memory.h"
#include "engine/library_calls.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr const char* kDeviceCacheFile = "TEMP\\wQteKorvoZel.dev";
inline constexpr const char* kDeviceNamesFile = "TEMP\\88888888.001";

inline constexpr u32 kDeviceSlotCount = 6;
inline constexpr u32 kDeviceSlotNameSize = 13;  // one DeviceSlotNames entry
inline constexpr u32 kDeviceSlotNamesSize = kDeviceSlotCount * kDeviceSlotNameSize;
// DeviceSlot fields.
inline constexpr u32 kDeviceSlotFileName = 0;  // char[14]
inline constexpr u32 kDeviceSlotFileNameSize = 14;
inline constexpr u32 kDeviceSlotBaud = 14;
inline constexpr u32 kDeviceSlotDataBits = 15;
inline constexpr u32 kDeviceSlotParity = 16;
inline constexpr u32 kDeviceSlotStopBits = 17;
inline constexpr u32 kDeviceSlotCommandCount = 18;  // u16
inline constexpr u32 kDeviceSlotCommands = 20;      // 1000 commands of 56 bytes
inline constexpr u32 kDeviceCommandSlots = 1000;
inline constexpr u32 kDeviceCommandSize = 56;  // name char[14], data char[42]
inline constexpr u32 kDeviceCommandData = 14;
inline constexpr u32 kDeviceCommandNameSize = 12;  // the text of a name, at most
inline constexpr u32 kDeviceCommandDataSize = 40;  // the text of a command's data, at most
inline constexpr u32 kMaxDeviceCommands = 999;
inline constexpr u32 kDeviceSlotReserved =
    kDeviceSlotCommands + kDeviceCommandSlots * kDeviceCommandSize;
inline constexpr u32 kDeviceSlotSize = kDeviceSlotReserved + 2;
static_assert(kDeviceSlotSize == 56'022);
inline constexpr u32 kDeviceCacheSize = kDeviceSlotNamesSize + kDeviceSlotCount * kDeviceSlotSize;
static_assert(kDeviceCacheSize == 78 + 336'132);

// DevicePort and DeviceModified in the show memory: the slot of port A's device (0..5; a
// larger stored value counts as 0), port A on (1) or off (0), then one modified flag per
// slot (1 after a change on the Devices screen, 0 once saved to or loaded from the library
// and whenever a show is written).
inline constexpr u32 kDevicePortSlot = kDeviceOptionsOffset;
inline constexpr u32 kDevicePortOn = kDevicePortSlot + 1;
inline constexpr u32 kDeviceModifiedFlags = kDevicePortSlot + 2;
// Port A's serial port address.
inline constexpr u16 kDevicePortAddress = 0x3F8;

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

// A slot's bytes in the cache (slot 0..5).
u8* DeviceSlotBytes(u32 slot);
// A slot's command count, never above 999.
u16 DeviceSlotCommandCount(u32 slot);
// The slot of port A's device and whether port A is on.
u8 DevicePortSlot();
bool DevicePortOn();

// DeviceDefinition, the record of a device in show files and device files:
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
// Loads a slot from a record: false (the slot unchanged) when the record is refused. A
// name that is not in the padded 8.3 form is padded into it; the port is set up again
// when the slot is port A's device.
bool LoadDeviceDefinition(u32 slot, const u8* record, std::size_t size);
// The slot as a record (DeviceDefinitionSize of its count bytes), appended to `out`.
void SerialiseDeviceDefinition(u32 slot, std::vector<u8>& out);
// The device slots of a show file: up to six {u32 length, record} ended by a u32 0.
// Valid when every entry lies inside the data and would be loaded.
bool DeviceSlotsValid(const u8* data, std::size_t size);
// Appends the six slots in that form, then the u32 0.
void WriteDeviceSlotsToShow(std::vector<u8>& out);

// Mode 0 (fresh start): the built-in device list, port A on slot 0 and off. Mode 2
// (continue): "TEMP\wQteKorvoZel.dev", which must be exactly the cache's size; its counts
// and names are brought into range before anything is written from it. Mode 3 (a show's
// device section, `data` of `size` bytes): each entry loads the next slot, up to a length
// 0; a refused entry ends it with false (and failure kind none), the slots taken so far
// kept. Modes 0 and 3 clear the modified flags; mode 1 changes nothing. Modes 0, 2 and 3
// then make the six names distinct, write the cache file and the per-slot working files
// "TEMP\%s" with "TEMP\88888888.001"; mode 2 reads those back and loads every slot from
// its file again. False with a failure kind means the working files failed: the caller
// must end the program with FatalExit(DeviceCacheFailureMessage()); a failed read leaves
// the slots as they were.
bool InitDeviceSlots(int mode, const u8* data, std::size_t size = 0);
// Writes "TEMP\wQteKorvoZel.dev" atomically (the old file stays on failure), then removes
// the per-slot working files and "TEMP\88888888.001". A cache that was never loaded in
// this run writes nothing and succeeds, so that an early exit never replaces good working
// files with empty slots. False (failure kind write) when the write failed.
bool SaveDeviceCacheFile();
// After a change of a slot on the Devices screen: the old working file "TEMP\<oldName>"
// removed (when the name changed), the slot's name into DeviceSlotNames, "TEMP\%s",
// "TEMP\88888888.001" and the cache file written. False (failure kind write) on failure.
bool StoreDeviceSlot(u32 slot, const char* oldName);
// True once InitDeviceSlots set the slots up in this run.
bool DeviceCacheLoaded();
// The FatalExit message of the last failure ("" when none).
const char* DeviceCacheFailureMessage();

// Passes a slot's serial settings to the serial port set-up when it is port A's device.
void ConfigureDevicePort(u32 slot);

// A command's data text (at most 40 characters, ended early by a zero) as the bytes it
// stands for: "**" one "*", "*" and two hexadecimal digits the byte of that value, any
// other character itself. Never reads beyond the 40 characters; writes at most 40 bytes.
u32 ExpandDeviceData(const u8* text, u8* out);
// True when every "*" of the data text is followed by "*" or two hexadecimal digits.
bool DeviceDataValid(const u8* text);
// A command's data text to the serial output, only while port A is on and no test screen
// holds the port.
void SendDeviceData(const u8* text);

// The commands of the device on a port (port 0 "A-232" is the only port served; ports 1
// and 2 are "B" and "C"). The count: 0 for any other port.
u16 GetDeviceCommandCount(u8 port);
// Port 0 only: "A-:" and the command's name, or "A-:%u" with the index when the index is
// beyond the count or the name is empty. `out` holds 24. Other ports leave it untouched.
void FormatDeviceCommandName(char* out, u8 port, u16 index);
// Port 0 only: "A-:%u" (the index), then the command's name from the ninth character when
// the command exists. `out` holds 24. Other ports leave it untouched.
void FormatDeviceCommandLabel(char* out, u8 port, u16 index);
// A pick list of the port's commands: 32 lines of 19 characters, line 0 the title
// "-------A-232-------" (id -1), then "%-3u:" and the name of each command from `first`,
// with id index x 10. Returns the lines used.
inline constexpr u32 kDeviceListWidth = 19;
inline constexpr u32 kDeviceListRows = 32;
u8 BuildDeviceCommandList(char* rows, i16* ids, u8 port, u16 first);

// Program-start state of the slots.
void ResetDeviceLibrary();

}  // namespace zn
