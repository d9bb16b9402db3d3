// Fixture type records in file form, as library files, slot working files and the fixture
// type section of a show file bring them.
//
// Input: one mode byte, then
//   mode even: records for single slots, repeated { u8 slot, u16 length (LE), bytes };
//   mode odd:  the rest is a show's fixture type section (24 x {u32 length, record},
//              ended by a length 0), loaded as a show load does.
// The cache starts each run with the built-in library in its slots. A refused record or
// section leaves the cache as it was; an accepted one is laid out inside its slot, goes to
// file form and back unchanged, and can be patched to a fixture.
#include <cstring>
#include <memory>
#include <vector>

#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "fixture_checks.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

std::unique_ptr<FixtureTypeCacheState> g_Start;  // the cache after the built-in library

bool SameCache(const FixtureTypeCacheState& a, const FixtureTypeCacheState& b) {
  return std::memcmp(a.names, b.names, sizeof a.names) == 0 &&
         std::memcmp(a.store, b.store, sizeof a.store) == 0 &&
         std::memcmp(a.offsets, b.offsets, sizeof a.offsets) == 0;
}

void UseSlot(u32 slot) {
  fuzz::CheckSlotLayout(slot);
  fuzz::CheckSlotRoundTrip(slot);
  SetFixtureType(0, static_cast<u8>(slot));
  SetFixtureType(0, kNoFixtureType);
}

void LoadSingleRecords(ByteReader& r) {
  auto before = std::make_unique<FixtureTypeCacheState>();
  while (r.Has(3)) {
    const u32 slot = r.Read8() % kFixtureTypeSlotCount;
    u16 length = r.Read16();
    if (length > r.Remaining()) length = static_cast<u16>(r.Remaining());
    *before = FixtureTypeCache;
    const int result = LoadFixtureTypeRecord(slot, r.Cursor(), length);
    r.Skip(length);
    if (result != kFixtureLoadDone) {
      ZN_FUZZ_CHECK(SameCache(*before, FixtureTypeCache));
      continue;
    }
    UseSlot(slot);
  }
}

void LoadShowSection(const u8* data, std::size_t size) {
  auto before = std::make_unique<FixtureTypeCacheState>(FixtureTypeCache);
  const int result = InitFixtureTypeCache(3, data, size);
  if (result == kFixtureCacheRefused) {
    ZN_FUZZ_CHECK(SameCache(*before, FixtureTypeCache));
    return;
  }
  ZN_FUZZ_CHECK(result == kFixtureCacheOk);
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) fuzz::CheckSlotLayout(s);
  // The show form written back loads to the same types. The form ends at the first empty
  // slot, so the slots from there on are the built-in ones again.
  std::vector<u8> section;
  SerialiseFixtureTypeCache(section);
  *before = FixtureTypeCache;
  ZN_FUZZ_CHECK(InitFixtureTypeCache(3, section.data(), section.size()) == kFixtureCacheOk);
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
    const u32 length = before->offsets[s + 1] - before->offsets[s];
    if (length == 0) break;
    ZN_FUZZ_CHECK(FixtureSlotLength(s) == length);
    ZN_FUZZ_CHECK(std::memcmp(before->store + before->offsets[s],
                              FixtureTypeCache.store + FixtureSlotOffset(s), length) == 0);
  }
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) UseSlot(s);
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The mode byte and a show's fixture type section of records that fill the pool.
  fuzz::SetMaxLen(argc, argv, 1 + kFixturePoolSize + 4 * (kFixtureTypeSlotCount + 1));
  fuzz::ResetConsoleState();
  if (InitFixtureTypeCache(0) != kFixtureCacheOk) __builtin_trap();
  g_Start = std::make_unique<FixtureTypeCacheState>(FixtureTypeCache);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size == 0) return 0;
  FixtureTypeCache = *g_Start;
  ClearFixturePatch();
  ByteReader r(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    LoadSingleRecords(r);
  } else {
    LoadShowSection(data + 1, size - 1);
    fuzz::DeleteSlotFilesNotIn(*g_Start);
  }
  fuzz::DrainEventQueues();
  return 0;
}
