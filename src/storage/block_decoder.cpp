// The -lh5- unpacker (block_codec.h): the block heads' tables and the codes, decoded into
// the destination, which is also the window, and checked against the header's CRC.
#include <cstring>

#include "storage/block_codec.h"
#include "storage/lh5_method.h"

namespace zn {

namespace {

using namespace lh5;

// The work area. Every call starts it afresh.

// A decoding table: the next `tableBits` bits index `table`, whose entries hold a symbol
// and its code length (bits 16 and up); codes longer than that continue from an entry
// that names an inner node (numbered from the symbol count up, length 0) through a binary
// tree walked bit by bit.
struct DecodeTable {
  u32 table[1u << kLlTableBits];
  u32 left[2 * kLlSymbols];
  u32 right[2 * kLlSymbols];
  u8 length[kLlSymbols];
};

// The bit reader: the next bit in bit 63 of `bits`, `count` of them valid.
struct BitReader {
  u64 bits;
  u32 count;
  const u8* in;
  const u8* end;
};

struct DecoderState {
  DecodeTable ll, ds, tl;
  BitReader reader;
};

struct UnpackWork {
  CrcTables crc;
  DecoderState dec;
};

UnpackWork g_UnpackWork;


// Keeps at least 57 bits in the look-ahead, enough for a whole code (LL, DS and extra
// bits); past the packed size, zero bits come in.
inline void FillBits(BitReader& r) {
  if (r.count > 56) return;
  if (r.end - r.in >= 8) {
    u64 word;
    std::memcpy(&word, r.in, 8);
    word = __builtin_bswap64(word);  // the first byte on top
    // Only whole bytes are taken; the bits of the next byte that word also carries land
    // exactly where that byte will be ORed in again.
    r.bits |= word >> r.count;
    const u32 taken = (63 - r.count) >> 3;
    r.in += taken;
    r.count += taken * 8;
    return;
  }
  while (r.count <= 56) {
    const u64 byte = r.in < r.end ? *r.in++ : 0;
    r.bits |= byte << (56 - r.count);
    r.count += 8;
  }
}

inline u32 PeekBits(const BitReader& r, u32 count) { return static_cast<u32>(r.bits >> (64 - count)); }

inline void SkipBits(BitReader& r, u32 count) {
  r.bits <<= count;
  r.count -= count;
}

u32 GetBits(BitReader& r, u32 count) {
  FillBits(r);
  const u32 v = PeekBits(r, count);
  SkipBits(r, count);
  return v;
}

// Builds the decoding table of a code from its lengths. A table is damaged (false) unless
// its lengths form exactly one complete code: a Kraft sum of exactly 65,536. An over-full
// code whose sum is a multiple of 65,536 would pass a test modulo 65,536 and then fill the
// table with codes that overlap.
bool BuildDecodeTable(DecodeTable& t, u32 symbols, u32 tableBits) {
  u32 count[kLongestCode + 1] = {};
  for (u32 i = 0; i < symbols; ++i) ++count[t.length[i]];
  u32 kraft = 0;
  for (u32 len = 1; len <= kLongestCode; ++len) kraft += count[len] << (kLongestCode - len);
  if (kraft != kKraftFull) return false;

  constexpr u32 kUnset = 0xFFFF;
  const u32 tableSize = 1u << tableBits;
  for (u32 i = 0; i < tableSize; ++i) t.table[i] = kUnset;
  u32 next[kLongestCode + 2];
  next[1] = 0;
  for (u32 len = 1; len <= kLongestCode; ++len) next[len + 1] = next[len] + (count[len] << (kLongestCode - len));
  u32 avail = symbols;
  for (u32 symbol = 0; symbol < symbols; ++symbol) {
    const u32 len = t.length[symbol];
    if (len == 0) continue;
    const u32 code = next[len];  // left-aligned in 16 bits
    next[len] += 1u << (kLongestCode - len);
    if (len <= tableBits) {
      const u32 first = code >> (kLongestCode - tableBits);
      const u32 n = 1u << (tableBits - len);
      for (u32 i = 0; i < n; ++i) t.table[first + i] = symbol | (len << 16);
      continue;
    }
    u32* slot = &t.table[code >> (kLongestCode - tableBits)];
    for (u32 step = 0; step < len - tableBits; ++step) {
      const u32 bit = kLongestCode - 1 - tableBits - step;
      if (*slot == kUnset) {
        if (avail >= 2 * symbols) return false;
        t.left[avail] = kUnset;
        t.right[avail] = kUnset;
        *slot = avail++;
      }
      slot = (code >> bit) & 1 ? &t.right[*slot] : &t.left[*slot];
    }
    *slot = symbol;
  }
  return true;
}

// A table of one symbol: every look-up yields it and takes no bits.
void SetSingleSymbol(DecodeTable& t, u32 symbols, u32 tableBits, u32 symbol) {
  std::memset(t.length, 0, symbols);
  for (u32 i = 0; i < (1u << tableBits); ++i) t.table[i] = symbol;
}

// The next symbol; the look-ahead must hold 16 bits. A complete code leaves no entry
// unset, so the walk ends on a symbol within 16 bits.
inline u32 DecodeSymbol(BitReader& r, const DecodeTable& t, u32 symbols, u32 tableBits) {
  const u32 entry = t.table[r.bits >> (64 - tableBits)];
  u32 s = entry & 0xFFFF;
  if (s < symbols) {
    SkipBits(r, entry >> 16);
    return s;
  }
  const u32 look = PeekBits(r, kLongestCode);
  u32 bit = kLongestCode - 1 - tableBits;
  while (s >= symbols) s = (look >> bit--) & 1 ? t.right[s] : t.left[s];
  SkipBits(r, t.length[s]);
  return s;
}

// The count that heads every length table: n lengths follow, or n is 0 and the code's
// only symbol follows, which is set up here. False for a count or a symbol outside the
// alphabet.
bool ReadLengthCount(BitReader& r, DecodeTable& t, u32 symbols, u32 countBits, u32 tableBits, u32& n) {
  n = GetBits(r, countBits);
  if (n == 0) {
    const u32 symbol = GetBits(r, countBits);
    if (symbol >= symbols) return false;
    SetSingleSymbol(t, symbols, tableBits, symbol);
    return true;
  }
  return n <= symbols;
}

// A short length table (TL or DS): count width, symbol count, the TL zero run index.
bool ReadShortLengths(BitReader& r, DecodeTable& t, u32 symbols, u32 countBits, u32 specialIndex) {
  u32 n = 0;
  if (!ReadLengthCount(r, t, symbols, countBits, kShortTableBits, n)) return false;
  if (n == 0) return true;
  u32 i = 0;
  while (i < n) {
    FillBits(r);
    u32 len = PeekBits(r, 3);
    if (len == 7) {
      u32 mask = 1u << 12;
      const u32 look = PeekBits(r, 16);
      while (mask & look) {
        mask >>= 1;
        ++len;
      }
    }
    if (len > kLongestCode) return false;
    SkipBits(r, len < 7 ? 3 : len - 3);
    t.length[i++] = static_cast<u8>(len);
    if (i == specialIndex) {
      for (u32 z = GetBits(r, 2); z > 0; --z) t.length[i++] = 0;
    }
  }
  while (i < symbols) t.length[i++] = 0;
  return BuildDecodeTable(t, symbols, kShortTableBits);
}

bool ReadLlLengths(BitReader& r, DecoderState& d) {
  DecodeTable& t = d.ll;
  u32 n = 0;
  if (!ReadLengthCount(r, t, kLlSymbols, kLlCountBits, kLlTableBits, n)) return false;
  if (n == 0) return true;
  u32 i = 0;
  while (i < n) {
    FillBits(r);
    const u32 tl = DecodeSymbol(r, d.tl, kTlSymbols, kShortTableBits);
    if (tl > 2) {
      t.length[i++] = static_cast<u8>(tl - 2);
      continue;
    }
    u32 run = 1;
    if (tl == 1) {
      run = GetBits(r, 4) + 3;
    } else if (tl == 2) {
      run = GetBits(r, kLlCountBits) + 20;
    }
    if (run > kLlSymbols - i) return false;
    std::memset(t.length + i, 0, run);
    i += run;
  }
  if (i < kLlSymbols) std::memset(t.length + i, 0, kLlSymbols - i);
  return BuildDecodeTable(t, kLlSymbols, kLlTableBits);
}

// The head of a block: its code count, the TL, LL and DS tables.
bool ReadBlockHead(BitReader& r, DecoderState& d, u32& codesLeft) {
  codesLeft = GetBits(r, 16);
  return ReadShortLengths(r, d.tl, kTlSymbols, kTlCountBits, kTlSpecialIndex) && ReadLlLengths(r, d) &&
         ReadShortLengths(r, d.ds, kDsSymbols, kDsCountBits, 0);
}

// Copies a match of `length` bytes from `back` bytes behind `to`, as a byte-by-byte copy
// would: an overlapping copy repeats data. `room` bytes may be written from `to` on; the
// bytes beyond the match that a short copy writes are written again by what follows.
inline void CopyMatch(u8* to, u32 back, u32 length, u32 room) {
  const u8* from = to - back;
  if (back >= 8 && length <= 16 && room >= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + 8, from + 8, 8);
    return;
  }
  if (back == 1) {
    std::memset(to, *from, length);
    return;
  }
  // Pieces no longer than the distance come from bytes that are whole already; the last
  // piece may run past the match where there is room.
  if (back >= 8 && room >= length + 8) {
    for (u32 i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
    return;
  }
  if (back >= 4 && room >= length + 4) {
    for (u32 i = 0; i < length; i += 4) std::memcpy(to + i, from + i, 4);
    return;
  }
  if (room >= length + 2) {
    for (u32 i = 0; i < length; i += 2) std::memcpy(to + i, from + i, 2);
    return;
  }
  for (u32 i = 0; i < length; ++i) to[i] = from[i];
}

// Decodes exactly `size` bytes into `out`, which is also the window. The window starts as
// zeros, so a distance reaching before the first byte copies zeros. A match cut by the end
// is cut there.
bool DecodeBlock(DecoderState& d, u8* out, u32 size) {
  // The reader and the count live in locals, so the bytes written never make the compiler
  // reload them.
  BitReader r = d.reader;
  const DecodeTable& ll = d.ll;
  const DecodeTable& ds = d.ds;
  u32 codesLeft = 0;
  u32 o = 0;
  while (o < size) {
    if (codesLeft == 0) {
      // Through the work area: the local reader's address never escapes, so stores to
      // `out` cannot be taken to change it.
      d.reader = r;
      if (!ReadBlockHead(d.reader, d, codesLeft)) return false;
      r = d.reader;
    }
    // A block head that counts no codes decodes with its tables all the same: the count
    // wraps as a 16-bit count does.
    codesLeft = (codesLeft - 1) & 0xFFFF;
    // The look-ahead is refilled only when it may hold less than the next part needs: a
    // code of up to 16 bits, then a distance code and up to 12 extra bits.
    if (r.count < kLongestCode) FillBits(r);
    const u32 symbol = DecodeSymbol(r, ll, kLlSymbols, kLlTableBits);
    if (symbol < 256) {
      out[o++] = static_cast<u8>(symbol);
      continue;
    }
    if (r.count < kLongestCode + 12) FillBits(r);
    u32 length = symbol - kLengthSymbolBase;
    const u32 j = DecodeSymbol(r, ds, kDsSymbols, kShortTableBits);
    u32 distance = j;
    if (j >= 2) {
      distance = (1u << (j - 1)) + PeekBits(r, j - 1);
      SkipBits(r, j - 1);
    }
    const u32 back = distance + 1;
    if (length > size - o) length = size - o;
    if (o < back) {
      const u32 zeros = back - o < length ? back - o : length;
      std::memset(out + o, 0, zeros);  // from before the first byte
      o += zeros;
      length -= zeros;
      if (length == 0) continue;
    }
    CopyMatch(out + o, back, length, size - o);
    o += length;
  }
  d.reader = r;
  return true;
}

}  // namespace

bool UnpackBlock(const u8* source, u32 sourceSize, u8* destination, u32 destinationCapacity) {
  UnpackWork& w = g_UnpackWork;
  BlockCodecHeader = PackedBlockHeader{};
  if (sourceSize < kPackedBlockHeaderSize) return false;
  const PackedBlockHeader h = ReadPackedBlockHeader(source);
  BlockCodecHeader = h;
  if (PackedBlockHeaderSum(source) != h.headerSum) return false;
  if (h.packedSize > sourceSize - kPackedBlockHeaderSize) return false;
  if (h.unpackedSize > destinationCapacity) return false;

  BuildCrcTables(w.crc);
  DecoderState& d = w.dec;
  d.reader.in = source + kPackedBlockHeaderSize;
  d.reader.end = d.reader.in + h.packedSize;
  d.reader.bits = 0;
  d.reader.count = 0;
  if (!DecodeBlock(d, destination, h.unpackedSize)) return false;
  return FoldCrc(w.crc, 0, destination, h.unpackedSize) == h.crc;
}

}  // namespace zn
