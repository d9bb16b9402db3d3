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
// SEAM: least body until the DMX input screen is built.
void InitDmxInScreen(i16) {}
// SEAM: least body until the DMX input screen is built.
void DrawDmxInScreen() { DrawPlaceholderTitle("DMX IN SCREEN"); }
// SEAM: least body until the MIDI screen is built.
void InitMidiScreen(i16) {}
// SEAM: least body until the MIDI screen is built.
void DrawMidiScreen() { DrawPlaceholderTitle("MIDI SCREEN"); }
// SEAM: least body until the external sound screen is built.
void InitExtSoundScreen(i16) {}
// SEAM: least body until the external sound screen is built.
void DrawExtSoundScreen() { DrawPlaceholderTitle("EXT SOUND SCREEN"); }

void ResetSetupServices() {
  g_AvailableMonitors = 2;
  g_PortTestFlag = 0;
  g_PatchScreenInDmxColumn = 0;
}

}  // namespace zn
