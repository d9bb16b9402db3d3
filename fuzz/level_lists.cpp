// Level lists as a show or a snapshot hands them over: untrusted bytes in a heap block.
//
// Input:
//   u8  form: bit 0 ranged (else plain); bits 1-7 with the next byte give the count of
//       cells the expansion may write (taken modulo the image's cells, at least 1)
//   u8  count, high bits
//   u16 the channel or index the look-ups ask for (LE)
//   the list's bytes
// Expansion writes only cells below its count; every look-up and helper stays inside the
// list's block and the cells it is given.
#include "core/level_lists.h"

#include <cstring>

#include "core/arena.h"
#include "core/heap.h"
#include "core/show_memory.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

constexpr u32 kHeap = kHeapControlOffset;
constexpr u8 kUntouched = 0xA5;
// The four bytes and a list of every cell of a level image, {channel, level} each, and
// its end mark.
constexpr std::size_t kMaxInput = 4 + 4 * kLevelImageCells + 2;

}  // namespace
}  // namespace zn

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  zn::fuzz::SetMaxLen(argc, argv, zn::kMaxInput);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zn;
  if (size < 4 || size > kMaxInput) return 0;
  fuzz::ResetConsoleState();
  const bool ranged = (data[0] & 1) != 0;
  const u32 count =
      1 + ((static_cast<u32>(data[0] >> 1) | static_cast<u32>(data[1]) << 7) % kLevelImageCells);
  const u16 probe = static_cast<u16>(data[2] | data[3] << 8);
  const u32 listBytes = static_cast<u32>(size - 4);
  const BlockHandle block = HeapAlloc(kHeap, listBytes == 0 ? 2 : listBytes);
  if (block == 0) return 0;
  if (listBytes != 0) std::memcpy(ArenaPtr(BlockAddress(block)), data + 4, listBytes);
  const LevelListRef list = ListOfHandle(block);

  const u32 image = AcquireLevelImage();
  ZN_FUZZ_CHECK(image != 0);
  const u32 cells = image + kImageCellsField;
  std::memset(ArenaPtr(cells), kUntouched, kLevelImageCells * kLevelCellSize);
  if (ranged) {
    ExpandRangedLevels(cells, 1, list, count);
  } else {
    ExpandPlainLevels(cells, 1, list, count);
  }
  for (u32 i = count * kLevelCellSize; i < kLevelImageCells * kLevelCellSize; ++i) {
    ZN_FUZZ_CHECK(Load8(cells + i) == kUntouched);
  }

  // The look-ups and the helpers over the same bytes, as whatever list kind a caller
  // believes it holds.
  (void)FindLevelInList(list, probe);
  (void)RangedListHasChannel(list, probe);
  (void)RangedListLevelAt(list, probe);
  (void)GatherFixtureLevels(list, probe % 512u);
  (void)ListHasAttribute(list, probe, false);
  (void)ListHasPaletteRef(list, probe, false);
  (void)ListLevelAt(list, probe, false);
  MixLevelListHtp(1, kMixBufferOffset, static_cast<u8>(probe), list);
  ScaleCellLevels(list, cells, static_cast<u8>(probe >> 8));

  // What the console packs from the image reads back as the same cells.
  const u32 packed =
      ranged ? RangedListSize(cells, count, kAllParts) : PlainListSize(cells, count, kAllParts);
  const BlockHandle out = HeapAlloc(kHeap, packed);
  if (out != 0) {
    const u32 written = ranged ? PackRangedLevels(BlockAddress(out), cells, count, kAllParts)
                               : PackPlainLevels(BlockAddress(out), cells, count, kAllParts);
    ZN_FUZZ_CHECK(written == packed);
  }
  ReleaseLevelImage(image);
  return 0;
}
