#include "setup/setup_services.h"

#include "core/redraw.h"

namespace zn {

u8 g_PatchScreenInDmxColumn = 0;
ChannelPatchTestState ChannelPatchTest;

u8 IsPatchNumberTooLarge(u16 number) {
  const u16 limit = g_PatchScreenInDmxColumn != 0 ? 1024 : 2000;
  return number > limit ? 1 : 0;
}

// Until the setup screens are built a screen installs nothing and draws nothing.
void InitPatchScreen(i16) {}
void DrawPatchScreen(u8) { DrawPlaceholderTitle("PATCH SCREEN"); }
void InitDmxInScreen(i16) {}
void DrawDmxInScreen() { DrawPlaceholderTitle("DMX IN SCREEN"); }
void InitAutogroupsScreen(i16) {}
void DrawAutogroupsScreen() { DrawPlaceholderTitle("AUTOGROUPS SCREEN"); }
void InitMidiScreen(i16) {}
void DrawMidiScreen() { DrawPlaceholderTitle("MIDI SCREEN"); }
void InitExtSoundScreen(i16) {}
void DrawExtSoundScreen() { DrawPlaceholderTitle("EXT SOUND SCREEN"); }
void InitTimeCodeScreen(i16) {}
void DrawTimeCodeScreen() { DrawPlaceholderTitle("TIME CODE SCREEN"); }
void InitSetupScreen(i16) {}
void DrawSetupScreen() { DrawPlaceholderTitle("SETUP SCREEN"); }
void InitTestScreen(i16) {}
void RunTestScreens() {}
void InitDmxInTestScreen(i16) {}
void InitDmxOutTestScreen(i16) {}
void DrawDmxTestScreen(u8) { DrawPlaceholderTitle("DMX TEST SCREEN"); }
void InitHelpScreen(i16) {}
void DrawHelpScreen() { DrawPlaceholderTitle("HELP SCREEN"); }
void InitMonitorsScreen(i16) {}
void DrawMonitorsScreen() { DrawPlaceholderTitle("MONITORS SCREEN"); }
void InitCurvesScreen(i16) {}
void DrawCurvesScreen() { DrawPlaceholderTitle("CURVES SCREEN"); }
void InitSpecialCommandsScreen(i16) {}
void DrawSpecialCommandsScreen() { DrawPlaceholderTitle("SPECIAL COMMANDS SCREEN"); }
void InitConsoleConfigScreen(i16) {}
void DrawConsoleConfigScreen() { DrawPlaceholderTitle("CONSOLE CONFIG SCREEN"); }
void InitEthernetScreen(i16) {}
void DrawEthernetScreen() { DrawPlaceholderTitle("ETHERNET SCREEN"); }
void InitTimingsScreen(i16) {}
void DrawTimingsScreen() { DrawPlaceholderTitle("TIMINGS SCREEN"); }

void ResetSetupServices() {
  g_AvailableMonitors = 2;
  g_PatchScreenInDmxColumn = 0;
  ChannelPatchTest = ChannelPatchTestState{};
}

}  // namespace zn
