/*
 * Turns text into the fixed 12-byte name form and tests whether bytes already have that form.
 */
#include "core/file_names.h"

namespace zn {

namespace {

char PadChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  return '-';
}

bool IsPadChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

void PadFileName83(std::string_view text, char* out) {
  std::size_t at = 0;
  for (u32 i = 0; i < 8; ++i) out[i] = at < text.size() ? PadChar(text[at++]) : '-';
  // An earlier dot was already replaced as a name character, so "A.B" gives "A-B-----.---".
  if (at < text.size() && text[at] == '.') ++at;
  out[8] = '.';
  for (u32 i = 9; i < kPadded83Size; ++i) out[i] = at < text.size() ? PadChar(text[at++]) : '-';
}

bool IsPaddedFileName83(const char* name) {
  for (u32 i = 0; i < kPadded83Size; ++i) {
    if (i == 8 ? name[i] != '.' : !IsPadChar(name[i])) return false;
  }
  return true;
}

}  // namespace zn
