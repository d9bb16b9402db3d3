#include "core/object_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/show_memory.h"

namespace zn {

namespace {

// Object tables live in the show memory's heap.
constexpr u32 kHeap = kHeapControlOffset;

u32 BlockBytes(u32 records, u32 recordSize) { return records * recordSize + 2; }

// Index of the first record whose key is >= key (orEqual) or > key (!orEqual); count when
// there is none. The end mark takes no part: 0xFFFF is never a record's key.
u32 Bound(u32 table, u16 key, bool orEqual) {
  const u32 block = TableBlock(table);
  const u32 size = TableRecordSize(table);
  u32 low = 0;
  u32 high = TableCount(table);
  while (low < high) {
    const u32 middle = low + (high - low) / 2;
    const u16 k = Load16(block + middle * size);
    if (orEqual ? k < key : k <= key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

bool CreateObjectTable(u32 table, u16 recordSize) {
  assert(recordSize >= 2 && recordSize % 2 == 0);
  const BlockHandle handle = HeapAlloc(kHeap, 2);
  if (handle == 0) return false;
  Store16(BlockAddress(handle), kEndMarkKey);
  Store32(table + kTableHandleWord, handle);
  Store16(table + kTableRecordSizeWord, recordSize);
  Store16(table + kTableCountWord, 0);
  Store16(table + kTableCurrentWord, 0);
  return true;
}

bool ReserveTableRecords(u32 table, u16 n) {
  const u16 count = TableCount(table);
  return HeapResize(kHeap, TableHandle(table),
                    BlockBytes(n > count ? n : count, TableRecordSize(table)));
}

u32 InsertRecord(u32 table, u16 key) {
  if (key == 0 || key == kEndMarkKey) return 0;
  const BlockHandle handle = TableHandle(table);
  const u32 size = TableRecordSize(table);
  const u32 count = TableCount(table);
  if (count == 0xFFFF) {
    ReportHeapFull();
    return 0;
  }
  if (BlockSize(handle) < BlockBytes(count + 1, size)) {
    // Grow by five records so that a run of new objects does not resize every time, but
    // settle for fewer when memory is short. The attempts are quiet: one failed insert
    // reports once.
    bool grown = false;
    for (u32 extra = 5; extra >= 1 && !grown; --extra) {
      grown = HeapTryResize(kHeap, handle, BlockBytes(count + extra, size));
    }
    if (!grown) {
      ReportHeapFull();
      return 0;
    }
  }
  const u32 block = BlockAddress(handle);
  const bool append = count == 0 || key > Load16(block + (count - 1) * size);
  const u32 index = append ? count : Bound(table, key, true);
  const u32 record = block + index * size;
  std::memmove(ArenaPtr(record + size), ArenaPtr(record), (count - index) * size + 2);
  std::memset(ArenaPtr(record), 0, size);
  Store16(record, key);
  Store16(table + kTableCountWord, static_cast<u16>(count + 1));
  SetTableCurrent(table, key);
  // A record can go into room left by an earlier growth without any heap call, and it
  // still changes the show.
  MarkShowModified();
  return record;
}

void DeleteRecordRange(u32 table, u16 first, u16 last) {
  const BlockHandle handle = TableHandle(table);
  const u32 size = TableRecordSize(table);
  if (first == 0) {
    HeapResize(kHeap, handle, 2);
    Store16(BlockAddress(handle), kEndMarkKey);
    Store16(table + kTableCountWord, 0);
    SetTableCurrent(table, 0);
    return;
  }
  const u32 count = TableCount(table);
  const u32 from = Bound(table, first, true);
  const u32 to = Bound(table, last, true);
  const u32 block = TableBlock(table);
  const bool found = from < count && Load16(block + from * size) == first && to < count &&
                     Load16(block + to * size) == last && from <= to;
  if (found) {
    std::memmove(ArenaPtr(block + from * size), ArenaPtr(block + (to + 1) * size),
                 (count - to - 1) * size + 2);
    const u32 remaining = count - (to - from + 1);
    Store16(table + kTableCountWord, static_cast<u16>(remaining));
    HeapResize(kHeap, handle, BlockBytes(remaining, size));  // a shrink never fails
  }
  // The next free number then starts at the deleted place.
  if (TableCurrent(table) >= first) SetTableCurrent(table, static_cast<u16>(first - 1));
}

u32 FindRecord(u32 table, FindMode mode, u16 key) {
  const u32 count = TableCount(table);
  u32 index = 0;
  switch (mode) {
    case kFindFirst:
      index = 0;
      break;
    case kFindLast:
      index = count == 0 ? 0 : count - 1;
      break;
    case kFindExact:
      index = Bound(table, key, true);
      if (index == count || RecordKey(RecordAt(table, index)) != key) return 0;
      break;
    case kFindAtOrAbove:
      index = Bound(table, key, true);
      break;
    case kFindAtOrLast:
      index = Bound(table, key, true);
      if (index == count && count != 0) index = count - 1;
      break;
    case kFindAboveWrap:
      index = Bound(table, key, false);
      if (index == count) index = 0;
      break;
    default:
      return 0;
  }
  return RecordAt(table, index);
}

bool ObjectTableValid(u32 table, u16 recordSize) {
  if (recordSize < 2 || recordSize % 2 != 0 || TableRecordSize(table) != recordSize) return false;
  const BlockHandle handle = TableHandle(table);
  if (!IsLiveBlock(kHeap, handle)) return false;
  const u32 count = TableCount(table);
  const u32 block = BlockAddress(handle);
  if (BlockSize(handle) < BlockBytes(count, recordSize)) return false;
  u16 previous = 0;
  for (u32 i = 0; i < count; ++i) {
    const u16 key = Load16(block + i * recordSize);
    if (key == 0 || key == kEndMarkKey || key < previous) return false;
    previous = key;
  }
  return Load16(block + count * recordSize) == kEndMarkKey;
}

void SwapRecordBytes(u32 a, u32 b, u32 from, u32 size) {
  std::swap_ranges(ArenaPtr(a + from), ArenaPtr(a + from) + size, ArenaPtr(b + from));
}

}  // namespace zn
