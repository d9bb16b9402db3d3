/*
 * Gives the fuzz targets a private data folder and a known console state, and turns raw input
 * bytes into patches, load selections and packets. ResetConsoleState calls FuzzDataRoot, which
 * makes the folder once per process, and resets the console's modules before it attaches the heap
 * with reset. FreshShowMemory builds a cleared show on top of that state and keeps a copy. A
 * failed setup aborts, while a broken invariant traps.
 */
#include "support/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/beeper.h"
#include "core/events.h"
#include "core/fixture_types.h"
#include "core/heap.h"
#include "core/input_fields.h"
#include "core/keys.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "console/panel_link.h"
#include "frontend/panel_side.h"
#include "network/console_net.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/tone.h"
#include "storage/storage_services.h"
#include "storage/show_loader.h"

namespace zn::fuzz {

namespace {

VirtualClock g_FuzzClock;
std::string g_Root;

// Uses the error code form, so a folder that cannot be removed does not throw while the process
// exits.
void RemoveDataRoot() {
  std::error_code ec;
  if (!g_Root.empty()) std::filesystem::remove_all(g_Root, ec);
}

// A setting that is not an absolute path is ignored, and /dev/shm is taken only when it exists and
// can be written.
std::string TempBase() {
  const char* chosen = std::getenv("ZN_FUZZ_TMPDIR");
  if (chosen != nullptr && chosen[0] == '/') return chosen;
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

}  // namespace

const std::string& FuzzDataRoot() {
  if (g_Root.empty()) {
    std::string templ = TempBase() + "/zn-fuzz-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
      std::perror("zn fuzz: mkdtemp");
      std::abort();
    }
    g_Root = templ;
    std::atexit(RemoveDataRoot);
  }
  SetDataRoot(g_Root);
  return g_Root;
}

void ResetConsoleState() {
  FuzzDataRoot();
  SetClockSource(&g_FuzzClock);
  SetToneOutput(nullptr);
  ClearArena();
  ResetMessages();
  ResetBeeper();
  ResetInputFields();
  ResetConsoleSettingsState();
  ResetFixtureTypeCache();
  ResetPanelLinkState();
  ResetPanelSide();
  SetEventOverflowHandler(OnEventQueueFull, true);
  DrainEventQueues();
  if (!AttachHeap(kHeapControlOffset, OnHeapFull, true, kHeapAreaOffset, kHeapAreaEnd)) {
    std::fprintf(stderr, "zn fuzz: the show memory's heap cannot be set up\n");
    std::abort();
  }
}

// The first call wipes the current console state to build the copy; later calls leave the state
// alone.
const std::vector<u8>& FreshShowMemory() {
  static std::vector<u8> fresh;
  if (fresh.empty()) {
    ResetConsoleState();
    ClearShow(2);
    DrainEventQueues();
    fresh.assign(g_Arena, g_Arena + kShowMemorySize);
  }
  return fresh;
}

void DrainEventQueues() {
  Event event;
  for (EventQueue* queue : {&InputQueue, &UpdateQueue, &RedrawQueue, &MemoryQueue}) {
    while (TakeEvent(*queue, event)) {
    }
  }
}

void InvariantFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "zn fuzz: invariant broken at %s:%d: %s\n", file, line, what);
  std::fflush(stderr);
  __builtin_trap();
}

void ApplyPatches(const u8* data, std::size_t size, u8* target, std::size_t targetSize,
                  const std::vector<u32>& windows) {
  ByteReader r(data, size);
  // Four bytes are one patch header: window, two of offset, length.
  while (r.Has(4) && !windows.empty()) {
    const u32 window = windows[r.Read8() % windows.size()];
    const u32 offset = window + r.Read16() % kPatchWindowSize;
    u32 length = r.Read8();
    if (length > r.Remaining()) length = static_cast<u32>(r.Remaining());
    for (u32 i = 0; i < length; ++i) {
      const u8 byte = r.Read8();
      const u32 at = offset + i;
      // Clipped bytes are still read, so the next header is found in its place. Offset 4094 with
      // length 5 writes two bytes and drops three.
      if (at < window + kPatchWindowSize && at < targetSize) target[at] = byte;
    }
  }
}

// The flag and the argument array are static because argv points into them after the return.
void SetMaxLen(int* argc, char*** argv, std::size_t size) {
  static std::string flag;
  static std::vector<char*> args;
  flag = "-max_len=" + std::to_string(size);
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, flag.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
}

int TakeShowLoadMode(const u8 head[3]) {
  // Twelve load bits: with head[2] = 0x82, bit 1 becomes bit 9 and loads row 9, and bit 7 sets
  // overwrite for rows 9 to 11.
  const u32 loads = head[1] | (head[2] & 0x0F) << 8;
  for (u32 row = 0; row < kLoadSelectedRows; ++row) {
    LoadSelectedTable[row] = LoadSelectedItem{0, 0xFFFF, static_cast<u8>((loads >> row) & 1),
                                              static_cast<u8>((head[2] >> (4 + row / 3)) & 1)};
  }
  PostEvent(InputQueue, kKeyEventBase + kKeyEnter, 1);
  return head[0] % 3;
}

bool WriteRawFile(const std::string& path, const u8* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  // The close comes first in the condition, so the file is closed after a short write too.
  return std::fclose(f) == 0 && ok;
}

// Reads six bytes at `node`, which go to the front of the packet.
void HearPeerConsole(const u8* node) {
  AddSessionConsole(0, 0);
  u8 ident[kIdentSize] = {};
  std::memcpy(ident, node, 6);
  StoreLE16(ident + kPacketKindOffset, kKindIdent);
  StoreLE32(ident + 22, kVersionTag);
  ident[50] = 0x85;
  ident[51] = 20;
  StoreLE16(ident + 202, 248);
  HandleIdentPacket(ident, sizeof ident);
}

}  // namespace zn::fuzz
