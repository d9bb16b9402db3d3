// The USITT ASCII import over any text, as ImportUsittFile hands it the opened file.
//
// Input: the file's bytes.
// Every run starts from the same fresh show. After the import the heap and the object
// tables pass the snapshot checks and the patch keeps its end word. When the stream ended
// with ENDDATA, the show's export imported into a fresh show again exports the same text,
// without a warning.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/heap.h"
#include "core/patch_table.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "storage/storage_services.h"
#include "storage/usitt.h"
#include "support/fuzz_support.h"
#include "ui/text_screen.h"

namespace zn {
namespace {


int Import(const void* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::rewind(file);
  const int result = ParseUsittStream(file);
  std::fclose(file);
  fuzz::DrainEventQueues();
  return result;
}

// Whether the log (text screen 1) holds a warning or an error.
bool LogWarns() {
  for (u32 cell = 0; cell + 3 <= kTextShownCells; ++cell) {
    const u8 kind = GetTextChar(kMainTextScreen, cell + 1);
    if (GetTextChar(kMainTextScreen, cell) == '-' && (kind == 'W' || kind == 'E') &&
        GetTextChar(kMainTextScreen, cell + 2) == ' ') {
      return true;
    }
  }
  return false;
}

void CheckShow() {
  ZN_FUZZ_CHECK(AttachHeap(kHeapControlOffset, nullptr, false, kHeapAreaOffset, kHeapAreaEnd));
  ZN_FUZZ_CHECK(ObjectTablesValid());
  ZN_FUZZ_CHECK(Load16(kPatchEndWordOffset) == kPatchEnd);
}

}  // namespace
}  // namespace zn

// A USITT ASCII file has no size of its own: the bound is that of a large show's export
// (thousands of records), so that every line rule is reached without minutes per input.
constexpr std::size_t kLargestImport = 200'000;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  zn::fuzz::SetMaxLen(argc, argv, kLargestImport);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zn;
  if (size > kLargestImport) return 0;
  const std::vector<u8>& fresh = fuzz::FreshShowMemory();
  std::memcpy(g_Arena, fresh.data(), kShowMemorySize);
  const int result = Import(data, size);
  CheckShow();
  if (result == 0) {
    const std::string text = WriteUsittStream();
    std::memcpy(g_Arena, fresh.data(), kShowMemorySize);
    ZN_FUZZ_CHECK(Import(text.data(), text.size()) == 0);
    ZN_FUZZ_CHECK(!LogWarns());
    CheckShow();
    ZN_FUZZ_CHECK(WriteUsittStream() == text);
  }
  return 0;
}
