#include "engine/contents_purge.h"

#include <cstring>

#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/level_lists.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters.h"
#include "engine/masters_contents.h"
#include "engine/shapes_runtime.h"

namespace zn {

namespace {

bool KeepsCell(u32 cell, bool compact) {
  const u32 channels = ChannelCount();
  if (cell < channels) return true;
  const u32 fixture = compact ? cell - channels : (cell - channels) / kFixtureAttributes;
  if (fixture >= kFixtureCount) return false;
  return Load8(FixturePatchEntry(fixture) + kFixturePatchSlot) < kFixtureTypeSlotCount;
}

// Compacts the entries of `size` bytes from `at` up to the end mark, never reading at or
// past `end`; returns where the end mark was written (its first byte), or `end` when the
// list has none within bounds (it is then left as it is).
u32 CompactEntries(u32 at, u32 end, u32 size, bool compact) {
  u32 write = at;
  u32 read = at;
  for (; read + 2 <= end; read += size) {
    const u16 cell = Load16(read);
    if (cell == kListEnd) break;
    if (read + size > end) return end;
    if (!KeepsCell(cell, compact)) continue;
    if (write != read) std::memmove(ArenaPtr(write), ArenaPtr(read), size);
    write += size;
  }
  if (read + 2 > end) return end;
  if (write != read) std::memmove(ArenaPtr(write), ArenaPtr(read), 2);
  return write;
}

// Where a ranged channel list starting at `at` ends (just past its end mark), or `end`.
u32 RangedListEnd(u32 at, u32 end) {
  while (at + 2 <= end) {
    const u16 word = Load16(at);
    if (word == kListEnd) return at + 2;
    at += (word & kListRunBit) != 0 ? 6 : 4;
  }
  return end;
}

}  // namespace

void PurgeContentsIntensities(u32 list, bool compact) {
  const LevelListRef ref = IntensityListIn(list);
  if (ref.bytes == 0) return;
  const u32 end = ref.offset + ref.bytes;
  // Where the cell part's end mark stood before, so the channel part can follow it up.
  u32 mark = ref.offset;
  while (mark + 2 <= end && Load16(mark) != kListEnd) mark += 4;
  if (mark + 2 > end) return;
  const u32 channelsAt = mark + 2;
  const u32 channelsEnd = RangedListEnd(channelsAt, end);
  const u32 written = CompactEntries(ref.offset, end, 4, compact);
  if (written == end || written == mark) return;
  std::memmove(ArenaPtr(written + 2), ArenaPtr(channelsAt), channelsEnd - channelsAt);
  const u32 tail = written + 2 + (channelsEnd - channelsAt);
  // A list cut short by its area keeps an end mark all the same.
  if (channelsEnd == end && tail + 2 <= end) Store16(tail, kListEnd);
}

void PurgeFadeList(u32 list) {
  NoteFadeListsChanged();
  const LevelListRef ref = AttributeListIn(list);
  if (ref.bytes == 0) return;
  const u32 end = ref.offset + ref.bytes;
  u32 mark = ref.offset;
  while (mark + 2 <= end && Load16(mark) != kListEnd) mark += kFadeEntrySize;
  if (mark + kFadeEntrySize > end) return;
  const u32 snapAt = mark + kFadeEntrySize;
  u32 snapMark = snapAt;
  while (snapMark + 2 <= end && Load16(snapMark) != kListEnd) snapMark += kFadeEntrySize;
  if (snapMark + kFadeEntrySize > end) return;
  const u32 written = CompactEntries(ref.offset, end, kFadeEntrySize, false);
  if (written == end) return;
  // The fading list's end entry, then the jumping entries behind it.
  const u32 snapStart = written + kFadeEntrySize;
  if (snapStart != snapAt) {
    std::memmove(ArenaPtr(written), ArenaPtr(mark), kFadeEntrySize);
    std::memmove(ArenaPtr(snapStart), ArenaPtr(snapAt), snapMark + kFadeEntrySize - snapAt);
  }
  CompactEntries(snapStart, snapStart + (snapMark + kFadeEntrySize - snapAt), kFadeEntrySize, false);
}

namespace {

void PurgeParts(u32 partsFlag, u32 slots) {
  if (Load8(partsFlag) == 0) return;
  for (u32 k = 0; k < kPartSlotCount; ++k) {
    const u32 slot = slots + k * kPartSlotSize;
    if (Load8(slot + kSlotSourceField) == 0) continue;
    PurgeContentsIntensities(Load32(slot + kSlotIntensityField), false);
    PurgeFadeList(Load32(slot + kSlotAttributeField));
    PurgeShapeRow(Load8(slot + kSlotShapeRowField));
  }
}

void PurgeContentMaster(u32 m) {
  PurgeContentsIntensities(Load32(m + kMasterIntensityField), false);
  PurgeFadeList(Load32(m + kMasterAttributeField));
  PurgeShapeRow(Load8(m + kMasterShapeRowField));
  PurgeParts(m + kMasterPartsField, m + kMasterSlotsField);
}

// The background cue is built in the full form, the step in the compact one.
void PurgeEffectMaster(u32 m) {
  PurgeContentsIntensities(Load32(m + kEffectBackgroundIntensityField), false);
  PurgeFadeList(Load32(m + kEffectBackgroundAttributeField));
  PurgeShapeRow(Load8(m + kEffectBackgroundRowField));
  PurgeContentsIntensities(Load32(m + kEffectStepIntensityField), true);
  PurgeFadeList(Load32(m + kEffectStepAttributeField));
  PurgeShapeRow(Load8(m + kEffectStepRowField));
}

}  // namespace

void PurgePlayer(u32 p) {
  if (Load8(p + kPlayerStateField) == kPlayerEmpty) return;
  PurgeContentsIntensities(Load32(p + kPlayerOutIntensityField), false);
  PurgeContentsIntensities(Load32(p + kPlayerInIntensityField), false);
  PurgeFadeList(Load32(p + kPlayerOutAttributeField));
  PurgeFadeList(Load32(p + kPlayerInAttributeField));
  PurgeShapeRow(Load8(p + kPlayerOutShapeRowField));
  PurgeShapeRow(Load8(p + kPlayerInShapeRowField));
  PurgeParts(p + kPlayerPartsFlagField, p + kPlayerPartSlotsField);
}

void PurgeMasters() {
  for (u8 master = 0; master < MasterCount() && master < kMasterSlots; ++master) {
    const u32 m = MasterOffset(master);
    const u8 kind = Load8(m + kMasterKindField);
    if (IsContentKind(kind)) {
      PurgeContentMaster(m);
    } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
      PurgeEffectMaster(m);
    } else if (kind == kAssignCueListKind) {
      PurgePlayer(m + kMasterPlayerField);
    }
  }
}

}  // namespace zn
