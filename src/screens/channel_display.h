// The channel display of the output screens 0 and 1: how the used channels and the
// patched fixtures are cut into pages (the ChannelRowMap), which page is shown first, the
// paging and attribute window keys, and the drawing of one page into rows 3 to 33.
//
// ChannelRowMap: 100 pages. Entry 0 is always used and has no sections: it stands for
// the panel page. Each page has two sections: channels (positions of the UsedChannelList)
// or fixtures (0-based fixture numbers of the patch), from a first screen row, over
// [first, end).
#pragma once

#include "core/screens_calls.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kChannelRowPages = 100;
inline constexpr u8 kPageUsed = 0;
inline constexpr u8 kPageFree = 0xFF;
inline constexpr u8 kRowSectionChannels = 0;
inline constexpr u8 kRowSectionFixtures = 1;
inline constexpr u8 kRowSectionNone = 0xFF;
inline constexpr u32 kChannelRowsFirst = 3;
inline constexpr u32 kChannelRowsLast = 33;
inline constexpr u32 kChannelsPerGroup = 20;

struct ChannelRowSection {
  u8 kind = kRowSectionNone;
  u8 firstRow = kRowSectionNone;
  u16 first = 0xFFFF;
  u16 end = 0xFFFF;
};
struct ChannelRowPage {
  u8 used = kPageFree;
  u8 spare = 0xFF;
  ChannelRowSection sections[2];
};
extern ChannelRowPage ChannelRowMap[kChannelRowPages];
// The page shown first (console state, kept across screen changes).
extern i16 CurrentChannelPage;

// The current page, made valid first (reset to the lowest allowed page, with a full
// redraw, when it is below it or names a free entry).
i16 GetChannelViewRow();
// Makes the page that holds the channel (kind 0, 0-based index) or fixture (kind 1)
// visible.
void ScrollChannelRowIntoView(u8 kind, u32 index);
// The lowest page that may be current: 0 with one monitor, else AuxFixCount + 1.
i16 LowestChannelPage();
// Monitors that show consecutive pages from the current one (1..4).
i16 PagesPerStep();

// Screens 0 and 1: their init installs the paging and attribute window keys.
void InitOutputScreen(i16 parameter);
void PageUpKey(u8 value);
void PageDownKey(u8 value);

// One page into rows 3 to 33 of text screen 1..4; the section routines take the flags,
// the first row and the index range.
void DrawChannelRows(u8 textScreen, u8 redrawBits, i16 page);
void DrawChannelSection(u8 screen, u8 redrawBits, u32 firstRow, u32 first, u32 end);
void DrawFixtureSection(u8 screen, u8 redrawBits, u32 firstRow, u32 first, u32 end);

void ResetChannelDisplay();

}  // namespace zn
