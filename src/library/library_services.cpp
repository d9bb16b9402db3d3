#include "library/library_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/redraw.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zn {

DeviceCache g_DeviceCache;
FixturePositionTestState FixturePositionTest;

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

}  // namespace

bool InitDeviceSlots(int mode, const u8* /*data*/, std::size_t /*size*/) {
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
    default:
      // Mode 1 (clear show) keeps the devices; mode 3 (a show's device section) comes
      // with the show loader, and until then the slots stay as they are.
      // SEAM: least body until the show loader is built.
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

// SEAM: least body until the fixtures patch screen is built.
int CommitFixtureEdit(u8, u8) { return 0; }
int CommitDeviceEdit() { return 0; }  // SEAM: least body until the devices screen is built.

// SEAM: least body until the devices screen is built.
void InitDevicesScreen(i16) {}
// SEAM: least body until the devices screen is built.
void DrawDevicesScreen() { DrawPlaceholderTitle("DEVICES SCREEN"); }
// SEAM: least body until the fixtures patch screen is built.
void InitFixturesPatchScreen(i16) {}
// SEAM: least body until the fixtures patch screen is built.
void DrawFixturesPatchScreen(u8) { DrawPlaceholderTitle("FIXTURES PATCH SCREEN"); }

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
  FixturePositionTest = FixturePositionTestState{};
}

}  // namespace zn
