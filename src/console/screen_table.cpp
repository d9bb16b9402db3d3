/*
 * Gives every screen number its init and draw routines and some of them a leave routine. A row's
 * place in kRows is its screen number, so rows can't be inserted, dropped or reordered without
 * renumbering the screens. Draw routines that take no redraw bits are fitted to the table by two
 * templates: one draws on each request, the other on a full redraw only. BuildScreenTable copies
 * the rows and adds the leave routines, and InstallScreenTable copies the finished table over the
 * one in use.
 */
#include "console/screen_table.h"

#include "core/settings.h"
#include "library/library_services.h"
#include "network/network.h"
#include "screens/screen_services.h"
#include "setup/setup_services.h"
#include "storage/remote_disk.h"
#include "storage/storage_services.h"
#include "ui/screen_manager.h"

namespace zn {

namespace {

// Fits a draw routine without parameters to the table's signature. The redraw bits are dropped, so
// even a partial redraw runs the whole routine.
template <void (*Draw)()>
void DrawAll(u8) {
  Draw();
}

// Screens drawn whole, on a full redraw only: a partial redraw (the status band, the
// message line) leaves them as they are.
template <void (*Draw)()>
void DrawFull(u8 bits) {
  // Only the value 0xff, all bits set, counts as a full redraw; with bits of 0x01, for example,
  // nothing is drawn.
  if (bits == 0xff) Draw();
}

// The base screens show the channel display on a lone monitor (its panel page being the
// panel itself); with more monitors the channel rows go to the others and text screen 1
// keeps the panel.
void DrawBaseScreen(u8 bits, void (*panel)(u8, u8)) {
  const i16 row = GetChannelViewRow();
  // Both conditions must hold: one monitor and row 5 give DrawChannelRows(1, bits, 5), while two
  // monitors with row 5, or one monitor with row 0, give the panel.
  if (MonitorCount() <= 1 && row != 0) {
    DrawChannelRows(1, bits, row);
  } else {
    panel(1, bits);
  }
}
// A table entry receives the bits alone, so this wrapper and the next one supply the panel routine
// to draw.
void DrawMastersBaseScreen(u8 bits) { DrawBaseScreen(bits, DrawMastersPanel); }
void DrawPartsBaseScreen(u8 bits) { DrawBaseScreen(bits, DrawPartsPanel); }

// Leaving screen 48 also ends its position test: its offsets must not stay on stage.
int LeaveFixturesPatchScreen() {
  // A nonzero result keeps the operator on the screen. It is passed on unchanged, and the position
  // test then goes on, because the screen it belongs to is still in use.
  const int stay = CommitFixtureEdit(0);
  if (stay == 0) EndPositionTest();
  return stay;
}
// Leaving the File Tools screen ends its remote disk list.
int LeaveFileToolsScreen() {
  EndDiskList();
  // Leaving is never refused here; 0 has the same meaning as `stay` being 0 above.
  return 0;
}

// clang-format off
const ScreenTableRows kRows = {{
    {InitOutputScreen, DrawMastersBaseScreen, 1},                      // 0
    {InitOutputScreen, DrawPartsBaseScreen, 1},                        // 1
    {InitMastersView, DrawFull<DrawMastersView>, 1},                    // 2
    {InitMasterContentsScreen, DrawFull<DrawMasterContentsScreen>, 1},  // 3
    {InitPaletteListView, DrawAll<DrawPaletteListView>, 1},            // 4
    {InitCueListView, DrawAll<DrawCueListView>, 1},
    {InitGroupListView, DrawAll<DrawGroupListView>, 1},
    {InitEffectListView, DrawAll<DrawEffectListView>, 1},
    {InitPageListView, DrawAll<DrawPageListView>, 1},
    {InitMacroListView, DrawAll<DrawMacroListView>, 1},                // 9
    {InitPaletteContentsView, DrawFull<DrawPaletteContentsView>, 1},    // 10
    {InitCueContentsView, DrawFull<DrawCueContentsView>, 1},
    {InitGroupContentsView, DrawFull<DrawGroupContentsView>, 1},
    {InitEffectContentsView, DrawFull<DrawEffectContentsView>, 1},
    {InitPageContentsView, DrawFull<DrawPageContentsView>, 1},
    {InitMacroContentsView, DrawFull<DrawMacroContentsView>, 1},        // 15
    {InitPaletteListScreen, DrawAll<DrawPaletteListScreen>, 0},        // 16
    {InitCueListScreen, DrawAll<DrawCueListScreen>, 0},
    {InitGroupListScreen, DrawAll<DrawGroupListScreen>, 0},
    {InitEffectListScreen, DrawAll<DrawEffectListScreen>, 0},
    {InitPageListScreen, DrawAll<DrawPageListScreen>, 0},
    {InitMacroListScreen, DrawAll<DrawMacroListScreen>, 0},            // 21
    {InitEffectStepsScreen, DrawAll<DrawEffectStepsScreen>, 0},        // 22
    {InitPageEditScreen, DrawAll<DrawPageEditScreen>, 0},
    {InitMastersScreen, DrawFull<DrawMastersScreen>, 0},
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

// clang-format on

ScreenTableRows BuildScreenTable() {
  // The rows hold no leave routines and kRows is const, so they are filled in on a copy.
  ScreenTableRows table = kRows;
  // These four assignments go by screen constant, not by row. Each constant must match its row's
  // place in kRows, as kFixturesPatchScreen must match row 48, or the leave routine runs for
  // another screen.
  table[kPatchScreen].leave = LeavePatchScreen;
  table[kFixturesPatchScreen].leave = LeaveFixturesPatchScreen;
  table[kDevicesScreen].leave = CommitDeviceEdit;
  table[kFileToolsScreen].leave = LeaveFileToolsScreen;
  return table;
}

}  // namespace

// Must stay below kRows, because objects of one source file are initialised in the order of their
// definitions. Static initialisers in other files can't rely on this table being filled yet.
const ScreenTableRows DefaultScreenTable = BuildScreenTable();

// Replaces every row, so changes made to ScreenTable since the last call are lost, while
// DefaultScreenTable stays const.
void InstallScreenTable() { ScreenTable = DefaultScreenTable; }

}  // namespace zn
