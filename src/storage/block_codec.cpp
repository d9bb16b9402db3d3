// The -lh5- block codec.
//
// Bit stream, most significant bit first, bytes filled from bit 7 down. One block:
//   16 bits   number of codes (literals plus matches)
//   TL table  code lengths of the 19 table-length symbols (count width 5, a 2-bit zero
//             run after the third entry)
//   LL table  9 bits n, then n literal/length code lengths coded with the TL code; n = 0:
//             9 bits give the block's only LL symbol
//   DS table  code lengths of the 14 distance symbols (count width 4)
//   codes     an LL code per code; after a length symbol (256-509, match length
//             symbol - 253) a DS code j and, for j >= 2, j - 1 extra bits of the distance
// The short tables (TL, DS): w bits n; n = 0: w bits give the only symbol; otherwise n
// lengths, 0-6 as 3 bits, 7-16 as ones ending in a zero (length - 3 bits).
// After the last block seven zero bits finish a begun byte. Codes are canonical, at most
// 16 bits long.
#include "storage/block_codec.h"

#include <bit>
#include <cstring>

#include "storage/lh5_method.h"

namespace zn {

PackedBlockHeader BlockCodecHeader;

namespace {

using namespace lh5;

// ---------------------------------------------------------------------------------------
// The work area. Every call starts it afresh; nothing of it outlives a call but the
// header copy (BlockCodecHeader). The unpacker keeps its own (block_decoder.cpp).

constexpr u32 kHashBits = 15;
constexpr u32 kHashSize = 1u << kHashBits;
// Chain links are kept for twice the window, so a link inside the window is never one a
// newer position has taken over.
constexpr u32 kChainSize = 2 * kWindowSize;
constexpr u32 kChainMask = kChainSize - 1;

struct HuffmanCode {
  // Frequencies of the leaves, then of the tree's inner nodes.
  u32 freq[2 * kLlSymbols];
  u16 left[2 * kLlSymbols];
  u16 right[2 * kLlSymbols];
  u16 heap[kLlSymbols + 1];
  u16 leafOrder[kLlSymbols];  // leaves in the order they left the heap
  u8 length[kLlSymbols];
  u16 code[kLlSymbols];
};

// The bit writer: pending bits in the low end of `bits`, the newest lowest.
struct BitWriter {
  u64 bits;
  u32 count;
  u8* out;
  u8* end;
  bool overflow;
};

struct EncoderState {
  // Newest position + 1 of each 3-byte and 4-byte hash (0: none) and, per position, the
  // one before it with the same 4-byte hash.
  u32 head3[kHashSize];
  u32 head4[kHashSize];
  u32 chain4[kChainSize];
  u8 codeBuffer[kCodeBufferSize];
  u32 codeBufferUsed;
  u32 flagIndex;
  u32 flagMask;
  u32 llFreq[kLlSymbols];
  u32 dsFreq[kDsSymbols];
  u32 tlFreq[kTlSymbols];
  HuffmanCode ll, ds, tl;
  BitWriter writer;
};

struct PackWork {
  CrcTables crc;
  EncoderState enc;
};

PackWork g_PackWork;

// ---------------------------------------------------------------------------------------
// Bit writer.

inline void PutBits(BitWriter& w, u32 count, u32 value) {
  if (count == 0) return;
  w.bits = (w.bits << count) | (value & ((1u << count) - 1));
  w.count += count;
  if (w.count >= 32) {
    w.count -= 32;
    if (w.end - w.out < 4) {
      w.overflow = true;
      w.out = w.end;
      return;
    }
    const u32 word = static_cast<u32>(w.bits >> w.count);
    w.out[0] = static_cast<u8>(word >> 24);
    w.out[1] = static_cast<u8>(word >> 16);
    w.out[2] = static_cast<u8>(word >> 8);
    w.out[3] = static_cast<u8>(word);
    w.out += 4;
  }
}

void PutBits(EncoderState& e, u32 count, u32 value) { PutBits(e.writer, count, value); }

// Stores the whole bytes still pending; the bits of a begun byte are dropped (the stream
// is finished with seven zero bits first, so only padding is lost).
void FlushWholeBytes(BitWriter& w) {
  while (w.count >= 8) {
    w.count -= 8;
    if (w.out == w.end) {
      w.overflow = true;
      return;
    }
    *w.out++ = static_cast<u8>(w.bits >> w.count);
  }
  w.count = 0;
}

// ---------------------------------------------------------------------------------------
// Huffman codes of the encoder.

// Moves heap entry i down while a child is strictly less frequent; of two children the
// right one is taken only when it is strictly less frequent than the left.
void DownHeap(HuffmanCode& h, u32 heapSize, u32 i) {
  const u16 k = h.heap[i];
  u32 j;
  while ((j = 2 * i) <= heapSize) {
    if (j < heapSize && h.freq[h.heap[j]] > h.freq[h.heap[j + 1]]) ++j;
    if (h.freq[k] <= h.freq[h.heap[j]]) break;
    h.heap[i] = h.heap[j];
    i = j;
  }
  h.heap[i] = k;
}

void CountLeafDepths(const HuffmanCode& h, u32 symbols, u32 root, u32 lengthCount[17]) {
  // The tree has at most 2 x 510 - 1 nodes; walk it with an explicit stack of (node, depth).
  u16 stackNode[2 * kLlSymbols];
  u16 stackDepth[2 * kLlSymbols];
  u32 top = 0;
  stackNode[top] = static_cast<u16>(root);
  stackDepth[top++] = 0;
  while (top > 0) {
    --top;
    const u32 node = stackNode[top];
    const u32 depth = stackDepth[top];
    if (node < symbols) {
      ++lengthCount[depth < kLongestCode ? depth : kLongestCode];
    } else {
      stackNode[top] = h.right[node];
      stackDepth[top++] = static_cast<u16>(depth + 1);
      stackNode[top] = h.left[node];
      stackDepth[top++] = static_cast<u16>(depth + 1);
    }
  }
}

// Builds the code of `symbols` symbols from h.freq (the leaves' part). Returns the root:
// a symbol number when fewer than two symbols occur (that symbol, or 0, gets code 0 and
// every length stays 0), otherwise an inner node.
u32 MakeHuffmanCode(HuffmanCode& h, u32 symbols) {
  u32 heapSize = 0;
  h.heap[1] = 0;
  for (u32 i = 0; i < symbols; ++i) {
    h.length[i] = 0;
    h.code[i] = 0;
    if (h.freq[i] != 0) h.heap[++heapSize] = static_cast<u16>(i);
  }
  if (heapSize < 2) {
    h.code[h.heap[1]] = 0;
    return h.heap[1];
  }
  for (u32 i = heapSize / 2; i >= 1; --i) DownHeap(h, heapSize, i);
  u32 leaves = 0;
  u32 next = symbols;
  u32 k = 0;
  do {
    const u16 i = h.heap[1];
    if (i < symbols) h.leafOrder[leaves++] = i;
    h.heap[1] = h.heap[heapSize--];
    DownHeap(h, heapSize, 1);
    const u16 j = h.heap[1];
    if (j < symbols) h.leafOrder[leaves++] = j;
    k = next++;
    h.freq[k] = h.freq[i] + h.freq[j];
    h.left[k] = i;
    h.right[k] = j;
    h.heap[1] = static_cast<u16>(k);
    DownHeap(h, heapSize, 1);
  } while (heapSize > 1);

  // Depths beyond 16 count as 16; then codes are moved until the lengths form a complete
  // code again.
  u32 lengthCount[17] = {};
  CountLeafDepths(h, symbols, k, lengthCount);
  u32 kraft = 0;
  for (u32 len = 1; len <= kLongestCode; ++len) kraft += lengthCount[len] << (kLongestCode - len);
  while (kraft != kKraftFull) {
    --lengthCount[kLongestCode];
    for (u32 len = kLongestCode - 1; len > 0; --len) {
      if (lengthCount[len] != 0) {
        --lengthCount[len];
        lengthCount[len + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The first leaves out of the heap get the longest codes.
  u32 leaf = 0;
  for (u32 len = kLongestCode; len > 0; --len) {
    for (u32 n = lengthCount[len]; n > 0; --n) h.length[h.leafOrder[leaf++]] = static_cast<u8>(len);
  }
  u32 start[18];
  start[1] = 0;
  for (u32 len = 1; len <= kLongestCode; ++len) start[len + 1] = (start[len] + lengthCount[len]) << 1;
  for (u32 i = 0; i < symbols; ++i) {
    if (h.length[i] != 0) h.code[i] = static_cast<u16>(start[h.length[i]]++);
  }
  return k;
}

void PutSymbol(BitWriter& w, const HuffmanCode& h, u32 symbol) {
  PutBits(w, h.length[symbol], h.code[symbol]);
}

void PutSymbol(EncoderState& e, const HuffmanCode& h, u32 symbol) { PutSymbol(e.writer, h, symbol); }

// The LL lengths actually sent: up to the last non-zero one.
u32 SentLlLengths(const EncoderState& e) {
  u32 n = kLlSymbols;
  while (n > 0 && e.ll.length[n - 1] == 0) --n;
  return n;
}

// The LL lengths as the TL code sends them, token by token: token(TL symbol, extra bit
// count, extra bits). Runs of one or two zeros are that many symbols 0, 3-18 symbol 1 and
// 4 bits, exactly 19 a symbol 0 and then 18 as symbol 1 and 4 bits 15, longer ones symbol
// 2 and 9 bits; a length L is symbol L + 2.
template <typename Token>
void ForEachLlToken(const EncoderState& e, Token token) {
  const u32 n = SentLlLengths(e);
  u32 i = 0;
  while (i < n) {
    const u32 len = e.ll.length[i++];
    if (len != 0) {
      token(len + 2, 0, 0);
      continue;
    }
    u32 run = 1;
    while (i < n && e.ll.length[i] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      for (u32 k = 0; k < run; ++k) token(0, 0, 0);
    } else if (run <= 18) {
      token(1, 4, run - 3);
    } else if (run == 19) {
      token(0, 0, 0);
      token(1, 4, 15);
    } else {
      token(2, kLlCountBits, run - 20);
    }
  }
}

// Counts the TL symbols the LL lengths will be written with.
void CountTlFrequencies(EncoderState& e) {
  std::memset(e.tlFreq, 0, sizeof e.tlFreq);
  ForEachLlToken(e, [&e](u32 symbol, u32, u32) { ++e.tlFreq[symbol]; });
}

// A short length table (TL or DS) with its count width; for the TL table a 2-bit count of
// zero lengths follows the third length.
void WriteShortLengths(EncoderState& e, const HuffmanCode& h, u32 symbols, u32 countBits,
                       u32 specialIndex) {
  u32 n = symbols;
  while (n > 0 && h.length[n - 1] == 0) --n;
  PutBits(e, countBits, n);
  u32 i = 0;
  while (i < n) {
    const u32 len = h.length[i++];
    if (len <= 6) {
      PutBits(e, 3, len);
    } else {
      PutBits(e, len - 3, (1u << (len - 3)) - 2);
    }
    if (i == specialIndex) {
      while (i < 6 && h.length[i] == 0) ++i;
      PutBits(e, 2, (i - 3) & 3);
    }
  }
}

void WriteLlLengths(EncoderState& e) {
  PutBits(e, kLlCountBits, SentLlLengths(e));
  ForEachLlToken(e, [&e](u32 symbol, u32 extraBits, u32 extra) {
    PutSymbol(e, e.tl, symbol);
    PutBits(e, extraBits, extra);
  });
}

u32 BitLength(u32 v) { return v == 0 ? 0 : 32 - static_cast<u32>(__builtin_clz(v)); }

// Sends the codes stored in the code buffer as one block, then starts the buffer and the
// frequencies again.
void SendBlock(EncoderState& e) {
  std::memcpy(e.ll.freq, e.llFreq, sizeof e.llFreq);
  const u32 llRoot = MakeHuffmanCode(e.ll, kLlSymbols);
  const u32 codeCount = e.ll.freq[llRoot];
  PutBits(e, 16, codeCount);
  if (llRoot >= kLlSymbols) {
    CountTlFrequencies(e);
    std::memcpy(e.tl.freq, e.tlFreq, sizeof e.tlFreq);
    const u32 tlRoot = MakeHuffmanCode(e.tl, kTlSymbols);
    if (tlRoot >= kTlSymbols) {
      WriteShortLengths(e, e.tl, kTlSymbols, kTlCountBits, kTlSpecialIndex);
    } else {
      PutBits(e, kTlCountBits, 0);
      PutBits(e, kTlCountBits, tlRoot);
    }
    WriteLlLengths(e);
  } else {
    PutBits(e, kTlCountBits, 0);
    PutBits(e, kTlCountBits, 0);
    PutBits(e, kLlCountBits, 0);
    PutBits(e, kLlCountBits, llRoot);
  }
  std::memcpy(e.ds.freq, e.dsFreq, sizeof e.dsFreq);
  const u32 dsRoot = MakeHuffmanCode(e.ds, kDsSymbols);
  if (dsRoot >= kDsSymbols) {
    WriteShortLengths(e, e.ds, kDsSymbols, kDsCountBits, 0);
  } else {
    PutBits(e, kDsCountBits, 0);
    PutBits(e, kDsCountBits, dsRoot);
  }

  // The writer lives in a local while the codes go out, so the bytes written never make
  // the compiler reload it.
  BitWriter w = e.writer;
  u32 pos = 0;
  u32 flags = 0;
  for (u32 i = 0; i < codeCount && !w.overflow; ++i) {
    if (i % 8 == 0) {
      flags = e.codeBuffer[pos++];
    } else {
      flags <<= 1;
    }
    if (flags & 0x80) {
      PutSymbol(w, e.ll, e.codeBuffer[pos++] + 256u);
      const u32 distance = (u32{e.codeBuffer[pos]} << 8) | e.codeBuffer[pos + 1];
      pos += 2;
      // The distance code and its extra bits in one go (at most 16 + 12 bits).
      const u32 j = BitLength(distance);
      const u32 extra = j > 1 ? j - 1 : 0;
      PutBits(w, e.ds.length[j] + extra, (u32{e.ds.code[j]} << extra) | (distance & ((1u << extra) - 1)));
    } else {
      PutSymbol(w, e.ll, e.codeBuffer[pos++]);
    }
  }
  e.writer = w;
  std::memset(e.llFreq, 0, sizeof e.llFreq);
  std::memset(e.dsFreq, 0, sizeof e.dsFreq);
}

// Stores one code: a literal byte (symbol < 256) or a match (length symbol and distance
// value), eight to a flag byte.
[[gnu::always_inline]] inline void StoreCode(EncoderState& e, u32 symbol, u32 distance) {
  e.flagMask >>= 1;
  if (e.flagMask == 0) {
    e.flagMask = 0x80;
    if (e.codeBufferUsed >= kCodeBufferLimit) {
      SendBlock(e);
      e.codeBufferUsed = 0;
    }
    e.flagIndex = e.codeBufferUsed++;
    e.codeBuffer[e.flagIndex] = 0;
  }
  e.codeBuffer[e.codeBufferUsed++] = static_cast<u8>(symbol);
  ++e.llFreq[symbol];
  if (symbol >= 256) {
    e.codeBuffer[e.flagIndex] = static_cast<u8>(e.codeBuffer[e.flagIndex] | e.flagMask);
    e.codeBuffer[e.codeBufferUsed++] = static_cast<u8>(distance >> 8);
    e.codeBuffer[e.codeBufferUsed++] = static_cast<u8>(distance);
    ++e.dsFreq[BitLength(distance)];
  }
}

// ---------------------------------------------------------------------------------------
// Match finding: hash chains of 4-byte hashes over the source itself, the newest
// positions first, at most kChainCandidates of them looked at per position; of equally
// long matches the newest (nearest) is kept. Matches of exactly three bytes come from a
// table of the newest position of each 3-byte hash, and only from nearby: further back
// their length and distance codes cost more bits than the three literals they replace.

// Positions looked at on a chain per search; in a run of one byte the nearest one already
// matches as far as the run goes.
constexpr u32 kChainCandidates = 16;
// A three-byte match is taken only this close.
constexpr u32 kNearestThree = 512;
// A match at least this long is sent without looking one byte further for a longer one.
constexpr u32 kLazyLength = 32;

struct Match {
  u32 length = 0;
  u32 position = 0;
};

u32 HashOf(u32 bytes) { return (bytes * 2654435761u) >> (32 - kHashBits); }
u32 Bytes3(const u8* p) { return (u32{p[0]} << 16) | (u32{p[1]} << 8) | p[2]; }
// The four bytes at p, the first on top; p + 4 must lie within the source.
u32 Bytes4(const u8* p) {
  u32 word;
  std::memcpy(&word, p, 4);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
  return word;
}

// Bytes that agree at a and b, up to `limit`.
u32 CommonLength(const u8* a, const u8* b, u32 limit) {
  u32 n = 0;
  while (n + 8 <= limit) {
    u64 x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<u32>(__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// How many bytes from `p` on, up to `limit`, equal the byte at `p`.
u32 RunLength(const u8* p, u32 limit) {
  // Each byte equal to the one before it, as far as the bytes agree with themselves one
  // further on.
  return limit == 0 ? 0 : 1 + CommonLength(p, p + 1, limit - 1);
}

// Links positions first to last - 1 into the chains (the caller keeps `last` where four
// bytes remain). A run of one hash links each position to the one before without going
// through the head table, which is written once the hash changes; inside a run of one
// byte the links are filled in without hashing at all, in pieces that do not wrap, so the
// loop vectorises.
void LinkPositions(EncoderState& e, const u8* src, u32 first, u32 last) {
  if (first >= last) return;
  u32 bytes = Bytes4(src + first);
  u32 h = HashOf(bytes);
  u32 newest = e.head4[h];
  for (u32 pos = first;;) {
    e.chain4[pos & kChainMask] = newest;
    newest = pos + 1;
    if (++pos == last) break;
    if (bytes % 0x01010101u == 0 && src[pos + 3] == src[pos + 2]) {
      // Positions whose bytes are all the run's byte: each links to the one before.
      const u32 n = RunLength(src + pos + 2, last - pos + 1) - 1;
      // Only the newest kChainSize of them keep their slots.
      for (u32 done = n > kChainSize ? n - kChainSize : 0; done < n;) {
        const u32 at = (pos + done) & kChainMask;
        const u32 piece = n - done < kChainSize - at ? n - done : kChainSize - at;
        for (u32 i = 0; i < piece; ++i) e.chain4[at + i] = pos + done + i;
        done += piece;
      }
      pos += n;
      newest = pos;
      if (pos == last) break;
    }
    bytes = (bytes << 8) | src[pos + 3];
    const u32 next = HashOf(bytes);
    if (next != h) {
      e.head4[h] = newest;
      h = next;
      newest = e.head4[h];
    }
  }
  e.head4[h] = newest;
}

// Notes positions first to last - 1 (inside a match) as the newest of their 3-byte hashes.
void NoteThrees(EncoderState& e, const u8* src, u32 first, u32 last) {
  if (first >= last) return;
  u32 bytes = Bytes3(src + first) >> 8;
  for (u32 pos = first; pos < last; ++pos) {
    bytes = ((bytes << 8) | src[pos + 2]) & 0xFFFFFFu;
    if (bytes % 0x010101u == 0) {
      // Of the positions from here on whose three bytes are all this byte, the last is
      // the newest.
      pos += RunLength(src + pos + 2, last - pos) - 1;
    }
    e.head3[HashOf(bytes)] = pos + 1;
  }
}

// Inserts the positions first to last - 1 (inside a match).
void InsertPositions(EncoderState& e, const u8* src, u32 size, u32 first, u32 last) {
  if (size >= 3) NoteThrees(e, src, first, last < size - 2 ? last : size - 2);
  if (size >= 4) LinkPositions(e, src, first, last < size - 3 ? last : size - 3);
}

// Finds the match at `pos` and inserts the position. Matches shorter than the minimum
// count as none.
// Inlined: it runs once for nearly every source position.
[[gnu::always_inline]] inline Match FindMatch(EncoderState& e, const u8* src, u32 size, u32 pos) {
  Match best;
  const u32 left = size - pos;
  if (left < kMinMatch) return best;
  const u32 limit = left < kMaxMatch ? left : kMaxMatch;
  const u8* here = src + pos;
  if (left >= 5) {
    // The next position is most often looked at next: its heads start on their way to
    // the cache while this one searches.
    const u32 next4 = Bytes4(here + 1);
    __builtin_prefetch(&e.head4[HashOf(next4)]);
    __builtin_prefetch(&e.head3[HashOf(next4 >> 8)]);
  }
  if (left >= 4) {
    const u32 h4 = HashOf(Bytes4(here));
    const u32 windowStart = pos > kWindowSize ? pos - kWindowSize : 0;
    u32 bestLength = 3;
    u32 budget = kChainCandidates;
    for (u32 link = e.head4[h4]; link > windowStart && budget != 0; --budget) {
      const u32 candidate = link - 1;
      const u8* there = src + candidate;
      if (there[bestLength] == here[bestLength]) {
        const u32 length = CommonLength(here, there, limit);
        if (length > bestLength) {
          bestLength = length;
          best.length = length;
          best.position = candidate;
          if (length == limit) break;
        }
      }
      link = e.chain4[candidate & kChainMask];
    }
    e.chain4[pos & kChainMask] = e.head4[h4];
    e.head4[h4] = pos + 1;
  }
  const u32 key = left >= 4 ? Bytes4(here) >> 8 : Bytes3(here);
  u32& newest = e.head3[HashOf(key)];
  if (best.length == 0 && newest != 0 && pos - (newest - 1) <= kNearestThree) {
    // newest - 1 + 4 <= pos + 3 <= size: the four bytes are there.
    if (Bytes4(src + newest - 1) >> 8 == key) {
      best.length = kMinMatch;
      best.position = newest - 1;
    }
  }
  newest = pos + 1;
  return best;
}

// Turns the source into codes, one position of lazy evaluation deep: a match is sent
// only when the match one byte later is not longer.
void EncodeStream(EncoderState& e, const u8* src, u32 size) {
  u32 pos = 0;
  u32 remaining = size;  // bytes from pos on
  Match current = FindMatch(e, src, size, pos);
  while (remaining > 0 && !e.writer.overflow) {
    const Match previous = current;
    ++pos;
    --remaining;
    // A long match is sent without looking one byte later: a longer one there would save
    // little against the search.
    const bool settled = previous.length >= kLazyLength || (previous.length >= kMinMatch && previous.length >= remaining);
    if (!settled) {
      current = FindMatch(e, src, size, pos);
      if (current.length > previous.length || previous.length < kMinMatch) {
        StoreCode(e, src[pos - 1], 0);
        continue;
      }
    }
    // pos - 1 is where the previous match starts: distance value = its distance - 1.
    StoreCode(e, previous.length + kLengthSymbolBase, (pos - previous.position - 2) & kDistanceMask);
    // The match covers pos - 1 up to pos - 1 + length; the position after it is the next
    // one looked at.
    const u32 after = pos - 1 + previous.length;
    InsertPositions(e, src, size, settled ? pos : pos + 1, after);
    remaining -= after - pos;
    pos = after;
    current = FindMatch(e, src, size, pos);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------

void BuildCrc16Table(u16 table[256]) {
  for (u32 b = 0; b < 256; ++b) {
    u32 r = b;
    for (u32 k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ kCrc16Polynomial : r >> 1;
    table[b] = static_cast<u16>(r);
  }
}

u16 UpdateCrc16(u16 crc, const u8* bytes, u32 size) {
  CrcTables tables;
  BuildCrcTables(tables);
  return FoldCrc(tables, crc, bytes, size);
}

u16 PackedBlockHeaderSum(const u8* bytes) {
  u32 sum = 0;
  for (u32 i = 0; i < kHeaderSumOffset; ++i) sum += bytes[i];
  return static_cast<u16>(sum);
}

PackedBlockHeader ReadPackedBlockHeader(const u8* bytes) {
  PackedBlockHeader h;
  h.packedSize = LoadLE32(bytes + kPackedSizeOffset);
  h.unpackedSize = LoadLE32(bytes + kUnpackedSizeOffset);
  h.crc = LoadLE16(bytes + kBlockCrcOffset);
  h.headerSum = LoadLE16(bytes + kHeaderSumOffset);
  return h;
}

void WritePackedBlockHeader(u8* bytes, const PackedBlockHeader& header) {
  StoreLE32(bytes + kPackedSizeOffset, header.packedSize);
  StoreLE32(bytes + kUnpackedSizeOffset, header.unpackedSize);
  StoreLE16(bytes + kBlockCrcOffset, header.crc);
  StoreLE16(bytes + kHeaderSumOffset, PackedBlockHeaderSum(bytes));
}

u32 PackBlock(const u8* source, u32 sourceSize, u8* destination, u32 destinationCapacity) {
  PackWork& w = g_PackWork;
  BlockCodecHeader = PackedBlockHeader{};
  if (destinationCapacity < kPackedBlockHeaderSize) return 0;
  BuildCrcTables(w.crc);
  EncoderState& e = w.enc;
  std::memset(e.head3, 0, sizeof e.head3);
  std::memset(e.head4, 0, sizeof e.head4);
  std::memset(e.llFreq, 0, sizeof e.llFreq);
  std::memset(e.dsFreq, 0, sizeof e.dsFreq);
  e.codeBufferUsed = 0;
  e.flagIndex = 0;
  e.flagMask = 1;  // the first code opens a group
  e.writer = BitWriter{0, 0, destination + kPackedBlockHeaderSize, destination + destinationCapacity, false};

  EncodeStream(e, source, sourceSize);
  if (!e.writer.overflow) SendBlock(e);  // the last block, also when it holds no codes
  PutBits(e, 7, 0);
  FlushWholeBytes(e.writer);
  if (e.writer.overflow) return 0;

  PackedBlockHeader h;
  h.packedSize = static_cast<u32>(e.writer.out - destination) - kPackedBlockHeaderSize;
  h.unpackedSize = sourceSize;
  h.crc = FoldCrc(w.crc, 0, source, sourceSize);
  WritePackedBlockHeader(destination, h);
  h.headerSum = PackedBlockHeaderSum(destination);
  BlockCodecHeader = h;
  return kPackedBlockHeaderSize + h.packedSize;
}

}  // namespace zn
