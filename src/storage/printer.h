// The printer emulation: the report's one way out to its file, and the operator's choices
// of what a report holds.
//
// There is no printer port on this system. A report is written as a text file on a drive
// (storage/show_report.h), and every line of it goes through PrintLine, which also keeps the
// console running while the report is written and lets the operator stop it with ENTER.
// Lines end in a line feed.
#pragma once

#include <cstdio>

#include "platform/bytes.h"
#include "storage/storage_services.h"

namespace zn {

// The PrintSettings record (82 bytes, console state; cleared when the console state is
// initialised, never saved with a show):
//   +0  u8 x 22   List flag of items 0..21 (0 NO, nonzero YES)
//   +22 u8 x 12   Data flag of the object items 0..11
//   +34 u16 x 12  From of the object items: the first record number in tenths (0: first)
//   +58 u16 x 12  To of the object items: the last record number (0: to the last)
// Items: 0-5 the palette families POS, DIM, COL, GOB, BEAM, XTRA; 6 shapes, 7 cues,
// 8 groups, 9 effects, 10 pages, 11 macros; 12-21 the patch, library and settings sections.
inline constexpr u8 kPrintItemCount = 22;
inline constexpr u8 kPrintObjectItemCount = 12;
inline constexpr u32 kPrintListField = 0;
inline constexpr u32 kPrintDataField = 22;
inline constexpr u32 kPrintFromField = 34;
inline constexpr u32 kPrintToField = 58;
static_assert(kPrintToField + 2 * kPrintObjectItemCount == kPrintSettingsSize);

enum PrintItem : u8 {
  kPrintPos = 0,
  kPrintDim = 1,
  kPrintCol = 2,
  kPrintGob = 3,
  kPrintBeam = 4,
  kPrintXtra = 5,
  kPrintShapes = 6,
  kPrintCues = 7,
  kPrintGroups = 8,
  kPrintEffects = 9,
  kPrintPages = 10,
  kPrintMacros = 11,
  kPrintChannelsPatch = 12,
  kPrintDimmersPatch = 13,
  kPrintFixturesPatch = 14,
  kPrintCurves = 15,
  kPrintFixturesCache = 16,
  kPrintFixturePalettes = 17,
  kPrintDevicesCache = 18,
  kPrintMidiPatch = 19,
  kPrintTimeCode = 20,
  kPrintHelp = 21,
};

// The fields of the record; items out of range read as 0 and are never written.
bool PrintListFlag(u8 item);
bool PrintDataFlag(u8 item);
u16 PrintFrom(u8 item);
u16 PrintTo(u8 item);
void SetPrintListFlag(u8 item, bool on);
void SetPrintDataFlag(u8 item, bool on);
void SetPrintFrom(u8 item, u16 tenths);
void SetPrintTo(u8 item, u16 tenths);

// The widths of report lines: ordinary, shape and fixture table lines; 0 writes the text
// as it stands.
inline constexpr u32 kPrintWidth = 100;
inline constexpr u32 kPrintShapeWidth = 200;
inline constexpr u32 kPrintFixtureWidth = 800;
// A line whose first character is a form feed is written as 80 '-'.
inline constexpr char kPrintDashedLine = '\f';

// The file the report writes to, and the text screen row its messages use. The report
// sets the file for its own duration; none outside a report.
void SetPrintFile(int row, std::FILE* file);
// True once a write to the print file has failed (cleared by SetPrintFile).
bool PrintWriteFailed();

// Writes one report line. With a width, the first `width` characters are taken (a NUL
// among them counts as a blank), trailing blanks are dropped (the first character always
// stays) and a line feed ends the line; with width 0 the text is written unchanged. The
// console's events are taken once first: ENTER stops the report. A write error shows
// message 134 on the message row and waits for a key. True when the report must stop.
bool PrintLine(const char* text, u32 width);

// The printer port's status: always ready, no error.
inline constexpr u8 kPrinterReady = 0x80;
u8 GetPrinterStatus();

// InitPrinter (storage_services.h) resets the emulation; this is the folder reset's part.
void ResetPrinter();

}  // namespace zn
