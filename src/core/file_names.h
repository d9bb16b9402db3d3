// The padded 8.3 form of the library's file names: eight name characters, ".", three
// extension characters, upper-case letters and digits, every other or missing character
// "-" ("NEW-----.---", "MAC500M4.---"). A name in this form is always a safe single file
// name, so a record's name becomes a file name only in it.
#pragma once

#include <string_view>

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kPadded83Size = 12;

// The 12-character form of `text` into out[0..11] (no terminator): the first 8
// characters, ".", the next 3 (a "." right after the eighth is skipped).
void PadFileName83(std::string_view text, char* out);
// True when the 12 bytes are exactly in the padded form.
bool IsPaddedFileName83(const char* name);

}  // namespace zn
