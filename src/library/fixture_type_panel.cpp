// The fixture type editor's drawing: the definition panel of views 0..3, the steps list of
// views 2 and 3 and the field under the cursor with its option box.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "library/fixture_library_disk.h"
#include "library/fixture_patch_screen.h"
#include "library/fixture_type_editor.h"
#include "library/fixture_type_views.h"
#include "library/type_names.h"
#include "ui/input_fields.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Turns the shared edit buffer and the screen state into text cells and attribute runs on the main
// text screen. DrawFixtureDefinitionPanel writes the header and a window of parameter rows; in the
// patch and cache views it first loads the buffer from the cache slot on show.
// DrawFixtureStepsView then writes the steps or controls of the selected parameter and, on top,
// either the active text entry or the field under the cursor. Drawing reads the buffer through a
// const reference, so apart from that load it changes no fixture data. The row formats and the
// entry place tables describe the same screen columns and must be changed together.
FixturePatchScreenState& S() { return FixturePatchScreen; }
const FixtureEditBufferState& B() { return FixtureEditBuffer; }

constexpr u8 kEmphasisAttr = kAttrHighlight;
constexpr u8 kDegreeGlyph = 0xA7;
constexpr u8 kMaxPaletteEntries = 14;
// Indexed by the stored family 0 to 6. Family 0 and family 6 both draw as a blank, and
// DrawParameterRow sends anything above 6 to entry 0.
constexpr char kFamilyLetters[] = {' ', 'p', 'c', 'g', 'b', 'x', ' '};

void Put(u32 row, u32 column, const char* text) { PutText(kMainTextScreen, TextCell(row, column), text); }
void Emphasise(u32 row, u32 column, u32 width) {
  FillRows(kMainTextScreen, kAttrPlane, TextCell(row, column), 1, kEmphasisAttr, width);
}

// A nonzero choiceMode makes both tests false, so no cursor field is drawn in that mode and
// FunctionBoxAtCursor returns its box unfilled.
bool InDefinition() { return S().choiceMode == 0 && S().view == kFixtureViewDefinition; }
bool InSteps() { return S().choiceMode == 0 && S().view == kFixtureViewSteps; }

// "Open", "Gobo 1": the palette entry of a step code, "" for none.
const char* PaletteText(u8 function, u8 code) {
  // Codes count from 0, so the limit itself is already out of range. The result is never null,
  // because the callers hand it straight to a %s format.
  if (code == kNoPaletteCode || code >= FixturePaletteLimit(function)) return "";
  const char* name = FixturePaletteName(function, code);
  return name != nullptr ? name : "";
}

// ---- The definition panel -------------------------------------------------------------------

// The slot whose type views 0 and 1 show: the cursor row's type in the patch view.
u8 ShownSlot() {
  // Outside the patch view the slot comes from the screen state. In the patch view the cursor row
  // is a fixture number, and a row outside the fixtures gives kNoFixtureType, which the panel
  // tests before touching the cache.
  if (S().view != kFixtureViewPatch) return S().slot;
  return S().row >= 0 && S().row < static_cast<i16>(kFixtureCount) ? FixtureSlotOf(static_cast<u32>(S().row))
                                                                       : kNoFixtureType;
}

// An inverted parameter on the control channel turns the control home too.
bool ControlChannelInverted() {
  for (const FixtureEditParameter& p : B().parameters) {
    // A match on the fine channel counts as much as one on the coarse. DrawHeader has already
    // returned when there is no control channel; without that, a parameter with no fine channel
    // would match, as both hold kOffsetNone.
    if (p.name[0] != 0 && p.invert != 0 && (p.coarse == B().controlChannel || p.fine == B().controlChannel)) return true;
  }
  return false;
}

void DrawHeader() {
  char text[64];
  const FixtureEditBufferState& b = B();
  std::snprintf(text, sizeof text, "%-5.5s %2u %.25s", b.name, b.footprint, b.comment);
  Put(kNameScreenRow, kDefinitionColumn, text);
  std::snprintf(text, sizeof text, "Manuf Id   File         M X%c  Y%c", kDegreeGlyph, kDegreeGlyph);
  Put(5, kDefinitionColumn, text);
  static constexpr char kKinds[] = {' ', 'M', 'H'};
  // The remainders by 100 hold both numbers to two digits, so the file name, mount letter and
  // degrees stay under their headings and under the places in kFileRowEntries. Manufacturer 7 with
  // model 3 prints as 0703.
  std::snprintf(text, sizeof text, "%-5.5s %02u%02u %-12.12s %c %-3u %-3u", ManufacturerCode(b.manufacturer),
                b.manufacturer % 100u, b.model % 100u, b.fileName, kKinds[b.kind < 3 ? b.kind : 0], b.pan, b.tilt);
  Put(kFileScreenRow, kDefinitionColumn, text);
  Put(7, kDefinitionColumn, "   Num Name     Ch+Fn I L F Hom St+");
  if (b.controlChannel == kOffsetNone) return;
  char channel[8];
  // Stored channels count from 0 and are shown from 1, so channel 0 prints as 1. Each variant is
  // three characters wide, which keeps the home and count columns in place.
  if (b.controlChannel >= kOffsetAllChannels) {
    std::snprintf(channel, sizeof channel, "ALL");
  } else {
    std::snprintf(channel, sizeof channel, "%2u ", b.controlChannel + 1u);
  }
  // The dashes stand for parameter columns the control row does not have. Home and count land at
  // columns 40 and 44 as in a parameter row, which is why DrawDefinitionCursor can use
  // kParameterEntries for this row too.
  std::snprintf(text, sizeof text, "-- --- Control  %s - - - - %3u %3u", channel, b.controlHome, b.controlCount);
  Put(kControlScreenRow, kDefinitionColumn, text);
  if (ControlChannelInverted()) Emphasise(kControlScreenRow, 40, 3);
}

void DrawParameterRow(u32 screenRow, i16 index) {
  const FixtureEditParameter& p = B().parameters[index];
  char text[64];
  // The name decides whether a parameter exists. An unnamed row shows just its number, even if
  // other fields hold values.
  if (p.name[0] == 0) {
    std::snprintf(text, sizeof text, "%2u", index + 1u);
    Put(screenRow, kDefinitionColumn, text);
    return;
  }
  // Starts as blanks, so a parameter without a coarse channel keeps the column width. The text is
  // three characters in each case, since the fine channel follows it with no separator in the
  // format.
  char coarse[8] = "   ";
  if (p.coarse == kOffsetAllChannels) {
    std::snprintf(coarse, sizeof coarse, "EXT");
  } else if (p.coarse < kOffsetAllChannels) {
    std::snprintf(coarse, sizeof coarse, "%2u ", p.coarse + 1u);
  }
  char fine[8] = "  ";
  if (p.fine <= kOffsetAllChannels) std::snprintf(fine, sizeof fine, "%2u", p.fine + 1u);
  // Home is a 16-bit value shown by its high byte: 0x80FF prints as 128.
  std::snprintf(text, sizeof text, "%2u %3u %-8.8s %s%s %c %c %c %3u %3u", index + 1u, p.function, p.name, coarse,
                fine, p.invert != 0 ? 'i' : ' ', kFamilyLetters[p.family < 7 ? p.family : 0], p.fade != 0 ? 'f' : ' ',
                p.home >> 8u, p.stepCount);
  Put(screenRow, kDefinitionColumn, text);
  // Marks the flag and the home value, because inverting a parameter mirrors its home as well.
  if (p.invert != 0) {
    Emphasise(screenRow, 34, 1);
    Emphasise(screenRow, 40, 3);
  }
}

void DrawParameters() {
  const i16 first = FirstShownParameter();
  // Stops at kMaxParameters, so the buffer's one extra element after the last parameter is never
  // drawn.
  for (i16 k = 0; k < kShownParameters && first + k < kMaxParameters; ++k) {
    DrawParameterRow(kFirstParameterScreenRow + static_cast<u32>(k), static_cast<i16>(first + k));
  }
}

// ---- The steps list -----------------------------------------------------------------------------

void DrawStepRows(i16 parameter) {
  const FixtureEditParameter& p = B().parameters[parameter];
  const bool palettes = FixturePaletteLimit(p.function) > 0;
  const char flagHead = p.function == kFunctionScroll ? 'D' : 'S';
  const char flagMark = p.function == kFunctionScroll ? 'd' : 's';
  char text[64];
  std::snprintf(text, sizeof text, palettes ? "   Name   Min Max %c Palette" : "   Name   Min Max %c", flagHead);
  Put(3, kStepsColumn, text);
  const i16 first = FirstShownStep();
  const i16 rows = StepRowsOf(parameter);
  for (i16 k = 0; k < kShownSteps && first + k < rows; ++k) {
    const i16 index = static_cast<i16>(first + k);
    const FixtureEditStep& s = p.steps[index];
    // A row past stepCount still shows its content once a name, limit or flag is set, so a
    // half-typed step stays visible. The commit check later recounts the steps from the named
    // rows.
    const bool shown = index < p.stepCount || s.name[0] != 0 || s.minimum != 0 || s.maximum != 0 || s.flag != 0;
    if (shown) {
      std::snprintf(text, sizeof text, "%2u %-6.6s %3u %3u %c %s", index + 1u, s.name, s.minimum >> 8u, s.maximum >> 8u,
                    s.flag != 0 ? flagMark : ' ', PaletteText(p.function, s.palette));
    } else {
      std::snprintf(text, sizeof text, "%2u", index + 1u);
    }
    Put(kFirstStepScreenRow + static_cast<u32>(k), kStepsColumn, text);
  }
}

void DrawControlRows() {
  Put(3, kStepsColumn, "   Name   Lev Tim Palette");
  static constexpr const char* kKinds[] = {"On", "Off", "Rst"};
  const i16 first = FirstShownStep();
  char text[64];
  for (i16 k = 0; k < kShownSteps && first + k < kMaxControls; ++k) {
    const i16 index = static_cast<i16>(first + k);
    const FixtureEditControl& c = B().controls[index];
    // The kind starts at column 66, the flag place in kStepEntries, where DrawStepCursor opens its
    // choice list. A control without a kind holds 99 and prints nothing there.
    std::snprintf(text, sizeof text, "%2u %-6.6s %3u %2u  %s", index + 1u, c.name, c.level, c.time,
                  c.kind < 3 ? kKinds[c.kind] : "");
    Put(kFirstStepScreenRow + static_cast<u32>(k), kStepsColumn, text);
  }
}

// ---- The field under the cursor ------------------------------------------------------------

void DrawFunctionBox() {
  const FunctionBox box = FunctionBoxAtCursor();
  for (u8 r = 0; r < box.count; ++r) {
    const u32 cell = TextCell(static_cast<u32>(box.row + r), static_cast<u32>(box.column));
    PutTextField(kMainTextScreen, cell, box.rows[r].text, kFunctionBoxWidth);
    FillRows(kMainTextScreen, kAttrPlane, cell, 1, kAttrHighlight, kFunctionBoxWidth);
  }
}

// The list boxes of the manufacturers and of a palette: one line of 11 characters per
// entry, each picking its number.
constexpr u8 kPickWidth = 11;

void DrawManufacturerBox(u8 column, u8 row) {
  const ManufacturerList list = BuildManufacturerPickList();
  // A scroll position past the end falls back to the top, so the subtraction on the next line
  // cannot wrap below zero.
  const u8 first = FixtureTypeViews.manufacturerFirst < list.count ? FixtureTypeViews.manufacturerFirst : 0;
  const u8 count = static_cast<u8>(std::min<u32>(kManufacturerPage, list.count - first));
  char rows[kManufacturerPage * kPickWidth + 1] = {};
  i16 ids[kManufacturerPage] = {};
  for (u8 k = 0; k < count; ++k) {
    const u8 entry = static_cast<u8>(first + k);
    char line[16];
    // Tested by position and not by number: the empty entry holds 0, which is also the number of a
    // real manufacturer.
    if (entry == 0) {
      std::snprintf(line, sizeof line, "-----------");
      ids[k] = kPickNoItem;
    } else {
      std::snprintf(line, sizeof line, " %02u: %-5.5s ", list.numbers[entry] % 100u, ManufacturerCode(list.numbers[entry]));
      // Ids are the number times ten, so manufacturer 12 gives 120. DrawPaletteBox scales its ids
      // the same way.
      ids[k] = static_cast<i16>(list.numbers[entry] * 10);
    }
    // Lines are packed without terminators, each exactly 11 characters. The zeroed extra byte at
    // the end of the array closes the last one.
    std::memcpy(rows + k * kPickWidth, line, kPickWidth);
  }
  DrawListBox(rows, column, row, kPickWidth, count, 5, nullptr, ids);
}

void DrawPaletteBox(u8 function, u8 column, u8 row) {
  const u8 limit = FixturePaletteLimit(function);
  char rows[(kMaxPaletteEntries + 2) * kPickWidth + 1] = {};
  i16 ids[kMaxPaletteEntries + 2] = {};
  std::memcpy(rows, "-----------", kPickWidth);
  ids[0] = kPickNoItem;
  // Line n shows palette code n - 1, as 0 is taken by NONE, and sits one row lower because of the
  // dashes. With a limit of 8 the dashes are row 0, NONE row 1 and codes 0 to 7 rows 2 to 9, ten
  // rows in all. The arrays have room for 16 rows, which suits a limit of up to 14.
  for (u8 n = 0; n <= limit && n <= kMaxPaletteEntries; ++n) {
    char line[16];
    std::snprintf(line, sizeof line, " %2u: %-6.6s", n, n == 0 ? "NONE" : PaletteText(function, static_cast<u8>(n - 1)));
    std::memcpy(rows + (n + 1u) * kPickWidth, line, kPickWidth);
    ids[n + 1] = static_cast<i16>(n * 10);
  }
  DrawListBox(rows, column, row, kPickWidth, static_cast<u8>(limit + 2), 2, nullptr, ids);
}

struct EntryPlace {
  u8 column;
  u8 width;
};
// Indexed by the view's column number; each place is where the matching row format prints that
// field. In a parameter row the function number is at column 15, the name at 19 and the coarse
// channel at 28.
constexpr EntryPlace kParameterEntries[] = {{15, 3}, {19, 8}, {28, 3}, {31, 2}, {34, 1},
                                            {36, 1}, {38, 1}, {40, 3}, {44, 3}};
constexpr EntryPlace kFileRowEntries[] = {{12, 5}, {20, 2}, {23, 12}, {36, 1}, {38, 3}, {42, 3}};
constexpr EntryPlace kStepEntries[] = {{51, 6}, {58, 3}, {62, 3}, {66, 1}, {68, 6}};

void DrawDefinitionCursor() {
  const i16 row = S().row;
  const i16 column = S().column;
  if (row == kEditFileRow) {
    const EntryPlace e = kFileRowEntries[std::clamp<i16>(column, 0, 5)];
    if (column == kEditColumnManufacturer) return DrawManufacturerBox(e.column, kFileScreenRow);
    return DrawNumberEntry(e.column, kFileScreenRow, e.width);
  }
  const EntryPlace e = kParameterEntries[std::clamp<i16>(column, 0, 8)];
  if (row == kEditControlRow) return DrawNumberEntry(e.column, kControlScreenRow, e.width);
  // The file and control rows are dealt with above, so this leaves the name row, which gets no
  // field here.
  if (row >= kMaxParameters) return;
  const u8 screenRow = static_cast<u8>(kFirstParameterScreenRow + row - FirstShownParameter());
  // The box goes first so that the number entry stays on top should the two overlap.
  if (column == kEditColumnNum) DrawFunctionBox();
  DrawNumberEntry(e.column, screenRow, e.width);
}

void DrawStepCursor() {
  const i16 parameter = S().stepsParameter;
  const u8 screenRow = static_cast<u8>(kFirstStepScreenRow + S().row - FirstShownStep());
  const EntryPlace e = kStepEntries[std::clamp<i16>(S().column, 0, 4)];
  if (S().column == kStepColumnFlag) {
    if (parameter == kEditControlsRow) {
      // One string of equal 9-character items, the first being the dashes; the spaces are part of
      // the layout. The list numbers run one ahead of the stored kinds: ON is 1 here and 0 in the
      // buffer.
      return DrawSetupChoiceList("--------- 0: NONE  1: ON    2: OFF   3: RST  ", 9, e.column, screenRow, 1);
    }
    const bool scroller = B().parameters[parameter].function == kFunctionScroll;
    return DrawSetupChoiceList(scroller ? "------------ 0: NO DARK  1: DARK    " : "------------ 0: NO STOP  1: STOP    ", 12,
                               e.column, screenRow, 1);
  }
  if (S().column == kStepColumnPalette && parameter != kEditControlsRow) {
    return DrawPaletteBox(B().parameters[parameter].function, e.column, screenRow);
  }
  DrawNumberEntry(e.column, screenRow, e.width);
}

}  // namespace

FunctionBox FunctionBoxAtCursor() {
  FunctionBox box;
  // The box belongs to the function number column of a parameter row. It is rebuilt from the
  // cursor on each call, with nothing kept between calls.
  if (!InDefinition() || S().row < 0 || S().row >= kMaxParameters || S().column != kEditColumnNum) return box;
  static constexpr const char* kGroups[] = {"POS", "DIM", "COL", "GOB", "BEAM", "XTRA"};
  constexpr u32 kGroupCodes = 20;
  // Each group owns 20 consecutive codes: 0 to 19 are POS, 20 to 39 DIM, 40 to 59 COL and so on up
  // to 119. Codes without a name are skipped and the rest close up, three to a row.
  for (u32 g = 0; g < 6; ++g) {
    FunctionBoxRow& head = box.rows[box.count++];
    std::snprintf(head.text, sizeof head.text, "----------------%s", kGroups[g]);
    std::memset(head.text + std::strlen(head.text), '-', kFunctionBoxWidth - std::strlen(head.text));
    // Starting at a full row makes the first named code open a new one, so a group never continues
    // on its heading or on the previous group's row.
    u32 cell = 3;
    for (u32 code = g * kGroupCodes; code < (g + 1) * kGroupCodes; ++code) {
      const char* name = FixtureFunctionName(static_cast<u8>(code));
      if (name == nullptr) continue;
      if (cell == 3) {
        if (box.count >= kFunctionBoxMaxRows) break;
        box.rows[box.count++] = FunctionBoxRow{};
        std::memset(box.rows[box.count - 1].text, ' ', kFunctionBoxWidth);
        cell = 0;
      }
      FunctionBoxRow& r = box.rows[box.count - 1];
      char text[24];
      std::snprintf(text, sizeof text, " %3u %-7.7s", code, name);
      // Copies the cell without its terminator, which would otherwise cut the row off after this
      // cell. The code is stored under the same row and cell index as the text.
      std::memcpy(r.text + cell * kFunctionBoxCell, text, kFunctionBoxCell);
      r.codes[cell++] = static_cast<i16>(code);
    }
  }
  const u8 screenRow = static_cast<u8>(kFirstParameterScreenRow + S().row - FirstShownParameter());
  // Placement needs the final row count, so it comes after all groups are filled. Column 15 is the
  // function number field the box belongs to.
  const ListBoxPlacement place = PlaceListBox(15, screenRow, kFunctionBoxWidth, box.count, 3);
  box.column = place.column;
  box.row = place.row;
  return box;
}

ManufacturerList BuildManufacturerPickList() {
  ManufacturerList list;
  list.numbers[list.count++] = 0;  // the empty entry
  // The table's end is recognised by the placeholder code that ManufacturerCode gives for an
  // unknown number.
  for (u8 n = 0; n < kUserManufacturer && std::strcmp(ManufacturerCode(n), "?????") != 0; ++n) {
    list.numbers[list.count++] = n;
  }
  // Sorting starts behind the empty entry, and the user manufacturer is added afterwards, so these
  // two keep the first and last places whatever their codes.
  std::sort(list.numbers + 1, list.numbers + list.count,
            [](u8 a, u8 b) { return std::strcmp(ManufacturerCode(a), ManufacturerCode(b)) < 0; });
  list.numbers[list.count++] = kUserManufacturer;
  return list;
}

void DrawFixtureDefinitionPanel() {
  Put(2, kDefinitionColumn, "Fixture Definition");
  Put(3, kDefinitionColumn, "Name  Ch Comment");
  // Views 0 and 1 always show the cached type.
  if (S().view == kFixtureViewPatch || S().view == kFixtureViewCache) {
    const u8 slot = ShownSlot();
    if (slot == kNoFixtureType || !FixtureSlotUsed(slot)) return;
    // Overwrites the whole edit buffer, which is why it is limited to the two views that do not
    // edit it. In the definition and steps views the buffer holds the user's changes and is drawn
    // as it stands.
    LoadFixtureEditBuffer(slot);
  }
  DrawHeader();
  DrawParameters();
}

void DrawFixtureStepsView() {
  Put(2, kStepsColumn, "Steps Definition");
  const i16 parameter = StepsListParameter();
  // The controls row must be tested first, since its number 66 lies beyond the parameter array. A
  // negative parameter or an unnamed one leaves just the title.
  if (parameter == kEditControlsRow) {
    DrawControlRows();
  } else if (parameter >= 0 && B().parameters[parameter].name[0] != 0) {
    DrawStepRows(parameter);
  }
  // An active text entry takes the place of the cursor field, so the two are never drawn together.
  if (TextEntryLine.active != 0) {
    DrawTextEntryLine();
  } else if (InDefinition()) {
    DrawDefinitionCursor();
  } else if (InSteps()) {
    DrawStepCursor();
  }
}

}  // namespace zn
