#include "platform/platform_reset.h"

#include "platform/clock.h"
#include "platform/net_link.h"
#include "platform/port_hooks.h"
#include "platform/window_link.h"

namespace zn {

void ResetPlatformState() {
  ResetWindowLink();
  ResetNetLink();
  ResetPortHooks();
  // Only the offset: the clock source is the program's (or the test's) choice.
  SetConsoleClockOffset(0);
}

}  // namespace zn
