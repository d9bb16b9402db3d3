// Drawing one page of the channel display and its channel sections.
#include <algorithm>

#include "core/palettes.h"
#include "core/settings.h"
#include "engine/output.h"
#include "engine/used_channels.h"
#include "screens/channel_display.h"
#include "screens/editor_view.h"
#include "screens/level_colours.h"
#include "ui/redraw.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kCellWidth = 4;
constexpr u32 kGroupRows = 2;

// Writes the two level characters of a cell. A palette reference not marked as changed shows its
// number instead of a level: a masked number of 125 prints as 12. Otherwise the value is cut to
// 255 first, because narrowing a larger one to a byte would wrap it.
void PutLevel(u8 s, u32 cell, const ShownCell& v) {
  char text[kFieldTextSize];
  if ((v.owner & kOwnerPalette) != 0 && (v.owner & kOwnerPaletteChanged) == 0) {
    FillRows(s, kAttrPlane, cell, 1, kAttrPaletteNumber, 2);
    FormatConsole(text, sizeof text, "%2u", (v.palette & kEditorPaletteNumberMask) / 10u);
    PutTextFieldN(s, cell, text, 2, 2);
    return;
  }
  FormatLevelOrBlank(text, sizeof text, static_cast<u8>(std::min<u16>(v.value, 255)));
  PutTextFieldN(s, cell, text, 2, 2);
  // Changed wins over scaled when both flags are set.
  if ((v.owner & kOwnerPaletteChanged) != 0) {
    FillRows(s, kAttrPlane, cell, 1, SchemeFg(0xD), 2);
  } else if ((v.owner & kOwnerScaled) != 0) {
    FillRows(s, kAttrPlane, cell, 1, ScaledLevelAttr(), 2);
  }
}

// Repaints the attributes of both rows but rewrites only the level characters; the channel numbers
// come from DrawChannelSection's full redraw and stay in place. In each four-column cell, column 0
// of the upper row holds the part glyph and columns 1 to 3 the number. Below, columns 1 and 2 hold
// the level and column 3 the shape glyph.
void DrawGroupLevels(u8 s, u32 numberRow, u32 first, u32 end) {
  const u32 numbers = TextCell(numberRow, 0);
  const u32 levels = TextCell(numberRow + 1, 0);
  FillRows(s, kAttrPlane, numbers, 1, GreyAttr(), kTextColumns);
  FillRows(s, kAttrPlane, levels, 1, BodyAttr(), kTextColumns);
  FillRows(s, kCharPlane, levels, 1, ' ', kTextColumns);
  for (u32 at = first; at < end; ++at) {
    const u32 k = (at - first) * kCellWidth;
    const ShownCell v = ReadShownCell(UsedChannelList.index[at]);
    SetTextAttr(s, numbers + k, BodyAttr());
    // An absent channel keeps the grey number and blank level set above; just its old glyph has to
    // be cleared.
    if (!v.present) {
      SetTextChar(s, numbers + k, ' ');
      continue;
    }
    // The scaled flag is masked out because PutLevel shows it on the level, not on the number.
    FillRows(s, kAttrPlane, numbers + k + 1, 1, OwnerAttribute(v.owner & ~kOwnerScaled), 3);
    PutLevel(s, levels + k + 1, v);
    SetTextChar(s, numbers + k, PartGlyph(v.owner));
    if (v.shape) SetTextChar(s, levels + k + 3, kGlyphShape);
  }
}

}  // namespace

void DrawChannelSection(u8 s, u8 bits, u32 firstRow, u32 first, u32 end) {
  // The range comes from the map, the map from the list: both are cut to the list and
  // the rows to the page before they index anything.
  end = std::min<u32>(end, UsedChannelList.count);
  if (firstRow < kChannelRowsFirst || firstRow > kChannelRowsLast) return;
  if (bits == kRedrawAll) {
    FillRows(s, kAttrPlane, TextCell(firstRow, 0), 1, kAttrHeaderRow, kTextColumns);
    PutText(s, TextCell(firstRow, 0), "Channels");
  }
  u32 row = firstRow + 1;
  // Both rows of a group must fit. From firstRow 3 the last group starts at row 32, which matches
  // the 15 groups LayChannelSection puts on a page.
  for (u32 g = first; g < end && row + 1 <= kChannelRowsLast; g += kChannelsPerGroup) {
    const u32 groupEnd = std::min<u32>(g + kChannelsPerGroup, end);
    if (bits == kRedrawAll) {
      for (u32 at = g; at < groupEnd; ++at) {
        char text[kFieldTextSize];
        FormatCompactNumber(text, sizeof text, UsedChannelList.index[at] + 1, false);
        PutText(s, TextCell(row, (at - g) * kCellWidth + 1), text);
      }
    }
    if ((bits & kRedrawMarks) != 0) DrawGroupLevels(s, row, g, groupEnd);
    row += kGroupRows;
  }
}

void DrawChannelRows(u8 textScreen, u8 bits, i16 page) {
  if (textScreen < 1 || textScreen > kTextScreenCount) return;
  const u8 s = static_cast<u8>(textScreen - 1);
  // Clearing comes before the page tests, so a full redraw of page 0 or of a free entry leaves
  // rows 3 to 33 blank.
  if (bits == kRedrawAll) {
    const u32 first = TextCell(kChannelRowsFirst, 0);
    const u32 rows = kChannelRowsLast - kChannelRowsFirst + 1;
    FillRows(s, kAttrPlane, first, rows, BodyAttr(), kTextColumns);
    FillRows(s, kCharPlane, first, rows, ' ', kTextColumns);
  }
  if (page <= 0 || page >= static_cast<i16>(kChannelRowPages)) return;
  const ChannelRowPage& p = ChannelRowMap[page];
  if (p.used != kPageUsed) return;
  for (const ChannelRowSection& section : p.sections) {
    if (section.kind == kRowSectionChannels) {
      DrawChannelSection(s, bits, section.firstRow, section.first, section.end);
    } else if (section.kind == kRowSectionFixtures) {
      DrawFixtureSection(s, bits, section.firstRow, section.first, section.end);
    }
  }
}

}  // namespace zn
