// The show loader over an unpacked show image (the ShowHeader and the tagged body), as
// LoadShowFile hands it the unpacked file.
//
// Input:
//   u8  mode: 0 Load All, 1 Load Selected, 2 the fixtures pass (taken modulo 3)
//   u8  load flags of Load Selected rows 0-7 (bit n row n)
//   u8  bits 0-3 the load flags of rows 8-11, bits 4-7 overwrite of every row (bit 4 rows
//       0-2, 5 rows 3-5, 6 rows 6-8, 7 rows 9-11); every range is 0 to 0xFFFF
//   the image
// Every run starts from the same fresh show. An image the loader calls damaged leaves the
// show memory exactly as it was; one it loads leaves a heap and tables that pass the
// snapshot checks.
#include <cstring>
#include <vector>

#include "core/arena.h"
#include "core/events.h"
#include "core/heap.h"
#include "core/keys.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "storage/show_loader.h"
#include "storage/storage_services.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zn;
  if (size < 3 || size > 2'000'000) return 0;
  const std::vector<u8>& fresh = fuzz::FreshShowMemory();
  std::memcpy(g_Arena, fresh.data(), kShowMemorySize);
  const int mode = data[0] % 3;
  const u32 loads = data[1] | (data[2] & 0x0F) << 8;
  for (u32 row = 0; row < kLoadSelectedRows; ++row) {
    LoadSelectedTable[row] = LoadSelectedItem{0, 0xFFFF, static_cast<u8>((loads >> row) & 1),
                                              static_cast<u8>((data[2] >> (4 + row / 3)) & 1)};
  }
  // Load Selected waits for ENTER after its report.
  PostEvent(InputQueue, kKeyEventBase + kKeyEnter, 1);
  const std::vector<u8> image(data + 3, data + size);
  const int result = ParseShowImage(image.data(), static_cast<u32>(image.size()), mode);
  if (result == kParseDamaged) {
    ZN_FUZZ_CHECK(std::memcmp(g_Arena, fresh.data(), kShowMemorySize) == 0);
  } else {
    ZN_FUZZ_CHECK(AttachHeap(kHeapControlOffset, nullptr, false, kHeapAreaOffset, kHeapAreaEnd));
    ZN_FUZZ_CHECK(ObjectTablesValid());
  }
  fuzz::DrainEventQueues();
  return 0;
}
