/*
 * Cuts the used channels and the patched fixtures into numbered screen pages and tracks which page
 * is shown first. LayoutChannelRows rebuilds ChannelRowMap by moving one LayoutCursor through a
 * channel and a fixture section, and posts a full redraw only if the result differs. The paging
 * keys and ScrollChannelRowIntoView then move CurrentChannelPage over that map, within limits set
 * by the monitors. Since a rebuilt map can leave the current page pointing at a free entry,
 * GetChannelViewRow corrects it before use.
 */
#include "screens/channel_display.h"

#include <algorithm>

#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/keys.h"
#include "core/settings.h"
#include "engine/used_channels.h"
#include "screens/fixture_rows.h"
#include "screens/list_window_strip.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

ChannelRowPage ChannelRowMap[kChannelRowPages];
i16 CurrentChannelPage = 0;

namespace {

// Row 31 takes the header and leaves rows 32 and 33 for one two-row channel group. For fixtures,
// row 32 takes the type header and leaves row 33 for one fixture.
constexpr u32 kLastChannelStartRow = 31;  // a channel section starting below needs a new page
constexpr u32 kLastFixtureStartRow = 32;
constexpr u32 kRowsEnd = kChannelRowsLast + 1;

void RedrawAll() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll); }

u8 Monitors() { return std::clamp<u8>(MonitorCount(), 1, 4); }

// Fixed pages exist only beside the main monitor; the setting is cut to what the
// monitors can show.
i16 AuxPages() { return Monitors() > 1 ? std::min<u8>(Load8(kSettingAuxFixtureMonitors), 3) : 0; }

// Numbers outside the map count as free, so a caller may pass the result of a step unchecked.
bool PageIsFree(i32 page) {
  return page < 0 || page >= static_cast<i32>(kChannelRowPages) ||
         ChannelRowMap[page].used != kPageUsed;
}

// The first free entry counting from 1: one past the last page.
i16 FirstFreePage() {
  for (u32 p = 1; p < kChannelRowPages; ++p) {
    if (ChannelRowMap[p].used != kPageUsed) return static_cast<i16>(p);
  }
  return static_cast<i16>(kChannelRowPages);
}

// The layout's position while the map is built. A page beyond the map ends the layout:
// whatever does not fit in 99 pages is not shown.
struct LayoutCursor {
  u32 page = 1;
  u32 row = kChannelRowsFirst;
  u32 section = 0;

  bool Full() const { return page >= kChannelRowPages || section > 1; }
  void NewPage() {
    ++page;
    row = kChannelRowsFirst;
    section = 0;
  }
  // Claims the section at the cursor with an empty range; the caller sets end once it knows where
  // the range stops. The row is not advanced, so the caller counts the header itself. Null means
  // the layout is over.
  ChannelRowSection* Open(u8 kind, u32 first) {
    if (Full()) return nullptr;
    ChannelRowMap[page].used = kPageUsed;
    ChannelRowSection& s = ChannelRowMap[page].sections[section];
    s.kind = kind;
    s.firstRow = static_cast<u8>(row);
    s.first = static_cast<u16>(first);
    s.end = static_cast<u16>(first);
    return &s;
  }
};

// With the option set, a section starts at the top of a page, but a page still at its first row is
// kept, so no empty page arises.
void StartSection(LayoutCursor& c, bool newPageOption, u32 lastStartRow) {
  if (newPageOption ? c.row != kChannelRowsFirst : c.row > lastStartRow) c.NewPage();
}

void LayChannelSection(LayoutCursor& c) {
  const u32 count = UsedChannelList.count;
  StartSection(c, Load8(kSettingChannelRowsNewPage) != 0, kLastChannelStartRow);
  ChannelRowSection* s = c.Open(kRowSectionChannels, 0);
  if (s == nullptr) return;
  ++c.row;  // the header
  for (u32 n = 0; n < count; n += kChannelsPerGroup) {
    // A group needs this row and the next. Below a header in row 3, groups start at rows 4, 6 and
    // so on to 32, so 15 groups or 300 channels fill a page and list position 300 opens the next.
    if (c.row >= kChannelRowsLast) {
      s->end = static_cast<u16>(n);
      c.NewPage();
      s = c.Open(kRowSectionChannels, n);
      if (s == nullptr) return;
      c.row = kChannelRowsFirst + 1;
    }
    c.row += 2;
  }
  s->end = static_cast<u16>(count);
  ++c.section;
}

void LayFixtureSection(LayoutCursor& c) {
  const u32 fixtures = std::min<u32>(FixturePatchInfo.fixtureCount, kFixtureCount);
  StartSection(c, Load8(kSettingFixtureRowsNewPage) != 0, kLastFixtureStartRow);
  ChannelRowSection* s = c.Open(kRowSectionFixtures, 0);
  if (s == nullptr) return;
  ++c.row;  // the first type's header
  u8 previous = kNoFixtureType;
  for (u32 f = 0; f < fixtures; ++f) {
    const u8 slot = FixtureSlotOf(f);
    // A fixture without a type takes no row, yet its number may lie inside the section's range.
    if (slot == kNoFixtureType) continue;
    // A change of type costs a header row besides the fixture's own row; the first type's header
    // is already counted above.
    const u32 needed = previous == kNoFixtureType || slot == previous ? 1 : 2;
    if (c.row + needed > kRowsEnd) {
      s->end = static_cast<u16>(f);
      c.NewPage();
      s = c.Open(kRowSectionFixtures, f);
      if (s == nullptr) return;
      c.row = kChannelRowsFirst + 1;
    }
    c.row += needed;
    previous = slot;
  }
  s->end = static_cast<u16>(fixtures);
  ++c.section;
}

}  // namespace

i16 LowestChannelPage() { return Monitors() > 1 ? static_cast<i16>(AuxPages() + 1) : 0; }

i16 PagesPerStep() {
  if (Monitors() == 1) return 1;
  return std::clamp<i16>(Load8(kSettingFreeMonitors), 1, 4);
}

namespace {

bool SameMap(const ChannelRowPage (&a)[kChannelRowPages]) {
  for (u32 p = 0; p < kChannelRowPages; ++p) {
    const ChannelRowPage& x = a[p];
    const ChannelRowPage& y = ChannelRowMap[p];
    if (x.used != y.used) return false;
    for (u32 n = 0; n < 2; ++n) {
      const ChannelRowSection& u = x.sections[n];
      const ChannelRowSection& v = y.sections[n];
      if (u.kind != v.kind || u.firstRow != v.firstRow || u.first != v.first || u.end != v.end)
        return false;
    }
  }
  return true;
}

}  // namespace

void LayoutChannelRows() {
  ChannelRowPage before[kChannelRowPages];
  std::copy(std::begin(ChannelRowMap), std::end(ChannelRowMap), before);
  std::fill(std::begin(ChannelRowMap), std::end(ChannelRowMap), ChannelRowPage{});
  ChannelRowMap[0].used = kPageUsed;
  LayoutCursor c;
  const bool anyChannel = UsedChannelList.count > 0;
  const bool anyFixture = FixturePatchInfo.fixtureCount > 0;
  // Each pass lays at most one section. If both settings name the same pass, the channels take it
  // as long as there are any.
  for (u8 pass = 0; pass < 2; ++pass) {
    if (Load8(kSettingChannelRowsOrder) == pass && anyChannel) {
      LayChannelSection(c);
    } else if (Load8(kSettingFixtureRowsOrder) == pass && anyFixture) {
      LayFixtureSection(c);
    }
  }
  // New pages are drawn whole.
  if (!SameMap(before)) RedrawAll();
}

i16 GetChannelViewRow() {
  const i16 lowest = LowestChannelPage();
  if (CurrentChannelPage < lowest || PageIsFree(CurrentChannelPage)) {
    // Posting only on a change: a lowest page that is itself free (nothing to show)
    // would otherwise ask for a redraw from every redraw.
    if (CurrentChannelPage != lowest) RedrawAll();
    CurrentChannelPage = lowest;
  }
  return CurrentChannelPage;
}

void ScrollChannelRowIntoView(u8 kind, u32 index) {
  for (u32 p = 1; p < kChannelRowPages; ++p) {
    for (const ChannelRowSection& s : ChannelRowMap[p].sections) {
      if (s.kind != kind) continue;
      bool holds = false;
      if (kind == kRowSectionFixtures) {
        holds = s.first <= index && index < s.end;
      } else {
        // The section's end dates from the last layout; cutting it to the present count keeps the
        // index inside the list.
        const u32 end = std::min<u32>(s.end, UsedChannelList.count);
        for (u32 at = s.first; at < end && !holds; ++at) holds = UsedChannelList.index[at] == index;
      }
      if (!holds) continue;
      const i16 page = static_cast<i16>(p);
      // Pages 1 to AuxPages stand on the fixed monitors, so they are visible without moving the
      // current page.
      if (page <= AuxPages()) return;
      // With page 4 current and a step of 2, pages 4 and 5 are on view; an entry on page 6 makes 6
      // current.
      if (page < CurrentChannelPage || page >= CurrentChannelPage + PagesPerStep()) {
        CurrentChannelPage = page;
        RedrawAll();
      }
      return;
    }
  }
  if (kind == kRowSectionChannels && OnlyStoredChannels() != 0) return;
  const i16 lowest = LowestChannelPage();
  if (CurrentChannelPage != lowest) {
    CurrentChannelPage = lowest;
    RedrawAll();
  }
}

void PageUpKey(u8 value) {
  if (value == 0) return;
  if (ListWindow.state >= kListWindowActive) {
    // The list window takes the arrows while it is active.
    return ListWindowArrow(kKeyUp);
  }
  const i16 lowest = LowestChannelPage();
  i32 page = CurrentChannelPage;
  // At the lowest page the step wraps to the end. With lowest 2, step 2 and pages used up to 5, it
  // counts back from 6 and lands on 4; from page 3 it would reach 1 and is held at 2.
  if (page == lowest) page = FirstFreePage();
  page -= PagesPerStep();
  CurrentChannelPage = static_cast<i16>(page < lowest ? lowest : page);
  RedrawAll();
}

void PageDownKey(u8 value) {
  if (value == 0) return;
  if (ListWindow.state >= kListWindowActive) return ListWindowArrow(kKeyDown);
  // The step is bounded by the map: a step past its end goes back to the lowest page.
  const i32 page = CurrentChannelPage + PagesPerStep();
  CurrentChannelPage = PageIsFree(page) ? LowestChannelPage() : static_cast<i16>(page);
  RedrawAll();
}

void InitOutputScreen(i16 parameter) {
  if (parameter != kReactivateScreen) {
    // The page is kept across screen changes, so the parameter counts only when the kept page lies
    // outside the map. The tests below then catch a parameter that names a free page.
    if (CurrentChannelPage < 0 || CurrentChannelPage >= static_cast<i16>(kChannelRowPages))
      CurrentChannelPage = parameter;
    if (Monitors() == 1) {
      if (PageIsFree(CurrentChannelPage)) CurrentChannelPage = 0;
    } else if (CurrentChannelPage == 0 || PageIsFree(CurrentChannelPage)) {
      CurrentChannelPage = 1;
    }
  }
  KeyHandlerTable[kKeyUp] = PageUpKey;
  KeyHandlerTable[kKeyDown] = PageDownKey;
  KeyHandlerTable[kKeyLeft] = MoveAttributeWindowLeft;
  KeyHandlerTable[kKeyRight] = MoveAttributeWindowRight;
}

void ResetChannelDisplay() {
  std::fill(std::begin(ChannelRowMap), std::end(ChannelRowMap), ChannelRowPage{});
  // Entry 0 stays used so that page 0 remains a valid current page while the map is empty.
  ChannelRowMap[0].used = kPageUsed;
  CurrentChannelPage = 0;
}

}  // namespace zn
