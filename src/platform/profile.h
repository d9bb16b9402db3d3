// The settings file: zn.ini, a private profile file of sections and keys.
//
//   [Section]
//   key=value
//
// Reading: section and key names are matched ignoring ASCII case, with spaces and tabs
// around them ignored; the value is the text after the first '=' with surrounding blanks
// removed and one pair of matching quotes ("..." or '...') taken off. Lines starting with
// ';' or '#' are comments. When a section or key appears twice, the first one counts.
// Lines end at "\n" or "\r\n"; a "\r" that ends the file ends its last line.
// A missing or unreadable file reads as empty.
//
// Writing changes one line, or adds one, and keeps every other byte of the file: comments,
// blank lines, other sections, keys it does not know, line endings. A new key goes after
// the last non-blank line of its section, a new section at the end of the file. The file
// is replaced atomically and its folder is created when missing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zn {

// The largest file read or rewritten as a profile; a longer one reads as empty.
inline constexpr std::size_t kMaxProfileSize = 1 << 20;

// $XDG_CONFIG_HOME/zn/zn.ini when that is an absolute path, else ~/.config/zn/zn.ini.
std::string ProfilePath();

// False when the key is missing; `out` is then left as it was, so a caller may preset
// the default.
bool ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                       std::string& out);

// The value's leading decimal number (optional sign, clamped to the int range); `dflt`
// when the key is missing or its value does not start with a number.
int ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int dflt);

// A value that would lose its outer blanks or quotes on reading is written inside double
// quotes, so that it reads back as given.
// Refused (false, file untouched): an empty section or key, a section containing ']',
// a key containing '=' or starting with '[', ';' or '#', a line break or NUL in any of
// the three, a key or section with surrounding blanks, or an existing file too large to be
// a profile (1 MB). False also when the file cannot be written; the old file is then kept,
// and `error` (when given) says why.
// A zn.ini that is a symbolic link stays one: the write goes to the link's target when that
// lies inside the file's own folder, and is refused (with the reason) otherwise.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, std::string* error = nullptr);

}  // namespace zn
