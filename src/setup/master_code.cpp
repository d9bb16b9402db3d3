/*
 * Builds the stored form of the master code and checks codes against it. Setting a code runs from
 * the reader through the digit check and the salted derivation into the profile; checking reads
 * the entry back, takes it apart strictly and derives again with the entry's own salt and round
 * count. Nothing is cached here, so each check reads the profile anew.
 */
#include "setup/master_code.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/profile.h"
#include "platform/secret_hash.h"

namespace zn {

namespace {

// Written into new entries and required of stored ones, so changing it would turn existing entries
// into unset codes.
constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kLongestLine = 64;
constexpr char kHex[] = "0123456789abcdef";

bool AreCodeDigits(std::string_view digits) {
  if (digits.size() != kMasterCodeDigits) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string Hex(const u8* bytes, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

// Exactly 2 x `size` lower-case hex digits.
bool ParseHex(std::string_view text, u8* out, std::size_t size) {
  if (text.size() != 2 * size) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // strchr also finds the terminating zero of kHex, which would count as digit 16; the next line
    // therefore rejects a zero character itself.
    const char* at = std::strchr(kHex, text[i]);
    if (text[i] == 0 || at == nullptr) return false;
    const u8 nibble = static_cast<u8>(at - kHex);
    // The even digit overwrites the byte with its high half and the odd one adds the low half:
    // "a7" gives 0xa0, then 0xa7.
    out[i / 2] = static_cast<u8>(i % 2 == 0 ? nibble << 4 : out[i / 2] | nibble);
  }
  return true;
}

// A round count without sign or leading zero, 1 to kMostMasterCodeRounds.
bool ParseRounds(std::string_view text, u32& rounds) {
  // Seven digits reach at most 9,999,999, so the sum below cannot overflow; refusing a leading
  // zero also refuses a count of 0.
  if (text.empty() || text.size() > 7 || text[0] == '0') return false;
  u32 v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<u32>(c - '0');
  }
  if (v > kMostMasterCodeRounds) return false;
  rounds = v;
  return true;
}

// The entry's four '$'-separated fields; false for any other count.
bool SplitEntry(std::string_view entry, std::string_view (&fields)[4]) {
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = entry.find('$', start);
    // Tested before the store, so a fifth field ends the split instead of being written past the
    // array.
    if (count == 4) return false;
    fields[count++] = entry.substr(start, end == std::string_view::npos ? end : end - start);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return count == 4;
}

// One line of at most kLongestLine characters, its line end taken off; false at the end of
// the input or for a longer line (the rest of which is read away).
bool ReadLine(std::FILE* in, std::string& line) {
  line.clear();
  bool any = false;
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // An empty line still counts as read; it fails later as not being eight digits.
  return any && line.size() <= kLongestLine;
}

// Reads a line from a terminal with its echo off (the code is never shown).
bool ReadHiddenLine(std::FILE* in, const char* prompt, std::string& line) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  termios saved{};
  const int fd = fileno(in);
  const bool quiet = tcgetattr(fd, &saved) == 0;
  if (quiet) {
    termios hidden = saved;
    hidden.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // TCSAFLUSH also discards unread input, so keys typed ahead of the prompt do not become part
    // of the code.
    tcsetattr(fd, TCSAFLUSH, &hidden);
  }
  const bool read = ReadLine(in, line);
  // Restored before the result is looked at, so a failed read does not leave the terminal without
  // echo.
  if (quiet) tcsetattr(fd, TCSAFLUSH, &saved);
  std::fputc('\n', stderr);
  return read;
}

}  // namespace

std::string MakeMasterCodeEntry(std::string_view digits, u32 rounds) {
  // The same round limits as ParseRounds, so an entry that could not be read back is not made.
  if (!AreCodeDigits(digits) || rounds == 0 || rounds > kMostMasterCodeRounds) return {};
  u8 salt[kSaltSize];
  if (!SystemRandomBytes(salt, sizeof salt)) return {};
  u8 hash[kSha256Size];
  Pbkdf2HmacSha256(digits, salt, sizeof salt, rounds, hash, sizeof hash);
  return std::string(kScheme) + "$" + std::to_string(rounds) + "$" + Hex(salt, sizeof salt) +
         "$" + Hex(hash, sizeof hash);
}

bool MasterCodeEntryMatches(std::string_view entry, std::string_view digits) {
  if (!AreCodeDigits(digits)) return false;
  std::string_view fields[4];
  u32 rounds = 0;
  u8 salt[kSaltSize];
  u8 stored[kSha256Size];
  if (!SplitEntry(entry, fields) || fields[0] != kScheme || !ParseRounds(fields[1], rounds) ||
      !ParseHex(fields[2], salt, sizeof salt) || !ParseHex(fields[3], stored, sizeof stored)) {
    return false;
  }
  u8 derived[kSha256Size];
  // The rounds come from the entry, so entries made with another count still match after
  // kMasterCodeRounds changes.
  Pbkdf2HmacSha256(digits, salt, sizeof salt, rounds, derived, sizeof derived);
  return ConstantTimeEqual(derived, stored, sizeof stored);
}

bool MasterCodeMatches(u32 code) {
  if (code > 99'999'999u) return false;
  std::string entry;
  if (!ReadProfileString(ProfilePath(), "Security", "MasterCode", entry)) return false;
  char digits[kMasterCodeDigits + 1];
  // Puts back the leading zeros the number lost: 1234 becomes "00001234".
  std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(code));
  return MasterCodeEntryMatches(entry, digits);
}

bool SetMasterCode(std::string_view digits, std::string& error) {
  if (!AreCodeDigits(digits)) {
    error = "the master code is eight digits (0-9)";
    return false;
  }
  const std::string entry = MakeMasterCodeEntry(digits);
  // Digits and default rounds are already known to be valid here, which leaves missing random
  // bytes as the cause.
  if (entry.empty()) {
    error = "no random bytes from the system for the master code's salt";
    return false;
  }
  std::string why;
  if (!WriteProfileString(ProfilePath(), "Security", "MasterCode", entry, &why)) {
    error = "cannot write " + ProfilePath() + (why.empty() ? "" : ": " + why);
    return false;
  }
  return true;
}

bool SetMasterCodeFromInput(std::FILE* in, std::string& error) {
  std::string code;
  if (isatty(fileno(in)) == 1) {
    std::string again;
    if (!ReadHiddenLine(in, "Master code (8 digits): ", code) ||
        !ReadHiddenLine(in, "Repeat the master code: ", again)) {
      error = "no master code was read";
      return false;
    }
    if (code != again) {
      error = "the two codes differ; nothing was stored";
      return false;
    }
  } else if (!ReadLine(in, code)) {
    error = "no master code was read from standard input";
    return false;
  }
  return SetMasterCode(code, error);
}

}  // namespace zn
