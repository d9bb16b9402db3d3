// The show report: the parts of the show chosen on the Printer screen (storage/printer.h)
// as fixed-column text in the next free file PRINT\000.TXT ... PRINT\999.TXT of a drive.
#pragma once

#include <string>

#include "platform/bytes.h"

namespace zn {

// Destinations of the Printer screen.
inline constexpr u8 kPrintToHardDisk = 1;
inline constexpr u8 kPrintToFirstUsb = 3;
inline constexpr u8 kPrintToSecondUsb = 4;

// The DOS name of report file n (0..999) on a drive letter: "C:PRINT\007.TXT".
std::string ReportFileName(char drive, u32 n);

// Writes the report to the drive of the destination (1 hard disk, 3 and 4 the USB sticks).
// The first number whose file does not exist is taken; when all 1000 exist, 999 is written
// over. The lines go to a temporary file beside it, renamed to the number when the report
// ends: a report stopped with ENTER keeps the lines written so far; after a write error
// (message 134) the temporary file is removed and no existing report is touched. The
// mouse hook is off meanwhile, and the message row shows that ENTER stops the report.
void PrintShowReport(u8 destination);

}  // namespace zn
