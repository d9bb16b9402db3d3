#include "console/console_reset.h"

#include "console/console_main.h"
#include "console/dispatcher.h"
#include "console/event_intake.h"
#include "console/hot_spots.h"
#include "console/macro_playback.h"
#include "console/panel_link.h"
#include "core/input_fields.h"
#include "core/modal.h"
#include "core/redraw.h"
#include "core/screen_manager.h"

namespace zn {

void ResetConsoleState() {
  ResetConsoleRun();
  ResetDispatcher();
  ResetEventIntake();
  ResetHotSpots();
  ResetInputFields();
  ModalDepth = 0;
  g_MacroReplayObserver = nullptr;
  ResetPanelLinkState();
  ResetRedraw();
  ResetScreens();
}

}  // namespace zn
