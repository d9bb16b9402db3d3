// The block codec both ways: any bytes packed and unpacked again come back unchanged.
//
// Input: the bytes to pack, as they are.
// Packing writes only inside the capacity it is given (a tight one first, which it may
// refuse, then a roomy one), the header describes the bytes, and unpacking into a
// destination of exactly their size gives them back.
#include <vector>

#include "storage/block_codec.h"
#include "storage/show_file.h"
#include "support/fuzz_support.h"

namespace {
// The largest show body the writer packs: what the show file buffer holds behind a header.
constexpr std::size_t kMaxInput = zn::kShowFileBufferSize - zn::kShowHeaderSize;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  zn::fuzz::SetMaxLen(argc, argv, kMaxInput);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zn;
  if (size > kMaxInput) return 0;
  const u32 n = static_cast<u32>(size);
  // Exactly sized buffers, so that a byte past them is a heap overflow.
  std::vector<u8> tight(kPackedBlockHeaderSize + n / 2);
  const u32 tightSize = PackBlock(data, n, tight.data(), static_cast<u32>(tight.size()));
  // Every code costs at most 44 bits for three bytes or 16 for one, plus its block's head.
  std::vector<u8> packed(3 * static_cast<std::size_t>(n) + 4096);
  const u32 packedSize = PackBlock(data, n, packed.data(), static_cast<u32>(packed.size()));
  ZN_FUZZ_CHECK(packedSize != 0);
  packed.resize(packedSize);
  if (tightSize != 0) {
    tight.resize(tightSize);
    ZN_FUZZ_CHECK(tight == packed);
  }
  const PackedBlockHeader h = ReadPackedBlockHeader(packed.data());
  ZN_FUZZ_CHECK(h.unpackedSize == n && h.packedSize + kPackedBlockHeaderSize == packedSize);
  std::vector<u8> out(n);
  ZN_FUZZ_CHECK(UnpackBlock(packed.data(), packedSize, out.data(), n));
  ZN_FUZZ_CHECK(std::vector<u8>(data, data + size) == out);
  return 0;
}
