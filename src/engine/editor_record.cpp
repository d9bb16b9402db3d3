// Record content: the level image the record commands store, made from the current buffer
// in one of the record modes, and the write-back of hand-changed values into a palette.
#include <cstring>

#include "core/fixture_accessors.h"
#include "core/palettes.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_shapes.h"

namespace zn {

namespace {

inline constexpr u16 kNoPartCode = 0x0F00;
inline constexpr u16 kRecordValuedMask = 0x7C;   // 4, 8, 16, 32, 64
inline constexpr u16 kRecordSelectedMask = 0x78;  // 8, 16, 32, 64

void WriteRecordCell(u32 cells, u32 cell, u16 value, u16 flags) {
  if (cell >= kLevelImageCells) return;
  Store16(CellAt(cells, cell) + kCellValueField, value);
  Store16(CellAt(cells, cell) + kCellFlagsField, flags);
}

u32 RunRoom(u8 fixtureList) { return fixtureList ? kFixtureRunRoom : kChannelRunRoom; }

// The fixture parameters of a type slot, by their palette group and attribute number.
template <class Visit>
void ForEachTypeParameter(u8 slot, Visit visit) {
  const u32 count = TypeByte(FixtureSlotOffset(slot) + kTypeParameterCount);
  for (u32 i = 0; i < count && i < kFixtureAttributes; ++i) {
    const u32 parameter = FixtureParameterAt(slot, i);
    if (parameter == kDummyParameter) continue;
    const u8 attribute = TypeByte(parameter + kParamAttribute);
    if (attribute < kFixtureAttributes) visit(TypeByte(parameter + kParamGroup), attribute);
  }
}

// The flag rule of the palette modes: with the selected-only flag only entries selected
// or held by the operator (1, 4, 8, 16, 32) give their output level.
bool TakesPart(u32 entry, u8 selectedOnly) {
  return selectedOnly == 0 || (EntryState(CurrentBuffer(), entry) & 0x3D) != 0;
}

// Modes 0 and 1: every fixture with a selection byte, its parameters of `group` (0 all).
void FixtureParametersToImage(u32 cells, u8 group, u8 selectedOnly) {
  const u32 base = FixtureEntryBase();
  for (u32 f = 0; f < FixturePatchInfo.fixtureCount && f < kFixtureCount; ++f) {
    if (FixtureSelectionOf(f) == 0 || !FixturePatched(f)) continue;
    ForEachTypeParameter(FixtureSlotOf(f), [&](u8 parameterGroup, u8 attribute) {
      if (group != 0 && parameterGroup != group) return;
      const u32 entry = base + f * kFixtureAttributes + attribute;
      if (TakesPart(entry, selectedOnly)) WriteRecordCell(cells, entry, OutputLevelOf(entry), 1);
    });
  }
}

// Modes 2-5: one representative fixture per type slot gives the type's values.
void TypeParametersToImage(u32 cells, u8 group, u8 selectedOnly) {
  const u32 base = FixtureEntryBase();
  for (u8 slot = 0; slot < kFixtureTypeSlots; ++slot) {
    u32 representative = kFixtureCount;
    for (u32 f = 0; f < FixturePatchInfo.fixtureCount && f < kFixtureCount; ++f) {
      if (!FixturePatched(f) || FixtureSlotOf(f) != slot) continue;
      const u8 selection = FixtureSelectionOf(f);
      if (selection == 0) continue;
      if (representative == kFixtureCount) {
        representative = f;
        if (selection == kFixtureSelected) break;
      } else if (selection == kFixtureSelected) {
        representative = f;
        break;
      }
    }
    if (representative == kFixtureCount) continue;
    ForEachTypeParameter(slot, [&](u8 parameterGroup, u8 attribute) {
      if (parameterGroup != group) return;
      const u32 entry = base + representative * kFixtureAttributes + attribute;
      if (!TakesPart(entry, selectedOnly)) return;
      WriteRecordCell(cells, base + slot * kFixtureAttributes + attribute, OutputLevelOf(entry), 1);
    });
  }
}

bool FixtureHasCell(u32 cells, u32 fixture) {
  const u32 first = FixtureEntryBase() + fixture * kFixtureAttributes;
  for (u32 a = 0; a < kFixtureAttributes; ++a) {
    if (first + a < kLevelImageCells && Load16(CellAt(cells, first + a) + kCellFlagsField) != 0) {
      return true;
    }
  }
  return false;
}

// The looks' modes: both lists, the shapes and the part words.
void LooksToImage(u32 image, u8 mode) {
  const u32 buffer = CurrentBuffer();
  const u32 cells = image + kImageCellsField;
  const u32 base = FixtureEntryBase();
  const u8 keepNoPart = mode == kRecordModify ? 1 : 0;
  const u8 selectedOnly = mode == kRecordSelected ? 1 : 0;
  const u8 group = mode == kRecordGroup ? 1 : 0;
  ListToImage(ChannelList(buffer), cells, 0, group, 0, keepNoPart, selectedOnly, 1);
  ListToImage(FixtureList(buffer), cells, base, group ? 2 : 0, 1, keepNoPart, selectedOnly, 1);
  Store32(image + kImageShapeListField,
          Load16(buffer + kBufShapeTable) != 0 ? ShapeRefOfBuffer(buffer + kBufShapeTable) : 0);
  Store16(image + kImageShapePartField, group ? 0 : Load16(buffer + kBufShapePart));
  Store16(image + kImagePartWordField, group ? 0 : Load16(buffer + kBufShapeControl));
  for (u32 f = 0; f < FixturePatchInfo.fixtureCount && f < kFixtureCount; ++f) {
    if (!FixturePatched(f)) continue;
    const u32 dimmer = base + f * kFixtureAttributes;
    if (group) {
      if (FixtureSelectionOf(f) != kFixtureSelected || FixtureHasCell(cells, f)) continue;
      WriteRecordCell(cells, dimmer, FixtureHasDimmer(f) ? IntensityStep(f).upper : 0xFFFF, 1);
    } else if (!FixtureHasDimmer(f)) {
      WriteRecordCell(cells, dimmer, 0, 0);
    }
  }
}

}  // namespace

void ListToImage(u32 list, u32 cells, u32 offset, u8 state1Mode, u8 fixtureList, u8 keepNoPart,
                 u8 selectedOnly, u8 paletteRefs) {
  const u32 end = fixtureList ? FixtureEntryBase() + FixtureEntries() : FixtureEntryBase();
  const u16 mask = selectedOnly ? kRecordSelectedMask : kRecordValuedMask;
  const u32 room = RunRoom(fixtureList);
  for (u32 i = 0; i < room; ++i) {
    const u32 run = RunAt(list, i);
    if (RunIsEnd(run)) break;
    const EditorValue v = LoadValueAt(run);
    u16 part = v.part & kCellPartMask;
    if (part == kNoPartCode && !keepNoPart) part = 0;
    const bool reference =
        paletteRefs && v.palette != 0 && (v.palette & kPaletteChangedBit) == 0;
    const u16 flags = static_cast<u16>(part + (reference ? 0x8001 : 1));
    const u32 first = offset + RunFirst(run);
    const u32 last = offset + RunLast(run);
    for (u32 cell = first; cell <= last && cell < end; ++cell) {
      if (v.state == kStateSelectedEmpty) {
        if (state1Mode == 0) continue;
        u16 value = OutputLevelOf(cell);
        if (state1Mode == 1) {
          if (!fixtureList) {
            value = 255;
          } else if (((cell - offset) & 63) == 0) {
            value = IntensityStep((cell - offset) >> 6).upper;
          }
        }
        WriteRecordCell(cells, cell, value, flags & ~kCellPaletteRef);
      } else if (v.state & mask) {
        WriteRecordCell(cells, cell, reference ? v.palette : v.value, flags);
      }
    }
  }
}

u32 BuildEditorLevelImage(u8 mode, u8 selectedOnly) {
  const u32 image = kRecordImageOffset;
  ClearLevelImage(image);
  const u32 cells = image + kImageCellsField;
  switch (mode) {
    case kRecordPos:
      FixtureParametersToImage(cells, kOrderPos, selectedOnly);
      break;
    case kRecordDim:
      ListToImage(ChannelList(CurrentBuffer()), cells, 0, 2, 0, 0, selectedOnly, 0);
      FixtureParametersToImage(cells, 0, selectedOnly);
      break;
    case kRecordCol:
    case kRecordGob:
    case kRecordBeam:
    case kRecordXtra:
      // The parameter groups number COL 2, GOB 3, BEAM 4 and XTRA 5, as the modes do.
      TypeParametersToImage(cells, mode, selectedOnly);
      break;
    default:
      LooksToImage(image, mode);
      break;
  }
  return image;
}

u32 AddDistinct(u16* list, u16 value, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    if (list[i] == value) return count;
  }
  list[count] = value;
  return count + 1;
}

u32 CollectChangedPalettes(u16* list, u32 room) {
  const u32 buffer = CurrentBuffer();
  u32 count = 0;
  for (u8 fixtures = 0; fixtures < 2; ++fixtures) {
    const u32 packed = fixtures ? FixtureList(buffer) : ChannelList(buffer);
    for (u32 i = 0; i < RunRoom(fixtures) && count < room; ++i) {
      const u32 run = RunAt(packed, i);
      if (RunIsEnd(run)) break;
      const u16 palette = Load16(run + kValuePalette);
      if (palette & kPaletteChangedBit) {
        count = AddDistinct(list, static_cast<u16>(palette & ~kPaletteChangedBit), count);
      }
    }
  }
  return count;
}

bool FixtureHasChangedPalette(u32 fixtureList, u16 palette, u32 fixture) {
  const u16 changed = palette | kPaletteChangedBit;
  for (u32 i = 0; i < kFixtureRunRoom; ++i) {
    const u32 run = RunAt(fixtureList, i);
    if (RunIsEnd(run)) break;
    if ((RunFirst(run) >> 6) == fixture && Load16(run + kValuePalette) == changed) return true;
  }
  return false;
}

namespace {

// The palette cell a fixture run writes: the fixture attribute index for POS and DIM, the
// type slot's for the per-type families.
u32 PaletteCellOfRun(u32 run, bool byType) {
  const u32 index = RunFirst(run);
  if (!byType) return index;
  return FixtureSlotOf(index >> 6) * kFixtureAttributes + (index & 63);
}

// The representative of each type slot for a per-type palette: a fixture with a selection
// byte that holds a changed value of the palette, a selected one before one that only holds.
u32 TypeRepresentative(u32 fixtureList, u16 palette, u8 slot) {
  u32 found = kFixtureCount;
  for (u32 f = 0; f < FixturePatchInfo.fixtureCount && f < kFixtureCount; ++f) {
    if (!FixturePatched(f) || FixtureSlotOf(f) != slot) continue;
    const u8 selection = FixtureSelectionOf(f);
    if (selection == 0 || !FixtureHasChangedPalette(fixtureList, palette, f)) continue;
    if (selection == kFixtureSelected) return f;
    if (found == kFixtureCount) found = f;
  }
  return found;
}

}  // namespace

bool UpdatePaletteFromEditor(u16 palette) {
  const u32 record = FindPalette(kFindExact, palette);
  if (record == 0 || !PaletteExists(palette)) return false;
  ScratchLevelImage work;
  if (!work) return false;
  const u32 cells = work.cells();
  const u32 attributes = PaletteAttributeCount(palette);
  ExpandPalette(record, work.offset(), attributes);
  const u32 buffer = CurrentBuffer();
  const u16 changed = palette | kPaletteChangedBit;
  const u32 channels = ChannelCount();
  const bool byType = PaletteByType(palette);
  const u32 channelList = ChannelList(buffer);
  const u32 fixtureList = FixtureList(buffer);
  // The new contents are built in the work image first; the Editor's changed marks are
  // cleared only once the palette holds them, so a palette that cannot be stored leaves
  // the hand edits where they were.
  if (IsDimPalette(palette)) {
    for (u32 i = 0; i < kChannelRunRoom; ++i) {
      const u32 run = RunAt(channelList, i);
      if (RunIsEnd(run)) break;
      if (Load16(run + kValuePalette) != changed) continue;
      for (u32 c = RunFirst(run); c <= RunLast(run) && c < channels; ++c) {
        WriteRecordCell(cells, c, Load16(run + kValueValue), 1);
      }
    }
  }
  bool representative[kFixtureCount] = {};
  if (byType) {
    for (u8 slot = 0; slot < kFixtureTypeSlots; ++slot) {
      const u32 f = TypeRepresentative(fixtureList, palette, slot);
      if (f < kFixtureCount) representative[f] = true;
    }
  }
  for (u32 i = 0; i < kFixtureRunRoom; ++i) {
    const u32 run = RunAt(fixtureList, i);
    if (RunIsEnd(run)) break;
    if (Load16(run + kValuePalette) != changed) continue;
    const u32 fixture = RunFirst(run) >> 6;
    if (fixture >= kFixtureCount || (byType && !representative[fixture])) continue;
    const u32 index = PaletteCellOfRun(run, byType);
    if (index >= attributes) continue;
    const u32 cell = channels + index;
    // A DIM palette takes attribute values only where it already holds the attribute.
    if (IsDimPalette(palette) && Load16(CellAt(cells, cell) + kCellFlagsField) == 0) continue;
    WriteRecordCell(cells, cell, Load16(run + kValueValue), 1);
  }
  if (!UpdatePalette(palette, work.offset())) return false;
  // Stored: the written values now are the palette's, so they carry it intact again; other
  // fixtures of a type take the type's new value.
  bool listsChanged = false;
  for (u32 i = 0; IsDimPalette(palette) && i < kChannelRunRoom; ++i) {
    const u32 run = RunAt(channelList, i);
    if (RunIsEnd(run)) break;
    if (Load16(run + kValuePalette) != changed) continue;
    Store16(run + kValuePalette, palette);
    listsChanged = true;
  }
  for (u32 i = 0; i < kFixtureRunRoom; ++i) {
    const u32 run = RunAt(fixtureList, i);
    if (RunIsEnd(run)) break;
    if (Load16(run + kValuePalette) != changed) continue;
    const u32 fixture = RunFirst(run) >> 6;
    const u32 index = PaletteCellOfRun(run, byType);
    if (index >= attributes) continue;
    if (byType && fixture < kFixtureCount && !representative[fixture]) {
      const u32 cell = channels + index;
      if (Load16(CellAt(cells, cell) + kCellFlagsField) == 0) continue;
      Store16(run + kValueValue, Load16(CellAt(cells, cell) + kCellValueField));
      Store16(run + kValueTarget, 0);
      Store16(run + kValueStart, 0);
    } else if (IsDimPalette(palette) &&
               Load16(CellAt(cells, channels + index) + kCellFlagsField) == 0) {
      continue;
    }
    Store16(run + kValuePalette, palette);
    listsChanged = true;
  }
  if (listsChanged) {
    SetListsNewer(buffer);
    PostEditorChange();
  }
  return true;
}

}  // namespace zn
