/*
 * Tracks the current screen and the last base screen (0 or 1), which an out-of-range request
 * returns to with its saved parameter.
 */
#include "core/screen_manager.h"

namespace zn {

ScreenHooks g_ScreenHooks;
ScreenState g_Screens;
MouseState g_Mouse;

void SetScreen(i16 screen, i16 parameter) {
  if (screen == -1) screen = g_Screens.CurrentScreen;
  if (screen < 0 || screen >= kScreenCount) {
    screen = g_Screens.BackScreen;
    parameter = g_Screens.BackParameter;
  }
  // Dropped even when the same screen is re-activated, so its init must install them again.
  g_ScreenHooks = ScreenHooks{};
  g_Screens.CurrentScreen = static_cast<u8>(screen);
  if (screen <= 1) {
    g_Screens.BackScreen = static_cast<u8>(screen);
    g_Screens.BackParameter = parameter;
  }
}

void ResetScreens() {
  g_ScreenHooks = ScreenHooks{};
  g_Screens = ScreenState{};
  g_Mouse = MouseState{};
}

}  // namespace zn
