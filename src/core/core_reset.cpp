/*
 * Zeroes the arena before it runs core's other resets. The clear has to stay first: run later, it
 * would wipe whatever one of those resets had set up in the arena.
 */
#include "core/core_reset.h"

#include "core/arena.h"
#include "core/dmx_in_triggers.h"
#include "core/events.h"
#include "core/fixture_types.h"
#include "core/heap.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/settings.h"

namespace zn {

void ResetCoreState() {
  ClearArena();
  ResetDeferredFadeWalks();
  ResetEvents();
  ResetHeapState();
  ClearDmxInTriggers();
  ResetFixtureTypeCache();  // and the fixture patch's run-time tables
  ResetPanelLeds();
  ResetMacroPlayback();
  ResetLevelImagePool();
  ResetShapeBufferPool();
  ResetConsoleSettingsState();
}

}  // namespace zn
