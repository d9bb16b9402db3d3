#include "setup/setup_services.h"

#include "setup/hardware_screens.h"
#include "ui/redraw.h"

namespace zn {

u8 g_PatchScreenInDmxColumn = 0;

u8 IsPatchNumberTooLarge(u16 number) {
  const u16 limit = g_PatchScreenInDmxColumn != 0 ? 1024 : 2000;
  return number > limit ? 1 : 0;
}

// Until the setup screens are built a screen installs nothing and draws nothing.
// SEAM: least body until the patch screen is built.
void InitPatchScreen(i16) {}
// SEAM: least body until the patch screen is built.
void DrawPatchScreen(u8) { DrawPlaceholderTitle("PATCH SCREEN"); }

void ResetSetupServices() {
  g_AvailableMonitors = 2;
  g_PatchScreenInDmxColumn = 0;
}

}  // namespace zn
