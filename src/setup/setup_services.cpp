#include "setup/setup_services.h"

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
// SEAM: least body until the DMX input screen is built.
void InitDmxInScreen(i16) {}
// SEAM: least body until the DMX input screen is built.
void DrawDmxInScreen() { DrawPlaceholderTitle("DMX IN SCREEN"); }
// SEAM: least body until the autogroups screen is built.
void InitAutogroupsScreen(i16) {}
// SEAM: least body until the autogroups screen is built.
void DrawAutogroupsScreen() { DrawPlaceholderTitle("AUTOGROUPS SCREEN"); }
// SEAM: least body until the MIDI screen is built.
void InitMidiScreen(i16) {}
// SEAM: least body until the MIDI screen is built.
void DrawMidiScreen() { DrawPlaceholderTitle("MIDI SCREEN"); }
// SEAM: least body until the external sound screen is built.
void InitExtSoundScreen(i16) {}
// SEAM: least body until the external sound screen is built.
void DrawExtSoundScreen() { DrawPlaceholderTitle("EXT SOUND SCREEN"); }
// SEAM: least body until the setup screen is built.
void InitSetupScreen(i16) {}
// SEAM: least body until the setup screen is built.
void DrawSetupScreen() { DrawPlaceholderTitle("SETUP SCREEN"); }
// SEAM: least body until the test screen is built.
void InitTestScreen(i16) {}
void RunTestScreens() {}  // SEAM: least body until the test screen is built.
// SEAM: least body until the DMX input test screen is built.
void InitDmxInTestScreen(i16) {}
// SEAM: least body until the DMX output test screen is built.
void InitDmxOutTestScreen(i16) {}
// SEAM: least body until the DMX test screen is built.
void DrawDmxTestScreen(u8) { DrawPlaceholderTitle("DMX TEST SCREEN"); }
// SEAM: least body until the help screen is built.
void InitHelpScreen(i16) {}
// SEAM: least body until the help screen is built.
void DrawHelpScreen() { DrawPlaceholderTitle("HELP SCREEN"); }
// SEAM: least body until the monitors screen is built.
void InitMonitorsScreen(i16) {}
// SEAM: least body until the monitors screen is built.
void DrawMonitorsScreen() { DrawPlaceholderTitle("MONITORS SCREEN"); }
// SEAM: least body until the curves screen is built.
void InitCurvesScreen(i16) {}
// SEAM: least body until the curves screen is built.
void DrawCurvesScreen() { DrawPlaceholderTitle("CURVES SCREEN"); }
// SEAM: least body until the special commands screen is built.
void InitSpecialCommandsScreen(i16) {}
// SEAM: least body until the special commands screen is built.
void DrawSpecialCommandsScreen() { DrawPlaceholderTitle("SPECIAL COMMANDS SCREEN"); }
// SEAM: least body until the console config screen is built.
void InitConsoleConfigScreen(i16) {}
// SEAM: least body until the console config screen is built.
void DrawConsoleConfigScreen() { DrawPlaceholderTitle("CONSOLE CONFIG SCREEN"); }
// SEAM: least body until the timings screen is built.
void InitTimingsScreen(i16) {}
// SEAM: least body until the timings screen is built.
void DrawTimingsScreen() { DrawPlaceholderTitle("TIMINGS SCREEN"); }

void ResetSetupServices() {
  g_AvailableMonitors = 2;
  g_PatchScreenInDmxColumn = 0;
}

}  // namespace zn
