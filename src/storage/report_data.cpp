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
#include "core/palettes.h"
#include "core/show_memory.h"
#include "storage/report_writer.h"

namespace zn {

namespace {

constexpr u32 kEffectCellWidth = 7;
// Fourteen cells of 7 columns fit a line of 100; a fifteenth would be cut.
constexpr u32 kEffectCellsPerLine = 14;
constexpr u32 kMacroCellWidth = 10;
constexpr u32 kMacroCellsPerLine = 8;

bool PrintEffectData() {
  return EachRecordInRange(kEffectTableOffset, PrintFrom(kPrintEffects), PrintTo(kPrintEffects),
                     [](u32 record) {
                       const u16 number = RecordKey(record);
                       if (PrintEffectHeading()) return true;
                       const u32 effect = FindEffectRecord(number);
                       if (effect == 0) return false;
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
                         if (++cell == kEffectCellsPerLine) {
                           cell = 0;
                           if (line.Emit()) return true;
                         }
                       }
                       if (cell != 0 && line.Emit()) return true;
                       return PrintDashed();
                     });
}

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
                       const LevelListRef steps =
                           ListOfHandle(Load32(FindMacroRecord(number) + kMacroStepsField));
                       u32 cell = 0;
                       for (u32 at = 0; at + kMacroStepSize <= steps.bytes; at += kMacroStepSize) {
                         const u32 step = steps.offset + at;
                         if (Load16(step) == kMacroStepsEnd) break;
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

// The shapes a cue, part or group keeps: per shape its selection line and its channels and
// fixtures; then the dashed line.
bool PrintShapeList(BlockHandle list) {
  bool stop = false;
  u32 index = 0;
  WalkShapes(ListOfHandle(list), [&](u32 shape, u32, u32) {
    const u32 targets = Load16(shape);
    ReportLine line(kPrintShapeWidth);
    line.Printf(0, "Shape Selection:%-2u    Channels+Fixtures:%u", index++, targets);
    u32 cell = 0;
    for (u32 t = 0; t < targets; ++t) {
      const u16 word = Load16(shape + 2 + 2 * t);
      line.Printf(22 + 6 * cell, "%c%c%u", (word & 0x4000) != 0 ? '-' : ' ',
                  (word & 0x8000) != 0 ? 'c' : 'f', (word & 0x3FFFu) + 1);
      if (++cell == 20) {
        cell = 0;
        if (line.Emit()) return !(stop = true);
      }
    }
    if (cell != 0 || targets == 0) {
      if (line.Emit()) return !(stop = true);
    }
    return true;
  });
  if (stop) return true;
  return PrintDashed();
}

bool PaletteLayoutOf(BlockHandle attributes) { return PlainListRefersToPalette(attributes, 0); }

bool PrintPaletteData(u8 item) {
  ScratchLevelImage image(false);
  if (!image) return false;
  const u16 family = PaletteIdOfItem(item);
  const u32 table = PaletteTable(family);
  if (table == 0) return false;
  return EachRecordInRange(table, PrintFrom(item), PrintTo(item), [&](u32 record) {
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
        return PrintTypePaletteTables(image.offset(), kGroups[item - kPrintCol]);
      }
    }
  });
}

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
    const bool palettes = PaletteLayoutOf(Load32(cue + kCueAttributeListField));
    if (Load32(cue + kCuePartTableField) == 0) {
      ExpandCue(cue, image.offset());
      return PrintChannelBlock(image.offset(), palettes) ||
             PrintShapeList(Load32(FindCue(number) + kCueShapeListField));
    }
    const LevelListRef parts = CuePartTableOf(cue);
    if (parts.bytes >= kCuePartSize && Load16(parts.offset) != 0 && PrintDashed()) return true;
    for (u32 at = 0; at + kCuePartSize <= CuePartTableOf(FindCue(number)).bytes; at += kCuePartSize) {
      const u32 part = CuePartTableOf(FindCue(number)).offset + at;
      const u16 partNumber = Load16(part);
      if (partNumber == kListEnd) break;
      if (partNumber != 0) {
        if (PrintCueHeader() || PrintCueLine(line, 0, FindCuePart(number, partNumber))) return true;
      }
      const u32 again = FindCuePart(number, partNumber);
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

}  // namespace

bool PrintObjectData(u8 item) {
  switch (item) {
    case kPrintCues:
      return PrintCueData();
    case kPrintGroups:
      return PrintGroupData();
    case kPrintEffects:
      return PrintEffectData();
    case kPrintMacros:
      return PrintMacroData();
    default:
      return item < kPrintShapes && PrintPaletteData(item);
  }
}

}  // namespace zn
