// Keeping a secret without keeping it: SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256
// (the standard constructions), random bytes from the operating system and a comparison
// whose time does not depend on where two digests differ.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/bytes.h"

namespace zn {

inline constexpr std::size_t kSha256Size = 32;
using Sha256Digest = std::array<u8, kSha256Size>;

Sha256Digest Sha256(const u8* data, std::size_t size);
Sha256Digest HmacSha256(const u8* key, std::size_t keySize, const u8* data, std::size_t size);
// Derives `outSize` bytes from the password and the salt with `iterations` rounds.
void Pbkdf2HmacSha256(std::string_view password, const u8* salt, std::size_t saltSize,
                      u32 iterations, u8* out, std::size_t outSize);

// Fills `out` from the kernel's random source; false when it cannot (nothing is then
// to be derived from `out`).
bool SystemRandomBytes(u8* out, std::size_t size);

// True when the two equal-sized byte runs are equal, looking at every byte whatever the
// first difference.
bool ConstantTimeEqual(const u8* a, const u8* b, std::size_t size);

}  // namespace zn
