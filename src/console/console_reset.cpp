/*
 * Returns the console's process state to its program-start values by running each module's own
 * reset, clearing the macro replay observer and installing the screen table last.
 */
#include "console/console_reset.h"

#include "console/console_main.h"
#include "console/dispatcher.h"
#include "console/event_intake.h"
#include "console/hot_spots.h"
#include "console/macro_playback.h"
#include "console/panel_link.h"
#include "console/screen_table.h"

namespace zn {

void ResetConsoleState() {
  ResetConsoleRun();
  ResetDispatcher();
  ResetEventIntake();
  ResetHotSpots();
  g_MacroReplayObserver = nullptr;
  ResetPanelLinkState();
  InstallScreenTable();
}

}  // namespace zn
