// The show report's expanded levels: the channel block and the fixture tables of one
// LevelImage, in the plain, palette and family layouts.
#include <cstring>

#include "core/arena.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/level_lists.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "storage/report_writer.h"

namespace zn {

namespace {

// Channel cells sit 5 columns apart, 20 to a line, so a pair of number and level lines spans 100
// columns. The seventh cell, for instance, starts at column 30: the palette letter goes to 30, the
// channel number and the level start at 31, and the shape mark goes to 33.
constexpr u32 kChannelCellWidth = 5;
constexpr u32 kChannelCellsPerLine = 20;
constexpr char kShapeMark = 29;
constexpr u32 kTypeSlots = 24;
constexpr u8 kFamilyColumns = 6;
// The palette layout's columns by family, in the order POS, DIM, COL, GOB, BEAM, XTRA.
constexpr u8 kFamilyGroups[kFamilyColumns] = {kOrderPos, kOrderDim,  kOrderCol,
                                              kOrderGob, kOrderBeam, kOrderXtra};
// Must keep the order of kFamilyGroups, because the header places heading k and the rows place
// palette cell k at the same column, 6 + 11 * k.
constexpr const char* kFamilyHeads[kFamilyColumns] = {"Pos", "Dim", "Col", "Gob", "Beam", "Xtra"};

// An image holds the channel cells first and then blocks of kFixtureAttributes cells. The index
// taken by these helpers runs over both, so callers add ChannelCount() before they address a
// fixture or type slot.
u32 Cells(u32 image) { return image + kImageCellsField; }
u16 CellFlags(u32 image, u32 index) { return Load16(CellAt(Cells(image), index) + kCellFlagsField); }
u16 CellValue(u32 image, u32 index) { return Load16(CellAt(Cells(image), index) + kCellValueField); }
bool CellSet(u32 image, u32 index) { return (CellFlags(image, index) & kCellSetMask) != 0; }
bool Touched(u32 image, u32 index) { return Load8(image + kImageTouchMapField + index) != 0; }

char FamilyLetter(u16 id) {
  switch ((id & kPaletteFamilyMask) >> kPaletteFamilyShift) {
    case kPaletteFamilyPos:
      return 'p';
    case kPaletteFamilyDim:
      return 'd';
    case kPaletteFamilyCol:
      return 'c';
    case kPaletteFamilyGob:
      return 'g';
    case kPaletteFamilyBeam:
      return 'b';
    default:
      return 'x';
  }
}

// The parameter at an order position of a slot; 0 for a position that names none.
u32 ParameterAt(u8 slot, u32 position) {
  if (position >= kOrderPositions) return 0;
  const u8 entry = OrderEntry(slot, static_cast<u8>(position));
  // An entry at or past the type's parameter count is handled like an empty one, so callers see 0
  // and pass over the position.
  if (entry >= kOrderEmpty || entry >= TypeByte(FixtureSlotOffset(slot) + kTypeParameterCount)) {
    return 0;
  }
  return FixtureParameterAt(slot, entry);
}

// The remainder keeps the attribute inside one block of kFixtureAttributes cells, so adding it to
// a fixture's first cell cannot reach the next fixture's cells.
u32 ParameterAttribute(u32 parameter) {
  return TypeByte(parameter + kParamAttribute) % kFixtureAttributes;
}

// A family's order positions: from its start (POS from position 3) up to, not including,
// the start of its kinds.
struct PositionRange {
  u32 first;
  u32 end;
};
// posStart replaces the start for the POS group alone; other groups ignore it. The family tables
// pass 3, because positions 0 to 2 already have their own fixed columns.
PositionRange FamilyPositions(u8 slot, u8 group, u32 posStart) {
  u32 first = GroupOrderStart(slot, group);
  if (group == kOrderPos) first = posStart;
  u32 end = KindOrderStart(slot, group);
  if (end > kOrderPositions) end = kOrderPositions;
  // An end below the start is raised to the start, which gives an empty range that the callers'
  // loops simply pass through.
  return {first, end < first ? first : end};
}

// A name of the fixture type cache, `size` characters at most.
void PutTypeText(ReportLine& line, u32 column, u32 at, u32 size) {
  char text[kParamNameSize + 1] = {};
  for (u32 i = 0; i < size && i < kParamNameSize; ++i) text[i] = static_cast<char>(TypeByte(at + i));
  line.Put(column, text, size);
}

void PutName(ReportLine& line, u32 column, u32 parameter) {
  if (parameter != 0) PutTypeText(line, column, parameter + kParamName, kParamNameSize);
}

void PutTypeName(ReportLine& line, u8 slot) {
  PutTypeText(line, 0, FixtureSlotOffset(slot) + kTypeName, kTypeNameSize - 1);
}

// The four characters of one attribute: palette letter, level, step name or "%", and the
// shape mark. `cells` is the first cell of the fixture (or type slot); `attributeIndex` the
// index a palette's level is asked for.
void PutValueCell(ReportLine& line, u32 column, u32 image, u32 cells, u32 attributeIndex,
                  u32 parameter, bool firstPosition) {
  const u32 attribute = ParameterAttribute(parameter);
  const u32 index = cells + attribute;
  // An unset cell leaves its columns blank even when it is touched. The channel block differs
  // here: it also shows channels that are only touched.
  if (!CellSet(image, index)) return;
  u16 value = CellValue(image, index);
  if ((CellFlags(image, index) & kCellPaletteRef) != 0) {
    line.PutChar(column, FamilyLetter(value));
    // The palette id is replaced by the level it gives for this attribute, so both the level and
    // the step name below come from the resolved value. attributeIndex counts from the first
    // fixture or slot and leaves out the channels that `cells` includes.
    value = PaletteAttributeLevel(value, attributeIndex + attribute);
  }
  // Only the high byte is printed: 0x7F80 gives level 127.
  const u8 level = static_cast<u8>(value >> 8);
  if (firstPosition) {
    line.PutLevelOrBlank(column + 1, level);
  } else {
    line.PutLevel(column + 1, level);
  }
  // A parameter with fewer than two steps has no step to name, so it gets the percent sign.
  if (TypeWord(parameter + kParamStepCount) < 2) {
    line.PutChar(column + 3, '%');
  } else {
    char step[7];
    StepNameOfValue(step, parameter, value);
    line.Put(column + 3, step, 6);
  }
  // Placed last because it shares column + 3 with the percent sign or the start of the step name.
  if (Touched(image, index)) line.PutChar(column + 3, kShapeMark);
}

// The palette cell of one family column: the number / 10 and 8 characters of the text of
// the palette the family's first referring parameter holds.
void PutPaletteCell(ReportLine& line, u32 column, u32 image, u32 cells, u8 slot, u8 group) {
  // Passing the group's own start leaves the range unshifted, so for POS the search also covers
  // positions that the family tables treat as fixed columns.
  const PositionRange r = FamilyPositions(slot, group, GroupOrderStart(slot, group));
  for (u32 p = r.first; p < r.end; ++p) {
    const u32 parameter = ParameterAt(slot, p);
    if (parameter == 0) continue;
    const u32 index = cells + ParameterAttribute(parameter);
    if (!CellSet(image, index) || (CellFlags(image, index) & kCellPaletteRef) == 0) continue;
    const u16 id = CellValue(image, index);
    const u32 palette = FindPalette(kFindExact, id);
    // The search ends at the first palette reference even if that palette no longer exists; the
    // family's column then stays blank and later parameters are not tried.
    if (palette == 0) return;
    // The division drops the last digit: number 125 prints as 12 and number 50 as 05.
    line.Printf(column, "%02u", static_cast<u32>(PaletteNumber(id) / 10));
    line.PutStored(column + 2, palette + kPaletteTextField, 8);
    return;
  }
}

enum class Layout : u8 { kPlain, kPalette, kFamily };

// Names stand one column right of the cells that PrintFixtureRow writes, above the level and not
// above the palette letter. A change to a column here needs the same change there. A true result
// makes each caller stop and pass it up.
bool PrintFixtureHeader(u8 slot, Layout layout, u8 group) {
  ReportLine line(kPrintFixtureWidth);
  PutTypeName(line, slot);
  const u32 fixedColumns[3] = {layout == Layout::kPalette ? 72u : 6u,
                               layout == Layout::kPalette ? 82u : 16u,
                               layout == Layout::kPalette ? 87u : 21u};
  if (layout == Layout::kPalette) {
    for (u8 k = 0; k < kFamilyColumns; ++k) line.Put(6 + 11 * k, kFamilyHeads[k]);
  }
  for (u32 p = 0; p < 3; ++p) PutName(line, fixedColumns[p], ParameterAt(slot, p));
  if (layout == Layout::kFamily) {
    const PositionRange r = FamilyPositions(slot, group, 3);
    u32 column = 27;
    for (u32 p = r.first; p < r.end; ++p) {
      const u32 parameter = ParameterAt(slot, p);
      if (parameter == 0) continue;
      PutName(line, column, parameter);
      // The column moves on only for positions that name a parameter, so the family layout closes
      // gaps. PrintFixtureRow has to skip the same positions to stay under these names.
      column += 10;
    }
  } else {
    for (u32 p = 3; p < kOrderPositions; ++p) {
      // Here the column follows from the position, so an unused position leaves a gap. Position 3
      // lands at 27 in the plain layout and at 92 in the palette layout.
      PutName(line, layout == Layout::kPalette ? 62 + 10 * p : 10 * p - 3, ParameterAt(slot, p));
    }
  }
  return line.Emit();
}

// One row: `cells` the first cell of the fixture or slot, `fixture` its number from 1 (0:
// a per-type row), `paletteBase` the attribute index a palette level is asked for.
bool PrintFixtureRow(u32 image, u32 cells, u32 paletteBase, u8 slot, u32 fixture, Layout layout,
                     u8 group) {
  ReportLine line(kPrintFixtureWidth);
  if (fixture != 0) line.Printf(2, "%u", fixture);
  const bool palette = layout == Layout::kPalette;
  if (palette) {
    for (u8 k = 0; k < kFamilyColumns; ++k) {
      // Each palette cell is 10 characters wide with one blank after it. The sixth starts at 61
      // and ends at 70, just before the first fixed value column at 71.
      PutPaletteCell(line, 6 + 11 * k, image, cells, slot, kFamilyGroups[k]);
    }
  }
  const u32 fixedColumns[3] = {palette ? 71u : 5u, palette ? 81u : 15u, palette ? 86u : 20u};
  for (u32 p = 0; p < 3; ++p) {
    if (const u32 parameter = ParameterAt(slot, p); parameter != 0) {
      PutValueCell(line, fixedColumns[p], image, cells, paletteBase, parameter, p == 0);
    }
  }
  if (layout == Layout::kFamily) {
    const PositionRange r = FamilyPositions(slot, group, 3);
    u32 column = 26;
    for (u32 p = r.first; p < r.end; ++p) {
      const u32 parameter = ParameterAt(slot, p);
      if (parameter == 0) continue;
      PutValueCell(line, column, image, cells, paletteBase, parameter, false);
      column += 10;
    }
  } else {
    for (u32 p = 3; p < kOrderPositions; ++p) {
      if (const u32 parameter = ParameterAt(slot, p); parameter != 0) {
        PutValueCell(line, palette ? 61 + 10 * p : 10 * p - 4, image, cells, paletteBase,
                     parameter, false);
      }
    }
  }
  return line.Emit();
}

// Whether any position of the type (group 0), or of the family, has a set cell.
bool FixtureHasData(u32 image, u32 cells, u8 slot, u8 group) {
  // Starting POS at 1 counts the two fixed positions after the first one, but data in position 0
  // alone does not bring up a family table.
  const PositionRange r =
      group == 0 ? PositionRange{0, kOrderPositions} : FamilyPositions(slot, group, 1);
  for (u32 p = r.first; p < r.end; ++p) {
    const u32 parameter = ParameterAt(slot, p);
    if (parameter != 0 && CellSet(image, cells + ParameterAttribute(parameter))) return true;
  }
  return false;
}

bool PrintTablesByFixture(u32 image, Layout layout) {
  const u32 channels = ChannelCount();
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  const u8 group = layout == Layout::kFamily ? kOrderPos : 0;
  u32 f = 0;
  while (f < fixtures && f < kFixtureCount) {
    const u8 slot = FixtureSlotOf(f);
    if (slot == kNoFixtureType || !FixtureSlotUsed(slot)) {
      ++f;
      continue;
    }
    // A run: the consecutive fixtures of one type (a fixture without a type ends it).
    u32 end = f + 1;
    while (end < fixtures && end < kFixtureCount && FixtureSlotOf(end) == slot) ++end;
    bool any = false;
    // One fixture with data is enough to print the whole run, so fixtures without set cells still
    // get a numbered row. A type that returns after another one forms a new run with its own
    // header.
    for (u32 k = f; k < end && !any; ++k) {
      any = FixtureHasData(image, channels + k * kFixtureAttributes, slot, group);
    }
    if (any) {
      if (PrintFixtureHeader(slot, layout, group)) return true;
      for (u32 k = f; k < end; ++k) {
        // The cell index includes the channels while the palette index does not. The fixture
        // number is printed from 1, so k = 0 shows as 1.
        if (PrintFixtureRow(image, channels + k * kFixtureAttributes, k * kFixtureAttributes, slot,
                            k + 1, layout, group)) {
          return true;
        }
      }
    }
    f = end;
  }
  return false;
}

}  // namespace

// Collects shown channels into two parallel lines, numbers above levels, and emits them as a pair
// whenever 20 cells are filled. Channels that are neither set nor touched take no cell, so
// neighbouring cells need not be consecutive channels. The fixture tables follow unless printing
// was stopped.
bool PrintChannelBlock(u32 image, bool paletteLayout) {
  const u32 channels = ChannelCount();
  ReportLine numbers;
  ReportLine levels;
  u32 cell = 0;
  bool headed = false;
  for (u32 c = 0; c < channels; ++c) {
    const bool set = CellSet(image, c);
    const bool touched = Touched(image, c);
    if (!set && !touched) continue;
    const u32 column = cell * kChannelCellWidth;
    numbers.Printf(column + 1, "%u", c + 1);
    if (set) {
      u16 value = CellValue(image, c);
      const u16 flags = CellFlags(image, c);
      if ((flags & kCellPaletteRef) != 0 && IsDimPalette(value)) {
        levels.PutChar(column, 'd');
        value = PaletteChannelLevel(value, c);
      }
      levels.PutLevel(column + 1, static_cast<u8>(value >> 8));
    }
    if (touched) levels.PutChar(column + 3, kShapeMark);
    if (++cell == kChannelCellsPerLine) {
      cell = 0;
      // The heading waits for the first pair of lines, so an image without channel data prints
      // none.
      if (!headed && PrintFixed("Channels\n")) return true;
      headed = true;
      if (numbers.Emit() || levels.Emit()) return true;
    }
  }
  // Prints the last, partly filled pair. With 45 shown channels two full pairs are already out and
  // 5 cells remain; with exactly 40 the counter is back at 0 and nothing is repeated.
  if (cell != 0) {
    if (!headed && PrintFixed("Channels\n")) return true;
    if (numbers.Emit() || levels.Emit()) return true;
  }
  return PrintFixtureTables(image, paletteLayout);
}

bool PrintFixtureTables(u32 image, bool paletteLayout) {
  return PrintTablesByFixture(image, paletteLayout ? Layout::kPalette : Layout::kPlain);
}

bool PrintPosPaletteTables(u32 image) {
  if (PrintTablesByFixture(image, Layout::kFamily)) return true;
  return PrintDashed();
}

// Prints a family's levels held per fixture type: each used slot with data gets a header and a
// single row without a fixture number.
bool PrintTypePaletteTables(u32 image, u8 group) {
  const u32 channels = ChannelCount();
  for (u8 slot = 0; slot < kTypeSlots; ++slot) {
    if (!FixtureSlotUsed(slot)) continue;
    // Slot blocks start right after the channels, where the by-fixture tables find fixture blocks,
    // so slot 3 begins at channels + 3 * kFixtureAttributes.
    const u32 cells = channels + slot * kFixtureAttributes;
    if (!FixtureHasData(image, cells, slot, group)) continue;
    if (PrintFixtureHeader(slot, Layout::kFamily, group) ||
        PrintFixtureRow(image, cells, slot * kFixtureAttributes, slot, 0, Layout::kFamily, group)) {
      return true;
    }
  }
  // The dashed line closes the palette even when no slot had data to print.
  return PrintDashed();
}

}  // namespace zn
