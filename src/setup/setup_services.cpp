/*
 * Gives the patch screen's number limit, 1024 in a DMX column and 2000 elsewhere, and the
 * program-start values.
 */
#include "setup/setup_services.h"

#include "setup/hardware_screens.h"
#include "ui/redraw.h"

namespace zn {

u8 g_PatchScreenInDmxColumn = 0;

u8 IsPatchNumberTooLarge(u16 number) {
  const u16 limit = g_PatchScreenInDmxColumn != 0 ? 1024 : 2000;
  return number > limit ? 1 : 0;
}



void ResetSetupServices() {
  g_AvailableMonitors = 2;
  g_PatchScreenInDmxColumn = 0;
}

}  // namespace zn
