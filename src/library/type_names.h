// The constant names the fixture types refer to by number: the manufacturers' codes (the
// library's folder names) and the palette entries a parameter's steps may name.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The five-character code of manufacturer 0..99 ("COEMA" ... "USER "); "?????" for an
// unassigned number or one out of range.
const char* ManufacturerCode(u8 number);

// Whether steps of a function code name palette entries: 20 (Dimmer), 21 and 22 the
// shutter entries, 47 and 50 the colours, 60 the gobos.
bool FunctionHasStepPalettes(u8 function);
// The palette entry a step of the function code names (its palette code, entry code + 1
// being the number typed); "" for 99, for a code beyond the function's table and for a
// function without palettes.
const char* StepPaletteName(u8 function, u8 code);

}  // namespace zn
