// The fields of an effect's own line that the effect list (screen 19) and the effect steps
// editor (screen 22) both edit: the direction, form and mode pop-ups and the cue word.
#pragma once

#include "platform/bytes.h"
#include "screens/list_frame.h"

namespace zn {

enum EffectChoiceField : u8 {
  kEffectDirectionChoice = 0,
  kEffectFormChoice = 1,
  kEffectModeChoice = 2,
};

// The effect's own fields 1 to 7 (text, in/out time, step time, direction, form, mode, cue
// word) at their screen columns, as the effect row shows them.
inline constexpr u8 kEffectFieldAt[8] = {0, 15, 27, 32, 38, 42, 45, 53};
// Applies what was typed (or the edited text, field 1) to field 1..7: 0 nothing changed, 1
// applied or ignored, 2 refused.
u8 CommitEffectField(u16 number, u8 field, const ListEntry& e);
// The entry field of field 1..7 in a screen row.
void DrawEffectFieldEntry(u8 field, u8 row);

// Sets the field's bits of the effect's mode word from a typed choice (tenths); a value that
// names no choice is ignored. Returns 1 (applied or ignored).
u8 CommitEffectChoice(u16 number, u8 field, i32 value);
// The field's pop-up list box at (column, row) of text screen 1.
void DrawEffectChoices(u8 field, u8 column, u8 row);
// The background cue word: 0 or a stored cue (1); any other cue is refused with message 125
// (2).
u8 CommitEffectCueWord(u16 number, u16 cue);

}  // namespace zn
