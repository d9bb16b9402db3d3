/*
 * Switches between screens and owns the state they share: the live key table, the hooks, the mouse
 * and the way back. A switch first asks the current screen for permission, then restores default
 * keys and hooks, then runs the new screen's init, which may override them. After init the command
 * line is settled, redraws are posted and the list window is closed. Going back uses the last base
 * screen, or from help the screen that was left for it.
 */
#include "ui/screen_manager.h"

#include <cstring>

#include "core/events.h"
#include "ui/command_calls.h"
#include "ui/input_fields.h"
#include "ui/list_window.h"
#include "ui/redraw.h"

namespace zn {

ScreenHooks g_ScreenHooks;
ScreenState g_Screens;
MouseState g_Mouse;
KeyHandler KeyHandlerTable[kKeySlotCount];

ScreenTableRows ScreenTable{};

namespace {

void CloseListWindowState() {
  ListWindow.state = kListWindowClosed;
  ListWindow.index = 0;
}

// Non-zero refuses leaving the current screen.
int LeaveCheck() {
  const ScreenLeaveRoutine leave = ScreenTable[CurrentScreen()].leave;
  return leave != nullptr ? leave() : 0;
}

// The command line as it was when help was opened, put back when help is left.
u8 HelpSavedCommandLine[kCommandLineSize];

void EnterScreen(u8 screen, i16 parameter) {
  g_Screens.CurrentScreen = screen;
  // Re-activation keeps the parameter the screen was opened with, although init itself still
  // receives -1.
  if (parameter != kReactivateScreen) g_Screens.CurrentParameter = parameter;
  if (ScreenTable[screen].init != nullptr) ScreenTable[screen].init(parameter);
}

}  // namespace

u8 CurrentScreen() {
  const u8 screen = g_Screens.CurrentScreen;
  return screen < kScreenCount ? screen : kMastersBaseScreen;
}

void SetScreen(i16 screen, i16 parameter) {
  if (screen == kReactivateScreen) screen = CurrentScreen();
  // The re-open value -1 was resolved above, so another negative number such as -2 ends up here
  // and means "back".
  if (screen < 0) screen = kBackScreen;
  const bool back = screen >= kBackScreen;

  if (LeaveCheck() != 0) return;
  const u8 leaving = CurrentScreen();
  if (leaving == kPatchScreen) PostEventSet(InputQueue, kApplyShapesEvent, 0);
  // Calls the leaving screen's own EXIT handler, so it must run before the table is rebuilt below.
  // Going back skips it.
  if (leaving == kNodeConfigScreen && !back && KeyHandlerTable[kKeyExit] != nullptr) {
    KeyHandlerTable[kKeyExit](1);
  }

  CopyDefaultKeyHandlers(KeyHandlerTable);
  g_ScreenHooks = ScreenHooks{};
  TextEntryLine.active = 0;

  bool restoredCommandLine = false;
  if (back) {
    if (leaving == kHelpScreen) {
      const u8 before = g_Screens.ScreenBeforeHelp < kScreenCount ? g_Screens.ScreenBeforeHelp
                                                                  : kMastersBaseScreen;
      EnterScreen(before, kReactivateScreen);
      // Restored after the screen's init, so the line is executed with that screen's keys and
      // hooks in place.
      CopyCommandLineIn(HelpSavedCommandLine);
      ExecuteCommandLine();
      restoredCommandLine = true;
    } else {
      const u8 base =
          g_Screens.BackScreen <= kPartsBaseScreen ? g_Screens.BackScreen : kMastersBaseScreen;
      EnterScreen(base, g_Screens.BackParameter);
    }
  } else {
    const u8 target = static_cast<u8>(screen);
    // Only screens 0 and 1 are remembered: after 1, then 33, then 43, going back opens 1 with its
    // parameter.
    if (target <= kPartsBaseScreen) {
      g_Screens.BackScreen = target;
      // Opening help from within help keeps the first saved screen and command line, so going back
      // does not lead to help again.
      g_Screens.BackParameter = parameter;
    } else if (target == kHelpScreen && leaving != kHelpScreen) {
      g_Screens.ScreenBeforeHelp = leaving;
      CopyCommandLineOut(HelpSavedCommandLine);
    }
    EnterScreen(target, parameter);
  }

  // A reset here would wipe the command line just put back on leaving help.
  if (!restoredCommandLine) ResetCommandLine();
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
  CloseListWindowState();
}

void BackKey(u8 value) {
  if (value != 0) SetScreen(kBackScreen, 0);
}

void ResetScreens() {
  g_ScreenHooks = ScreenHooks{};
  g_Screens = ScreenState{};
  g_Mouse = MouseState{};
  CopyDefaultKeyHandlers(KeyHandlerTable);
  ScreenTable = ScreenTableRows{};
  std::memset(HelpSavedCommandLine, 0, sizeof HelpSavedCommandLine);
}

}  // namespace zn
