/*
 * Switches between screens and keeps the state of the switch: the current screen, the one to go
 * back to, the hooks and the active key handlers. SetScreen first lets the current screen refuse,
 * then puts handlers and hooks back to their defaults and runs the init function of the target's
 * row in ScreenTable, which may install its own. Drawing is only requested; the redraw pass later
 * calls the draw function of the same row. Help is a detour that saves the command line and hands
 * it back on return.
 */
#include "core/screen_manager.h"

#include <cstring>

#include "command/command_line.h"
#include "command/key_handlers.h"
#include "command/key_table.h"
#include "core/events.h"
#include "core/input_fields.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "library/library_services.h"
#include "network/network.h"
#include "screens/list_window.h"
#include "screens/screen_services.h"
#include "setup/setup_services.h"
#include "storage/remote_disk.h"
#include "storage/storage_services.h"

namespace zn {

ScreenHooks g_ScreenHooks;
ScreenState g_Screens;
MouseState g_Mouse;
// The handlers in force now. Replacements made by a screen last until the next accepted SetScreen,
// which copies the defaults over them.
KeyHandler KeyHandlerTable[kKeySlotCount];

namespace {

// The command line as it was when help was opened, put back when help is left.
u8 HelpSavedCommandLine[kCommandLineSize];

// Gives a draw function without parameters the signature the table needs. The redraw bits are
// dropped, so such a screen is drawn whole even when a single area was requested.
template <void (*Draw)()>
void DrawAll(u8) {
  Draw();
}

// The base screens show the channel display on a lone monitor (its panel page being the
// panel itself); with more monitors the channel rows go to the others and text screen 1
// keeps the panel.
void DrawBaseScreen(u8 bits, void (*panel)(u8, u8)) {
  const i16 row = GetChannelViewRow();
  if (MonitorCount() <= 1 && row != 0) {
    DrawChannelRows(1, bits, row);
  } else {
    panel(1, bits);
  }
}
void DrawMastersBaseScreen(u8 bits) { DrawBaseScreen(bits, DrawMastersPanel); }
void DrawPartsBaseScreen(u8 bits) { DrawBaseScreen(bits, DrawPartsPanel); }

void CloseListWindowState() {
  ListWindow.state = kListWindowClosed;
  ListWindow.index = 0;
}

// Non-zero refuses leaving the current screen.
int LeaveCheck() {
  // Leaving either edit screen commits the pending edit, so the check has an effect besides its
  // answer. A failed commit keeps the user on the screen.
  switch (g_Screens.CurrentScreen) {
    case kFixturesPatchScreen:
      return CommitFixtureEdit(0, 0);
    case kDevicesScreen:
      return CommitDeviceEdit();
    default:
      return 0;
  }
}

void EnterScreen(u8 screen, i16 parameter) {
  // Set before init runs, so that code called from init already sees the new screen. On
  // reactivation the stored parameter is left alone, but init still receives kReactivateScreen and
  // can tell the case apart.
  g_Screens.CurrentScreen = screen;
  if (parameter != kReactivateScreen) g_Screens.CurrentParameter = parameter;
  if (ScreenTable[screen].init != nullptr) ScreenTable[screen].init(parameter);
}

}  // namespace

// clang-format off
const ScreenTableRows DefaultScreenTable = {{
    {InitOutputScreen, DrawMastersBaseScreen, 1},                      // 0
    {InitOutputScreen, DrawPartsBaseScreen, 1},                        // 1
    {InitMastersView, DrawAll<DrawMastersView>, 1},                    // 2
    {InitMasterContentsScreen, DrawAll<DrawMasterContentsScreen>, 1},  // 3
    {InitPaletteListView, DrawAll<DrawPaletteListView>, 1},            // 4
    {InitCueListView, DrawAll<DrawCueListView>, 1},
    {InitGroupListView, DrawAll<DrawGroupListView>, 1},
    {InitEffectListView, DrawAll<DrawEffectListView>, 1},
    {InitPageListView, DrawAll<DrawPageListView>, 1},
    {InitMacroListView, DrawAll<DrawMacroListView>, 1},                // 9
    {InitPaletteContentsView, DrawAll<DrawPaletteContentsView>, 1},    // 10
    {InitCueContentsView, DrawAll<DrawCueContentsView>, 1},
    {InitGroupContentsView, DrawAll<DrawGroupContentsView>, 1},
    {InitEffectContentsView, DrawAll<DrawEffectContentsView>, 1},
    {InitPageContentsView, DrawAll<DrawPageContentsView>, 1},
    {InitMacroContentsView, DrawAll<DrawMacroContentsView>, 1},        // 15
    {InitPaletteListScreen, DrawAll<DrawPaletteListScreen>, 0},        // 16
    {InitCueListScreen, DrawAll<DrawCueListScreen>, 0},
    {InitGroupListScreen, DrawAll<DrawGroupListScreen>, 0},
    {InitEffectListScreen, DrawAll<DrawEffectListScreen>, 0},
    {InitPageListScreen, DrawAll<DrawPageListScreen>, 0},
    {InitMacroListScreen, DrawAll<DrawMacroListScreen>, 0},            // 21
    {InitEffectStepsScreen, DrawAll<DrawEffectStepsScreen>, 0},        // 22
    {InitPageEditScreen, DrawAll<DrawPageEditScreen>, 0},
    {InitMastersScreen, DrawAll<DrawMastersScreen>, 0},
    {InitMacroKeysScreen, DrawAll<DrawMacroKeysScreen>, 0},
    {InitChannelUsesScreen, DrawAll<DrawChannelUsesScreen>, 1},
    {InitFixtureUsesScreen, DrawAll<DrawFixtureUsesScreen>, 1},
    {InitShapeEditorScreen, DrawAll<DrawShapeEditorScreen>, 0},
    {InitPlaybackShapesScreen, DrawAll<DrawPlaybackShapesScreen>, 0},
    {InitShapeListScreen, DrawAll<DrawShapeListScreen>, 0},            // 30
    {nullptr, nullptr, 0},                                             // 31: no screen
    {InitMainMenuScreen, DrawAll<DrawMainMenuScreen>, 0},              // 32
    {InitPatchScreen, DrawPatchScreen, 0},
    {InitDmxInScreen, DrawAll<DrawDmxInScreen>, 0},
    {InitAutogroupsScreen, DrawAll<DrawAutogroupsScreen>, 0},
    {InitShowsScreen, DrawAll<DrawShowsScreen>, 0},                    // 36
    {InitPrinterScreen, DrawAll<DrawPrinterScreen>, 0},
    {InitAutosaveScreen, DrawAll<DrawAutosaveScreen>, 0},
    {InitDevicesScreen, DrawAll<DrawDevicesScreen>, 0},                // 39
    {InitMidiScreen, DrawAll<DrawMidiScreen>, 0},                      // 40
    {InitExtSoundScreen, DrawAll<DrawExtSoundScreen>, 0},
    {InitTimeCodeScreen, DrawAll<DrawTimeCodeScreen>, 0},
    {InitSetupScreen, DrawAll<DrawSetupScreen>, 0},
    {InitTestScreen, DrawAll<RunTestScreens>, 0},
    {InitDmxInTestScreen, DrawDmxTestScreen, 1},                       // 45
    {InitDmxOutTestScreen, DrawDmxTestScreen, 1},
    {InitHelpScreen, DrawAll<DrawHelpScreen>, 1},
    {InitFixturesPatchScreen, DrawFixturesPatchScreen, 0},             // 48
    {InitShowInfoScreen, DrawAll<DrawShowInfoScreen>, 1},
    {InitMonitorsScreen, DrawAll<DrawMonitorsScreen>, 0},              // 50
    {InitCurvesScreen, DrawAll<DrawCurvesScreen>, 0},
    {InitSpecialCommandsScreen, DrawAll<DrawSpecialCommandsScreen>, 0},
    {InitToolsScreen, DrawAll<DrawToolsScreen>, 0},
    {InitFileToolsScreen, DrawAll<DrawFileToolsScreen>, 0},
    {InitNodeConfigScreen, DrawAll<DrawNodeConfigScreen>, 0},          // 55
    {InitConsoleConfigScreen, DrawAll<DrawConsoleConfigScreen>, 0},
    {InitEthernetScreen, DrawAll<DrawEthernetScreen>, 0},
    {InitTimingsScreen, DrawAll<DrawTimingsScreen>, 0},
    {InitUserPageScreen, DrawAll<DrawUserPage>, 0},                    // 59
}};
// The working copy, indexed by screen number, so the order of the rows must match the screen
// constants. Row 31 has null functions, which is why callers test them before the call.
ScreenTableRows ScreenTable = DefaultScreenTable;

// clang-format on

u8 CurrentScreen() {
  // A number outside the table falls back to the masters base screen, so the result can index
  // ScreenTable directly.
  const u8 screen = g_Screens.CurrentScreen;
  return screen < kScreenCount ? screen : kMastersBaseScreen;
}

void SetScreen(i16 screen, i16 parameter) {
  // Resolved first, so that the reactivation code is not mistaken for a negative number or a
  // request to go back. Other negative numbers go back.
  if (screen == kReactivateScreen) screen = CurrentScreen();
  if (screen < 0) screen = kBackScreen;
  const bool back = screen >= kBackScreen;

  // Comes before any change of state: a refused switch leaves handlers, hooks and command line as
  // they were.
  if (LeaveCheck() != 0) return;
  const u8 leaving = CurrentScreen();
  if (leaving == kPatchScreen) PostEventSet(InputQueue, kApplyShapesEvent, 0);
  if (leaving == kFileToolsScreen) EndDiskList();
  // Runs the screen's own exit handler, so it has to come before the defaults replace the table's
  // entries. Going back skips it.
  if (leaving == kNodeConfigScreen && !back && KeyHandlerTable[kKeyExit] != nullptr) {
    KeyHandlerTable[kKeyExit](1);
  }

  // Must precede EnterScreen, or the defaults would wipe out the handlers and hooks that the new
  // screen's init sets.
  CopyDefaultKeyHandlers(KeyHandlerTable);
  g_ScreenHooks = ScreenHooks{};
  TextEntryLine.active = 0;

  bool restoredCommandLine = false;
  if (back) {
    if (leaving == kHelpScreen) {
      const u8 before = g_Screens.ScreenBeforeHelp < kScreenCount ? g_Screens.ScreenBeforeHelp
                                                                  : kMastersBaseScreen;
      EnterScreen(before, kReactivateScreen);
      // The saved line is put back and run once the earlier screen is active again. The flag then
      // keeps the reset below from erasing it.
      CopyCommandLineIn(HelpSavedCommandLine);
      ExecuteCommandLine();
      restoredCommandLine = true;
    } else {
      // Back leads to a base screen only; a stored number above 1 is replaced by the masters base
      // screen.
      const u8 base =
          g_Screens.BackScreen <= kPartsBaseScreen ? g_Screens.BackScreen : kMastersBaseScreen;
      EnterScreen(base, g_Screens.BackParameter);
    }
  } else {
    const u8 target = static_cast<u8>(screen);
    // Only base screens are remembered for going back: from base 1 to screen 17 and on to 32, Back
    // still returns to 1. Opening help from within help keeps the first saved screen and command
    // line.
    if (target <= kPartsBaseScreen) {
      g_Screens.BackScreen = target;
      g_Screens.BackParameter = parameter;
    } else if (target == kHelpScreen && leaving != kHelpScreen) {
      g_Screens.ScreenBeforeHelp = leaving;
      CopyCommandLineOut(HelpSavedCommandLine);
    }
    EnterScreen(target, parameter);
  }

  if (!restoredCommandLine) ResetCommandLine();
  // A full redraw also clears the text screens, so nothing of the old screen remains. It is merely
  // queued here, which lets the list window be closed below before anything is drawn.
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
  CloseListWindowState();
}

void BackKey(u8 value) {
  if (value != 0) SetScreen(kBackScreen, 0);
}

// Restores the start values, including handlers and table rows replaced at run time. It neither
// runs an init function nor requests a redraw, so a SetScreen call has to follow to bring up a
// screen.
void ResetScreens() {
  g_ScreenHooks = ScreenHooks{};
  g_Screens = ScreenState{};
  g_Mouse = MouseState{};
  CopyDefaultKeyHandlers(KeyHandlerTable);
  ScreenTable = DefaultScreenTable;
  std::memset(HelpSavedCommandLine, 0, sizeof HelpSavedCommandLine);
}

}  // namespace zn
