#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frontend/lcd_font.h"
#include "platform/window_link.h"
#include "ui/monitor_font.h"

namespace zn {
namespace {

using Rows = std::vector<u8>;

Rows MonitorGlyph(int code) { return Rows(MonitorFont[code], MonitorFont[code] + 11); }
Rows LcdGlyph(int code) { return Rows(LcdFont[code], LcdFont[code] + 8); }

// Both fonts go through the same checks; only the cell size and the split of the hundreds
// glyphs' two digits differ.
struct FontView {
  const char* name;
  Rows (*glyph)(int code);
  int width;
  int height;
  u8 left_digit_mask;
  u8 right_digit_mask;

  Rows Glyph(int code) const { return glyph(code); }
};

const FontView kFonts[] = {
    {"monitor", MonitorGlyph, 8, 11, 0xF0, 0x0F},
    {"lcd", LcdGlyph, 6, 8, 0xE0, 0x1C},
};

// Sets of glyphs are kept as strings: GCC 12 misreports vector<u8> ordering at -O2.
std::string Key(const Rows& g) { return std::string(g.begin(), g.end()); }

int LitPixels(const Rows& g) {
  int n = 0;
  for (u8 row : g) n += __builtin_popcount(row);
  return n;
}

bool Lit(const Rows& g, int x, int y) { return g[y] & (0x80 >> x); }

// The lit pixels cut to their bounding box, so mirror checks ignore where a glyph sits.
std::vector<std::string> Crop(const Rows& g, int width) {
  int top = 99, bottom = -1, left = 99, right = -1;
  for (int y = 0; y < static_cast<int>(g.size()); ++y)
    for (int x = 0; x < width; ++x)
      if (Lit(g, x, y)) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
  std::vector<std::string> out;
  for (int y = top; y <= bottom; ++y) {
    std::string row;
    for (int x = left; x <= right; ++x) row += Lit(g, x, y) ? '#' : '.';
    out.push_back(row);
  }
  return out;
}

std::vector<std::string> FlipV(std::vector<std::string> c) {
  std::reverse(c.begin(), c.end());
  return c;
}

std::vector<std::string> FlipH(std::vector<std::string> c) {
  for (auto& row : c) std::reverse(row.begin(), row.end());
  return c;
}

TEST(Font, PrintableAsciiIsDrawnDistinctAndSpaceIsEmpty) {
  for (const FontView& f : kFonts) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(LitPixels(f.Glyph(' ')), 0);
    std::set<std::string> seen;
    for (int c = 0x21; c < 0x7F; ++c) {
      EXPECT_GT(LitPixels(f.Glyph(c)), 0) << static_cast<char>(c);
      EXPECT_TRUE(seen.insert(Key(f.Glyph(c))).second)
          << static_cast<char>(c) << " repeats a glyph";
    }
  }
}

TEST(Font, LcdGlyphsStayInTheirSixColumns) {
  for (int c = 0; c < 256; ++c)
    for (int y = 0; y < 8; ++y) EXPECT_EQ(LcdFont[c][y] & 0x03, 0) << c;
}

// Text reads as words only when neighbouring letters keep a dark column between them and the
// descenders stay below the baseline.
TEST(Font, MonitorLettersKeepSpacingAndDescendersGoBelowTheBaseline) {
  const FontView& f = kFonts[0];
  for (int c = 0x20; c < 0x7F; ++c)
    for (int y = 0; y < 11; ++y) EXPECT_EQ(MonitorFont[c][y] & 0x81, 0) << static_cast<char>(c);
  const std::string descenders = "gjpqy";
  for (int c = 'a'; c <= 'z'; ++c) {
    const Rows g = f.Glyph(c);
    const bool below = g[9] || g[10];
    EXPECT_EQ(below, descenders.find(static_cast<char>(c)) != std::string::npos)
        << static_cast<char>(c);
  }
}

TEST(Font, BarEleventhsGrowFromTheBottomUpToTheFullBlock) {
  for (const FontView& f : kFonts) {
    SCOPED_TRACE(f.name);
    const u8 full_row = static_cast<u8>(0xFF << (8 - f.width));
    int previous = 0;
    for (int n = 1; n <= 11; ++n) {
      const Rows g = f.Glyph(0xC0 + n);  // 0xCB, the eleventh step, is the full block
      int lit = 0;
      for (int y = 0; y < f.height; ++y) {
        EXPECT_TRUE(g[y] == 0 || g[y] == full_row) << n;
        if (g[y]) ++lit;
        if (y > 0 && g[y - 1]) {
          EXPECT_TRUE(g[y]) << "bar " << n << " has a gap";
        }
      }
      EXPECT_GE(lit, previous) << n;
      EXPECT_GE(lit, 1) << n;
      previous = lit;
      if (f.height == 11) {
        EXPECT_EQ(lit, n);
      }
    }
    EXPECT_EQ(previous, f.height);
    EXPECT_LT(LitPixels(f.Glyph(0xCA)), LitPixels(f.Glyph(0xCB)));
  }
}

TEST(Font, ArrowsAndTrianglesArePairwiseMirrored) {
  struct Pair {
    int a, b;
    bool vertical;
  };
  const Pair pairs[] = {{0x02, 0x01, true},  {0x18, 0x19, true},  {0x1E, 0x1F, true},
                        {0x10, 0x11, false}, {0x1A, 0x1B, false}, {0x03, 0x03, true},
                        {0x1D, 0x1D, false}};
  for (const FontView& f : kFonts) {
    SCOPED_TRACE(f.name);
    for (const Pair& p : pairs) {
      const auto a = Crop(f.Glyph(p.a), f.width);
      ASSERT_FALSE(a.empty()) << p.a;
      EXPECT_EQ(p.vertical ? FlipV(a) : FlipH(a), Crop(f.Glyph(p.b), f.width)) << p.a;
    }
    EXPECT_NE(Crop(f.Glyph(0x02), f.width), Crop(f.Glyph(0x01), f.width));
    EXPECT_NE(Crop(f.Glyph(0x1A), f.width), Crop(f.Glyph(0x1B), f.width));
  }
}

TEST(Font, ConsoleSymbolsAreDrawnAndTellApart) {
  const int symbols[] = {0x01, 0x03, 0x04, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0E, 0x10,
                         0x11, 0x1A, 0x1B, 0x1D, 0x1E, 0x1F, 0xE7, 0xEC, 0xF9, 0xFA};
  for (const FontView& f : kFonts) {
    SCOPED_TRACE(f.name);
    std::set<std::string> seen;
    for (int c : symbols) {
      EXPECT_GT(LitPixels(f.Glyph(c)), 0) << c;
      EXPECT_TRUE(seen.insert(Key(f.Glyph(c))).second) << c << " repeats a glyph";
    }
    EXPECT_LE(LitPixels(f.Glyph(0xF9)), 2);  // the guide dot must not clutter every third row
    EXPECT_LT(LitPixels(f.Glyph(0xF9)), LitPixels(f.Glyph(0xFA)));
  }
}

// Cue-part digits (0xCC blank for no part, 0xCD..0xD5 for 1..9, 0xD6 a small 0) and tenths
// digits (0xB0 + d) must each read as ten different digits, apart from the full-size ones.
TEST(Font, SmallAndTenthsDigitsAreTenDistinctGlyphs) {
  for (const FontView& f : kFonts) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(LitPixels(f.Glyph(0xCC)), 0);
    std::set<std::string> small, tenths;
    for (int d = 0; d < 10; ++d) {
      const Rows s = f.Glyph(d == 0 ? 0xD6 : 0xCC + d);
      const Rows t = f.Glyph(0xB0 + d);
      EXPECT_GT(LitPixels(s), 0) << d;
      EXPECT_GT(LitPixels(t), 0) << d;
      EXPECT_LT(LitPixels(s), LitPixels(f.Glyph('0' + d)) + 3) << d;
      EXPECT_NE(t, f.Glyph('0' + d)) << d;
      small.insert(Key(s));
      tenths.insert(Key(t));
    }
    EXPECT_EQ(small.size(), 10u);
    EXPECT_EQ(tenths.size(), 10u);
  }
}

// A hundreds glyph 0xCD + h shows h as two narrow digits: its left half must follow the tens
// digit and its right half the units digit, over the range of numbers shown (up to 2,599).
TEST(Font, HundredsGlyphsShowTheirTwoDigits) {
  for (const FontView& f : kFonts) {
    SCOPED_TRACE(f.name);
    auto half = [&](int h, u8 mask) {
      Rows g = f.Glyph(0xCD + h);
      for (u8& row : g) row &= mask;
      return g;
    };
    for (int h = 10; h <= 25; ++h) {
      EXPECT_GT(LitPixels(half(h, f.left_digit_mask)), 0) << h;
      EXPECT_GT(LitPixels(half(h, f.right_digit_mask)), 0) << h;
      Rows whole = f.Glyph(0xCD + h);
      EXPECT_EQ(LitPixels(whole),
                LitPixels(half(h, f.left_digit_mask)) + LitPixels(half(h, f.right_digit_mask)))
          << h;
      for (int k = 10; k <= 25; ++k) {
        EXPECT_EQ(half(h, f.left_digit_mask) == half(k, f.left_digit_mask), h / 10 == k / 10);
        EXPECT_EQ(half(h, f.right_digit_mask) == half(k, f.right_digit_mask), h % 10 == k % 10);
      }
    }
  }
}

}  // namespace
}  // namespace zn
