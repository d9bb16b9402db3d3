// Checks shared by the fixture type targets: a slot's record in memory form must be laid
// out inside its slot, and must survive the trip to file form and back unchanged.
#pragma once

#include <algorithm>
#include <vector>

#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "support/fuzz_support.h"

namespace zn::fuzz {

// Every part of the slot's record (header, parameters, controls, steps) inside the slot,
// and the derived tables naming only what exists.
inline void CheckSlotLayout(u32 slot) {
  if (!FixtureSlotUsed(slot)) return;
  const u32 start = FixtureSlotOffset(slot);
  const u32 length = FixtureSlotLength(slot);
  const u32 end = start + length;
  ZN_FUZZ_CHECK(end <= kFixturePoolSize && length >= kTypeHeaderSize);
  const u8 parameters = TypeByte(start + kTypeParameterCount);
  const u8 controls = TypeByte(start + kTypeControlCount);
  ZN_FUZZ_CHECK(parameters <= kMaxParameters && controls <= kMaxControls);
  ZN_FUZZ_CHECK(u64{kTypeHeaderSize} + parameters * kParamSize <= length);
  const u32 controlsAt = TypeLong(start + kTypeControlsOffset);
  ZN_FUZZ_CHECK(u64{controlsAt} + controls * kControlSize <= length);
  for (u32 i = 0; i < kOrderPositions; ++i) {
    const u8 k = TypeByte(start + kTypeOrderTable + i);
    ZN_FUZZ_CHECK(k < parameters || k == kOrderEmpty);
  }
  for (u32 i = 0; i < 6; ++i) ZN_FUZZ_CHECK(TypeByte(start + kTypeGroupStarts + i) <= kNoGroupStart);
  for (u32 k = 0; k < parameters; ++k) {
    const u32 p = FixtureParameterAt(slot, k);
    ZN_FUZZ_CHECK(p == start + kTypeHeaderSize + k * kParamSize);
    ZN_FUZZ_CHECK(TypeByte(p + kParamAttribute) < kFixtureAttributes);
    const u16 steps = TypeWord(p + kParamStepCount);
    ZN_FUZZ_CHECK(steps <= kMaxSteps);
    for (u32 s = 0; s < steps; ++s) {
      const u32 step = FixtureStepAt(p, s);
      ZN_FUZZ_CHECK(step >= start + controlsAt && u64{step} + kStepSize <= end);
    }
  }
}

// File form out, the same bytes in again: the memory form must come back byte for byte
// and the file form must then be stable.
inline void CheckSlotRoundTrip(u32 slot) {
  if (!FixtureSlotUsed(slot)) return;
  const u32 start = FixtureSlotOffset(slot);
  const u32 length = FixtureSlotLength(slot);
  const std::vector<u8> memory(FixtureTypeCache.store + start, FixtureTypeCache.store + start + length);
  std::vector<u8> file;
  ZN_FUZZ_CHECK(SerialiseFixtureType(slot, file) == file.size() && !file.empty());
  ZN_FUZZ_CHECK(LoadFixtureTypeRecord(slot, file.data(), file.size()) == kFixtureLoadDone);
  ZN_FUZZ_CHECK(FixtureSlotLength(slot) == length);
  const u32 again = FixtureSlotOffset(slot);
  ZN_FUZZ_CHECK(std::equal(memory.begin(), memory.end(), FixtureTypeCache.store + again));
  std::vector<u8> second;
  SerialiseFixtureType(slot, second);
  ZN_FUZZ_CHECK(second == file);
}

// Deletes the working files of the slots' current names that `keep` does not also name,
// so that the fuzzed names of many runs do not pile up in TEMP.
inline void DeleteSlotFilesNotIn(const FixtureTypeCacheState& keep) {
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
    const u8* name = FixtureTypeCache.names + s * kSlotFileNameSize;
    if (name[0] == 0 || name[kSlotFileNameSize - 1] != 0) continue;
    bool kept = false;
    for (u32 k = 0; k < kFixtureTypeSlotCount && !kept; ++k) {
      kept = std::equal(name, name + kSlotFileNameSize, keep.names + k * kSlotFileNameSize);
    }
    if (!kept) DeleteTempFile(reinterpret_cast<const char*>(name));
  }
}

}  // namespace zn::fuzz
