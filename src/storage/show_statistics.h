// Show statistics: the 86-byte ShowStatistics summary of the show in memory, which every
// show file's header carries and the show information screen (49, screens/show_info.h)
// shows, and the usage tests behind its channel and fixture counts.
#pragma once

#include "core/heap.h"

namespace zn {

// ShowStatistics, little-endian words, no padding; part of the show file header:
//   0  u16 flags (kShowStats*)
//   2  u16 x 3 per object list: count, first key, last key, in the order POS, DIM, COL,
//      GOB, BEAM, XTRA palettes, user shapes, cues, groups, effects, pages, macros
//   74 u16 x 3 channels used: count, first, last (channel numbers from 1, 0 when none)
//   80 u16 x 3 fixtures used: count, first, last (fixture numbers from 1, 0 when none)
inline constexpr u32 kShowStatisticsSize = 86;
inline constexpr u32 kShowStatsListCount = 12;
inline constexpr u32 kShowStatsListsField = 2;
inline constexpr u32 kShowStatsChannelsField = 74;
inline constexpr u32 kShowStatsFixturesField = 80;
static_assert(kShowStatsListsField + kShowStatsListCount * 6 == kShowStatsChannelsField);
static_assert(kShowStatsFixturesField + 6 == kShowStatisticsSize);

inline constexpr u16 kShowStatsFilled = 0x01;
inline constexpr u16 kShowStatsPatchEdited = 0x02;
inline constexpr u16 kShowStatsCurvesEdited = 0x08;
inline constexpr u16 kShowStatsMidiEdited = 0x10;
inline constexpr u16 kShowStatsTimeCode = 0x20;

// Fills all 86 bytes from the show memory.
void FillShowStatistics(u8* statistics);

// Whether a stored cue, group, effect, page or master uses the channel (index from 0).
bool IsChannelUsed(u32 channel);
// Whether a POS or DIM palette, a cue or a group uses the fixture (index from 0).
bool IsFixtureUsed(u32 fixture);
// Whether a shape of the list targets the channel (target bit 15 set) or the fixture (bit
// 15 clear); false for no list. The walk stays inside the list's block.
bool ShapeListUsesChannel(BlockHandle list, u32 channel);
bool ShapeListUsesFixture(BlockHandle list, u32 fixture);


}  // namespace zn
