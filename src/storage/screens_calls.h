// What the show report takes of the object lists' row formats (screens/object_rows.cpp):
// the report writes the same names in its own columns.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The form (mode bits 0x7C) and the fade mode (mode bits 0x1E00) of an effect's mode word.
const char* FormatEffectForm(u16 mode);
const char* FormatEffectMode(u16 mode);

// The family name of a palette family base ("POS", "DIM", "COL", "GOB", "BEAM", "XTRA").
const char* PaletteFamilyName(u16 familyBase);

}  // namespace zn
