/*
 * Writes a report of the show in memory to a numbered text file, and builds the rows that report
 * is made of. PrintShowReport chooses the name, opens a temporary file, attaches it with
 * SetPrintFile and runs the sections. Each print step returns true to stop, and that result passes
 * straight up through PrintSections. A ReportLine is a row of blanks that the Put calls fill by
 * column and Emit prints.
 */
#include "storage/show_report.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/arena.h"
#include "core/show_memory.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "storage/printer.h"
#include "storage/report_writer.h"
#include "storage/storage_services.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kReportFileCount = 1000;
// "* SHOW: " fills columns 0 to 7, so the title starts at 8; 20 cells later " *" closes the box at
// the width of the star rows.
constexpr u32 kBannerTitleColumn = 8;
constexpr u32 kBannerEndColumn = 28;
constexpr const char* kBannerStars = "******************************\n";

bool PrintBanner() {
  if (PrintFixed(kBannerStars)) return true;
  ReportLine line;
  line.Put(0, "* SHOW: ");
  line.PutStored(kBannerTitleColumn, kShowTitleOffset, kShowTitleLength);
  line.Put(kBannerEndColumn, " *");
  if (line.Emit()) return true;
  return PrintFixed(kBannerStars);
}

bool PrintSections() {
  if (PrintBanner()) return true;
  for (u8 item = 0; item < kPrintObjectItemCount; ++item) {
    if (PrintObjectItem(item)) return true;
  }
  for (u8 item = kPrintObjectItemCount; item < kPrintItemCount; ++item) {
    if (PrintListFlag(item) && PrintSettingsItem(item)) return true;
  }
  return false;
}

// The Linux path of the report file to write: the first number that is free, else 999.
bool ChooseReportPath(char drive, std::string& path) {
  for (u32 n = 0; n < kReportFileCount; ++n) {
    if (!MapDosPath(ReportFileName(drive, n), path)) return false;
    if (!FileExists(path)) return true;
  }
  // With every number taken, path still holds 999 from the last pass, and the final rename
  // replaces that report.
  return true;
}

// Puts the message over row 35 of text screen 1 (80 cells) and repaints.
void PutMessageRow(u16 message) { ShowErrorLine(MessageText(message)); }

// Turns the mouse hook off for the life of the scope. saved is initialised before the constructor
// body clears the hook, and the destructor restores it on every return path.
struct MouseHookScope {
  HookRoutine saved = g_ScreenHooks.MouseHook;
  MouseHookScope() { g_ScreenHooks.MouseHook = nullptr; }
  ~MouseHookScope() { g_ScreenHooks.MouseHook = saved; }
};

}  // namespace

std::string ReportFileName(char drive, u32 n) {
  char name[24];
  std::snprintf(name, sizeof name, "%c:PRINT\\%03u.TXT", drive, n % kReportFileCount);
  return name;
}

void PrintShowReport(u8 destination) {
  if (destination == 0) return;
  // destination counts from 1, and drive number 3 gives 0x43, the letter C.
  const char drive = static_cast<char>(0x40 + GetDriveNumber(static_cast<u8>(destination - 1)));
  MouseHookScope hook;

  const std::string folder = std::string(1, drive) + ":PRINT";
  EnsureDosFolder(folder);
  std::string path;
  if (!ChooseReportPath(drive, path)) {
    ShowMessage(kMsgCannotWrite);
    return;
  }
  // The lines go to a hidden file beside the report, which no number search ever takes.
  const std::size_t slash = path.rfind('/');
  // 002.TXT written by process 41 becomes .002.TXT.41.tmp in the same folder, so the rename stays
  // within one directory.
  const std::string temporary = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + "." +
                                std::to_string(getpid()) + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) {
    ShowMessage(kMsgCannotWrite);
    return;
  }

  SetPrintFile(static_cast<int>(kMessageRow), file);
  PutMessageRow(kMsgPrinting);
  const bool stopped = PrintSections();
  const bool writeFailed = PrintWriteFailed();
  // A stop without a write error waits for Enter, then goes on to the rename, so the rows printed
  // so far are kept.
  if (stopped && !writeFailed) {
    PutMessageRow(kMsgPrintingStopped);
    RepaintMonitor();
    WaitEnter();
  }
  // Detached before fclose, so the print code no longer holds a closed file.
  SetPrintFile(static_cast<int>(kMessageRow), nullptr);

  // fclose flushes buffered text, so a full disk may show only here; the rename is tried only
  // after a clean close.
  const bool closed = std::fclose(file) == 0;
  if (writeFailed || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    ShowMessage(kMsgCannotWrite);
  }
}

// ---- Lines ----

ReportLine::ReportLine(u32 width)
    : width_(width == 0 || width > kPrintFixtureWidth ? kPrintFixtureWidth : width) {
  Clear();
}

void ReportLine::Clear() {
  std::memset(cells_, ' ', sizeof cells_);
  cells_[kPrintFixtureWidth] = '\0';
}

// Also blanks the cell after the text: "AB" at column 0 clears column 2. Fill rows from left to
// right, or a later Put can erase the start of its right neighbour.
void ReportLine::Put(u32 column, const char* text, u32 size) {
  if (text == nullptr) return;
  u32 at = column;
  for (u32 i = 0; i < size && text[i] != '\0' && at < width_; ++i) cells_[at++] = text[i];
  if (at < width_) cells_[at] = ' ';
}

void ReportLine::PutStored(u32 column, u32 field, u32 size) {
  char text[kPrintFixtureWidth + 1];
  if (size > kPrintFixtureWidth) size = kPrintFixtureWidth;
  if (field + size > kArenaSize) return;
  for (u32 i = 0; i < size; ++i) text[i] = static_cast<char>(Load8(field + i));
  text[size] = '\0';
  Put(column, text, size);
}

// Unlike Put, leaves the following cell alone.
void ReportLine::PutChar(u32 column, char c) {
  if (column < width_) cells_[column] = c;
}

void ReportLine::Printf(u32 column, const char* format, ...) {
  char text[kPrintFixtureWidth + 1];
  va_list args;
  va_start(args, format);
  FormatConsoleV(text, sizeof text, format, args);
  va_end(args);
  Put(column, text);
}

void ReportLine::PutTenths(u32 column, u32 tenths) {
  char text[kFieldTextSize];
  FormatTenthsDot(text, sizeof text, tenths, false);
  Put(column, text);
}

void ReportLine::PutTime(u32 column, u16 tenths) {
  char text[kFieldTextSize] = {};
  // A zero result leaves the row untouched.
  if (FormatTimeDot(text, sizeof text, tenths, false) != 0) Put(column, text);
}

void ReportLine::PutLevel(u32 column, u8 level) {
  char text[kFieldTextSize];
  FormatLevel(text, sizeof text, level);
  Put(column, text);
}

void ReportLine::PutLevelOrBlank(u32 column, u8 level) {
  char text[kFieldTextSize];
  FormatLevelOrBlank(text, sizeof text, level);
  Put(column, text);
}

void ReportLine::PutDmx(u32 column, u16 output, bool asAddress) {
  char text[kFieldTextSize];
  FormatDmxAddressDot(text, sizeof text, output, false, asAddress);
  Put(column, text);
}

// Blanks the row even on a stop, so the same object can build the next one.
bool ReportLine::Emit() {
  const bool stop = PrintLine(cells_, width_);
  Clear();
  return stop;
}

bool PrintFixed(const char* text) { return PrintLine(text, 0); }

bool PrintDashed() { return PrintFixed("\f"); }

}  // namespace zn
