/*
 * Holds six device slots in one block of bytes, g_DeviceCache, and moves them between that block,
 * compact records and working files. Built-in lists, show data and slot files all enter through
 * LoadDeviceDefinition, and SerialiseDeviceDefinition produces the same record form on the way
 * out. InitDeviceSlots fills the block and must succeed in doing so before SaveDeviceCacheFile
 * will write anything. The command functions take the current slot from the show memory, find the
 * command in the block and either format its name or expand its text into bytes for the serial
 * port. File failures leave their kind in g_DeviceCache.failure.
 */
#include "library/device_library.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/arena.h"
#include "core/file_names.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/port_hooks.h"

namespace zn {

DeviceCache g_DeviceCache;

namespace {

constexpr u32 kDefinitionName = 0;
constexpr u32 kDefinitionSettings = 12;  // baud, data bits, parity, stop bits
constexpr u32 kDefinitionChecksum = 16;
constexpr u32 kDefinitionCount = 18;

// Records the kind of failure and returns false, so that a caller can report and leave in one
// statement.
bool Fail(DeviceCacheFailure failure) {
  g_DeviceCache.failure = failure;
  return false;
}

// Covers the 16 bytes of name and serial settings only, modulo 65536. Both must be in the record
// before the sum is taken; the count and the commands are not protected by it.
u16 DefinitionChecksum(const u8* record) {
  u16 sum = 0;
  for (u32 i = 0; i < kDefinitionChecksum; ++i) sum = static_cast<u16>(sum + record[i]);
  return sum;
}

char* SlotName(u32 slot) { return reinterpret_cast<char*>(DeviceSlotBytes(slot) + kDeviceSlotFileName); }
char* NamesEntry(u32 slot) {
  return reinterpret_cast<char*>(g_DeviceCache.bytes + slot * kDeviceSlotNameSize);
}

// Copies commands, each its name and its data, between two layouts of command records
// (`size` bytes a command, the data at `data`).
void CopyCommands(const u8* from, u32 fromSize, u32 fromData, u8* to, u32 toSize, u32 toData, u32 count) {
  // The slot layout has 14 + 42 bytes a command and the record layout 12 + 40, so the two texts
  // are copied separately. The two spare bytes after each text in a slot are not written here,
  // which is why the destination is cleared beforehand.
  for (u32 c = 0; c < count; ++c) {
    std::memcpy(to + c * toSize, from + c * fromSize, kDeviceCommandNameSize);
    std::memcpy(to + c * toSize + toData, from + c * fromSize + fromData, kDeviceCommandDataSize);
  }
}

// Each {u32 length, record} entry up to the length 0 (at most six), bounded by the data:
// every length is checked against the bytes left before its record is looked at. False at
// the first entry that lies outside the data or that `entry` refuses.
template <typename Entry>
bool ForEachDeviceEntry(const u8* data, std::size_t size, Entry entry) {
  std::size_t at = 0;
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    // `at` never passes `size`, so this subtraction cannot wrap below zero.
    if (size - at < 4) return false;
    const u32 length = LoadLE32(data + at);
    at += 4;
    if (length == 0) return true;
    // Comparing the length with the bytes left, instead of adding it to `at`, cannot overflow on a
    // huge length. The order matters too: `entry` sees a record only after its bounds are known.
    // Whatever `entry` did for earlier records is not undone by a later refusal.
    if (length > size - at || !entry(slot, data + at, length)) return false;
    at += length;
  }
  // Six full entries are accepted without a length 0 after them.
  return true;
}

// A slot's name into the padded 8.3 form (from its text up to the first zero), the two
// bytes after it zero.
void PadSlotName(u32 slot) {
  char* name = SlotName(slot);
  if (!IsPaddedFileName83(name)) {
    char padded[kPadded83Size];
    PadFileName83(std::string_view(name, strnlen(name, kPadded83Size)), padded);
    std::memcpy(name, padded, kPadded83Size);
  }
  // The 12 name characters fill the padded form completely, so these zeros are what ends the name
  // when it is used as a C string.
  std::memset(name + kPadded83Size, 0, kDeviceSlotFileNameSize - kPadded83Size);
}

bool NameUsedByOtherSlot(u32 slot, const char* name) {
  for (u32 other = 0; other < kDeviceSlotCount; ++other) {
    if (other != slot && std::memcmp(SlotName(other), name, kPadded83Size) == 0) return true;
  }
  return false;
}

// Every slot's name padded and distinct from the earlier slots' (a repeated name becomes
// the first free "DEVICEnn.---"), and DeviceSlotNames following the slots.
void MakeSlotNamesSound() {
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    PadSlotName(slot);
    bool repeated = false;
    // Only earlier slots are compared, so the first holder of a name keeps it and the later one is
    // renamed. If slots 1 and 4 share a name, slot 4 gets the new one.
    for (u32 earlier = 0; earlier < slot; ++earlier) {
      repeated = repeated || std::memcmp(SlotName(earlier), SlotName(slot), kPadded83Size) == 0;
    }
    for (u32 n = 1; repeated && n < 100; ++n) {
      char candidate[16];
      std::snprintf(candidate, sizeof candidate, "DEVICE%02u.---", n);
      // This check includes the later slots, so a new name cannot collide with one that has not
      // been visited yet. The five other slots can occupy at most five candidates, so a free one
      // is found by number 6 at the latest.
      if (!NameUsedByOtherSlot(slot, candidate)) {
        std::memcpy(SlotName(slot), candidate, kPadded83Size);
        repeated = false;
      }
    }
  }
  // The names table is filled in a second pass, when no slot name can change any more. Each entry
  // is the 12 characters and a zero.
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    std::memcpy(NamesEntry(slot), SlotName(slot), kPadded83Size);
    NamesEntry(slot)[kPadded83Size] = 0;
  }
}

// A slot as a continue found it: a count above 999 is cut to 999 and the commands beyond
// the count cleared.
void BoundSlotCommands(u32 slot) {
  u8* s = DeviceSlotBytes(slot);
  const u16 count = DeviceSlotCommandCount(slot);
  // The limited count is written back, so the stored field and the value other code reads agree
  // from here on.
  StoreLE16(s + kDeviceSlotCommandCount, count);
  // At least one command is cleared, since the count is at most 999 and there is room for 1000.
  std::memset(s + kDeviceSlotCommands + count * kDeviceCommandSize, 0,
              (kDeviceCommandSlots - count) * kDeviceCommandSize);
}

// An empty result means that the name could not be mapped; the functions that take the path check
// for that. The name is read for at most 12 characters, so it need not end in a zero.
std::string TempPath(const char* name) {
  std::string path;
  if (!MapDosPath(std::string("TEMP\\") + std::string(name, strnlen(name, kPadded83Size)), path)) {
    path.clear();
  }
  return path;
}

// All working files are written through here, so each failure is printed and recorded as a write
// failure in the same way. An empty path counts as a failed write and is explained by the initial
// error text.
bool WriteTempFile(const std::string& path, const u8* data, std::size_t size) {
  std::string error = "the name cannot be mapped";
  if (!path.empty() && EnsureDosFolder("TEMP") && WritePrivateFileAtomic(path, data, size, &error)) {
    return true;
  }
  std::fprintf(stderr, "zn: could not write the device working file %s: %s\n", path.c_str(),
               error.c_str());
  return Fail(kDeviceCacheWriteFailed);
}

bool WriteCacheFile() {
  std::string path;
  if (!MapDosPath(kDeviceCacheFile, path)) path.clear();
  return WriteTempFile(path, g_DeviceCache.bytes, kDeviceCacheSize);
}

bool WriteNamesFile() {
  std::string path;
  if (!MapDosPath(kDeviceNamesFile, path)) path.clear();
  // The names table is the start of the cache bytes, so the names file is simply the first 78
  // bytes of the cache file.
  return WriteTempFile(path, g_DeviceCache.bytes, kDeviceSlotNamesSize);
}

bool WriteSlotFile(u32 slot) {
  std::vector<u8> record;
  SerialiseDeviceDefinition(slot, record);
  // The file name comes from the names table and not from the slot, so the table must be brought
  // up to date before this is called.
  return WriteTempFile(TempPath(NamesEntry(slot)), record.data(), record.size());
}

void RemoveTempFile(const char* name) {
  const std::string path = TempPath(name);
  // The result is ignored because the file may well not exist.
  if (!path.empty()) std::remove(path.c_str());
}

// A working file read whole: exactly `size` bytes, or at most `size` when `upTo`.
bool ReadTempFile(const std::string& path, std::vector<u8>& bytes, std::size_t size, bool upTo) {
  // A file that is absent gives the open failure; one that is there but unreadable or of the wrong
  // size gives the read failure.
  if (path.empty() || !FileExists(path)) return Fail(kDeviceCacheOpenFailed);
  if (!ReadWholeFile(path, bytes, size) || (!upTo && bytes.size() != size)) {
    return Fail(kDeviceCacheReadFailed);
  }
  return true;
}

// The built-in device list: four devices of their own and two empty slots, all 9600 baud,
// eight data bits, no parity, one stop bit.
struct BuiltinCommand {
  std::string name;
  std::string data;
};

void AddCommand(std::vector<BuiltinCommand>& list, std::string name, std::string data) {
  list.push_back({std::move(name), std::move(data)});
}

void AddCommands(std::vector<BuiltinCommand>& list, std::initializer_list<BuiltinCommand> commands) {
  list.insert(list.end(), commands);
}

// Writes bytes in the notation that WalkDeviceData reads back: 0x7E and 0x07 become "*7E*07". Each
// byte takes three characters, so a 40-character data text has room for 13 of them.
std::string Hex(std::initializer_list<u32> bytes) {
  std::string text;
  for (const u32 b : bytes) {
    char part[4];
    std::snprintf(part, sizeof part, "*%02X", b & 0xff);
    text += part;
  }
  return text;
}

std::vector<BuiltinCommand> BuiltinCommands(u32 device) {
  std::vector<BuiltinCommand> list;
  switch (device) {
    case 0: {  // MDS-----.SNY, 15 commands: frames of the deck's remote protocol
      static constexpr const char* kNames[] = {"Remote OFF", "Remote ON", "Power OFF", "Power ON",
                                               "STOP", "EJECT", "TRACK +", "TRACK -",
                                               "a.PAUSE Off", "a.PAUSE On", " >> >>", " << <<",
                                               ">>STOP<<", "PAUSE", "PLAY"};
      static constexpr u8 kCodes[] = {0x10, 0x11, 0x2E, 0x2F, 0x02, 0x40, 0x30, 0x31,
                                      0x84, 0x85, 0x04, 0x05, 0x06, 0x03, 0x01};
      // The two tables run in parallel and must keep the same order. STOP, with code 0x02, becomes
      // "*7E*07*05*47*02*01*FF", 21 characters.
      for (u32 i = 0; i < 15; ++i) {
        AddCommand(list, kNames[i], Hex({0x7E, 0x07, 0x05, 0x47, kCodes[i], 0x01, 0xFF}));
      }
      break;
    }
    case 1: {  // EKT-20--.KDK, 44 commands: three-byte groups of the projector pair
      static constexpr const char* kNames[] = {
          "UP1",          "DW1 UP2",      "AV1 DW2 UP1", "AV2 DW1 UP2", "DW2",
          "Focus 1  >>",  "Focus 1 stop", "Focus 1  <<", "Focus 2  >>", "Focus 2 stop",
          "Focus 2  <<",  "Diapo ZERO",   "Stand by OFF", "Stand by ON", "a.Sht OFF",
          "a.Sht ON",     "Sht 1 OPEN",   "Sht 1 CLOSED", "Sht 2 OPEN",  "Sht 2 CLOSED"};
      // The middle byte counts up with the table position, so the order of the names decides what
      // is sent: "UP1" is "*09*62*5A" and the last entry "*09*75*5A".
      for (u32 i = 0; i < 20; ++i) AddCommand(list, kNames[i], Hex({0x09, 0x62 + i, 0x5A}));
      for (u32 projector = 1; projector <= 2; ++projector) {
        for (u32 slide = 1; slide <= 12; ++slide) {
          // Projector 2, slide 12 gives "2 diapo 12" with the data "*0A*8C*5A". The two loops add
          // 24 commands to the 20 above.
          AddCommand(list, std::to_string(projector) + " diapo " + std::to_string(slide),
                     Hex({0x08 + projector, 0x80 + slide, 0x5A}));
        }
      }
      break;
    }
    case 2: {  // DVM-----.AMB, 30 commands: ASCII commands ended by a carriage return
      static constexpr const char* kAudio[] = {"OFF", "20%", "25%", "40%", "50%", "60%", "80%", "100%"};
      static constexpr u32 kLevels[] = {0, 20, 25, 40, 50, 60, 80, 100};
      for (u32 i = 0; i < 8; ++i) {
        // The level 20 gives the text "20AV*0D", which is sent as the four characters "20AV" and
        // the byte 0x0D.
        AddCommand(list, std::string("AUDIO ") + kAudio[i], std::to_string(kLevels[i]) + "AV*0D");
      }
      AddCommands(list, {{"Video OFF", "0VD*0D"}, {"Video ON", "1VD*0D"}, {"PAUSE", "PA*0D"},
                         {"STILL", "ST*0D"}, {"PLAY", "PL*0D"}, {"LOOP Play", "1RP*0D"}});
      for (u32 t = 1; t <= 16; ++t) AddCommand(list, "Track " + std::to_string(t), std::to_string(t) + "SE*0D");
      break;
    }
    case 3:  // DVD7300-.PNR, 9 commands
      AddCommands(list, {{"START", "SA*0D"}, {"PLAY", "PL*0D"}, {"PAUSE", "PA*0D"},
                         {"STILL", "ST*0D"}, {"Step >>", "SF*0D"}, {"Step <<", "SR*0D"},
                         {"Scan  >>", "NF*0D"}, {"Scan Stop", "ST*0D"}, {"Scan  <<", "NR*0D"}});
      break;
    default:
      break;
  }
  return list;
}

// The built-in record of slot `device`.
std::vector<u8> BuiltinRecord(u32 device) {
  static constexpr const char* kNames[kDeviceSlotCount] = {
      "MDS-----.SNY", "EKT-20--.KDK", "DVM-----.AMB", "DVD7300-.PNR", "DEVICE05.---", "DEVICE06.---"};
  const std::vector<BuiltinCommand> commands = BuiltinCommands(device);
  // The record starts as zeros, which supplies the end of short texts, the remaining settings and
  // the reserved word. An empty slot's record is 22 bytes long.
  std::vector<u8> record(DeviceDefinitionSize(static_cast<u32>(commands.size())), 0);
  std::memcpy(record.data() + kDefinitionName, kNames[device], kPadded83Size);
  record[kDefinitionSettings + 1] = 1;  // eight data bits
  // Must follow the name and the settings, or LoadDeviceDefinition would refuse the record.
  StoreLE16(record.data() + kDefinitionChecksum, DefinitionChecksum(record.data()));
  StoreLE16(record.data() + kDefinitionCount, static_cast<u16>(commands.size()));
  for (std::size_t c = 0; c < commands.size(); ++c) {
    u8* command = record.data() + kDeviceDefinitionHeader + c * kDeviceDefinitionCommand;
    // Nothing limits these copies: a built-in name must stay within 12 characters and its data
    // within 40, or it would run into the next field. "Focus 1 stop" fills its field exactly and
    // so has no zero after it.
    std::memcpy(command, commands[c].name.data(), commands[c].name.size());
    std::memcpy(command + kDeviceCommandNameSize, commands[c].data.data(), commands[c].data.size());
  }
  return record;
}

bool IsHexDigit(u8 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
u8 HexValue(u8 c) {
  // Valid only for characters IsHexDigit accepts. Setting bit 0x20 turns capitals into small
  // letters: 'B' becomes 'b', which gives 1 + 10 = 11.
  return static_cast<u8>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// The length of a data text: up to its first zero, at most 40.
u32 DataLength(const u8* text) {
  u32 n = 0;
  while (n < kDeviceCommandDataSize && text[n] != 0) ++n;
  return n;
}

// The bytes a data text stands for, one by one to `emit`; false when a "*" is followed by
// neither "*" nor two hexadecimal digits (that "*" is emitted as it stands).
template <typename Emit>
bool WalkDeviceData(const u8* text, Emit emit) {
  const u32 length = DataLength(text);
  bool valid = true;
  for (u32 i = 0; i < length; ++i) {
    if (text[i] != '*') {
      emit(text[i]);
    } else if (i + 1 < length && text[i + 1] == '*') {
      emit('*');
      // Skipping the second "*" keeps it from starting a pair of its own: "**41" is the three
      // characters "*41", not a "*" and the byte 0x41.
      ++i;
    } else if (i + 2 < length && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
      emit(static_cast<u8>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2])));
      i += 2;
    } else {
      // The walk goes on after a bad "*", and the characters behind it are taken as ordinary ones.
      // "*4G" emits "*", "4" and "G" and returns false.
      emit('*');
      valid = false;
    }
  }
  return valid;
}

// The index is not checked here; callers keep it below 1000.
const u8* CommandBytes(u32 slot, u32 index) {
  return DeviceSlotBytes(slot) + kDeviceSlotCommands + index * kDeviceCommandSize;
}

}  // namespace

// The remainder keeps the pointer inside the cache for any number, so slot 6 would address slot 0.
// Functions that must refuse a bad slot have to compare it themselves.
u8* DeviceSlotBytes(u32 slot) { return g_DeviceCache.bytes + DeviceSlotOffset(slot % kDeviceSlotCount); }

u16 DeviceSlotCommandCount(u32 slot) {
  const u16 count = LoadLE16(DeviceSlotBytes(slot) + kDeviceSlotCommandCount);
  return count > kMaxDeviceCommands ? static_cast<u16>(kMaxDeviceCommands) : count;
}

u8 DevicePortSlot() {
  const u8 slot = Load8(kDevicePortSlot);
  return slot < kDeviceSlotCount ? slot : 0;
}

bool DevicePortOn() { return Load8(kDevicePortOn) != 0; }

bool DeviceDefinitionValid(const u8* record, std::size_t size) {
  // The fixed part must be present before the count and the checksum can be read from it.
  if (size < DeviceDefinitionSize(0)) return false;
  const u32 count = LoadLE16(record + kDefinitionCount);
  // The size must match the count exactly: three commands need 20 + 3 * 52 + 2 = 178 bytes, and a
  // record of 179 is refused.
  return LoadLE16(record + kDefinitionChecksum) == DefinitionChecksum(record) &&
         count <= kMaxDeviceCommands && size == DeviceDefinitionSize(count);
}

bool LoadDeviceDefinition(u32 slot, const u8* record, std::size_t size) {
  // Everything is checked before the first write, so a refused record cannot leave a half-filled
  // slot.
  if (slot >= kDeviceSlotCount || !DeviceDefinitionValid(record, size)) return false;
  u8* s = DeviceSlotBytes(slot);
  // Clears the commands of the previous device beyond the new count, as well as the spare bytes
  // that CopyCommands leaves alone.
  std::memset(s, 0, kDeviceSlotSize);
  std::memcpy(s + kDeviceSlotFileName, record + kDefinitionName, kPadded83Size);
  // Gives the name its form only. It may still equal another slot's name, which MakeSlotNamesSound
  // settles for InitDeviceSlots.
  PadSlotName(slot);
  std::memcpy(s + kDeviceSlotBaud, record + kDefinitionSettings, 4);
  const u32 count = LoadLE16(record + kDefinitionCount);
  StoreLE16(s + kDeviceSlotCommandCount, static_cast<u16>(count));
  CopyCommands(record + kDeviceDefinitionHeader, kDeviceDefinitionCommand, kDeviceCommandNameSize,
               s + kDeviceSlotCommands, kDeviceCommandSize, kDeviceCommandData, count);
  // The reserved word follows the last command in a record but has a fixed place in the slot,
  // behind all 1000 commands.
  std::memcpy(s + kDeviceSlotReserved, record + DeviceDefinitionSize(count) - 2, 2);
  ConfigureDevicePort(slot);
  return true;
}

void SerialiseDeviceDefinition(u32 slot, std::vector<u8>& out) {
  const u8* s = DeviceSlotBytes(slot);
  const u32 count = DeviceSlotCommandCount(slot);
  const std::size_t at = out.size();
  out.resize(at + DeviceDefinitionSize(count), 0);
  // Taken after the resize, which may move the vector's storage. `s` points into the cache and is
  // not affected.
  u8* record = out.data() + at;
  std::memcpy(record + kDefinitionName, s + kDeviceSlotFileName, kPadded83Size);
  std::memcpy(record + kDefinitionSettings, s + kDeviceSlotBaud, 4);
  // Computed once the name and the settings are in place, as DeviceDefinitionValid will compute it
  // from the same 16 bytes.
  StoreLE16(record + kDefinitionChecksum, DefinitionChecksum(record));
  StoreLE16(record + kDefinitionCount, static_cast<u16>(count));
  CopyCommands(s + kDeviceSlotCommands, kDeviceCommandSize, kDeviceCommandData,
               record + kDeviceDefinitionHeader, kDeviceDefinitionCommand, kDeviceCommandNameSize, count);
  std::memcpy(record + DeviceDefinitionSize(count) - 2, s + kDeviceSlotReserved, 2);
}

bool DeviceSlotsValid(const u8* data, std::size_t size) {
  // The same walk as loading in mode 3, but without changing a slot, so show data can be tested
  // before it replaces anything.
  return ForEachDeviceEntry(data, size, [](u32, const u8* record, u32 length) {
    return DeviceDefinitionValid(record, length);
  });
}

void WriteDeviceSlotsToShow(std::vector<u8>& out) {
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    const std::size_t at = out.size();
    // Leaves room for the length, which is filled in once the record has been appended. The
    // position is kept as an offset because appending may move the storage. A slot without
    // commands gives a length of 22.
    out.resize(at + 4);
    SerialiseDeviceDefinition(slot, out);
    StoreLE32(out.data() + at, static_cast<u32>(out.size() - at - 4));
  }
  out.resize(out.size() + 4, 0);
}

// Works in three stages: fill the slots from the source of the mode, make the names distinct, then
// write the working files. Mode 2 adds a fourth, loading the slots again from the files just
// written.
bool InitDeviceSlots(int mode, const u8* data, std::size_t size) {
  g_DeviceCache.failure = kDeviceCacheNoFailure;
  switch (mode) {
    case 0:
      std::memset(g_DeviceCache.bytes, 0, kDeviceCacheSize);
      for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
        const std::vector<u8> record = BuiltinRecord(slot);
        if (!LoadDeviceDefinition(slot, record.data(), record.size())) return Fail(kDeviceCacheReadFailed);
      }
      Store8(kDevicePortSlot, 0);
      Store8(kDevicePortOn, 0);
      std::memset(g_Arena + kDeviceModifiedFlags, 0, kDeviceSlotCount);
      break;
    case 2: {
      std::string path;
      if (!MapDosPath(kDeviceCacheFile, path)) path.clear();
      std::vector<u8> bytes;
      // The file is read into a separate buffer, so a missing or short file leaves the cache as it
      // was.
      if (!ReadTempFile(path, bytes, kDeviceCacheSize, false)) return false;
      std::memcpy(g_DeviceCache.bytes, bytes.data(), kDeviceCacheSize);
      // Nothing of the file is trusted: the counts and names are made sound before a
      // name becomes a file name or a count the length of a record.
      for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) BoundSlotCommands(slot);
      break;
    }
    case 3:
      if (data == nullptr ||
          !ForEachDeviceEntry(data, size, [](u32 slot, const u8* record, u32 length) {
            return LoadDeviceDefinition(slot, record, length);
          })) {
        // Entries loaded before the refusal stay, so their names still have to be made distinct.
        // The working files and the modified flags are not touched on this path.
        MakeSlotNamesSound();
        return false;
      }
      std::memset(g_Arena + kDeviceModifiedFlags, 0, kDeviceSlotCount);
      break;
    default:
      // Mode 1 (clear show) keeps the devices.
      return true;
  }
  MakeSlotNamesSound();
  // Must be set before the next call, which writes nothing while it is false.
  g_DeviceCache.loaded = true;
  // This also removes the slot files and the names file, so it has to come before the loop that
  // writes them.
  if (!SaveDeviceCacheFile()) return false;
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    if (!WriteSlotFile(slot)) return false;
  }
  if (!WriteNamesFile()) return false;
  if (mode != 2) return true;
  // The continue takes every slot again from its working file.
  std::string path;
  if (!MapDosPath(kDeviceNamesFile, path)) path.clear();
  std::vector<u8> names;
  if (!ReadTempFile(path, names, kDeviceSlotNamesSize, false)) return false;
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    std::vector<u8> record;
    // A slot file's length depends on its command count, so only the upper limit of 20 + 999 * 52
    // + 2 = 51970 bytes is applied here. LoadDeviceDefinition then demands the exact size.
    if (!ReadTempFile(TempPath(NamesEntry(slot)), record, DeviceDefinitionSize(kMaxDeviceCommands), true)) {
      return false;
    }
    if (!LoadDeviceDefinition(slot, record.data(), record.size())) return Fail(kDeviceCacheReadFailed);
  }
  return true;
}

bool SaveDeviceCacheFile() {
  if (!g_DeviceCache.loaded) return true;
  // The slot files are removed only after the cache file is written, so a failed write leaves them
  // in place.
  if (!WriteCacheFile()) return false;
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) RemoveTempFile(NamesEntry(slot));
  RemoveTempFile("88888888.001");
  return true;
}

// A slot number out of range is ignored and reported as success. The new name must already differ
// from those of the other slots, as that is not checked here and two slots of one name would share
// a working file.
bool StoreDeviceSlot(u32 slot, const char* oldName) {
  g_DeviceCache.failure = kDeviceCacheNoFailure;
  if (slot >= kDeviceSlotCount) return true;
  PadSlotName(slot);
  if (oldName != nullptr && IsPaddedFileName83(oldName) &&
      std::memcmp(oldName, SlotName(slot), kPadded83Size) != 0) {
    RemoveTempFile(oldName);
  }
  // Has to precede WriteSlotFile, which takes the file name from this table.
  std::memcpy(NamesEntry(slot), SlotName(slot), kPadded83Size);
  NamesEntry(slot)[kPadded83Size] = 0;
  // Stops at the first write that fails, so the cache file is replaced only after the two smaller
  // files were written.
  return WriteSlotFile(slot) && WriteNamesFile() && WriteCacheFile();
}

bool DeviceCacheLoaded() { return g_DeviceCache.loaded; }

const char* DeviceCacheFailureMessage() {
  switch (g_DeviceCache.failure) {
    case kDeviceCacheOpenFailed:
      return "Error: DEVICE open\n";
    case kDeviceCacheReadFailed:
      return "Error: DEVICE read\n";
    case kDeviceCacheWriteFailed:
      return "Error: DEVICE write\n";
    default:
      return "";
  }
}

void ConfigureDevicePort(u32 slot) {
  if (slot != DevicePortSlot()) return;
  // Passes a pointer to four adjacent bytes: baud, data bits, parity and stop bits, in that order.
  ConfigureSerialHw(kDevicePortAddress, DeviceSlotBytes(slot) + kDeviceSlotBaud);
}

u32 ExpandDeviceData(const u8* text, u8* out) {
  u32 n = 0;
  // Each emitted byte uses up at least one character of the text, so the output cannot be longer
  // than the 40 characters read.
  WalkDeviceData(text, [&](u8 byte) { out[n++] = byte; });
  return n;
}

bool DeviceDataValid(const u8* text) {
  return WalkDeviceData(text, [](u8) {});
}

void SendDeviceData(const u8* text) {
  if (!DevicePortOn() || g_PortTestFlag != 0) return;
  u8 bytes[kDeviceCommandDataSize];
  SendSerialHw(bytes, ExpandDeviceData(text, bytes));
}

void SendDeviceCommand(u8 port, u16 index) {
  // The count check also protects CommandBytes, which would accept an index past the last command.
  if (port != 0 || index >= GetDeviceCommandCount(port)) return;
  SendDeviceData(CommandBytes(DevicePortSlot(), index) + kDeviceCommandData);
}

u16 GetDeviceCommandCount(u8 port) { return port == 0 ? DeviceSlotCommandCount(DevicePortSlot()) : 0; }

void FormatDeviceCommandName(char* out, u8 port, u16 index) {
  if (port != 0) return;
  // An index of 1000 or more is replaced by 0 only to keep the pointer inside the slot; the count
  // check below still sends it to the numbered form.
  const u8* command = CommandBytes(DevicePortSlot(), index < kDeviceCommandSlots ? index : 0);
  const u32 length = static_cast<u32>(strnlen(reinterpret_cast<const char*>(command), kDeviceCommandNameSize));
  if (index >= GetDeviceCommandCount(port) || length == 0) {
    std::snprintf(out, 24, "A-:%u", index);
  } else {
    // The precision stops the output at the measured length, because a 12-character name need not
    // be followed by a zero. The longest result is 15 characters and the zero.
    std::snprintf(out, 24, "A-:%.*s", static_cast<int>(length), reinterpret_cast<const char*>(command));
  }
}

void FormatDeviceCommandLabel(char* out, u8 port, u16 index) {
  if (port != 0) return;
  std::snprintf(out, 24, "A-:%u", index);
  if (index >= GetDeviceCommandCount(port)) return;
  const char* name = reinterpret_cast<const char*>(CommandBytes(DevicePortSlot(), index));
  const u32 used = static_cast<u32>(std::strlen(out));
  // The spaces overwrite the zero that ended the first text, and the second snprintf supplies a
  // new one. Index 7 gives "A-:7", four spaces and then the name. Even index 65535 takes just
  // eight characters, so the name always starts in the same column.
  for (u32 i = used; i < 8; ++i) out[i] = ' ';
  std::snprintf(out + 8, 24 - 8, "%.*s", static_cast<int>(strnlen(name, kDeviceCommandNameSize)), name);
}

u8 BuildDeviceCommandList(char* rows, i16* ids, u8 port, u16 first) {
  static constexpr char kTitle[] = "-------A-232-------";
  static_assert(sizeof kTitle - 1 == kDeviceListWidth);
  // The rows are plain blocks of 19 characters without ending zeros; lines that are not used stay
  // blank. Entries of `ids` beyond the returned line count are not written.
  std::memset(rows, ' ', kDeviceListRows * kDeviceListWidth);
  ids[0] = -1;
  if (port != 0) return 1;
  std::memcpy(rows, kTitle, kDeviceListWidth);
  u8 lines = 1;
  const u16 count = GetDeviceCommandCount(port);
  // The title takes one line, so a call lists at most 31 commands. A `first` at or beyond the
  // count leaves just the title.
  for (u32 i = first; i < count && lines < kDeviceListRows; ++i, ++lines) {
    char text[kDeviceListWidth + 1];
    std::snprintf(text, sizeof text, "%-3u:", i);
    char* line = rows + lines * kDeviceListWidth;
    // The number goes through `text` so that snprintf's ending zero does not land in the row.
    // Indexes stay below 999, so the number and colon are always four characters: "7  :" or
    // "120:".
    std::memcpy(line, text, 4);
    const char* name = reinterpret_cast<const char*>(CommandBytes(DevicePortSlot(), i));
    // The name begins in column 5 and ends by column 16, inside the 19-character line.
    std::memcpy(line + 5, name, strnlen(name, kDeviceCommandNameSize));
    // The largest index, 998, gives 9980, which fits the 16-bit id.
    ids[lines] = static_cast<i16>(i * 10);
  }
  return lines;
}

void ResetDeviceLibrary() {
  std::memset(g_DeviceCache.bytes, 0, kDeviceCacheSize);
  // With this false, a later SaveDeviceCacheFile succeeds without writing the emptied slots over
  // the working file.
  g_DeviceCache.loaded = false;
  g_DeviceCache.failure = kDeviceCacheNoFailure;
}

}  // namespace zn
