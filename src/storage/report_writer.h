// The pieces the show report's sections are written with: a line buffer of a fixed width,
// the number forms of a report, and the section writers of each report file.
//
// Every field is written into its line bounded three ways: by the text's own NUL, by the
// field's size (a stored name of 12 or 20 characters need not end in NUL) and by the line's
// width, so nothing is ever written past a line's end; a field is followed by one blank
// (the end of its text), so a later field overwrites an earlier one where they overlap.
// Each writer returns true when PrintLine said the report must stop; every caller then
// stops at once.
#pragma once

#include "core/heap.h"
#include "core/object_table.h"
#include "platform/bytes.h"
#include "storage/printer.h"

namespace zn {

class ReportLine {
 public:
  explicit ReportLine(u32 width = kPrintWidth);
  // All blanks again.
  void Clear();
  // A text at a column: at most `size` characters, up to its NUL; then one blank.
  void Put(u32 column, const char* text, u32 size = kPrintFixtureWidth);
  // A stored text field of the show memory (which need not end in NUL).
  void PutStored(u32 column, u32 field, u32 size);
  // One character, nothing after it.
  void PutChar(u32 column, char c);
  void Printf(u32 column, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // The number forms: a record number in tenths, a time, a level, a DMX output.
  void PutTenths(u32 column, u32 tenths);
  void PutTime(u32 column, u16 tenths);
  void PutLevel(u32 column, u8 level);
  void PutLevelOrBlank(u32 column, u8 level);
  void PutDmx(u32 column, u16 output, bool asAddress);
  // Hands the line to PrintLine and clears it: true when the report must stop.
  bool Emit();
  u32 Width() const { return width_; }
  char* Cells() { return cells_; }

 private:
  u32 width_;
  char cells_[kPrintFixtureWidth + 1];
};

// A heading or fixed line, written as it stands; the dashed line.
bool PrintFixed(const char* text);
bool PrintDashed();

// Where a data section's walk of a table ends: past `to` (0: no upper bound).
inline bool PastTo(u16 number, u16 to) { return to != 0 && number > to; }

// The records of a table from the first whose number is at least `from` while the number
// is at most `to` (0: to the last), with `write` (record) for each; true as soon as a write
// says the report must stop. A write may move the table's block: the walk looks the next
// record up again by number.
template <typename Write>
bool EachRecordInRange(u32 table, u16 from, u16 to, Write write) {
  if (TableHandle(table) == 0) return false;
  u32 record = FindRecord(table, kFindAtOrAbove, from);
  while (record != 0 && !IsEndMark(record)) {
    const u16 number = RecordKey(record);
    if (PastTo(number, to)) break;
    if (write(record)) return true;
    if (number >= 0xFFFE) break;
    record = FindRecord(table, kFindAtOrAbove, static_cast<u16>(number + 1));
  }
  return false;
}

// The lines the object lists and the data sections share (storage/report_lists.cpp).
// The PaletteId of number 0 of a palette item's family (items 0..5).
u16 PaletteIdOfItem(u8 item);
bool PrintPaletteHeading(u16 id);
bool PrintPaletteLine(u32 palette);
bool PrintCueHeader();
// A cue's line (part 0: none) or one part's line (cue unused).
bool PrintCueLine(ReportLine& line, u32 cue, u32 part);
bool PrintGroupHeader();
bool PrintGroupLine(ReportLine& line, u32 group);
bool PrintEffectHeading();
bool PrintEffectLine(u32 effect);
bool PrintPageLine(u32 page);
// The macro's number at 0 and text at 6.
void PutMacroLine(ReportLine& line, u32 macro);
// The name a step is listed by: "*mouse*" for a mouse step, else its name up to its first
// blank; the length.
u32 MacroStepWord(u32 step, char (&name)[9]);

// The object sections of one item (storage/report_lists.cpp): its list when its List flag
// is set, then its data when its Data flag is set.
bool PrintObjectItem(u8 item);
// The data section of an object item (storage/report_data.cpp).
bool PrintObjectData(u8 item);
// The expanded levels of one LevelImage (storage/report_images.cpp): the channel block and
// then the fixture tables (plain or palette layout); the fixture tables alone; the POS
// family tables by fixture and the tables by type slot of family group 2..5, each ended by
// the dashed line.
bool PrintChannelBlock(u32 image, bool paletteLayout);
bool PrintFixtureTables(u32 image, bool paletteLayout);
bool PrintPosPaletteTables(u32 image);
bool PrintTypePaletteTables(u32 image, u8 group);

// The shape lines (storage/report_shapes.cpp). `layers` is the first of `count` layers. The
// heading gives the Game slots in use (0..4), or above 4 when the report must stop; the
// layer lines take that many Game columns, the first line continuing `first` when given.
u32 PrintShapeHeader(u32 layers, u32 count, bool withText);
bool PrintShapeLayers(u32 layers, u32 count, u32 games, ReportLine* first);
// The shapes kept with a cue, part or group, then the dashed line.
bool PrintShapeList(BlockHandle list);

// The patch, library and settings sections of items 12..21 (storage/report_sections.cpp).
bool PrintSettingsItem(u8 item);

}  // namespace zn
