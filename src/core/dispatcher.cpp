#include "core/dispatcher.h"

#include "core/heap.h"
#include "core/show_memory.h"

namespace zn {

namespace {

// Holes left by freed blocks are closed one per pass while the console is otherwise idle
// (the memory queue is served last), so deleting objects never stalls a command.
void CompactInBackground() {
  if (CompactHeapOnce(kHeapControlOffset)) PostEventSet(MemoryQueue, kMemoryEvent, 0);
}

}  // namespace

void DispatchEvent(const Event& event) {
  const u16 code = static_cast<u16>(event.code & ~kIgnoredMark);
  switch (code) {
    case kMemoryEvent:
      CompactInBackground();
      break;
    default:
      break;
  }
}

}  // namespace zn
