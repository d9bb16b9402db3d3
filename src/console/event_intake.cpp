#include "console/event_intake.h"

#include "console/console_main.h"
#include "console/panel_link.h"
#include "network/network.h"
#include "platform/clock.h"
#include "ui/beeper.h"

namespace zn {

namespace {

u64 g_TickMark = 0;

}  // namespace

void SetTickMark() { g_TickMark = MicrosecondTimer(); }

void ResetEventIntake() { g_TickMark = 0; }

bool GetEvent(Event& event) {
  // A stop asked from outside (SIGINT, SIGTERM) ends the console here, wherever it waits,
  // as the exit item does.
  if (g_StopRequested.exchange(false, std::memory_order_relaxed)) FatalExit("");
  ProcessNetworkInput();

  // Whole 50 ms periods since the mark. A long stall is capped at 255 periods (the tick
  // value is one byte) and the mark still catches up, so it lags by the remainder only.
  const u64 elapsed = MicrosecondTimer() - g_TickMark;
  const u64 periods = elapsed / kTickPeriodUs;
  g_TickMark += periods * kTickPeriodUs;
  if (periods != 0) {
    PostTicks(static_cast<u8>(periods > 255 ? 255 : periods));
    BeeperTick();
    DecodePanelMessages();
    HardwareTick();
    ScheduleNetworkTick();
  }

  for (EventQueue* queue : {&InputQueue, &UpdateQueue, &RedrawQueue, &MemoryQueue}) {
    if (TakeEvent(*queue, event)) return true;
  }
  RunDueNetworkTick();
  // Nothing to do until the next tick, or until another thread posts an event: an idle
  // console wakes 20 times a second, not 100.
  const u64 sinceMark = MicrosecondTimer() - g_TickMark;
  IdleWait(sinceMark < kTickPeriodUs ? kTickPeriodUs - sinceMark : 0);
  return false;
}

}  // namespace zn
