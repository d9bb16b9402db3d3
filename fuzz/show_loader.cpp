// The show loader over an unpacked show image (the ShowHeader and the tagged body), as
// LoadShowFile hands it the unpacked file.
//
// Input: the mode and Load Selected rows (three bytes, fuzz::TakeShowLoadMode), then the
// image.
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
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "storage/storage_services.h"
#include "support/fuzz_support.h"

// The three bytes and an image as large as the show file buffer holds.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  zn::fuzz::SetMaxLen(argc, argv, 3 + zn::kShowFileBufferSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zn;
  if (size < 3 || size > 3 + kShowFileBufferSize) return 0;
  const std::vector<u8>& fresh = fuzz::FreshShowMemory();
  std::memcpy(g_Arena, fresh.data(), kShowMemorySize);
  const int mode = fuzz::TakeShowLoadMode(data);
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
