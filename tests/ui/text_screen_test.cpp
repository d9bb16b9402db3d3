/*
 * Checks the text layer from single values up to whole screens: number formatters, value scaling,
 * file name clean-up, the console's printf, and the helpers that write characters and attributes
 * into cells. Most tests run tables of inputs and exact results, chosen around the points where
 * the form or the range changes. The screen tests write through one helper and read back with Row
 * or TextRowAttrs, and they rely on SetUp leaving unwritten cells at 0, which tells an untouched
 * cell from one blanked with a space. The last test copies a screen on a second thread while the
 * first one draws.
 */
#include "ui/text_screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/arena.h"
#include "core/settings.h"
#include "platform/window_link.h"

namespace zn {
namespace {

// Builds the glyph as its own string because a hex escape inside a literal would also swallow the
// digits after it, as in "\xD934".
std::string G(u8 glyph) { return std::string(1, static_cast<char>(glyph)); }

class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearArena();
    ResetTextScreens();
    ResetWindowLink();
  }
  // Returns the characters of a whole row, so expected values must account for all 80 columns,
  // with spaces where something was blanked and NULs where nothing was written.
  static std::string Row(u32 row, u8 screen = kMainTextScreen) { return TextRowChars(screen, row); }
  static std::string Blanks(u32 n) { return std::string(n, ' '); }
};

// ---- Field formatters ----

using Formatter = u32 (*)(char*, std::size_t, u32, bool);

// These wrappers give every formatter the same signature so that one table can hold them all.
// Those that narrow the value expect cases that fit the smaller type.
u32 Compact(char* o, std::size_t s, u32 v, bool p) { return FormatCompactNumber(o, s, v, p); }
u32 Tenths(char* o, std::size_t s, u32 v, bool p) { return FormatTenths(o, s, v, p); }
u32 TenthsDot(char* o, std::size_t s, u32 v, bool p) { return FormatTenthsDot(o, s, v, p); }
u32 Time(char* o, std::size_t s, u32 v, bool p) { return FormatTime(o, s, static_cast<u16>(v), p); }
u32 TimeDot(char* o, std::size_t s, u32 v, bool p) {
  return FormatTimeDot(o, s, static_cast<u16>(v), p);
}
u32 Address(char* o, std::size_t s, u32 v, bool p) {
  // The last argument selects the form: true splits the number into address and universe, false
  // gives the plain output number counted from 1.
  return FormatDmxAddress(o, s, static_cast<u16>(v), p, true);
}
u32 Output(char* o, std::size_t s, u32 v, bool p) {
  return FormatDmxAddress(o, s, static_cast<u16>(v), p, false);
}
u32 AddressDot(char* o, std::size_t s, u32 v, bool p) {
  return FormatDmxAddressDot(o, s, static_cast<u16>(v), p, true);
}
u32 OutputDot(char* o, std::size_t s, u32 v, bool p) {
  return FormatDmxAddressDot(o, s, static_cast<u16>(v), p, false);
}
// Levels have no padded form, so the pad flag is dropped here.
u32 Level(char* o, std::size_t s, u32 v, bool) { return FormatLevel(o, s, static_cast<u8>(v)); }
u32 LevelOrBlank(char* o, std::size_t s, u32 v, bool) {
  return FormatLevelOrBlank(o, s, static_cast<u8>(v));
}

struct FormatCase {
  const char* name;
  Formatter format;
  u32 value;
  bool pad;
  std::string expected;
};

TEST_F(TextScreenTest, FormattersGiveTheirFixedWidthForms) {
  // Glyphs pack several digits into one cell. Compact 1234 is the glyph 0xCD + 12 for the
  // hundreds, then "34"; tenths 125 is "12" and the glyph 0xB0 + 5. Tenths 12345 joins both: 1234
  // in compact form, then the tenth. Times drop the tenth from 100 up, so 1234 reads "123".
  // Address 600 counts from 0: 600 - 512 = 88, which is address 89 of universe 2, while 1024 and
  // above fall back to the plain number, here 1025.
  const FormatCase cases[] = {
      {"level 0", Level, 0, false, "00"},
      {"level 128", Level, 128, false, "50"},
      {"level 253", Level, 253, false, "99"},
      {"level 254", Level, 254, false, "FF"},
      {"level 255", Level, 255, false, "FF"},
      {"blank level 0", LevelOrBlank, 0, false, "  "},
      {"blank level 255", LevelOrBlank, 255, false, "FF"},
      {"compact 7", Compact, 7, false, "7"},
      {"compact 7 pad", Compact, 7, true, "  7"},
      {"compact 1234", Compact, 1234, true, G(0xCD + 12) + "34"},
      {"compact 2005", Compact, 2005, false, G(0xCD + 20) + "05"},
      {"tenths 125", Tenths, 125, false, "12" + G(0xB5)},
      {"tenths 125 pad", Tenths, 125, true, " 12" + G(0xB5)},
      {"tenths 120 pad", Tenths, 120, true, "  12"},
      {"tenths 120", Tenths, 120, false, "12"},
      {"tenths 12345", Tenths, 12345, false, G(0xD9) + "34" + G(0xB5)},
      {"tenths 12340 pad", Tenths, 12340, true, " " + G(0xD9) + "34"},
      {"tenths 12340", Tenths, 12340, false, G(0xD9) + "34"},
      {"tenths dot 125", TenthsDot, 125, false, "12.5"},
      {"tenths dot 125 pad", TenthsDot, 125, true, "  12.5"},
      {"tenths dot 120 pad", TenthsDot, 120, true, "    12"},
      {"time no time", Time, 0xFFFF, true, G(0xEC)},
      {"time above 20009", Time, 20010, false, "+" + G(0xCD + 20) + "00"},
      {"time 99", Time, 99, false, "9" + G(0xB9)},
      {"time 99 pad", Time, 99, true, " 9" + G(0xB9)},
      {"time 1234", Time, 1234, false, "123"},
      {"time 50 pad", Time, 50, true, "  5"},
      {"time 20009", Time, 20009, false, G(0xCD + 20) + "00"},
      {"time dot no time", TimeDot, 0xFFFF, false, G(0xEC)},
      {"time dot above", TimeDot, 30000, false, "+2000"},
      {"time dot 99 pad", TimeDot, 99, true, " 9.9"},
      {"time dot 1234 pad", TimeDot, 1234, true, " 123"},
      {"address 600 pad", Address, 600, true, " 89" + G(0xB2)},
      {"address 0", Address, 0, false, "1" + G(0xB1)},
      {"address 1023", Address, 1023, false, "512" + G(0xB2)},
      {"address 1024 by number", Address, 1024, true, "1025"},
      {"output 600 pad", Output, 600, true, " 601"},
      {"address dot 600 pad", AddressDot, 600, true, " 89.2"},
      {"address dot 5", AddressDot, 5, false, "6.1"},
      {"output dot 5 pad", OutputDot, 5, true, "   6"},
  };
  for (const auto& c : cases) {
    char out[kFieldTextSize];
    // The filler makes leftover or unwritten characters show up in the comparison instead of
    // passing as zeros.
    std::memset(out, '#', sizeof out);
    const u32 n = c.format(out, sizeof out, c.value, c.pad);
    EXPECT_EQ(std::string(out), c.expected) << c.name;
    // The returned length counts the characters before the NUL, padding included.
    EXPECT_EQ(n, c.expected.size()) << c.name;
  }
}

TEST_F(TextScreenTest, TimeZeroLeavesTheBufferUntouched) {
  char out[8] = "keepme";
  // A time of 0 returns length 0 and writes nothing, not even a NUL, so a caller must prepare the
  // buffer itself before it prints the result.
  EXPECT_EQ(FormatTime(out, sizeof out, 0, true), 0u);
  EXPECT_STREQ(out, "keepme");
  EXPECT_EQ(FormatTimeDot(out, sizeof out, 0, false), 0u);
  EXPECT_STREQ(out, "keepme");
}

TEST_F(TextScreenTest, FormattersNeverWritePastASmallBuffer) {
  char out[4] = {'a', 'b', 'c', 'd'};
  // Size 3 leaves room for two characters and the NUL, so the four-character form is cut after the
  // glyph and the "3". The string comparison covers three bytes to include that NUL, and the last
  // byte lies outside the stated size.
  EXPECT_EQ(FormatTenths(out, 3, 12345, true), 2u);
  EXPECT_EQ(std::string(out, 3), G(0xD9) + "3" + std::string(1, '\0'));
  EXPECT_EQ(out[3], 'd');
}

TEST_F(TextScreenTest, RatesAreShownAndClassifiedByTheirPercent) {
  struct Case {
    u8 rate;
    const char* text;
    bool notNormal;
    u8 kind;
  };
  // The cases sit on both sides of the steps: 5 and 6 for stop, 138 and 139 for the end of normal,
  // 249 and 250 for cut. 127 and 138 both read 100%, and only those report false. The kind falls
  // as the rate rises, from 4 for stop to 0 for cut.
  const Case cases[] = {
      {0, "STP%", true, 4},   {5, "STP%", true, 4},    {6, "10%", true, 3},
      {116, "99%", true, 3},  {127, "100%", false, 2}, {138, "100%", false, 2},
      {139, "101%", true, 1}, {197, "200%", true, 1},  {249, "999%", true, 1},
      {250, "CUT%", true, 0}, {255, "CUT%", true, 0},
  };
  for (const auto& c : cases) {
    char out[kFieldTextSize];
    EXPECT_EQ(FormatRate(out, sizeof out, c.rate), c.notNormal) << int(c.rate);
    EXPECT_STREQ(out, c.text) << int(c.rate);
    EXPECT_EQ(ClassifyRate(c.rate), c.kind) << int(c.rate);
  }
}

// ---- Value helpers ----

TEST_F(TextScreenTest, FadeCountsRangesAndInterpolation) {
  // A tenth is worth 200 counts. Zero tenths counts as one tenth unless the flag allows a true
  // zero, and the largest input gives 13,107,000, which needs more than 16 bits.
  EXPECT_EQ(TenthsToFadeCount(0, false), 200u);
  EXPECT_EQ(TenthsToFadeCount(0, true), 0u);
  EXPECT_EQ(TenthsToFadeCount(65535, false), 65535u * 200);

  // Progress runs from 0 to 255 and is rounded down: 15 in 10 to 20 is 5 * 255 / 10 = 127.5, so
  // 127. An empty range counts as finished rather than dividing by zero. In the wide case below,
  // 200,000,000 * 255 no longer fits 32 bits.
  EXPECT_EQ(RangeProgress(5, 10, 20), 0u);
  EXPECT_EQ(RangeProgress(15, 10, 20), 127u);
  EXPECT_EQ(RangeProgress(20, 10, 20), 255u);
  EXPECT_EQ(RangeProgress(10, 10, 10), 255u);
  // Wide ranges must not overflow.
  EXPECT_EQ(RangeProgress(200'000'000, 0, 268'435'456), 189u);

  // The first argument is the progress, 0 for the start level and 255 for the end level. Falling
  // pairs must work too: 51 is a fifth of 255, so from 200 to 100 it gives 200 - 20 = 180.
  EXPECT_EQ(InterpolateLevel(0, 40, 240), 40u);
  EXPECT_EQ(InterpolateLevel(255, 40, 240), 240u);
  EXPECT_EQ(InterpolateLevel(128, 0, 255), 128u);
  EXPECT_EQ(InterpolateLevel(255, 200, 100), 100u);
  EXPECT_EQ(InterpolateLevel(51, 200, 100), 180u);
}

TEST_F(TextScreenTest, PiecewiseCurvesFollowTheirSegmentsAndHoldTheLastValue) {
  // b holds the segment ends and o the values reached there; the first segment starts at 0 with
  // value 0.
  const u32 b[5] = {100, 200, 300, 400, 500};
  const u32 o[5] = {1000, 1000, 0, 255, 60};
  struct Case {
    u32 value;
    u32 expected;
  };
  // Midpoints show that the fraction is cut to 127 of 255 before scaling. 50 gives 1000 * 127 /
  // 255 = 498 instead of 500, and 450 gives 255 - 195 * 127 / 255 = 255 - 97 = 158. Beyond the
  // last end at 500 the value stays at 60.
  const Case cases[] = {{0, 0},     {50, 498}, {100, 1000}, {150, 1000},
                        {250, 502}, {300, 0},  {350, 127},  {450, 158},
                        {500, 60},  {501, 60}, {65535, 60}, {0xFFFFFFFF, 60}};
  for (const auto& c : cases) EXPECT_EQ(MapPiecewise(c.value, b, o), c.expected) << c.value;
}

// ---- File names ----

TEST_F(TextScreenTest, SanitizeFileNameGivesEightDotThreeWithoutReadingPastTheName) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Characters that are not allowed go before the lengths are counted, so "my show!" still fits
  // its eight. A ninth name character ends the result, which loses the extension of
  // "ABCDEFGHIJ.TXT". Only the first dot is kept, so "a.b.c" becomes "a.bc", and a name with
  // nothing usable becomes empty.
  const Case cases[] = {
      {"my show!.show", "myshow.sho"},
      {"ABCDEFGHIJ.TXT", "ABCDEFGH"},
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
      {"a.b", "a.b"},
      {"x.", "x."},
      {"Demo_#1.z-z", "Demo_#1.zz"},
      {"a.b.c", "a.bc"},
      {"..", "."},
      {"", ""},
      {"!!!", ""},
  };
  for (const auto& c : cases) {
    // An exact-size copy: a read beyond the NUL is a sanitizer failure.
    const std::size_t size = std::strlen(c.in) + 1;
    auto name = std::make_unique<char[]>(size);
    std::memcpy(name.get(), c.in, size);
    // The name is edited in place and can only get shorter; the return value is its new length.
    EXPECT_EQ(SanitizeFileName(name.get()), std::strlen(c.out)) << c.in;
    EXPECT_STREQ(name.get(), c.out) << c.in;
  }
}

// ---- The console's printf ----

// Without the printf format check, so that formats the console accepts but printf
// would not can be tried.
std::string Format(const char* format, ...) {
  // Large enough for each format tried here with its NUL; the return copies it into a string
  // before the array goes away.
  char b[64];
  va_list args;
  va_start(args, format);
  FormatConsoleV(b, sizeof b, format, args);
  va_end(args);
  return b;
}

TEST_F(TextScreenTest, PrintfConversionsFlagsAndWidths) {
  struct Case {
    std::string got;
    const char* expected;
  };
  auto f = Format;
  // Zero padding goes between the sign and the digits, and the sign counts towards the width: -42
  // in five places is "-0042". INT_MIN has no positive counterpart in an int, so it checks that
  // the sign is split off without overflow. An unknown conversion such as %q vanishes along with
  // its percent sign, and a lone percent sign at the end is dropped.
  const Case cases[] = {
      {f("%-5d|", 42), "42   |"},
      {f("%05d", 42), "00042"},
      {f("%5d", 42), "   42"},
      {f("%+d %+d", 5, -5), "+5 -5"},
      {f("%05d", -42), "-0042"},
      {f("%d", INT_MIN), "-2147483648"},
      {f("%u", 4294967295u), "4294967295"},
      {f("%x %X %04x", 255u, 255u, 10u), "ff FF 000a"},
      {f("%s|%-4s|%4s", "ab", "cd", "ef"), "ab|cd  |  ef"},
      {f("%c%c", 'Z', 0xB5), "Z\xB5"},
      {f("100%%"), "100%"},
      {f("a%qb"), "ab"},
      {f("%u%", 7u), "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST_F(TextScreenTest, ScreenPrintfWrapsScrollsAndReturnsToTheRowStart) {
  ClearScreenPrintf("title\n");
  // The title's newline leaves the cursor on row 1, so line i lands on row i and the 34th newline
  // moves to row 35 without scrolling yet.
  for (int i = 1; i < 35; ++i) ScreenPrintf("line %d\n", i);
  // The cursor is at the start of row 35 now.
  ScreenPrintf("last");
  EXPECT_EQ(Row(35), "last" + Blanks(76));
  ScreenPrintf("\n");
  // Row 0 stays, everything below moved up one row.
  EXPECT_EQ(Row(0), "title" + Blanks(75));
  EXPECT_EQ(Row(1), "line 2" + Blanks(74));
  EXPECT_EQ(Row(34), "last" + Blanks(76));
  EXPECT_EQ(Row(35), Blanks(80));
  EXPECT_EQ(g_TextOutput.printCursor, TextCell(35, 0));

  // 80 characters on row 35 end the row and scroll as '\n' would.
  ScreenPrintf("%s", std::string(80, 'w').c_str());
  // The wrap happens as soon as column 79 is filled, not when the next character arrives, so the
  // full row has already moved up.
  EXPECT_EQ(Row(34), std::string(80, 'w'));
  EXPECT_EQ(Row(35), Blanks(80));
  // A carriage return only moves the cursor; the old text stays until overwritten, so X replaces
  // just the a.
  ScreenPrintf("abc\rX");
  EXPECT_EQ(Row(35), "Xbc" + Blanks(77));

  // A cursor beyond the shown rows continues on the last one, never in the spare row.
  g_TextOutput.printCursor = 0xFFFFFF;
  ScreenPrintf("Y");
  EXPECT_EQ(Row(35), "Ybc" + Blanks(77));
  EXPECT_EQ(Row(36), std::string(80, '\0'));
}

TEST_F(TextScreenTest, ClearScreenPrintfClearsTheShownRowsAndRepaints) {
  // Marks the spare row in both planes, so that a clear reaching one row too far would be noticed.
  SetTextChar(kMainTextScreen, TextCell(36, 3), 'S');
  SetTextAttr(kMainTextScreen, TextCell(36, 3), 0x42);
  FillRows(kMainTextScreen, kAttrPlane, 0, 36, 0xF0, 80);
  // Takes any request left by the setup writes, so the one found below must come from
  // ClearScreenPrintf.
  TakeRepaintRequest(0);
  ClearScreenPrintf("Loading %s", "DEMO");
  EXPECT_TRUE(TakeRepaintRequest(0));
  EXPECT_EQ(Row(0), "Loading DEMO" + Blanks(68));
  for (u32 row = 1; row < 36; ++row) EXPECT_EQ(Row(row), Blanks(80)) << row;
  for (u32 row = 0; row < 36; ++row) {
    EXPECT_EQ(TextRowAttrs(kMainTextScreen, row), std::string(80, '\x0F')) << row;
  }
  // The spare row is not part of the screen.
  EXPECT_EQ(GetTextChar(kMainTextScreen, TextCell(36, 3)), 'S');
  EXPECT_EQ(GetTextAttr(kMainTextScreen, TextCell(36, 3)), 0x42);
}

TEST_F(TextScreenTest, PrintAtStaysInItsRow) {
  // Columns 75 to 79 hold five characters; the rest is dropped instead of wrapping, and the result
  // counts what was written. A screen number out of range writes nothing and returns 0.
  EXPECT_EQ(PrintAt(kTextScreen3, TextCell(4, 75), "%s", "abcdefgh"), 5u);
  EXPECT_EQ(Row(4, kTextScreen3).substr(75), "abcde");
  EXPECT_EQ(GetTextChar(kTextScreen3, TextCell(5, 0)), 0);
  EXPECT_EQ(PrintAt(9, 0, "x"), 0u);
}

// ---- Row helpers ----

TEST_F(TextScreenTest, RowHelpersStopAtTheRowEndAndTheScreenEnd) {
  // Twenty columns from column 70 are cut to ten in each of the two rows, and the excess does not
  // spill into the next row.
  FillRows(kTextScreen2, kAttrPlane, TextCell(1, 70), 2, 0x1F, 20);
  EXPECT_EQ(TextRowAttrs(kTextScreen2, 1), std::string(70, '\0') + std::string(10, '\x1F'));
  EXPECT_EQ(TextRowAttrs(kTextScreen2, 2), std::string(70, '\0') + std::string(10, '\x1F'));
  EXPECT_EQ(TextRowAttrs(kTextScreen2, 3), std::string(80, '\0'));

  const u8 source[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  // Only two of the three columns fit, yet the source still advances by three for each row, so c
  // is skipped and the next row starts at d. Asking for a third row must not read beyond the six
  // source bytes.
  CopyRows(kMainTextScreen, kCharPlane, TextCell(35, 78), 3, source, 3);
  EXPECT_EQ(Row(35).substr(78), "ab");
  EXPECT_EQ(Row(36).substr(78), "de");  // the second source row; no third row exists

  // Bad cells and screens are ignored.
  FillRows(kMainTextScreen, kCharPlane, 5000, 4, 'x', 80);
  FillRows(7, kCharPlane, 0, 4, 'x', 80);
  SetTextByte(4, kCharPlane, 0, 'x');
  // A read outside the screens or past the last cell gives 0, the same as a cleared cell, so
  // callers cannot use it to detect a bad position.
  EXPECT_EQ(GetTextByte(4, kCharPlane, 0), 0);
  EXPECT_EQ(GetTextByte(0, kCharPlane, kTextCells), 0);
  EXPECT_EQ(ClampTextRow(0), 0u);
  EXPECT_EQ(ClampTextRow(35), 35u);
  EXPECT_EQ(ClampTextRow(0xFFFF), 35u);
  // A cell in the spare row becomes the last shown cell, not the same column one row higher.
  EXPECT_EQ(ClampTextCell(TextCell(36, 0)), kTextShownCells - 1);
}

TEST_F(TextScreenTest, PutTextFieldBlanksTheFieldAndStopsAtItsWidthOrTheText) {
  PutText(kMainTextScreen, TextCell(2, 0), "0123456789");
  EXPECT_EQ(PutTextField(kMainTextScreen, TextCell(2, 2), "ab", 5), 2u);
  // Columns 2 to 6 belong to the field: two get text, three are blanked, and the 7 after them
  // survives.
  EXPECT_EQ(Row(2).substr(0, 10), "01ab   789");
  EXPECT_EQ(PutTextField(kMainTextScreen, TextCell(2, 2), "abcdefgh", 3), 3u);
  EXPECT_EQ(Row(2).substr(0, 10), "01abc  789");

  // A stored field without its NUL: only its length is read.
  auto stored = std::make_unique<char[]>(4);
  std::memcpy(stored.get(), "WXYZ", 4);
  // The 4 is the length of the stored text and the 10 is the field width, so six blanks follow the
  // text.
  EXPECT_EQ(PutTextFieldN(kMainTextScreen, TextCell(3, 0), stored.get(), 4, 10), 4u);
  EXPECT_EQ(Row(3).substr(0, 12), "WXYZ" + Blanks(6) + std::string(2, '\0'));
  EXPECT_EQ(PutTextFieldN(kMainTextScreen, TextCell(3, 0), stored.get(), 4, 2), 2u);
  // With width 2 only W and X are rewritten; Y and Z remain from the call before.
  EXPECT_EQ(Row(3).substr(0, 4), "WXYZ");

  // A field at the row's end is cut there.
  EXPECT_EQ(PutTextField(kMainTextScreen, TextCell(4, 77), "long text", 9), 3u);
  EXPECT_EQ(Row(4).substr(77), "lon");
  EXPECT_EQ(GetTextChar(kMainTextScreen, TextCell(5, 0)), 0);
}

TEST_F(TextScreenTest, RowGuidesMarkEveryThirdRowBelowTwelveOnly) {
  PutText(kMainTextScreen, TextCell(3, 10), "A ");
  SetTextChar(kMainTextScreen, TextCell(3, 13), 0xCC);
  DrawRowGuides(kMainTextScreen, TextCell(3, 10), 2, 4);
  // Guides fill the space, the unwritten cell and the old 0xCC, but leave the letter alone. The
  // width of 4 ends at column 13, so the next cell is still 0.
  EXPECT_EQ(Row(3).substr(10, 5), "A" + G(0xF9) + G(0xF9) + G(0xF9) + std::string(1, '\0'));
  EXPECT_EQ(Row(4).substr(10, 4), std::string(4, '\0'));
  // A count of 2 puts guides on rows 3 and 6 and none on row 9.
  EXPECT_EQ(Row(6).substr(10, 4), G(0xF9) + G(0xF9) + G(0xF9) + G(0xF9));
  EXPECT_EQ(Row(9).substr(10, 4), std::string(4, '\0'));

  // Empties the screen so that the next check sees only what a count of 12 draws, which is
  // nothing.
  ResetTextScreens();
  DrawRowGuides(kMainTextScreen, 0, 12, 80);
  EXPECT_EQ(Row(0), std::string(80, '\0'));
}

TEST_F(TextScreenTest, SchemeAttributesFollowTheSettings) {
  const u8 body[] = {0xF0, 0x8F, 0x0F};
  const u8 band[] = {0x1F, 0x0F, 0x8F};
  for (u8 scheme = 0; scheme < 3; ++scheme) {
    Store8(kSettingColourScheme, scheme);
    EXPECT_EQ(BodyAttr(), body[scheme]);
    EXPECT_EQ(BandAttr(), band[scheme]);
  }
  // A stored scheme outside 0 to 2 falls back to the body attribute of scheme 0.
  Store8(kSettingColourScheme, 200);
  EXPECT_EQ(BodyAttr(), 0xF0);
}

TEST_F(TextScreenTest, CopyScreenRowsCopiesBothPlanes) {
  PutTextAttr(kTextScreen2, TextCell(0, 0), "status", 0x1F);
  CopyScreenRows(kTextScreen2, kTextScreen4, 0, 3);
  EXPECT_EQ(Row(0, kTextScreen4).substr(0, 6), "status");
  // The seventh attribute is 0 because the text wrote only six cells; the copy carries unwritten
  // cells across as well.
  EXPECT_EQ(TextRowAttrs(kTextScreen4, 0).substr(0, 7), std::string(6, '\x1F') + '\0');
  CopyScreenRows(kTextScreen2, kTextScreen4, 35, 10);  // stops at the spare row
}

// The painter copies a screen while the console thread draws; with relaxed atomics that
// is no data race (the thread sanitizer run checks it), only possibly a mixed frame.
TEST_F(TextScreenTest, APainterMayCopyWhileTheConsoleDraws) {
  std::thread painter([] {
    // Only the painter thread touches these buffers, so the screen itself is the only memory the
    // two threads share.
    static u8 chars[kTextCells];
    static u8 attrs[kTextCells];
    for (int i = 0; i < 200; ++i) CopyTextScreen(kMainTextScreen, chars, attrs);
  });
  for (int i = 0; i < 200; ++i) {
    FillRows(kMainTextScreen, kCharPlane, 0, 36, static_cast<u8>('a' + i % 26), 80);
  }
  // The thread must be joined before its object is destroyed, or the program terminates.
  painter.join();
  // The last pass has i = 199, and 199 % 26 = 17, so the row ends up full of r whatever the
  // painter did meanwhile.
  EXPECT_EQ(Row(0), std::string(80, static_cast<char>('a' + 199 % 26)));
}

}  // namespace
}  // namespace zn
