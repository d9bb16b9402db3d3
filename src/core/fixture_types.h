// The fixture type cache: the 24 type slots the fixture patch refers to, kept in the
// working files "TEMP\88888888.000" and "TEMP\wQteKorvoZel.fix" between runs.
#pragma once

#include "platform/bytes.h"

namespace zn {

enum FixtureCacheResult : int {
  kFixtureCacheOk = 0,
  kFixtureCacheRefused = 1,  // a show record was refused
  kFixtureCacheOpenFailed = 2,
  kFixtureCacheReadFailed = 3,
};

// Mode 0 the built-in library, 1 clear the fixture patch, 2 reload the working files,
// 3 the show's fixture type section, 4 after a show's fixture patch was loaded.
int InitFixtureTypeCache(int mode, const u8* showData = nullptr);
// Writes the working files; false when a write failed (the old files are kept).
bool SaveFixtureTypeCacheFile();
// True once the cache was set up in this run, so that an exit before then never replaces
// good working files with an empty cache.
bool FixtureCacheLoaded();

void ResetFixtureTypeCache();

}  // namespace zn
