#!/usr/bin/env python3
"""Draws the console's two character fonts and writes them as C++ tables.

    python3 tools/make_fonts.py          # rewrites src/ui/monitor_font.cpp and lcd_font.cpp
    python3 tools/make_fonts.py OUT      # writes them under OUT instead, at the same paths

The glyphs are drawn here as text art ('#' lit, '.' dark) so that a wrong pixel is easy to
spot and fix in review. Printable ASCII is a 5 x 7 design; letters with descenders get nine
art rows (two below the baseline). The console's own symbols (arrows, clock, bars, small
digits, tenths digits, hundreds) are drawn from the same art, placed per font.

Monitor cells are 8 x 11: the 5 x 7 box sits at column 1, row 2, which leaves a blank column
either side and room for descenders in rows 9 and 10. LCD cells are 6 x 8 in bits 7..2 of
each row byte: the box sits at column 0, row 0, column 5 stays dark as the spacing column,
and descender letters drop their (always empty) top art row to fit eight rows.
"""
import os
import sys

ASCII = {
    ' ': "..... ..... ..... ..... ..... ..... .....",
    '!': "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..",
    '"': ".#.#. .#.#. .#.#. ..... ..... ..... .....",
    '#': ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.",
    '$': "..#.. .#### #.#.. .###. ..#.# ####. ..#..",
    '%': "##... ##..# ...#. ..#.. .#... #..## ...##",
    '&': ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#",
    "'": "..#.. ..#.. .#... ..... ..... ..... .....",
    '(': "...#. ..#.. .#... .#... .#... ..#.. ...#.",
    ')': ".#... ..#.. ...#. ...#. ...#. ..#.. .#...",
    '*': "..... ..#.. #.#.# .###. #.#.# ..#.. .....",
    '+': "..... ..#.. ..#.. ##### ..#.. ..#.. .....",
    ',': "..... ..... ..... ..... .##.. ..#.. .#...",
    '-': "..... ..... ..... ##### ..... ..... .....",
    '.': "..... ..... ..... ..... ..... .##.. .##..",
    '/': "..... ....# ...#. ..#.. .#... #.... .....",
    '0': ".###. #...# #..## #.#.# ##..# #...# .###.",
    '1': "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    '2': ".###. #...# ....# ...#. ..#.. .#... #####",
    '3': "##### ...#. ..#.. ...#. ....# #...# .###.",
    '4': "...#. ..##. .#.#. #..#. ##### ...#. ...#.",
    '5': "##### #.... ####. ....# ....# #...# .###.",
    '6': "..##. .#... #.... ####. #...# #...# .###.",
    '7': "##### ....# ...#. ..#.. .#... .#... .#...",
    '8': ".###. #...# #...# .###. #...# #...# .###.",
    '9': ".###. #...# #...# .#### ....# ...#. .##..",
    ':': "..... .##.. .##.. ..... .##.. .##.. .....",
    ';': "..... .##.. .##.. ..... .##.. ..#.. .#...",
    '<': "...#. ..#.. .#... #.... .#... ..#.. ...#.",
    '=': "..... ..... ##### ..... ##### ..... .....",
    '>': ".#... ..#.. ...#. ....# ...#. ..#.. .#...",
    '?': ".###. #...# ....# ...#. ..#.. ..... ..#..",
    '@': ".###. #...# ....# .##.# #.#.# #.#.# .###.",
    'A': ".###. #...# #...# ##### #...# #...# #...#",
    'B': "####. #...# #...# ####. #...# #...# ####.",
    'C': ".###. #...# #.... #.... #.... #...# .###.",
    'D': "###.. #..#. #...# #...# #...# #..#. ###..",
    'E': "##### #.... #.... ####. #.... #.... #####",
    'F': "##### #.... #.... ####. #.... #.... #....",
    'G': ".###. #...# #.... #.### #...# #...# .####",
    'H': "#...# #...# #...# ##### #...# #...# #...#",
    'I': ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",
    'J': "..### ...#. ...#. ...#. ...#. #..#. .##..",
    'K': "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    'L': "#.... #.... #.... #.... #.... #.... #####",
    'M': "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    'N': "#...# #...# ##..# #.#.# #..## #...# #...#",
    'O': ".###. #...# #...# #...# #...# #...# .###.",
    'P': "####. #...# #...# ####. #.... #.... #....",
    'Q': ".###. #...# #...# #...# #.#.# #..#. .##.#",
    'R': "####. #...# #...# ####. #.#.. #..#. #...#",
    'S': ".#### #.... #.... .###. ....# ....# ####.",
    'T': "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    'U': "#...# #...# #...# #...# #...# #...# .###.",
    'V': "#...# #...# #...# #...# #...# .#.#. ..#..",
    'W': "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",
    'X': "#...# #...# .#.#. ..#.. .#.#. #...# #...#",
    'Y': "#...# #...# #...# .#.#. ..#.. ..#.. ..#..",
    'Z': "##### ....# ...#. ..#.. .#... #.... #####",
    '[': ".###. .#... .#... .#... .#... .#... .###.",
    '\\': "..... #.... .#... ..#.. ...#. ....# .....",
    ']': ".###. ...#. ...#. ...#. ...#. ...#. .###.",
    '^': "..#.. .#.#. #...# ..... ..... ..... .....",
    '_': "..... ..... ..... ..... ..... ..... #####",
    '`': ".#... ..#.. ...#. ..... ..... ..... .....",
    'a': "..... ..... .###. ....# .#### #...# .####",
    'b': "#.... #.... #.##. ##..# #...# #...# ####.",
    'c': "..... ..... .###. #.... #.... #...# .###.",
    'd': "....# ....# .##.# #..## #...# #...# .####",
    'e': "..... ..... .###. #...# ##### #.... .###.",
    'f': "..##. .#..# .#... ###.. .#... .#... .#...",
    'g': "..... ..... .#### #...# #...# #...# .#### ....# .###.",
    'h': "#.... #.... #.##. ##..# #...# #...# #...#",
    'i': "..#.. ..... .##.. ..#.. ..#.. ..#.. .###.",
    'j': "..... ...#. ..... ..##. ...#. ...#. ...#. #..#. .##..",
    'k': "#.... #.... #..#. #.#.. ##... #.#.. #..#.",
    'l': ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",
    'm': "..... ..... ##.#. #.#.# #.#.# #...# #...#",
    'n': "..... ..... #.##. ##..# #...# #...# #...#",
    'o': "..... ..... .###. #...# #...# #...# .###.",
    'p': "..... ..... ####. #...# #...# #...# ####. #.... #....",
    'q': "..... ..... .#### #...# #...# #...# .#### ....# ....#",
    'r': "..... ..... #.##. ##..# #.... #.... #....",
    's': "..... ..... .###. #.... .###. ....# ####.",
    't': ".#... .#... ###.. .#... .#... .#..# ..##.",
    'u': "..... ..... #...# #...# #...# #..## .##.#",
    'v': "..... ..... #...# #...# #...# .#.#. ..#..",
    'w': "..... ..... #...# #...# #.#.# #.#.# .#.#.",
    'x': "..... ..... #...# .#.#. ..#.. .#.#. #...#",
    'y': "..... ..... #...# #...# #...# #...# .#### ....# .###.",
    'z': "..... ..... ##### ...#. ..#.. .#... #####",
    '{': "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.",
    '|': "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    '}': ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#...",
    '~': "..... ..... .#... #.#.# ...#. ..... .....",
}

# The console's own symbols, in the same 5 x 7 box as the letters.
UP_ARROW = "..#.. .###. #.#.# ..#.. ..#.. ..#.. ..#.."
RIGHT_ARROW = "..... ..#.. ...#. ##### ...#. ..#.. ....."
RIGHT_TRIANGLE = "#.... ##... ###.. ####. ###.. ##... #...."
UP_TRIANGLE = "..... ..... ..#.. .###. ##### ..... ....."


def rows(art):
    return art.split()


def flip_v(art):
    return " ".join(reversed(rows(art)))


def flip_h(art):
    return " ".join(r[::-1] for r in rows(art))


SYMBOLS = {
    0x01: flip_v(UP_ARROW),
    0x02: UP_ARROW,
    0x03: "..#.. .###. #.#.# ..#.. #.#.# .###. ..#..",
    0x04: "..... .###. #.#.# #.### #...# .###. .....",  # clock
    0x08: ".###. #.### .###. ..#.. ..#.. .###. ..#..",  # clock over a down arrow
    0x09: "..#.. .###. ..#.. ..#.. .###. #.### .###.",  # up arrow over a clock
    0x0E: "###.. .#... .#... ..... ..### ..#.. ..###",  # T over C: time code
    0x10: RIGHT_TRIANGLE,
    0x11: flip_h(RIGHT_TRIANGLE),
    0x18: UP_ARROW,
    0x19: flip_v(UP_ARROW),
    0x1A: RIGHT_ARROW,
    0x1B: flip_h(RIGHT_ARROW),
    0x1D: "..... ..... .#.#. ##### .#.#. ..... .....",
    0x1E: UP_TRIANGLE,
    0x1F: flip_v(UP_TRIANGLE),
    0xE7: ".##.# #..## #.### #.... #...# .###. .....",  # loop: a circle closing on itself
    0xEC: "..... ..... .#.#. #.#.# .#.#. ..... .....",  # no time: endless
}

# Small 3 x 5 letters that tag a number (absolute, inhibit, level, rate).
SMALL_LETTERS = {
    0x06: ".#. #.# ### #.# #.#",
    0x07: "### .#. .#. .#. ###",
    0x0A: "#.. #.. #.. #.. ###",
    0x0B: "##. #.# ##. #.# #.#",
}

SMALL_DIGITS = [
    "### #.# #.# #.# ###", ".#. ##. .#. .#. ###", "### ..# ### #.. ###",
    "### ..# .## ..# ###", "#.# #.# ### ..# ..#", "### #.. ### ..# ###",
    "### #.. ### #.# ###", "### ..# .#. .#. .#.", "### #.# ### #.# ###",
    "### #.# ### ..# ###",
]

# Narrow full-height digits: two of them share one cell in the hundreds glyphs.
NARROW_DIGITS = [
    "### #.# #.# #.# #.# #.# ###", ".#. ##. .#. .#. .#. .#. ###",
    "### ..# ..# ### #.. #.. ###", "### ..# ..# ### ..# ..# ###",
    "#.# #.# #.# ### ..# ..# ..#", "### #.. #.. ### ..# ..# ###",
    "### #.. #.. ### #.# #.# ###", "### ..# ..# .#. .#. .#. .#.",
    "### #.# #.# ### #.# #.# ###", "### #.# #.# ### ..# ..# ###",
]

BAR_FIRST = 0xC1  # elevenths 1..10, then the full block
FULL_BLOCK = 0xCB
SMALL_DIGIT_FIRST = 0xCC  # 0xCC itself is blank (no part); 0xCD..0xD5 are 1..9
SMALL_ZERO = 0xD6
TENTHS_FIRST = 0xB0
HUNDREDS_BASE = 0xCD  # 0xCD + h for h = 10 and up
GUIDE_DOT = 0xF9
SMALL_SQUARE = 0xFA


class Font:
    def __init__(self, name, width, height, box_x, box_y, lcd):
        self.name, self.width, self.height = name, width, height
        self.box_x, self.box_y, self.lcd = box_x, box_y, lcd
        self.glyphs = [[0] * height for _ in range(256)]

    def put(self, code, art, x, y):
        for dy, row in enumerate(rows(art)):
            for dx, ch in enumerate(row):
                if ch == '#':
                    px, py = x + dx, y + dy
                    assert 0 <= px < self.width and 0 <= py < self.height, (self.name, code)
                    self.glyphs[code][py] |= 0x80 >> px

    def put_box(self, code, art):
        r = rows(art)
        if len(r) == 9 and self.lcd:
            r = r[1:]
        self.put(code, " ".join(r), self.box_x, self.box_y)

    def fill_rows(self, code, count):
        mask = (0xFF << (8 - self.width)) & 0xFF
        for y in range(self.height - count, self.height):
            self.glyphs[code][y] = mask


def draw(font):
    for ch, art in ASCII.items():
        font.put_box(ord(ch), art)
    for code, art in SYMBOLS.items():
        font.put_box(code, art)
    bx, by = font.box_x, font.box_y
    for code, art in SMALL_LETTERS.items():
        font.put(code, art, bx + 1, by + 1)
    for n in range(1, 10):
        font.put(SMALL_DIGIT_FIRST + n, SMALL_DIGITS[n], bx + 1, by + 1)
    font.put(SMALL_ZERO, SMALL_DIGITS[0], bx + 1, by + 1)
    for d in range(10):
        # A small digit low at the right with a point at the baseline: "12" then this reads
        # as 12.d in a single cell.
        font.put(TENTHS_FIRST + d, SMALL_DIGITS[d], bx + 2, by + 2)
        font.put(TENTHS_FIRST + d, "#", bx, by + 6)
    for n in range(1, 11):
        # The LCD has fewer rows than elevenths; keep at least one row lit per step.
        lit = n if not font.lcd else max(1, round(n * font.height / 11))
        font.fill_rows(BAR_FIRST + n - 1, lit)
    font.fill_rows(FULL_BLOCK, font.height)
    specials = set(SYMBOLS) | {GUIDE_DOT, SMALL_SQUARE}
    second = 4 if not font.lcd else 3
    for h in range(10, 256 - HUNDREDS_BASE):
        code = HUNDREDS_BASE + h
        if code in specials:
            continue  # those numbers never reach the hundreds form; the symbol wins
        font.put(code, NARROW_DIGITS[h // 10], 0, by)
        font.put(code, NARROW_DIGITS[h % 10], second, by)
    font.put(GUIDE_DOT, "#", bx + 2, by + 3)
    font.put(SMALL_SQUARE, "## ##", bx + 2, by + 3)


def emit(font, path, header, comment):
    out = [comment, header, "", "namespace zn {", "", "// clang-format off",
           f"const u8 {font.name}[256][{font.height}] = {{"]
    for code, g in enumerate(font.glyphs):
        label = chr(code) if 0x20 < code < 0x7F and chr(code) != '\\' else f"0x{code:02X}"
        out.append("    {" + ", ".join(f"0x{b:02X}" for b in g) + "},  // " + label)
    out += ["};", "// clang-format on", "", "}  // namespace zn", ""]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(out))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(sys.argv) > 1:
        root = sys.argv[1]
    monitor = Font("MonitorFont", 8, 11, 1, 2, lcd=False)
    lcd = Font("LcdFont", 6, 8, 0, 0, lcd=True)
    draw(monitor)
    draw(lcd)
    note = "// Generated by tools/make_fonts.py from its glyph art; edit the art there and rerun."
    emit(monitor, os.path.join(root, "src/ui/monitor_font.cpp"),
         '#include "ui/monitor_font.h"',
         "// The monitor font, 256 glyphs of 8 x 11 pixels, bit 7 leftmost.\n" + note)
    emit(lcd, os.path.join(root, "src/frontend/lcd_font.cpp"), '#include "frontend/lcd_font.h"',
         "// The panel LCD font, 256 glyphs of 6 x 8 pixels in bits 7..2.\n" + note)
    return 0


if __name__ == "__main__":
    sys.exit(main())
