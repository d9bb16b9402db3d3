/*
 * Answers where a control of the panel picture lies and which one a mouse point hits, from
 * constant tables built at compile time. Positions are stored for the 24-master picture and moved
 * right by Shift for the wide one; the master banks go through MasterPlace and BankX instead,
 * because the wide panel grows inside them. An index out of range gives an empty rectangle, which
 * RectContains never matches. The hit tests run on the same geometry functions, so a control moved
 * in a table moves its click area too.
 */
#include "frontend/panel_layout.h"

#include <array>

#include "core/keys.h"
#include "core/level_math.h"

namespace zn {

namespace {

// Keys are square, so one size serves both sides: 30 for most, 25 for keys 95 to 97 and 13 for the
// encoder push buttons 90 to 94.
struct KeyPlace {
  i16 x = 0;
  i16 y = 0;
  u8 size = 30;
};
using KeyTable = std::array<KeyPlace, kPanelKeyCount>;

// A block of keys laid out row by row, left to right, starting at `first`.
constexpr void PlaceGrid(KeyTable& t, u32 first, std::initializer_list<i16> columns,
                         std::initializer_list<i16> rows) {
  // Keys count along a row before the next row starts: with first 28 and three columns, key 31
  // opens the second row. The table is evaluated at compile time, so an index past its end stops
  // the build.
  u32 key = first;
  for (i16 y : rows) {
    for (i16 x : columns) t[key++] = {x, y, 30};
  }
}

constexpr void PlaceColumn(KeyTable& t, u32 first, i16 x, std::initializer_list<i16> rows) {
  u32 key = first;
  for (i16 y : rows) t[key++] = {x, y, 30};
}

// The 24-master positions of every console key.
constexpr KeyTable MakeKeyTable() {
  KeyTable t{};
  // Numeric pad: 7 8 9 / 4 5 6 / 1 2 3 / 0 C .
  constexpr i16 padX[3] = {590, 621, 652};
  constexpr i16 padY[4] = {406, 437, 468, 499};
  // The pad counts upwards from its bottom rows, so the key codes need a table of their own. Keys
  // 0 and 10 end up side by side at x 590 and 621.
  constexpr u8 padKeys[4][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {0, 10, 11}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) t[padKeys[r][c]] = {padX[c], padY[r], 30};
  }
  // Bank buttons 1B..0B: two per column, the even key above.
  constexpr i16 bankX[5] = {618, 666, 714, 762, 810};
  // i / 2 picks the column and i % 2 the row: i = 3 puts key 15 at (666, 127).
  for (u32 i = 0; i < 10; ++i)
    t[12 + i] = {bankX[i / 2], static_cast<i16>(i % 2 == 0 ? 96 : 127), 30};
  // The blocks from here follow one another without a gap: 22 to 27, 28 to 45, 46 to 51, 52 to 56,
  // 57 to 62. A row added to one block would run into the next, so the later start numbers have to
  // move with it.
  PlaceColumn(t, 22, 400, {87, 331, 406, 437, 468, 499});
  PlaceGrid(t, 28, {466, 497, 528}, {175, 206, 253, 284, 331, 362});
  PlaceGrid(t, 46, {590, 621, 652}, {331, 362});
  PlaceColumn(t, 52, 714, {331, 406, 437, 468, 499});
  PlaceGrid(t, 57, {776, 807, 838}, {331, 362});
  // Keys 63 to 67 form a cross with key 65 in its middle.
  t[63] = {807, 422, 30};
  t[64] = {776, 453, 30};
  t[65] = {807, 453, 30};
  t[66] = {838, 453, 30};
  t[67] = {807, 484, 30};
  PlaceGrid(t, 68, {900, 931, 962}, {175, 206, 237, 284, 331, 362});
  t[86] = {1024, 87, 30};
  t[87] = {1055, 87, 30};
  t[88] = {1024, 331, 30};
  t[89] = {1055, 331, 30};
  // The push buttons in the encoder centres.
  t[90] = {630, 288, 13};
  t[91] = {723, 288, 13};
  t[92] = {816, 288, 13};
  t[93] = {506, 102, 13};
  t[94] = {939, 102, 13};
  t[95] = {928, 33, 25};
  t[96] = {963, 33, 25};
  t[97] = {998, 33, 25};
  return t;
}
constexpr KeyTable kKeyPlaces = MakeKeyTable();

struct SpecialFaderPlace {
  i16 left;
  i16 baseY;
};
// The bases are those of the two master fader rows, so equal levels stand at equal heights across
// the panel.
constexpr SpecialFaderPlace kSpecialFaders[kSpecialFaderCount] = {
    {1031, 517}, {1062, 517}, {1031, 273}, {407, 273}, {1062, 273}};

constexpr const char* kSpecialFaderNames[kSpecialFaderCount] = {"X1", "X2", "SX", "SM", "GM"};

// Each centre is the middle pixel of a 13-pixel push button: key 90 starts at (630, 288), and six
// pixels further lies (636, 294). The two tables have to change together.
constexpr PanelPoint kEncoderCentres[kPanelEncoderCount] = {
    {636, 294}, {729, 294}, {822, 294}, {512, 108}, {945, 108}};

constexpr PanelPoint kTrackballCentre = {946, 467};
constexpr PanelRect kTrackballRing = {920, 441, 974, 495};
constexpr PanelRect kLevelWheel = {497, 421, 527, 514};
constexpr PanelRect kCloseBox = {66, 33, 123, 58};

constexpr i32 kMasterBank = 12;
constexpr i32 kMasterPitch = 31;
constexpr i32 kFlashLeft = 5;
// Seven pixels right of the flash key's edge, which centres the 16-pixel knob in the 30-pixel key
// column.
constexpr i32 kFaderLeft = 12;
constexpr i32 kTopRowY = 87;
constexpr i32 kBottomRowY = 331;
constexpr i32 kTopFaderBase = 273;
constexpr i32 kBottomFaderBase = 517;
constexpr i32 kKnobWidth = 16;
constexpr i32 kKnobHeight = 32;
constexpr i32 kKnobTravelOffset = 15;
constexpr i32 kEncoderReach = 24;

i32 Shift(u8 masters) { return PanelMastersFor(masters) == 48 ? kPanelWideShift : 0; }

// Row (0 top, 1 bottom) and column of a master in the banks; false when out of range.
bool MasterPlace(u8 masters, u32 master, i32& row, i32& column) {
  // The banks have two rows, so the same master can change rows with the layout: master 13 is row
  // 1, column 1 of 24 masters, but row 0, column 13 of 48.
  const u32 count = PanelMastersFor(masters);
  if (master >= count) return false;
  const u32 perRow = count / 2;
  row = static_cast<i32>(master / perRow);
  column = static_cast<i32>(master % perRow);
  return true;
}

// The x of a bank column: the wide panel's second bank starts right of the first.
i32 BankX(i32 column, i32 firstLeft) {
  // With firstLeft 5, column 11 starts at 346 and column 12 at 5 + 395 = 400. The 24-master panel
  // stops at column 11 and never reaches the second formula.
  if (column < kMasterBank) return firstLeft + kMasterPitch * column;
  return firstLeft + kPanelWideShift + kMasterPitch * (column - kMasterBank);
}

PanelRect Moved(const PanelRect& r, i32 dx) { return {r.left + dx, r.top, r.right + dx, r.bottom}; }

// The keys of LEDs 0..30; LEDs 10 and 11 are the GO and PSbACK LEDs beside their keys.
// clang-format off
constexpr u8 kLedKeys[kPanelKeyLedRects - 1] = {
    kKeyBank1, kKeyBank2, kKeyBank3, kKeyBank4, kKeyBank5,
    kKeyBank6, kKeyBank7, kKeyBank8, kKeyBank9, kKeyBank10,
    kKeyGo, kKeyPsBack,
    kKeyTest, kKeyInvert, kKeyNext, kKeyShape, kKeyFanOut, kKeyTrackball, kKeyFlip, kKeyFine,
    kKeySm, kKeyBlind, kKeyModify, kKeyMacro, kKeyLearnTime,
    kKeyFlashMode, kKeySx, kKeyBlackout, kKeyEndJump, kKeyRate,
    kKeyMouse,
};
// clang-format on
constexpr PanelRect kGoLed = {1033, 387, 1044, 398};
constexpr PanelRect kBackLed = {1064, 387, 1075, 398};
// 12 + 6 + 12 fills a 30-pixel key, so the LED sits in the middle of its width.
constexpr i32 kLedInsetX = 12;
constexpr i32 kLedInsetY = 3;
constexpr i32 kLedSize = 6;
constexpr PanelRect kLamps[kPanelLampCount] = {{26, 33, 51, 58}, {1047, 33, 1072, 58}};
// The header gives the LCD's place on the wide panel; taking the shift off here lets LcdRect add
// it back like the other controls.
constexpr i32 kLcd24Left = kLcdLeft48 - kPanelWideShift;
constexpr i32 kLcdWidth = kLcdColumns * kLcdCellWidth;
constexpr i32 kLcdHeight = kLcdRows * kLcdCellHeight;
constexpr PanelRect kLcd24 = {kLcd24Left, 183, kLcd24Left + kLcdWidth, 183 + kLcdHeight};

// The LED of a key, or of a flash key: inset from the key's top-left corner.
PanelRect LedInKey(const PanelRect& key) {
  // An empty key has to stay empty, or an unknown master would get a 6 x 6 LED near the picture's
  // corner.
  if (key.right <= key.left) return {};
  const i32 left = key.left + kLedInsetX;
  const i32 top = key.top + kLedInsetY;
  return {left, top, left + kLedSize, top + kLedSize};
}

}  // namespace

bool RectContains(const PanelRect& rect, i32 x, i32 y) {
  // Right and bottom are exclusive, so touching rectangles never share a pixel.
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

u8 PanelMastersFor(u8 masterCount) { return masterCount == 48 ? 48 : 24; }

i32 PanelWidth(u8 masters) {
  return PanelMastersFor(masters) == 48 ? kPanelWidth48 : kPanelWidth24;
}

PanelRect KeyRect(u8 masters, u32 key) {
  if (key >= kPanelKeyCount) return {};
  const KeyPlace& k = kKeyPlaces[key];
  const i32 left = k.x + Shift(masters);
  return {left, k.y, left + k.size, k.y + k.size};
}

PanelRect FlashKeyRect(u8 masters, u32 master) {
  i32 row = 0;
  i32 column = 0;
  if (!MasterPlace(masters, master, row, column)) return {};
  const i32 left = BankX(column, kFlashLeft);
  const i32 top = row == 0 ? kTopRowY : kBottomRowY;
  return {left, top, left + 30, top + 30};
}

PanelRect CloseBoxRect(u8 masters) { return Moved(kCloseBox, Shift(masters)); }
PanelRect TrackballRingRect(u8 masters) { return Moved(kTrackballRing, Shift(masters)); }
PanelRect LevelWheelRect(u8 masters) { return Moved(kLevelWheel, Shift(masters)); }

PanelRect KeyLedRect(u8 masters, u32 led) {
  // These cases come before the table lookup: 10 and 11 have their own rectangles, and 31 is one
  // past the end of kLedKeys.
  if (led == 10) return Moved(kGoLed, Shift(masters));
  if (led == 11) return Moved(kBackLed, Shift(masters));
  if (led == kPanelKeyLedRects - 1) return TrackballRingRect(masters);
  if (led >= kPanelKeyLedRects) return {};
  return LedInKey(KeyRect(masters, kLedKeys[led]));
}

u8 KeyLedKey(u32 led) { return led < kPanelKeyLedRects - 1 ? kLedKeys[led] : kPanelKeyCount; }

PanelRect MasterLedRect(u8 masters, u32 master) { return LedInKey(FlashKeyRect(masters, master)); }

PanelRect LampRect(u8 masters, u32 lamp) {
  if (lamp >= kPanelLampCount) return {};
  return Moved(kLamps[lamp], Shift(masters));
}

PanelRect LcdRect(u8 masters) { return Moved(kLcd24, Shift(masters)); }

PanelPoint TrackballCentre(u8 masters) {
  return {kTrackballCentre.x + Shift(masters), kTrackballCentre.y};
}

PanelPoint EncoderCentre(u8 masters, u32 encoder) {
  if (encoder >= kPanelEncoderCount) return {};
  return {kEncoderCentres[encoder].x + Shift(masters), kEncoderCentres[encoder].y};
}

i32 EncoderCountsPerTurn(u32 encoder) { return encoder < 3 ? 64 : 32; }

PanelRect EncoderRect(u8 masters, u32 encoder) {
  // Needed although EncoderCentre checks too: its (0, 0) answer would otherwise become a real
  // click square round the picture's corner.
  if (encoder >= kPanelEncoderCount) return {};
  const PanelPoint c = EncoderCentre(masters, encoder);
  return {c.x - kEncoderReach, c.y - kEncoderReach, c.x + kEncoderReach + 1,
          c.y + kEncoderReach + 1};
}

FaderSlot SpecialFaderSlot(u8 masters, u32 fader) {
  if (fader >= kSpecialFaderCount) return {};
  return {kSpecialFaders[fader].left + Shift(masters), kSpecialFaders[fader].baseY};
}

const char* SpecialFaderName(u32 fader) { return fader < kSpecialFaderCount ? kSpecialFaderNames[fader] : ""; }

FaderSlot MasterFaderSlot(u8 masters, u32 master) {
  i32 row = 0;
  i32 column = 0;
  if (!MasterPlace(masters, master, row, column)) return {};
  return {BankX(column, kFaderLeft), row == 0 ? kTopFaderBase : kBottomFaderBase};
}

PanelRect FaderKnobRect(const FaderSlot& slot, u8 level) {
  // Row 15 of the knob lies at baseY minus the percentage: base 517 at 50 percent gives top 452
  // and the level row at 467.
  const i32 top = slot.baseY - (LevelToPercent(level) + kKnobTravelOffset);
  return {slot.left, top, slot.left + kKnobWidth, top + kKnobHeight};
}

u8 FaderLevelAt(const FaderSlot& slot, i32 mouseY) {
  i32 t = slot.baseY - mouseY;
  // Clamping comes before the unsigned cast, since a mouse below the base gives a negative t that
  // would turn into a huge percentage.
  if (t < 0) t = 0;
  if (t > 100) t = 100;
  return PercentToLevel(static_cast<u32>(t));
}

// The knob areas follow the given levels, so pass the levels the knobs are drawn at. Keys have a
// one-pixel gap between them, and a click there can hit nothing.
PanelHit HitTestButtons(u8 masters, const PanelFaderLevels& levels, i32 x, i32 y) {
  for (u32 key = 0; key < kPanelKeyCount; ++key) {
    if (RectContains(KeyRect(masters, key), x, y)) return {kHitKey, static_cast<u8>(key)};
  }
  const u32 count = PanelMastersFor(masters);
  for (u32 m = 0; m < count; ++m) {
    if (RectContains(FlashKeyRect(masters, m), x, y)) return {kHitFlashKey, static_cast<u8>(m)};
  }
  for (u32 f = 0; f < kSpecialFaderCount; ++f) {
    if (RectContains(FaderKnobRect(SpecialFaderSlot(masters, f), levels.special[f]), x, y)) {
      return {kHitSpecialFader, static_cast<u8>(f)};
    }
  }
  for (u32 m = 0; m < count; ++m) {
    if (RectContains(FaderKnobRect(MasterFaderSlot(masters, m), levels.masters[m]), x, y)) {
      return {kHitMasterFader, static_cast<u8>(m)};
    }
  }
  return {};
}

// An encoder's square also covers its push button, so calling this before HitTestButtons would
// make that button unreachable.
PanelHit HitTestDrags(u8 masters, i32 x, i32 y) {
  for (u32 e = 0; e < kPanelEncoderCount; ++e) {
    if (RectContains(EncoderRect(masters, e), x, y)) return {kHitEncoder, static_cast<u8>(e)};
  }
  if (RectContains(TrackballRingRect(masters), x, y)) return {kHitTrackball, 0};
  if (RectContains(LevelWheelRect(masters), x, y)) return {kHitLevelWheel, 0};
  if (RectContains(CloseBoxRect(masters), x, y)) return {kHitCloseBox, 0};
  return {};
}

}  // namespace zn
