#include "engine/scratch.h"

#include <cstring>

#include "core/cues.h"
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

void StoreScratchMemory(u32, u32, u16) {}  // SEAM: least body until the scratch memory store is built.

}  // namespace zn
