// The screen manager: which screen text screen 1 shows, and the per-screen hooks.
#pragma once

#include "platform/bytes.h"

namespace zn {

using HookRoutine = void (*)();

// Per-screen hooks; SetScreen resets them before the screen's init installs its own.
struct ScreenHooks {
  HookRoutine MouseHook = nullptr;
  HookRoutine PopupMouseHook = nullptr;
};
extern ScreenHooks g_ScreenHooks;

inline constexpr u8 kScreenCount = 60;

struct ScreenState {
  u8 CurrentScreen = 0;
  u8 BackScreen = 0;
  i16 BackParameter = 0;
};
extern ScreenState g_Screens;

// Where the monitor's mouse pointer is and which buttons are held.
struct MouseState {
  u8 column = 0;
  u8 row = 0;
  u8 buttons = 0;
  u8 pointerShown = 0;
};
extern MouseState g_Mouse;

// Changes the screen shown on text screen 1: -1 re-activates the current screen, 60 and
// above goes back to the last base screen.
void SetScreen(i16 screen, i16 parameter);

void ResetScreens();

}  // namespace zn
