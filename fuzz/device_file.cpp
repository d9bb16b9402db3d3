// The device working file TEMP\wQteKorvoZel.dev as a continue finds it: InitDeviceSlots(2)
// takes it after its size check alone, so every byte of it is the console's device slots;
// then the slots go into a show (WriteDeviceSlotsToShow) and come back from it
// (InitDeviceSlots(3)), as saving and loading the show does.
//
// Input: u8 form (bit 0 set: the file is the rest of the input as it is; clear: the rest
// cut or filled with zeros to the file's size, 336,210 bytes), then the file's bytes.
// The file is taken exactly when its size is right, and then byte for byte (and written
// back the same); a refused one leaves the slots as they were. The show's device records
// of any slots are valid, load back, and write out the same again.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/library_services.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

std::string g_Path;
std::vector<u8> g_File;

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The form byte and a file one byte longer than the real one.
  fuzz::SetMaxLen(argc, argv, 1 + kDeviceCacheSize + 1);
  fuzz::ResetConsoleState();
  if (!EnsureDosFolder("TEMP") || !MapDosPath(kDeviceCacheFile, g_Path)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size == 0) return 0;
  const bool asGiven = (data[0] & 1) != 0;
  g_File.assign(data + 1, data + size);
  if (!asGiven) g_File.resize(kDeviceCacheSize, 0);
  if (!fuzz::WriteRawFile(g_Path, g_File.data(), g_File.size())) __builtin_trap();

  ResetLibraryServices();
  // Slots that a refused file must leave alone.
  std::memset(g_DeviceCache.bytes, 0xA5, kDeviceCacheSize);
  const bool taken = InitDeviceSlots(2, nullptr);
  ZN_FUZZ_CHECK(taken == (g_File.size() == kDeviceCacheSize));
  if (!taken) {
    ZN_FUZZ_CHECK(g_DeviceCache.failure == kDeviceCacheReadFailed);
    ZN_FUZZ_CHECK(std::all_of(g_DeviceCache.bytes, g_DeviceCache.bytes + kDeviceCacheSize,
                              [](u8 b) { return b == 0xA5; }));
    return 0;
  }
  ZN_FUZZ_CHECK(std::memcmp(g_DeviceCache.bytes, g_File.data(), kDeviceCacheSize) == 0);
  std::vector<u8> written;
  ZN_FUZZ_CHECK(ReadWholeFile(g_Path, written, kDeviceCacheSize) && written == g_File);

  std::vector<u8> show;
  WriteDeviceSlotsToShow(show);
  ZN_FUZZ_CHECK(DeviceSlotsValid(show.data(), show.size()));
  ZN_FUZZ_CHECK(InitDeviceSlots(3, show.data(), show.size()));
  std::vector<u8> again;
  WriteDeviceSlotsToShow(again);
  ZN_FUZZ_CHECK(again == show);
  return 0;
}
