// The four text screens, the console's own printf onto the main screen, row helpers and
// the fixed-width field formatters of the lists.
//
// A text screen is 80 x 37 cells: a character plane of 2,960 bytes followed by an
// attribute plane of 2,960 bytes, row-major (cell = row * 80 + column). Rows 0-35 are
// shown; row 36 is a spare row that is never shown. An attribute holds the background
// colour in the high nibble and the foreground in the low nibble (16-colour VGA palette).
//
// Screen 0 here is text screen 1, the main screen (row 0 title, rows 1-33 body, row 34
// the command line band, row 35 the message line); screens 1-3 are the output monitors
// (text screens 2-4).
//
// The console thread writes the screens and the window thread's painter reads them, so
// every byte is a relaxed atomic: a painter that reads while the console draws sees a
// mixed frame at worst, which the next repaint request corrects. Every routine here clips
// to the screen: a cell, row or width beyond it is ignored or cut, never written outside.
#pragma once

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kTextColumns = 80;
inline constexpr u32 kTextRows = 37;                                   // row 36 is the spare row
inline constexpr u32 kTextShownRows = 36;                              // rows 0-35
inline constexpr u32 kTextCells = kTextColumns * kTextRows;            // 2,960
inline constexpr u32 kTextShownCells = kTextColumns * kTextShownRows;  // 2,880
inline constexpr u8 kTextScreenCount = 4;

// Screen numbers of TextScreens[].
inline constexpr u8 kMainTextScreen = 0;  // text screen 1
inline constexpr u8 kTextScreen2 = 1;
inline constexpr u8 kTextScreen3 = 2;
inline constexpr u8 kTextScreen4 = 3;

// Rows of text screen 1.
inline constexpr u32 kTitleRow = 0;
inline constexpr u32 kCommandBandRow = 34;
inline constexpr u32 kMessageRow = 35;

constexpr u32 TextCell(u32 row, u32 column) { return row * kTextColumns + column; }

enum TextPlane : u8 {
  kCharPlane = 0,
  kAttrPlane = 1,
};

struct TextScreen {
  std::atomic<u8> bytes[2 * kTextCells];  // characters, then attributes
};
extern TextScreen TextScreens[kTextScreenCount];

// Attributes.
inline constexpr u8 kAttrHighlight = 0xCF;  // white on light red
inline constexpr u8 kAttrPlain = 0x0F;      // white on black: ClearScreenPrintf's screen
// By colour scheme 0 LIGHT, 1 DARK, 2 DARK+: body (and the bottom line), and the command
// line band and status line.
inline constexpr u8 kBodyAttrByScheme[3] = {0xF0, 0x8F, 0x0F};
inline constexpr u8 kBandAttrByScheme[3] = {0x1F, 0x0F, 0x8F};
// The attributes of the console settings' colour scheme.
u8 BodyAttr();
u8 BandAttr();

// Glyphs of the console font with a meaning in fields.
inline constexpr u8 kGlyphTenth0 = 0xB0;  // + d: a small tenth digit after a number
inline constexpr u8 kGlyphDmxLine1 = 0xB1;
inline constexpr u8 kGlyphDmxLine2 = 0xB2;
inline constexpr u8 kGlyphHundreds0 = 0xCD;  // + h (h >= 10): the hundreds of 1000..9999
inline constexpr u8 kGlyphNoTime = 0xEC;
inline constexpr u8 kGlyphGuideDot = 0xF9;
inline constexpr u8 kGlyphPrompt = 0x10;
inline constexpr u8 kGlyphSeparator = 0x1F;  // between the items of a choice line
inline constexpr u8 kGlyphNetUp = 0x18;
inline constexpr u8 kGlyphNetDown = 0x19;

// ---- Cell access (screen >= 4 or cell >= 2,960: reads give 0, writes are ignored) ----

u8 GetTextByte(u8 screen, TextPlane plane, u32 cell);
void SetTextByte(u8 screen, TextPlane plane, u32 cell, u8 value);
inline u8 GetTextChar(u8 screen, u32 cell) { return GetTextByte(screen, kCharPlane, cell); }
inline u8 GetTextAttr(u8 screen, u32 cell) { return GetTextByte(screen, kAttrPlane, cell); }
inline void SetTextChar(u8 screen, u32 cell, u8 c) { SetTextByte(screen, kCharPlane, cell, c); }
inline void SetTextAttr(u8 screen, u32 cell, u8 a) { SetTextByte(screen, kAttrPlane, cell, a); }

// A row or cell that came from the show memory, clamped onto the screen before it
// indexes one: rows to 0..35, cells to 0..2,879.
u32 ClampTextRow(u32 row);
u32 ClampTextCell(u32 cell);

// Copies of one screen for the painter and the tests: chars and attrs each kTextCells.
void CopyTextScreen(u8 screen, u8* chars, u8* attrs);
// One row (0..36) as 80 characters / 80 attributes; an empty string for a bad row.
std::string TextRowChars(u8 screen, u32 row);
std::string TextRowAttrs(u8 screen, u32 row);

// Blanks the 36 shown rows of a screen (characters ' ') and sets their attributes.
void ClearTextScreen(u8 screen, u8 attr);
// Copies `rows` whole rows (both planes) from one screen to the same rows of another.
void CopyScreenRows(u8 fromScreen, u8 toScreen, u32 firstRow, u32 rows);

// ---- Row helpers (a row is 80 cells; width is cut at the row's end) ----

// In `rows` consecutive rows, sets `width` bytes from the cell's column to `value`.
void FillRows(u8 screen, TextPlane plane, u32 cell, u32 rows, u8 value, u32 width);
// Copies `width` bytes per row from a packed source (stride width) into consecutive rows.
void CopyRows(u8 screen, TextPlane plane, u32 cell, u32 rows, const u8* source, u32 width);
// For count below 12 only: on `count` rows spaced three rows apart from the cell, each
// blank, NUL or 0xCC character of `width` columns becomes the guide dot 0xF9.
void DrawRowGuides(u8 screen, u32 cell, u32 count, u32 width);
// Blanks `width` character cells, then copies the text: at most `width` characters, up to
// its NUL (which is not written). Returns the characters copied.
u32 PutTextField(u8 screen, u32 cell, const char* text, u32 width);
// The same for a text of known length that need not end in NUL (a fixed-width stored
// field): it stops at `length`, at a NUL and at `width`.
u32 PutTextFieldN(u8 screen, u32 cell, const char* text, u32 length, u32 width);
// Writes a NUL-terminated text from the cell on, cut at the end of the row; returns the
// characters written. With an attribute, the written cells get it as well.
u32 PutText(u8 screen, u32 cell, const char* text);
u32 PutTextAttr(u8 screen, u32 cell, const char* text, u8 attr);

// ---- The console's printf ----

// Conversions "%%", "%c", "%s", "%d", "%u", "%x", "%X"; one optional flag '-' (left, blank
// fill), '0' (zero fill) or '+' ('+' before a non-negative %d); an optional width (at most
// 80). Any other conversion prints nothing. Writes at most size - 1 characters and a NUL;
// returns the length written.
u32 FormatConsoleV(char* out, std::size_t size, const char* format, va_list args);
u32 FormatConsole(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Prints with FormatConsole at a cell of any screen, cut at the end of the row; no
// repaint. Returns the characters written.
u32 PrintAt(u8 screen, u32 cell, const char* format, ...) __attribute__((format(printf, 3, 4)));

struct TextOutputState {
  u32 printCursor = 0;  // cell of text screen 1 where ScreenPrintf continues
};
extern TextOutputState g_TextOutput;

// Prints at the print cursor of text screen 1, then asks for monitor 1's repaint. '\n'
// goes to the next row, scrolling rows 1-35 up when that is row 36; '\r' goes to the
// start of the row; a character at the end of row 35 wraps as '\n' would.
void ScreenPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VScreenPrintf(const char* format, va_list args);
// Text screen 1 cleared (2,880 blanks, attributes 0x0F), print cursor 0, then ScreenPrintf.
void ClearScreenPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Field formatters ----
//
// Each writes a NUL-terminated text into out[size] (cut to fit; kFieldTextSize always
// fits) and returns its length. "pad" selects the fixed-width form.
inline constexpr std::size_t kFieldTextSize = 16;

// "%02u" of the level's percent; 254 and 255 give "FF".
u32 FormatLevel(char* out, std::size_t size, u8 level);
// As FormatLevel, but level 0 gives two blanks.
u32 FormatLevelOrBlank(char* out, std::size_t size, u8 level);
// Below 1000 "%u" / "%3u"; from 1000 the hundreds glyph and "%02u" (three cells).
u32 FormatCompactNumber(char* out, std::size_t size, u32 number, bool pad);
// A record number in tenths with the small tenth glyph.
u32 FormatTenths(char* out, std::size_t size, u32 tenths, bool pad);
// A record number in tenths with an ASCII point (printing and files).
u32 FormatTenthsDot(char* out, std::size_t size, u32 tenths, bool pad);
// A time in tenths: 0xFFFF the no-time glyph; 0 writes nothing at all (the buffer is left
// as it was, the result 0).
u32 FormatTime(char* out, std::size_t size, u16 tenths, bool pad);
u32 FormatTimeDot(char* out, std::size_t size, u16 tenths, bool pad);
// The rate byte's percent ("STP%", "CUT%", "%u%%"); true when it is not 100 %.
bool FormatRate(char* out, std::size_t size, u8 rate);
// A DMX output 0..1023: as an address "%u" / "%3u" of the line's address and the line
// glyph; otherwise the output number + 1, "%u" / "%4u".
u32 FormatDmxAddress(char* out, std::size_t size, u16 number, bool pad, bool asAddress);
// As above with "%u.%u" / "%3u.%u" (address, line) for printing and files.
u32 FormatDmxAddressDot(char* out, std::size_t size, u16 number, bool pad, bool asAddress);

// ---- Value helpers shared with the playback code ----

// Percent speed of a rate byte (127 = 100 %; 0-5 stop; 250 and up 1000 %, a cut).
extern const std::array<u16, 256> RateTable;
// 4 stopped, 3 slower, 2 normal, 1 faster, 0 cut.
u8 ClassifyRate(u8 rate);
// time x 200; a time of 0 counts as one tenth unless allowZero.
u32 TenthsToFadeCount(u16 tenths, bool allowZero);
// 0 below low, 255 at or above high, else (value - low) * 255 / (high - low).
u32 RangeProgress(u32 value, u32 low, u32 high);
// start + (end - start) * fraction / 255; for end below start it runs down from start
// to end the same way.
u32 InterpolateLevel(u32 fraction, u32 start, u32 end);
// A curve through (0, 0), (b[0], o[0]) ... (b[4], o[4]); above b[4] it stays o[4].
u32 MapPiecewise(u32 value, const u32 (&b)[5], const u32 (&o)[5]);

// ---- File names ----

// Rewrites a NUL-terminated name in place into 8.3 form and returns its length: the name
// keeps letters, digits, '_' and '#' up to 8 of them, and ends at NUL, '.' or after 8 kept
// characters; after a '.' the next three characters are examined and the valid ones kept.
// Never reads past the name's NUL.
u32 SanitizeFileName(char* name);

// Program-start state: all four screens zero, the print cursor 0.
void ResetTextScreens();

}  // namespace zn
