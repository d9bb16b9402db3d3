#include "screens/used_channels.h"

#include <algorithm>
#include <cstring>

namespace zn {

UsedChannels UsedChannelList;

namespace {

const u32* ListBegin() { return UsedChannelList.index; }
const u32* ListEnd() { return UsedChannelList.index + UsedChannelList.count; }

}  // namespace

void BuildUsedChannelList() {
  const u32 channels = ChannelCount();
  // With the "only stored channels" option (kSettingOnlyStoredChannels) the list should hold
  // only the channels that cues, groups, effects, pages and masters use. Those stores and
  // their level lists are not built yet, so "in use" cannot be computed: the list holds
  // every channel either way until the channel display walks the stores.
  // SEAM: least body until the channel display is built.
  UsedChannelList.count = channels;
  for (u32 i = 0; i < channels; ++i) UsedChannelList.index[i] = i;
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
