#include "frontend/monitor_paint.h"

#include <algorithm>
#include <cstring>

#include "platform/window_link.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr i32 kCellWidth = 8;
constexpr i32 kCellHeight = kMonitorCellHeight;
constexpr u32 kMarginColour = 0x000000;  // the one-pixel frame round the cells
constexpr u32 kInvertBits = 0x00FFFFFF;

static_assert(kMonitorWidth == 2 + kCellWidth * static_cast<i32>(kTextColumns));
static_assert(kMonitorHeight == 2 + kCellHeight * static_cast<i32>(kTextShownRows));

// ---- The start-up picture: a framed title on a blue screen, as fills and texts ----

struct StartupFill {
  u8 row, column, rows, columns, attr;
};
struct StartupText {
  u8 row, column, attr;
  const char* text;
};
constexpr StartupFill kStartupFills[] = {
    {0, 0, 36, 80, 0x1F},    // screen
    {12, 22, 14, 40, 0x00},  // shadow
    {11, 20, 14, 40, 0x3F},  // frame
    {12, 22, 12, 36, 0x70},  // inside
    {13, 22, 1, 36, 0x1F},   // title band
};
constexpr StartupText kStartupTexts[] = {
    {13, 35, 0x1F, "ZN console"},
    {18, 33, 0x70, "Loading system"},
    {20, 34, 0x71, "\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB"},  // a rising level bar
    {34, 2, 0x17, "ZN console for Linux"},
};

}  // namespace

u8 MonitorSlotScreen(u8 slot, u8 assignment) {
  const u8 a = assignment < kMonitorSlots ? assignment : 0;
  if (slot >= kMonitorSlots) return kTextScreen4;
  if (slot == a) return kMainTextScreen;
  if (slot == 0) return a;
  return slot;
}

// For each byte of a glyph row, all ones in the words of its set pixels (leftmost pixel
// in bit 7): a pixel is bg ^ ((fg ^ bg) & mask), eight at a time without a branch.
struct GlyphRowMasks {
  u32 word[256][kCellWidth];
};
constexpr GlyphRowMasks MakeGlyphRowMasks() {
  GlyphRowMasks m{};
  for (u32 bits = 0; bits < 256; ++bits) {
    for (i32 gx = 0; gx < kCellWidth; ++gx) m.word[bits][gx] = (bits & (0x80u >> gx)) != 0 ? 0xFFFFFFFFu : 0;
  }
  return m;
}
constexpr GlyphRowMasks kGlyphRowMasks = MakeGlyphRowMasks();

namespace {

constexpr u64 kAllRows = (u64{1} << kTextShownRows) - 1;

bool HasCursor(const MonitorCells& c) {
  return c.cursorRow < kTextShownRows && c.cursorColumn < kTextColumns;
}

// Text row `row` of the picture, the cursor cell inverted when it is on the row.
void PaintRow(const MonitorCells& cells, u32 row, u32* px) {
  // An inverted picture takes inverted colours, so no pass over the pixels is needed.
  const u32 invert = cells.inverted ? kInvertBits : 0;
  // Each glyph pixel in the cell's foreground colour over its background.
  for (u32 col = 0; col < kTextColumns; ++col) {
    const u32 cell = TextCell(row, col);
    const u32 bg = VgaPalette[cells.attrs[cell] >> 4] ^ invert;
    const u32 diff = (VgaPalette[cells.attrs[cell] & 0x0F] ^ invert) ^ bg;
    const u8* glyph = MonitorFont[cells.chars[cell]];
    u32* out = px + (1 + row * kCellHeight) * kMonitorWidth + 1 + col * kCellWidth;
    for (i32 gy = 0; gy < kCellHeight; ++gy, out += kMonitorWidth) {
      const u32* mask = kGlyphRowMasks.word[glyph[gy]];
      for (i32 gx = 0; gx < kCellWidth; ++gx) out[gx] = bg ^ (diff & mask[gx]);
    }
  }
  if (HasCursor(cells) && cells.cursorRow == row) {
    u32* out = px + (1 + row * kCellHeight) * kMonitorWidth + 1 + cells.cursorColumn * kCellWidth;
    for (i32 gy = 0; gy < kCellHeight; ++gy, out += kMonitorWidth) {
      for (i32 gx = 0; gx < kCellWidth; ++gx) out[gx] ^= kInvertBits;
    }
  }
}

bool SameRow(const MonitorCells& a, const MonitorCells& b, u32 row) {
  const u32 first = TextCell(row, 0);
  return std::memcmp(a.chars + first, b.chars + first, kTextColumns) == 0 &&
         std::memcmp(a.attrs + first, b.attrs + first, kTextColumns) == 0;
}

// The rows the cursor marks on: its row, when it has one.
u64 CursorRows(const MonitorCells& c) { return HasCursor(c) ? u64{1} << c.cursorRow : 0; }

}  // namespace

void TakeMonitorCells(u8 screen, u8 cursorColumn, u8 cursorRow, bool inverted, MonitorCells& cells) {
  CopyTextScreen(screen, cells.chars, cells.attrs);
  const bool main = screen == kMainTextScreen;
  cells.cursorColumn = main ? cursorColumn : 255;
  cells.cursorRow = main ? cursorRow : 255;
  cells.inverted = inverted;
}

void PaintMonitorCells(const MonitorCells& cells, std::vector<u32>& pixels) {
  pixels.resize(static_cast<size_t>(kMonitorWidth) * kMonitorHeight);
  u32* px = pixels.data();
  const u32 margin = kMarginColour ^ (cells.inverted ? kInvertBits : 0);
  std::fill(px, px + kMonitorWidth, margin);
  std::fill(px + (kMonitorHeight - 1) * kMonitorWidth, px + kMonitorHeight * kMonitorWidth, margin);
  for (i32 y = 1; y < kMonitorHeight - 1; ++y) {
    px[y * kMonitorWidth] = margin;
    px[y * kMonitorWidth + kMonitorWidth - 1] = margin;
  }
  for (u32 row = 0; row < kTextShownRows; ++row) PaintRow(cells, row, px);
}

u64 RepaintMonitorRows(const MonitorCells& cells, const MonitorCells& shown,
                       std::vector<u32>& pixels) {
  if (cells.inverted != shown.inverted ||
      pixels.size() != static_cast<size_t>(kMonitorWidth) * kMonitorHeight) {
    PaintMonitorCells(cells, pixels);
    return kAllRows;
  }
  u64 rows = 0;
  if (cells.cursorColumn != shown.cursorColumn || cells.cursorRow != shown.cursorRow) {
    rows = CursorRows(cells) | CursorRows(shown);
  }
  for (u32 row = 0; row < kTextShownRows; ++row) {
    if (!SameRow(cells, shown, row)) rows |= u64{1} << row;
  }
  for (u32 row = 0; row < kTextShownRows; ++row) {
    if ((rows >> row & 1) != 0) PaintRow(cells, row, pixels.data());
  }
  return rows;
}

void PaintMonitor(u8 screen, u8 cursorColumn, u8 cursorRow, bool inverted,
                  std::vector<u32>& pixels) {
  MonitorCells cells;
  TakeMonitorCells(screen, cursorColumn, cursorRow, inverted, cells);
  PaintMonitorCells(cells, pixels);
}

void CopyStartupPicture() {
  for (const StartupFill& f : kStartupFills) {
    for (u32 r = f.row; r < u32{f.row} + f.rows && r < kTextShownRows; ++r) {
      for (u32 c = f.column; c < u32{f.column} + f.columns && c < kTextColumns; ++c) {
        SetTextChar(kMainTextScreen, TextCell(r, c), ' ');
        SetTextAttr(kMainTextScreen, TextCell(r, c), f.attr);
      }
    }
  }
  for (const StartupText& t : kStartupTexts) {
    const u32 length = static_cast<u32>(std::strlen(t.text));
    for (u32 i = 0; i < length && t.column + i < kTextColumns; ++i) {
      const u32 cell = TextCell(t.row, t.column + i);
      SetTextChar(kMainTextScreen, cell, static_cast<u8>(t.text[i]));
      SetTextAttr(kMainTextScreen, cell, t.attr);
    }
  }
}

}  // namespace zn
