#include "storage/lh5_method.h"

#include "storage/block_codec.h"

namespace zn::lh5 {

// CRC-16/ARC. The first slice is the plain byte table; the others let eight bytes be
// folded in at once. Zero bytes change the CRC linearly, so a long run of zero words (the
// unused show memory) is folded in by a few steps of 2^k words each.

namespace {

// The CRC after `bits` (a linear map given by the images of its 16 unit vectors).
u16 ApplyCrcMap(const u16 map[16], u16 crc) {
  u16 out = 0;
  for (u32 i = 0; crc != 0; ++i, crc = static_cast<u16>(crc >> 1)) {
    if (crc & 1) out = static_cast<u16>(out ^ map[i]);
  }
  return out;
}

}  // namespace

void BuildCrcTables(CrcTables& t) {
  BuildCrc16Table(t.slices[0]);
  for (u32 b = 0; b < 256; ++b) {
    for (u32 k = 1; k < 8; ++k) {
      const u16 prev = t.slices[k - 1][b];
      t.slices[k][b] = static_cast<u16>((prev >> 8) ^ t.slices[0][prev & 0xFF]);
    }
  }
  // One zero word: eight zero bytes after each unit vector; then each step squares the one
  // before.
  for (u32 i = 0; i < 16; ++i) {
    u16 crc = static_cast<u16>(1u << i);
    for (u32 k = 0; k < 8; ++k) crc = static_cast<u16>((crc >> 8) ^ t.slices[0][crc & 0xFF]);
    t.zeroJump[0][i] = crc;
  }
  for (u32 j = 1; j < kZeroJumps; ++j) {
    for (u32 i = 0; i < 16; ++i) t.zeroJump[j][i] = ApplyCrcMap(t.zeroJump[j - 1], t.zeroJump[j - 1][i]);
  }
}

namespace {

u16 SkipZeroWords(const CrcTables& t, u16 crc, u32 words) {
  for (u32 j = 0; words != 0 && crc != 0; ++j, words >>= 1) {
    if (words & 1) crc = ApplyCrcMap(t.zeroJump[j], crc);
  }
  return crc;
}

inline u16 FoldWord(const CrcTables& t, u16 crc, const u8* p) {
  const u32 lo = crc ^ LoadLE32(p);
  const u32 hi = LoadLE32(p + 4);
  return static_cast<u16>(t.slices[7][lo & 0xFF] ^ t.slices[6][(lo >> 8) & 0xFF] ^
                          t.slices[5][(lo >> 16) & 0xFF] ^ t.slices[4][lo >> 24] ^
                          t.slices[3][hi & 0xFF] ^ t.slices[2][(hi >> 8) & 0xFF] ^
                          t.slices[1][(hi >> 16) & 0xFF] ^ t.slices[0][hi >> 24]);
}

bool ZeroWord(const u8* p) {
  u64 w;
  std::memcpy(&w, p, 8);
  return w == 0;
}

}  // namespace

u16 FoldCrc(const CrcTables& t, u16 crc, const u8* p, u32 size) {
  // Runs of zero words shorter than this are folded as any other words.
  constexpr u32 kShortestJump = 32;
  while (size >= 8) {
    if (ZeroWord(p)) {
      u32 n = 1;
      while (n < size / 8 && ZeroWord(p + 8 * n)) ++n;
      if (n >= kShortestJump) {
        crc = SkipZeroWords(t, crc, n);
      } else {
        for (u32 i = 0; i < n; ++i) crc = FoldWord(t, crc, p + 8 * i);
      }
      p += 8 * n;
      size -= 8 * n;
      continue;
    }
    crc = FoldWord(t, crc, p);
    p += 8;
    size -= 8;
  }
  while (size-- > 0) crc = static_cast<u16>((crc >> 8) ^ t.slices[0][(crc ^ *p++) & 0xFF]);
  return crc;
}

}  // namespace zn::lh5
