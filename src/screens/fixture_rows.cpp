/*
 * Draws blocks of fixture rows, each block under a type header, and handles the left and right
 * keys that shift what the rows show. DrawFixtureSection walks the patched fixtures, puts out a
 * header when the type slot changes and then a row for each fixture. Header and cells both take
 * their window start from SectionWindowStart, so they switch together between attribute columns
 * and family cells. The start is kept per type slot in the type cache; the key routines change
 * that byte and the wheel page, then post redraw events instead of drawing.
 */
#include "screens/fixture_rows.h"

#include <algorithm>

#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/keys.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "engine/wheel_page.h"
#include "screens/channel_display.h"
#include "screens/editor_view.h"
#include "screens/level_colours.h"
#include "screens/list_window_strip.h"
#include "ui/beeper.h"
#include "ui/redraw.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// A value cell is nine columns wide: the part glyph, two for the level and six for a step or
// palette name. Column 32 stays free for the left arrow of the type header and column 79 for the
// right one.
constexpr u32 kFixedColumns[3] = {5, 14, 23};
constexpr u32 kWindowColumns[5] = {33, 42, 51, 60, 69};
constexpr u32 kWindowCells = 5;
constexpr u32 kWindowColumn = kWindowColumns[0];
constexpr u8 kWheelMarkAttr = 0xE0;
// Last order position that gets a value cell: with a window start of 64, cells are drawn for 64,
// 65 and 66 and the other two columns stay blank.
constexpr u8 kLastCellPosition = 66;
constexpr u32 kFamilyColumns = 6;
constexpr const char* kFamilyNames[kFamilyColumns] = {" Pos", " Dim",  " Col",
                                                      " Gob", " Beam", " Xtra"};
constexpr u8 kFixtureSelected = 16;

u32 TypeAt(u8 slot) { return FixtureSlotOffset(slot); }

// Declared ahead because SectionWindowStart needs it before its body appears.
u8 OutputWindowStartOf(u8 slot);
// The window the sections draw with: the contents screens' own while an image is shown.
u8 SectionWindowStart(u8 slot) {
  return ShownImage() != 0 ? ContentsWindowStart(slot) : OutputWindowStartOf(slot);
}

// The parameter at an order position of the slot, 0 when the position is empty.
u32 ParameterAtPosition(u8 slot, u32 position) {
  // The range test must come before the cast to u8, or position 256 would wrap to 0 and return the
  // first parameter. Callers can therefore pass sums such as start + 5 without a check of their
  // own.
  if (position >= kOrderPositions) return 0;
  const u8 entry = OrderEntry(slot, static_cast<u8>(position));
  if (entry >= kOrderEmpty) return 0;
  // An entry number beyond the type's parameter count is treated as an empty position.
  if (entry >= TypeByte(TypeAt(slot) + kTypeParameterCount)) return 0;
  return FixtureParameterAt(slot, entry);
}

// The buffer starts with a blank so that the name stands above the level digits instead of the
// part glyph; its last byte stays zero and ends the string.
void PutParameterName(u8 s, u32 cell, u32 parameter) {
  char name[kParamNameSize + 2] = {' '};
  for (u32 i = 0; i < kParamNameSize; ++i)
    name[1 + i] = static_cast<char>(TypeByte(parameter + kParamName + i));
  PutTextFieldN(s, cell, name, kParamNameSize + 1, kParamNameSize + 1);
}

void PutTypeName(u8 s, u32 rowCell, u8 slot) {
  char name[kTypeNameSize];
  for (u32 i = 0; i < kTypeNameSize; ++i)
    name[i] = static_cast<char>(TypeByte(TypeAt(slot) + kTypeName + i));
  PutTextFieldN(s, rowCell, name, kTypeNameSize - 1, kTypeNameSize - 1);
}

// Order positions shown in the attribute window; it stops at position 67.
u32 WindowPosition(u8 start, u32 n) { return start + n; }

// The order groups of the families in display order (Pos, Dim, Col, Gob, Beam, Xtra), and
// the group of a function code (blocks of 20 codes: POS, DIM, COL, GOB, BEAM, then XTRA).
constexpr u8 kFamilyGroups[6] = {kOrderPos, kOrderDim,  kOrderCol,
                                 kOrderGob, kOrderBeam, kOrderXtra};
// Code 45 gives 45 / 20 = 2, the Col group; 100 and above are held at index 5, so no code can
// index past the table.
u8 FunctionGroup(u8 function) { return kFamilyGroups[std::min<u32>(function / 20u, 5)]; }

// Visits the parameters of a family's stretch of the type's channel order table; at most
// one visit per order position, whatever the table holds.
template <typename Visit>
void ForFamilyParameters(u8 slot, u8 group, Visit visit) {
  // The walk follows OrderPositionOf instead of adding one, so the step count is what guarantees
  // an end if a position comes round again. A visitor that returns false stops the walk early.
  const u8 end = KindOrderStart(slot, group);
  u8 position = GroupOrderStart(slot, group);
  for (u32 steps = 0; position < end && steps < kOrderPositions; ++steps) {
    if (const u32 p = ParameterAtPosition(slot, position); p != 0) {
      if (!visit(p)) return;
    }
    position = OrderPositionOf(slot, group, position);
  }
}

// Draws the eight columns after the glyph. The level is the high byte of the 16-bit value, so
// 0x8034 is formatted as 0x80, while the step name is looked up with the whole value.
void PutPlainLevel(u8 s, u32 cell, u32 parameter, const ShownCell& v, bool intensity) {
  char text[kFieldTextSize];
  const u8 level = static_cast<u8>(v.value >> 8);
  if (intensity) {
    FormatLevelOrBlank(text, sizeof text, level);
  } else {
    FormatLevel(text, sizeof text, level);
  }
  FillRows(s, kAttrPlane, cell + 1, 1, OwnerAttribute(v.owner), 2);
  PutTextFieldN(s, cell + 1, text, 2, 2);
  // A parameter with two or more steps shows a step name where the percent sign would stand.
  if (TypeWord(parameter + kParamStepCount) >= 2) {
    char step[7];
    StepNameOfValue(step, parameter, v.value);
    FillRows(s, kAttrPlane, cell + 3, 1, SchemeFg(0xD), 6);
    PutTextFieldN(s, cell + 3, step, 6, 6);
  } else {
    SetTextChar(s, cell + 3, '%');
  }
}

// Three cases by owner bits: no palette draws the level in its owner's colour; an unchanged
// palette draws number and name; a changed palette draws the level again, with the glyph column in
// the palette colour to show where it came from.
void DrawAttributeCell(u8 s, u32 cell, u32 parameter, const ShownCell& v, bool intensity) {
  SetTextChar(s, cell, PartGlyph(v.owner));
  const u8 paletteAttr =
      (v.owner & kOwnerDimPalette) != 0 ? kAttrPaletteNumber : kAttrPaletteNumberPlain;
  if ((v.owner & kOwnerPalette) == 0) {
    SetTextAttr(s, cell, BodyAttr());
    PutPlainLevel(s, cell, parameter, v, intensity);
  } else if ((v.owner & kOwnerPaletteChanged) == 0) {
    SetTextAttr(s, cell, OwnerAttribute(v.owner));
    char text[kFieldTextSize];
    // The stored number is ten times the one shown, so 120 is drawn as 12.
    FormatConsole(text, sizeof text, "%2u", (v.palette & kEditorPaletteNumberMask) / 10u);
    FillRows(s, kAttrPlane, cell + 1, 1, paletteAttr, 2);
    PutTextFieldN(s, cell + 1, text, 2, 2);
    FillRows(s, kAttrPlane, cell + 3, 1, SchemeFg(0xC), 6);
    // The changed flag is masked off so that it takes no part in the lookup. If no record matches,
    // the number stands without a name.
    const u32 palette = FindPalette(kFindExact, v.palette & ~kEditorPaletteChanged);
    if (palette != 0) {
      char name[kPaletteTextSize];
      for (u32 i = 0; i < kPaletteTextSize; ++i)
        name[i] = static_cast<char>(Load8(palette + kPaletteTextField + i));
      PutTextFieldN(s, cell + 3, name, kPaletteTextSize, 6);
    }
  } else {
    SetTextAttr(s, cell, paletteAttr);
    PutPlainLevel(s, cell, parameter, v, intensity);
  }
  // Comes last because the shape glyph replaces the percent sign or the first letter of the name
  // drawn above.
  if (v.shape) {
    SetTextChar(s, cell + 3, kGlyphShape);
    SetTextAttr(s, cell + 3, BodyAttr());
  }
}

// The channels' cells come first, then a run of kFixtureAttributes cells per fixture. The
// remainder keeps an attribute number from the type record inside the fixture's own run.
u32 FixtureCell(u32 fixture, u32 parameter) {
  return ChannelCount() + fixture * kFixtureAttributes +
         (TypeByte(parameter + kParamAttribute) % kFixtureAttributes);
}

void DrawAttributeViewCells(u8 s, u32 rowCell, u32 fixture, u8 slot, u8 start) {
  // Position 0 is passed on as the intensity, which is what selects FormatLevelOrBlank for it; the
  // other positions go through FormatLevel.
  auto one = [&](u32 position, u32 column) {
    if (position > kLastCellPosition) return;
    const u32 parameter = ParameterAtPosition(slot, position);
    if (parameter == 0) return;
    DrawAttributeCell(s, rowCell + column, parameter,
                      ReadShownCell(FixtureCell(fixture, parameter)), position == 0);
  };
  for (u32 i = 0; i < 3; ++i) one(i, kFixedColumns[i]);
  for (u32 i = 0; i < kWindowCells; ++i) one(WindowPosition(start, i), kWindowColumns[i]);
}

// Fills ten columns: with a palette, two for the number and eight for the name; without one, a
// single word for the source of the values.
void FormatFamilyCell(u8 s, u32 cell, u16 palette, u16 owner) {
  if (palette != 0) {
    FillRows(s, kAttrPlane, cell, 1, 0x1F, 2);
    FillRows(s, kAttrPlane, cell + 2, 1, SchemeFg(0xC), 8);
    const u32 record = FindPalette(kFindExact, palette & ~kEditorPaletteChanged);
    // The attributes are already set, so a reference without a record leaves coloured blanks.
    if (record == 0) return;
    char text[kFieldTextSize];
    // The remainder holds the number to two columns: 1230 / 10 = 123 is drawn as 23.
    FormatConsole(text, sizeof text, "%02u", (Load16(record) / 10u) % 100u);
    PutText(s, cell, text);
    char name[kPaletteTextSize];
    for (u32 i = 0; i < kPaletteTextSize; ++i)
      name[i] = static_cast<char>(Load8(record + kPaletteTextField + i));
    PutTextFieldN(s, cell + 2, name, kPaletteTextSize, 8);
    return;
  }
  const u16 code = owner & kOwnerCodeMask;
  const char* text = "Track";
  u8 attr = GreyAttr();
  // Bit 7 or a code from 56 up reads Editor, codes 1 to 55 read Play, and 0 keeps Track.
  if ((owner & kOwnerBit7) != 0 || code >= kOwnerEditorHeld) {
    text = "Editor";
    attr = SchemeFg(0xC);
  } else if (code >= 1) {
    text = "Play";
    attr = SchemeFg(0);
  }
  FillRows(s, kAttrPlane, cell, 1, attr, 10);
  PutTextField(s, cell, text, 10);
}

// The six family cells of a fixture row from the mix (or the Blind buffer): the first
// parameter of the family with an Editor palette reference decides; otherwise the
// largest owner word of the family's parameters.
void DrawFamilyViewCells(u8 s, u32 rowCell, u32 fixture, u8 slot) {
  // The parameter at position 0 keeps a full value cell at column 5, ahead of the family cells,
  // which start at column 15 and follow every 11 columns up to 70.
  if (const u32 p = ParameterAtPosition(slot, 0); p != 0)
    DrawAttributeCell(s, rowCell + 5, p, ReadShownCell(FixtureCell(fixture, p)), true);
  for (u32 f = 0; f < kFamilyColumns; ++f) {
    bool met = false;
    u16 palette = 0;
    u16 owner = 0;
    const u8 group = kFamilyGroups[f];
    ForFamilyParameters(slot, group, [&](u32 p) {
      // A parameter in the stretch whose function code belongs to another family is passed over
      // without ending the walk.
      if (FunctionGroup(TypeByte(p + kParamFunction)) != group) return true;
      const ShownCell v = ReadShownCell(FixtureCell(fixture, p));
      met = true;
      if (v.palette != 0) {
        palette = v.palette;
        return false;
      }
      // In Blind a non-zero owner of whatever kind counts as held by the Editor, so the cell reads
      // Editor.
      if (IsBlind()) {
        if (v.owner != 0) owner = kOwnerEditorHeld;
      } else {
        owner = std::max(owner, v.owner);
      }
      return true;
    });
    // A family the type lacks stays blank. In Blind so does a family without palette or owner,
    // which would otherwise read Track.
    if (!met || (IsBlind() && palette == 0 && owner == 0)) continue;
    FormatFamilyCell(s, rowCell + 15 + 11 * f, palette, owner);
  }
}


// This is 57, and the whole owner word is compared with it, so a flag bit set above the code
// prevents the match.
constexpr u16 kOwnerVirtualDimmer = kOwnerEditorHeld + 1;
constexpr u16 kEditorStateSelected = 0x10;

bool ShowsVirtualDimmer(u8 slot) {
  return VirtualDimmer() != 0 &&
         (TypeByte(TypeAt(slot) + kTypeColourCaps) & kCapsVirtualDimmer) != 0;
}

// The virtual dimmer's percentage, while the fixture's attribute 0 is marked as driven by
// it: in the mix by the selected Editor's owner, in Blind by a selected Editor value.
void DrawVirtualDimmer(u8 s, u32 rowCell, u32 fixture, u8 slot) {
  if (!ShowsVirtualDimmer(slot)) return;
  const u32 cell = ChannelCount() + fixture * kFixtureAttributes;
  const bool marked = IsBlind() ? (ReadEditorCell(cell).state & kEditorStateSelected) != 0
                                : Load16(MixCellOffset(cell) + 2) == kOwnerVirtualDimmer;
  if (!marked) return;
  char text[kFieldTextSize];
  FormatConsole(text, sizeof text, "%+d%%", static_cast<int>(GetWheelPercent(0)));
  FillRows(s, kAttrPlane, rowCell + 6, 1, kAttrHighlight, 4);
  PutText(s, rowCell + 6, text);
}

// Clears the full row before drawing, because the cell routines write nothing where a parameter is
// missing and old text would remain.
void DrawFixtureRow(u8 s, u32 row, u32 fixture, u8 slot) {
  const u32 rowCell = TextCell(row, 0);
  FillRows(s, kAttrPlane, rowCell, 1, GreyAttr(), kTextColumns);
  FillRows(s, kCharPlane, rowCell, 1, ' ', kTextColumns);
  char number[kFieldTextSize];
  // Fixtures count from 0 inside and from 1 on the screen.
  FormatConsole(number, sizeof number, "%u", fixture + 1);
  PutText(s, rowCell + 2, number);
  // While an image is shown, the mark means that the image contains the fixture and has the value
  // 1, drawn with foreground 4; an Editor selection of 16 gets 0xC.
  const u8 selection = ShownImage() != 0 ? (ShownImageHasFixture(fixture) ? 1 : 0)
                                          : EditorFixtureSelection(fixture);
  if (selection != 0) {
    SetTextChar(s, rowCell + 1, 0x10);
    SetTextAttr(s, rowCell + 1, SchemeFg(selection == kFixtureSelected ? 0xC : 4));
  }
  DrawFixtureCells(s, row, fixture, slot);
  // Has to follow the cells, since the percentage overwrites the level in the first one from
  // column 6.
  DrawVirtualDimmer(s, rowCell, fixture, slot);
}

// The wheel marks of a type header while a fixture type is in focus: the columns of the
// three attributes the wheels drive, and the mark on the wheel target.
void DrawWheelMarks(u8 s, u32 rowCell, u8 slot, u8 start) {
  const u8 focus = GetFocusFixtureType();
  if (focus >= kFixtureTypeSlotCount) return;
  const u8 target = WheelPage.page;
  const u8 mark = GetFeedbackMark() == 2 ? '#' : '*';
  auto put = [&](u32 column) {
    SetTextChar(s, rowCell + column, mark);
    SetTextAttr(s, rowCell + column, kWheelMarkAttr);
  };
  // The 33 marked columns span three families of 11: Pos, Dim and Col from column 14, or Gob, Beam
  // and Xtra from 14 + 33 = 47. The target's mark lands on its family, for example 14 + 22 = 36
  // for the third palette page.
  if (start >= kFamilyViewStart) {
    const u32 first = start >= kFamilyViewLast ? 47 : 14;
    FillRows(s, kAttrPlane, rowCell + first, 1, kWheelMarkAttr, 33);
    if (target >= kPaletteWheelPage && target <= kLastPaletteWheelPage)
      put(14 + 11u * (target - kPaletteWheelPage));
    return;
  }
  // A non-zero basicPage puts the wheels on the three fixed positions, whose cells take 3 * 9 = 27
  // columns from column 5.
  const bool fixed = WheelPage.basicPage != 0;
  if (slot == focus && fixed) {
    FillRows(s, kAttrPlane, rowCell + 5, 1, kWheelMarkAttr, 27);
  } else if (slot == focus) {
    // Counts up to the last filled position of the three, so an empty one in the middle is still
    // marked. With start 9 and all three filled, target 11 is marked at 33 + 9 * 2 = 51.
    u32 cells = 0;
    for (u32 k = 0; k < 3; ++k) {
      if (ParameterAtPosition(slot, start + k) != 0) cells = k + 1;
    }
    FillRows(s, kAttrPlane, rowCell + kWindowColumn, 1, kWheelMarkAttr, 9 * cells);
    if (target >= start && target < start + cells) put(kWindowColumn + 9u * (target - start));
  }
  // A target among the fixed positions is marked on every type's header while the wheels are on
  // the window, but on the focus type alone while they are on the fixed positions.
  if (target < 3 && (!fixed || slot == focus)) put(kFixedColumns[target]);
}

// Order matters: the header routines set the colours of the whole line and write the names, "
// Virtual" then covers the first name, and the wheel marks go on top of both.
void DrawHeader(u8 s, u32 row, u8 slot) {
  const u8 start = SectionWindowStart(slot);
  const u32 rowCell = TextCell(row, 0);
  FillRows(s, kCharPlane, rowCell, 1, ' ', kTextColumns);
  if (start >= kFamilyViewStart) {
    DrawFamilyViewHeader(s, rowCell, slot);
  } else {
    DrawFixtureTypeHeader(s, rowCell, slot, start);
  }
  if (ShowsVirtualDimmer(slot)) PutText(s, rowCell + 5, " Virtual");
  DrawWheelMarks(s, rowCell, slot, start);
}

bool FocusTypeExists() { return FocusFixtureType() < kFixtureTypeSlotCount; }

// Wider than TypeInUse: it also accepts a type that is loaded but has no fixture patched to it.
bool AnyTypeSlot(u8 slot) { return FixtureSlotUsed(slot); }
// Some fixture is patched to the slot's type.
bool TypeInUse(u8 slot) {
  return FixtureSlotUsed(slot) && TypeByte(TypeAt(slot) + kTypeInUse) != 0;
}

// A press moves the window unless the active list window takes the arrows.
bool AttributeKeyActs(u8 value, u8 key) {
  // Value 0 is not a press and is dropped. With an active list window the key is handed on to it,
  // and false tells the caller to leave the attribute window alone.
  if (value == 0) return false;
  if (ListWindow.state >= kListWindowActive) {
    ListWindowArrow(key);
    return false;
  }
  return true;
}

// The wheel target moved by the attribute window keys: the page's attribute is chosen
// afresh.
void SetWheelTarget(u8 position) {
  WheelPage.page = position;
  WheelPage.attributeSelected = 0;
}

// Called at the end of both key routines, even when the window was already at its limit and
// nothing changed.
void Moved() {
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

}  // namespace

u8 OutputWindowStart(u8 slot) { return OutputWindowStartOf(slot); }

// Does not blank cells that have no parameter, so the caller clears the row first, as
// DrawFixtureRow does.
void DrawFixtureCells(u8 s, u32 row, u32 fixture, u8 slot) {
  const u32 rowCell = TextCell(row, 0);
  const u8 start = SectionWindowStart(slot);
  if (start >= kFamilyViewStart) {
    DrawFamilyViewCells(s, rowCell, fixture, slot);
  } else {
    DrawAttributeViewCells(s, rowCell, fixture, slot, start);
  }
}

namespace {
u8 OutputWindowStartOf(u8 slot) {
  // An unused slot reports the first start, so slot 0 can be asked for the current view even when
  // it holds no type.
  if (!FixtureSlotUsed(slot)) return kFirstWindowStart;
  const u8 start = TypeByte(TypeAt(slot) + kTypeWheelMode);
  // A start below the window's first position would show the fixed positions twice.
  return start < kFirstWindowStart ? kFirstWindowStart : start;
}
}  // namespace

// Unused slots are ignored, which lets the key routines loop over all slots. The value is stored
// as given; the lower limit is applied when it is read back.
void SetOutputWindowStart(u8 slot, u8 start) {
  if (!FixtureSlotUsed(slot)) return;
  FixtureTypeCache.store[TypeAt(slot) + kTypeWheelMode] = start;
}

// Writes names only where a parameter exists and leaves the other characters alone, so the line
// must be blanked beforehand, as DrawHeader does.
void DrawFixtureTypeHeader(u8 s, u32 rowCell, u8 slot, u8 start) {
  FillRows(s, kAttrPlane, rowCell, 1, 0x70, kTextColumns);
  FillRows(s, kAttrPlane, rowCell + 5, 1, 0x7E, 24);
  PutTypeName(s, rowCell, slot);
  for (u32 i = 0; i < 3; ++i) {
    if (const u32 p = ParameterAtPosition(slot, i); p != 0)
      PutParameterName(s, rowCell + kFixedColumns[i], p);
  }
  for (u32 i = 0; i < kWindowCells; ++i) {
    if (const u32 p = ParameterAtPosition(slot, WindowPosition(start, i)); p != 0)
      PutParameterName(s, rowCell + kWindowColumns[i], p);
  }
  if (start > kFirstWindowStart) {
    SetTextChar(s, rowCell + 32, 0x11);
    SetTextAttr(s, rowCell + 32, 0x73);
  }
  // The right arrow shows when a parameter sits just past the window: start 3 shows positions 3 to
  // 7 and tests 8.
  if (ParameterAtPosition(slot, WindowPosition(start, kWindowCells)) != 0) {
    SetTextChar(s, rowCell + 79, 0x10);
    SetTextAttr(s, rowCell + 79, 0x73);
  }
}

void DrawFamilyViewHeader(u8 s, u32 rowCell, u8 slot) {
  FillRows(s, kAttrPlane, rowCell, 1, 0x70, kTextColumns);
  FillRows(s, kAttrPlane, rowCell + 5, 1, 0x7E, 9);
  PutTypeName(s, rowCell, slot);
  if (const u32 p = ParameterAtPosition(slot, 0); p != 0) PutParameterName(s, rowCell + 5, p);
  // The names carry a leading blank, so printing at column 14 puts their first letter above the
  // cells at column 15.
  for (u32 f = 0; f < kFamilyColumns; ++f) PutText(s, rowCell + 14 + 11 * f, kFamilyNames[f]);
}

// Draws fixtures first up to but not including end, from firstRow down to kChannelRowsLast.
// Nothing is drawn without the kRedrawMarks bit or with a first row outside the channel rows.
void DrawFixtureSection(u8 s, u8 bits, u32 firstRow, u32 first, u32 end) {
  if ((bits & kRedrawMarks) == 0) return;
  if (firstRow < kChannelRowsFirst || firstRow > kChannelRowsLast) return;
  end = std::min<u32>({end, FixturePatchInfo.fixtureCount, kFixtureCount});
  u32 row = firstRow;
  u8 previous = kNoFixtureType;
  u32 blockFirstRow = 0;
  u32 blockRows = 0;
  // Guides need the block's final row count, so they are drawn when the block is over. They start
  // at its third row; 7 rows give 7 / 3 = 2 guides.
  auto guides = [&]() {
    if (blockRows >= 3) DrawRowGuides(s, TextCell(blockFirstRow + 2, 2), blockRows / 3, 78);
  };
  for (u32 f = first; f < end; ++f) {
    const u8 slot = FixtureSlotOf(f);
    // An unpatched fixture takes no row and does not end the block, so fixtures of one type on
    // either side of it share a header.
    if (slot == kNoFixtureType) continue;
    if (slot != previous) {
      // Leaving here skips guides() for the finished block, which the call after the loop then
      // makes up for. In the normal case it must run before the counters are reset.
      if (row > kChannelRowsLast) break;
      guides();
      DrawHeader(s, row++, slot);
      blockFirstRow = row;
      blockRows = 0;
      previous = slot;
    }
    if (row > kChannelRowsLast) break;
    DrawFixtureRow(s, row++, f, slot);
    ++blockRows;
  }
  guides();
}

void MoveAttributeWindowLeft(u8 value) {
  if (!AttributeKeyActs(value, kKeyLeft)) return;
  // Slot 0 stands for all slots here, as the family view is set on every used slot at once. Left
  // selects the first three families, right the last three.
  if (OutputWindowStart(0) >= kFamilyViewStart) {
    for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot)
      SetOutputWindowStart(slot, kFamilyViewStart);
  } else if (!FocusTypeExists()) {
    // Without a focus type the windows are brought to one common start, five below the largest
    // among the types in use. Starts of 13 and 3 give 8, and a loaded type with no parameter at 8
    // keeps its own start.
    u8 largest = kFirstWindowStart;
    for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
      if (TypeInUse(slot)) largest = std::max(largest, OutputWindowStart(slot));
    }
    const u8 target = largest <= 8 ? kFirstWindowStart : static_cast<u8>(largest - 5);
    for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
      if (AnyTypeSlot(slot) && ParameterAtPosition(slot, target) != 0)
        SetOutputWindowStart(slot, target);
    }
  } else {
    // With a focus type the window moves by three; at its first start the wheels go back
    // to the fixed positions.
    const u8 focus = FocusFixtureType();
    const u8 start = OutputWindowStart(focus);
    // The wheels are already on the fixed positions, the leftmost stop, so a redraw is all that
    // follows.
    if (WheelPage.basicPage != 0) return Moved();
    if (start <= kFirstWindowStart) {
      WheelPage.basicPage = 1;
      if (WheelPage.page != 0) SetWheelTarget(0);
    } else {
      // The step is cut short at the first start: 9 goes to 6, but 5 goes to 3.
      const u8 moved = start < kFirstWindowStart + 3 ? kFirstWindowStart : static_cast<u8>(start - 3);
      SetOutputWindowStart(focus, moved);
      // The wheel target follows the window only if it pointed at a window position; targets 0 to
      // 2 and pages from kWheelPositions up are kept.
      if (WheelPage.page >= 3 && WheelPage.page < kWheelPositions) SetWheelTarget(moved);
    }
  }
  Moved();
}

void MoveAttributeWindowRight(u8 value) {
  if (!AttributeKeyActs(value, kKeyRight)) return;
  if (OutputWindowStart(0) >= kFamilyViewStart) {
    for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot)
      SetOutputWindowStart(slot, kFamilyViewLast);
  } else if (!FocusTypeExists()) {
    // Without a focus type each type moves five positions on its own, and only if the next
    // window's first position is filled: from 3 to 8 needs a parameter at 8.
    for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
      const u8 start = OutputWindowStart(slot);
      if (AnyTypeSlot(slot) && ParameterAtPosition(slot, start + kWindowCells) != 0)
        SetOutputWindowStart(slot, static_cast<u8>(start + kWindowCells));
    }
  } else {
    const u8 focus = FocusFixtureType();
    const u8 start = OutputWindowStart(focus);
    // Undoes the last left step: the wheels return to the window where it stands, without moving
    // it.
    if (WheelPage.basicPage != 0) {
      WheelPage.basicPage = 0;
      SetWheelTarget(start);
    } else if (ParameterAtPosition(focus, start + 3u) != 0) {
      const u8 moved = static_cast<u8>(start + 3);
      SetOutputWindowStart(focus, moved);
      if (WheelPage.page >= 3 && WheelPage.page < kWheelPositions) SetWheelTarget(moved);
    }
  }
  Moved();
}

}  // namespace zn
