// The channels the console shows and steps through: the channel display, NEXT and PREV
// and the Editor's channel selections all go through this list.
//
// The UsedChannelList holds 0-based channel indexes, sorted ascending without duplicates.
// Every query below takes and gives 1-based channel numbers, as the command line types
// them; 0 stands for "no channel".
#pragma once

#include "core/engine_calls.h"
#include "core/settings.h"

namespace zn {

struct UsedChannels {
  u32 count = 0;
  u32 index[kMaxChannels] = {};
};
extern UsedChannels UsedChannelList;

// Rebuilds the list from the show: every channel 0 .. ChannelCount() - 1, or with the
// "only stored channels" option the channels that cues and groups (levels and shape
// targets), channel effects, page entries and channel masters use. Called at start, after
// a show is loaded and when the channel count or the display option changes; storing an
// object does not call it.
void BuildUsedChannelList();
// Inserts a 0-based index in order unless it is listed already; an index at or above the
// channel count is ignored.
void AddUsedChannel(u32 index);

// 1 when the channel is listed, else 0; channel 0 gives `valueForZero` (0 by default, as
// the Editor's channel selections rely on).
u8 IsUsedChannel(u32 channel, u8 valueForZero = 0);
// 1 when the channel is not beyond the last listed channel, 0 when it is or the list is
// empty; channel 0 gives `valueForZero`.
u8 IsWithinUsedChannels(u32 channel, u8 valueForZero);
// The last listed channel below n, wrapping to the last; 0 for an empty list.
u32 PrevUsedChannel(u32 n);

void ResetUsedChannels();

}  // namespace zn
