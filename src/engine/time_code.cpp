#include "engine/time_code.h"

#include "core/heap.h"
#include "frontend/frontend_services.h"

namespace zn {

TimeCodeRunState TimeCodeRun;

void InitTimeCode() {
  const u32 state = kTimeCodeStateOffset;
  Store8(state + kTimeCodeEnabledField, 0);
  Store8(state + kTimeCodeSourceField, 0);
  Store32(state + kTimeCodeOffsetField, 0);
  Store32(state + kTimeCodeStartField, 0);
  Store32(state + kTimeCodeEndField, kLastTimeOfDay);
  // The callers have reset or dropped the heap, so the former list is not freed here.
  const BlockHandle list = HeapAlloc(kHeapControlOffset, 4);
  if (list != 0) Store32(BlockAddress(list), kTimeCodeEventsEnd);
  Store32(state + kTimeCodeEventListField, list);
  TimeCodeRun.playerState = kTimeCodeStop;
  PostEventSet(UpdateQueue, kTimeCodeUpdateEvent, 0);
}

void ResetTimeCodeRun() { TimeCodeRun = TimeCodeRunState{}; }

void TimeCodeTick(u8 ticks) { ClockTick(ticks); }

}  // namespace zn
