#include "engine/scratch.h"

#include <cstring>

#include "core/cues.h"
#include "core/heap.h"
#include "core/look_layouts.h"
#include "core/palettes.h"

namespace zn {

// The heap blocks are not freed: every caller resets or drops the heap itself.
void ClearScratchMemories() {
  std::memset(ArenaPtr(kScratchMemoriesOffset), 0, kScratchMemoryCount * kScratchMemorySize);
}

// A scratch memory's part table has the cue part layout; a damaged one is read only as
// far as its block goes.
u32 GatherScratchListFields(u32* channelFields, u32* attributeFields, u32 max) {
  u32 n = 0;
  auto add = [&](u32 channel, u32 attribute) {
    if (n >= max) return;
    channelFields[n] = channel;
    attributeFields[n] = attribute;
    ++n;
  };
  for (u32 slot = 0; slot < kScratchMemoryCount; ++slot) {
    const u32 memory = ScratchMemoryOffset(slot);
    if (Load16(memory + kScratchSourceField) == 0) continue;
    add(memory + kScratchChannelListField, memory + kScratchAttributeListField);
    const LevelListRef parts = ListOfHandle(Load32(memory + kScratchPartTableField));
    for (u32 at = 0; at + kCuePartSize <= parts.bytes; at += kCuePartSize) {
      const u32 part = parts.offset + at;
      if (Load16(part) == kCuePartEnd) break;
      add(part + kCuePartChannelListField, part + kCuePartAttributeListField);
    }
  }
  return n;
}

namespace {

constexpr u32 kColumnEntries = 5;

// The column's first slot for any number of it; -1 for a number of no column.
i32 ColumnStart(u32 number) {
  if (number < 10 || number > 34 || number % 10 >= kColumnEntries) return -1;
  return static_cast<i32>((number - 10) / 10 * kColumnEntries);
}

CueContents ContentsOfSlot(u32 memory) {
  return {Load32(memory + kScratchChannelListField), Load32(memory + kScratchAttributeListField),
          Load32(memory + kScratchShapeListField), Load32(memory + kScratchPartTableField)};
}

bool IsEmptyLook(const CueContents& c) {
  return BlockSize(c.channels) <= 2 && BlockSize(c.attributes) <= 2 && c.shapes == 0 && c.parts == 0;
}

}  // namespace

// Entry point of the cue store, the selection and the clear key (core/cues.h).
void StoreScratchMemory(u32 number, u32 image, u16 source) {
  const i32 start = ColumnStart(number);
  if (start < 0) return;
  CueContents look;
  if (!PackCueContents(image, look)) return;
  if (IsEmptyLook(look)) {
    FreeCueContents(look);
    return;
  }
  const u32 first = ScratchMemoryOffset(static_cast<u32>(start));
  const u32 oldest = ScratchMemoryOffset(static_cast<u32>(start) + kColumnEntries - 1);
  if (Load16(oldest + kScratchSourceField) != 0) FreeCueContents(ContentsOfSlot(oldest));
  std::memmove(ArenaPtr(first + kScratchMemorySize), ArenaPtr(first), (kColumnEntries - 1) * kScratchMemorySize);
  Store16(first + kScratchSourceField, source);
  Store32(first + kScratchChannelListField, look.channels);
  Store32(first + kScratchAttributeListField, look.attributes);
  Store32(first + kScratchShapeListField, look.shapes);
  Store32(first + kScratchPartTableField, look.parts);
}

u32 FindScratchMemory(u32 number) {
  const i32 start = ColumnStart(number);
  if (start < 0) return 0;
  const u32 memory = ScratchMemoryOffset(static_cast<u32>(start) + number % 10);
  return Load16(memory + kScratchSourceField) != 0 ? memory : 0;
}

}  // namespace zn
