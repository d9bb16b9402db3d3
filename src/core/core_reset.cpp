#include "core/core_reset.h"

#include "core/arena.h"
#include "core/beeper.h"
#include "core/dmx_in_triggers.h"
#include "core/events.h"
#include "core/fixture_types.h"
#include "core/heap.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/text_screen.h"

namespace zn {

void ResetCoreState() {
  ClearArena();
  ResetEvents();
  ResetHeapState();
  ResetMessages();
  ResetBeeper();
  ClearDmxInTriggers();
  ResetFixtureTypeCache();  // and the fixture patch's run-time tables
  ResetPanelLeds();
  ResetMacroPlayback();
  ResetLevelImagePool();
  ResetShapeBufferPool();
  ResetConsoleSettingsState();
  ResetTextScreens();
}

}  // namespace zn
