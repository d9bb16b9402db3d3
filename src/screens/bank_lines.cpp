// The panel display: the three bank lines name what the ten bank buttons call in the bank
// kind in force and set the buttons' LEDs; the five lines below (the info line) show what
// the wheels drive, written by the screen's info line hook.
#include <algorithm>
#include <cstring>

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/key_leds.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"
#include "engine/wheel_page.h"
#include "screens/editor_view.h"
#include "screens/fixture_rows.h"
#include "screens/screen_services.h"
#include "screens/shape_editor_screen.h"
#include "ui/beeper.h"
#include "ui/console_calls.h"
#include "ui/list_window.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kLineChars = 40;
constexpr u32 kLcdChars = 320;
constexpr u32 kLcdInverseBytes = 40;
constexpr u32 kLines = 8;
constexpr u32 kCellChars = 8;
constexpr u32 kBlockColumns[3] = {0, 13, 26};
constexpr u8 kBankMacro = 1;
constexpr u8 kBankGroup = 2;

u8* Line(u32 line) { return GetLcdText() + line * kLineChars; }

// Text into a line from a column, cut at the line's end.
void Put(u32 line, u32 column, const char* text, u32 width = kLineChars) {
  if (line >= kLines) return;
  u8* at = Line(line);
  for (u32 i = 0; text[i] != 0 && i < width && column + i < kLineChars; ++i) at[column + i] = static_cast<u8>(text[i]);
}

void SetInverse(u32 line, u32 column) {
  const u32 c = line * kLineChars + column;
  GetLcdInverse()[c / 8] |= static_cast<u8>(0x80 >> (c % 8));
}

// The name of a stored object with a text field: its first 7 characters, or its number
// when the text is empty; false when the object is not stored.
bool StoredName(u32 record, u32 textField, u16 number, char (&out)[8]) {
  if (record == 0) return false;
  for (u32 i = 0; i < 7; ++i) out[i] = static_cast<char>(Load8(record + textField + i));
  out[7] = 0;
  if (out[0] == 0) FormatTenths(out, sizeof out, number, false);
  return true;
}

// The button's object name; false when the button stands for nothing.
bool ButtonName(u8 kind, u16 value, char (&out)[8]) {
  out[0] = 0;
  if (kind == kBankMacro) return StoredName(FindMacroRecord(value), kMacroTextField, value, out);
  if (kind == kBankGroup) return StoredName(FindGroup(value), kGroupTextField, value, out);
  const u8 family = static_cast<u8>(kind - 3);
  const BankFamily& f = kBankFamilies[family];
  if (ResolveBankPalette(f.base, value) == 0) return false;
  if (value > f.threshold) {
    const u16 id = MakePaletteId(f.base >> kPaletteFamilyShift, static_cast<u16>(value - f.threshold));
    const u32 palette = FindPalette(kFindExact, id);
    return StoredName(palette, kPaletteTextField, static_cast<u16>(value - f.threshold), out);
  }
  const u32 n = GetBuiltinPaletteName(out, 7, static_cast<u16>(value / 10), family, 3);
  out[n < 7 ? n : 7] = 0;
  return true;
}

void DrawTitle(u8 kind, u16 base) {
  static constexpr const char* kPaletteTitles[6] = {"  POS", "  DIM", "  COL", "  GOB", " BEAM", " XTRA"};
  const char* mode = BankMode() == 0 ? "Auto" : "Bank";
  const u32 page = base / 100u;
  const u32 first = base / 10u + 1;
  char text[64];
  if (kind == kBankMacro || kind == kBankGroup) {
    FormatConsole(text, sizeof text, "%s-%s          Page %3u: %4u-%-4u",
                  kind == kBankMacro ? "Macro" : "Group", mode, page, first, first + 9);
  } else {
    const BankFamily& f = kBankFamilies[kind - 3];
    const bool builtIns = base + 9u < f.threshold;
    FormatConsole(text, sizeof text, "%s-%s  %sPage %3u: %4u-%-4u", kPaletteTitles[kind - 3], mode,
                  builtIns ? "Palette-" : "        ", page, first, first + 9);
  }
  Put(0, 0, text);
}

void WriteInverseMask(u8 paletteView) {
  u8* inverse = GetLcdInverse();
  std::memset(inverse, 0, kLcdInverseBytes);
  for (u32 c = 0; c < kLineChars; ++c) {
    SetInverse(0, c);
    SetInverse(3, c);
  }
  for (u32 cell = 0; cell < kLineChars; cell += kCellChars) {
    SetInverse(1, cell);
    SetInverse(2, cell);
  }
  for (u32 line = 4; line < kLines; ++line) {
    for (u32 c : {0u, 13u, 26u, 39u}) SetInverse(line, c);
  }
  const u32 fieldEnd = paletteView != 0 ? 11 : 7;
  for (u32 block : kBlockColumns) {
    for (u32 c = 2; c <= fieldEnd; ++c) SetInverse(6, block + c);
  }
  if (OutputWindowStart(0) >= kFamilyViewStart) {
    for (u32 i = 0; i < kLcdInverseBytes; ++i) inverse[i] = static_cast<u8>(~inverse[i]);
  }
}

// Block 0 while wheel 1 drives the crossfaders: the rate class of crossfader X with its
// neighbours, the current class on line 6.
void FormatCrossfaderInfo(u32 column) {
  static constexpr const char* kClasses[9] = {"", "", "Cut ", "Rate++", "100%", "Rate--", "STOP", "", ""};
  if (CrossfaderWheelTarget == 0) Put(3, column, "*");
  Put(3, column + 1, "Rate X", 12);
  const u8 rateClass = GetCrossfaderRateClass(0);
  for (u32 line = 4; line < kLines; ++line) {
    const u32 entry = rateClass + (line - 4);
    if (entry < 9) Put(line, column + 2, kClasses[entry], 6);
  }
  char rate[kFieldTextSize];
  FormatRate(rate, sizeof rate, Load8(CrossfaderOffset(0) + kCrossfaderRateField));
  Put(6, column + 8, rate, 5);
}


u8 WheelMark() { return GetFeedbackMark() == 2 ? '#' : '*'; }

// The info line's palette index of a family for the first selected fixture: the palette
// wheel's own position, 8 to a palette.
u32 KeptPaletteIndex(u8 family) { return WheelPage.paletteWheel[family] / 8u; }

// The palettes the first selected fixture shows, into the kept indexes; left alone while
// the WHEEL key holds the palette wheels (their turns are shown, not yet recalled). A
// turn's part of a palette is kept while the fixture still shows the palette.
void RefreshPaletteIndexes() {
  if (WheelPage.stepHeld != 0) return;
  const u16 fixture = FirstSelectedFixture();
  if (fixture >= kFixtureCount) return;
  for (u8 f = 0; f < 6; ++f) {
    const i32 shown = GetFixturePaletteIndex(fixture, f, 0);
    const u32 index = shown > 0 ? static_cast<u32>(shown) : 0u;
    if (KeptPaletteIndex(f) != index) WheelPage.paletteWheel[f] = static_cast<u16>(index * 8u);
  }
}

// One wheel's parameter in a block: the wheel mark, the name and family, and for the first
// selected fixture the steps around its value with the wheel's percentage.
void FormatParamInfo(u32 column, u8 slot, u32 position) {
  static constexpr const char* kFamilyTexts[6] = {"POS", "DIM", "COL", "GOB", "BEA", "XTR"};
  const u32 width = 13;
  const u8 entry = WheelOrderEntry(slot, position);
  const bool parameterHere = entry < kOrderEmpty && entry < TypeByte(FixtureSlotOffset(slot) + kTypeParameterCount);
  const bool marked = WheelPage.page == position;
  const char mark[2] = {static_cast<char>(WheelMark()), 0};
  char text[kFieldTextSize];
  if (!parameterHere) {
    if (position != 0 || !WheelPositionUsable(slot, 0)) return;
    if (marked) Put(3, column, mark);
    Put(3, column + 1, "Virtual", width - 1);
    FormatConsole(text, sizeof text, "@%+d", static_cast<int>(GetWheelPercent(0)));
    Put(6, column + 8, text, width - 8);
    return;
  }
  const u32 parameter = FixtureParameterAt(slot, entry);
  if (marked) Put(3, column, mark);
  char name[kParamNameSize + 1] = {};
  for (u32 i = 0; i < kParamNameSize; ++i) name[i] = static_cast<char>(TypeByte(parameter + kParamName + i));
  Put(3, column + 1, name, kParamNameSize);
  Put(3, column + 9, ":");
  Put(3, column + 10, kFamilyTexts[std::min<u32>(TypeByte(parameter + kParamFunction) / 20u, 5)], 3);
  const u16 fixture = FirstSelectedFixture();
  if (fixture >= kFixtureCount) return;
  const u32 cell = ChannelCount() + fixture * kFixtureAttributes + TypeByte(parameter + kParamAttribute) % kFixtureAttributes;
  const u16 value = ReadShownCell(cell).value;
  const u32 steps = ParameterStepCount(parameter);
  if (steps != 0) {
    const i32 current = static_cast<i32>(StepIndexOfValue(parameter, value));
    for (u32 line = 4; line < kLines; ++line) {
      const i32 step = current + 6 - static_cast<i32>(line);
      if (step < 0 || step >= static_cast<i32>(steps)) continue;
      char stepName[kStepNameSize + 1] = {};
      const u32 at = FixtureStepAt(parameter, static_cast<u32>(step));
      for (u32 i = 0; i < kStepNameSize; ++i) stepName[i] = static_cast<char>(TypeByte(at + kStepName + i));
      Put(line, column + 2, stepName, line == 6 ? 6 : width - 2);
    }
  }
  if (!IsWheelValid(static_cast<u8>(position))) return;
  FormatConsole(text, sizeof text, "@%+d", static_cast<int>(GetWheelPercent(static_cast<u8>(position))));
  Put(6, column + 8, text, width - 8);
}

// One family's palette wheel in a block: the wheel mark, the caption, and for the first
// selected fixture the palettes around the kept index.
void FormatPaletteInfo(u32 column, u8 value) {
  static constexpr const char* kCaptions[6] = {"POS", "DIM", "COL", "GOB", "BEAM", "XTRA"};
  const u8 family = static_cast<u8>(value - kPaletteWheelPage);
  if (family >= 6) return;
  if (WheelPage.page == value) {
    const char mark[2] = {static_cast<char>(WheelMark()), 0};
    Put(3, column, mark);
  }
  Put(3, column + 1, kCaptions[family], 12);
  if (FirstSelectedFixture() >= kFixtureCount) return;
  const i32 kept = static_cast<i32>(KeptPaletteIndex(family));
  const i32 last = CountFamilyPalettes(family, false);
  for (u32 line = 4; line < kLines; ++line) {
    const i32 entry = kept + 6 - static_cast<i32>(line);
    if (entry <= 0 || entry > last) continue;
    char name[12] = {};
    const u32 n = GetBuiltinPaletteName(name, 10, static_cast<u16>(entry), family, 0);
    name[n < 10 ? n : 10] = 0;
    Put(line, column + 2, name, 10);
  }
  Put(6, column + 1, kept > CountFamilyPalettes(family, true) ? "l" : "p");
}
}  // namespace

void DrawBankLines() {
  std::memset(GetLcdText(), ' ', kLcdChars);
  const u8 kind = BankKindInForce();
  const u16 base = BankBase(kind - 1u);
  DrawTitle(kind, base);
  bool exists[10] = {};
  for (u8 n = 1; n <= 10; ++n) {
    const u32 line = n % 2 != 0 ? 1 : 2;
    const u32 column = kCellChars * ((n - 1u) / 2u);
    const char digit[2] = {static_cast<char>('0' + n % 10), 0};
    Put(line, column, digit);
    char name[8];
    exists[n - 1] = ButtonName(kind, static_cast<u16>(base + 10u * n), name);
    Put(line, column + 1, name, 7);
  }
  u8 paletteView = 0;
  const InfoLineProvider provider = g_ScreenHooks.InfoLine != nullptr ? g_ScreenHooks.InfoLine : DefaultInfoLine;
  provider(paletteView);
  WriteInverseMask(paletteView);
  MarkLcdChanged();
  for (u8 n = 0; n < 10; ++n) SetKeyLed(n, exists[n] ? kLedOn : kLedOff);
}

void DefaultInfoLine(u8& paletteView) {
  if (ListWindow.state != kListWindowClosed && ListWindow.kind == kListShapes) return DrawShapeParamPanel(paletteView);
  if (CrossfaderWheelMode != 0) return FormatCrossfaderInfo(kBlockColumns[0]);
  const u8 focus = GetFocusFixtureType();
  if (focus < kFixtureTypeSlotCount) {
    const u8 start = OutputWindowStart(focus);
    if (start >= kFamilyViewStart) {
      RefreshPaletteIndexes();
      const u8 first = start >= kFamilyViewLast ? 3 : 0;
      for (u8 b = 0; b < 3; ++b) FormatPaletteInfo(kBlockColumns[b], static_cast<u8>(kPaletteWheelPage + first + b));
    } else {
      const u32 from = WheelPage.basicPage != 0 ? 0u : start;
      for (u32 b = 0; b < 3; ++b) FormatParamInfo(kBlockColumns[b], focus, from + b);
    }
  }
  paletteView = OutputWindowStart(0) >= kFamilyViewStart ? 1 : 0;
}

}  // namespace zn
