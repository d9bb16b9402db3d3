/*
 * Writes report lines to one open file and keeps the operator's print choices as bytes and
 * little-endian words in the PrintSettings record. SetPrintFile must come first, as PrintLine
 * without a file counts as a failed write. PrintLine cuts and trims the text, lets PumpEvents run,
 * then writes and flushes; a failure sets the flag that PrintWriteFailed reports until the next
 * SetPrintFile. The field accessors bound the item number, so a bad one reads as zero and writes
 * nothing.
 */
#include "storage/printer.h"

#include <cstring>

#include "platform/window_link.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kDashCount = 80;

struct PrintFileState {
  std::FILE* file = nullptr;
  bool writeFailed = false;
};
PrintFileState g_PrintFile;

bool ObjectItem(u8 item) { return item < kPrintObjectItemCount; }

// The text over the whole printing message row of text screen 1, at once.
void ShowPrinterMessage(const char* text) {
  const u32 row = g_PrinterMessageRow >= 0 && static_cast<u32>(g_PrinterMessageRow) < kTextRows
                      ? static_cast<u32>(g_PrinterMessageRow)
                      : kMessageRow;
  const u32 cell = TextCell(row, 0);
  FillRows(kMainTextScreen, kAttrPlane, cell, 1, kAttrHighlight, kTextColumns);
  PutTextField(kMainTextScreen, cell, text, kTextColumns);
  RepaintMonitor();
}

bool WriteOut(const char* text, std::size_t length) {
  std::FILE* f = g_PrintFile.file;
  if (f == nullptr) return false;
  // Flushing makes a write error show at this line, where PrintLine can still stop the report, and
  // not only when the file is closed.
  return std::fwrite(text, 1, length, f) == length && std::fflush(f) == 0;
}

}  // namespace

bool PrintListFlag(u8 item) {
  return item < kPrintItemCount && PrintSettings[kPrintListField + item] != 0;
}
bool PrintDataFlag(u8 item) {
  return ObjectItem(item) && PrintSettings[kPrintDataField + item] != 0;
}
u16 PrintFrom(u8 item) {
  return ObjectItem(item) ? LoadLE16(PrintSettings + kPrintFromField + 2 * item) : 0;
}
u16 PrintTo(u8 item) {
  return ObjectItem(item) ? LoadLE16(PrintSettings + kPrintToField + 2 * item) : 0;
}
void SetPrintListFlag(u8 item, bool on) {
  if (item < kPrintItemCount) PrintSettings[kPrintListField + item] = on ? 1 : 0;
}
void SetPrintDataFlag(u8 item, bool on) {
  if (ObjectItem(item)) PrintSettings[kPrintDataField + item] = on ? 1 : 0;
}
void SetPrintFrom(u8 item, u16 tenths) {
  if (ObjectItem(item)) StoreLE16(PrintSettings + kPrintFromField + 2 * item, tenths);
}
void SetPrintTo(u8 item, u16 tenths) {
  if (ObjectItem(item)) StoreLE16(PrintSettings + kPrintToField + 2 * item, tenths);
}

void SetPrintFile(int row, std::FILE* file) {
  g_PrinterMessageRow = row;
  g_PrintFile.file = file;
  g_PrintFile.writeFailed = false;
}

bool PrintWriteFailed() { return g_PrintFile.writeFailed; }

bool PrintLine(const char* text, u32 width) {
  char line[kPrintFixtureWidth + 2];
  std::size_t length = 0;
  if (width != 0) {
    if (width > kPrintFixtureWidth) width = kPrintFixtureWidth;
    for (u32 i = 0; i < width; ++i) line[i] = text[i] == '\0' ? ' ' : text[i];
    length = width;
    while (length > 1 && line[length - 1] == ' ') --length;
    line[length++] = '\n';
    text = line;
  } else {
    length = std::strlen(text);
  }

  // A stop here leaves the current line unwritten and writeFailed untouched, so the caller can
  // tell the operator's stop from a write error, though both return true.
  if (PumpEvents()) return true;

  static constexpr char kDashes[kDashCount + 1] =
      "--------------------------------------------------------------------------------";
  static_assert(sizeof kDashes == kDashCount + 1);
  bool written = false;
  // The test also holds for padded text: a form feed with width 100 becomes a form feed and 99
  // blanks, is trimmed to the form feed and its line feed, and is then replaced by the 80 dashes.
  if (length != 0 && text[0] == kPrintDashedLine) {
    char dashed[kDashCount + 1];
    std::memcpy(dashed, kDashes, kDashCount);
    dashed[kDashCount] = '\n';
    written = WriteOut(dashed, sizeof dashed);
  } else {
    written = WriteOut(text, length);
  }
  if (written) return false;

  g_PrintFile.writeFailed = true;
  ShowPrinterMessage(MessageText(kMsgCannotWrite));
  WaitKeyPress();
  return true;
}

u8 GetPrinterStatus() { return kPrinterReady; }

void InitPrinter(int row) { SetPrintFile(row, nullptr); }

void ResetPrinter() { g_PrintFile = PrintFileState{}; }

}  // namespace zn
