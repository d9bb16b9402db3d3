// The block codec's unpacking, as the show loader hands it a file's packed body.
//
// Input:
//   u8  mode: bit 0 the header sum is made right first, so that mutated sizes and CRCs
//       reach the decoder; bit 1 the packed size is set to the bytes present
//   the packed block (PackedBlockHeader and bit stream)
// Unpacking reads only the given bytes and writes only the destination, sized exactly to
// the unpacked size; a block it accepts carries that CRC, and packing the bytes again
// unpacks to the same bytes.
#include <cstring>
#include <vector>

#include "storage/block_codec.h"
#include "storage/show_file.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

// Unpacked sizes above this are refused by the destination's capacity.
// A show file's packed body and the mode byte; the body unpacks into the show file
// buffer, so no block unpacks to more.
constexpr std::size_t kMaxInput = 1 + kMaxShowFileSize - kShowHeaderSize;
constexpr u32 kLargestUnpacked = kShowFileBufferSize;

}  // namespace
}  // namespace zn

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  zn::fuzz::SetMaxLen(argc, argv, zn::kMaxInput);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zn;
  if (size < 1 || size > kMaxInput) return 0;
  const u8 mode = data[0];
  std::vector<u8> block(data + 1, data + size);
  if (block.size() >= kPackedBlockHeaderSize) {
    PackedBlockHeader h = ReadPackedBlockHeader(block.data());
    if (mode & 2) h.packedSize = static_cast<u32>(block.size() - kPackedBlockHeaderSize);
    if (mode & 1) WritePackedBlockHeader(block.data(), h);
  }
  u32 unpacked = 0;
  if (block.size() >= kPackedBlockHeaderSize) unpacked = ReadPackedBlockHeader(block.data()).unpackedSize;
  const u32 capacity = unpacked < kLargestUnpacked ? unpacked : kLargestUnpacked;
  // Exactly the capacity, so that a byte written past it is a heap overflow.
  std::vector<u8> out(capacity);
  const bool ok = UnpackBlock(block.data(), static_cast<u32>(block.size()), out.data(), capacity);
  if (!ok) return 0;
  ZN_FUZZ_CHECK(BlockCodecHeader.unpackedSize == capacity);
  ZN_FUZZ_CHECK(UpdateCrc16(0, out.data(), capacity) == BlockCodecHeader.crc);

  // Every code costs at most 44 bits for three bytes or 16 for one, plus its block's head.
  std::vector<u8> packed(3 * static_cast<std::size_t>(capacity) + 4096);
  const u32 n = PackBlock(out.data(), capacity, packed.data(), static_cast<u32>(packed.size()));
  ZN_FUZZ_CHECK(n != 0);
  std::vector<u8> back(capacity);
  ZN_FUZZ_CHECK(UnpackBlock(packed.data(), n, back.data(), capacity));
  ZN_FUZZ_CHECK(back == out);
  return 0;
}
