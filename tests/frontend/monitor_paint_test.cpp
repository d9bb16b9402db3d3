/*
 * Paints text screens to pixels and reads single pixels back to check the palette, the cell grid,
 * the margin, the cursor and inversion. A test puts characters and colours into a text screen,
 * which is global state, so the fixture resets the screens before and after it. Paint then draws
 * the whole picture in one go, to be compared with known colours or with a second picture. The
 * test of changed rows takes two snapshots of the cells, repaints the rows that differ and expects
 * the result of a whole paint.
 */
#include "frontend/monitor_paint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window_link.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

constexpr u8 kBlock = 0xCB;  // every pixel of the cell lit
// Lies outside columns 0..79 and rows 0..35, so no cell gets the cursor.
constexpr u8 kNoCursor = 255;

struct Picture {
  std::vector<u32> pixels;
  // The bounds check covers the whole vector, not one row: with a width of 642, At(-1, 1) reads
  // index 641, the last pixel of row 0, while At(-1, 0) throws.
  u32 At(i32 x, i32 y) const { return pixels.at(static_cast<size_t>(y) * kMonitorWidth + x); }
};

Picture Paint(u8 screen, u8 column = kNoCursor, u8 row = kNoCursor, bool inverted = false) {
  Picture p;
  PaintMonitor(screen, column, row, inverted, p.pixels);
  return p;
}

class MonitorPaintTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTextScreens(); }
  void TearDown() override { ResetTextScreens(); }
  static void Put(u8 screen, u32 column, u32 row, u8 ch, u8 attr) {
    // TextCell takes the row first, the reverse of this helper's own order.
    SetTextChar(screen, TextCell(row, column), ch);
    // The low four bits pick the foreground and the high four the background: 0x1E is colour 14 on
    // colour 1.
    SetTextAttr(screen, TextCell(row, column), attr);
  }
};

TEST(MonitorPalette, StandardVgaTextColours) {
  const u32 expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(VgaPalette[i], expected[i]) << i;
}

TEST(MonitorAssignment, SlotsFollowTheConsoleScreensSlot) {
  // Text screen numbers 1..4 of slots 0..3 for assignments 0..3.
  const u8 table[4][4] = {{1, 2, 3, 4}, {2, 1, 3, 4}, {3, 2, 1, 4}, {4, 2, 3, 1}};
  // Assignment a swaps slots 0 and a: the console screen goes to slot a and the screen from there
  // to slot 0, while the others stay. Assignment 3 gives 4, 2, 3, 1.
  for (u8 a = 0; a < 4; ++a) {
    for (u8 slot = 0; slot < 4; ++slot) {
      EXPECT_EQ(MonitorSlotScreen(slot, a) + 1, table[a][slot]) << int(a) << " " << int(slot);
    }
  }
  // Assignment 2 with three monitors: slot 2 the console screen, slot 0 screen 3, slot 1 2.
  EXPECT_EQ(MonitorSlotScreen(2, 2), kMainTextScreen);
  EXPECT_EQ(MonitorSlotScreen(0, 2), kTextScreen3);
  EXPECT_EQ(MonitorSlotScreen(1, 2), kTextScreen2);
  for (u8 damaged : {u8{4}, u8{200}}) {
    for (u8 slot = 0; slot < 4; ++slot) EXPECT_EQ(MonitorSlotScreen(slot, damaged), slot);
  }
}

TEST_F(MonitorPaintTest, CellsLieInsideAOnePixelMargin) {
  struct Case {
    u32 column, row;
  } cases[] = {{0, 0}, {5, 3}, {79, 0}, {0, 35}, {79, 35}};
  for (const Case& c : cases) {
    // Clears the block of the previous case, so it cannot light a pixel that this case expects to
    // be black.
    ResetTextScreens();
    Put(kTextScreen2, c.column, c.row, kBlock, 0x1E);  // yellow on blue
    const Picture p = Paint(kTextScreen2);
    // For column 79, row 35 this gives 633 and 386, so the block ends at 640, 396, just inside the
    // 642 x 398 picture.
    const i32 x = 1 + 8 * static_cast<i32>(c.column);
    const i32 y = 1 + 11 * static_cast<i32>(c.row);
    for (i32 dy = 0; dy < 11; ++dy) {
      for (i32 dx = 0; dx < 8; ++dx) ASSERT_EQ(p.At(x + dx, y + dy), 0xFFFF55) << dx << "," << dy;
    }
    // The pixels round the cell belong to its neighbours or the margin: all black here.
    for (auto [nx, ny] : {std::pair{x - 1, y}, std::pair{x + 8, y}, std::pair{x, y - 1},
                          std::pair{x + 7, y + 11}}) {
      EXPECT_EQ(p.At(nx, ny), 0x000000) << c.column << "," << c.row;
    }
  }
}

TEST_F(MonitorPaintTest, MarginIsBlackWhateverTheCellsShow) {
  // If row 36 were painted, it would start at y = 1 + 36 * 11 = 397, right on the bottom margin,
  // and the check below would catch it.
  for (u32 row = 0; row < kTextRows; ++row) {  // the spare row 36 too, which is not shown
    for (u32 col = 0; col < kTextColumns; ++col) Put(kTextScreen4, col, row, kBlock, 0xFF);
  }
  const Picture p = Paint(kTextScreen4);
  ASSERT_EQ(p.pixels.size(), 642u * 398u);
  for (i32 x = 0; x < kMonitorWidth; ++x) {
    ASSERT_EQ(p.At(x, 0), 0x000000) << x;
    ASSERT_EQ(p.At(x, 397), 0x000000) << x;
  }
  for (i32 y = 0; y < kMonitorHeight; ++y) {
    ASSERT_EQ(p.At(0, y), 0x000000) << y;
    ASSERT_EQ(p.At(641, y), 0x000000) << y;
  }
  EXPECT_EQ(p.At(1, 1), 0xFFFFFF);
  EXPECT_EQ(p.At(640, 396), 0xFFFFFF);
}

// 'A' lights columns 2..4 of its third pixel row.
TEST_F(MonitorPaintTest, GlyphInTheForegroundOverTheBackground) {
  Put(kTextScreen3, 10, 7, 'A', 0x4E);  // yellow on red
  // The top bit of the attribute belongs to the background colour: 0x9F has background 9, light
  // blue, not 1 with a blink bit.
  Put(kTextScreen3, 11, 7, ' ', 0x9F);  // blank on light blue
  const Picture p = Paint(kTextScreen3);
  const i32 x = 1 + 80;
  const i32 y = 1 + 77;
  EXPECT_EQ(p.At(x + 2, y + 2), 0xFFFF55);
  EXPECT_EQ(p.At(x + 4, y + 2), 0xFFFF55);
  EXPECT_EQ(p.At(x + 1, y + 2), 0xAA0000);
  EXPECT_EQ(p.At(x, y), 0xAA0000);
  EXPECT_EQ(p.At(x + 7, y + 10), 0xAA0000);
  for (i32 dx = 0; dx < 8; ++dx) EXPECT_EQ(p.At(x + 8 + dx, y + 5), 0x5555FF) << dx;
}

TEST_F(MonitorPaintTest, CursorCellInvertedOnTheConsoleScreenOnly) {
  Put(kMainTextScreen, 2, 3, 'A', 0x1E);
  Put(kTextScreen2, 2, 3, 'A', 0x1E);
  const Picture plain = Paint(kMainTextScreen);
  const i32 x = 1 + 16;
  const i32 y = 1 + 33;
  const Picture cursor = Paint(kMainTextScreen, 2, 3);
  for (i32 dy = 0; dy < 11; ++dy) {
    for (i32 dx = 0; dx < 8; ++dx) {
      // With 0x1E, flipping the bits equals swapping the two colours: 0xFFFF55 ^ 0xFFFFFF is
      // 0x0000AA, and the reverse.
      ASSERT_EQ(cursor.At(x + dx, y + dy), plain.At(x + dx, y + dy) ^ 0xFFFFFF) << dx << "," << dy;
    }
  }
  EXPECT_EQ(cursor.At(x - 1, y), plain.At(x - 1, y));
  EXPECT_EQ(cursor.At(x, y + 11), plain.At(x, y + 11));
  // No cursor at all: row 36 (the spare row), row or column 255, column 80, another screen.
  struct Case {
    u8 screen, column, row;
  } none[] = {{kMainTextScreen, 2, 36},
              {kMainTextScreen, 2, 255},
              {kMainTextScreen, 255, 3},
              {kMainTextScreen, 80, 3},
              {kTextScreen2, 2, 3}};
  // Column 80 of row 3 must not run on into the next row: 3 * 80 + 80 is cell 320, which is column
  // 0 of row 4.
  for (const Case& c : none) {
    EXPECT_EQ(Paint(c.screen, c.column, c.row).pixels, Paint(c.screen).pixels)
        << int(c.screen) << " " << int(c.column) << "," << int(c.row);
  }
}

TEST_F(MonitorPaintTest, WholePictureInversion) {
  Put(kMainTextScreen, 40, 20, 'Z', 0x2C);
  // Both pictures have the cursor on this cell, so under inversion it is flipped twice and returns
  // to its own colours.
  const Picture plain = Paint(kMainTextScreen, 40, 20);
  const Picture inverted = Paint(kMainTextScreen, 40, 20, true);
  for (size_t i = 0; i < plain.pixels.size(); ++i) {
    ASSERT_EQ(inverted.pixels[i], plain.pixels[i] ^ 0xFFFFFF) << i;
  }
}

TEST_F(MonitorPaintTest, StartupPictureFillsTheShownRowsOfTheConsoleScreen) {
  SetTextChar(kMainTextScreen, TextCell(36, 0), 'x');  // the spare row keeps its bytes
  CopyStartupPicture();
  EXPECT_NE(TextRowChars(kMainTextScreen, 13).find("ZN console"), std::string::npos);
  EXPECT_NE(TextRowChars(kMainTextScreen, 18).find("Loading system"), std::string::npos);
  EXPECT_EQ(GetTextChar(kMainTextScreen, TextCell(36, 0)), 'x');
  for (u32 cell = 0; cell < kTextShownCells; ++cell) {
    ASSERT_NE(GetTextChar(kMainTextScreen, cell), 0) << cell;  // every shown cell written
  }
  // Text stands out from its background; the picture is not one colour.
  struct Text {
    u32 row, column, length;
  } texts[] = {{13, 35, 10}, {18, 33, 14}};
  for (const Text& t : texts) {
    for (u32 i = 0; i < t.length; ++i) {
      const u8 a = GetTextAttr(kMainTextScreen, TextCell(t.row, t.column + i));
      EXPECT_NE(a >> 4, a & 0x0F) << t.row << "," << t.column + i;
    }
  }
  EXPECT_NE(GetTextAttr(kMainTextScreen, TextCell(0, 0)),
            GetTextAttr(kMainTextScreen, TextCell(18, 40)));
  for (u8 screen = 1; screen < kTextScreenCount; ++screen) {
    EXPECT_EQ(GetTextAttr(screen, TextCell(18, 40)), 0) << int(screen);
  }
}

// A repaint of the changed rows gives the picture a whole paint gives, and names exactly
// the rows it painted: changed characters or colours, the cursor leaving one row for
// another, nothing changed, a change on the hidden row 36, and a new inversion.
TEST_F(MonitorPaintTest, OnlyChangedRowsAreRepaintedAndThePictureIsTheWholePaints) {
  for (u32 row = 0; row < kTextRows; ++row) {
    for (u32 column = 0; column < kTextColumns; column += 3) Put(kMainTextScreen, column, row, 'a' + row % 26, 0x17);
  }
  struct Case {
    const char* what;
    u32 column, row;  // a cell changed, row 99 none
    u8 ch, attr;
    u8 cursorColumn, cursorRow;
    bool inverted;
    u64 rows;
  };
  // Bit r stands for row r. 36 rows need more than 32 bits, hence the 64-bit one before the shift.
  constexpr u64 kAll = (u64{1} << kTextShownRows) - 1;
  const Case cases[] = {
      {"nothing", 0, 99, 0, 0, 5, 2, false, 0},
      {"a character", 7, 5, 'Z', 0x17, 5, 2, false, u64{1} << 5},
      {"a colour", 79, 35, 'a' + 35 % 26, 0x4E, 5, 2, false, u64{1} << 35},
      {"the cursor moves", 0, 99, 0, 0, 5, 7, false, (u64{1} << 2) | (u64{1} << 7)},
      {"the cursor along its row", 0, 99, 0, 0, 6, 2, false, u64{1} << 2},
      {"the cursor leaves the screen", 0, 99, 0, 0, 255, 255, false, u64{1} << 2},
      {"the hidden row", 1, 36, 'Q', 0x70, 5, 2, false, 0},
      {"inverted", 0, 99, 0, 0, 5, 2, true, kAll},
  };
  for (const Case& c : cases) {
    MonitorCells shown;
    // Each case starts with the cursor at column 5, row 2, so moving it to row 7 must repaint rows
    // 2 and 7: one to remove it, one to draw it.
    TakeMonitorCells(kMainTextScreen, 5, 2, false, shown);
    std::vector<u32> pixels;
    PaintMonitorCells(shown, pixels);
    // Row 99 marks a case without a cell change and is past the screen, so no cell is read,
    // written or restored for it.
    const u8 oldChar = c.row < kTextRows ? GetTextChar(kMainTextScreen, TextCell(c.row, c.column)) : 0;
    const u8 oldAttr = c.row < kTextRows ? GetTextAttr(kMainTextScreen, TextCell(c.row, c.column)) : 0;
    if (c.row < kTextRows) Put(kMainTextScreen, c.column, c.row, c.ch, c.attr);
    MonitorCells now;
    TakeMonitorCells(kMainTextScreen, c.cursorColumn, c.cursorRow, c.inverted, now);
    // The pixels still show the old cells here; the call brings them up to the new ones in place
    // and returns the mask of painted rows.
    EXPECT_EQ(RepaintMonitorRows(now, shown, pixels), c.rows) << c.what;
    EXPECT_EQ(pixels, Paint(kMainTextScreen, c.cursorColumn, c.cursorRow, c.inverted).pixels) << c.what;
    if (c.row < kTextRows) Put(kMainTextScreen, c.column, c.row, oldChar, oldAttr);
  }
  // Another text screen has no cursor, wherever the console's is.
  MonitorCells other;
  TakeMonitorCells(kTextScreen2, 5, 2, false, other);
  EXPECT_EQ(other.cursorRow, 255);
}

}  // namespace
}  // namespace zn
