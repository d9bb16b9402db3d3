// What the packer and the unpacker of the -lh5- block codec share: the method's constants
// and the CRC-16/ARC of the unpacked bytes, folded eight bytes at a time.
#pragma once

#include "platform/bytes.h"

namespace zn::lh5 {

inline constexpr u32 kWindowSize = 8192;  // distances 1..8192
inline constexpr u32 kDistanceMask = kWindowSize - 1;
inline constexpr u32 kMinMatch = 3;
inline constexpr u32 kMaxMatch = 256;
inline constexpr u32 kLengthSymbolBase = 256 - kMinMatch;  // symbol = length + 253
inline constexpr u32 kLlSymbols = 510;
inline constexpr u32 kDsSymbols = 14;
inline constexpr u32 kTlSymbols = 19;
inline constexpr u32 kLlCountBits = 9;
inline constexpr u32 kDsCountBits = 4;
inline constexpr u32 kTlCountBits = 5;
inline constexpr u32 kLongestCode = 16;
inline constexpr u32 kKraftFull = 1u << kLongestCode;
inline constexpr u32 kTlSpecialIndex = 3;  // the TL table's zero run follows its third length
inline constexpr u32 kCodeBufferSize = 16384;
inline constexpr u32 kCodeBufferLimit = kCodeBufferSize - 3 * 8;  // a full group must still fit
inline constexpr u32 kLlTableBits = 12;
inline constexpr u32 kShortTableBits = 8;

// CRC-16 tables: the byte table, the slices that fold eight bytes at once, and the
// steps over runs of zero words (2^k words of zeros each).
inline constexpr u32 kZeroJumps = 30;
struct CrcTables {
  u16 slices[8][256];
  u16 zeroJump[kZeroJumps][16];
};
void BuildCrcTables(CrcTables& t);
// The CRC after `size` more bytes.
u16 FoldCrc(const CrcTables& t, u16 crc, const u8* p, u32 size);

}  // namespace zn::lh5
