// Level lists, level cells and level images: the packed and the expanded form of levels.
//
// Stored objects keep their levels packed in heap blocks; working code expands them into a
// LevelImage with one cell for every channel and fixture attribute.
//
// Cell index: channels 0..N-1 (N = the channel count), then the attribute a of fixture f at
// N + f x 64 + a. Attribute lists index from the first attribute cell (f x 64 + a); the
// per-type palettes use type slot x 64 + a.
//
// LevelCell (4 bytes): +0 u16 value; +2 u16 flags
//   bits 0-7 set (expansion writes 1), bits 8-11 part 0-9, bit 12 scaled by
//   ScaleCellLevels, bit 14 a DIM palette reference, bit 15 the value is a PaletteId.
//
// LevelImage (173,848 bytes):
//   +0       34,768 LevelCells
//   +139,072 shape touch map, one byte per cell
//   +173,840 u32 the image's shape list, 0 for none: either the BlockHandle of a stored
//            list (a handle, so that it stays valid across heap calls) or, with bit 31
//            set, the arena offset of a shape buffer of the pool that holds a copy
//   +173,844 u16 part the shapes belong to; +173,846 u16 that part's part word
//
// Ranged LevelList (channel lists), sorted, ended by the word 0xFFFF:
//   single entry {u16 index (bits 0-13 cell, bit 15 value is a PaletteId), u16 value}
//   run          {u16 first | 0x4000, u16 last, u16 level}
// Plain LevelList (attribute lists): {u16 index (bits 0-14, bit 15 PaletteId), u16 value},
//   sorted, ended by 0xFFFF. 0x7FFF is a real index (fixture 512, attribute 63).
//
// A list read from a show is untrusted: every walk here is bounded by the list's block
// size as well as by its end mark, and every written cell by the count the caller gives.
//
// FadeList: 8-byte entries {u16 cell, u16 target, u16 start, u16 current} in two sublists
// (fading entries, then jumping entries), each ended by an entry whose cell is 0xFFFF.
// Intensity list: {u16 cell, u16 level} pairs ended by 0xFFFF, then channel entries in the
// ranged form ended by 0xFFFF.
#pragma once

#include <array>
#include <type_traits>

#include "core/arena.h"
#include "core/heap.h"
#include "core/record_numbers.h"
#include "core/show_memory.h"

namespace zn {

// Cells and images.
inline constexpr u32 kLevelCellSize = 4;
inline constexpr u32 kCellValueField = 0;
inline constexpr u32 kCellFlagsField = 2;
inline constexpr u16 kCellSetMask = 0x00FF;
inline constexpr u16 kCellPartMask = 0x0F00;
inline constexpr u16 kCellScaled = 0x1000;
inline constexpr u16 kCellDimPalette = 0x4000;
inline constexpr u16 kCellPaletteRef = 0x8000;
inline constexpr u16 kAllParts = 0x0F00;  // part filter that selects every cell

inline constexpr u32 kImageCellsField = 0;
inline constexpr u32 kImageTouchMapField = kLevelImageCells * kLevelCellSize;
inline constexpr u32 kImageShapeListField = kImageTouchMapField + kLevelImageCells;
inline constexpr u32 kImageShapePartField = kImageShapeListField + 4;
inline constexpr u32 kImagePartWordField = kImageShapePartField + 2;
static_assert(kImagePartWordField + 2 == kLevelImageBytes);

inline constexpr u32 CellAt(u32 cells, u32 index) { return cells + index * kLevelCellSize; }

// List words.
inline constexpr u16 kListEnd = 0xFFFF;
inline constexpr u16 kListPaletteBit = 0x8000;
inline constexpr u16 kListRunBit = 0x4000;
inline constexpr u16 kRangedIndexMask = 0x3FFF;
inline constexpr u16 kPlainIndexMask = 0x7FFF;

// PaletteId: family in bits 12-14 (7 DIM), number in bits 0-9; same family when bits
// 10-15 agree.
inline constexpr u16 kPaletteDimFamily = 0x7000;
inline constexpr bool SamePaletteFamily(u16 a, u16 b) { return (a & 0xFC00) == (b & 0xFC00); }

// FadeList entries.
inline constexpr u32 kFadeEntrySize = 8;
inline constexpr u32 kFadeCellField = 0;
inline constexpr u32 kFadeTargetField = 2;
inline constexpr u32 kFadeStartField = 4;
inline constexpr u32 kFadeCurrentField = 6;

// A mix cell: +0 u16 level, +2 u16 owner code.
inline constexpr u32 kMixCellSize = 4;

// The image's shape word: a stored block's handle, or a buffer tagged by bit 31.
inline constexpr u32 kShapeRefBufferTag = 0x8000'0000u;
inline constexpr bool ShapeRefIsBuffer(u32 ref) { return (ref & kShapeRefBufferTag) != 0; }
inline constexpr u32 ShapeRefOfBuffer(u32 buffer) { return buffer | kShapeRefBufferTag; }

// A list in the arena: its first byte and how many bytes its block holds. Walks never read
// at or past `offset + bytes`.
struct LevelListRef {
  u32 offset = 0;
  u32 bytes = 0;
};
// The live block of a handle as a list; an empty list for none or for a handle that is not
// a live block of the show's heap.
LevelListRef ListOfHandle(BlockHandle handle);

// ---------------------------------------------------------------------------------------
// Scratch images

// Takes a cleared image of the pool; 0 (with message 161 shown) when all are in use.
// Uncleared, it holds what its last user left: for a caller that clears the cells it reads.
u32 AcquireLevelImage(bool cleared = true);
// Gives an image back (0 is ignored).
void ReleaseLevelImage(u32 image);
u32 LevelImagesInUse();
void ResetLevelImagePool();

// Holds one pool image for a scope.
class ScratchLevelImage {
 public:
  explicit ScratchLevelImage(bool cleared = true) : image_(AcquireLevelImage(cleared)) {}
  ~ScratchLevelImage() { ReleaseLevelImage(image_); }
  ScratchLevelImage(const ScratchLevelImage&) = delete;
  ScratchLevelImage& operator=(const ScratchLevelImage&) = delete;
  explicit operator bool() const { return image_ != 0; }
  u32 offset() const { return image_; }
  u32 cells() const { return image_ + kImageCellsField; }

 private:
  u32 image_;
};

// Shape buffers: takes one of the pool, holding the empty list (the word 0); 0 (with
// message 162 shown) when all are in use. Release ignores 0 and offsets outside the pool.
u32 AcquireShapeBuffer();
void ReleaseShapeBuffer(u32 buffer);
u32 ShapeBuffersInUse();
// True for the first byte of a buffer of the pool.
bool IsShapeBuffer(u32 buffer);
void ResetShapeBufferPool();

// Holds one pool buffer for a scope.
class ScratchShapeBuffer {
 public:
  ScratchShapeBuffer() : buffer_(AcquireShapeBuffer()) {}
  ~ScratchShapeBuffer() { ReleaseShapeBuffer(buffer_); }
  ScratchShapeBuffer(const ScratchShapeBuffer&) = delete;
  ScratchShapeBuffer& operator=(const ScratchShapeBuffer&) = delete;
  explicit operator bool() const { return buffer_ != 0; }
  u32 offset() const { return buffer_; }

 private:
  u32 buffer_;
};

// The shape list an image's shape word names, bounded: a live stored block, or the whole
// of a pool buffer; an empty list for none, for a handle that is not live and for a
// buffer word that does not name a buffer of the pool.
LevelListRef ImageShapeList(u32 image);
// The same for a shape word itself (an image's, or one taken from it).
LevelListRef ShapeListOfRef(u32 ref);
// Shape tables outside the pool that an image may name as its buffer (the Editor's two
// tables, registered by the engine at start-up): index 0 or 1, its offset and its room.
inline constexpr u32 kImageShapeTableSlots = 2;
void RegisterImageShapeTable(u32 index, u32 offset, u32 bytes);

// Clears the cells, the touch map and the shape words of an image.
void ClearLevelImage(u32 image);

// ---------------------------------------------------------------------------------------
// Packing: sizes include the end mark and agree entry for entry with the packing.

u32 RangedListSize(u32 cells, u32 count, u16 partFilter);
u32 PlainListSize(u32 cells, u32 count, u16 partFilter);
// Write the list at `out` (room for the size above); return the bytes written.
u32 PackRangedLevels(u32 out, u32 cells, u32 count, u16 partFilter);
u32 PackPlainLevels(u32 out, u32 cells, u32 count, u16 partFilter);

// ---------------------------------------------------------------------------------------
// Expanding: entries at or beyond `count` end the expansion; runs are cut at count - 1.

void ExpandRangedLevels(u32 cells, u16 cellFlags, LevelListRef list, u32 count);
void ExpandPlainLevels(u32 cells, u16 cellFlags, LevelListRef list, u32 count);
void ExpandRangedHandle(u32 cells, u16 cellFlags, BlockHandle list, u32 count);
void ExpandPlainHandle(u32 cells, u16 cellFlags, BlockHandle list, u32 count);

// Visits each cell a list names below `count` (runs expanded and cut at count - 1) with
// its value and whether that value is a PaletteId: the walk of the expanders, for callers
// that act on each cell themselves.
using ListCellVisitor = void (*)(void* context, u32 cell, u16 value, bool palette);
void VisitListCells(LevelListRef list, bool ranged, u32 count, ListCellVisitor visit,
                    void* context);
template <class Visit>
void ForEachListCell(LevelListRef list, bool ranged, u32 count, Visit&& visit) {
  using V = std::remove_reference_t<Visit>;
  VisitListCells(
      list, ranged, count,
      [](void* c, u32 cell, u16 value, bool palette) { (*static_cast<V*>(c))(cell, value, palette); },
      &visit);
}

// ---------------------------------------------------------------------------------------
// Look-ups

struct LevelPair {
  u16 value = 0;
  u16 flags = 0;
  bool operator==(const LevelPair&) const = default;
};
// {value, 1} for a level, {PaletteId, 0xC001} for a palette reference, {0, 0} when absent.
LevelPair FindLevelInList(LevelListRef ranged, u32 channel);
// Entries 0-63: the fixture's attributes (flags 1, 0x8001 for a palette reference, 0xC001
// for a DIM one); entry 64's flags are those of the last entry found.
using FixtureLevels = std::array<LevelPair, 65>;
FixtureLevels GatherFixtureLevels(LevelListRef plain, u32 fixture);
// With `byType` the fixture part of the index is first replaced by its type slot.
bool ListHasAttribute(LevelListRef plain, u32 index, bool byType);
bool ListHasPaletteRef(LevelListRef plain, u32 index, bool byType);
u16 ListLevelAt(LevelListRef plain, u32 index, bool byType);
// A run or a single entry that is not a palette reference.
// Every channel index a ranged list names (a run's one by one, palette references too)
// that lies below `limit`; a run is cut at the limit.
void ForEachListedChannel(LevelListRef ranged, u32 limit, void (*visit)(u32 channel));
bool RangedListHasChannel(LevelListRef ranged, u32 channel);
u16 RangedListLevelAt(LevelListRef ranged, u32 channel);

// ---------------------------------------------------------------------------------------
// Playback helpers

void MixLevelListHtp(u16 owner, u32 mixCells, u8 scale, LevelListRef intensity);
void ScaleCellLevels(LevelListRef intensity, u32 cells, u8 scale);
u16 SnapLevelToStep(u32 cell, u16 value, u16 reference);
void SetFadeStartsFromCells(LevelListRef fades, u32 cells);
void SetFadeStartsFromValues(LevelListRef fades, u32 values);
void CrossfadeFadeList(u16 owner, u32 currentLevels, u8 fraction, LevelListRef fades,
                       u32 mixCells);
void StoreFadeListTags(LevelListRef fades, u32 cells);

// Deferred walks of the live mix (see CrossfadeFadeList). Every write of a playback's
// attribute lists calls NoteFadeListsChanged. Inside Begin/End, whatever reads or writes
// live mix cells other than CrossfadeFadeList first calls RunDeferredFadeWalks, or, for an
// intensity list that names the channels below `channelLimit` and its pairs' cells,
// RunDeferredFadeWalksBefore. A reader of owners alone may instead take each cell's owner
// from DeferredOwnerOf, the owner a queued walk will write there.
void NoteFadeListsChanged();
void BeginDeferredFadeWalks();
void EndDeferredFadeWalks();
void RunDeferredFadeWalks();
void RunDeferredFadeWalksBefore(LevelListRef intensity, u32 channelLimit);
bool DeferredOwnerOf(u32 cell, u16& owner);
// Tests: every walk runs as it comes.
void SetFadeWalkDeferralOff(bool off);
void ResetDeferredFadeWalks();

}  // namespace zn
