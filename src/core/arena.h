// The arena: one static, zero-initialised block holding the show memory and, after it,
// the memory-only work areas at fixed offsets.
//
// Every address stored in the arena is a u32 offset from the arena's start (0 meaning
// none), so the show memory can be saved and restored byte for byte without rebasing.
#pragma once

#include <cassert>

#include "platform/bytes.h"

namespace zn {

using ArenaOffset = u32;

inline constexpr u32 kShowMemorySize = 4'194'304;

// Memory-only work areas follow the show memory, each at a fixed offset and sized for its
// worst case; an owner adds its area at the end of this list. Their layouts are described
// by the owners' headers, which check these sizes against their records.
inline constexpr u32 kWorkAreaStart = kShowMemorySize;
// The output mix: one level image (34,768 four-byte cells, the shape touch map of one byte
// per cell, the shape list word and two part words).
inline constexpr u32 kMixBufferOffset = kWorkAreaStart;
inline constexpr u32 kMixBufferSize = 173'848;
// The shape generators of the last mix, right behind the mix: at most one per instance of
// the instance pool, 19,418 records of 54 bytes.
inline constexpr u32 kShapeGeneratorListOffset = kMixBufferOffset + kMixBufferSize;
inline constexpr u32 kShapeGeneratorListSize = 1'048'572;
// The mix after shapes and grand master: one u16 per cell.
inline constexpr u32 kOutputLevelsOffset = kShapeGeneratorListOffset + kShapeGeneratorListSize;
inline constexpr u32 kOutputLevelsSize = 69'536;
// The fixture control overrides: 512 fixtures x 128 u16 words.
inline constexpr u32 kControlOverridesOffset = kOutputLevelsOffset + kOutputLevelsSize;
inline constexpr u32 kControlOverridesSize = 131'072;
// The shape instance pool shared by every shape row: 19,418 records of 54 bytes.
inline constexpr u32 kShapeInstancePoolOffset = kControlOverridesOffset + kControlOverridesSize;
inline constexpr u32 kShapeInstancePoolSize = 1'048'572;
// The scratch level images that stores, merges and edits expand lists into: a small pool,
// one image per user at a time, so that nested users never share one (level_lists.h).
inline constexpr u32 kLevelImageBytes = 173'848;
inline constexpr u32 kLevelImagePoolCount = 6;
inline constexpr u32 kLevelImagePoolOffset = kShapeInstancePoolOffset + kShapeInstancePoolSize;
inline constexpr u32 kLevelImagePoolSize = kLevelImagePoolCount * kLevelImageBytes;
// The shape buffers that working images copy a stored shape list into, so that an image
// keeps its shapes when the stored list is freed: a small pool beside the images, one
// buffer per user at a time. A buffer holds the largest shape list of 30 layers (121,382
// bytes); its slot is rounded up to keep the next one 4-byte aligned.
inline constexpr u32 kShapeBufferBytes = 121'382;
inline constexpr u32 kShapeBufferSlot = (kShapeBufferBytes + 3) & ~3u;
inline constexpr u32 kShapeBufferPoolCount = 6;
inline constexpr u32 kShapeBufferPoolOffset = kLevelImagePoolOffset + kLevelImagePoolSize;
inline constexpr u32 kShapeBufferPoolSize = kShapeBufferPoolCount * kShapeBufferSlot;
// The Editor: its live and Blind buffers, the timed-fade table, the last selection, the
// Blind shape map and the record work image, each sized for 2,000 channels and 512
// fixtures of 64 attributes (engine/editor_buffer.h lays them out and checks this size).
inline constexpr u32 kEditorAreaOffset = kShapeBufferPoolOffset + kShapeBufferPoolSize;
inline constexpr u32 kEditorAreaSize = 2'935'152;
// The playbacks' contents areas: 100 intensity and 100 attribute areas (two sides of each
// master and of each crossfader), then the effect masters' touch maps and step crossfade buffers
// (engine/masters_contents.h lays them out and checks this size).
inline constexpr u32 kPlaybackContentsOffset = kEditorAreaOffset + kEditorAreaSize;
inline constexpr u32 kPlaybackContentsSize = 27'553'248;
// The Editor's shape table kept while CALL REC records what is on stage as a cue
// (engine/editor_buffer.h checks that the table fits).
inline constexpr u32 kEditorShapeSaveOffset = kPlaybackContentsOffset + kPlaybackContentsSize;
inline constexpr u32 kEditorShapeSaveSize = 200'000;
inline constexpr u32 kWorkAreaEnd = kEditorShapeSaveOffset + kEditorShapeSaveSize;

inline constexpr u32 kWorkAreaSize = kWorkAreaEnd - kWorkAreaStart;
inline constexpr u32 kArenaSize = kWorkAreaStart + kWorkAreaSize;
// Words in the work areas stay 4-byte aligned, as they are in the show memory's records.
static_assert(kShapeGeneratorListOffset % 4 == 0 && kOutputLevelsOffset % 4 == 0 &&
              kControlOverridesOffset % 4 == 0 && kShapeInstancePoolOffset % 4 == 0 &&
              kLevelImagePoolOffset % 4 == 0 && kLevelImageBytes % 4 == 0 &&
              kShapeBufferPoolOffset % 4 == 0 && kShapeBufferSlot % 4 == 0 &&
              kEditorAreaOffset % 4 == 0 && kPlaybackContentsOffset % 4 == 0 &&
              kEditorShapeSaveOffset % 4 == 0);
static_assert(kLevelImageBytes == kMixBufferSize);
static_assert(kShapeBufferSlot >= kShapeBufferBytes && kShapeBufferSlot - kShapeBufferBytes < 4);
// The update and merge operations hold up to three buffers at once, nested in a caller's.
static_assert(kShapeBufferPoolCount >= 4);
// Offsets in the arena leave bit 31 free: an image's shape word uses it to say that it
// names a buffer rather than a stored block (level_lists.h).
static_assert(kWorkAreaEnd < 0x8000'0000u);

extern u8 g_Arena[kArenaSize];

inline u8* ArenaPtr(ArenaOffset offset) { return g_Arena + offset; }
inline u8* ShowMemoryBytes() { return g_Arena; }

// Offset-based accessors. A debug build checks every access against the arena.
inline void CheckArenaRange([[maybe_unused]] ArenaOffset offset, [[maybe_unused]] u32 size) {
  assert(offset <= kArenaSize && size <= kArenaSize - offset);
}
inline u8 Load8(ArenaOffset o) {
  CheckArenaRange(o, 1);
  return g_Arena[o];
}
inline u16 Load16(ArenaOffset o) {
  CheckArenaRange(o, 2);
  return LoadLE16(g_Arena + o);
}
inline u32 Load32(ArenaOffset o) {
  CheckArenaRange(o, 4);
  return LoadLE32(g_Arena + o);
}
inline void Store8(ArenaOffset o, u8 v) {
  CheckArenaRange(o, 1);
  g_Arena[o] = v;
}
inline void Store16(ArenaOffset o, u16 v) {
  CheckArenaRange(o, 2);
  StoreLE16(g_Arena + o, v);
}
inline void Store32(ArenaOffset o, u32 v) {
  CheckArenaRange(o, 4);
  StoreLE32(g_Arena + o, v);
}

// Clears the whole arena (program start state); tests use it to start from nothing.
void ClearArena();

}  // namespace zn
