/*
 * Checks the geometry of the drawn panel: where keys, faders, LEDs, lamps and the LCD lie, and
 * which control a point hits. A lookup takes the layout as a master count, 24 or 48, and gives a
 * rectangle or a fader slot in pixels from the top left, with right and bottom edges exclusive.
 * The 48 layout inserts a second bank of twelve columns, which moves the controls to its right by
 * 395 pixels. An index past the end gives zeros, which reads as an empty rectangle.
 */
#include "frontend/panel_layout.h"

#include <gtest/gtest.h>

#include "command/key_handlers.h"
#include "core/level_math.h"

namespace zn {
namespace {

// With exclusive edges, rectangles that only touch do not overlap: 590..620 and 620..650 share no
// pixel.
bool Overlap(const PanelRect& a, const PanelRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Also rejects an empty rectangle, so an index the tables do not know, which gives zeros, fails
// here.
bool Inside(const PanelRect& r, u8 masters) {
  return r.left >= 0 && r.top >= 0 && r.right <= PanelWidth(masters) && r.bottom <= kPanelHeight &&
         r.left < r.right && r.top < r.bottom;
}

// A typo in the key or flash tables shows up as a key off the picture or on top of another.
TEST(PanelLayout, KeysAndFlashKeysLieOnThePictureWithoutOverlapping) {
  for (u8 masters : {u8{24}, u8{48}}) {
    std::vector<PanelRect> rects;
    // Keys come first in the list, so rectangle 98 + m in a failure message is flash key m.
    for (u32 k = 0; k < kPanelKeyCount; ++k) rects.push_back(KeyRect(masters, k));
    for (u32 m = 0; m < masters; ++m) rects.push_back(FlashKeyRect(masters, m));
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(Inside(rects[i], masters)) << int(masters) << " rect " << i;
      for (size_t j = i + 1; j < rects.size(); ++j) {
        EXPECT_FALSE(Overlap(rects[i], rects[j])) << int(masters) << " rects " << i << ", " << j;
      }
    }
  }
}

TEST(PanelLayout, WideLayoutShiftsControlsRightOfTheMasterBanks) {
  EXPECT_EQ(PanelWidth(24), 1094);
  EXPECT_EQ(PanelWidth(48), 1490);
  EXPECT_EQ(PanelMastersFor(48), 48);
  // Only 48 picks the wide panel; a damaged count falls back to 24.
  for (u8 damaged : {u8{0}, u8{12}, u8{47}, u8{255}}) EXPECT_EQ(PanelMastersFor(damaged), 24);
  for (u32 k = 0; k < kPanelKeyCount; ++k) {
    EXPECT_EQ(KeyRect(48, k).left, KeyRect(24, k).left + 395) << k;
  }
  EXPECT_EQ(CloseBoxRect(48).left, 461);
  EXPECT_EQ(EncoderCentre(48, 0).x, 636 + 395);
  EXPECT_EQ(SpecialFaderSlot(48, 3).left, 407 + 395);
}

TEST(PanelLayout, KnownKeyPlaces) {
  struct Case {
    u32 key;
    i32 left, top, size;
  } cases[] = {
      {7, 590, 406, 30},  {0, 590, 499, 30},   {11, 652, 499, 30}, {12, 618, 96, 30},
      {13, 618, 127, 30}, {21, 810, 127, 30},  {27, 400, 499, 30}, {31, 466, 206, 30},
      {45, 528, 362, 30}, {56, 714, 499, 30},  {57, 776, 331, 30}, {65, 807, 453, 30},
      {85, 962, 362, 30}, {89, 1055, 331, 30}, {93, 506, 102, 13}, {97, 998, 33, 25},
  };
  for (const Case& c : cases) {
    const PanelRect r = KeyRect(24, c.key);
    EXPECT_EQ(r.left, c.left) << c.key;
    EXPECT_EQ(r.top, c.top) << c.key;
    EXPECT_EQ(r.right - r.left, c.size) << c.key;
    EXPECT_EQ(r.bottom - r.top, c.size) << c.key;
  }
}

TEST(PanelLayout, MasterBanksPerLayout) {
  // 24 masters: twelve a row. 48 masters: 24 a row, the second twelve in the inserted bank.
  EXPECT_EQ(FlashKeyRect(24, 11).left, 5 + 31 * 11);
  EXPECT_EQ(FlashKeyRect(24, 12).left, 5);
  EXPECT_EQ(FlashKeyRect(24, 12).top, 331);
  // 400 is 5 + 395: masters 12..23 continue the upper row in the inserted bank.
  EXPECT_EQ(FlashKeyRect(48, 12).left, 400);
  EXPECT_EQ(FlashKeyRect(48, 12).top, 87);
  EXPECT_EQ(FlashKeyRect(48, 24).left, 5);
  EXPECT_EQ(FlashKeyRect(48, 24).top, 331);
  // Master 47 is the last of the lower row: 47 - 24 = 23, which is column 11 of the inserted bank,
  // whose slots start at 12 + 395 = 407.
  EXPECT_EQ(MasterFaderSlot(48, 47).left, 407 + 31 * 11);
  EXPECT_EQ(MasterFaderSlot(48, 47).baseY, 517);
  EXPECT_EQ(MasterFaderSlot(24, 5).baseY, 273);
}

TEST(PanelLayout, IndexesOutOfRangeGiveNothing) {
  const PanelRect none{};
  for (const PanelRect& r :
       {KeyRect(48, 98), FlashKeyRect(24, 24), FlashKeyRect(48, 48), EncoderRect(48, 5)}) {
    EXPECT_EQ(r.left, none.left);
    EXPECT_EQ(r.right, none.right);
  }
  EXPECT_EQ(MasterFaderSlot(24, 24).baseY, 0);
  EXPECT_EQ(SpecialFaderSlot(24, 5).baseY, 0);
}

TEST(PanelLayout, FaderLevelIsClampedToTheSlot) {
  // The travel is 100 pixels, one per percent, with level 0 at baseY and smaller y higher up.
  const FaderSlot slot = MasterFaderSlot(24, 0);
  struct Case {
    i32 y;
    u8 level;
  } cases[] = {
      {slot.baseY + 40, 0},    {slot.baseY, 0},         {slot.baseY - 50, PercentToLevel(50)},
      {slot.baseY - 100, 255}, {slot.baseY - 400, 255}, {slot.baseY - 1, PercentToLevel(1)},
  };
  for (const Case& c : cases) EXPECT_EQ(FaderLevelAt(slot, c.y), c.level) << c.y;
  // The knob is 32 pixels high and its row 15 stands on the level: at 255, or 100 percent, the top
  // is 100 + 15 above the base.
  const PanelRect low = FaderKnobRect(slot, 0);
  const PanelRect high = FaderKnobRect(slot, 255);
  EXPECT_EQ(low.top, slot.baseY - 15);
  EXPECT_EQ(high.top, slot.baseY - 115);
  EXPECT_EQ(high.right - high.left, 16);
  EXPECT_EQ(high.bottom - high.top, 32);
}

TEST(PanelLayout, HitTestsOfKnownPoints) {
  // Knobs are hit where they stand, so the levels are part of the question. Index 2 at 255 covers
  // y 158..189 and index 3 at 0 covers 258..289; y = 263 therefore hits only the second.
  PanelFaderLevels levels;
  levels.masters[2] = 255;  // master 3's knob at the top of its slot
  struct Case {
    u8 masters;
    i32 x, y;
    PanelHitKind kind;
    // Flash keys of the lower row count on from the upper one: x = 98 is column 3, so 12 + 3 = 15.
    // In the wide layout the lower row starts at 24, so the inserted bank begins at 24 + 12 = 36.
    u8 index;
  } cases[] = {
      {24, 636, 294, kHitKey, 90},          // R1's push button, not its rim
      {24, 636 + 20, 294, kHitEncoder, 0},  // R1's rim
      {48, 636 + 395 + 20, 294, kHitEncoder, 0},
      {24, 807 + 15, 453 + 15, kHitKey, 65},
      {24, 807 + 30, 453 + 15, kHitNone, 0},  // right edge is exclusive
      {24, 5 + 31 * 3, 331, kHitFlashKey, 15},
      {48, 400, 331, kHitFlashKey, 36},
      {24, 12 + 62 + 4, 273 - 115 + 4, kHitMasterFader, 2},
      {24, 12 + 62 + 4, 273 - 10, kHitNone, 0},  // the slot below a raised knob is empty
      {24, 12 + 93 + 4, 273 - 10, kHitMasterFader, 3},
      {24, 1031 + 4, 517 - 10, kHitSpecialFader, 0},
      {48, 407 + 395 + 4, 273 - 10, kHitSpecialFader, 3},
      {24, 946 + 20, 467, kHitTrackball, 0},
      {24, 500, 500, kHitLevelWheel, 0},
      {24, 70, 40, kHitCloseBox, 0},
      {48, 70, 40, kHitNone, 0},
      {48, 465, 40, kHitCloseBox, 0},
      {24, 300, 10, kHitNone, 0},
      {24, -5, -5, kHitNone, 0},
  };
  for (const Case& c : cases) {
    PanelHit hit = HitTestButtons(c.masters, levels, c.x, c.y);
    // The drag areas are asked only when no button is hit. HitTestDrags gets no levels, so fader
    // knobs have to be found by the first call.
    if (hit.kind == kHitNone) hit = HitTestDrags(c.masters, c.x, c.y);
    EXPECT_EQ(hit.kind, c.kind) << int(c.masters) << " (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(hit.index, c.index) << int(c.masters) << " (" << c.x << ", " << c.y << ")";
  }
}

TEST(PanelLayout, LedsSitInTheirKeys) {
  // LED -> key name; LEDs 10 and 11 are the 11 x 11 LEDs beside GO and PSbACK.
  const char* const names[31] = {"1B",      "2B",     "3B",     "4B",   "5B",     "6B",   "7B",
                                 "8B",      "9B",     "0B",     "GO",   "PSbACK", "TEST", "INVERT",
                                 "NEXT",    "SHAPE",  "FANoUT", "TB",   "FLIP",   "FINE", "SM",
                                 "BLIND",   "MODIFY", "MACRO",  "LNtM", "FLmT",   "SX",   "BLKoUT",
                                 "ENDjUMP", "RATE",   "MOUSE"};
  for (u8 masters : {u8{24}, u8{48}}) {
    for (u32 led = 0; led < 31; ++led) {
      const int key = FindKeyByName(names[led]);
      // The lookup returns a signed index, and a negative one must stop the test before the cast
      // to u32 below.
      ASSERT_GE(key, 0) << names[led];
      EXPECT_EQ(KeyLedKey(led), key) << led;
      const PanelRect r = KeyLedRect(masters, led);
      const PanelRect k = KeyRect(masters, static_cast<u32>(key));
      if (led == 10 || led == 11) {
        EXPECT_EQ(r.left, (led == 10 ? 1033 : 1064) + (masters == 48 ? 395 : 0)) << led;
        EXPECT_EQ(r.top, 387);
        EXPECT_EQ(r.right - r.left, 11);
        EXPECT_EQ(r.bottom - r.top, 11);
        continue;
      }
      // A 6-pixel LED at offset 12 is centred in a 30-pixel key, with 12 pixels on either side.
      EXPECT_EQ(r.left, k.left + 12) << led;
      EXPECT_EQ(r.top, k.top + 3) << led;
      EXPECT_EQ(r.right - r.left, 6);
      EXPECT_EQ(r.bottom - r.top, 6);
    }
    // LED 31 is the trackball ring and has no key of its own, so KeyLedKey gives the key count for
    // it, one past the last key.
    const PanelRect ring = KeyLedRect(masters, 31);
    EXPECT_EQ(ring.left, TrackballRingRect(masters).left);
    EXPECT_EQ(ring.bottom, 495);
    EXPECT_EQ(KeyLedRect(masters, 32).right, 0);
    EXPECT_EQ(KeyLedKey(31), kPanelKeyCount);
    for (u32 m = 0; m < masters; ++m) {
      const PanelRect led = MasterLedRect(masters, m);
      EXPECT_EQ(led.left, FlashKeyRect(masters, m).left + 12) << m;
      EXPECT_EQ(led.top, FlashKeyRect(masters, m).top + 3) << m;
    }
    EXPECT_EQ(MasterLedRect(masters, masters).right, 0);
  }
}

TEST(PanelLayout, LampsAndLcdPerLayout) {
  struct Case {
    u8 masters;
    i32 left0, left1, lcdLeft;
  } cases[] = {{24, 26, 1047, 609}, {48, 421, 1442, 1004}};
  for (const Case& c : cases) {
    EXPECT_EQ(LampRect(c.masters, 0).left, c.left0);
    EXPECT_EQ(LampRect(c.masters, 1).left, c.left1);
    EXPECT_EQ(LampRect(c.masters, 1).top, 33);
    EXPECT_EQ(LampRect(c.masters, 1).right - LampRect(c.masters, 1).left, 25);
    EXPECT_EQ(LampRect(c.masters, 2).right, 0);
    const PanelRect lcd = LcdRect(c.masters);
    EXPECT_EQ(lcd.left, c.lcdLeft);
    EXPECT_EQ(lcd.top, 183);
    // Room for 40 columns of 6 pixels and 8 rows of 8.
    EXPECT_EQ(lcd.right - lcd.left, 240);
    EXPECT_EQ(lcd.bottom - lcd.top, 64);
    // Nothing else lies on the LCD or the lamps.
    for (u32 k = 0; k < kPanelKeyCount; ++k) {
      EXPECT_FALSE(Overlap(KeyRect(c.masters, k), lcd)) << k;
      for (u32 lamp = 0; lamp < kPanelLampCount; ++lamp) {
        EXPECT_FALSE(Overlap(KeyRect(c.masters, k), LampRect(c.masters, lamp))) << k;
      }
    }
  }
}

}  // namespace
}  // namespace zn
