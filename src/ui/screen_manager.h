// The screen manager: which screen text screen 1 shows, the live key table the dispatcher
// calls, and the per-screen hooks. Every folder sets screens and hooks through this
// header. Which screen number runs which routines is the console's screen table
// (console/screen_table.h), installed into ScreenTable by the console's reset.
//
// Every change of screen rebuilds the live key table from the defaults and resets the
// hooks before the new screen's init routine runs, so a screen overrides only the keys and
// hooks it needs and never inherits another screen's.
#pragma once

#include <array>

#include "core/keys.h"
#include "core/settings.h"
#include "platform/bytes.h"
#include "ui/command_calls.h"
#include "ui/screens_calls.h"

namespace zn {

using HookRoutine = void (*)();
using DigitHookRoutine = void (*)(u8 digit);
using WheelHookRoutine = void (*)(i16 turns);
using ScreenInitRoutine = void (*)(i16 parameter);
// A draw routine gets the redraw bits; most screens redraw everything whatever they are.
using ScreenDrawRoutine = void (*)(u8 redrawBits);

// Per-screen hooks; SetScreen puts the defaults back before the screen's init installs its
// own.
struct ScreenHooks {
  DigitHookRoutine DigitHook = TypeDigit;
  WheelHookRoutine WheelHook1 = TurnWheel1;
  WheelHookRoutine WheelHook2 = TurnWheel2;
  WheelHookRoutine WheelHook3 = TurnWheel3;
  HookRoutine MouseHook = nullptr;
  HookRoutine PopupMouseHook = nullptr;
  InfoLineProvider InfoLine = DefaultInfoLine;
};
extern ScreenHooks g_ScreenHooks;

inline constexpr u8 kScreenCount = 60;
// SetScreen's "go back" screen number (any number from 60 up).
inline constexpr i16 kBackScreen = 60;
// The init parameter that re-activates a screen with its own state kept.
inline constexpr i16 kReactivateScreen = -1;

inline constexpr u8 kMastersBaseScreen = 0;
inline constexpr u8 kPartsBaseScreen = 1;
inline constexpr u8 kMastersViewScreen = 2;
inline constexpr u8 kMasterContentsScreen = 3;
inline constexpr u8 kPaletteListViewScreen = 4;
inline constexpr u8 kCueListViewScreen = 5;
inline constexpr u8 kGroupListViewScreen = 6;
inline constexpr u8 kEffectListViewScreen = 7;
inline constexpr u8 kPageListViewScreen = 8;
inline constexpr u8 kMacroListViewScreen = 9;
inline constexpr u8 kPaletteContentsViewScreen = 10;
inline constexpr u8 kCueContentsViewScreen = 11;
inline constexpr u8 kGroupContentsViewScreen = 12;
inline constexpr u8 kEffectContentsViewScreen = 13;
inline constexpr u8 kPageContentsViewScreen = 14;
inline constexpr u8 kMacroContentsViewScreen = 15;
inline constexpr u8 kPaletteListScreen = 16;
inline constexpr u8 kCueListScreen = 17;
inline constexpr u8 kGroupListScreen = 18;
inline constexpr u8 kEffectListScreen = 19;
inline constexpr u8 kPageListScreen = 20;
inline constexpr u8 kMacroListScreen = 21;
inline constexpr u8 kEffectStepsScreen = 22;
inline constexpr u8 kPageEditScreen = 23;
inline constexpr u8 kMastersScreen = 24;
inline constexpr u8 kMacroKeysScreen = 25;
inline constexpr u8 kChannelUsesScreen = 26;
inline constexpr u8 kFixtureUsesScreen = 27;
inline constexpr u8 kShapeEditorScreen = 28;
inline constexpr u8 kPlaybackShapesScreen = 29;
inline constexpr u8 kShapeListScreen = 30;
// 31 is no screen.
inline constexpr u8 kMainMenuScreen = 32;
inline constexpr u8 kPatchScreen = 33;
inline constexpr u8 kDmxInScreen = 34;
inline constexpr u8 kAutogroupsScreen = 35;
inline constexpr u8 kShowsScreen = 36;
inline constexpr u8 kPrinterScreen = 37;
inline constexpr u8 kAutosaveScreen = 38;
inline constexpr u8 kDevicesScreen = 39;
inline constexpr u8 kMidiScreen = 40;
inline constexpr u8 kExtSoundScreen = 41;
inline constexpr u8 kTimeCodeScreen = 42;
inline constexpr u8 kSetupScreen = 43;
inline constexpr u8 kTestsScreen = 44;  // the panel, memory, port and floppy tests
inline constexpr u8 kDmxInTestScreen = 45;
inline constexpr u8 kDmxOutTestScreen = 46;
inline constexpr u8 kHelpScreen = 47;
inline constexpr u8 kFixturesPatchScreen = 48;
inline constexpr u8 kShowInfoScreen = 49;
inline constexpr u8 kMonitorsScreen = 50;
inline constexpr u8 kCurvesScreen = 51;
inline constexpr u8 kSpecialCommandsScreen = 52;
inline constexpr u8 kToolsScreen = 53;
inline constexpr u8 kFileToolsScreen = 54;
inline constexpr u8 kNodeConfigScreen = 55;
inline constexpr u8 kConsoleConfigScreen = 56;
inline constexpr u8 kEthernetScreen = 57;
inline constexpr u8 kTimingsScreen = 58;
inline constexpr u8 kUserPageScreen = 59;

// Non-zero refuses leaving the screen.
using ScreenLeaveRoutine = int (*)();

struct ScreenTableEntry {
  ScreenInitRoutine init = nullptr;    // may be none
  ScreenDrawRoutine draw = nullptr;    // may be none
  u32 followFixture = 0;               // a fixture typed by number also becomes the focus fixture
  ScreenLeaveRoutine leave = nullptr;  // may be none
};
// The table SetScreen and the redraw use: empty after ResetScreens, filled by the console's
// reset from its screen table (a test may put its own routines in).
using ScreenTableRows = std::array<ScreenTableEntry, kScreenCount>;
extern ScreenTableRows ScreenTable;

// The live key slots the dispatcher calls, copied from the default key table
// (command/key_table.h) on every change of screen.
extern KeyHandler KeyHandlerTable[kKeySlotCount];

struct ScreenState {
  u8 CurrentScreen = 0;
  u8 BackScreen = 0;  // the last base screen (0 or 1) shown, with its parameter
  i16 BackParameter = 0;
  u8 ScreenBeforeHelp = 0;
  i16 CurrentParameter = 0;  // the init parameter the current screen was opened with
};
extern ScreenState g_Screens;

// Where the monitor's mouse pointer is and which buttons are held.
struct MouseState {
  u8 column = 0;  // 0..79
  u8 row = 0;     // 0..35
  u8 buttons = 0;
  u8 pointerShown = 0;
};
extern MouseState g_Mouse;

// The base screen the settings keep: 0 or 1.
inline u8 SavedScreen() {
  return Load8(kSettingSavedScreen) == kPartsBaseScreen ? kPartsBaseScreen : kMastersBaseScreen;
}

// The current screen, always a valid table index.
u8 CurrentScreen();

// Opens screen 0..59 with its init parameter; 60 and above goes back (from help to the
// screen before it, otherwise to the last base screen). A refused leave check of the
// current screen changes nothing. -1 as the screen re-opens the current one.
void SetScreen(i16 screen, i16 parameter);
// Key handler: a press goes back.
void BackKey(u8 value);

// Program-start state of the screen manager: screen state, mouse, hooks, the live key table
// from its defaults, an empty screen table, no saved command line.
void ResetScreens();

}  // namespace zn
