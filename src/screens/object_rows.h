// The rows of the object lists: for each kind of stored object a header routine that writes
// the kind's column header into a row of text screen 1 and a row routine that writes one
// object into a row. The view lists, the contents screens and the lists with a cursor all
// use the same pair for a kind. They write characters only (the caller has set the row's
// attributes), except the cells drawn grey: those keep their background and get
// foreground 7. Every field is cut to its column, so a value from a loaded show never runs
// into the next column or off the row.
#pragma once

#include "platform/bytes.h"
#include "storage/screens_calls.h"

namespace zn {

// Palettes: "POS   Text" and so on by the family base (0x4000 POS, 0x7000 DIM, 0x2000 COL,
// 0x1000 GOB, 0x6000 BEAM, anything else XTRA).
void DrawPaletteHeader(u32 row, u16 familyBase);
void DrawPaletteRow(u32 row, u32 palette);

// Cues. The cue row with the parts flag takes its marks from the part table's first entry
// when that is part 0 (none when it is not); DrawCuePartRow writes one part of a cue.
void DrawCueHeader(u32 row);
void DrawCueRow(u32 row, u32 cue, bool partsFlag);
void DrawCuePartRow(u32 row, u32 part);

void DrawGroupHeader(u32 row);
void DrawGroupRow(u32 row, u32 group);

// Shapes: the number and the text (the shape list draws the layers beside them).
void DrawShapeHeader(u32 row);
void DrawShapeRow(u32 row, u32 shape);

void DrawEffectHeader(u32 row);
void DrawEffectRow(u32 row, u32 effect);
// The columns of an effect's fields (what its steps are, text, in/out time, step time,
// direction, form, mode, cue, effect time), for the rows that place them elsewhere.
struct EffectRowColumns {
  u8 items, text, inOut, step, direction, form, mode, cue, time;
};
void DrawEffectFields(u32 row, u32 effect, const EffectRowColumns& columns);

// The cells the rows are made of, for the screens that lay an object out in their own
// columns: a time or the show default (drawn grey) when it is 0; a stored text when it is
// not empty; the marks 'c', 'f', the shape arrow and '~' or '-' of a cue or group.
void DrawTimeOrDefault(u32 row, u32 column, u16 tenths, u32 defaultOffset);
void DrawObjectText(u32 row, u32 column, u32 field, u32 size);
void DrawCueMarks(u32 row, u32 column, u32 cue);
void DrawGroupMarks(u32 row, u32 column, u32 group);
// FormatEffectForm and FormatEffectMode (the form and fade mode of an effect's mode word)
// are declared with what the show report takes of these rows, storage/screens_calls.h.

void DrawPageHeader(u32 row);
void DrawPageRow(u32 row, u32 page);

// One macro step (its arena offset) as the lists show it: "*mouse*", or the key's name up
// to its first blank with the down triangle of a release-only step (bit 15) or the up
// triangle of a press-only one (bit 14). Writes at most kMacroStepWordSize characters with
// the NUL into word; returns the length.
inline constexpr u32 kMacroStepWordSize = 11;
u32 FormatMacroStep(u32 step, char* word);
// With the keys flag the macro's steps follow the text.
void DrawMacroHeader(u32 row, bool keys);
void DrawMacroRow(u32 row, u32 macro, bool keys);

// A text cut to `width` cells at a column of a row of text screen 1, never past the row.
void PutRowText(u32 row, u32 column, const char* text, u32 width);

// PaletteFamilyName, the family name of a palette family base, is declared there too.

}  // namespace zn
