#include "core/heap.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/events.h"
#include "core/show_memory.h"

namespace zn {

u32 g_AutosaveCounter = 0;

namespace {

// Routines never live in the arena (its bytes are saved and restored), so the routine of
// the show memory's heap is kept here.
HeapOutOfMemoryRoutine g_OutOfMemory = nullptr;

u32 AreaStart(u32 heap) { return Load32(heap + kHeapAreaStartWord); }
u32 AreaEnd(u32 heap) { return Load32(heap + kHeapAreaEndWord); }
u32 DataTop(u32 heap) { return Load32(heap + kHeapDataTopWord); }
u32 Bottom(u32 heap) { return Load32(heap + kHeapTableBottomWord); }
u32 FreeHint(u32 heap) { return Load32(heap + kHeapFreeSlotHintWord); }
u32 HoleHint(u32 heap) { return Load32(heap + kHeapHoleHintWord); }
u16 FreeSlots(u32 heap) { return Load16(heap + kHeapFreeSlotsWord); }
u16 Holes(u32 heap) { return Load16(heap + kHeapHolesWord); }

void SetDataTop(u32 heap, u32 v) { Store32(heap + kHeapDataTopWord, v); }
void SetBottom(u32 heap, u32 v) { Store32(heap + kHeapTableBottomWord, v); }
void SetFreeHint(u32 heap, u32 v) { Store32(heap + kHeapFreeSlotHintWord, v); }
void SetHoleHint(u32 heap, u32 v) { Store32(heap + kHeapHoleHintWord, v); }
void SetFreeSlots(u32 heap, u32 v) { Store16(heap + kHeapFreeSlotsWord, static_cast<u16>(v)); }
void SetHoles(u32 heap, u32 v) { Store16(heap + kHeapHolesWord, static_cast<u16>(v)); }

u32 FreeRoom(u32 heap) { return Bottom(heap) - DataTop(heap); }

bool IsSlot(u32 heap, u32 slot) {
  const u32 end = AreaEnd(heap);
  return slot >= Bottom(heap) && slot < end && (end - slot) % kBlockHandleSize == 0;
}

void ClearSlot(u32 slot) {
  Store32(slot + kBlockAddressWord, 0);
  Store32(slot + kBlockSizeWord, 0);
}

void PostMemoryEvent() { PostEventSet(MemoryQueue, kMemoryEvent, 0); }

// Block sizes stay even so that bit 0 of an address is free for the hole mark, and never 0
// so that no two blocks share an address (the address shifts rely on that).
u32 EvenSize(u32 size) { return size < 2 ? 2 : size + (size & 1); }

// The first slot at or below `from` whose address satisfies `pred`, searching down to the
// table bottom; 0 when there is none. A hint that is not a slot starts at the table top.
template <typename Pred>
u32 FindSlotDown(u32 heap, u32 from, Pred pred) {
  const u32 bottom = Bottom(heap);
  if (!IsSlot(heap, from)) from = AreaEnd(heap) - kBlockHandleSize;
  for (u32 slot = from; slot >= bottom && slot < AreaEnd(heap); slot -= kBlockHandleSize) {
    if (pred(Load32(slot + kBlockAddressWord))) return slot;
    if (slot < bottom + kBlockHandleSize) break;
  }
  return 0;
}

// Adds `delta` (wrapping, so a subtraction too) to every block and hole address at or above
// `from`; free slots (address 0) stay free. Even deltas keep the hole marks.
void ShiftAddresses(u32 heap, u32 from, u32 delta) {
  const u32 end = AreaEnd(heap);
  for (u32 slot = Bottom(heap); slot < end; slot += kBlockHandleSize) {
    const u32 address = Load32(slot + kBlockAddressWord);
    if (address != 0 && address >= from) Store32(slot + kBlockAddressWord, address + delta);
  }
}

// What closing every hole would leave: the free room, including the slots at the bottom of
// the table that become free and are dropped when the last hole closes, and the free slots
// that remain in the table.
struct CompactedRoom {
  u64 room;
  u32 spareSlots;
  u32 slots;
};

u32 SlotCount(u32 heap) { return (AreaEnd(heap) - Bottom(heap)) / kBlockHandleSize; }

CompactedRoom RoomAfterCompaction(u32 heap) {
  const u32 end = AreaEnd(heap);
  const u32 bottom = Bottom(heap);
  CompactedRoom result{FreeRoom(heap), FreeSlots(heap), SlotCount(heap)};
  if (Holes(heap) == 0) return result;
  for (u32 slot = bottom; slot < end; slot += kBlockHandleSize) {
    const u32 address = Load32(slot + kBlockAddressWord);
    if (address & 1) result.room += Load32(slot + kBlockSizeWord);
  }
  u32 dropped = 0;
  for (u32 slot = bottom; slot < end; slot += kBlockHandleSize) {
    const u32 address = Load32(slot + kBlockAddressWord);
    if (address != 0 && !(address & 1)) break;
    ++dropped;
  }
  result.room += u64{dropped} * kBlockHandleSize;
  const u32 spare = FreeSlots(heap) + Holes(heap);
  result.spareSlots = spare > dropped ? spare - dropped : 0;
  result.slots -= dropped;
  return result;
}

// Whether a block of `size` bytes fits, with a new slot when no free slot is left.
bool Fits(u64 room, u32 spareSlots, u32 slots, u32 size) {
  if (spareSlots != 0) return room >= size;
  return slots < kMaxHeapSlots && room >= u64{size} + kBlockHandleSize;
}

// Compacts until a new block fits. The request is checked against the state after closing
// every hole first, so one that cannot be met fails before anything moves. The slot need is
// recomputed after every step, since dropping free slots from the table bottom can use up
// the free slot that the first estimate counted on.
bool MakeRoomForBlock(u32 heap, u32 size) {
  auto fits = [&] { return Fits(FreeRoom(heap), FreeSlots(heap), SlotCount(heap), size); };
  if (fits()) return true;
  const CompactedRoom best = RoomAfterCompaction(heap);
  if (!Fits(best.room, best.spareSlots, best.slots, size)) return false;
  while (!fits()) {
    if (!CompactHeapOnce(heap)) return false;  // unreachable on a consistent heap
  }
  return true;
}

bool MakeRoom(u32 heap, u32 bytes) {
  if (FreeRoom(heap) >= bytes) return true;
  if (RoomAfterCompaction(heap).room < bytes) return false;
  while (FreeRoom(heap) < bytes) {
    if (!CompactHeapOnce(heap)) return false;  // unreachable on a consistent heap
  }
  return true;
}

// The slot for a new block: the highest free slot, else a new one below the table.
u32 TakeSlot(u32 heap) {
  u16 free = FreeSlots(heap);
  if (free == 0) {
    const u32 slot = Bottom(heap) - kBlockHandleSize;
    SetBottom(heap, slot);
    return slot;
  }
  const u32 slot = FindSlotDown(heap, FreeHint(heap), [](u32 a) { return a == 0; });
  if (slot == 0) return 0;
  --free;
  SetFreeSlots(heap, free);
  SetFreeHint(heap, free == 0 ? 0 : slot);
  return slot;
}

BlockHandle Alloc(u32 heap, u32 size, bool report) {
  PostMemoryEvent();
  u32 slot = 0;
  if (size <= AreaEnd(heap) - AreaStart(heap)) {
    size = EvenSize(size);
    if (MakeRoomForBlock(heap, size)) slot = TakeSlot(heap);
  }
  if (slot == 0) {
    if (report) ReportHeapFull();
    return 0;
  }
  const u32 top = DataTop(heap);
  Store32(slot + kBlockAddressWord, top);
  Store32(slot + kBlockSizeWord, size);
  std::memset(ArenaPtr(top), 0, size);  // the free room should be zero already; be sure
  SetDataTop(heap, top + size);
  MarkShowModified();
  return slot;
}

bool Resize(u32 heap, BlockHandle handle, u32 newSize, bool report) {
  if (!IsLiveBlock(heap, handle)) return false;
  PostMemoryEvent();
  const u32 oldSize = BlockSize(handle);
  if (newSize > AreaEnd(heap) - AreaStart(heap)) {
    if (report) ReportHeapFull();
    return false;
  }
  newSize = EvenSize(newSize);
  if (newSize > oldSize) {
    const u32 d = newSize - oldSize;
    if (!MakeRoom(heap, d)) {
      if (report) ReportHeapFull();
      return false;
    }
    // Compaction may have moved this block too; read its address only now.
    const u32 end = BlockAddress(handle) + oldSize;
    const u32 top = DataTop(heap);
    ShiftAddresses(heap, end, d);
    std::memmove(ArenaPtr(end + d), ArenaPtr(end), top - end);
    std::memset(ArenaPtr(end), 0, d);
    SetDataTop(heap, top + d);
  } else if (newSize < oldSize) {
    const u32 d = oldSize - newSize;
    const u32 newEnd = BlockAddress(handle) + newSize;
    const u32 top = DataTop(heap);
    ShiftAddresses(heap, newEnd, 0u - d);
    std::memmove(ArenaPtr(newEnd), ArenaPtr(newEnd + d), top - (newEnd + d));
    std::memset(ArenaPtr(top - d), 0, d);
    SetDataTop(heap, top - d);
  }
  Store32(handle + kBlockSizeWord, newSize);
  MarkShowModified();
  return true;
}

// Checks a heap read from a snapshot before anything walks or moves it: the control words
// must describe the given area, and the blocks and holes of the table must tile the data
// area exactly, so that no later move or shift can reach outside it.
bool HeapIsConsistent(u32 heap, u32 areaStart, u32 areaEnd) {
  const u32 top = DataTop(heap);
  const u32 bottom = Bottom(heap);
  if (AreaStart(heap) != areaStart || AreaEnd(heap) != areaEnd) return false;
  if (top < areaStart || top > bottom || bottom > areaEnd) return false;
  if ((top - areaStart) % 2 != 0 || (areaEnd - bottom) % kBlockHandleSize != 0 ||
      SlotCount(heap) > kMaxHeapSlots)
    return false;
  const u32 freeHint = FreeHint(heap);
  const u32 holeHint = HoleHint(heap);
  if ((freeHint != 0 && !IsSlot(heap, freeHint)) || (holeHint != 0 && !IsSlot(heap, holeHint)))
    return false;

  std::vector<std::pair<u32, u32>> blocks;
  u32 free = 0;
  u32 holes = 0;
  for (u32 slot = bottom; slot < areaEnd; slot += kBlockHandleSize) {
    u32 address = Load32(slot + kBlockAddressWord);
    const u32 size = Load32(slot + kBlockSizeWord);
    if (address == 0) {
      if (freeHint == 0 || slot > freeHint) return false;
      ++free;
      continue;
    }
    if (address & 1) {
      if (holeHint == 0 || slot > holeHint) return false;
      ++holes;
      address &= ~1u;
    }
    if (size < 2 || size % 2 != 0 || address < areaStart || address > top || size > top - address)
      return false;
    blocks.emplace_back(address, size);
  }
  if (free != FreeSlots(heap) || holes != Holes(heap)) return false;

  std::sort(blocks.begin(), blocks.end());
  u32 expected = areaStart;
  for (const auto& [address, size] : blocks) {
    if (address != expected) return false;
    expected += size;
  }
  return expected == top;
}

}  // namespace

bool AttachHeap(u32 heap, HeapOutOfMemoryRoutine routine, bool reset, u32 areaStart, u32 areaEnd) {
  const bool controlOutside = heap + kHeapControlBytes <= areaStart || heap >= areaEnd;
  if (areaStart % 2 != 0 || areaStart >= areaEnd || areaEnd > kArenaSize ||
      heap > kArenaSize - kHeapControlBytes || !controlOutside)
    return false;
  g_OutOfMemory = routine;
  if (!reset) {
    if (!HeapIsConsistent(heap, areaStart, areaEnd)) return false;
    Store32(heap + kHeapRoutineWord, 0);
    if (Holes(heap) != 0) PostMemoryEvent();
    return true;
  }
  Store32(heap + kHeapAreaStartWord, areaStart);
  Store32(heap + kHeapAreaEndWord, areaEnd);
  SetDataTop(heap, areaStart);
  SetBottom(heap, areaEnd);
  SetFreeHint(heap, 0);
  SetHoleHint(heap, 0);
  SetFreeSlots(heap, 0);
  SetHoles(heap, 0);
  Store32(heap + kHeapRoutineWord, 0);
  // Whatever an earlier show left in the area would otherwise reach the next snapshot.
  std::memset(ArenaPtr(areaStart), 0, areaEnd - areaStart);
  return true;
}

void ResetHeapState() {
  g_AutosaveCounter = 0;
  g_OutOfMemory = nullptr;
}

void MarkShowModified() {
  if (Load8(kShowModifiedOffset) == 0) g_AutosaveCounter = 0;
  Store8(kShowModifiedOffset, 1);
}

void ReportHeapFull() {
  if (g_OutOfMemory != nullptr) g_OutOfMemory();
}

BlockHandle HeapAlloc(u32 heap, u32 size) { return Alloc(heap, size, true); }
BlockHandle HeapTryAlloc(u32 heap, u32 size) { return Alloc(heap, size, false); }
bool HeapResize(u32 heap, BlockHandle handle, u32 newSize) {
  return Resize(heap, handle, newSize, true);
}
bool HeapTryResize(u32 heap, BlockHandle handle, u32 newSize) {
  return Resize(heap, handle, newSize, false);
}

void HeapFree(u32 heap, BlockHandle handle) {
  if (handle == 0 || !IsLiveBlock(heap, handle)) return;
  PostMemoryEvent();
  const u32 address = BlockAddress(handle);
  const u32 size = BlockSize(handle);
  // Blocks allocated one after the other get adjacent slots, so a run of them freed in
  // allocation order folds into one hole instead of one per block.
  const u32 upper = handle + kBlockHandleSize;
  if (upper < AreaEnd(heap)) {
    const u32 upperAddress = Load32(upper + kBlockAddressWord);
    const u32 upperSize = Load32(upper + kBlockSizeWord);
    if ((upperAddress & 1) && (upperAddress & ~1u) + upperSize == address) {
      Store32(handle + kBlockAddressWord, upperAddress);
      Store32(handle + kBlockSizeWord, upperSize + size);
      ClearSlot(upper);
      SetFreeSlots(heap, FreeSlots(heap) + 1u);
      if (FreeHint(heap) < upper) SetFreeHint(heap, upper);
      MarkShowModified();
      return;
    }
  }
  Store32(handle + kBlockAddressWord, address | 1);
  SetHoles(heap, Holes(heap) + 1u);
  if (HoleHint(heap) < handle) SetHoleHint(heap, handle);
  MarkShowModified();
}

bool CompactHeapOnce(u32 heap) {
  u16 holes = Holes(heap);
  if (holes == 0) return false;
  const u32 slot = FindSlotDown(heap, HoleHint(heap), [](u32 a) { return (a & 1) != 0; });
  if (slot == 0) return false;  // the count disagrees with the table; never on a checked heap
  const u32 holeStart = Load32(slot + kBlockAddressWord) & ~1u;
  const u32 size = Load32(slot + kBlockSizeWord);

  --holes;
  SetHoles(heap, holes);
  SetHoleHint(heap, holes == 0 ? 0 : slot);
  ClearSlot(slot);
  u16 free = static_cast<u16>(FreeSlots(heap) + 1u);
  if (FreeHint(heap) < slot) SetFreeHint(heap, slot);
  if (holes == 0) {
    const u32 end = AreaEnd(heap);
    u32 bottom = Bottom(heap);
    while (bottom < end && free > 0 && Load32(bottom + kBlockAddressWord) == 0) {
      ClearSlot(bottom);
      --free;
      bottom += kBlockHandleSize;
    }
    SetBottom(heap, bottom);
    if (free == 0) SetFreeHint(heap, 0);
  }
  SetFreeSlots(heap, free);

  const u32 top = DataTop(heap);
  ShiftAddresses(heap, holeStart, 0u - size);
  std::memmove(ArenaPtr(holeStart), ArenaPtr(holeStart + size), top - (holeStart + size));
  std::memset(ArenaPtr(top - size), 0, size);
  SetDataTop(heap, top - size);
  return true;
}

bool HeapHasHoles(u32 heap) { return Holes(heap) != 0; }

bool HeapReserve(u32 heap, u32 bytes) {
  PostMemoryEvent();
  return MakeRoom(heap, bytes);
}

u32 HeapFreePercent(u32 heap) {
  const u32 area = AreaEnd(heap) - AreaStart(heap);
  if (area == 0) return 0;
  return static_cast<u32>(u64{FreeRoom(heap)} * 100 / area);
}

u32 HeapAreaStart(u32 heap) { return AreaStart(heap); }
u32 HeapAreaEnd(u32 heap) { return AreaEnd(heap); }
u32 HeapDataTop(u32 heap) { return DataTop(heap); }
u32 HeapTableBottom(u32 heap) { return Bottom(heap); }
u32 HeapFreeRoom(u32 heap) { return FreeRoom(heap); }
u16 HeapFreeSlotCount(u32 heap) { return FreeSlots(heap); }
u16 HeapHoleCount(u32 heap) { return Holes(heap); }

bool IsLiveBlock(u32 heap, BlockHandle handle) {
  if (!IsSlot(heap, handle)) return false;
  const u32 address = BlockAddress(handle);
  return address != 0 && (address & 1) == 0;
}

}  // namespace zn
