// The fixture type working files a continue reloads: "TEMP\wQteKorvoZel.fix" (slot file
// names, the pool of memory-form records, the slot offsets), then the slot files it
// writes again and reads back.
//
// Input: a patch list (support/fuzz_support.h) over a cache file holding three of the
// built-in types, in slots 0, 5 and 23 (the others empty: a small file keeps the runs
// fast); window 0 is the file's start, windows 1-24 the records of slots 0-23, window 25
// the slot offsets. Whatever the reload accepts must be laid out inside its slots and go
// to file form and back unchanged.
#include <string>
#include <utility>
#include <vector>

#include "core/fixture_library.h"
#include "core/fixture_types.h"
#include "fixture_checks.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

std::vector<u8> g_CacheFile;
std::vector<u8> g_NamesFile;
std::vector<u32> g_Windows;
std::string g_CachePath;
std::string g_NamesPath;

bool WriteBaseline() {
  ResetFixtureTypeCache();
  for (const auto& [slot, builtin] : {std::pair<u32, u32>{0, 2}, {5, 4}, {23, 7}}) {
    const BuiltinRecord record = BuiltinFixtureRecord(builtin);
    if (LoadFixtureTypeRecord(slot, record.data, record.size) != kFixtureLoadDone) return false;
  }
  g_NamesFile.assign(FixtureTypeCache.names, FixtureTypeCache.names + kSlotNamesSize);
  return EnsureDosFolder("TEMP") && SaveFixtureTypeCacheFile() &&
         MapDosPath(kFixtureCacheFile, g_CachePath) && MapDosPath(kSlotNamesFile, g_NamesPath) &&
         ReadWholeFile(g_CachePath, g_CacheFile, kFixtureCacheFileSize) &&
         g_CacheFile.size() == kFixtureCacheFileSize;
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // A patch list over the 26 windows.
  fuzz::SetMaxLen(argc, argv, fuzz::PatchListSize(26));
  fuzz::ResetConsoleState();
  if (!WriteBaseline()) __builtin_trap();
  g_Windows.push_back(0);
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
    g_Windows.push_back(kSlotNamesSize + FixtureSlotOffset(s));
  }
  g_Windows.push_back(kSlotNamesSize + kFixturePoolSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  std::vector<u8> file = g_CacheFile;
  fuzz::ApplyPatches(data, size, file.data(), file.size(), g_Windows);
  if (!fuzz::WriteRawFile(g_CachePath, file.data(), file.size()) ||
      !fuzz::WriteRawFile(g_NamesPath, g_NamesFile.data(), g_NamesFile.size())) {
    return 0;
  }
  ResetFixtureTypeCache();
  const int result = InitFixtureTypeCache(2);
  if (result == kFixtureCacheOk) {
    for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
      fuzz::CheckSlotLayout(s);
      fuzz::CheckSlotRoundTrip(s);
    }
  } else {
    ZN_FUZZ_CHECK(result == kFixtureCacheReadFailed);
  }
  static const auto* const kNone = new FixtureTypeCacheState();
  fuzz::DeleteSlotFilesNotIn(*kNone);
  fuzz::DrainEventQueues();
  return 0;
}
