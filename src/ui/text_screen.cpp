/*
 * Keeps four character-and-attribute text screens and turns values into the text drawn on them.
 * Writes to the cells pass through one bounds-checked accessor, so the row helpers, the scrolling
 * and the printing clip instead of checking on their own, apart from the program-start reset,
 * which walks the arrays directly. One formatting engine parses the format strings and hands
 * single characters to a sink: a caller's buffer, a run of cells within one row, or the scrolling
 * print cursor kept in g_TextOutput. The field formatters append to a bounded buffer and touch no
 * screen. The value and file name helpers at the end work on their arguments and constant tables
 * alone.
 */
#include "ui/text_screen.h"

#include <algorithm>
#include <cstdio>

#include "core/level_math.h"
#include "core/settings.h"
#include "platform/window_link.h"
#include "ui/monitor_font.h"

namespace zn {

// Indexed by one nibble of an attribute, each entry being 0xRRGGBB. Attribute 0xCF, for instance,
// has background entry 12 (0xFF5555) and foreground entry 15 (0xFFFFFF).
const u32 VgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

TextScreen TextScreens[kTextScreenCount];
TextOutputState g_TextOutput;

namespace {

// The bounds check that cell reads and writes rely on; nullptr means "off the screen", and callers
// must test for it. The attribute plane follows the character plane, so attribute cell 5 is byte
// 2,960 + 5 = 2,965.
std::atomic<u8>* Slot(u8 screen, TextPlane plane, u32 cell) {
  if (screen >= kTextScreenCount || cell >= kTextCells || plane > kAttrPlane) return nullptr;
  return &TextScreens[screen].bytes[plane * kTextCells + cell];
}

void Store(u8 screen, TextPlane plane, u32 cell, u8 value) {
  if (auto* slot = Slot(screen, plane, cell)) slot->store(value, std::memory_order_relaxed);
}

// Cells left in the row of `cell`, from it to the row's end; 0 off the screen.
u32 CellsLeftInRow(u32 cell) {
  if (cell >= kTextCells) return 0;
  // For cell 155, column 75 of row 1, this gives 5: the cell itself counts.
  return kTextColumns - cell % kTextColumns;
}

// ---- The formatting engine shared by FormatConsole, PrintAt and ScreenPrintf ----

using EmitRoutine = void (*)(void* context, char c);

void EmitRepeated(EmitRoutine emit, void* context, char c, u32 count) {
  for (u32 i = 0; i < count; ++i) emit(context, c);
}

// Widths are bounded so that a damaged format cannot make a long loop.
constexpr u32 kMaxFieldWidth = 255;

// Pads to `width` but never shortens: a text longer than its width is emitted whole. Flag '0' on a
// text or character falls through to blanks on the left. "%05d" of -42 has length 3 and pad 2 and
// becomes "-0042".
void EmitField(EmitRoutine emit, void* context, const char* text, u32 length, char flag, u32 width,
               bool numeric) {
  const u32 pad = width > length ? width - length : 0;
  if (flag == '-') {
    for (u32 i = 0; i < length; ++i) emit(context, text[i]);
    EmitRepeated(emit, context, ' ', pad);
    return;
  }
  if (flag == '0' && numeric) {
    // Zeros go after the sign.
    u32 i = 0;
    if (length > 0 && (text[0] == '-' || text[0] == '+')) emit(context, text[i++]);
    EmitRepeated(emit, context, '0', pad);
    for (; i < length; ++i) emit(context, text[i]);
    return;
  }
  EmitRepeated(emit, context, ' ', pad);
  for (u32 i = 0; i < length; ++i) emit(context, text[i]);
}

// Digits of a number from the highest power of the base down.
u32 NumberText(char* out, u32 value, u32 base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Room for the 10 digits of the largest u32 in base 10 and the 8 in base 16. A much smaller base
  // would not fit.
  char reversed[12];
  u32 n = 0;
  // The loop runs at least once, so 0 gives "0". Digits come out lowest first (305 as 5, 0, 3),
  // hence the reversal below.
  do {
    reversed[n++] = digits[value % base];
    value /= base;
  } while (value != 0);
  for (u32 i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// Reads a format once, left to right, and sends each resulting character to `emit`; clipping is
// left to the sink. It consumes `args`, so the callers that are handed a va_list pass a copy.
// There is no precision and no length modifier: in "%.2d" the '.' is the unknown conversion, and
// "2d" is then printed as plain text with no argument taken.
void FormatEngine(EmitRoutine emit, void* context, const char* format, va_list args) {
  if (format == nullptr) return;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      emit(context, *p);
      continue;
    }
    ++p;
    char flag = 0;
    // At most one flag is taken. A second one, as in "%-05d", is read as part of the width if it
    // is a digit, and otherwise as an unknown conversion.
    if (*p == '-' || *p == '0' || *p == '+') flag = *p++;
    u32 width = 0;
    while (*p >= '0' && *p <= '9') {
      width = width * 10 + static_cast<u32>(*p - '0');
      // Clamping inside the loop also keeps the multiplication from overflowing on a long run of
      // digits.
      if (width > kMaxFieldWidth) width = kMaxFieldWidth;
      ++p;
    }
    // The longest content is a sign and ten digits, 11 characters. "%s" does not use this buffer,
    // because its text is emitted straight from the argument.
    char text[16];
    switch (*p) {
      case '\0':
        // A format ending inside a conversion must stop here; the loop's ++p would otherwise step
        // past the NUL.
        return;
      case '%':
        emit(context, '%');
        break;
      case 'c': {
        // A char passed through "..." is promoted to int, so it has to be fetched as int.
        text[0] = static_cast<char>(va_arg(args, int));
        EmitField(emit, context, text, 1, flag, width, false);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s == nullptr) s = "";
        u32 length = 0;
        while (s[length] != '\0' && length < 0x10000) ++length;
        EmitField(emit, context, s, length, flag, width, false);
        break;
      }
      case 'd': {
        const int v = va_arg(args, int);
        u32 n = 0;
        // The magnitude in unsigned arithmetic, so INT_MIN has one too.
        const u32 magnitude = v < 0 ? 0u - static_cast<u32>(v) : static_cast<u32>(v);
        if (v < 0) {
          text[n++] = '-';
        } else if (flag == '+') {
          text[n++] = '+';
        }
        // The digits are appended after the sign, which is already in `text`, so EmitField can
        // find it there and put zeros behind it.
        n += NumberText(text + n, magnitude, 10, false);
        EmitField(emit, context, text, n, flag, width, true);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const unsigned v = va_arg(args, unsigned);
        const u32 n = NumberText(text, v, *p == 'u' ? 10 : 16, *p == 'X');
        EmitField(emit, context, text, n, flag, width, true);
        break;
      }
      default:
        break;  // an unknown conversion prints nothing and takes no argument
    }
  }
}

struct BufferSink {
  char* out;
  std::size_t size;
  std::size_t length;
};

void EmitToBuffer(void* context, char c) {
  auto* sink = static_cast<BufferSink*>(context);
  // Keeps one byte free for the NUL, so `length` stays below `size`. With size 0 nothing is
  // stored.
  if (sink->length + 1 < sink->size) sink->out[sink->length++] = c;
}

struct CellSink {
  u8 screen;
  u32 cell;
  u32 left;  // cells left in the row
  u32 written;
};

// Each byte is stored as a glyph, '\n' and '\r' included; the print cursor's sink is the one that
// obeys them. When the row is full the rest is dropped and not counted.
void EmitToCells(void* context, char c) {
  auto* sink = static_cast<CellSink*>(context);
  if (sink->left == 0) return;
  Store(sink->screen, kCharPlane, sink->cell++, static_cast<u8>(c));
  --sink->left;
  ++sink->written;
}

// ---- ScreenPrintf's cursor on text screen 1 ----

void ScrollMainScreen() {
  // Works from the top down, because each row takes its content from the row below before that one
  // is overwritten. It starts at row 1, so the title row stays, and ends with row 34 taking over
  // row 35.
  for (u32 row = 1; row < kMessageRow; ++row) {
    for (u32 plane = kCharPlane; plane <= kAttrPlane; ++plane) {
      for (u32 col = 0; col < kTextColumns; ++col) {
        const u8 below =
            GetTextByte(kMainTextScreen, static_cast<TextPlane>(plane), TextCell(row + 1, col));
        Store(kMainTextScreen, static_cast<TextPlane>(plane), TextCell(row, col), below);
      }
    }
  }
  // Blanks the characters only; the last shown row keeps the attributes it had.
  FillRows(kMainTextScreen, kCharPlane, TextCell(kMessageRow, 0), 1, ' ', kTextColumns);
}

void NewLine() {
  // The row after the cursor's. From row 35 this is 36, the spare row, which triggers the scroll
  // instead.
  const u32 row = g_TextOutput.printCursor / kTextColumns + 1;
  if (row >= kTextShownRows) {
    ScrollMainScreen();
    g_TextOutput.printCursor = TextCell(kMessageRow, 0);
  } else {
    g_TextOutput.printCursor = TextCell(row, 0);
  }
}

void EmitToPrintCursor(void*, char c) {
  // A cursor that was left beyond the shown rows continues on the last one.
  if (g_TextOutput.printCursor >= kTextShownCells) {
    g_TextOutput.printCursor = TextCell(kMessageRow, 0);
  }
  if (c == '\n') {
    NewLine();
    return;
  }
  if (c == '\r') {
    // Moves back to column 0 without erasing, so the following text overwrites the row.
    g_TextOutput.printCursor -= g_TextOutput.printCursor % kTextColumns;
    return;
  }
  Store(kMainTextScreen, kCharPlane, g_TextOutput.printCursor, static_cast<u8>(c));
  ++g_TextOutput.printCursor;
  // The last shown cell was just filled, so the screen scrolls at once and not on the next
  // character. A '\n' directly after it therefore scrolls a second time and leaves an empty row.
  if (g_TextOutput.printCursor == kTextShownCells) {
    g_TextOutput.printCursor = TextCell(kMessageRow, kTextColumns - 1);
    NewLine();
  }
}

// ---- Field formatter writer: bounded append into a caller buffer ----

struct FieldWriter {
  char* out;
  std::size_t size;
  std::size_t length = 0;

  void Put(char c) {
    // Characters that do not fit are dropped and `length` counts only stored ones, so a formatter
    // returns the length after cutting.
    if (out != nullptr && length + 1 < size) out[length++] = c;
  }
  void PutGlyph(u8 g) { Put(static_cast<char>(g)); }
  // "%u" with an optional right-aligned width.
  void Number(u32 value, u32 width = 0, char fill = ' ') {
    char digits[12];
    const u32 n = NumberText(digits, value, 10, false);
    for (u32 i = n; i < width; ++i) Put(fill);
    for (u32 i = 0; i < n; ++i) Put(digits[i]);
  }
  u32 Finish() {
    if (out != nullptr && size > 0) out[length] = '\0';
    return static_cast<u32>(length);
  }
};

// Hundreds glyphs run from 0xCD + 10 to 0xFF; larger numbers than the font can show are
// shown as the largest (record numbers and times stay far below it).
constexpr u32 kMaxCompactNumber = (0xFF - kGlyphHundreds0) * 100 + 99;

// Writes three cells for any number. 1234 becomes glyph 0xCD + 12 = 0xD9 and "34"; the largest it
// can show is 5099, glyph 0xFF and "99". Callers use it from 1000 up.
void PutCompact(FieldWriter& w, u32 number) {
  if (number > kMaxCompactNumber) number = kMaxCompactNumber;
  w.PutGlyph(static_cast<u8>(kGlyphHundreds0 + number / 100));
  w.Number(number % 100, 2, '0');
}

// Also greater than kLongestTime, so the time formatters must test for it first.
constexpr u16 kNoTime = 0xFFFF;
// In tenths: 2000.9, the last value whose whole part is still 2000. Anything longer is shown as
// "+" and 2000.
constexpr u16 kLongestTime = 20'009;

}  // namespace

// ---------------------------------------------------------------------------------------
// Colours

u8 BodyAttr() { return kBodyAttrByScheme[ColourScheme()]; }
// Each scheme table has three entries, so this relies on ColourScheme() being 0, 1 or 2.
u8 BandAttr() { return kBandAttrByScheme[ColourScheme()]; }

// ---------------------------------------------------------------------------------------
// Cells

u8 GetTextByte(u8 screen, TextPlane plane, u32 cell) {
  // Relaxed order is enough because each byte stands alone; nothing else is published through it.
  const auto* slot = Slot(screen, plane, cell);
  return slot != nullptr ? slot->load(std::memory_order_relaxed) : 0;
}

void SetTextByte(u8 screen, TextPlane plane, u32 cell, u8 value) {
  Store(screen, plane, cell, value);
}

// Limits to the shown rows, not to the stored ones: the spare row 36 becomes 35, and likewise cell
// 2,900 becomes 2,879 below.
u32 ClampTextRow(u32 row) { return row < kTextShownRows ? row : kTextShownRows - 1; }
u32 ClampTextCell(u32 cell) { return cell < kTextShownCells ? cell : kTextShownCells - 1; }

// Either buffer may be nullptr to skip that plane. The spare row is copied too, and a bad screen
// number fills the buffers with zeros.
void CopyTextScreen(u8 screen, u8* chars, u8* attrs) {
  for (u32 i = 0; i < kTextCells; ++i) {
    if (chars != nullptr) chars[i] = GetTextByte(screen, kCharPlane, i);
    if (attrs != nullptr) attrs[i] = GetTextByte(screen, kAttrPlane, i);
  }
}

// The result is always 80 characters long for a valid row and may contain NUL bytes, since cells
// start at zero. Use its size, not a C string length.
static std::string RowOfPlane(u8 screen, TextPlane plane, u32 row) {
  std::string out;
  if (screen >= kTextScreenCount || row >= kTextRows) return out;
  out.resize(kTextColumns);
  for (u32 col = 0; col < kTextColumns; ++col) {
    out[col] = static_cast<char>(GetTextByte(screen, plane, TextCell(row, col)));
  }
  return out;
}

std::string TextRowChars(u8 screen, u32 row) { return RowOfPlane(screen, kCharPlane, row); }
std::string TextRowAttrs(u8 screen, u32 row) { return RowOfPlane(screen, kAttrPlane, row); }

// The spare row is not cleared, nor is the print cursor moved; ClearScreenPrintf resets that
// itself.
void ClearTextScreen(u8 screen, u8 attr) {
  FillRows(screen, kCharPlane, 0, kTextShownRows, ' ', kTextColumns);
  FillRows(screen, kAttrPlane, 0, kTextShownRows, attr, kTextColumns);
}

void CopyScreenRows(u8 fromScreen, u8 toScreen, u32 firstRow, u32 rows) {
  // Without this check a bad source screen would read as zeros and wipe the target rows.
  if (fromScreen >= kTextScreenCount || toScreen >= kTextScreenCount) return;
  // Comparing row - firstRow with `rows` avoids the sum firstRow + rows, which could overflow for
  // a large count.
  for (u32 row = firstRow; row < kTextRows && row - firstRow < rows; ++row) {
    for (u32 plane = kCharPlane; plane <= kAttrPlane; ++plane) {
      for (u32 col = 0; col < kTextColumns; ++col) {
        const auto p = static_cast<TextPlane>(plane);
        Store(toScreen, p, TextCell(row, col), GetTextByte(fromScreen, p, TextCell(row, col)));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Row helpers

void FillRows(u8 screen, TextPlane plane, u32 cell, u32 rows, u8 value, u32 width) {
  // One cut serves all rows, because each starts in the same column. A cell off the screen gives a
  // cut of 0.
  const u32 cut = std::min(width, CellsLeftInRow(cell));
  for (u32 r = 0; r < rows; ++r) {
    const u32 start = cell + r * kTextColumns;
    if (start >= kTextCells) break;
    for (u32 i = 0; i < cut; ++i) Store(screen, plane, start + i, value);
  }
}

void CopyRows(u8 screen, TextPlane plane, u32 cell, u32 rows, const u8* source, u32 width) {
  if (source == nullptr) return;
  const u32 cut = std::min(width, CellsLeftInRow(cell));
  for (u32 r = 0; r < rows; ++r) {
    const u32 start = cell + r * kTextColumns;
    if (start >= kTextCells) break;
    // The source advances by the full `width` even when the row is cut. With width 10 at column
    // 75, five bytes per row are copied and the second row still starts at source[10].
    for (u32 i = 0; i < cut; ++i) Store(screen, plane, start + i, source[r * width + i]);
  }
}

void DrawRowGuides(u8 screen, u32 cell, u32 count, u32 width) {
  if (count >= 12) return;
  const u32 cut = std::min(width, CellsLeftInRow(cell));
  for (u32 r = 0; r < count; ++r) {
    const u32 start = cell + r * 3 * kTextColumns;
    if (start >= kTextCells) break;
    for (u32 i = 0; i < cut; ++i) {
      const u8 c = GetTextChar(screen, start + i);
      // Other characters are kept, so dots never overwrite text that is already drawn. NUL counts
      // as blank because that is what a screen holds after ResetTextScreens.
      if (c == ' ' || c == 0 || c == 0xCC) Store(screen, kCharPlane, start + i, kGlyphGuideDot);
    }
  }
}

u32 PutTextFieldN(u8 screen, u32 cell, const char* text, u32 length, u32 width) {
  // Blanking comes first, so a shorter text leaves no remains of the old one and a null text
  // leaves an empty field.
  FillRows(screen, kCharPlane, cell, 1, ' ', width);
  if (text == nullptr) return 0;
  const u32 limit = std::min({width, length, CellsLeftInRow(cell)});
  u32 n = 0;
  // The limit is tested before the character is read, so a stored field without a NUL is never
  // read past `length`.
  for (; n < limit && text[n] != '\0'; ++n) {
    Store(screen, kCharPlane, cell + n, static_cast<u8>(text[n]));
  }
  return n;
}

u32 PutTextField(u8 screen, u32 cell, const char* text, u32 width) {
  // The width doubles as the length, so a text of at least `width` characters needs no NUL.
  return PutTextFieldN(screen, cell, text, width, width);
}

u32 PutText(u8 screen, u32 cell, const char* text) {
  if (text == nullptr) return 0;
  const u32 limit = CellsLeftInRow(cell);
  u32 n = 0;
  for (; n < limit && text[n] != '\0'; ++n) {
    Store(screen, kCharPlane, cell + n, static_cast<u8>(text[n]));
  }
  return n;
}

u32 PutTextAttr(u8 screen, u32 cell, const char* text, u8 attr) {
  const u32 n = PutText(screen, cell, text);
  // Only the `n` cells really written are coloured: a text cut at the row's end colours no cell of
  // the next row, and a null text colours none.
  FillRows(screen, kAttrPlane, cell, 1, attr, n);
  return n;
}

// ---------------------------------------------------------------------------------------
// The console's printf

u32 FormatConsoleV(char* out, std::size_t size, const char* format, va_list args) {
  BufferSink sink{out, size, 0};
  va_list copy;
  // Formatting consumes the copy, which leaves the caller's `args` usable for a second pass.
  va_copy(copy, args);
  FormatEngine(EmitToBuffer, &sink, format, copy);
  va_end(copy);
  // EmitToBuffer kept `length` below `size`, so the NUL always fits. The result is the length
  // after cutting, unlike snprintf, which returns the length the whole text would need.
  if (out != nullptr && size > 0) out[sink.length] = '\0';
  return static_cast<u32>(sink.length);
}

u32 FormatConsole(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const u32 n = FormatConsoleV(out, size, format, args);
  va_end(args);
  return n;
}

u32 PrintAt(u8 screen, u32 cell, const char* format, ...) {
  // A bad screen gets no cells at all. Store would ignore the writes anyway, but EmitToCells would
  // still count them in the result.
  CellSink sink{screen, cell, screen < kTextScreenCount ? CellsLeftInRow(cell) : 0, 0};
  va_list args;
  va_start(args, format);
  FormatEngine(EmitToCells, &sink, format, args);
  va_end(args);
  return sink.written;
}

void VScreenPrintf(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  FormatEngine(EmitToPrintCursor, nullptr, format, copy);
  va_end(copy);
  // Asked for once, after the whole text is in place, not for each character.
  RepaintMonitor();
}

void ScreenPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VScreenPrintf(format, args);
  va_end(args);
}

void ClearScreenPrintf(const char* format, ...) {
  ClearTextScreen(kMainTextScreen, kAttrPlain);
  g_TextOutput.printCursor = 0;
  va_list args;
  va_start(args, format);
  VScreenPrintf(format, args);
  va_end(args);
}

// ---------------------------------------------------------------------------------------
// Field formatters

u32 FormatLevel(char* out, std::size_t size, u8 level) {
  FieldWriter w{out, size};
  // Tested before the conversion to percent, so these two levels always take exactly two cells.
  if (level >= 254) {
    w.Put('F');
    w.Put('F');
  } else {
    w.Number(LevelToPercent(level), 2, '0');
  }
  return w.Finish();
}

u32 FormatLevelOrBlank(char* out, std::size_t size, u8 level) {
  if (level != 0) return FormatLevel(out, size, level);
  FieldWriter w{out, size};
  // Two blanks match the two cells of FormatLevel, so columns stay aligned.
  w.Put(' ');
  w.Put(' ');
  return w.Finish();
}

namespace {

// A whole number in three places: below 1000 as digits (padded to `width`), else compact.
void PutWhole(FieldWriter& w, u32 number, u32 width) {
  if (number < 1000) {
    w.Number(number, width);
  } else {
    PutCompact(w, number);
  }
}

}  // namespace

// Padding matters only below 1000, where 42 becomes " 42"; the compact form has three cells either
// way.
u32 FormatCompactNumber(char* out, std::size_t size, u32 number, bool pad) {
  FieldWriter w{out, size};
  PutWhole(w, number, pad ? 3 : 0);
  return w.Finish();
}

// With `pad`, each of the three forms fills four cells. 125 gives " 12" and glyph 0xB5, 120 gives
// "  12", and 12340 (whole part 1234) gives a blank, glyph 0xD9 and "34".
u32 FormatTenths(char* out, std::size_t size, u32 tenths, bool pad) {
  FieldWriter w{out, size};
  const u32 whole = tenths / 10;
  const u32 tenth = tenths % 10;
  if (tenth != 0) {
    PutWhole(w, whole, pad ? 3 : 0);
    w.PutGlyph(static_cast<u8>(kGlyphTenth0 + tenth));
  } else if (whole < 1000) {
    w.Number(whole, pad ? 4 : 0);
  } else {
    if (pad) w.Put(' ');
    PutCompact(w, whole);
  }
  return w.Finish();
}

// Whole parts from 1000 up stay in plain digits here. Padded, 125 gives "  12.5" and 120 gives "
// 12", six characters each.
u32 FormatTenthsDot(char* out, std::size_t size, u32 tenths, bool pad) {
  FieldWriter w{out, size};
  const u32 whole = tenths / 10;
  const u32 tenth = tenths % 10;
  if (tenth != 0) {
    w.Number(whole, pad ? 4 : 0);
    w.Put('.');
    w.Put(static_cast<char>('0' + tenth));
  } else {
    w.Number(whole, pad ? 6 : 0);
  }
  return w.Finish();
}

u32 FormatTime(char* out, std::size_t size, u16 tenths, bool pad) {
  // Returns before the writer exists, so not even a NUL is stored. A caller must go by the result
  // 0 and not read the buffer.
  if (tenths == 0) return 0;
  FieldWriter w{out, size};
  if (tenths == kNoTime) {
    // The order of the tests matters: no-time, then too long, then tenths. From 1000 up the tenth
    // is dropped to stay within three cells: 995 gives "99" and glyph 0xB5, while 1005 gives
    // "100".
    w.PutGlyph(kGlyphNoTime);
  } else if (tenths > kLongestTime) {
    w.Put('+');
    PutCompact(w, 2000);
  } else if (tenths < 1000 && tenths % 10 != 0) {
    w.Number(tenths / 10u, pad ? 2 : 0);
    w.PutGlyph(static_cast<u8>(kGlyphTenth0 + tenths % 10));
  } else if (tenths / 10u < 1000) {
    w.Number(tenths / 10u, pad ? 3 : 0);
  } else {
    PutCompact(w, tenths / 10u);
  }
  return w.Finish();
}

u32 FormatTimeDot(char* out, std::size_t size, u16 tenths, bool pad) {
  if (tenths == 0) return 0;
  FieldWriter w{out, size};
  if (tenths == kNoTime) {
    w.PutGlyph(kGlyphNoTime);
  } else if (tenths > kLongestTime) {
    w.Put('+');
    w.Number(2000);
  } else if (tenths < 1000 && tenths % 10 != 0) {
    // The tenth is shown below 1000 only, as in FormatTime: 995 gives "99.5" and 1005 gives "100".
    w.Number(tenths / 10u, pad ? 2 : 0);
    w.Put('.');
    w.Put(static_cast<char>('0' + tenths % 10));
  } else {
    w.Number(tenths / 10u, pad ? 4 : 0);
  }
  return w.Finish();
}

bool FormatRate(char* out, std::size_t size, u8 rate) {
  FieldWriter w{out, size};
  const u16 p = RateTable[rate];
  // The table's 0 and 1000 are its end stops and get words. 999 is still printed as a number.
  const char* word = p == 0 ? "STP%" : p >= 1000 ? "CUT%" : nullptr;
  if (word != nullptr) {
    for (const char* c = word; *c != '\0'; ++c) w.Put(*c);
  } else {
    w.Number(p);
    w.Put('%');
  }
  w.Finish();
  // Tells the caller whether the rate is worth showing. Rate bytes 117 to 138 all map to 100 and
  // return false.
  return p != 100;
}

// Outputs 0..1023 have an address on DMX line 1 or 2; others are shown by number.
static constexpr u16 kAddressableOutputs = 1024;

u32 FormatDmxAddress(char* out, std::size_t size, u16 number, bool pad, bool asAddress) {
  FieldWriter w{out, size};
  if (asAddress && number < kAddressableOutputs) {
    w.Number(number % 512u + 1, pad ? 3 : 0);
    w.PutGlyph(static_cast<u8>(kGlyphDmxLine1 + number / 512u));
  } else {
    w.Number(number + 1u, pad ? 4 : 0);
  }
  return w.Finish();
}

u32 FormatDmxAddressDot(char* out, std::size_t size, u16 number, bool pad, bool asAddress) {
  FieldWriter w{out, size};
  if (asAddress && number < kAddressableOutputs) {
    w.Number(number % 512u + 1, pad ? 3 : 0);
    w.Put('.');
    // Output 700 gives "189.2": the line is counted from 1 and follows the point.
    w.Number(number / 512u + 1);
  } else {
    w.Number(number + 1u, pad ? 4 : 0);
  }
  return w.Finish();
}

// ---------------------------------------------------------------------------------------
// Value helpers

const std::array<u16, 256> RateTable = {
    0,    0,    0,    0,   0,   0,   10,  10,  10,  10,  10,  11,  12,  13,  14,  15,  15,   16,
    17,   18,   19,   20,  20,  21,  22,  23,  24,  25,  25,  26,  27,  28,  29,  30,  30,   31,
    32,   33,   34,   35,  35,  36,  37,  38,  39,  40,  40,  41,  42,  43,  44,  45,  45,   46,
    47,   48,   49,   50,  50,  51,  52,  53,  54,  55,  55,  56,  57,  58,  59,  60,  60,   61,
    62,   63,   64,   65,  65,  66,  67,  68,  69,  70,  70,  71,  72,  73,  74,  75,  75,   76,
    77,   78,   79,   80,  80,  81,  82,  83,  84,  85,  85,  86,  87,  88,  89,  90,  90,   91,
    92,   93,   94,   95,  95,  96,  97,  98,  99,  100, 100, 100, 100, 100, 100, 100, 100,  100,
    100,  100,  100,  100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 101, 102, 103, 104,  105,
    105,  106,  107,  108, 109, 111, 111, 112, 113, 114, 116, 117, 117, 119, 120, 121, 123,  125,
    125,  126,  128,  129, 131, 133, 133, 135, 136, 138, 140, 142, 142, 144, 147, 149, 151,  153,
    153,  156,  158,  161, 163, 166, 166, 169, 172, 175, 178, 181, 181, 185, 188, 192, 196,  200,
    200,  204,  208,  212, 217, 222, 222, 227, 232, 238, 243, 250, 250, 256, 263, 270, 277,  285,
    285,  294,  303,  312, 322, 333, 333, 344, 357, 370, 384, 400, 400, 416, 434, 454, 476,  500,
    500,  526,  555,  588, 625, 666, 666, 714, 769, 833, 909, 999, 999, 999, 999, 999, 1000, 1000,
    1000, 1000, 1000, 1000};

// Compares the table's percent, not the rate byte, so the whole flat stretch around 127 is normal
// speed. Byte 249 (999) is still faster; 250 (1000) is a cut.
u8 ClassifyRate(u8 rate) {
  const u16 p = RateTable[rate];
  if (p == 0) return 4;
  if (p < 100) return 3;
  if (p == 100) return 2;
  if (p < 1000) return 1;
  return 0;
}

u32 TenthsToFadeCount(u16 tenths, bool allowZero) {
  // 200 is the count of one tenth, so a zero time still yields a nonzero count that can be divided
  // by.
  if (tenths == 0 && !allowZero) return 200;
  return u32{tenths} * 200;
}

u32 RangeProgress(u32 value, u32 low, u32 high) {
  if (value < low) return 0;
  // Past both tests low <= value < high holds, so the divisor below is at least 1, even when a
  // caller passes low equal to high. The product is taken in 64 bits so that wide ranges do not
  // overflow.
  if (value >= high) return 255;
  return static_cast<u32>(u64{value - low} * 255 / (high - low));
}

u32 InterpolateLevel(u32 fraction, u32 start, u32 end) {
  // Rising and falling have separate branches because the values are unsigned and end - start
  // would wrap when falling. Both truncate towards `start`: from 200 to 100 at fraction 128 the
  // step is 12800 / 255 = 50, giving 150.
  if (end >= start) return start + static_cast<u32>(u64{end - start} * fraction / 255);
  return start - static_cast<u32>(u64{start - end} * fraction / 255);
}

u32 MapPiecewise(u32 value, const u32 (&b)[5], const u32 (&o)[5]) {
  u32 fromB = 0;
  u32 fromO = 0;
  for (int i = 0; i < 5; ++i) {
    // The breakpoints must ascend. A value equal to b[i] has progress 255 and so hits o[i]
    // exactly. Of two equal breakpoints the first answers for that value, and values above it
    // continue from the second one's output, which makes a step in the curve.
    if (value <= b[i]) return InterpolateLevel(RangeProgress(value, fromB, b[i]), fromO, o[i]);
    fromB = b[i];
    fromO = o[i];
  }
  return o[4];
}

// ---------------------------------------------------------------------------------------
// File names

static bool IsFileNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '#';
}

u32 SanitizeFileName(char* name) {
  if (name == nullptr) return 0;
  u32 read = 0;
  u32 kept = 0;
  // Writing never overtakes reading, so the name is rewritten in place.
  while (name[read] != '\0' && name[read] != '.' && kept < 8) {
    const char c = name[read++];
    if (IsFileNameChar(c)) name[kept++] = c;
  }
  // The extension is taken only when the '.' is the next unread character. "LONGFILENAME.TXT"
  // stops at its second 'N' after eight kept characters and becomes "LONGFILE".
  if (name[read] == '.') {
    name[kept++] = '.';
    ++read;
    // Counts characters read, not kept: "A.T XT" examines 'T', ' ' and 'X' and gives "A.TX".
    for (u32 i = 0; i < 3 && name[read] != '\0'; ++i) {
      const char c = name[read++];
      if (IsFileNameChar(c)) name[kept++] = c;
    }
  }
  name[kept] = '\0';
  return kept;
}

void ResetTextScreens() {
  for (auto& screen : TextScreens) {
    // Sets both planes of every screen to zero, spare rows included. The characters become NUL
    // here, not the blanks that ClearTextScreen writes.
    for (auto& b : screen.bytes) b.store(0, std::memory_order_relaxed);
  }
  g_TextOutput = TextOutputState{};
}

}  // namespace zn
