#include "core/fixture_types.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"

namespace zn {

namespace {

constexpr const char* kCacheFile = "TEMP\\wQteKorvoZel.fix";
constexpr const char* kSlotNamesFile = "TEMP\\88888888.000";
constexpr size_t kSlotNamesSize = 312;
constexpr size_t kPoolSize = 300'000;
constexpr size_t kSlotOffsetsSize = 100;
constexpr size_t kCacheFileSize = kSlotNamesSize + kPoolSize + kSlotOffsetsSize;

struct FixtureCache {
  bool loaded = false;
  std::vector<u8> image = std::vector<u8>(kCacheFileSize, 0);  // names, pool, offsets
};
FixtureCache g_FixtureCache;

bool ReadCacheFile(int& result) {
  std::string path;
  if (!MapDosPath(kCacheFile, path) || !FileExists(path)) {
    result = kFixtureCacheOpenFailed;
    return false;
  }
  std::vector<u8> bytes;
  if (!ReadWholeFile(path, bytes, kCacheFileSize) || bytes.size() != kCacheFileSize) {
    result = kFixtureCacheReadFailed;
    return false;
  }
  g_FixtureCache.image = std::move(bytes);
  return true;
}

}  // namespace

int InitFixtureTypeCache(int mode, const u8* /*showData*/) {
  int result = kFixtureCacheOk;
  switch (mode) {
    case 2:
      if (!ReadCacheFile(result)) return result;
      break;
    default:
      g_FixtureCache.image.assign(kCacheFileSize, 0);
      break;
  }
  g_FixtureCache.loaded = true;
  return result;
}

bool SaveFixtureTypeCacheFile() {
  std::string cache, names;
  if (!EnsureDosFolder("TEMP") || !MapDosPath(kCacheFile, cache) ||
      !MapDosPath(kSlotNamesFile, names)) {
    return false;
  }
  const std::vector<u8>& image = g_FixtureCache.image;
  const bool namesOk = WriteFileAtomic(names, image.data(), kSlotNamesSize);
  const bool cacheOk = WriteFileAtomic(cache, image.data(), image.size());
  return namesOk && cacheOk;
}

bool FixtureCacheLoaded() { return g_FixtureCache.loaded; }

void ResetFixtureTypeCache() { g_FixtureCache = FixtureCache{}; }

}  // namespace zn
