#include "core/events.h"

#include "platform/clock.h"

namespace zn {

EventQueue InputQueue;
EventQueue UpdateQueue;
EventQueue RedrawQueue;
EventQueue MemoryQueue;
std::mutex g_InputQueueLock;

namespace {

EventOverflowHandler g_OverflowHandler = nullptr;
// The window thread posts into the input queue too, so every post there, and the take
// that races with a merge into a pending slot, runs under the one input lock.
std::unique_lock<std::mutex> LockFor(const EventQueue& queue) {
  if (&queue == &InputQueue) return std::unique_lock<std::mutex>(g_InputQueueLock);
  return std::unique_lock<std::mutex>();
}

// Appends under the caller's lock; false when the queue is full.
bool Append(EventQueue& queue, u16 code, u8 value) {
  const u8 write = queue.write.load(std::memory_order_relaxed);
  const u8 next = static_cast<u8>(write + 1);
  if (next == queue.read.load(std::memory_order_acquire)) return false;
  queue.slots[write] = Event{code, value};
  queue.write.store(next, std::memory_order_release);
  return true;
}

// The oldest pending event with this code, or nullptr.
Event* FindPending(EventQueue& queue, u16 code) {
  const u8 write = queue.write.load(std::memory_order_relaxed);
  for (u8 i = queue.read.load(std::memory_order_acquire); i != write; ++i) {
    if (queue.slots[i].code == code) return &queue.slots[i];
  }
  return nullptr;
}

enum class Merge { kNone, kSet, kAdd, kOr, kAddSaturated };

void Post(EventQueue& queue, u16 code, u8 value, Merge merge) {
  bool dropped = false;
  {
    auto lock = LockFor(queue);
    Event* pending = merge == Merge::kNone ? nullptr : FindPending(queue, code);
    if (pending == nullptr) {
      dropped = !Append(queue, code, value);
    } else if (merge == Merge::kSet) {
      pending->value = value;
    } else if (merge == Merge::kAdd) {
      pending->value = static_cast<u8>(pending->value + value);
    } else if (merge == Merge::kOr) {
      pending->value = static_cast<u8>(pending->value | value);
    } else {
      const unsigned sum = pending->value + value;
      pending->value = static_cast<u8>(sum > 255 ? 255 : sum);
    }
  }
  // An event from the window thread ends the console's idle wait.
  WakeIdleWait();
  // Outside the lock: the handler shows a message, which posts a redraw of its own.
  if (dropped && g_OverflowHandler != nullptr) g_OverflowHandler();
}

}  // namespace

void PostEvent(EventQueue& queue, u16 code, u8 value) { Post(queue, code, value, Merge::kNone); }
void PostEventSet(EventQueue& queue, u16 code, u8 value) { Post(queue, code, value, Merge::kSet); }
void PostEventAdd(EventQueue& queue, u16 code, u8 value) { Post(queue, code, value, Merge::kAdd); }
void PostEventOr(EventQueue& queue, u16 code, u8 value) { Post(queue, code, value, Merge::kOr); }

bool TakeEvent(EventQueue& queue, Event& event) {
  auto lock = LockFor(queue);
  const u8 read = queue.read.load(std::memory_order_relaxed);
  if (read == queue.write.load(std::memory_order_acquire)) return false;
  event = queue.slots[read];
  queue.read.store(static_cast<u8>(read + 1), std::memory_order_release);
  return true;
}

bool TakeInputEvent(Event& event) { return TakeEvent(InputQueue, event); }

void SetEventOverflowHandler(EventOverflowHandler handler, bool clear) {
  g_OverflowHandler = handler;
  if (!clear) return;
  for (EventQueue* queue : {&InputQueue, &UpdateQueue, &RedrawQueue, &MemoryQueue}) {
    auto lock = LockFor(*queue);
    queue->read.store(0, std::memory_order_relaxed);
    queue->write.store(0, std::memory_order_release);
  }
}

unsigned PendingEvents(const EventQueue& queue) {
  const u8 read = queue.read.load(std::memory_order_acquire);
  const u8 write = queue.write.load(std::memory_order_acquire);
  return static_cast<u8>(write - read);
}

void PostTicks(u8 count) { Post(InputQueue, kTickEvent, count, Merge::kAddSaturated); }

void ResetEvents() {
  SetEventOverflowHandler(nullptr, true);
  for (EventQueue* queue : {&InputQueue, &UpdateQueue, &RedrawQueue, &MemoryQueue}) {
    for (Event& slot : queue->slots) slot = Event{};
  }
}

}  // namespace zn
