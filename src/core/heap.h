// The handle heap: the allocator of the show memory.
//
// Every object whose size varies lives in one movable block of the heap area. Blocks are
// packed from the area start upwards; the table of 8-byte BlockHandles grows downwards from
// the area end, and the free room is the gap between the two. A block that grows pushes
// every later block up; a freed block becomes a hole that compaction closes later. Slots of
// the handle table never move, so code keeps a handle (the slot's arena offset) and reads
// the block address from it again after every heap call.
//
// The heap lives inside the show memory and is saved with it, so its control words and the
// handle table are a stored format:
//
//   HeapControl (32 bytes, at the heap's arena offset)
//     +0  u32 area start
//     +4  u32 area end
//     +8  u32 data top: first byte after the last block
//     +12 u32 handle-table bottom: lowest slot in use by the table
//     +16 u32 free-slot hint: a slot at or above every free slot, 0 when there is none
//     +20 u32 hole hint: a slot at or above every hole, 0 when there is none
//     +24 u16 free slots
//     +26 u16 holes
//     +28 u32 out-of-memory routine word: always 0 (routines never live in the arena)
//
//   BlockHandle (8 bytes, one slot of the table)
//     +0  u32 block address (arena offset); 0 = free slot; bit 0 set = hole
//     +4  u32 block size in bytes, always even
//
// The data area from the area start to the data top is exactly the concatenation of the live
// blocks and the holes. Every byte of the free room is zero and new blocks are zero-filled,
// so two snapshots of the same show are byte-identical whatever history led to them.
//
// Every operation that changes the heap first posts the memory event 0x0c0d; the dispatcher
// answers each with one CompactHeapOnce, so holes are closed while the console is idle.
#pragma once

#include "core/arena.h"

namespace zn {

// HeapControl word offsets, relative to the heap's arena offset.
inline constexpr u32 kHeapAreaStartWord = 0;
inline constexpr u32 kHeapAreaEndWord = 4;
inline constexpr u32 kHeapDataTopWord = 8;
inline constexpr u32 kHeapTableBottomWord = 12;
inline constexpr u32 kHeapFreeSlotHintWord = 16;
inline constexpr u32 kHeapHoleHintWord = 20;
inline constexpr u32 kHeapFreeSlotsWord = 24;  // u16
inline constexpr u32 kHeapHolesWord = 26;      // u16
inline constexpr u32 kHeapRoutineWord = 28;
inline constexpr u32 kHeapControlBytes = 32;

// BlockHandle field offsets.
inline constexpr u32 kBlockAddressWord = 0;
inline constexpr u32 kBlockSizeWord = 4;
inline constexpr u32 kBlockHandleSize = 8;

// The free-slot and hole counts are u16 words and can never exceed the number of slots, so
// the table holds at most this many; a block that would need one more slot fails as out of
// memory.
inline constexpr u32 kMaxHeapSlots = 0xFFFF;

// Arena offset of a BlockHandle slot; 0 = none.
using BlockHandle = u32;

using HeapOutOfMemoryRoutine = void (*)();

// Counts the minutes since the last autosave; reset when the show first becomes modified.
// The dispatcher's autosave countdown owns it.
extern u32 g_AutosaveCounter;

// Program-start state of the heap's globals: the autosave counter at 0 and no
// out-of-memory routine until a heap is attached. The heap itself lives in the arena.
void ResetHeapState();

// Sets up the heap whose HeapControl sits at `heap` over [areaStart, areaEnd) and stores
// the out-of-memory routine (or none). With reset the heap is emptied and its area cleared.
// Without reset the heap read from a snapshot is kept, but only after its control words and
// handle table have been checked (area as given, data top and table inside it, every block
// inside the data area and the blocks and holes tiling it exactly, counts and hints
// matching the table); false means the heap is damaged and the caller starts fresh.
// When holes remain, the memory event is posted so that compaction resumes.
bool AttachHeap(u32 heap, HeapOutOfMemoryRoutine routine, bool reset, u32 areaStart, u32 areaEnd);

// Marks the show as changed since it was last saved; the first change restarts the
// autosave count.
void MarkShowModified();

// A new zero-filled block of `size` bytes (odd sizes and 0 are rounded up to the next even
// size, at least 2). None when memory is exhausted: then the out-of-memory routine has been
// called once and the heap is exactly as before.
BlockHandle HeapAlloc(u32 heap, u32 size);
// Grows (new tail zero-filled) or shrinks a block. False when memory is exhausted, with the
// routine called once and the heap exactly as before.
bool HeapResize(u32 heap, BlockHandle handle, u32 newSize);
// As HeapAlloc and HeapResize without calling the out-of-memory routine: for callers that
// retry with smaller sizes and report the failure once themselves.
BlockHandle HeapTryAlloc(u32 heap, u32 size);
bool HeapTryResize(u32 heap, BlockHandle handle, u32 newSize);
// Calls the out-of-memory routine, if one is set.
void ReportHeapFull();

// Frees a block (none is ignored and posts nothing). The bytes stay as a hole until
// compaction.
void HeapFree(u32 heap, BlockHandle handle);
// Closes one hole; false when there was none. Posts nothing and leaves the show-modified
// flag alone: closing holes does not change the show.
bool CompactHeapOnce(u32 heap);
bool HeapHasHoles(u32 heap);
// True when at least `bytes` of free room exist, compacting as far as needed. Fails
// silently and then leaves the heap untouched.
bool HeapReserve(u32 heap, u32 bytes);
// Free room in percent of the area, rounded down.
u32 HeapFreePercent(u32 heap);

// Reads of the control words and handles.
u32 HeapAreaStart(u32 heap);
u32 HeapAreaEnd(u32 heap);
u32 HeapDataTop(u32 heap);
u32 HeapTableBottom(u32 heap);
u32 HeapFreeRoom(u32 heap);
u16 HeapFreeSlotCount(u32 heap);
u16 HeapHoleCount(u32 heap);
// True when `handle` is a slot of the table that holds a live block.
bool IsLiveBlock(u32 heap, BlockHandle handle);
inline u32 BlockAddress(BlockHandle handle) { return Load32(handle + kBlockAddressWord); }
inline u32 BlockSize(BlockHandle handle) { return Load32(handle + kBlockSizeWord); }

}  // namespace zn
