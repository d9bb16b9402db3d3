// The checks a working snapshot passes before a continue uses it: the header and size
// check of the restore, then the show memory's heap attached without reset and every
// object table checked.
//
// Input:
//   u8  flags: 1 in the low three bits, the snapshot goes through the file and the restore
//       (a run of its own costs 8 MB of file traffic, so only one input in eight does)
//   u8  n, then n heap operations of 4 bytes {kind, a, b, c}, run on a heap that passed
//   file only: char[6] header, i8 size change (the file is 6 + 4 MB + change bytes)
//   a patch list (support/fuzz_support.h) over a good show memory; windows: 0 the control
//   words and table descriptors, 1 the start of the heap's data, 2 and 3 the handle table
//   at the end of the area.
// A restore that refuses leaves the show memory untouched; a heap that passed stays sound
// under allocation, resizing, freeing, compaction and record inserts and deletes (it
// passes the same check again), and tables that passed keep passing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/console_main.h"
#include "core/arena.h"
#include "core/heap.h"
#include "core/object_table.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "platform/paths.h"
#include "support/fuzz_support.h"
#include "ui/messages.h"

namespace zn {
namespace {

constexpr u32 kHeap = kHeapControlOffset;
std::vector<u8> g_Memory;  // the good show memory every run starts from
std::vector<u32> g_Windows;
std::string g_SnapshotPath;

// What the last run may have changed, so that the next one copies back only that instead
// of all 4 MB: everything below the heap's data area and the patch windows, the data area
// up to the highest data top, the handle table from its lowest bottom. Bytes a heap
// operation leaves above the data top or below the table bottom are zero, as in the good
// show memory.
struct Dirty {
  bool whole = true;
  u32 top = 0;
  u32 bottom = 0;
};
Dirty g_Dirty;
u32 g_GoodTop = 0;
u32 g_GoodBottom = 0;
u32 g_Runs = 0;

void RestoreShow() {
  const u8* good = g_Memory.data();
  u8* show = ShowMemoryBytes();
  if (g_Dirty.whole) {
    std::memcpy(show, good, kShowMemorySize);
  } else {
    std::memcpy(show, good, g_Dirty.top);
    std::memcpy(show + g_Dirty.bottom, good + g_Dirty.bottom, kShowMemorySize - g_Dirty.bottom);
  }
  // Now and then the whole show memory is compared, to prove the bookkeeping above.
  if (++g_Runs % 256 == 0) ZN_FUZZ_CHECK(std::memcmp(show, good, kShowMemorySize) == 0);
  g_Dirty = Dirty{false, std::max(g_GoodTop, kHeapAreaOffset + fuzz::kPatchWindowSize),
                  std::min(g_GoodBottom, kHeapAreaEnd - 2 * fuzz::kPatchWindowSize)};
}

// Widens the span by a heap that passed the check.
void NoteHeapSpan() {
  g_Dirty.top = std::max(g_Dirty.top, HeapDataTop(kHeap));
  g_Dirty.bottom = std::min(g_Dirty.bottom, HeapTableBottom(kHeap));
}

bool Attach() { return AttachHeap(kHeap, OnHeapFull, false, kHeapAreaOffset, kHeapAreaEnd); }

// A small show: every table with a few records, a hole and a free slot in the heap.
void BuildShow() {
  InitPalettes();
  InitShapes();
  InitCues(0);
  InitGroups(0);
  InitEffects();
  InitPages();
  InitMacros(0);
  for (const ObjectFamily& family : kObjectFamilies) {
    for (u16 key : {10, 20, 35}) InsertRecord(family.table, key);
  }
  const BlockHandle a = HeapAlloc(kHeap, 100);
  const BlockHandle b = HeapAlloc(kHeap, 30);
  HeapAlloc(kHeap, 64);
  HeapFree(kHeap, b);
  CompactHeapOnce(kHeap);
  HeapFree(kHeap, a);
}

bool IsTableHandle(u32 slot) {
  for (const ObjectFamily& family : kObjectFamilies) {
    if (TableHandle(family.table) == slot) return true;
  }
  return false;
}

// A slot of the handle table picked by a number; 0 when the table is empty.
u32 PickSlot(u32 number) {
  const u32 end = HeapAreaEnd(kHeap);
  const u32 slots = (end - HeapTableBottom(kHeap)) / kBlockHandleSize;
  return slots == 0 ? 0 : end - kBlockHandleSize * (1 + number % slots);
}

void RunOperation(const u8* op) {
  const u32 number = op[1] | u32{op[2]} << 8;
  const ObjectFamily& family = kObjectFamilies[op[1] % 12];
  const u16 key = static_cast<u16>(op[2] | op[3] << 8);
  switch (op[0] % 6) {
    case 0:
      HeapAlloc(kHeap, number * (op[3] % 16 + 1));
      break;
    case 1:
    case 2: {
      const u32 slot = PickSlot(number);
      if (slot == 0 || IsTableHandle(slot)) break;
      if (op[0] % 6 == 1) {
        HeapFree(kHeap, slot);
      } else {
        HeapResize(kHeap, slot, op[3] * 16u);
      }
      break;
    }
    case 3:
      CompactHeapOnce(kHeap);
      break;
    case 4:
      if (FindRecord(family.table, kFindExact, key) == 0) InsertRecord(family.table, key);
      break;
    default:
      if (FindRecord(family.table, kFindExact, key) != 0) {
        DeleteRecordRange(family.table, key, key);
      }
      break;
  }
}

// Through the file: true when the restore took it, which it must exactly when the header
// and size are right; a refusal leaves the show memory as it was. `file` holds the header
// and the show memory, with room for a longer file.
bool RestoreThroughFile(std::vector<u8>& file, i8 sizeChange) {
  const std::size_t size = static_cast<std::size_t>(static_cast<i64>(kSnapshotSize) + sizeChange);
  if (sizeChange > 0) std::memset(file.data() + kSnapshotSize, 0, sizeChange);
  if (!fuzz::WriteRawFile(g_SnapshotPath, file.data(), size)) return false;
  std::memset(ShowMemoryBytes(), 0, kShowMemorySize);
  const bool restored = RestoreShowMemory();
  const bool sound =
      sizeChange == 0 && std::memcmp(file.data(), kSnapshotHeader, sizeof kSnapshotHeader) == 0;
  ZN_FUZZ_CHECK(restored == sound);
  const u8* bytes = ShowMemoryBytes();
  if (!restored) {
    ZN_FUZZ_CHECK(bytes[0] == 0 && std::memcmp(bytes, bytes + 1, kShowMemorySize - 1) == 0);
  } else {
    ZN_FUZZ_CHECK(std::memcmp(bytes, file.data() + sizeof kSnapshotHeader, kShowMemorySize) == 0);
  }
  return restored;
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Flags, 255 heap operations, the file's header and size change, a patch list over
  // the four windows.
  fuzz::SetMaxLen(argc, argv, 2 + 4 * 255 + sizeof kSnapshotHeader + 1 + fuzz::PatchListSize(4));
  fuzz::ResetConsoleState();
  BuildShow();
  if (!Attach() || !ObjectTablesValid() || !EnsureDosFolder("TEMP") ||
      !MapDosPath(kSnapshotFile, g_SnapshotPath)) {
    __builtin_trap();
  }
  g_Memory.assign(ShowMemoryBytes(), ShowMemoryBytes() + kShowMemorySize);
  g_GoodTop = HeapDataTop(kHeap);
  g_GoodBottom = HeapTableBottom(kHeap);
  g_Windows = {kHeapControlOffset, kHeapAreaOffset, kHeapAreaEnd - 2 * fuzz::kPatchWindowSize,
               kHeapAreaEnd - fuzz::kPatchWindowSize};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  ByteReader r(data, size);
  const u8 flags = r.Read8();
  const u32 operations = std::min<u32>(r.Read8(), static_cast<u32>(r.Remaining() / 4));
  std::vector<u8> ops(4 * operations + 4, 0);
  r.ReadBytes(ops.data(), 4 * operations);
  RestoreShow();
  if ((flags & 7) == 1) {
    g_Dirty.whole = true;
    // A reused buffer: a fresh 4 MB one every run would cost more than the run.
    static std::vector<u8> file(kSnapshotSize + 128);
    std::memset(file.data(), 0, sizeof kSnapshotHeader);
    r.ReadBytes(file.data(), sizeof kSnapshotHeader);
    const i8 sizeChange = static_cast<i8>(r.Read8());
    std::memcpy(file.data() + sizeof kSnapshotHeader, g_Memory.data(), kShowMemorySize);
    if (r.Ok()) {
      fuzz::ApplyPatches(r.Cursor(), r.Remaining(), file.data() + sizeof kSnapshotHeader,
                         kShowMemorySize, g_Windows);
    }
    if (!RestoreThroughFile(file, sizeChange)) return 0;
  } else {
    if (r.Ok()) {
      fuzz::ApplyPatches(r.Cursor(), r.Remaining(), ShowMemoryBytes(), kShowMemorySize, g_Windows);
    }
  }
  if (!Attach()) return 0;
  NoteHeapSpan();
  const bool tables = ObjectTablesValid();
  for (u32 i = 0; i < operations; ++i) {
    // Record operations only on tables that passed: the console never uses others.
    if (!tables && ops[4 * i] % 6 >= 4) continue;
    RunOperation(&ops[4 * i]);
  }
  ZN_FUZZ_CHECK(Attach());
  NoteHeapSpan();
  if (tables) ZN_FUZZ_CHECK(ObjectTablesValid());
  fuzz::DrainEventQueues();
  return 0;
}
