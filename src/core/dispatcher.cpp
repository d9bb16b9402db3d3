#include "core/dispatcher.h"

#include "core/heap.h"
#include "core/screen_manager.h"
#include "core/show_memory.h"

namespace zn {

namespace {

// Holes left by freed blocks are closed one per pass while the console is otherwise idle
// (the memory queue is served last), so deleting objects never stalls a command.
void CompactInBackground() {
  if (CompactHeapOnce(kHeapControlOffset)) PostEventSet(MemoryQueue, kMemoryEvent, 0);
}

// A change of the monitor's mouse buttons goes to the pop-up's hook when one is open,
// else to the screen's.
void MouseButtons(u8 buttons) {
  if (buttons == g_Mouse.buttons) return;
  g_Mouse.buttons = buttons;
  if (g_ScreenHooks.PopupMouseHook != nullptr) {
    g_ScreenHooks.PopupMouseHook();
  } else if (g_ScreenHooks.MouseHook != nullptr) {
    g_ScreenHooks.MouseHook();
  }
}

}  // namespace

void DispatchEvent(const Event& event) {
  // Marks (remote, external, macro replay, and the meaningless bit 14) sit in bits 12-15.
  const u16 code = static_cast<u16>(event.code & 0x0fff);
  switch (code) {
    case kMouseColumnEvent:
      g_Mouse.column = event.value;
      break;
    case kMouseRowEvent:
      g_Mouse.row = event.value;
      break;
    case kMouseButtonEvent:
      MouseButtons(event.value);
      break;
    case kMemoryEvent:
      CompactInBackground();
      break;
    default:
      break;
  }
}

}  // namespace zn
