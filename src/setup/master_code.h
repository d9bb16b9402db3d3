// The master code: eight digits that clear any security code. zn.ini keeps only a salted,
// iterated hash of them, `[Security] MasterCode=pbkdf2-sha256$<rounds>$<salt>$<hash>`
// (PBKDF2-HMAC-SHA-256, the salt and the hash in lower-case hex); a missing, plain or
// damaged entry is an unset master code, which no code matches.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kMasterCodeDigits = 8;
// The rounds a new entry is made with, and the most an entry may ask for (a larger count
// would hold the console thread for seconds at each check).
inline constexpr u32 kMasterCodeRounds = 100'000;
inline constexpr u32 kMostMasterCodeRounds = 1'000'000;

// True when an entry is set and `code` (eight digits, leading zeros included) is its code.
bool MasterCodeMatches(u32 code);

// The entry for `digits` (exactly eight decimal digits) with a fresh random salt; empty
// when the digits are not eight or the system gives no random bytes.
std::string MakeMasterCodeEntry(std::string_view digits, u32 rounds = kMasterCodeRounds);
// True when `entry` is well formed and made from `digits`.
bool MasterCodeEntryMatches(std::string_view entry, std::string_view digits);

// Stores the entry for `digits` in zn.ini; false with the reason in `error` when the digits
// are not eight or the file cannot be written (the old entry is then kept).
bool SetMasterCode(std::string_view digits, std::string& error);

// The program's --master-code: reads the code from `in` (a terminal is asked twice, without
// echo; otherwise the first line is the code) and stores it. False with the reason.
bool SetMasterCodeFromInput(std::FILE* in, std::string& error);

}  // namespace zn
