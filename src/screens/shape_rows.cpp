/*
 * Turns shape layers, Game slots, target words and gaps in the user shape numbers into text at
 * fixed screen columns. The layer row drawing reads raw bytes from the arena at a layer's offset
 * and passes them through the small naming functions, so one stored layer reads the same wherever
 * this row is used. The free-number routine draws nothing: it fills a caller's buffers with rows
 * and matching ids for a list box. No state is kept between calls.
 */
#include "screens/shape_rows.h"

#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/shapes.h"
#include "engine/editor_shapes.h"
#include "engine/shape_lists.h"
#include "screens/object_rows.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr u8 kGlyphFirstLayer = 0x10;
constexpr u8 kGlyphNextGames = 0x10;
constexpr u8 kGlyphPreviousGames = 0x11;
constexpr u32 kSecondGameShift = 18;

void Put(u32 row, u32 column, const char* text, u32 width) { PutRowText(row, column, text, width); }

void PutFormat(u32 row, u32 column, u32 width, const char* format, i32 value) {
  char text[16];
  FormatConsole(text, sizeof text, format, value);
  Put(row, column, text, width);
}

}  // namespace

// The two combined codes are caught first; the other codes go through the attribute index to find
// their name.
const char* ShapeLayerAttributeName(u8 code) {
  if (code == kShapeCodePanTilt) return "PanTilt";
  if (code == kShapeCodeColourMix) return "ColMix";
  return ShapeAttributeName(ShapeAttributeIndex(code));
}

u8 ShapeDimAttr() {
  static constexpr u8 kDim[3] = {0xF7, 0x87, 0x07};
  // Schemes above 2 share the third attribute, which keeps the index inside the table.
  return kDim[std::min<u8>(ColourScheme(), 2)];
}

u8 ShapeBaseGlyph(i8 base) {
  if (base < 0) return 0x02;
  return base == 0 ? 0x03 : 0x01;
}

const char* ShapeGameParameterName(u8 mode, u8 parameter, u8 code) {
  static constexpr const char* kPanTilt[] = {"Pan", "Til"};
  static constexpr const char* kColour[] = {"CBR", "MMG", "YAB"};
  // The range test relies on the four function modes having consecutive values from kSlotSizeIt to
  // kSlotRateCy. Past it only the form mode has names, and a parameter beyond its table gives an
  // empty text.
  if (mode >= kSlotSizeIt && mode <= kSlotRateCy) return ShapeFunctionName(parameter);
  if (mode != kSlotForm) return "";
  if (code == kShapeCodePanTilt) return parameter < 2 ? kPanTilt[parameter] : "";
  return parameter < 3 ? kColour[parameter] : "";
}

u32 ShownGameCount(u8 mode, u8 count) {
  // A stored 0 in a cycle mode is shown as 2 and a stored 3 as 5; the other modes show the count
  // as it is.
  return mode == kSlotSizeCy || mode == kSlotRateCy ? count + 2u : count;
}

// Walks the shape table, which must be in rising key order, and writes the gap before each used
// number. With shapes 100, 101 and 105 the rows are "102...104" and "106...999".
u32 FreeUserShapeRows(char* rows, i16* ids, u32 capacity, u32 width, u32 singleLead,
                      u32 runLead) {
  constexpr u32 kFirstUser = 100;
  constexpr u32 kLastUser = 999;
  u32 count = 0;
  auto add = [&](u32 first, u32 last) {
    // An empty run is dropped here, so callers need not test for one; once the buffers are full,
    // later runs are dropped too.
    if (first > last || count >= capacity) return;
    char text[24];
    if (first == last) {
      FormatConsole(text, sizeof text, "%u", first);
    } else {
      FormatConsole(text, sizeof text, "%u...%u", first, last);
    }
    // Holding the lead to the row width keeps width - lead from wrapping below zero in the copy
    // that follows.
    const u32 lead = std::min(first == last ? singleLead : runLead, width);
    char* at = rows + count * width;
    std::fill(at, at + width, ' ');
    std::memcpy(at + lead, text, std::min<std::size_t>(std::strlen(text), width - lead));
    // The largest id is 9990, which fits the signed 16-bit list.
    ids[count] = static_cast<i16>(first * 10);
    ++count;
  };
  const u32 table = kShapeTableOffset;
  const u32 shapes = TableHandle(table) == 0 ? 0 : TableCount(table);
  u32 next = kFirstUser;  // the first number not known to be used
  for (u32 i = 0; i < shapes; ++i) {
    const u32 key = RecordKey(RecordAt(table, i));
    // Keys outside the user range, and keys with a tenth such as 1005, do not count as using a
    // whole number.
    if (key < kFirstUser * 10 || key > kLastUser * 10 || key % 10 != 0) continue;
    if (key / 10 > next) add(next, key / 10 - 1);
    next = std::max(next, key / 10 + 1);
  }
  // The run after the last used number. When 999 is taken, next is 1000 and add drops the run.
  add(next, kLastUser);
  return count;
}

void DrawShapeLayerHeader(u32 row, u8 mode) {
  const u32 cell = TextCell(row, 0);
  if (mode == kLayerHeaderItems) {
    PutText(kScreen, cell, "SS Palette      Type     Channels+Fixtures:");
  } else if (mode == kLayerHeaderGames12) {
    PutText(kScreen, cell,
            "SS Palette      Type   Effect Nm Size Rate  Game1  Nm Mod/Par Game2  Nm Mod/Par");
    SetTextChar(kScreen, TextCell(row, 79), kGlyphNextGames);
  } else {
    PutText(kScreen, cell, "SS Palette      Type   Effect Nm Size Rate ");
    SetTextChar(kScreen, TextCell(row, 43), kGlyphPreviousGames);
    PutText(kScreen, TextCell(row, 44), "Game3  Nm Mod/Par Game4  Nm Mod/Par ");
  }
}

// Works from left to right and stops early at the extent asked for; the cells beyond it are left
// as they were. A layer offset of 0 draws nothing.
void DrawShapeLayerRow(u32 row, u32 column, u32 layer, bool firstOfShape, u32 index,
                       u8 gamePair, u8 extent) {
  if (layer == 0) return;
  SetTextChar(kScreen, TextCell(row, column), firstOfShape ? kGlyphFirstLayer : ' ');
  PutFormat(row, column + 1, 2, "%u", static_cast<i32>(index));
  char name[kShapeLayerNameSize + 1] = {};
  for (u32 i = 0; i < kShapeLayerNameSize; ++i) name[i] = static_cast<char>(Load8(layer + i));
  Put(row, column + 3, name, kShapeLayerNameSize);
  const u8 code = Load8(layer + kLayerCodeField);
  Put(row, column + 16, ShapeLayerAttributeName(code), 6);
  if (extent == kLayerRowAttribute) return;
  Put(row, column + 22, " ", 1);
  Put(row, column + 23, ShapeTypeName(Load8(layer + kLayerTypeField)), 6);
  PutFormat(row, column + 30, 2, "%u", Load8(layer + kLayerGroupField));
  if (extent == kLayerRowType) return;
  SetTextChar(kScreen, TextCell(row, column + 33),
              ShapeBaseGlyph(static_cast<i8>(Load8(layer + kLayerDirectionField))));
  PutFormat(row, column + 34, 3, "%u", Load8(layer + kLayerSizeField));
  PutFormat(row, column + 38, 4, "%+d", static_cast<i8>(Load8(layer + kLayerRateField)));
  for (u32 g = 0; g < 2; ++g) {
    // Pair 0 reads slots 0 and 1, and pair 1 reads slots 2 and 3; both pairs are drawn in the same
    // columns, 18 apart.
    const u32 slot = layer + kLayerGameField + (2u * (gamePair != 0 ? 1 : 0) + g) * kGameSlotSize;
    const u32 at = column + 44 + g * kSecondGameShift;
    const u8 mode = Load8(slot);
    Put(row, at, ShapeModeName(mode), 6);
    PutFormat(row, at + 7, 2, "%u", static_cast<i32>(ShownGameCount(mode, Load8(slot + 3))));
    // An unused slot shows its mode name and count, but has no parameter or modifier to print.
    if (mode == kSlotNone) continue;
    Put(row, at + 10, ShapeGameParameterName(mode, Load8(slot + 1), code), 3);
    PutFormat(row, at + 13, 4, "%+d", static_cast<i8>(Load8(slot + 2)));
  }
}

// Word 10 of a list lands one row down at column 31. The index bits count from 0, so the number
// shown is one higher.
void DrawShapeTargetWord(u32 firstRow, u32 n, u16 word) {
  const u32 row = firstRow + n / kShapeTargetsPerRow;
  const u32 column = 25 + 6 * (n % kShapeTargetsPerRow);
  PrintAt(kScreen, TextCell(row, column), "%c%c%u", (word & kShapeTargetOff) != 0 ? '-' : ' ',
          (word & kShapeTargetChannel) != 0 ? 'c' : 'f', (word & kShapeTargetIndex) + 1u);
}

}  // namespace zn
