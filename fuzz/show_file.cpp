// A whole show file on a drive, loaded by LoadShowFile as the Shows screen and the
// command line load it: the size bound, the version check, the packed body and the walk.
//
// Input: the mode and Load Selected rows (three bytes, fuzz::TakeShowLoadMode), then the
// file as it lies on the drive (C:SHOWS\FUZZ.ZN).
// Every run starts from the same fresh show. A file the loader calls damaged, too new or
// unreadable leaves the show memory exactly as it was; whatever the result, the heap and
// the object tables pass the snapshot checks.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/events.h"
#include "core/heap.h"
#include "core/keys.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "platform/paths.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "storage/storage_services.h"
#include "support/fuzz_support.h"
#include "ui/messages.h"

namespace zn {
namespace {

constexpr const char* kFuzzShow = "C:SHOWS\\FUZZ.ZN";
std::vector<u8> g_Fresh;
std::string g_Path;

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The three bytes and a file one byte past the longest the loader reads.
  fuzz::SetMaxLen(argc, argv, 3 + kMaxShowFileSize + 1);
  fuzz::ResetConsoleState();
  ClearShow(2);
  fuzz::DrainEventQueues();
  g_Fresh.assign(g_Arena, g_Arena + kShowMemorySize);
  if (!MapDosPath(kFuzzShow, g_Path)) __builtin_trap();
  std::filesystem::create_directories(std::filesystem::path(g_Path).parent_path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::memcpy(g_Arena, g_Fresh.data(), kShowMemorySize);
  const int mode = fuzz::TakeShowLoadMode(data);
  if (!fuzz::WriteRawFile(g_Path, data + 3, size - 3)) __builtin_trap();
  g_Messages.current = 0;
  const int result = LoadShowFile(kFuzzShow, mode);
  ZN_FUZZ_CHECK(result == 1 || result == 2);
  const u16 message = g_Messages.current;
  if (result == 2 && (message == kMsgFileOperationFailed || message == kMsgNewerVersion ||
                      message == kMsgCannotOpen)) {
    ZN_FUZZ_CHECK(std::memcmp(g_Arena, g_Fresh.data(), kShowMemorySize) == 0);
  }
  ZN_FUZZ_CHECK(AttachHeap(kHeapControlOffset, nullptr, false, kHeapAreaOffset, kHeapAreaEnd));
  ZN_FUZZ_CHECK(ObjectTablesValid());
  fuzz::DrainEventQueues();
  return 0;
}
