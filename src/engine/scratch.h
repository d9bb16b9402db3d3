// Scratch memories: the last selections, Editor contents and overwritten cues, three
// columns of five ScratchMemory records (18 bytes each) in the show memory:
//   +0 u16 source: 0 empty; the cue's number (CUE column); 20010 (SELECTION, EDITOR)
//   +2 u32 channel list   +6 u32 attribute list   +10 u32 shape list   +14 u32 part table
// (BlockHandles; 0 none).
#pragma once

#include "core/show_memory.h"
#include "engine/engine_init.h"

namespace zn {

inline constexpr u32 kScratchSourceField = 0;
inline constexpr u32 kScratchChannelListField = 2;
inline constexpr u32 kScratchAttributeListField = 6;
inline constexpr u32 kScratchShapeListField = 10;
inline constexpr u32 kScratchPartTableField = 14;
static_assert(kScratchPartTableField + 4 == kScratchMemorySize);

inline constexpr u32 ScratchMemoryOffset(u32 slot) {
  return kScratchMemoriesOffset + slot * kScratchMemorySize;
}

// Scratch memory 10-14 (SELECTION), 20-24 (EDITOR) or 30-34 (CUE), 10, 20 and 30 the
// newest: its record's offset, 0 for any other number or an empty entry. StoreScratchMemory
// (core/cues.h) pushes onto the column of any of its numbers; an empty look is not kept.
u32 FindScratchMemory(u32 number);

}  // namespace zn
