/*
 * Paints the control panel from a plain input struct and reads pixels back, then checks how that
 * struct is filled from the running program. The painting tests start from BlankInput, change a
 * few fields and call Paint; where they compare two pictures, they hold whatever the artwork looks
 * like. Positions come mainly from the layout functions, so a moved control is followed. The
 * gather tests write to shared panel, input and settings state, which has to be reset around them,
 * and the remote control test runs the console, whose ticks publish who has control.
 */
#include "frontend/panel_paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/hot_spots.h"
#include "core/arena.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "frontend/input_map.h"
#include "frontend/monitor_paint.h"
#include "frontend/panel_side.h"
#include "network/network.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

// Entries of the 16-colour VGA palette. The trackball ring is checked against pure red, green and
// blue mixes instead.
constexpr u32 kLightGrey = 0xAAAAAA;
constexpr u32 kDarkGrey = 0x555555;
constexpr u32 kLightBlue = 0x5555FF;
constexpr u32 kBlue = 0x0000AA;
constexpr u32 kLightRed = 0xFF5555;
constexpr u32 kLightGreen = 0x55FF55;
constexpr u32 kCyan = 0x00AAAA;
constexpr u32 kBrown = 0xAA5500;
constexpr u32 kYellow = 0xFFFF55;
constexpr u32 kWhite = 0xFFFFFF;

struct Picture {
  u8 masters;
  std::vector<u32> pixels;
  // The row stride depends on the layout: 1094 pixels for 24 masters, 1490 for 48.
  u32 At(i32 x, i32 y) const { return pixels.at(static_cast<size_t>(y) * PanelWidth(masters) + x); }
  u32 Centre(const PanelRect& r) const {
    return At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

PanelPaintInput BlankInput(u8 masters) {
  PanelPaintInput in;
  in.masters = masters;
  for (u8& c : in.lcdText) c = ' ';
  return in;
}

Picture Paint(const PanelPaintInput& in) {
  // The count is brought to 24 or 48 first, so a picture painted for a damaged 0 is read with the
  // 1094-pixel stride.
  Picture p{PanelMastersFor(in.masters), {}};
  PaintPanel(in, p.pixels);
  return p;
}

TEST(PanelPaint, PictureSizeAndLcdPlacePerLayout) {
  struct Case {
    u8 masters;
    i32 width, lcdLeft;
  } cases[] = {{24, 1094, 609}, {48, 1490, 1004}, {0, 1094, 609}};
  for (const Case& c : cases) {
    const Picture p = Paint(BlankInput(c.masters));
    EXPECT_EQ(p.pixels.size(), static_cast<size_t>(c.width) * 538) << int(c.masters);
    const PanelRect lcd = LcdRect(c.masters);
    EXPECT_EQ(lcd.left, c.lcdLeft);
    EXPECT_EQ(lcd.top, kLcdTop);
    EXPECT_EQ(lcd.right - lcd.left, 240);
    EXPECT_EQ(lcd.bottom - lcd.top, 64);
    // A blank LCD is light blue to its edges and no further.
    EXPECT_EQ(p.At(lcd.left, lcd.top), kLightBlue);
    EXPECT_EQ(p.At(lcd.right - 1, lcd.bottom - 1), kLightBlue);
    EXPECT_NE(p.At(lcd.left - 1, lcd.top), kLightBlue);
    EXPECT_NE(p.At(lcd.right, lcd.bottom - 1), kLightBlue);
  }
  EXPECT_EQ(LcdRect(24).left, kLcdLeft24);
}

// 'A' lights columns 1..3 of its top row and leaves column 0 dark.
TEST(PanelPaint, LcdTextColourFollowsTheLevel) {
  // The colour changes at 25 and 50: dark grey below 25, light grey up to 49, white from 50.
  struct Case {
    u8 level;
    u32 colour;
  } cases[] = {{30, kLightGrey}, {50, kWhite},    {20, kDarkGrey}, {49, kLightGrey},
               {25, kLightGrey}, {24, kDarkGrey}, {100, kWhite}};
  for (const Case& c : cases) {
    PanelPaintInput in = BlankInput(48);
    in.lcdLevel = c.level;
    in.lcdText[0] = 'A';
    const Picture p = Paint(in);
    const PanelRect lcd = LcdRect(48);
    EXPECT_EQ(p.At(lcd.left + 1, lcd.top), c.colour) << int(c.level);
    EXPECT_EQ(p.At(lcd.left, lcd.top), kLightBlue) << int(c.level);
    EXPECT_EQ(LcdTextColour(c.level), c.colour);
  }
}

TEST(PanelPaint, InverseLcdCellsSwapTheColours) {
  PanelPaintInput in = BlankInput(24);
  in.lcdLevel = 100;
  // Row 1: cells 1 ('A') and 3..5 inverse; cell 2 between them is normal.
  const u32 row1 = 40;
  for (u32 col : {1u, 3u, 4u, 5u}) {
    const u32 cell = row1 + col;
    // One bit per cell, highest bit first: cell 41 is bit 0x40 of byte 5, and with cells 43..45
    // that byte becomes 0x5C.
    in.lcdInverse[cell / 8] |= static_cast<u8>(0x80 >> (cell % 8));
  }
  in.lcdText[row1 + 1] = 'A';
  in.lcdText[row1 + 2] = 'A';
  const Picture p = Paint(in);
  const PanelRect lcd = LcdRect(24);
  auto cellX = [&](u32 col) { return lcd.left + static_cast<i32>(col) * 6; };
  const i32 y = lcd.top + 8;
  EXPECT_EQ(p.At(cellX(1) + 1, y), kLightBlue);  // glyph pixel of an inverse cell
  EXPECT_EQ(p.At(cellX(1), y), kWhite);          // its background in the text colour
  EXPECT_EQ(p.At(cellX(2) + 1, y), kWhite);      // the normal cell next to it
  EXPECT_EQ(p.At(cellX(2), y), kLightBlue);
  // A blank inverse cell is solid text colour; its bottom right pixel shows that the swap fills
  // the whole 6 x 8 cell.
  for (u32 col : {3u, 4u, 5u}) EXPECT_EQ(p.At(cellX(col) + 5, y + 7), kWhite) << col;
  EXPECT_EQ(p.At(cellX(6), y + 7), kLightBlue);
  EXPECT_EQ(p.At(cellX(1), y - 1), kLightBlue);  // row 0 above is untouched
}

TEST(PanelPaint, EncodersShowTheirDotAndTheOneBeingTurned) {
  PanelPaintInput in = BlankInput(48);
  for (u32 e = 0; e < kPanelEncoderCount; ++e) {
    const PanelPoint c = EncoderCentre(48, e);
    in.encoderDots[e] = {c.x + 14, c.y};
  }
  in.draggedEncoder = 2;
  const Picture p = Paint(in);
  for (u32 e = 0; e < kPanelEncoderCount; ++e) {
    const PanelPoint c = EncoderCentre(48, e);
    EXPECT_EQ(p.At(c.x + 14, c.y), e == 2 ? kLightRed : kDarkGrey) << e;
    // The dot still covers the pixel 4 below its centre but not the one 6 below.
    EXPECT_EQ(p.At(c.x + 14, c.y + 4), e == 2 ? kLightRed : kDarkGrey) << e;
    EXPECT_EQ(p.At(c.x + 14, c.y + 6), kLightGrey) << e;
    EXPECT_EQ(p.At(c.x, c.y - 20), kCyan) << e;  // the inner circle
    // Distance 22 lies between the inner circle at 20 and the edge of the outer one, which is
    // passed before 26.
    EXPECT_EQ(p.At(c.x - 22, c.y), kLightGrey) << e;
    EXPECT_NE(p.At(c.x - 26, c.y), kLightGrey) << e;  // outside the outer circle
  }
}

TEST(PanelPaint, HeldKeysAndFlashKeysAreInvertedOnce) {
  const Picture plain = Paint(BlankInput(24));
  struct Case {
    // Index 98 means no key and 48 no flash key, each one past the last.
    u8 pressedKey, secondKey, pressedFlash, secondFlash;
  } cases[] = {{57, 98, 48, 48}, {57, 65, 48, 48}, {57, 57, 48, 48}, {98, 98, 14, 48},
               {98, 98, 14, 3},  {98, 98, 30, 48}};  // flash 30 is not on the 24 panel
  // Naming key 57 in both fields must invert it once: two XORs with 0xFFFFFF would give back the
  // plain picture.
  for (const Case& c : cases) {
    PanelPaintInput in = BlankInput(24);
    in.pressedKey = c.pressedKey;
    in.secondKey = c.secondKey;
    in.pressedFlash = c.pressedFlash;
    in.secondFlash = c.secondFlash;
    const Picture p = Paint(in);
    for (u8 key : {u8{57}, u8{65}}) {
      const bool held = key == c.pressedKey || key == c.secondKey;
      const PanelRect r = KeyRect(24, key);
      for (auto [x, y] : {std::pair{r.left, r.top}, std::pair{r.left + 9, r.top + 20}}) {
        EXPECT_EQ(p.At(x, y), held ? plain.At(x, y) ^ 0xFFFFFF : plain.At(x, y)) << int(key);
      }
    }
    for (u8 m : {u8{3}, u8{14}}) {
      const bool held = m == c.pressedFlash || m == c.secondFlash;
      const PanelRect r = FlashKeyRect(24, m);
      EXPECT_EQ(p.At(r.right - 1, r.bottom - 1),
                held ? plain.At(r.right - 1, r.bottom - 1) ^ 0xFFFFFF
                     : plain.At(r.right - 1, r.bottom - 1))
          << int(m);
    }
  }
}

// The knob's level line is its icon row 15: base - percent for every level.
TEST(PanelPaint, FaderKnobsStandAtTheirLevelsAndHeldKnobsAreInverted) {
  for (u8 level : {u8{0}, u8{128}, u8{255}}) {
    PanelPaintInput in = BlankInput(48);
    in.levels.masters[47] = level;
    in.levels.special[1] = level;
    const Picture plain = Paint(in);
    const FaderSlot master = MasterFaderSlot(48, 47);
    const FaderSlot x2 = SpecialFaderSlot(48, 1);
    const i32 percent = LevelToPercent(level);
    // Icon row 15 lands on baseY - percent because the knob's top is at baseY - (percent + 15).
    EXPECT_EQ(plain.At(master.left + 4, master.baseY - percent), kWhite) << int(level);
    EXPECT_EQ(plain.At(x2.left + 4, x2.baseY - percent), kWhite) << int(level);

    in.draggedMaster = 47;
    // The special fader is marked through linkedSpecial and not as the dragged one, and is
    // inverted all the same.
    in.linkedSpecial = 1;
    const Picture held = Paint(in);
    for (const FaderSlot& slot : {master, x2}) {
      const PanelRect knob = FaderKnobRect(slot, level);
      EXPECT_EQ(knob.top, slot.baseY - (percent + 15));
      for (auto [x, y] : {std::pair{knob.left, knob.top}, std::pair{knob.left + 8, knob.top + 8},
                          std::pair{knob.right - 1, knob.bottom - 1}}) {
        EXPECT_EQ(held.At(x, y), plain.At(x, y) ^ 0xFFFFFF) << int(level);
      }
      // One pixel to the left of the knob and one below it, to show that the inversion stays
      // within its rectangle.
      EXPECT_EQ(held.At(knob.left - 1, knob.top + 8), plain.At(knob.left - 1, knob.top + 8));
      EXPECT_EQ(held.At(knob.left + 8, knob.bottom), plain.At(knob.left + 8, knob.bottom));
    }
  }
}

TEST(PanelPaint, KeyLedColours) {
  // LEDs 0..19 are light blue when lit, 20..29 light red and 30 light green.
  struct Case {
    u32 led;
    u32 lit;
  } cases[] = {{0, kLightBlue}, {9, kLightBlue}, {10, kLightBlue}, {19, kLightBlue},
               {20, kLightRed}, {25, kLightRed}, {29, kLightRed},  {30, kLightGreen}};
  for (u8 masters : {u8{24}, u8{48}}) {
    PanelPaintInput in = BlankInput(masters);
    // Lights the even LEDs, then 25 and 29; 9 and 19 stay off and must show dark grey.
    for (u32 led = 0; led < kPanelKeyLeds; led += 2) in.ledLit[led] = 1;
    in.ledLit[25] = 1;
    in.ledLit[29] = 1;
    const Picture p = Paint(in);
    for (const Case& c : cases) {
      const bool lit = in.ledLit[c.led] != 0;
      EXPECT_EQ(p.Centre(KeyLedRect(masters, c.led)), lit ? c.lit : kDarkGrey) << c.led;
    }
    EXPECT_EQ(p.Centre(KeyLedRect(masters, 1)), kDarkGrey);
  }
}

TEST(PanelPaint, TrackballRingMixesItsLeds) {
  // Lit LEDs combine by colour channel: 31 is red, 32 green, 33 blue and 34 all three. Red and
  // green give 0xFFFF00, while red and white stay 0xFFFFFF. With none lit the ring is light grey,
  // not black.
  struct Case {
    std::vector<u32> lit;
    u32 colour;
  } cases[] = {{{}, kLightGrey}, {{31, 32}, 0xFFFF00}, {{34}, 0xFFFFFF},    {{31}, 0xFF0000},
               {{33}, 0x0000FF}, {{32, 33}, 0x00FFFF}, {{31, 34}, 0xFFFFFF}};
  for (const Case& c : cases) {
    PanelPaintInput in = BlankInput(24);
    for (u32 led : c.lit) in.ledLit[led] = 1;
    const Picture p = Paint(in);
    const PanelRect ring = TrackballRingRect(24);
    EXPECT_EQ(p.Centre(ring), c.colour) << c.lit.size();
    EXPECT_EQ(p.At(ring.left + 3, (ring.top + ring.bottom) / 2), c.colour);
  }
  PanelPaintInput in = BlankInput(24);
  in.trackballDrag = true;
  // The dot is moved 10 pixels each way off the centre, so the centre still shows the ring's own
  // colour.
  in.trackballDot = {TrackballCentre(24).x + 10, TrackballCentre(24).y - 10};
  const Picture p = Paint(in);
  EXPECT_EQ(p.At(in.trackballDot.x, in.trackballDot.y + 4), kLightRed);
  EXPECT_EQ(p.Centre(TrackballRingRect(24)), kLightGrey);
}

TEST(PanelPaint, LampsAndMasterLedsByLevel) {
  // A lamp has three steps, changing at 33 and 66.
  struct Lamp {
    u8 level;
    u32 colour;
  } lamps[] = {{0, kDarkGrey}, {32, kDarkGrey}, {33, kBrown},
               {65, kBrown},   {66, kYellow},   {100, kYellow}};
  for (const Lamp& c : lamps) {
    PanelPaintInput in = BlankInput(48);
    in.lampLevel = c.level;
    const Picture p = Paint(in);
    for (u32 lamp = 0; lamp < kPanelLampCount; ++lamp) {
      EXPECT_EQ(p.Centre(LampRect(48, lamp)), c.colour) << int(c.level) << " lamp " << lamp;
    }
  }
  // The LED splits 0..255 into thirds: dark below 85, blue up to 169, light blue from 170.
  struct Led {
    u8 brightness;
    u32 colour;
  } leds[] = {{128, kBlue}, {255, kLightBlue}, {0, kDarkGrey},   {84, kDarkGrey},
              {85, kBlue},  {169, kBlue},      {170, kLightBlue}};
  for (u8 masters : {u8{24}, u8{48}}) {
    PanelPaintInput in = BlankInput(masters);
    // Fills from the last master down, 23..17 or 47..41, so the far end of each layout is covered.
    for (u32 i = 0; i < std::size(leds); ++i)
      in.masterBrightness[masters - 1 - i] = leds[i].brightness;
    const Picture p = Paint(in);
    for (u32 i = 0; i < std::size(leds); ++i) {
      EXPECT_EQ(p.Centre(MasterLedRect(masters, masters - 1 - i)), leds[i].colour)
          << int(masters) << " brightness " << int(leds[i].brightness);
    }
  }
}

TEST(PanelPaint, LevelWheelBarWhileDragged) {
  const PanelRect w = LevelWheelRect(48);
  PanelPaintInput in = BlankInput(48);
  in.wheelMark = 440;
  const Picture still = Paint(in);
  in.wheelDrag = true;
  const Picture moved = Paint(in);
  // The bar is five rows, 438..442, with the mark in the middle; rows 437 and 443, checked below,
  // must not change.
  for (i32 y = in.wheelMark - 2; y < in.wheelMark + 3; ++y) {
    EXPECT_EQ(moved.At(w.left, y), kLightRed) << y;
    EXPECT_EQ(moved.At(w.right - 1, y), kLightRed) << y;
  }
  for (i32 y : {in.wheelMark - 3, in.wheelMark + 3}) {
    EXPECT_EQ(moved.At(w.left + 5, y), still.At(w.left + 5, y)) << y;
  }
  EXPECT_NE(still.At(w.left, in.wheelMark), kLightRed);
}

TEST(PanelPaint, WholePictureInversion) {
  PanelPaintInput in = BlankInput(24);
  in.lcdText[5] = 'Z';
  in.ledLit[3] = 1;
  // The held key is inverted by itself and again with the whole picture, so it ends up in its
  // normal colours.
  in.pressedKey = 40;
  const Picture plain = Paint(in);
  in.inverted = true;
  const Picture inverted = Paint(in);
  ASSERT_EQ(plain.pixels.size(), inverted.pixels.size());
  for (size_t i = 0; i < plain.pixels.size(); ++i) {
    ASSERT_EQ(inverted.pixels[i], plain.pixels[i] ^ 0xFFFFFF) << i;
  }
}

TEST(PanelPaint, C0PadShowsCThenZero) {
  PanelPaintInput in = BlankInput(48);
  const Picture plain = Paint(in);
  in.numericPadC0 = true;
  const Picture c0 = Paint(in);
  const PanelRect zero = KeyRect(48, 0);
  const PanelRect clear = KeyRect(48, 10);
  ASSERT_EQ(clear.left, zero.left + 31);
  // The setting swaps the faces of keys 0 and 10 while their rectangles stay put, so each whole
  // face is looked for in the other's place.
  for (i32 y = 0; y < 30; ++y) {
    for (i32 x = 0; x < 30; ++x) {
      ASSERT_EQ(c0.At(zero.left + x, zero.top + y), plain.At(clear.left + x, clear.top + y));
      ASSERT_EQ(c0.At(clear.left + x, clear.top + y), plain.At(zero.left + x, zero.top + y));
    }
  }
}

// Every named key carries its own caption: no two keys of the same size look alike.
TEST(PanelPaint, ArtworkKeysAreDistinguishable) {
  const std::vector<u32>& art = PanelArtwork(24);
  auto face = [&](u32 key) {
    const PanelRect r = KeyRect(24, key);
    std::vector<u32> out;
    for (i32 y = r.top; y < r.bottom; ++y) {
      for (i32 x = r.left; x < r.right; ++x) out.push_back(art[y * kPanelWidth24 + x]);
    }
    return out;
  };
  std::vector<std::vector<u32>> faces;
  for (u32 key = 0; key < 90; ++key) faces.push_back(face(key));
  for (u32 a = 0; a < faces.size(); ++a) {
    for (u32 b = a + 1; b < faces.size(); ++b) EXPECT_NE(faces[a], faces[b]) << a << " " << b;
  }
  EXPECT_EQ(&PanelArtwork(48), &PanelArtwork(48));  // drawn once
  EXPECT_EQ(PanelArtwork(48).size(), static_cast<size_t>(kPanelWidth48) * kPanelHeight);
}

TEST(PanelPaint, TheSpecialFadersAreNamedBesideTheirTravel) {
  for (u8 masters : {24, 48}) {
    const std::vector<u32>& art = PanelArtwork(masters);
    const i32 width = PanelWidth(masters);
    // The white pixels of the 11 columns left of a knob's body at the top of its groove.
    auto label = [&](const FaderSlot& slot) {
      std::vector<bool> lit;
      for (i32 y = slot.baseY - 104; y < slot.baseY - 94; ++y) {
        for (i32 x = slot.left - 13; x < slot.left - 2; ++x) lit.push_back(art[y * width + x] == kWhite);
      }
      return lit;
    };
    // The same window beside a master fader holds no white, which shows that the white counted
    // below is lettering and not part of a groove.
    const std::vector<bool> none = label(MasterFaderSlot(masters, 0));
    EXPECT_EQ(std::count(none.begin(), none.end(), true), 0) << "a master fader has no name";
    std::vector<std::vector<bool>> names;
    for (u32 f = 0; f < kSpecialFaderCount; ++f) {
      names.push_back(label(SpecialFaderSlot(masters, f)));
      EXPECT_GE(std::count(names.back().begin(), names.back().end(), true), 10) << SpecialFaderName(f);
    }
    for (u32 a = 0; a < names.size(); ++a) {
      for (u32 b = a + 1; b < names.size(); ++b) EXPECT_NE(names[a], names[b]) << a << " " << b;
    }
    // No knob position hides a name.
    for (u8 level : {0, 255}) {
      PanelPaintInput in = BlankInput(masters);
      for (u8& l : in.levels.special) l = level;
      const Picture p = Paint(in);
      for (u32 f = 0; f < kSpecialFaderCount; ++f) {
        const FaderSlot slot = SpecialFaderSlot(masters, f);
        for (i32 y = slot.baseY - 104; y < slot.baseY - 94; ++y) {
          for (i32 x = slot.left - 13; x < slot.left - 2; ++x) ASSERT_EQ(p.At(x, y), art[y * width + x]) << f << " " << int{level};
        }
      }
    }
  }
  EXPECT_STREQ(SpecialFaderName(4), "GM");
  EXPECT_STREQ(SpecialFaderName(3), "SM");
  EXPECT_STREQ(SpecialFaderName(2), "SX");
  // Past the last fader the name is an empty string, not a null pointer.
  EXPECT_STREQ(SpecialFaderName(5), "");
}

class PanelGatherTest : public ::testing::Test {
 protected:
  void SetUp() override { Restore(); }
  void TearDown() override { Restore(); }
  static void Restore() {
    // This state is global and outlives a test, so it is cleared both before and after one.
    ResetPanelSide();
    ResetInputMap();
    ResetNetwork();
    Store8(kSettingMasterCount, 0);
    Store8(kSettingNumericPadLayout, 0);
  }
};

TEST_F(PanelGatherTest, TakesThePanelSideTheInputAndTheSettings) {
  // These are atomics because the console thread writes what the painter reads; here the test
  // stores them itself. The levels 42, 70, 200 and 99 differ, so a mix-up between those fields
  // would show.
  g_PanelSide.lcdText[7].store('Q');
  g_PanelSide.lcdInverse[39].store(0x01);
  g_PanelSide.ledLit[34].store(1);
  g_PanelSide.masterBrightness[47].store(255);
  g_PanelSide.lcdLevel.store(42);
  g_PanelSide.lampLevel.store(70);
  // Analog inputs become the levels of the special faders, and faders[] those of the masters.
  g_PanelSide.analog[4].store(200);
  g_PanelSide.faders[30].store(99);
  g_PanelInput.pressedKey = 12;
  g_PanelInput.draggedMaster = 30;
  g_PanelInput.wheelDrag = true;
  g_PanelInput.wheelMark = 450;
  SetPanelInputMasters(48);
  g_PanelSide.numericPadLayout.store(1);

  PanelPaintInput in = GatherPanelPaintInput(true);
  EXPECT_EQ(in.masters, 48);
  EXPECT_EQ(in.lcdText[7], 'Q');
  EXPECT_EQ(in.lcdInverse[39], 0x01);
  EXPECT_EQ(in.ledLit[34], 1);
  EXPECT_EQ(in.masterBrightness[47], 255);
  EXPECT_EQ(in.lcdLevel, 42);
  EXPECT_EQ(in.lampLevel, 70);
  EXPECT_EQ(in.levels.special[4], 200);
  EXPECT_EQ(in.levels.masters[30], 99);
  EXPECT_EQ(in.pressedKey, 12);
  // Fields that the input side has not set come out as their none values, so nothing is painted as
  // held.
  EXPECT_EQ(in.secondKey, kNoPanelKey);
  EXPECT_EQ(in.draggedMaster, 30);
  EXPECT_EQ(in.draggedEncoder, kNoEncoder);
  EXPECT_EQ(in.encoderDots[0].y, g_PanelInput.encoders[0].dot.y);
  EXPECT_TRUE(in.wheelDrag);
  EXPECT_EQ(in.wheelMark, 450);
  EXPECT_TRUE(in.numericPadC0);
  EXPECT_FALSE(in.inverted);

  SetPanelInputMasters(47);  // the layout shown: anything but 48 is the narrow panel
  EXPECT_EQ(GatherPanelPaintInput(true).masters, 24);
}

// The painter learns that a remote holds control from the panel side's pass on the
// console thread, as it learns the settings.
class PanelRemotePaintTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    Store8(kSettingRemoteKind, kRemoteHandheld);
    // The same number 3 is packed into the message below.
    Store8(kSettingRemoteId, 3);
  }
  // Item 0 of REMOTE 3, pressed, as the network posts it.
  void SendTakeControl() {
    // The high byte holds the class. The low byte holds the remote's number above three bits for
    // the item: 3 * 8 + 0 = 24.
    PostInput(static_cast<u16>((kHandheldHotSpotClass << 8) | (3 << 3)), 2);
    RunUntilIdle();
  }
};

TEST_F(PanelRemotePaintTest, InvertedInTheBackgroundUnlessARemoteHasControl) {
  // One tick lets the panel side pass publish the starting state.
  AdvanceTicks(1);
  EXPECT_FALSE(GatherPanelPaintInput(true).inverted);
  EXPECT_TRUE(GatherPanelPaintInput(false).inverted);
  SendTakeControl();
  // The console's own variable already names the remote here, but the painter goes by the copy in
  // g_PanelSide.
  ASSERT_EQ(RemoteControlActive, kRemoteHandheld);
  AdvanceTicks(1);  // the tick's panel side pass publishes it
  EXPECT_EQ(g_PanelSide.remoteControl.load(), kRemoteHandheld);
  EXPECT_FALSE(GatherPanelPaintInput(false).inverted);
  ReleaseRemoteControl();
  // Without this tick the painter would still see the remote in control.
  AdvanceTicks(1);
  EXPECT_TRUE(GatherPanelPaintInput(false).inverted);
}

}  // namespace
}  // namespace zn
