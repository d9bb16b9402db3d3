// The shape layer row format that the shape editor, the playback shapes screen, the shape
// list and the shape ListWindow share, and the names a layer's fields show.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The attribute of a layer code: "PanTilt", "ColMix", or its shape attribute name.
const char* ShapeLayerAttributeName(u8 code);
// The attribute of a dimmed field by the colour scheme (0xF7, 0x87, 0x07).
u8 ShapeDimAttr();
// The base glyph: up arrow for -1, up-down arrow for 0, down arrow for +1.
u8 ShapeBaseGlyph(i8 base);
// A Game slot's parameter name: a function for modes 1-4, a component for mode 5 ("Pan",
// "Til" of PanTilt; "CBR", "MMG", "YAB" of the other attributes); "" otherwise.
const char* ShapeGameParameterName(u8 mode, u8 parameter, u8 code);
// A Game slot's count as shown: modes 3 and 4 store the cycles less 2.
u32 ShownGameCount(u8 mode, u8 count);

// The free user shape numbers (100 to 999) as list box rows of `width` characters from
// `rows`: a single number "%u" after `singleLead` blanks, a run "%u...%u" after `runLead`
// blanks, blank-padded; their ids the first number of each in tenths; at most `capacity`
// rows. The rows written.
u32 FreeUserShapeRows(char* rows, i16* ids, u32 capacity, u32 width, u32 singleLead,
                      u32 runLead);

// The header of the layer rows: 0 the items view ("Channels+Fixtures:"), 1 the fields with
// Games 1 and 2, 2 with Games 3 and 4.
enum ShapeLayerHeaderMode : u8 { kLayerHeaderItems = 0, kLayerHeaderGames12 = 1, kLayerHeaderGames34 = 2 };
void DrawShapeLayerHeader(u32 row, u8 mode);

// How much of a layer row is written: up to the attribute, up to the type parameter, or
// everything with a Game pair.
enum ShapeLayerRowExtent : u8 { kLayerRowAttribute = 0, kLayerRowType = 1, kLayerRowFull = 2 };
// One layer (arena offset) at a screen row from `column`: the first-of-shape glyph, the
// layer index, text, attribute, type and parameter, base, size, rate and the Game pair
// (0: Games 1 and 2, 1: Games 3 and 4).
void DrawShapeLayerRow(u32 row, u32 column, u32 layer, bool firstOfShape, u32 index,
                       u8 gamePair, u8 extent);

// The target words of a shape as the item lists show them, nine to a row from column 25,
// six columns apart: '-' for a target switched off, 'c' channel or 'f' fixture, then its
// number. The `n`-th word of a list at a screen row from `firstRow`.
inline constexpr u32 kShapeTargetsPerRow = 9;
void DrawShapeTargetWord(u32 firstRow, u32 n, u16 word);

}  // namespace zn
