// The block codec of show and autosave files: one contiguous run of bytes becomes a
// 12-byte PackedBlockHeader followed by an -lh5- bit stream (LZSS over an 8 KB window,
// static Huffman codes per block, the method of LHA archives), and back.
//
// Both directions work on caller-given byte ranges with explicit sizes: nothing is read
// past the source range and nothing is written past the destination's capacity. All the
// codec's state lives in one static work area, so it runs on the console thread only and
// one call at a time.
#pragma once

#include "platform/bytes.h"

namespace zn {

// PackedBlockHeader, little-endian, directly in front of the bit stream:
//   0 u32 packed size    bytes of bit stream after the header
//   4 u32 unpacked size  bytes before packing
//   8 u16 crc            CRC-16/ARC of the unpacked bytes
//  10 u16 header sum     sum of bytes 0-9, modulo 65536
inline constexpr u32 kPackedBlockHeaderSize = 12;
inline constexpr u32 kPackedSizeOffset = 0;
inline constexpr u32 kUnpackedSizeOffset = 4;
inline constexpr u32 kBlockCrcOffset = 8;
inline constexpr u32 kHeaderSumOffset = 10;

struct PackedBlockHeader {
  u32 packedSize = 0;
  u32 unpackedSize = 0;
  u16 crc = 0;
  u16 headerSum = 0;
};

// Reads the 12 header bytes at `bytes` as they are (no check).
PackedBlockHeader ReadPackedBlockHeader(const u8* bytes);
// Writes the header's fields, with the header sum computed from them.
void WritePackedBlockHeader(u8* bytes, const PackedBlockHeader& header);
// The sum of header bytes 0-9 modulo 65536.
u16 PackedBlockHeaderSum(const u8* bytes);

// The header of the last PackBlock or UnpackBlock call (what UnpackBlock read, what
// PackBlock wrote): the one thing of the work area that outlives a call.
extern PackedBlockHeader BlockCodecHeader;

// Packs `sourceSize` bytes at `source` into `destination`: the header, then the bit
// stream. Returns the bytes written (12 + packed size), or 0 when they would not fit in
// `destinationCapacity` (nothing is written past it; what was written is garbage).
// There is no stored mode: incompressible input comes out slightly larger than it went
// in. Source and destination must not overlap.
u32 PackBlock(const u8* source, u32 sourceSize, u8* destination, u32 destinationCapacity);

// Unpacks the block at `source` (header and bit stream within `sourceSize` bytes) into
// `destination`. Fails, without decoding, for a header whose sum does not match, a packed
// size larger than the bytes behind the header, or an unpacked size larger than
// `destinationCapacity`; fails after decoding for a damaged code table or a CRC that
// differs from the header's. Exactly the unpacked size is written (BlockCodecHeader holds
// it); after a failure the destination may hold a partial image, which callers discard.
// Source and destination must not overlap.
bool UnpackBlock(const u8* source, u32 sourceSize, u8* destination, u32 destinationCapacity);

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final inversion.
inline constexpr u16 kCrc16Polynomial = 0xA001;
// Fills the 256-entry table of the CRC.
void BuildCrc16Table(u16 table[256]);
// The CRC of `size` bytes, continued from `crc`.
u16 UpdateCrc16(u16 crc, const u8* bytes, u32 size);

}  // namespace zn
