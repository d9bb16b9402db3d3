// What the console core, the engine and the command line need of the setup menus and
// test screens: the monitor configuration's normalisation, the MIDI patch and
// timing profile resets, the patch screen's number limit and channel test, and the
// routines of screens 32-35, 40-47, 50-52 and 56-58.
//
// SetupMenuNumberKey (items 72 "clear show" and 99 "exit", setup/main_menu.h) and
// EditSetupItem belong to the setup menus and are not declared here.
#pragma once

#include "command/setup_calls.h"
#include "core/stores.h"
#include "engine/output_tests.h"
#include "platform/bytes.h"

namespace zn {

// MonitorConfig, bytes of the show memory.
inline constexpr u32 kMonitorConfigCount = 0x05;        // monitors in use, 1..available
inline constexpr u32 kMonitorConfigAssignment = 0x08;   // slot showing the console screen
inline constexpr u32 kMonitorConfigBase = 0x10;         // 3 x u8 panel of base screen 1-3;
                                                        // base screen 1's is the saved screen
inline constexpr u32 kMonitorConfigBaseScreens = 0x13;  // monitors showing a panel
inline constexpr u32 kMonitorConfigAutoScroll = 0x34fd5;
inline constexpr u32 kMonitorConfigChannelsOrder = 0x34fd6;
inline constexpr u32 kMonitorConfigChannelsNewPage = 0x34fd7;
inline constexpr u32 kMonitorConfigFixturesOrder = 0x34fd8;
inline constexpr u32 kMonitorConfigFixturesNewPage = 0x34fd9;
inline constexpr u32 kMonitorConfigAuxFix = 0x34fda;        // monitors with fixed pages
inline constexpr u32 kMonitorConfigPagesPerStep = 0x34fdb;  // derived ("free monitors")
inline constexpr u32 kMonitorConfigOnlyStored = 0x35a4a;

// The most monitors the console may use (console state, not saved); the start-up sets 2.
extern u8 g_AvailableMonitors;

// Brings the monitor configuration into range, in this order (m monitors, B base screens,
// A aux fix monitors):
//   1. m of 0 or above the available monitors becomes 1;
//   2. an assignment of m or more becomes 0;
//   3. base screen 1's panel above 1 becomes 0, base screens 2's and 3's above 1 become 1;
//   4. B of 0 or above max(1, m - 1) becomes 1;
//   5. A above max(0, m - B - 1) becomes that maximum;
//   6. pages per step = 1 with one monitor, else m - B - A.
// With two monitors available B is always 1 and A always 0.
void NormaliseMonitorConfig();

// full 1: the default MIDI patch into the 874 bytes at show memory 0x218:
// master faders -> controllers 0-47, analog faders -> 48-55, wheels -> 56-63, master
// keys -> notes 0-47, console keys 0-79 -> notes 48-127 and 80-94 -> controllers 64-78,
// mouse and keyboard -> controllers 79-83, program changes from page 1, all active; the
// masters beyond the master count (show memory 0x04) are none. full 0: only the entries
// of the masters beyond the master count become none.
void ResetMidiPatch(int full);
// True when the MIDI patch equals the full default (the show information and the MIDI
// screen's "1:1").
bool IsMidiPatchDefault();

// ResetTimingProfiles, which the cue store's start calls, is declared in core/stores.h.
// One built-in profile (0..5) into the show.
void CopyDefaultTimingProfile(u8 profile);

// Timing row types: what kind of output a row of a profile times.
enum TimingRowType : u8 {
  kTimingNone = 0,
  kTimingHtp = 1,
  kTimingDimm = 2,
  kTimingChan = 3,
  kTimingLtp = 4,
  kTimingXy = 5,
  kTimingPos = 6,
  kTimingDim = 7,
  kTimingCol = 8,
  kTimingGob = 9,
  kTimingBeam = 10,
  kTimingXtra = 11,
  kTimingSizeShape = 12,
  kTimingRateShape = 13,
  kTimingShape = 14,
};

// Set by the channel patch screen while its cursor is in a DMX address column and no
// value is edited.
extern u8 g_PatchScreenInDmxColumn;


// The setup screens (the contract is in screens/screen_services.h). Screens 33, 45 and
// 46 take the redraw bits; screen 44's draw routine runs the tests. The main menu is in
// main_menu.cpp; the others do nothing until they are built.
void InitMainMenuScreen(i16 parameter);  // 32
void DrawMainMenuScreen();
void InitPatchScreen(i16 parameter);  // 33
void DrawPatchScreen(u8 redrawBits);
// Leaving screen 33 ends its channel and dimmer test (patch_screen.cpp).
int LeavePatchScreen();
void ResetPatchScreen();
void InitDmxInScreen(i16 parameter);  // 34
void DrawDmxInScreen();
void InitAutogroupsScreen(i16 parameter);  // 35
void DrawAutogroupsScreen();
void InitMidiScreen(i16 parameter);  // 40
void DrawMidiScreen();
void InitExtSoundScreen(i16 parameter);  // 41
void DrawExtSoundScreen();
void InitTimeCodeScreen(i16 parameter);  // 42
void DrawTimeCodeScreen();
// Screen 42's apply: the number typed on the command line to the header field or the event
// column under the cursor; 0 nothing typed, 1 handled, 2 refused with a message.
u8 EditTimeCodeSetting();
void InitSetupScreen(i16 parameter);  // 43
void DrawSetupScreen();
void InitTestScreen(i16 parameter);  // 44
void RunTestScreens();
void InitDmxInTestScreen(i16 parameter);   // 45
void InitDmxOutTestScreen(i16 parameter);  // 46
void DrawDmxTestScreen(u8 redrawBits);     // 45 and 46
void InitHelpScreen(i16 parameter);        // 47
void DrawHelpScreen();
void InitMonitorsScreen(i16 parameter);  // 50
void DrawMonitorsScreen();
void InitCurvesScreen(i16 parameter);  // 51
void DrawCurvesScreen();
void InitSpecialCommandsScreen(i16 parameter);  // 52
void DrawSpecialCommandsScreen();
void InitConsoleConfigScreen(i16 parameter);  // 56
void DrawConsoleConfigScreen();
void InitEthernetScreen(i16 parameter);  // 57
void DrawEthernetScreen();
// Screen 57's apply: the number typed on the command line (or the edited name) to the
// field under the cursor; 0 nothing typed, 1 handled, 2 refused with a message.
u8 EditEthernetSetting();
// The same for a number in tenths already read from the command line.
u8 ApplyEthernetNumber(u16 tenths);
void InitTimingsScreen(i16 parameter);  // 58
void DrawTimingsScreen();

// Program-start state of the patch screen's column, the channel patch test and the
// available monitors (the folder's whole reset is ResetSetupState, setup_reset.h).
void ResetSetupServices();
// The timing profile under test forgotten.
void ResetTimingsScreen();

}  // namespace zn
