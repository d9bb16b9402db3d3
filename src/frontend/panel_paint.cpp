/*
 * Paints the panel picture in two layers. The parts that never change are drawn once per layout
 * and kept by PanelArtwork; PaintPanel copies them and draws the LCD, encoders, held keys, faders,
 * LEDs and wheel mark on top. GatherPanelPaintInput first copies the shared panel state into one
 * PanelPaintInput, and the painting reads only that copy. Positions come from the layout
 * functions, so the picture agrees with the hit tests. The paint steps overlap in places and
 * depend on their order.
 */
#include "frontend/panel_paint.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

#include "command/key_handlers.h"
#include "core/settings.h"
#include "frontend/input_map.h"
#include "frontend/lcd_font.h"
#include "frontend/monitor_paint.h"
#include "frontend/panel_side.h"

namespace zn {

// GatherPanelPaintInput copies these arrays element by element with a single bound for both sides,
// so the sizes have to agree.
static_assert(kPanelLedCount == kPanelSideLedCount);
static_assert(kPanelMaxMasters == kPanelSideMasterLeds);

namespace {

// VgaPalette indexes.
enum : u8 {
  kBlack = 0,
  kBlue = 1,
  kCyan = 3,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightRed = 12,
  kYellow = 14,
  kWhite = 15,
};

u32 Colour(u8 index) { return VgaPalette[index & 0x0F]; }

// Exclusive-or with these bits complements the three colour bytes and leaves the top byte alone.
// Doing it twice restores the pixel.
constexpr u32 kInvertBits = 0x00FFFFFF;
// The set top byte keeps this value apart from every 0x00RRGGBB colour.
constexpr u32 kTransparent = 0xFF000000;  // icon pixels that keep the picture

// ---- Drawing into a pixel buffer; every routine clips to the picture ----

struct Canvas {
  // Borrows the pixels, row by row from the top. The buffer must hold width * height values and
  // must not be reallocated while the canvas is in use.
  u32* pixels = nullptr;
  i32 width = 0;
  i32 height = 0;
};

PanelRect Clipped(const Canvas& c, const PanelRect& r) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, c.width),
          std::min(r.bottom, c.height)};
}

// A negative d shrinks the rectangle, which EllipseOutline uses for its inner edge.
PanelRect Inflated(const PanelRect& r, i32 d) {
  return {r.left - d, r.top - d, r.right + d, r.bottom + d};
}

// The square of a circle of `radius` around a centre pixel (2 radius + 1 pixels wide).
PanelRect CircleRect(const PanelPoint& centre, i32 radius) {
  return {centre.x - radius, centre.y - radius, centre.x + radius + 1, centre.y + radius + 1};
}

// Tests each pixel by itself, so glyphs and icons may hang over the picture's edge.
void SetPixel(Canvas& c, i32 x, i32 y, u32 colour) {
  if (x >= 0 && x < c.width && y >= 0 && y < c.height) c.pixels[y * c.width + x] = colour;
}

void FillRect(Canvas& c, const PanelRect& rect, u32 colour) {
  const PanelRect r = Clipped(c, rect);
  for (i32 y = r.top; y < r.bottom; ++y) {
    std::fill(c.pixels + y * c.width + r.left, c.pixels + y * c.width + r.right, colour);
  }
}

void InvertRect(Canvas& c, const PanelRect& rect) {
  const PanelRect r = Clipped(c, rect);
  for (i32 y = r.top; y < r.bottom; ++y) {
    for (i32 x = r.left; x < r.right; ++x) c.pixels[y * c.width + x] ^= kInvertBits;
  }
}

// The frame lies inside the rectangle; callers that want it around something inflate the rectangle
// first.
void FrameRect(Canvas& c, const PanelRect& r, u32 colour) {
  FillRect(c, {r.left, r.top, r.right, r.top + 1}, colour);
  FillRect(c, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
  FillRect(c, {r.left, r.top, r.left + 1, r.bottom}, colour);
  FillRect(c, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

// Whether a pixel's centre lies in the ellipse inscribed in the rectangle.
bool InEllipse(const PanelRect& r, i32 x, i32 y) {
  const i64 w = r.right - r.left;
  const i64 h = r.bottom - r.top;
  // Coordinates are doubled so that pixel centres and the ellipse's centre are both whole numbers,
  // for even and odd sizes alike.
  const i64 dx = 2 * i64{x} + 1 - r.left - r.right;
  const i64 dy = 2 * i64{y} + 1 - r.top - r.bottom;
  // The ellipse equation multiplied out to avoid division. In a 6 x 6 LED the corner pixel has dx
  // = dy = -5 and gives 1800, above 1296, so it stays out; its neighbour with dx = -3 gives 1224
  // and is in.
  return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

void FillEllipse(Canvas& c, const PanelRect& rect, u32 colour) {
  const PanelRect r = Clipped(c, rect);
  for (i32 y = r.top; y < r.bottom; ++y) {
    for (i32 x = r.left; x < r.right; ++x) {
      // The test takes the unclipped rectangle, so an ellipse cut by the picture's edge keeps its
      // shape.
      if (InEllipse(rect, x, y)) c.pixels[y * c.width + x] = colour;
    }
  }
}

// A one-pixel outline along the inside of the ellipse.
void EllipseOutline(Canvas& c, const PanelRect& rect, u32 colour) {
  const PanelRect inner = Inflated(rect, -1);
  const PanelRect r = Clipped(c, rect);
  for (i32 y = r.top; y < r.bottom; ++y) {
    for (i32 x = r.left; x < r.right; ++x) {
      if (InEllipse(rect, x, y) && !InEllipse(inner, x, y)) c.pixels[y * c.width + x] = colour;
    }
  }
}

// ---- The caption font: 3 x 5 capitals, digits and the few signs the key names use ----

struct CaptionGlyph {
  char ch;
  const char* art;  // five rows of three, '#' lit
};
constexpr CaptionGlyph kCaptionArt[] = {
    {'A', ".#. #.# ### #.# #.#"},    {'B', "##. #.# ##. #.# ##."}, {'C', ".## #.. #.. #.. .##"},
    {'D', "##. #.# #.# #.# ##."},    {'E', "### #.. ##. #.. ###"}, {'F', "### #.. ##. #.. #.."},
    {'G', ".## #.. #.# #.# .##"},    {'H', "#.# #.# ### #.# #.#"}, {'I', "### .#. .#. .#. ###"},
    {'J', "..# ..# ..# #.# .#."},    {'K', "#.# #.# ##. #.# #.#"}, {'L', "#.. #.. #.. #.. ###"},
    {'M', "#.# ### ### #.# #.#"},    {'N', "##. #.# #.# #.# #.#"}, {'O', ".#. #.# #.# #.# .#."},
    {'P', "##. #.# ##. #.. #.."},    {'Q', ".#. #.# #.# ##. .##"}, {'R', "##. #.# ##. #.# #.#"},
    {'S', ".## #.. .#. ..# ##."},    {'T', "### .#. .#. .#. .#."}, {'U', "#.# #.# #.# #.# ###"},
    {'V', "#.# #.# #.# #.# .#."},    {'W', "#.# #.# ### ### #.#"}, {'X', "#.# #.# .#. #.# #.#"},
    {'Y', "#.# #.# .#. .#. .#."},    {'Z', "### ..# .#. #.. ###"}, {'0', "### #.# #.# #.# ###"},
    {'1', ".#. ##. .#. .#. ###"},    {'2', "##. ..# .#. #.. ###"}, {'3', "##. ..# .#. ..# ##."},
    {'4', "#.# #.# ### ..# ..#"},    {'5', "### #.. ##. ..# ##."}, {'6', ".## #.. ### #.# ###"},
    {'7', "### ..# .#. .#. .#."},    {'8', "### #.# ### #.# ###"}, {'9', "### #.# ### ..# ##."},
    {'.', "... ... ... ... .#."},    {'-', "... ... ### ... ..."}, {'+', "... .#. ### .#. ..."},
    {'@', ".#. #.# ### #.. .##"},    {'<', "..# .#. #.. .#. ..#"}, {'>', "#.. .#. ..# .#. #.."},
    {'\x02', ".#. ### .#. .#. .#."},  // up arrow
    {'\x01', ".#. .#. .#. ### .#."},  // down arrow
};
constexpr i32 kCaptionHeight = 5;
// Three pixels of glyph and one of space.
constexpr i32 kCaptionAdvance = 4;
// From the top of the first line to the top of the second, which leaves two empty rows between
// them.
constexpr i32 kCaptionLineGap = 7;

// Counts the pixels and ignores the spaces between rows. A missing or extra sign would shift all
// pixels after it, because MakeCaptionFont numbers them in sequence.
constexpr bool CaptionArtIsWhole() {
  for (const CaptionGlyph& g : kCaptionArt) {
    int n = 0;
    for (const char* p = g.art; *p != '\0'; ++p) n += *p == '#' || *p == '.';
    if (n != 15) return false;
  }
  return true;
}
static_assert(CaptionArtIsWhole(), "every caption glyph is five rows of three");

// 15 bits a glyph, row-major from the top-left pixel.
constexpr std::array<u16, 128> MakeCaptionFont() {
  std::array<u16, 128> font{};
  for (const CaptionGlyph& g : kCaptionArt) {
    u16 bits = 0;
    int n = 0;
    for (const char* p = g.art; *p != '\0'; ++p) {
      // Spaces only separate the rows in the source and take no bit number. The '-' glyph, lit in
      // its third row, sets bits 6 to 8 and becomes 0x1C0.
      if (*p == ' ') continue;
      if (*p == '#') bits = static_cast<u16>(bits | (1u << n));
      ++n;
    }
    font[static_cast<u8>(g.ch)] = bits;
  }
  return font;
}
// Characters without art keep the value 0: they draw nothing but still take up their width, which
// is how a space works.
constexpr std::array<u16, 128> kCaptionFont = MakeCaptionFont();

i32 CaptionWidth(const char* text) {
  i32 n = 0;
  while (text[n] != '\0') ++n;
  // The last character needs no space after it, so "CLOSE" is 5 * 4 - 1 = 19 pixels wide. Empty
  // text is a case of its own, as the formula would give -1.
  return n == 0 ? 0 : n * kCaptionAdvance - 1;
}

void DrawCaption(Canvas& c, i32 x, i32 y, const char* text, u32 colour) {
  for (; *text != '\0'; ++text, x += kCaptionAdvance) {
    // Unsigned first, so that a byte above 127 cannot become a negative index; the next line turns
    // such bytes into blanks.
    const u8 ch = static_cast<u8>(*text);
    const u16 bits = ch < kCaptionFont.size() ? kCaptionFont[ch] : 0;
    for (int i = 0; i < 15; ++i) {
      // Undoes the packing: bit 7 is column 1 of row 2.
      if (bits & (1u << i)) SetPixel(c, x + i % 3, y + i / 3, colour);
    }
  }
}

// Key names mark a second line with a small letter ("BLKoUT" is BLK over OUT).
constexpr u32 kCaptionChars = 12;
// A null name gives two empty lines. Each line holds at most 11 characters and its terminator; a
// first line that fills up continues in the second even without a small letter.
void SplitKeyName(const char* name, char (&first)[kCaptionChars], char (&second)[kCaptionChars]) {
  first[0] = second[0] = '\0';
  if (name == nullptr) return;
  u32 i = 0;
  for (; name[i] != '\0' && !(name[i] >= 'a' && name[i] <= 'z') && i + 1 < kCaptionChars; ++i) {
    first[i] = name[i];
  }
  first[i] = '\0';
  u32 j = 0;
  for (; name[i] != '\0' && j + 1 < kCaptionChars; ++i, ++j) {
    const char ch = name[i];
    // The small letter is a line mark as well as a character, so it is kept and raised to the
    // capital the font has.
    second[j] = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  second[j] = '\0';
}

// One or two caption lines centred in a rectangle.
void DrawCaptionLines(Canvas& c, const PanelRect& r, const char* first, const char* second,
                      u32 colour) {
  const bool two = second[0] != '\0';
  // In a 30-pixel key two lines start at row 10 and a single one at row 13, both below the LED,
  // which takes rows 3 to 8.
  const i32 height = two ? kCaptionLineGap + kCaptionHeight : kCaptionHeight;
  // One pixel low, which keeps the captions clear of the LEDs in the keys' top halves.
  const i32 y = r.top + (r.bottom - r.top - height) / 2 + 1;
  // A caption wider than its rectangle gets a negative offset and hangs over on both sides: 15
  // pixels in a 13-pixel button start one pixel to the left.
  const i32 width = r.right - r.left;
  DrawCaption(c, r.left + (width - CaptionWidth(first)) / 2, y, first, colour);
  if (two)
    DrawCaption(c, r.left + (width - CaptionWidth(second)) / 2, y + kCaptionLineGap, second,
                colour);
}

// ---- The artwork ----

constexpr u8 kFaceColour = kDarkGrey;

// A raised button: light top and left edges, dark bottom and right edges.
void DrawButton(Canvas& c, const PanelRect& r, u8 face) {
  // Later fills overwrite earlier ones at the corners, so the black edges come last and win at the
  // top right and bottom left.
  FillRect(c, r, Colour(face));
  FillRect(c, {r.left, r.top, r.right, r.top + 1}, Colour(kWhite));
  FillRect(c, {r.left, r.top, r.left + 1, r.bottom}, Colour(kWhite));
  FillRect(c, {r.left + 1, r.bottom - 2, r.right, r.bottom - 1}, Colour(kDarkGrey));
  FillRect(c, {r.right - 2, r.top + 1, r.right - 1, r.bottom}, Colour(kDarkGrey));
  FillRect(c, {r.left, r.bottom - 1, r.right, r.bottom}, Colour(kBlack));
  FillRect(c, {r.right - 1, r.top, r.right, r.bottom}, Colour(kBlack));
}

void DrawKey(Canvas& c, const PanelRect& r, const char* name) {
  DrawButton(c, r, kLightGrey);
  char first[kCaptionChars];
  char second[kCaptionChars];
  SplitKeyName(name, first, second);
  DrawCaptionLines(c, r, first, second, Colour(kBlack));
}

// A groove with a tick every ten percent; the knob's level line sits at base - percent.
constexpr i32 kGrooveAboveBase = 101;
void DrawFaderSlot(Canvas& c, const FaderSlot& slot) {
  for (i32 p = 0; p <= 100; p += 10) {
    const i32 y = slot.baseY - p;
    // The ticks at 0, 50 and 100 percent are white, the others grey.
    const u32 tick = Colour(p % 50 == 0 ? kWhite : kLightGrey);
    FillRect(c, {slot.left + 1, y, slot.left + 5, y + 1}, tick);
    FillRect(c, {slot.left + 11, y, slot.left + 15, y + 1}, tick);
  }
  FillRect(c, {slot.left + 6, slot.baseY - kGrooveAboveBase, slot.left + 10, slot.baseY + 3}, Colour(kBlack));
}

// The knob's body starts this far into its icon, so it reaches this far left of its slot.
constexpr i32 kKnobBodyLeft = 6;
constexpr i32 kKnobBodyOutside = kKnobIconOffset - kKnobBodyLeft;

// A special fader's name left of the top of its groove, beside the knob's travel, so that
// no knob position ever hides it.
void DrawSpecialFaderLabel(Canvas& c, u8 masters, u32 fader) {
  const FaderSlot slot = SpecialFaderSlot(masters, fader);
  const char* name = SpecialFaderName(fader);
  // The text is placed by its right end, three pixels from the knob's body, so longer names grow
  // to the left.
  DrawCaption(c, slot.left - kKnobBodyOutside - 3 - CaptionWidth(name), slot.baseY - kGrooveAboveBase, name,
              Colour(kWhite));
}

void DrawLevelWheel(Canvas& c, const PanelRect& w) {
  FrameRect(c, Inflated(w, 1), Colour(kLightGrey));
  FillRect(c, w, Colour(kBlack));
  // Bars of two rows with two black rows between them. The limit keeps the bottom row black: for a
  // wheel from 421 to 514 the last bar starts at 511.
  for (i32 y = w.top + 2; y + 2 <= w.bottom - 1; y += 4) {
    FillRect(c, {w.left + 2, y, w.right - 2, y + 2}, Colour(kDarkGrey));
  }
}

void DrawEncoderLabel(Canvas& c, u8 masters, u32 encoder) {
  const PanelPoint centre = EncoderCentre(masters, encoder);
  char first[kCaptionChars];
  char second[kCaptionChars];
  // Relies on the key codes from kKeyWheelParam1 onwards being in encoder order.
  SplitKeyName(GetKeyName(static_cast<u8>(kKeyWheelParam1 + encoder)), first, second);
  // Two parts of up to 11 characters, a space and the terminator fit exactly.
  char label[2 * kCaptionChars];
  std::snprintf(label, sizeof label, "%s%s%s", first, second[0] != '\0' ? " " : "", second);
  DrawCaption(c, centre.x - CaptionWidth(label) / 2, centre.y + 27, label, Colour(kWhite));
}

// Holds only what no input changes; what varies is painted over it later. Surrounds such as bezels
// and frames are drawn larger than the part they enclose, so those later steps leave them
// standing.
std::vector<u32> DrawArtwork(u8 masters) {
  const i32 width = PanelWidth(masters);
  std::vector<u32> pixels(static_cast<size_t>(width) * kPanelHeight, Colour(kFaceColour));
  Canvas c{pixels.data(), width, kPanelHeight};
  FrameRect(c, {0, 0, width, kPanelHeight}, Colour(kBlack));
  FrameRect(c, {1, 1, width - 1, kPanelHeight - 1}, Colour(kLightGrey));

  const PanelRect close = CloseBoxRect(masters);
  DrawButton(c, close, kLightRed);
  DrawCaptionLines(c, close, "CLOSE", "", Colour(kWhite));
  DrawCaption(c, close.right + 14, close.top + 10, "ZN CONSOLE", Colour(kWhite));
  for (u32 lamp = 0; lamp < kPanelLampCount; ++lamp) {
    const PanelRect r = LampRect(masters, lamp);
    // The larger black ellipse goes first and stays visible as a two-pixel rim round the lamp.
    FillEllipse(c, Inflated(r, 2), Colour(kBlack));
    FillEllipse(c, r, Colour(kDarkGrey));
  }

  const PanelRect lcd = LcdRect(masters);
  FrameRect(c, Inflated(lcd, 6), Colour(kLightGrey));
  FillRect(c, Inflated(lcd, 5), Colour(kBlack));
  FillRect(c, lcd, Colour(kLightBlue));

  const u32 count = PanelMastersFor(masters);
  for (u32 m = 0; m < count; ++m) DrawFaderSlot(c, MasterFaderSlot(masters, m));
  for (u32 f = 0; f < kSpecialFaderCount; ++f) {
    DrawFaderSlot(c, SpecialFaderSlot(masters, f));
    DrawSpecialFaderLabel(c, masters, f);
  }

  for (u32 key = 0; key < kPanelKeyCount; ++key) {
    DrawKey(c, KeyRect(masters, key), GetKeyName(static_cast<u8>(key)));
  }
  for (u32 m = 0; m < count; ++m) {
    const PanelRect r = FlashKeyRect(masters, m);
    DrawButton(c, r, kLightGrey);
    char number[4];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(m + 1));
    // Moving the top down by six pixels puts the number at row 16 of the key, well below the
    // master's LED.
    DrawCaptionLines(c, {r.left, r.top + 6, r.right, r.bottom}, number, "", Colour(kBlue));
  }
  for (u32 e = 0; e < kPanelEncoderCount; ++e) DrawEncoderLabel(c, masters, e);

  // The GO and PSbACK LEDs sit on the face, not in a key: give them a bezel.
  for (u32 led : {10u, 11u}) FillEllipse(c, Inflated(KeyLedRect(masters, led), 2), Colour(kBlack));

  const PanelRect ring = TrackballRingRect(masters);
  FillRect(c, Inflated(ring, 4), Colour(kBlack));
  FrameRect(c, Inflated(ring, 5), Colour(kLightGrey));
  DrawLevelWheel(c, LevelWheelRect(masters));
  return pixels;
}

// The keypad's "C0" arrangement: C where 0 was and 0 where C was.
constexpr i32 kC0Width = 61;
constexpr i32 kC0Height = 30;
std::vector<u32> DrawC0Keys() {
  // The width covers two keys and the one-pixel gap between them, which keeps the face colour.
  // This lets the picture replace keys 0 and 10 in one copy.
  std::vector<u32> pixels(kC0Width * kC0Height, Colour(kFaceColour));
  Canvas c{pixels.data(), kC0Width, kC0Height};
  DrawKey(c, {0, 0, 30, 30}, "C");
  DrawKey(c, {31, 0, 61, 30}, "0");
  return pixels;
}
const std::vector<u32>& C0Keys() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const std::vector<u32> picture = DrawC0Keys();
  return picture;
}

// A grey knob with grip lines and a white level line, 20 pixels wide in the 32 x 32 icon.
std::array<u32, kKnobIconSize * kKnobIconSize> DrawKnobIcon() {
  std::array<u32, kKnobIconSize * kKnobIconSize> icon;
  icon.fill(kTransparent);
  Canvas c{icon.data(), kKnobIconSize, kKnobIconSize};
  const PanelRect body = {kKnobBodyLeft, 1, kKnobBodyLeft + 20, 31};
  FillRect(c, body, Colour(kLightGrey));
  FrameRect(c, body, Colour(kBlack));
  FillRect(c, {7, 2, 8, 30}, Colour(kWhite));
  FillRect(c, {24, 2, 25, 30}, Colour(kDarkGrey));
  for (i32 y : {5, 8, 11, 20, 23, 26}) FillRect(c, {9, y, 23, y + 1}, Colour(kDarkGrey));
  // The level line has to be in row 15, the distance by which FaderKnobRect puts the knob's top
  // above the level. Then it meets the tick marks.
  FillRect(c, {7, 15, 25, 16}, Colour(kWhite));
  FillRect(c, {7, 16, 25, 17}, Colour(kBlack));
  return icon;
}

void DrawKnob(Canvas& c, i32 x, i32 y) {
  static const std::array<u32, kKnobIconSize* kKnobIconSize> icon = DrawKnobIcon();
  for (i32 iy = 0; iy < kKnobIconSize; ++iy) {
    for (i32 ix = 0; ix < kKnobIconSize; ++ix) {
      const u32 p = icon[iy * kKnobIconSize + ix];
      // Skipping these pixels leaves the groove and ticks visible beside the knob's body.
      if (p != kTransparent) SetPixel(c, x + ix, y + iy, p);
    }
  }
}

// ---- The paint steps ----

bool LcdInverse(const PanelPaintInput& in, u32 cell) {
  // The first cell of a byte is its highest bit: cell 10 is bit 0x20 of byte 1.
  return (in.lcdInverse[cell / 8] & (0x80 >> (cell % 8))) != 0;
}

void PaintLcd(Canvas& c, const PanelPaintInput& in, const PanelRect& lcd) {
  const u32 text = LcdTextColour(in.lcdLevel);
  const u32 light = Colour(kLightBlue);
  // Background: one rectangle per run of cells with the same inverse bit.
  for (i32 row = 0; row < kLcdRows; ++row) {
    const i32 top = lcd.top + row * kLcdCellHeight;
    i32 start = 0;
    // Runs one step past the last column, so that the final run of the row is closed too.
    for (i32 col = 1; col <= kLcdColumns; ++col) {
      const u32 first = static_cast<u32>(row * kLcdColumns + start);
      // The column test must come first, because at the end of the row the next cell belongs to
      // another row or lies outside the screen. With cells 0 to 4 plain and cell 5 inverse, the
      // run ends at column 5 and fills 30 pixels.
      if (col < kLcdColumns && LcdInverse(in, first + (col - start)) == LcdInverse(in, first)) {
        continue;
      }
      FillRect(c,
               {lcd.left + start * kLcdCellWidth, top, lcd.left + col * kLcdCellWidth,
                top + kLcdCellHeight},
               LcdInverse(in, first) ? text : light);
      start = col;
    }
  }
  for (u32 cell = 0; cell < kLcdChars; ++cell) {
    // Ink and background swap their colours in an inverse cell. Only set pixels are drawn, so the
    // backgrounds must already be in place.
    const u32 ink = LcdInverse(in, cell) ? light : text;
    const i32 x = lcd.left + static_cast<i32>(cell % kLcdColumns) * kLcdCellWidth;
    const i32 y = lcd.top + static_cast<i32>(cell / kLcdColumns) * kLcdCellHeight;
    const u8* glyph = LcdFont[in.lcdText[cell]];
    for (i32 gy = 0; gy < kLcdCellHeight; ++gy) {
      const u8 bits = glyph[gy];
      if (bits == 0) continue;
      for (i32 gx = 0; gx < kLcdCellWidth; ++gx) {
        if (bits & (0x80 >> gx)) SetPixel(c, x + gx, y + gy, ink);
      }
    }
  }
}

void PaintEncoders(Canvas& c, const PanelPaintInput& in, u8 masters) {
  for (u32 e = 0; e < kPanelEncoderCount; ++e) {
    const PanelPoint centre = EncoderCentre(masters, e);
    const PanelRect outer = CircleRect(centre, 24);
    // This disc covers the push button drawn in the artwork, so the button shows only when
    // PaintHeldKeys inverts its square afterwards.
    FillEllipse(c, outer, Colour(kLightGrey));
    EllipseOutline(c, outer, Colour(kBlack));
    EllipseOutline(c, CircleRect(centre, 20), Colour(kCyan));
    FillEllipse(c, CircleRect(in.encoderDots[e], 4),
                Colour(in.draggedEncoder == e ? kLightRed : kDarkGrey));
  }
}

// A rectangle held twice (the same control as pressed and as second) is inverted once.
void InvertHeld(Canvas& c, const PanelRect& first, bool firstSet, const PanelRect& second,
                bool secondSet, bool same) {
  if (firstSet) InvertRect(c, first);
  // Inverting the same rectangle a second time would restore it, and the held control would look
  // released.
  if (secondSet && !(firstSet && same)) InvertRect(c, second);
}

void PaintHeldKeys(Canvas& c, const PanelPaintInput& in, u8 masters) {
  InvertHeld(c, KeyRect(masters, in.pressedKey), in.pressedKey < kPanelKeyCount,
             KeyRect(masters, in.secondKey), in.secondKey < kPanelKeyCount,
             in.pressedKey == in.secondKey);
  // A master from 24 to 47 passes the range test on the narrow panel too, but its rectangle is
  // empty there and nothing is inverted.
  InvertHeld(c, FlashKeyRect(masters, in.pressedFlash), in.pressedFlash < kPanelMaxMasters,
             FlashKeyRect(masters, in.secondFlash), in.secondFlash < kPanelMaxMasters,
             in.pressedFlash == in.secondFlash);
}

void PaintFader(Canvas& c, const FaderSlot& slot, u8 level, bool held) {
  const PanelRect knob = FaderKnobRect(slot, level);
  DrawKnob(c, knob.left - kKnobIconOffset, knob.top);
  // Inverts the 16-pixel click area, not the wider icon, and must follow the drawing of the knob.
  if (held) InvertRect(c, knob);
}

void PaintFaders(Canvas& c, const PanelPaintInput& in, u8 masters) {
  for (u32 f = 0; f < kSpecialFaderCount; ++f) {
    PaintFader(c, SpecialFaderSlot(masters, f), in.levels.special[f],
               f == in.draggedSpecial || f == in.linkedSpecial);
  }
  const u32 count = PanelMastersFor(masters);
  for (u32 m = 0; m < count; ++m) {
    PaintFader(c, MasterFaderSlot(masters, m), in.levels.masters[m],
               m == in.draggedMaster || m == in.linkedMaster);
  }
}

u8 KeyLedColour(u32 led, bool lit) {
  if (!lit) return kDarkGrey;
  // LEDs 0 to 19 light up blue, 20 to 29 red and the mouse key's LED 30 green.
  if (led < 20) return kLightBlue;
  if (led < 30) return kLightRed;
  return kLightGreen;
}

void PaintLeds(Canvas& c, const PanelPaintInput& in, u8 masters) {
  for (u32 led = 0; led < kPanelKeyLeds; ++led) {
    FillEllipse(c, KeyLedRect(masters, led), Colour(KeyLedColour(led, in.ledLit[led] != 0)));
  }
  // The trackball ring mixes its red, green, blue and white LEDs at full strength.
  const bool red = in.ledLit[31] || in.ledLit[34];
  const bool green = in.ledLit[32] || in.ledLit[34];
  const bool blue = in.ledLit[33] || in.ledLit[34];
  // LED 34 switches on all three parts; red with blue gives 0xFF00FF. With none lit the ring shows
  // light grey instead of black.
  const u32 ring = (red ? 0xFF0000u : 0) | (green ? 0x00FF00u : 0) | (blue ? 0x0000FFu : 0);
  FillEllipse(c, KeyLedRect(masters, kPanelKeyLeds),
              red || green || blue ? ring : Colour(kLightGrey));
  // Drawn after the ring, which would otherwise cover the dot.
  if (in.trackballDrag) FillEllipse(c, CircleRect(in.trackballDot, 4), Colour(kLightRed));
  const u8 lamp = in.lampLevel < 33 ? kDarkGrey : in.lampLevel < 66 ? kBrown : kYellow;
  for (u32 i = 0; i < kPanelLampCount; ++i) FillEllipse(c, LampRect(masters, i), Colour(lamp));
  const u32 count = PanelMastersFor(masters);
  for (u32 m = 0; m < count; ++m) {
    // Splits 0 to 255 into three nearly equal steps: up to 84 dark, 85 to 169 blue, from 170 light
    // blue.
    const u8 b = in.masterBrightness[m];
    FillEllipse(c, MasterLedRect(masters, m),
                Colour(b > 169  ? kLightBlue
                       : b > 84 ? kBlue
                                : kDarkGrey));
  }
}

void PaintWheelBar(Canvas& c, const PanelPaintInput& in, u8 masters) {
  if (!in.wheelDrag) return;
  const PanelRect w = LevelWheelRect(masters);
  // Five rows centred on the mark, which is a row of the whole picture and not an offset within
  // the wheel.
  FillRect(c, {w.left, in.wheelMark - 2, w.right, in.wheelMark + 3}, Colour(kLightRed));
}

}  // namespace

// The first call draws both layouts, whichever is asked for. Key names are read at that moment, so
// a name changed later would not show.
const std::vector<u32>& PanelArtwork(u8 masters) {
  static const std::vector<u32> art24 = DrawArtwork(24);
  static const std::vector<u32> art48 = DrawArtwork(48);
  return PanelMastersFor(masters) == 48 ? art48 : art24;
}

u32 LcdTextColour(u8 lcdLevel) {
  // White from level 50, light grey from 25 to 49, dark grey below.
  return Colour(lcdLevel > 49 ? kWhite : lcdLevel > 24 ? kLightGrey : kDarkGrey);
}

// The relaxed loads give whole single values but no common moment, so one picture may mix values
// from before and after a change.
PanelPaintInput GatherPanelPaintInput(bool programActive) {
  constexpr auto kRelaxed = std::memory_order_relaxed;
  PanelPaintInput in;
  const PanelSideState& side = g_PanelSide;
  const PanelInputState& s = g_PanelInput;
  in.masters = s.masters;  // the layout the window shows; it follows the master count
  for (u32 i = 0; i < kLcdChars; ++i) in.lcdText[i] = side.lcdText[i].load(kRelaxed);
  for (u32 i = 0; i < kLcdInverseBytes; ++i) in.lcdInverse[i] = side.lcdInverse[i].load(kRelaxed);
  for (u32 i = 0; i < kPanelLedCount; ++i) in.ledLit[i] = side.ledLit[i].load(kRelaxed);
  for (u32 i = 0; i < kPanelMaxMasters; ++i) {
    in.masterBrightness[i] = side.masterBrightness[i].load(kRelaxed);
    in.levels.masters[i] = side.faders[i].load(kRelaxed);
  }
  for (u32 i = 0; i < kSpecialFaderCount; ++i) in.levels.special[i] = side.analog[i].load(kRelaxed);
  in.lcdLevel = side.lcdLevel.load(kRelaxed);
  in.lampLevel = side.lampLevel.load(kRelaxed);
  in.numericPadC0 = side.numericPadLayout.load(kRelaxed) == 1;
  in.pressedKey = s.pressedKey;
  in.secondKey = s.secondKey;
  in.pressedFlash = s.pressedFlash;
  in.secondFlash = s.secondFlash;
  in.draggedSpecial = s.draggedSpecial;
  in.linkedSpecial = s.linkedSpecial;
  in.draggedMaster = s.draggedMaster;
  in.linkedMaster = s.linkedMaster;
  in.draggedEncoder = s.draggedEncoder;
  for (u32 e = 0; e < kPanelEncoderCount; ++e) in.encoderDots[e] = s.encoders[e].dot;
  in.trackballDrag = s.trackballDrag;
  in.trackballDot = s.trackballDot;
  in.wheelDrag = s.wheelDrag;
  in.wheelMark = s.wheelMark;
  // The picture is inverted only when no program is active and remote control is off as well.
  in.inverted = !programActive && side.remoteControl.load(kRelaxed) == 0;
  return in;
}

void PaintPanel(const PanelPaintInput& input, std::vector<u32>& pixels) {
  const u8 masters = PanelMastersFor(input.masters);
  const std::vector<u32>& art = PanelArtwork(masters);
  // Starting from a full copy of the artwork means no step has to erase what the last paint left.
  // It also sets the size for the layout, and because it may move the storage, the canvas is made
  // after it.
  pixels.assign(art.begin(), art.end());
  Canvas c{pixels.data(), PanelWidth(masters), kPanelHeight};
  if (input.numericPadC0) {
    // Only the picture changes here; the key rectangles stay where they are. It has to come before
    // PaintHeldKeys, or a held key 0 or 10 would lose its inversion.
    const PanelRect key0 = KeyRect(masters, 0);
    const std::vector<u32>& c0 = C0Keys();
    for (i32 y = 0; y < kC0Height; ++y) {
      for (i32 x = 0; x < kC0Width; ++x)
        SetPixel(c, key0.left + x, key0.top + y, c0[y * kC0Width + x]);
    }
  }
  PaintLcd(c, input, LcdRect(masters));
  PaintEncoders(c, input, masters);
  // Held keys follow the encoders, whose discs would hide a pressed push button, and precede the
  // LEDs, which so keep their true colours inside an inverted key.
  PaintHeldKeys(c, input, masters);
  PaintFaders(c, input, masters);
  PaintLeds(c, input, masters);
  PaintWheelBar(c, input, masters);
  // Comes last so that it takes in every step. A held key is then inverted twice and shows its
  // normal colours against the inverted panel.
  if (input.inverted) {
    for (u32& p : pixels) p ^= kInvertBits;
  }
}

}  // namespace zn
