// The cells of the live masters that the Masters screen (2) and the masters assignment
// screen (24) share: 12 masters to a band of 4 rows from row 2, six columns each from
// column 4; the master's number, its name and its assignment label.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kMasterBandFirstRow = 2;
inline constexpr u32 kMasterBandRows = 4;
inline constexpr u32 kMastersPerBand = 12;
inline constexpr u32 kMasterCellFirstColumn = 4;
inline constexpr u32 kMasterCellColumns = 6;

// The first row of master m's band and its cell's first column.
inline constexpr u32 MasterBandRow(u32 m) {
  return kMasterBandFirstRow + (m / kMastersPerBand) * kMasterBandRows;
}
inline constexpr u32 MasterCellColumn(u32 m) {
  return kMasterCellFirstColumn + (m % kMastersPerBand) * kMasterCellColumns;
}

// The five characters a master shows under its number (NUL-terminated in out[6]): its
// name; for a cue-list master the text of the first cue of its range, or nothing when
// that cue is not stored or has no text.
void MasterCellName(u32 master, char (&out)[6]);
// The bands of every master of the console in text screen 1: the first two rows of each
// band in 0x7F, the number, the name and the assignment label of each master.
void DrawMasterBands();
// The label of master m on the band's third row (and fourth for the two-row labels).
void DrawMasterLabel(u32 master);

}  // namespace zn
