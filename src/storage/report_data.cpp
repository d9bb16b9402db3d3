// The show report's data sections: each object of a table in the From-To range with its
// full contents.
#include "core/arena.h"
#include "core/effects.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/object_table.h"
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

}  // namespace

bool PrintObjectData(u8 item) {
  switch (item) {
    case kPrintEffects:
      return PrintEffectData();
    case kPrintMacros:
      return PrintMacroData();
    default:
      return false;
  }
}

}  // namespace zn
