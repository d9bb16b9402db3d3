// The monitor windows' picture: one text screen as 80 x 36 cells of 8 x 11 pixels inside a
// one-pixel margin, in the VGA text palette, with the console's mouse cursor cell
// inverted on the console screen's window.
//
// Painting goes into a plain pixel buffer (0x00RRGGBB, top row first, 642 x 398), so the
// SDL layer only shows it and tests read pixels without a display.
#pragma once

#include <vector>

#include "platform/bytes.h"
#include "ui/monitor_font.h"
#include "ui/text_screen.h"

namespace zn {

inline constexpr i32 kMonitorWidth = 642;
inline constexpr i32 kMonitorHeight = 398;
inline constexpr u32 kMonitorSlots = 4;

// The text screen (0..3 for text screens 1..4) that monitor slot 0..3 shows when the
// console screen is on slot `assignment`: slot a shows text screen 1, slot 0 the screen
// whose own slot is a, every other slot k text screen k + 1. An assignment of 4 or more
// counts as 0.
u8 MonitorSlotScreen(u8 slot, u8 assignment);

// Paints text screen `screen` (0..3) into `pixels` (resized to 642 x 398); the margin, which
// belongs to no cell, is black. On text screen 1 (screen 0) the cell at (cursorColumn,
// cursorRow) is inverted when the row is below 36 and the column below 80; `inverted`
// complements the whole picture.
void PaintMonitor(u8 screen, u8 cursorColumn, u8 cursorRow, bool inverted,
                  std::vector<u32>& pixels);

// What a monitor picture is painted from: a text screen's cells, the inverted cursor cell
// (none when the row is 36 or more or the column 80 or more) and the whole-picture inversion.
struct MonitorCells {
  u8 chars[kTextCells] = {};
  u8 attrs[kTextCells] = {};
  u8 cursorColumn = 255;
  u8 cursorRow = 255;
  bool inverted = false;
};
// The cells of text screen `screen`, with the cursor on text screen 1 only.
void TakeMonitorCells(u8 screen, u8 cursorColumn, u8 cursorRow, bool inverted, MonitorCells& cells);
// The whole picture of `cells` into `pixels` (resized to 642 x 398).
void PaintMonitorCells(const MonitorCells& cells, std::vector<u32>& pixels);
// `pixels` hold the picture of `shown`: only the text rows whose cells or cursor differ in
// `cells` are painted again, and returned as bits (bit r: row r; 0 when nothing changed).
// A different inversion, or pixels of another size, paint every row.
u64 RepaintMonitorRows(const MonitorCells& cells, const MonitorCells& shown,
                       std::vector<u32>& pixels);
inline constexpr i32 kMonitorCellHeight = 11;

// Copies the start-up picture into text screen 1 (done when the first monitor window
// opens, so the console screen shows it until the console draws its first screen).
void CopyStartupPicture();

}  // namespace zn
