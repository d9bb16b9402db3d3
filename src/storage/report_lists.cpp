// The show report's object lists: one line per palette, shape, cue, group, effect, page or
// macro, in the object lists' names and the report's own columns.
#include <cstring>

#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/look_layouts.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "library/library_services.h"
#include "storage/report_writer.h"
#include "storage/screens_calls.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr char kShapeGlyph = 29;
constexpr char kTimeCodeGlyph = 0x0E;
constexpr u16 kMouseStep = 0xFFFE;
constexpr u32 kMacroKeysColumn = 19;
constexpr u32 kMacroKeysEnd = 80;

bool HasLevels(BlockHandle list) {
  // The size is checked before the first word is read. A list that opens with its end mark counts
  // as empty, so a block can exist without earning a mark.
  const LevelListRef ref = ListOfHandle(list);
  return ref.bytes >= 2 && Load16(ref.offset) != kListEnd;
}

// "c", "f" and the shape mark from an object's channel list, attribute list and shapes.
void PutMarks(ReportLine& line, u32 column, u32 channelsField, u32 attributesField,
              u32 shapesField) {
  if (HasLevels(Load32(channelsField))) line.PutChar(column, 'c');
  if (HasLevels(Load32(attributesField))) line.PutChar(column + 1, 'f');
  if (ShapeListBytes(Load32(shapesField)) != 0) line.PutChar(column + 2, kShapeGlyph);
}

// "~" when the shape base is free (1, or 0 with the show's base free), "-" when fixed.
void PutShapeBase(ReportLine& line, u32 column, u8 base) {
  const bool free = base == 1 || (base == 0 && ShapeBase() != 0);
  line.PutChar(column, free ? '~' : '-');
}

// A stored 0 means that the show's default applies, and the default is read at print time. The
// line therefore shows the time in force now, without telling a default from an explicit time.
void PutTimeOrDefault(ReportLine& line, u32 column, u16 tenths, u32 defaultOffset) {
  line.PutTime(column, tenths != 0 ? tenths : Load16(defaultOffset));
}

// Profile 0 selects the default setting, of which only the last digit is shown: a stored 12 prints
// as T2.
void PutTiming(ReportLine& line, u32 column, u8 profile) {
  line.Printf(column, "T%u",
              profile != 0 ? u32{profile} : static_cast<u32>(Load16(kDefaultTimingOffset) % 10u));
}

// A callback returns true to stop. The list printers then return true at once and leave out the
// closing dashed line.
template <typename Write>
bool EachRecord(u32 table, Write write) {
  return EachRecordInRange(table, 0, 0, write);
}

// Indexed directly by the print item, so the entries must follow the order of the palette items,
// and callers check that the item is below kPrintShapes first.
constexpr u8 kFamilyOfItem[6] = {kPaletteFamilyPos,  kPaletteFamilyDim, kPaletteFamilyCol,
                                 kPaletteFamilyGob,  kPaletteFamilyBeam, kPaletteFamilyXtra};

bool PrintPaletteList(u8 item) {
  const u16 id = MakePaletteId(kFamilyOfItem[item], 0);
  // An empty table prints neither heading nor dashed line and returns false, so the report goes on
  // to the next item. The other list printers follow the same rule.
  if (PaletteCount(id) == 0) return false;
  if (PrintPaletteHeading(id)) return true;
  if (EachRecord(PaletteTable(id), [](u32 palette) { return PrintPaletteLine(palette); })) {
    return true;
  }
  return PrintDashed();
}

bool PrintShapeList() {
  if (TableCount(kShapeTableOffset) == 0) return false;
  if (PrintFixed("Shape Text\n")) return true;
  if (EachRecord(kShapeTableOffset, [](u32 shape) {
        ReportLine line;
        line.PutTenths(0, RecordKey(shape));
        line.PutStored(6, shape + kShapeTextField, kShapeTextSize);
        return line.Emit();
      })) {
    return true;
  }
  return PrintDashed();
}

bool PrintCueList() {
  if (TableCount(kCueTableOffset) == 0) return false;
  if (PrintCueHeader()) return true;
  if (EachRecord(kCueTableOffset, [](u32 cue) {
        ReportLine line;
        if (PrintCueLine(line, cue, 0)) return true;
        const u16 number = RecordKey(cue);
        const LevelListRef parts = CuePartTableOf(cue);
        // Requiring a whole record to fit keeps a truncated tail of the table from being read as a
        // part.
        for (u32 at = 0; at + kCuePartSize <= parts.bytes; at += kCuePartSize) {
          const u16 partNumber = Load16(parts.offset + at);
          if (partNumber == kListEnd) break;
          // Part 0 gets no line of its own, because PrintCueLine already shows its marks on the
          // cue's line.
          if (partNumber == 0) continue;
          // The part's line is written from the part looked up again: a line may move blocks.
          const u32 part = FindCuePart(number, partNumber);
          if (part != 0 && PrintCueLine(line, 0, part)) return true;
        }
        return false;
      })) {
    return true;
  }
  return PrintDashed();
}

bool PrintGroupList() {
  if (TableCount(kGroupTableOffset) == 0) return false;
  if (PrintGroupHeader()) return true;
  if (EachRecord(kGroupTableOffset, [](u32 group) {
        ReportLine line;
        return PrintGroupLine(line, group);
      })) {
    return true;
  }
  return PrintDashed();
}

bool PrintEffectList() {
  if (TableCount(kEffectTableOffset) == 0) return false;
  // Heading, lines and dashed line can each end the print; a true result from one of them skips
  // those after it.
  if (PrintEffectHeading()) return true;
  if (EachRecord(kEffectTableOffset, [](u32 effect) { return PrintEffectLine(effect); })) {
    return true;
  }
  return PrintDashed();
}

bool PrintPageList() {
  if (TableCount(kPageTableOffset) == 0) return false;
  if (PrintFixed("Page Text\n")) return true;
  if (EachRecord(kPageTableOffset, [](u32 page) { return PrintPageLine(page); })) return true;
  return PrintDashed();
}

// Prints number, text and then the step names from column 19, under the Keys heading, with one
// blank between names.
bool PrintMacroList() {
  if (TableCount(kMacroTableOffset) == 0) return false;
  if (PrintFixed("Macro Text         Keys\n")) return true;
  if (EachRecord(kMacroTableOffset, [](u32 macro) {
        ReportLine line;
        PutMacroLine(line, macro);
        const LevelListRef steps = ListOfHandle(Load32(macro + kMacroStepsField));
        u32 column = kMacroKeysColumn;
        for (u32 at = 0; at + kMacroStepSize <= steps.bytes; at += kMacroStepSize) {
          // The end mark closes the steps even when the block is longer; the loop condition covers
          // a list that has no mark.
          if (Load16(steps.offset + at) == kMacroStepsEnd) break;
          char name[kMacroStepNameSize + 1];
          const u32 length = MacroStepWord(steps.offset + at, name);
          // A name is written only when it ends before the list's end column.
          if (column + length > kMacroKeysEnd) break;
          line.Put(column, name, length);
          column += length + 1;
        }
        return line.Emit();
      })) {
    return true;
  }
  return PrintDashed();
}

// Returns true only when printing was stopped. An item that matches no case and is not below
// kPrintShapes prints nothing and returns false.
bool PrintObjectList(u8 item) {
  switch (item) {
    case kPrintShapes:
      return PrintShapeList();
    case kPrintCues:
      return PrintCueList();
    case kPrintGroups:
      return PrintGroupList();
    case kPrintEffects:
      return PrintEffectList();
    case kPrintPages:
      return PrintPageList();
    case kPrintMacros:
      return PrintMacroList();
    default:
      return item < kPrintShapes && PrintPaletteList(item);
  }
}

}  // namespace

// Gives the family's id with number 0. Items from kPrintShapes upward have no entry in the family
// table and fall back to the Xtra family, which keeps the index in range.
u16 PaletteIdOfItem(u8 item) {
  return MakePaletteId(item < kPrintShapes ? kFamilyOfItem[item] : u8{kPaletteFamilyXtra}, 0);
}

bool PrintPaletteHeading(u16 id) {
  char text[24];
  // Padding the family name to 6 characters puts the Text heading at column 6, where
  // PrintPaletteLine writes the text.
  FormatConsole(text, sizeof text, "%-6sText\n", PaletteFamilyName(id & kPaletteFamilyMask));
  return PrintFixed(text);
}

bool PrintPaletteLine(u32 palette) {
  ReportLine line;
  // The record key is the complete palette id including its family, so the number has to be
  // extracted before it is printed.
  line.PutTenths(0, PaletteNumber(RecordKey(palette)));
  line.PutStored(6, palette + kPaletteTextField, kPaletteTextSize);
  return line.Emit();
}

// The spacing of this string has to match the columns in PrintCueLine: TI stands at 7, Tm at 32,
// Text at 45, Command at 66 and the marks from 85. The closing \x1D is the shape glyph, character
// 29.
bool PrintCueHeader() {
  return PrintFixed(
      "Cue    TI   TO   TW   Ti   To   Tm Jump   Lp Text                 Command        TC  cf"
      "\x1D\n");
}

// Writes either a cue or one of its parts. A nonzero part takes precedence and cue is then not
// read, so the caller passes 0 for it. The caller's line is filled and emitted here, which lets
// PrintCueList use one line for a cue and all its parts.
bool PrintCueLine(ReportLine& line, u32 cue, u32 part) {
  if (part != 0) {
    line.Printf(0, " +P%u", static_cast<u32>(Load16(part)));
    // A part has a single time and a single delay; they go under the cue's TI and Ti columns.
    line.PutTime(7, Load16(part + kCuePartTimeField));
    line.PutTime(22, Load16(part + kCuePartDelayField));
    PutMarks(line, 85, part + kCuePartChannelListField, part + kCuePartAttributeListField,
             part + kCuePartShapeListField);
    return line.Emit();
  }
  line.PutTenths(0, RecordKey(cue));
  PutTimeOrDefault(line, 7, Load16(cue + kCueInTimeField), kDefaultInTimeOffset);
  PutTimeOrDefault(line, 12, Load16(cue + kCueOutTimeField), kDefaultOutTimeOffset);
  PutTimeOrDefault(line, 17, Load16(cue + kCueWaitField), kDefaultWaitTimeOffset);
  line.PutTime(22, Load16(cue + kCueInDelayField));
  line.PutTime(27, Load16(cue + kCueOutDelayField));
  const BlockHandle partTable = Load32(cue + kCuePartTableField);
  // A cue with a part table shows its part count, such as P3, in the Tm column in place of a
  // timing profile.
  if (partTable != 0) {
    const u32 parts = CountCueParts(partTable);
    if (parts != 0) line.Printf(32, "P%u", parts);
  } else {
    // The top bit of the timing byte is not part of the profile: 0x83 prints as T3.
    PutTiming(line, 32, Load8(cue + kCueTimingField) & 0x7F);
  }
  const u16 jump = Load16(cue + kCueJumpField);
  // A jump or loop count of 0 means none, and its column stays blank.
  if (jump != 0) line.PutTenths(35, jump);
  const u16 loops = Load16(cue + kCueLoopField);
  if (loops != 0) line.Printf(42, "%u", static_cast<u32>(loops));
  line.PutStored(45, cue + kCueTextField, kCueTextSize);

  const u16 command = Load16(cue + kCueCommandField);
  const u16 commandNumber = Load16(cue + kCueCommandNumberField);
  // The low seven bits choose the command: 0 prints none, 1 is a macro, and from 2 upward the kind
  // less 2 is the device command's index, so kind 5 asks for index 3. The time code mark is tested
  // separately and can appear with any of them.
  const u8 kind = command & 0x7F;
  if (kind == 1) {
    line.Put(66, "Ma:");
    const u32 macro = FindMacroRecord(commandNumber);
    // A macro that is missing or has no text is shown by its number, so the reference stays
    // visible in the report.
    if (macro != 0 && Load8(macro + kMacroTextField) != 0) {
      line.PutStored(69, macro + kMacroTextField, kMacroTextSize);
    } else {
      line.PutTenths(69, commandNumber);
    }
  } else if (kind >= 2) {
    char label[24] = {};
    FormatDeviceCommandLabel(label, static_cast<u8>(kind - 2), commandNumber);
    line.Put(66, label, sizeof label - 1);
  }
  if ((command & kCueTimeCodeMark) != 0) line.PutChar(82, kTimeCodeGlyph);
  if (partTable != 0) {
    const LevelListRef table = ListOfHandle(partTable);
    // With a part table the cue's marks come from part 0, which is looked for only in the first
    // record. If that record has another number, the cue's line carries no marks and the parts
    // show their own.
    if (table.bytes >= kCuePartSize && Load16(table.offset) == 0) {
      PutMarks(line, 85, table.offset + kCuePartChannelListField,
               table.offset + kCuePartAttributeListField, table.offset + kCuePartShapeListField);
    }
  } else {
    PutMarks(line, 85, cue + kCueChannelListField, cue + kCueAttributeListField,
             cue + kCueShapeListField);
  }
  PutShapeBase(line, 88, Load8(cue + kCueShapeBaseField));
  return line.Emit();
}

bool PrintGroupHeader() { return PrintFixed("Group TI   TO   TW   Tm Text         cf\x1D\n"); }

// Works like the cue's line with fewer columns, which have to match PrintGroupHeader: times from
// 6, timing at 21, text at 24 and marks from 37. Zero times again show the show's defaults.
bool PrintGroupLine(ReportLine& line, u32 group) {
  line.PutTenths(0, RecordKey(group));
  PutTimeOrDefault(line, 6, Load16(group + kGroupInTimeField), kDefaultInTimeOffset);
  PutTimeOrDefault(line, 11, Load16(group + kGroupOutTimeField), kDefaultOutTimeOffset);
  PutTimeOrDefault(line, 16, Load16(group + kGroupWaitField), kDefaultWaitTimeOffset);
  PutTiming(line, 21, Load8(group + kGroupTimingField));
  line.PutStored(24, group + kGroupTextField, kGroupTextSize);
  PutMarks(line, 37, group + kGroupChannelListField, group + kGroupAttributeListField,
           group + kGroupShapeListField);
  PutShapeBase(line, 40, Load8(group + kGroupShapeBaseField));
  return line.Emit();
}

bool PrintEffectHeading() {
  return PrintFixed(
      "Effect of      Text         TIO  StepT Dir Attributes Cue  EffecT Steps\n");
}

bool PrintEffectLine(u32 effect) {
  ReportLine line;
  const u16 mode = Load16(effect + kEffectModeField);
  line.PutTenths(0, RecordKey(effect));
  const u16 items = mode & kEffectItemKindMask;
  // Anything that is neither channels nor groups is listed as cues.
  line.Put(6, items == kEffectOnChannels ? "Channels" : (items == kEffectOnGroups ? "Groups" : "Cues"));
  line.PutStored(15, effect + kEffectTextField, kEffectTextSize);
  line.PutTime(28, Load16(effect + kEffectInOutTimeField));
  line.PutTime(33, Load16(effect + kEffectStepTimeField));
  // The two low mode bits index this table, so it needs all four entries; values 2 and 3 print
  // alike.
  static constexpr const char* kDirections[4] = {"> ", " <", "><", "><"};
  line.Put(39, kDirections[mode & 0x3]);
  line.Put(43, FormatEffectForm(mode));
  line.Put(46, FormatEffectMode(mode));
  line.PutTenths(54, Load16(effect + kEffectCueField));
  line.PutTime(59, Load16(effect + kEffectTimeField));
  line.Printf(66, "%u", static_cast<u32>(Load16(effect + kEffectStepCountField)));
  return line.Emit();
}

bool PrintPageLine(u32 page) {
  ReportLine line;
  line.PutTenths(0, RecordKey(page));
  line.PutStored(5, page + kPageTextField, kPageTextSize);
  return line.Emit();
}

// Leaves the line unemitted, so that PrintMacroList can add the step names before it goes out.
void PutMacroLine(ReportLine& line, u32 macro) {
  line.PutTenths(0, RecordKey(macro));
  line.PutStored(6, macro + kMacroTextField, kMacroTextSize);
}

// Copies a step's name up to the first space or zero byte and returns its length without the
// terminator. Clearing the buffer first leaves the name terminated even at full length. A mouse
// step carries a fixed word instead, so kMacroStepNameSize must not drop below its 7 characters.
u32 MacroStepWord(u32 step, char (&name)[kMacroStepNameSize + 1]) {
  const u16 code = Load16(step);
  std::memset(name, 0, sizeof name);
  if (code == kMouseStep) {
    std::memcpy(name, "*mouse*", 7);
    return 7;
  }
  u32 length = 0;
  while (length < kMacroStepNameSize) {
    const char c = static_cast<char>(Load8(step + kMacroStepNameField + length));
    if (c == ' ' || c == '\0') break;
    name[length++] = c;
  }
  return length;
}

// The list and the data of an item are switched on by separate flags, and the list comes first. If
// the list is stopped, the data is not started; an item out of range prints nothing.
bool PrintObjectItem(u8 item) {
  if (item >= kPrintObjectItemCount) return false;
  if (PrintListFlag(item) && PrintObjectList(item)) return true;
  return PrintDataFlag(item) && PrintObjectData(item);
}

}  // namespace zn
