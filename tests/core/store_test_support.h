// Shared checks of the object stores' tests: the update event a change posts, the store's
// whole content (records and the blocks they name) and a heap filled to its edge.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/events.h"
#include "core/heap.h"
#include "core/object_table.h"
#include "core/show_memory.h"

namespace zn::test {

inline constexpr u32 kTestHeap = kHeapControlOffset;

// True when an event with the code waits in the update queue.
inline bool UpdatePending(u16 code) {
  for (u8 i = UpdateQueue.read.load(); i != UpdateQueue.write.load(); ++i) {
    if (UpdateQueue.slots[i].code == code) return true;
  }
  return false;
}

// Empties the update queue and clears the show-modified flag, so that a test sees what
// one operation posts and marks.
inline void ForgetChanges() {
  UpdateQueue.read.store(UpdateQueue.write.load());
  Store8(kShowModifiedOffset, 0);
}

// Everything a table holds, independent of where the heap placed it: the count, the
// current number, every record with its handle fields replaced by the bytes of the blocks
// they name.
inline std::vector<u8> StoreContent(u32 table, std::initializer_list<u32> handleFields) {
  std::vector<u8> out;
  auto put16 = [&](u16 v) {
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
  };
  put16(TableCount(table));
  put16(TableCurrent(table));
  const u32 size = TableRecordSize(table);
  for (u32 r = 0; r <= TableCount(table); ++r) {
    const u32 record = RecordAt(table, r);
    std::vector<u8> bytes(ArenaPtr(record), ArenaPtr(record) + (r == TableCount(table) ? 2 : size));
    std::vector<std::vector<u8>> blocks;
    if (r < TableCount(table)) {
      for (u32 field : handleFields) {
        const BlockHandle handle = Load32(record + field);
        for (u32 i = 0; i < 4; ++i) bytes[field + i] = 0;
        std::vector<u8> block;
        if (IsLiveBlock(kTestHeap, handle)) {
          block.assign(ArenaPtr(BlockAddress(handle)),
                       ArenaPtr(BlockAddress(handle)) + BlockSize(handle));
        }
        blocks.push_back(block);
      }
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    for (const auto& b : blocks) {
      put16(static_cast<u16>(b.size()));
      out.insert(out.end(), b.begin(), b.end());
    }
  }
  return out;
}

// The live blocks of the heap and their bytes: a failed store that leaks a block shows here.
inline std::pair<u32, u32> LiveBlocks() {
  u32 blocks = 0;
  u32 bytes = 0;
  for (u32 slot = HeapTableBottom(kTestHeap); slot + kBlockHandleSize <= HeapAreaEnd(kTestHeap);
       slot += kBlockHandleSize) {
    if (!IsLiveBlock(kTestHeap, slot)) continue;
    ++blocks;
    bytes += BlockSize(slot);
  }
  return {blocks, bytes};
}

// Runs `op` on a heap filled so that only `slack` bytes stay free, for slack 0, 2, 4 ...
// until it succeeds. Every failure must leave `content` exactly as it was; the operation
// must fail at least once and succeed in the end. `op` may be run many times, so it must
// only succeed once it can (a store on a number that does not exist yet).
inline void ExpectFailuresAtTheEdgeChangeNothing(const std::function<bool()>& op,
                                                 const std::function<std::vector<u8>()>& content,
                                                 const char* what) {
  u32 failures = 0;
  for (u32 slack = 0; slack <= 4096; slack += 2) {
    while (CompactHeapOnce(kTestHeap)) {
    }
    const std::vector<u8> before = content();
    const std::pair<u32, u32> live = LiveBlocks();
    // The filler may need a new handle slot of its own, which the free room also pays.
    const u32 room = HeapFreeRoom(kTestHeap);
    BlockHandle filler = room > slack ? HeapTryAlloc(kTestHeap, room - slack) : 0;
    if (filler == 0 && room > slack + kBlockHandleSize) {
      filler = HeapTryAlloc(kTestHeap, room - slack - kBlockHandleSize);
    }
    const bool ok = op();
    HeapFree(kTestHeap, filler);
    while (CompactHeapOnce(kTestHeap)) {
    }
    if (ok) {
      EXPECT_GT(failures, 0u) << what << ": the heap was never full";
      return;
    }
    ++failures;
    ASSERT_EQ(content(), before) << what << " at " << slack << " bytes free";
    ASSERT_EQ(LiveBlocks(), live) << what << " leaked a block at " << slack << " bytes free";
  }
  ADD_FAILURE() << what << ": never succeeded";
}

}  // namespace zn::test
