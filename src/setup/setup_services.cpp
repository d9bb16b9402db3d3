#include "setup/setup_services.h"

namespace zn {

u8 g_PatchScreenInDmxColumn = 0;
ChannelPatchTestState ChannelPatchTest;

u8 IsPatchNumberTooLarge(u16 number) {
  const u16 limit = g_PatchScreenInDmxColumn != 0 ? 1024 : 2000;
  return number > limit ? 1 : 0;
}

// Until the setup screens are built a screen installs nothing and draws nothing.
void InitMainMenuScreen(i16) {}
void DrawMainMenuScreen() {}
void InitPatchScreen(i16) {}
void DrawPatchScreen(u8) {}
void InitDmxInScreen(i16) {}
void DrawDmxInScreen() {}
void InitAutogroupsScreen(i16) {}
void DrawAutogroupsScreen() {}
void InitMidiScreen(i16) {}
void DrawMidiScreen() {}
void InitExtSoundScreen(i16) {}
void DrawExtSoundScreen() {}
void InitTimeCodeScreen(i16) {}
void DrawTimeCodeScreen() {}
void InitSetupScreen(i16) {}
void DrawSetupScreen() {}
void InitTestScreen(i16) {}
void RunTestScreens() {}
void InitDmxInTestScreen(i16) {}
void InitDmxOutTestScreen(i16) {}
void DrawDmxTestScreen(u8) {}
void InitHelpScreen(i16) {}
void DrawHelpScreen() {}
void InitMonitorsScreen(i16) {}
void DrawMonitorsScreen() {}
void InitCurvesScreen(i16) {}
void DrawCurvesScreen() {}
void InitSpecialCommandsScreen(i16) {}
void DrawSpecialCommandsScreen() {}
void InitConsoleConfigScreen(i16) {}
void DrawConsoleConfigScreen() {}
void InitEthernetScreen(i16) {}
void DrawEthernetScreen() {}
void InitTimingsScreen(i16) {}
void DrawTimingsScreen() {}

void ResetSetupServices() {
  g_AvailableMonitors = 2;
  g_PatchScreenInDmxColumn = 0;
  ChannelPatchTest = ChannelPatchTestState{};
}

}  // namespace zn
