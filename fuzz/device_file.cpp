// The device slots' two outside inputs: the device working file TEMP\wQteKorvoZel.dev as a
// continue finds it (InitDeviceSlots(2), taken after its size check, then its counts and
// names made sound), and the device section of a show file (DeviceSlotsValid, then
// InitDeviceSlots(3) as the show loader runs them). The slots then go into a show
// (WriteDeviceSlotsToShow) and come back from it, as saving and loading the show does.
//
// Input: u8 form, then the bytes. Form bit 1 set: the bytes are a show's device entries
// ({u32 length, record} ... u32 0). Clear: the bytes are the working file; bit 0 set takes
// them as they are, clear cuts or fills them with zeros to the file's size (336,210).
// Checked: the working file is taken exactly when its size is right (a refused one leaves
// the slots as they were); show entries are accepted exactly when DeviceSlotsValid says so,
// and a refused section leaves the slots as they were. Whatever was taken, every slot's
// count is at most 999, the six names are in the padded 8.3 form and distinct (they become
// the working files' names), and the slots' show records are valid, load back and write
// out the same again.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_names.h"
#include "library/library_services.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

std::string g_Path;
std::vector<u8> g_File;
std::vector<u8> g_Before;

bool SlotsUnchanged() {
  return std::memcmp(g_DeviceCache.bytes, g_Before.data(), kDeviceCacheSize) == 0;
}

void CheckSoundSlots() {
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    const u8* s = DeviceSlotBytes(slot);
    ZN_FUZZ_CHECK(LoadLE16(s + kDeviceSlotCommandCount) <= kMaxDeviceCommands);
    ZN_FUZZ_CHECK(IsPaddedFileName83(reinterpret_cast<const char*>(s)));
    ZN_FUZZ_CHECK(std::memcmp(g_DeviceCache.bytes + slot * kDeviceSlotNameSize, s, 12) == 0);
    for (u32 other = 0; other < slot; ++other) {
      ZN_FUZZ_CHECK(std::memcmp(DeviceSlotBytes(other), s, 12) != 0);
    }
  }
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The form byte and a file one byte longer than the real one (a show's device section
  // is far smaller: six records of at most 51,970 bytes).
  fuzz::SetMaxLen(argc, argv, 1 + kDeviceCacheSize + 1);
  fuzz::ResetConsoleState();
  if (!EnsureDosFolder("TEMP") || !MapDosPath(kDeviceCacheFile, g_Path)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size == 0) return 0;
  const bool section = (data[0] & 2) != 0;
  const bool asGiven = (data[0] & 1) != 0;
  g_File.assign(data + 1, data + size);
  ResetLibraryServices();
  // Slots that a refused input must leave alone (names sound, as the console keeps them).
  ZN_FUZZ_CHECK(InitDeviceSlots(0, nullptr));
  g_Before.assign(g_DeviceCache.bytes, g_DeviceCache.bytes + kDeviceCacheSize);

  if (section) {
    const bool valid = DeviceSlotsValid(g_File.data(), g_File.size());
    if (!valid) return 0;  // the show loader refuses the file before it loads anything
    ZN_FUZZ_CHECK(InitDeviceSlots(3, g_File.data(), g_File.size()));
  } else {
    if (!asGiven) g_File.resize(kDeviceCacheSize, 0);
    if (!fuzz::WriteRawFile(g_Path, g_File.data(), g_File.size())) __builtin_trap();
    ResetLibraryServices();
    std::memcpy(g_DeviceCache.bytes, g_Before.data(), kDeviceCacheSize);
    const bool taken = InitDeviceSlots(2, nullptr);
    ZN_FUZZ_CHECK(taken == (g_File.size() == kDeviceCacheSize));
    if (!taken) {
      ZN_FUZZ_CHECK(g_DeviceCache.failure == kDeviceCacheReadFailed);
      ZN_FUZZ_CHECK(SlotsUnchanged());
      return 0;
    }
  }
  CheckSoundSlots();

  std::vector<u8> show;
  WriteDeviceSlotsToShow(show);
  ZN_FUZZ_CHECK(DeviceSlotsValid(show.data(), show.size()));
  ZN_FUZZ_CHECK(InitDeviceSlots(3, show.data(), show.size()));
  CheckSoundSlots();
  std::vector<u8> again;
  WriteDeviceSlotsToShow(again);
  ZN_FUZZ_CHECK(again == show);
  return 0;
}
