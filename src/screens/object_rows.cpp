/*
 * Turns stored records into rows of characters: a row routine takes a record's offset in the
 * arena, loads its fields and writes each at a fixed column through small helpers for numbers,
 * times, texts and marks. A header string has to keep its words above the columns its row routine
 * uses. PutRowText cuts widths to the row, and Grey changes attributes only, so it can follow the
 * text it dims. Many empty fields are left unwritten, which relies on a row blanked beforehand.
 */
#include "screens/object_rows.h"

#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "library/library_services.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr u8 kGlyphLeftRight = 0x1D;
constexpr u8 kGlyphTimeCode = 0x0E;
// The step marks: a key going down (press only) and coming up (release only).
constexpr u8 kGlyphPressOnly = 0x1F;
constexpr u8 kGlyphReleaseOnly = 0x1E;
// 0xFFFE has its top bits set, so FormatMacroStep compares the whole code before it tests single
// flags.
constexpr u16 kMouseStep = 0xFFFE;

void Put(u32 row, u32 column, const char* text, u32 width) { PutRowText(row, column, text, width); }

// A stored text field (which need not end in NUL), shown when its first character is set.
void PutStoredText(u32 row, u32 column, u32 field, u32 size) {
  // One character more than the longest text and zero-filled, so the copy ends in NUL even when
  // the stored field is full.
  char text[kCueTextSize + 1] = {};
  if (size > kCueTextSize) size = kCueTextSize;
  for (u32 i = 0; i < size; ++i) text[i] = static_cast<char>(Load8(field + i));
  if (text[0] == 0) return;
  PutTextFieldN(kScreen, TextCell(row, column), text, size, size);
}

void PutNumber(u32 row, u32 column, u16 tenths, u32 width) {
  char text[kFieldTextSize];
  FormatTenths(text, sizeof text, tenths, false);
  Put(row, column, text, width);
}

void PutTime(u32 row, u32 column, u16 tenths, u32 width) {
  char text[kFieldTextSize] = {};
  FormatTime(text, sizeof text, tenths, false);
  Put(row, column, text, width);
}

// Stops at the row's end, because cells are numbered on from one row to the next. The high four
// bits, the background, stay: 0x2F becomes 0x27.
void Grey(u32 row, u32 column, u32 width) {
  for (u32 c = column; c < column + width && c < kTextColumns; ++c) {
    const u32 cell = TextCell(row, c);
    SetTextAttr(kScreen, cell, static_cast<u8>((GetTextAttr(kScreen, cell) & 0xF0) | 0x07));
  }
}

// A time that falls back to a show default when 0: the default is drawn grey.
void PutTimeOrDefault(u32 row, u32 column, u16 tenths, u32 defaultOffset) {
  if (tenths != 0) return PutTime(row, column, tenths, 3);
  PutTime(row, column, Load16(defaultOffset), 3);
  Grey(row, column, 3);
}

// "T%u" of a timing profile, or of the show's default profile drawn grey.
void PutTiming(u32 row, u32 column, u8 profile) {
  char text[kFieldTextSize];
  const bool byDefault = profile == 0;
  // Only the last digit of the default is shown, so default 12 appears as T2.
  FormatConsole(text, sizeof text, "T%u",
                byDefault ? static_cast<u32>(Load16(kDefaultTimingOffset) % 10u) : profile);
  Put(row, column, text, 2);
  if (byDefault) Grey(row, column, 2);
}

void PutChar(u32 row, u32 column, u8 c) {
  if (column < kTextColumns) SetTextChar(kScreen, TextCell(row, column), c);
}

// At least 2 bytes must be there before the first word is read; a list that starts with 0xFFFF
// counts as empty.
bool HasLevels(BlockHandle list) {
  const LevelListRef ref = ListOfHandle(list);
  return ref.bytes >= 2 && Load16(ref.offset) != 0xFFFF;
}

// 'c', 'f' and the shape arrow from an object's channel list, attribute list and shapes.
void PutMarks(u32 row, u32 column, u32 channelsField, u32 attributesField, u32 shapesField) {
  if (HasLevels(Load32(channelsField))) PutChar(row, column, 'c');
  if (HasLevels(Load32(attributesField))) PutChar(row, column + 1, 'f');
  if (ShapeListBytes(Load32(shapesField)) != 0) PutChar(row, column + 2, kGlyphLeftRight);
}

// '~' free or '-' fixed; 0 takes the show's shape base, drawn grey.
void PutShapeBase(u32 row, u32 column, u8 base) {
  // Any value other than 1 and 2 falls through to the show's base, 0 among them.
  if (base == 1 || base == 2) return PutChar(row, column, base == 1 ? '~' : '-');
  PutChar(row, column, ShapeBase() != 0 ? '~' : '-');
  Grey(row, column, 1);
}

struct FamilyName {
  u16 base;
  const char* name;
  const char* header;
};
constexpr FamilyName kFamilyNames[] = {
    {0x4000, "POS", "POS "}, {0x7000, "DIM", "DIM "},  {0x2000, "COL", "COL "},
    {0x1000, "GOB", "GOB "}, {0x6000, "BEAM", "BEAM"}, {0x5000, "XTRA", "XTRA"},
};
const FamilyName& FamilyOf(u16 base) {
  for (const FamilyName& f : kFamilyNames) {
    if (f.base == (base & kPaletteFamilyMask)) return f;
  }
  // XTRA sits at index 5 and serves as the fallback, so reordering the table means changing this
  // index.
  return kFamilyNames[5];
}

void PutHeader(u32 row, const char* text) { PutText(kScreen, TextCell(row, 0), text); }

}  // namespace

// Nothing is written for a column past the row. A width of 5 starting 3 cells before the end is
// cut to 3.
void PutRowText(u32 row, u32 column, const char* text, u32 width) {
  if (column >= kTextColumns) return;
  if (column + width > kTextColumns) width = kTextColumns - column;
  PutTextField(kScreen, TextCell(row, column), text, width);
}

const char* PaletteFamilyName(u16 familyBase) { return FamilyOf(familyBase).name; }

// The padded four-letter header plus two blanks puts Text at column 6, where DrawPaletteRow writes
// it.
void DrawPaletteHeader(u32 row, u16 familyBase) {
  char text[kFieldTextSize];
  FormatConsole(text, sizeof text, "%s  Text", FamilyOf(familyBase).header);
  PutHeader(row, text);
}

void DrawPaletteRow(u32 row, u32 palette) {
  PutNumber(row, 0, PaletteNumber(RecordKey(palette)), 6);
  PutStoredText(row, 6, palette + kPaletteTextField, 12);
}

void DrawCueHeader(u32 row) {
  PutHeader(row,
            "Cue  T\x02  T\x01  T\x04  T\x09  T\x08  Tm Jump Lp Text                 Command  "
            "      TC  cf\x1D");
}

// A zero jump, loop count or command leaves its cells alone, as does a part table that counts no
// parts.
void DrawCueRow(u32 row, u32 cue, bool partsFlag) {
  PutNumber(row, 0, RecordKey(cue), 5);
  PutTimeOrDefault(row, 5, Load16(cue + kCueInTimeField), kDefaultInTimeOffset);
  PutTimeOrDefault(row, 9, Load16(cue + kCueOutTimeField), kDefaultOutTimeOffset);
  PutTimeOrDefault(row, 13, Load16(cue + kCueWaitField), kDefaultWaitTimeOffset);
  PutTime(row, 17, Load16(cue + kCueInDelayField), 4);
  PutTime(row, 21, Load16(cue + kCueOutDelayField), 4);

  const BlockHandle partTable = Load32(cue + kCuePartTableField);
  const u8 timing = Load8(cue + kCueTimingField);
  char text[24];
  if (partTable != 0) {
    const u32 parts = CountCueParts(partTable);
    if (parts != 0) {
      FormatConsole(text, sizeof text, "P%u", parts);
      Put(row, 25, text, 3);
    }
  } else {
    // Bit 7 is not part of the profile number; a remaining 0 selects the default profile.
    PutTiming(row, 25, timing & 0x7F);
  }
  const u16 jump = Load16(cue + kCueJumpField);
  if (jump != 0) PutNumber(row, 28, jump, 5);
  const u16 loops = Load16(cue + kCueLoopField);
  if (loops != 0) {
    FormatConsole(text, sizeof text, "%u", loops);
    Put(row, 33, text, 3);
  }
  PutStoredText(row, 36, cue + kCueTextField, kCueTextSize);

  const u16 command = Load16(cue + kCueCommandField);
  const u16 commandNumber = Load16(cue + kCueCommandNumberField);
  // The low 7 bits select the command: 0 none, 1 a macro, 2 and up a device command numbered from
  // 0. The time code mark is tested on the full word.
  const u8 kind = command & 0x7F;
  if (kind == 1) {
    Put(row, 57, "Ma:", 3);
    const u32 macro = FindMacroRecord(commandNumber);
    // A macro that is missing or has no text is shown by its number instead.
    if (macro != 0 && Load8(macro + kMacroTextField) != 0) {
      PutStoredText(row, 60, macro + kMacroTextField, kMacroTextSize);
    } else {
      PutNumber(row, 60, commandNumber, 12);
    }
  } else if (kind >= 2) {
    char label[24] = {};
    FormatDeviceCommandName(label, static_cast<u8>(kind - 2), commandNumber);
    Put(row, 57, label, 16);
  }
  if ((command & kCueTimeCodeMark) != 0) PutChar(row, 73, kGlyphTimeCode);

  if (partsFlag && partTable != 0) {
    const LevelListRef table = ListOfHandle(partTable);
    // The table must hold one full entry before its part number and list fields are read.
    if (table.bytes >= kCuePartSize && Load16(table.offset) == 0) {
      const u32 first = table.offset;
      PutMarks(row, 76, first + kCuePartChannelListField, first + kCuePartAttributeListField,
               first + kCuePartShapeListField);
    }
    // The shape base belongs to the cue, not to part 0, so it is drawn even when no part 0 was
    // found.
    PutShapeBase(row, 79, Load8(cue + kCueShapeBaseField));
  } else {
    DrawCueMarks(row, 76, cue);
  }
}

void DrawCuePartRow(u32 row, u32 part) {
  char text[kFieldTextSize];
  FormatConsole(text, sizeof text, " +P%u", static_cast<u32>(Load16(part)));
  Put(row, 0, text, 5);
  PutTime(row, 5, Load16(part + kCuePartTimeField), 4);
  // Cells 9 to 15 are the out time and wait of a cue row; a part row writes no text there and only
  // greys them.
  Grey(row, 9, 7);
  PutTime(row, 17, Load16(part + kCuePartDelayField), 4);
  PutMarks(row, 76, part + kCuePartChannelListField, part + kCuePartAttributeListField,
           part + kCuePartShapeListField);
}

void DrawGroupHeader(u32 row) { PutHeader(row, "Group T\x02  T\x01  T\x04  Tm Text         cf\x1D"); }

void DrawGroupRow(u32 row, u32 group) {
  PutNumber(row, 0, RecordKey(group), 6);
  PutTimeOrDefault(row, 6, Load16(group + kGroupInTimeField), kDefaultInTimeOffset);
  PutTimeOrDefault(row, 10, Load16(group + kGroupOutTimeField), kDefaultOutTimeOffset);
  PutTimeOrDefault(row, 14, Load16(group + kGroupWaitField), kDefaultWaitTimeOffset);
  // Unlike a cue's, the group's timing byte is used whole, with no bit masked off.
  PutTiming(row, 18, Load8(group + kGroupTimingField));
  PutStoredText(row, 21, group + kGroupTextField, kGroupTextSize);
  DrawGroupMarks(row, 34, group);
}

void DrawShapeHeader(u32 row) {
  PutHeader(row, "Shp Text          Palette      Type   Effect Size Rate  Game1 Game2 Game3 Game4");
}

void DrawShapeRow(u32 row, u32 shape) {
  PutNumber(row, 0, RecordKey(shape), 3);
  PutStoredText(row, 4, shape + kShapeTextField, kShapeTextSize);
}

void DrawEffectHeader(u32 row) {
  PutHeader(row, "Effect of      Text         T\x03  StepT Dir Attributes Cue  EffecT Steps");
}

// Bits 2 to 6 give the form, compared as one value: mode 0x0209 leaves 8, the third form.
// Combinations not listed, such as 12, take the last one.
const char* FormatEffectForm(u16 mode) {
  switch (mode & 0x7C) {
    case 0:
      return "_|";
    case 4:
      return "XF";
    case 8:
      return "/|";
    case 16:
      return "|\\";
    case 64:
      return "XX";
    default:
      return "/\\";
  }
}

// Bits 9 to 12 give the mode: 0x0209 leaves 0x200, INVERT. CHAOS is padded so that every name
// fills six cells.
const char* FormatEffectMode(u16 mode) {
  switch (mode & 0x1E00) {
    case 0:
      return "NORMAL";
    case 0x200:
      return "INVERT";
    case 0x400:
      return "BUILD+";
    case 0x600:
      return "BUILD-";
    case 0xC00:
      return "RANDOM";
    case 0xE00:
      return "CHAOS ";
    default:
      return "SHADOW";
  }
}

// One mode word feeds four fields: the item kind, the direction from bits 0 and 1, the form and
// the fade mode. The caller supplies the columns, while the widths are fixed here.
void DrawEffectFields(u32 row, u32 effect, const EffectRowColumns& at) {
  const u16 mode = Load16(effect + kEffectModeField);
  const u16 items = mode & kEffectItemKindMask;
  Put(row, at.items, items == kEffectOnChannels ? "Channels" : (items == kEffectOnGroups ? "Groups" : "Cues"),
      9);
  PutStoredText(row, at.text, effect + kEffectTextField, kEffectTextSize);
  PutTime(row, at.inOut, Load16(effect + kEffectInOutTimeField), 4);
  PutTime(row, at.step, Load16(effect + kEffectStepTimeField), 6);
  // Directions 2 and 3 look the same; the table still has an entry for each two-bit value, so the
  // index stays inside it.
  static constexpr const char* kDirections[4] = {"> ", " <", "><", "><"};
  Put(row, at.direction, kDirections[mode & 0x3], 2);
  Put(row, at.form, FormatEffectForm(mode), 2);
  Put(row, at.mode, FormatEffectMode(mode), 6);
  const u16 cue = Load16(effect + kEffectCueField);
  if (cue != 0) PutNumber(row, at.cue, cue, 5);
  PutTime(row, at.time, Load16(effect + kEffectTimeField), 7);
}

void DrawEffectRow(u32 row, u32 effect) {
  static constexpr EffectRowColumns kColumns = {6, 15, 28, 32, 38, 42, 45, 53, 58};
  PutNumber(row, 0, RecordKey(effect), 6);
  DrawEffectFields(row, effect, kColumns);
  char text[kFieldTextSize];
  FormatConsole(text, sizeof text, "%u", static_cast<u32>(Load16(effect + kEffectStepCountField)));
  Put(row, 65, text, 5);
}

void DrawTimeOrDefault(u32 row, u32 column, u16 tenths, u32 defaultOffset) {
  PutTimeOrDefault(row, column, tenths, defaultOffset);
}

void DrawObjectText(u32 row, u32 column, u32 field, u32 size) { PutStoredText(row, column, field, size); }

void DrawCueMarks(u32 row, u32 column, u32 cue) {
  PutMarks(row, column, cue + kCueChannelListField, cue + kCueAttributeListField,
           cue + kCueShapeListField);
  PutShapeBase(row, column + 3, Load8(cue + kCueShapeBaseField));
}

void DrawGroupMarks(u32 row, u32 column, u32 group) {
  PutMarks(row, column, group + kGroupChannelListField, group + kGroupAttributeListField,
           group + kGroupShapeListField);
  PutShapeBase(row, column + 3, Load8(group + kGroupShapeBaseField));
}

void DrawPageHeader(u32 row) { PutHeader(row, "Page Text"); }

void DrawPageRow(u32 row, u32 page) {
  PutNumber(row, 0, RecordKey(page), 5);
  PutStoredText(row, 5, page + kPageTextField, kPageTextSize);
}

// The buffer needs room for a full name, one mark and the NUL, that is kMacroStepNameSize + 2
// characters; no size is checked here.
u32 FormatMacroStep(u32 step, char* word) {
  const u16 code = Load16(step);
  u32 length = 0;
  if (code == kMouseStep) {
    for (const char* m = "*mouse*"; *m != 0; ++m) word[length++] = *m;
    word[length] = 0;
    return length;
  }
  for (u32 i = 0; i < kMacroStepNameSize; ++i) {
    const char c = static_cast<char>(Load8(step + kMacroStepNameField + i));
    if (c == ' ' || c == 0) break;
    word[length++] = c;
  }
  // A step with both bits set is marked as press only, since that bit is tested first.
  if ((code & kMacroPressOnly) != 0) {
    word[length++] = static_cast<char>(kGlyphPressOnly);
  } else if ((code & kMacroReleaseOnly) != 0) {
    word[length++] = static_cast<char>(kGlyphReleaseOnly);
  }
  word[length] = 0;
  return length;
}

void DrawMacroHeader(u32 row, bool keys) {
  PutHeader(row, keys ? "Macro Text         Keys" : "Macro Text");
}

void DrawMacroRow(u32 row, u32 macro, bool keys) {
  PutNumber(row, 0, RecordKey(macro), 6);
  PutStoredText(row, 6, macro + kMacroTextField, kMacroTextSize);
  if (!keys) return;
  const LevelListRef steps = ListOfHandle(Load32(macro + kMacroStepsField));
  // Column 19 is where DrawMacroHeader puts Keys.
  u32 column = 19;
  // Two readable bytes are enough to look for the end code or a mouse step; a key step must fit
  // whole, as its name is read too.
  for (u32 at = 0; at + 2 <= steps.bytes && column < kTextColumns; at += kMacroStepSize) {
    const u32 step = steps.offset + at;
    const u16 code = Load16(step);
    if (code == kMacroStepsEnd) break;
    if (code != kMouseStep && at + kMacroStepSize > steps.bytes) break;
    char word[kMacroStepWordSize] = {};
    const u32 length = FormatMacroStep(step, word);
    // A word is written only when it ends before the row's last cell.
    if (column + length > kTextColumns) break;
    Put(row, column, word, length);
    // One blank separates words: a 4-letter word at column 19 puts the next at 24.
    column += length + 1;
  }
}

}  // namespace zn
