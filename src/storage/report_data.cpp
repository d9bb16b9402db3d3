// The show report's data sections: each object of a table in the From-To range with its
// full contents.
#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_accessors.h"
#include "core/groups.h"
#include "core/look_layouts.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "engine/crossfaders.h"
#include "engine/engine_init.h"
#include "core/show_memory.h"
#include "storage/report_writer.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kEffectCellWidth = 7;
// Fourteen cells of 7 columns fit a line of 100; a fifteenth would be cut.
constexpr u32 kEffectCellsPerLine = 14;
// Eight cells of 10 columns take 80 columns; a step name of 8 characters leaves two blanks before
// the next cell.
constexpr u32 kMacroCellWidth = 10;
constexpr u32 kMacroCellsPerLine = 8;

// The callback returns true as soon as a print call does, and that result is handed straight out;
// false means this record is finished. Step cells gather in one ReportLine that is emitted each
// time it fills.
bool PrintEffectData() {
  return EachRecordInRange(kEffectTableOffset, PrintFrom(kPrintEffects), PrintTo(kPrintEffects),
                     [](u32 record) {
                       const u16 number = RecordKey(record);
                       if (PrintEffectHeading()) return true;
                       // The key is kept and the record looked up again after the heading, so no
                       // offset is carried across a print call. A record that is no longer found
                       // is passed over without stopping the section.
                       const u32 effect = FindEffectRecord(number);
                       if (effect == 0) return false;
                       // The mode decides how each step item is read: a channel number is printed
                       // as it stands, anything else is a number in tenths. An item of 125 gives
                       // 125 in the first case and 12.5 in the second.
                       const bool channels = (Load16(effect + kEffectModeField) &
                                              kEffectItemKindMask) == kEffectOnChannels;
                       if (PrintEffectLine(effect)) return true;
                       if (PrintFixed("Steps\n")) return true;
                       ReportLine line;
                       const u32 steps = EffectStepCount(number);
                       u32 cell = 0;
                       for (u32 i = 0; i < steps; ++i) {
                         const u16 item = EffectStepItem(number, i);
                         if (channels) {
                           line.Printf(cell * kEffectCellWidth, "%u", u32{item});
                         } else {
                           line.PutTenths(cell * kEffectCellWidth, item);
                         }
                         // Resetting the cell before Emit makes the next step start at column 0.
                         // With 30 steps, two lines leave from here and the last two steps wait
                         // for the check after the loop.
                         if (++cell == kEffectCellsPerLine) {
                           cell = 0;
                           if (line.Emit()) return true;
                         }
                       }
                       // A step count that is a multiple of 14 has already emitted its last line
                       // and left the cell at 0, so no blank line follows; an effect without steps
                       // prints none either.
                       if (cell != 0 && line.Emit()) return true;
                       return PrintDashed();
                     });
}

// Prints the macro's text line, then its steps in rows of eight cells. It returns true or false by
// the same convention as the effect section.
bool PrintMacroData() {
  return EachRecordInRange(kMacroTableOffset, PrintFrom(kPrintMacros), PrintTo(kPrintMacros),
                     [](u32 record) {
                       const u16 number = RecordKey(record);
                       if (PrintFixed("Macro Text\n")) return true;
                       ReportLine line;
                       const u32 macro = FindMacroRecord(number);
                       if (macro == 0) return false;
                       PutMacroLine(line, macro);
                       if (line.Emit() || PrintFixed("Keys\n")) return true;
                       // The step list is reached through a fresh lookup by number, because two
                       // print calls have run since the macro was last found.
                       const LevelListRef steps =
                           ListOfHandle(Load32(FindMacroRecord(number) + kMacroStepsField));
                       u32 cell = 0;
                       // The bound tests the whole step, so leftover bytes shorter than one step
                       // are never read. The list may also end earlier, at a kMacroStepsEnd code.
                       for (u32 at = 0; at + kMacroStepSize <= steps.bytes; at += kMacroStepSize) {
                         const u32 step = steps.offset + at;
                         if (Load16(step) == kMacroStepsEnd) break;
                         // The extra zeroed byte leaves room for a terminator after a name of full
                         // length.
                         char name[kMacroStepNameSize + 1] = {};
                         MacroStepWord(step, name);
                         // A key step shows its whole name of 8 characters.
                         if (Load16(step) != 0xFFFE) {
                           line.PutStored(cell * kMacroCellWidth, step + kMacroStepNameField,
                                          kMacroStepNameSize);
                         } else {
                           line.Put(cell * kMacroCellWidth, name);
                         }
                         if (++cell == kMacroCellsPerLine) {
                           cell = 0;
                           if (line.Emit()) return true;
                         }
                       }
                       if (cell != 0 && line.Emit()) return true;
                       return PrintDashed();
                     });
}

constexpr const char* kShapeSizeLine =
    "--------------Shape Size (u:up arrow, d:down arrow, b:both arrows)--------------\n";

// The answer becomes the layout flag of PrintChannelBlock for cues and groups. It is taken from
// the object's attribute list before its levels are expanded.
bool PaletteLayoutOf(BlockHandle attributes) { return PlainListRefersToPalette(attributes, 0); }

bool PrintShapeData() {
  // Captured by reference so that the size legend appears once, before the first shape; a range
  // with no shapes prints no legend.
  bool first = true;
  return EachRecordInRange(kShapeTableOffset, PrintFrom(kPrintShapes), PrintTo(kPrintShapes),
                           [&](u32 record) {
    const u16 number = RecordKey(record);
    if (first && PrintFixed(kShapeSizeLine)) return true;
    first = false;
    const LevelListRef block = ListOfHandle(ShapeLayerBlock(number));
    // The block starts with a 16-bit layer count, which is read only when the block holds at least
    // those two bytes.
    u32 count = block.bytes >= 2 ? Load16(block.offset) : 0;
    // A stored count that claims more layers than the block can hold is cut to the whole layers
    // present after the count word, so the layer printing stays inside the block.
    if (ShapeLayerBlockSize(count) > block.bytes) count = block.bytes < 2 ? 0 : (block.bytes - 2) / kShapeLayerSize;
    const u32 layers = block.offset + 2;
    const u32 games = PrintShapeHeader(layers, count, true);
    // PrintShapeHeader returns either a value up to 4, passed on to PrintShapeLayers, or a larger
    // one that stands for a stop.
    if (games > 4) return true;
    // The shape's number and text begin its first layer's line.
    ReportLine line(kPrintShapeWidth);
    line.PutTenths(0, number);
    line.PutStored(4, FindShapeRecord(number) + kShapeTextField, kShapeTextSize);
    // Without layers there is no first layer line to carry the number and text, so the line is
    // emitted on its own.
    if (count == 0 && line.Emit()) return true;
    if (PrintShapeLayers(layers, count, games, &line)) return true;
    return PrintDashed();
  });
}

// Serves every palette kind: the item selects the table and the family bits, and the expanded
// levels are printed in the layout of that kind. One scratch image is reused for all records.
bool PrintPaletteData(u8 item) {
  ScratchLevelImage image(false);
  // Failing to get the image ends the section with false, which callers do not take for a stop.
  if (!image) return false;
  const u16 family = PaletteIdOfItem(item);
  const u32 table = PaletteTable(family);
  if (table == 0) return false;
  return EachRecordInRange(table, PrintFrom(item), PrintTo(item), [&](u32 record) {
    // The full palette id joins the family bits with the number part of the record's key; the
    // later lookups need both.
    const u16 id = static_cast<u16>(family | PaletteNumber(RecordKey(record)));
    if (PrintPaletteHeading(id) || PrintPaletteLine(FindPalette(kFindExact, id))) return true;
    ExpandPalette(FindPalette(kFindExact, id), image.offset(), PaletteAttributeCount(id));
    switch (item) {
      case kPrintPos:
        return PrintPosPaletteTables(image.offset());
      case kPrintDim:
        return PrintChannelBlock(image.offset(), false) || PrintDashed();
      default: {
        static constexpr u8 kGroups[4] = {kOrderCol, kOrderGob, kOrderBeam, kOrderXtra};
        // The index relies on the four items from kPrintCol on being consecutive and in the order
        // of kGroups.
        return PrintTypePaletteTables(image.offset(), kGroups[item - kPrintCol]);
      }
    }
  });
}

// Prints each cue as one block of channels and shapes or, when it has a part table, as one such
// block per part. Cues and parts are found again by number after printing or expanding, so offsets
// are not held across those calls.
bool PrintCueData() {
  ScratchLevelImage image(false);
  if (!image) return false;
  bool first = true;
  return EachRecordInRange(kCueTableOffset, PrintFrom(kPrintCues), PrintTo(kPrintCues),
                           [&](u32 record) {
    const u16 number = RecordKey(record);
    if (first && PrintFixed(kShapeSizeLine)) return true;
    first = false;
    ReportLine line;
    if (PrintCueHeader() || PrintCueLine(line, FindCue(number), 0)) return true;
    const u32 cue = FindCue(number);
    // Read once from the cue itself; the parts below are all printed with this same flag.
    const bool palettes = PaletteLayoutOf(Load32(cue + kCueAttributeListField));
    // A zero part table handle means a cue without parts: the whole cue is expanded and the record
    // ends here.
    if (Load32(cue + kCuePartTableField) == 0) {
      ExpandCue(cue, image.offset());
      return PrintChannelBlock(image.offset(), palettes) ||
             PrintShapeList(Load32(FindCue(number) + kCueShapeListField));
    }
    const LevelListRef parts = CuePartTableOf(cue);
    // When the first entry is part 0, its channels follow the cue line directly. Any other first
    // part brings its own header, so a dashed line closes the cue line first.
    if (parts.bytes >= kCuePartSize && Load16(parts.offset) != 0 && PrintDashed()) return true;
    // Table size and offset are fetched again on each pass, since the body prints and expands
    // between passes.
    for (u32 at = 0; at + kCuePartSize <= CuePartTableOf(FindCue(number)).bytes; at += kCuePartSize) {
      const u32 part = CuePartTableOf(FindCue(number)).offset + at;
      const u16 partNumber = Load16(part);
      if (partNumber == kListEnd) break;
      // Part 0 gets no header of its own, as the cue line already printed serves it.
      if (partNumber != 0) {
        if (PrintCueHeader() || PrintCueLine(line, 0, FindCuePart(number, partNumber))) return true;
      }
      const u32 again = FindCuePart(number, partNumber);
      // A part listed in the table but not found is skipped, and the remaining parts are still
      // printed.
      if (again == 0) continue;
      ExpandCuePart(again, image.offset());
      if (PrintChannelBlock(image.offset(), palettes) ||
          PrintShapeList(Load32(FindCuePart(number, partNumber) + kCuePartShapeListField))) {
        return true;
      }
    }
    return false;
  });
}

// Works like a cue without parts: heading and line, then the levels expanded into the scratch
// image, then the shape list. The group is looked up again after each stage that prints or
// expands.
bool PrintGroupData() {
  ScratchLevelImage image(false);
  if (!image) return false;
  bool first = true;
  return EachRecordInRange(kGroupTableOffset, PrintFrom(kPrintGroups), PrintTo(kPrintGroups),
                           [&](u32 record) {
    const u16 number = RecordKey(record);
    if (first && PrintFixed(kShapeSizeLine)) return true;
    first = false;
    ReportLine line;
    if (PrintGroupHeader() || PrintGroupLine(line, FindGroup(number))) return true;
    const u32 group = FindGroup(number);
    const bool palettes = PaletteLayoutOf(Load32(group + kGroupAttributeListField));
    ExpandGroup(group, image.offset());
    return PrintChannelBlock(image.offset(), palettes) ||
           PrintShapeList(Load32(FindGroup(number) + kGroupShapeListField));
  });
}

// Twelve cells of 8 columns, starting at column 4, end exactly at column 100.
constexpr u32 kMastersPerBand = 12;
constexpr u32 kMasterCellWidth = 8;
constexpr u16 kOpenEnd = 0xFFFF;

// The three lines of a master's cell under its number (the number is the band's first).
void PutMasterCell(ReportLine& text, ReportLine& what, ReportLine& range, u32 k, const u8* entry) {
  char target[8] = {};
  if (PageEntryTargetText(entry, target) != 0) text.Put(k, target, 5);
  const u16 kind = LoadLE16(entry + kPageEntryKindField);
  const u16 number = LoadLE16(entry + kPageEntryNumberField);
  const u16 last = LoadLE16(entry + kPageEntryLastField);
  static constexpr const char* kMarks[10] = {"", "c", "G", " ", "GA", "A", "GI", "I", "EL", "ER"};
  switch (kind) {
    // These kinds leave two columns for the mark, so the number starts at k + 2; the next group
    // has marks of one character and starts it at k + 1.
    case 1: case 2: case 4: case 6: case 8: case 9:
      what.Put(k, kMarks[kind]);
      what.PutTenths(k + 2, number);
      break;
    case 3: case 5: case 7:
      what.Put(k, kMarks[kind]);
      what.PutTenths(k + 1, number);
      break;
    case kAssignCueList:
      what.PutTenths(k + 1, number);
      range.PutTenths(k + 1, last);
      break;
    case 11:
    case 12: {
      what.Put(k, kind == 11 ? "Le " : "Ra ");
      // Here the number is a pair of flags, bit 0 for X and bit 1 for Y, each with its own column.
      // A value of 3 with kind 11 reads "Le XY", a value of 2 leaves the X column blank.
      if ((number & 1) != 0) what.PutChar(k + 3, 'X');
      if ((number & 2) != 0) what.PutChar(k + 4, 'Y');
      const u16 first = last;
      const u16 end = LoadLE16(entry + kPageEntryLastField + 2);
      // A first value of 0 means no range is shown; 1 and 12 print as 01-12.
      if (first != 0) range.Printf(k, "%02u-%02u", u32{first}, u32{end});
      break;
    }
    default:
      break;
  }
}

bool PrintPageData() {
  return EachRecordInRange(kPageTableOffset, PrintFrom(kPrintPages), PrintTo(kPrintPages),
                           [](u32 record) {
    const u16 number = RecordKey(record);
    if (PrintFixed("Page Text\n") || PrintPageLine(record)) return true;
    u8 page[kPageSize];
    const u32 at = FindPageRecord(number);
    if (at == 0) return false;
    // The record is copied to a local buffer, so the entry pointers used below stay valid while
    // lines are printed.
    for (u32 i = 0; i < kPageSize; ++i) page[i] = Load8(at + i);
    const u32 masters = MasterCount();
    for (u32 band = 0; band * kMastersPerBand < masters; ++band) {
      // Four lines are filled side by side, one cell per master, and emitted together once the
      // band is complete.
      ReportLine numbers, text, what, range;
      for (u32 j = 0; j < kMastersPerBand; ++j) {
        const u32 master = band * kMastersPerBand + j;
        const u32 k = 4 + kMasterCellWidth * j;
        numbers.Printf(k, "%02u", master + 1);
        PutMasterCell(text, what, range, k, page + PageMasterEntry(master));
      }
      if (numbers.Emit() || text.Emit() || what.Emit() || range.Emit() || PrintFixed("\n")) {
        return true;
      }
    }
    if (PrintFixed("\n\n")) return true;
    // Any count other than 2 prints a single crossfader, X.
    const u8 crossfaders = g_CrossfaderCount == 2 ? 2 : 1;
    for (u8 x = 0; x < crossfaders; ++x) {
      const char c = x == 0 ? 'X' : 'Y';
      char heading[48];
      FormatConsole(heading, sizeof heading, "%c-Cues       %c1     %c2     Text\n", c, c, c);
      if (PrintFixed(heading)) return true;
      const u8* entry = page + PageCrossfaderEntry(x);
      const u16 out = LoadLE16(entry + kPageEntryOutCueField);
      // The top bit is not part of the cue number and is masked off, so 0x800A is printed from the
      // value 10.
      const u16 in = LoadLE16(entry + kPageEntryInCueField) & 0x7FFF;
      const u16 first = LoadLE16(entry + 4);
      const u16 last = LoadLE16(entry + 6);
      ReportLine line;
      // A start of 0 and an end of kOpenEnd are both left blank around the dash, so an open range
      // shows only the end that is set.
      if (first != 0) {
        char padded[kFieldTextSize];
        FormatTenthsDot(padded, sizeof padded, first, true);
        line.Put(0, padded);
      }
      line.PutChar(6, '-');
      if (last != kOpenEnd) line.PutTenths(7, last);
      // Both cue numbers are printed as soon as one is set, so a lone 0 can appear beside the
      // other; with both at 0 the columns stay empty.
      if (out != 0 || in != 0) {
        line.PutTenths(14, out);
        line.PutTenths(21, in);
      }
      char cueText[24] = {};
      if (CueListEntryText(entry, cueText) != 0) line.Put(28, cueText, 20);
      if (line.Emit()) return true;
    }
    return PrintDashed();
  });
}

}  // namespace

// Picks the section for one report item. The palette items have no case of their own and must lie
// below kPrintShapes; any other item prints nothing and returns false.
bool PrintObjectData(u8 item) {
  switch (item) {
    case kPrintCues:
      return PrintCueData();
    case kPrintGroups:
      return PrintGroupData();
    case kPrintPages:
      return PrintPageData();
    case kPrintShapes:
      return PrintShapeData();
    case kPrintEffects:
      return PrintEffectData();
    case kPrintMacros:
      return PrintMacroData();
    default:
      return item < kPrintShapes && PrintPaletteData(item);
  }
}

}  // namespace zn
