#include "library/library_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/events.h"
#include "core/show_memory.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "ui/redraw.h"

namespace zn {

DeviceCache g_DeviceCache;

namespace {

bool Fail(DeviceCacheFailure failure) {
  g_DeviceCache.failure = failure;
  return false;
}

// The device working file as it is on disk, which must be exactly the cache's size.
bool ReadDeviceCacheFile(std::vector<u8>& bytes) {
  std::string path;
  if (!MapDosPath(kDeviceCacheFile, path) || !FileExists(path)) {
    return Fail(kDeviceCacheOpenFailed);
  }
  if (!ReadWholeFile(path, bytes, kDeviceCacheSize) || bytes.size() != kDeviceCacheSize) {
    return Fail(kDeviceCacheReadFailed);
  }
  return true;
}

bool WriteDeviceCacheFile() {
  std::string path;
  std::string error = "the name cannot be mapped";
  if (EnsureDosFolder("TEMP") && MapDosPath(kDeviceCacheFile, path) &&
      WritePrivateFileAtomic(path, g_DeviceCache.bytes, kDeviceCacheSize, &error)) {
    return true;
  }
  std::fprintf(stderr, "zn: could not write the device working file %s: %s\n", kDeviceCacheFile,
               error.c_str());
  return Fail(kDeviceCacheWriteFailed);
}

constexpr u32 kDefinitionName = 0;
constexpr u32 kDefinitionNameSize = 12;
constexpr u32 kDefinitionSettings = 12;  // baud, data bits, parity, stop bits
constexpr u32 kDefinitionChecksum = 16;
constexpr u32 kDefinitionCount = 18;
constexpr u32 kDefinitionCommandName = 12;
constexpr u32 kDefinitionCommandData = 40;
constexpr u32 kSlotCommandName = 14;
constexpr u32 kMaxDeviceCommands = 999;
constexpr u32 kDeviceModifiedOffset = kDeviceOptionsOffset + 2;
constexpr u32 kDeviceModifiedSize = 6;

u16 DefinitionChecksum(const u8* record) {
  u16 sum = 0;
  for (u32 i = 0; i < kDefinitionChecksum; ++i) sum = static_cast<u16>(sum + record[i]);
  return sum;
}

u8* SlotBytes(u32 slot) { return g_DeviceCache.bytes + DeviceSlotOffset(slot); }

// Copies commands, each its name and its data, between two layouts of command records
// (`size` bytes a command, the data at `data`).
void CopyCommands(const u8* from, u32 fromSize, u32 fromData, u8* to, u32 toSize, u32 toData, u32 count) {
  for (u32 c = 0; c < count; ++c) {
    std::memcpy(to + c * toSize, from + c * fromSize, kDefinitionCommandName);
    std::memcpy(to + c * toSize + toData, from + c * fromSize + fromData, kDefinitionCommandData);
  }
}

// Each {u32 length, record} entry up to the length 0 (at most six), bounded by the data;
// false at the first one that lies outside it or that `entry` refuses.
template <typename Entry>
bool ForEachDeviceEntry(const u8* data, std::size_t size, Entry entry) {
  std::size_t at = 0;
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    if (size - at < 4) return false;
    const u32 length = LoadLE32(data + at);
    at += 4;
    if (length == 0) return true;
    if (length > size - at || !entry(slot, data + at, length)) return false;
    at += length;
  }
  return true;
}

}  // namespace

bool DeviceDefinitionValid(const u8* record, std::size_t size) {
  if (size < DeviceDefinitionSize(0)) return false;
  const u32 count = LoadLE16(record + kDefinitionCount);
  return LoadLE16(record + kDefinitionChecksum) == DefinitionChecksum(record) &&
         count <= kMaxDeviceCommands && size == DeviceDefinitionSize(count);
}

bool LoadDeviceDefinition(u32 slot, const u8* record, std::size_t size) {
  if (slot >= kDeviceSlotCount || !DeviceDefinitionValid(record, size)) return false;
  u8* s = SlotBytes(slot);
  std::memset(s, 0, kDeviceSlotSize);
  std::memcpy(s + kDeviceSlotFileName, record + kDefinitionName, kDefinitionNameSize);
  std::memcpy(s + kDeviceSlotBaud, record + kDefinitionSettings, 4);
  const u32 count = LoadLE16(record + kDefinitionCount);
  StoreLE16(s + kDeviceSlotCommandCount, static_cast<u16>(count));
  CopyCommands(record + kDeviceDefinitionHeader, kDeviceDefinitionCommand, kDefinitionCommandName,
               s + kDeviceSlotCommands, kDeviceCommandSize, kSlotCommandName, count);
  std::memcpy(s + kDeviceSlotReserved, record + DeviceDefinitionSize(count) - 2, 2);
  return true;
}

void SerialiseDeviceDefinition(u32 slot, std::vector<u8>& out) {
  const u8* s = SlotBytes(slot);
  u32 count = LoadLE16(s + kDeviceSlotCommandCount);
  if (count > kMaxDeviceCommands) count = kMaxDeviceCommands;
  const std::size_t at = out.size();
  out.resize(at + DeviceDefinitionSize(count), 0);
  u8* record = out.data() + at;
  std::memcpy(record + kDefinitionName, s + kDeviceSlotFileName, kDefinitionNameSize);
  std::memcpy(record + kDefinitionSettings, s + kDeviceSlotBaud, 4);
  StoreLE16(record + kDefinitionChecksum, DefinitionChecksum(record));
  StoreLE16(record + kDefinitionCount, static_cast<u16>(count));
  CopyCommands(s + kDeviceSlotCommands, kDeviceCommandSize, kSlotCommandName,
               record + kDeviceDefinitionHeader, kDeviceDefinitionCommand, kDefinitionCommandName, count);
  std::memcpy(record + DeviceDefinitionSize(count) - 2, s + kDeviceSlotReserved, 2);
}

bool DeviceSlotsValid(const u8* data, std::size_t size) {
  return ForEachDeviceEntry(data, size, [](u32, const u8* record, u32 length) {
    return DeviceDefinitionValid(record, length);
  });
}

void WriteDeviceSlotsToShow(std::vector<u8>& out) {
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    SerialiseDeviceDefinition(slot, out);
    StoreLE32(out.data() + at, static_cast<u32>(out.size() - at - 4));
  }
  out.resize(out.size() + 4, 0);
}

bool InitDeviceSlots(int mode, const u8* data, std::size_t size) {
  g_DeviceCache.failure = kDeviceCacheNoFailure;
  switch (mode) {
    case 0:
      // The built-in device list comes with the device library; until then a fresh
      // start has six empty slots. The port A bytes and DeviceModified of the show
      // memory are set there too.
      // SEAM: least body until the device library is built.
      std::memset(g_DeviceCache.bytes, 0, kDeviceCacheSize);
      break;
    case 2: {
      std::vector<u8> bytes;
      if (!ReadDeviceCacheFile(bytes)) return false;
      std::memcpy(g_DeviceCache.bytes, bytes.data(), kDeviceCacheSize);
      break;
    }
    case 3:
      if (data == nullptr ||
          !ForEachDeviceEntry(data, size, [](u32 slot, const u8* record, u32 length) {
            return LoadDeviceDefinition(slot, record, length);
          })) {
        return false;
      }
      std::memset(g_Arena + kDeviceModifiedOffset, 0, kDeviceModifiedSize);
      break;
    default:
      // Mode 1 (clear show) keeps the devices.
      return true;
  }
  // The per-slot working files "TEMP\%s" and "TEMP\88888888.001" come with the Devices
  // screen; the cache file is written at once, so that it exists for the next
  // start even when this run ends without FatalExit.
  // SEAM: least body until the devices screen is built.
  g_DeviceCache.loaded = true;
  return SaveDeviceCacheFile();
}

bool SaveDeviceCacheFile() {
  if (!g_DeviceCache.loaded) return true;
  return WriteDeviceCacheFile();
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

void SendDeviceCommand(u8, u16) {}

// Which slot serves port A comes with the device library; until then port A has no device.
// SEAM: least body until the device library is built.
u16 GetDeviceCommandCount(u8) { return 0; }

void FormatDeviceCommandLabel(char* out, u8 port, u16 index) {
  if (port != 0) return;
  std::snprintf(out, 24, "A-:%u", index);
}

u8 BuildDeviceCommandList(char* rows, i16* ids, u8 port, u16 first) {
  static constexpr char kTitle[] = "-------A-232-------";
  static_assert(sizeof kTitle - 1 == kDeviceListWidth);
  std::memset(rows, ' ', kDeviceListRows * kDeviceListWidth);
  ids[0] = -1;
  if (port != 0) return 1;
  std::memcpy(rows, kTitle, kDeviceListWidth);
  u8 lines = 1;
  const u16 count = GetDeviceCommandCount(port);
  for (u32 i = first; i < count && lines < kDeviceListRows; ++i, ++lines) {
    char text[kDeviceListWidth + 1];
    std::snprintf(text, sizeof text, "%-3u:", i);
    std::memcpy(rows + lines * kDeviceListWidth, text, 4);
    ids[lines] = static_cast<i16>(i * 10);
  }
  return lines;
}

// The patch and cache views hold no edits of their own: a patch change acts at once.
// SEAM: least body until the fixture type editor is built.
int CommitFixtureEdit(u8, u8) { return 0; }
int CommitDeviceEdit() { return 0; }  // SEAM: least body until the devices screen is built.

// SEAM: least body until the devices screen is built.
void InitDevicesScreen(i16) {}
// SEAM: least body until the devices screen is built.
void DrawDevicesScreen() { DrawPlaceholderTitle("DEVICES SCREEN"); }

void EndPositionTest() {
  FixturePositionTest = FixturePositionTestState{};
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

void AddPositionTestTurn(u8 axis, i32 turns) {
  if (axis >= 3) return;
  const i64 sum = i64{FixturePositionTest.offsets[axis]} + i64{turns} * 256;
  FixturePositionTest.offsets[axis] =
      static_cast<i32>(std::clamp<i64>(sum, -kPositionTestLimit, kPositionTestLimit));
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

void ResetLibraryServices() {
  std::memset(g_DeviceCache.bytes, 0, kDeviceCacheSize);
  g_DeviceCache.loaded = false;
  g_DeviceCache.failure = kDeviceCacheNoFailure;
}

}  // namespace zn
