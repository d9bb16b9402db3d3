#include "engine/scratch.h"

#include <cstring>

namespace zn {

// The heap blocks are not freed: every caller resets or drops the heap itself.
void ClearScratchMemories() {
  std::memset(ArenaPtr(kScratchMemoriesOffset), 0, kScratchMemoryCount * kScratchMemorySize);
}

}  // namespace zn
