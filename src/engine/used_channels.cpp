#include "engine/used_channels.h"

#include <algorithm>
#include <cstring>

#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "engine/masters.h"

namespace zn {

UsedChannels UsedChannelList;

namespace {

const u32* ListBegin() { return UsedChannelList.index; }
const u32* ListEnd() { return UsedChannelList.index + UsedChannelList.count; }

constexpr u8 kAssignChannelKind = 1;
constexpr u32 kShapeLayerBytes = 42;
constexpr u16 kShapeTargetChannel = 0x8000;
constexpr u16 kShapeTargetIndexMask = 0x3FFF;

// Visits the records of an object table; the walk stays inside the table's block whatever
// its count says.
template <typename Visit>
void ForEachRecord(u32 table, Visit visit) {
  const BlockHandle handle = TableHandle(table);
  const u32 size = TableRecordSize(table);
  if (handle == 0 || size == 0) return;
  const u32 block = BlockAddress(handle);
  const u32 fits = BlockSize(handle) / size;
  const u32 count = std::min<u32>(TableCount(table), fits);
  for (u32 i = 0; i < count; ++i) {
    const u32 record = block + i * size;
    if (IsEndMark(record)) return;
    visit(record);
  }
}

// A channel number in tenths, as masters and page entries keep them.
void AddChannelNumberInTenths(u16 tenths) {
  if (tenths >= 10) AddUsedChannel(tenths / 10u - 1);
}

// The channel targets of a ShapeList: u16 shape count; per shape u16 n, n target words,
// u16 layer count L and L layers. Every count is checked against the block.
void AddShapeTargetChannels(BlockHandle handle) {
  const LevelListRef list = ListOfHandle(handle);
  if (list.offset == 0 || list.bytes < 2) return;
  const u32 end = list.offset + list.bytes;
  u32 pos = list.offset;
  const u32 shapes = Load16(pos);
  pos += 2;
  for (u32 s = 0; s < shapes; ++s) {
    if (pos + 2 > end) return;
    const u32 targets = Load16(pos);
    pos += 2;
    if (pos + 2 * targets > end) return;
    for (u32 t = 0; t < targets; ++t, pos += 2) {
      const u16 word = Load16(pos);
      if ((word & kShapeTargetChannel) != 0) AddUsedChannel(word & kShapeTargetIndexMask);
    }
    if (pos + 2 > end) return;
    const u32 layers = Load16(pos);
    pos += 2 + layers * kShapeLayerBytes;
  }
}

// The steps of an effect on channels name channel numbers from 1; the list ends at 0xFFFF.
void AddEffectChannels(u32 effect) {
  if ((Load16(effect + kEffectModeField) & kEffectItemKindMask) != kEffectOnChannels) return;
  const LevelListRef steps = ListOfHandle(Load32(effect + kEffectStepsField));
  for (u32 pos = steps.offset; steps.offset != 0 && pos + 2 <= steps.offset + steps.bytes;
       pos += 2) {
    const u16 item = Load16(pos);
    if (item == kEffectStepsEnd) return;
    if (item != 0) AddUsedChannel(item - 1u);
  }
}

}  // namespace

void BuildUsedChannelList() {
  const u32 channels = ChannelCount();
  if (OnlyStoredChannels() == 0) {
    UsedChannelList.count = channels;
    for (u32 i = 0; i < channels; ++i) UsedChannelList.index[i] = i;
    return;
  }
  UsedChannelList.count = 0;
  ForEachRecord(kCueTableOffset, [](u32 cue) {
    ForEachListedChannel(ListOfHandle(Load32(cue + kCueChannelListField)), ChannelCount(),
                         AddUsedChannel);
    AddShapeTargetChannels(Load32(cue + kCueShapeListField));
  });
  ForEachRecord(kGroupTableOffset, [](u32 group) {
    ForEachListedChannel(ListOfHandle(Load32(group + kGroupChannelListField)), ChannelCount(),
                         AddUsedChannel);
    AddShapeTargetChannels(Load32(group + kGroupShapeListField));
  });
  ForEachRecord(kEffectTableOffset, AddEffectChannels);
  ForEachRecord(kPageTableOffset, [](u32 page) {
    for (u32 m = 0; m < kPageMasterEntries; ++m) {
      const u32 entry = page + kPageMastersField + m * kPageEntrySize;
      if (Load8(entry + kPageEntryKindField) == kAssignChannelKind)
        AddChannelNumberInTenths(Load16(entry + kPageEntryNumberField));
    }
  });
  for (u32 m = 0; m < MasterCount(); ++m) {
    if (Load8(MasterOffset(m) + kMasterKindField) == kAssignChannelKind)
      AddChannelNumberInTenths(Load16(MasterOffset(m) + kMasterNumberField));
  }
}

void AddUsedChannel(u32 index) {
  if (index >= ChannelCount()) return;
  u32* begin = UsedChannelList.index;
  u32* end = begin + UsedChannelList.count;
  u32* at = std::lower_bound(begin, end, index);
  if (at != end && *at == index) return;
  std::memmove(at + 1, at, static_cast<std::size_t>(end - at) * sizeof(u32));
  *at = index;
  ++UsedChannelList.count;
}

u8 IsUsedChannel(u32 channel, u8 valueForZero) {
  if (channel == 0) return valueForZero;
  return std::binary_search(ListBegin(), ListEnd(), channel - 1) ? 1 : 0;
}

u8 IsWithinUsedChannels(u32 channel, u8 valueForZero) {
  if (channel == 0) return valueForZero;
  if (UsedChannelList.count == 0) return 0;
  return channel - 1 <= UsedChannelList.index[UsedChannelList.count - 1] ? 1 : 0;
}

u32 NextUsedChannel(u32 n) {
  if (UsedChannelList.count == 0) return 0;
  // Channel n is index n - 1, so the first channel above it is the first index >= n.
  const u32* at = std::lower_bound(ListBegin(), ListEnd(), n);
  if (at == ListEnd()) at = ListBegin();
  return *at + 1;
}

u32 PrevUsedChannel(u32 n) {
  if (UsedChannelList.count == 0) return 0;
  // The last index below n - 1; for n of 0 or 1 there is none and the list wraps.
  const u32* at = n <= 1 ? ListBegin() : std::lower_bound(ListBegin(), ListEnd(), n - 1);
  if (at == ListBegin()) at = ListEnd();
  return *(at - 1) + 1;
}

void ResetUsedChannels() { UsedChannelList.count = 0; }

}  // namespace zn
