/*
 * Draws a two-column menu of numbered items and turns a two-digit number into a screen change. The
 * init function installs the digit hook, which gathers the digits in SetupMenuNumber and passes
 * the finished number to SetupMenuDispatch. Deleting the show and exiting are handled there
 * directly; other numbers are looked up in a table of item ranges, and one without a built screen
 * leads back to the output screen. Drawing also registers the mouse areas, so it has to run again
 * whenever the security code changes, as that decides whether the delete item is offered.
 */
#include "setup/main_menu.h"

#include <cstdio>
#include <cstring>

#include "command/key_handlers.h"
#include "core/events.h"
#include "core/fixture_types.h"
#include "core/heap.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "engine/engine_init.h"
#include "library/library_services.h"
#include "platform/window_link.h"
#include "setup/setup_services.h"
#include "ui/beeper.h"
#include "ui/console_calls.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/popup_items.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

// -1 while no digit is typed, then the first digit, then the whole number: 7 and 9 take it from -1
// to 7 to 79. It outlives the key handler, so whatever leaves it set decides how the next digit is
// read.
i16 SetupMenuNumber = -1;

namespace {

constexpr i16 kNoMenuNumber = -1;
// This item and kExitItem have no row in the target table; SetupMenuDispatch must test for them
// before the lookup, which would otherwise send both back to the output screen.
constexpr i16 kDeleteShowItem = 72;
constexpr i16 kExitItem = 99;

constexpr const char* kModelName = "KORVO_ZEL  ";
constexpr const char* kSoftwareVersion = "3.34";

constexpr u8 kLeftColumn = 1;
constexpr u8 kRightColumn = 41;
constexpr u8 kGroupBandWidth = 30;
constexpr u8 kGroupBandAttr = 0x7F;
// Covers the 23 characters of the delete item's text plus one cell; a longer text needs a larger
// width here.
constexpr u8 kLockedItemWidth = 24;
constexpr u8 kLockedItemAttr = 0xF7;
constexpr u8 kExitBoxAttr = 0x4F;
// The box takes rows 14 to 18, which puts the question on its middle row, 16.
constexpr u32 kExitBoxFirstRow = 14;
constexpr u32 kExitBoxRows = 5;
constexpr u32 kExitTextRow = 16;

// Where the items lead. An item goes back to the output screen until its screen is built;
// building one means setting its `built` here.
constexpr SetupMenuTarget kSetupMenuTargets[] = {
    {1, 1, kPatchScreen, 0, false, true},              // Channels: channel patch
    {2, 2, kPatchScreen, 1, false, true},              // Dimmers: dimmer patch
    {3, 3, kDmxInScreen, 0, false, true},              // Dmx In
    {4, 4, kFixturesPatchScreen, 0, false, true},      // Fixtures
    {5, 5, kCurvesScreen, 0, false, true},             // Define Curves
    {6, 6, kTimingsScreen, 0, false, true},            // Define Timings
    {7, 7, kAutogroupsScreen, 0, false, true},         // Autogroups
    {10, 10, kShowsScreen, 0, false, true},            // Shows
    {11, 11, kPrinterScreen, 0, false, false},         // Printer
    {12, 12, kAutosaveScreen, 0, false, true},         // Autosave
    {20, 20, kDevicesScreen, 0, false, true},          // Devices
    {21, 21, kMidiScreen, 0, false, true},             // Midi
    {22, 22, kExtSoundScreen, 0, false, true},         // Ext & Sound
    {23, 23, kTimeCodeScreen, 0, false, true},         // Time Code
    {30, 36, kSetupScreen, 0, true, true},             // setup rows, at the item's section
    {40, 40, kEthernetScreen, 0, false, true},         // Ethernet Configuration
    {50, 50, kConsoleConfigScreen, 0, false, true},    // Console Configuration
    {60, 60, kMonitorsScreen, 0, false, true},         // Monitors Configuration
    {69, 69, kHelpScreen, 0, false, true},             // Help
    {70, 71, kSpecialCommandsScreen, 0, true, true},   // special commands
    {79, 79, kToolsScreen, 0, false, true},            // Tools, Software Updates...
    {80, 82, kTestsScreen, 0, true, true},             // panel tests
    {83, 83, kDmxInTestScreen, 0, false, true},        // Dmx In test
    {84, 84, kDmxOutTestScreen, 0, false, true},       // Dmx Out test
    {85, 88, kTestsScreen, 0, true, true},             // memory and port tests
    {90, 90, kTestsScreen, 0, true, true},             // floppy disk test
};

// The menu's text: group titles (item -1) in their band, items with their mouse area.
struct MenuLine {
  u8 row;
  u8 column;
  // The number to type for the line, or kGroup for a title, which gets no mouse area.
  i16 item;
  const char* text;
};
constexpr i16 kGroup = -1;

// clang-format off
constexpr MenuLine kMenuLines[] = {
    {2, kLeftColumn, kGroup, "PATCHS"},
    {3, kLeftColumn, 1, "01: Channels"},
    {4, kLeftColumn, 2, "02: Dimmers"},
    {5, kLeftColumn, 3, "03: Dmx In"},
    {6, kLeftColumn, 4, "04: Fixtures"},
    {7, kLeftColumn, 5, "05: Define Curves"},
    {8, kLeftColumn, 6, "06: Define Timings"},
    {9, kLeftColumn, 7, "07: Autogroups"},
    {11, kLeftColumn, kGroup, "SHOWS & PRINTER"},
    {12, kLeftColumn, 10, "10: Shows"},
    {13, kLeftColumn, 11, "11: Printer"},
    {14, kLeftColumn, 12, "12: Autosave"},
    {16, kLeftColumn, kGroup, "MULTIMEDIA"},
    {17, kLeftColumn, 20, "20: Devices"},
    {18, kLeftColumn, 21, "21: Midi"},
    {19, kLeftColumn, 22, "22: Ext & Sound"},
    {20, kLeftColumn, 23, "23: Time Code"},
    {22, kLeftColumn, kGroup, "SETUP"},
    {23, kLeftColumn, 30, "30: Editor & Times"},
    {24, kLeftColumn, 31, "31: Playbacks"},
    {25, kLeftColumn, 32, "32: System"},
    {26, kLeftColumn, 33, "33: Dmx Outs Updates"},
    {27, kLeftColumn, 34, "34: Security"},
    {28, kLeftColumn, 35, "35: Remote & PocketPC"},
    {29, kLeftColumn, 36, "36: Power-Up Macro"},
    {31, kLeftColumn, kGroup, "ETHERNET"},
    {32, kLeftColumn, 40, "40: Ethernet Configuration"},
    {2, kRightColumn, kGroup, "CONSOLE CONFIGURATION"},
    {3, kRightColumn, 50, "50: Console Configuration"},
    {6, kRightColumn, kGroup, "MONITOR & HELP"},
    {7, kRightColumn, 60, "60: Monitors Configuration"},
    {8, kRightColumn, 69, "69: Help"},
    {10, kRightColumn, kGroup, "SPECIAL COMMANDS"},
    {11, kRightColumn, 70, "70: Multimedia Panel"},
    {12, kRightColumn, 71, "71: Status & Playbacks Zero"},
    {13, kRightColumn, kDeleteShowItem, "72: Delete Console Show"},
    {14, kRightColumn, 79, "79: Tools, Software Updates..."},
    {16, kRightColumn, kGroup, "TESTS"},
    {17, kRightColumn, 80, "80: Inputs"},
    {18, kRightColumn, 81, "81: Outputs"},
    {19, kRightColumn, 82, "82: Vga & Display"},
    {20, kRightColumn, 83, "83: Dmx In"},
    {21, kRightColumn, 84, "84: Dmx Out"},
    {22, kRightColumn, 85, "85: Memory"},
    {23, kRightColumn, 86, "86: Midi"},
    {24, kRightColumn, 87, "87: Rs232"},
    {25, kRightColumn, 88, "88: Zn-Link"},
    {27, kRightColumn, 90, "90: Floppy Disk"},
    {30, kRightColumn, kGroup, "QTE"},
    {31, kRightColumn, kExitItem, "99: Exit"},
};
// clang-format on

bool SecurityCodeSet() { return SecurityCode() < kNoSecurityCode; }

void BackToOutputScreen() { SetScreen(kBackScreen, 0); }

// Reads the security code at each draw, so the locked look follows the code's state at the last
// redraw, while SetupMenuDispatch checks it again when the item is chosen.
void DrawMenuLine(const MenuLine& line) {
  const u32 cell = TextCell(line.row, line.column);
  if (line.item == kGroup) {
    FillRows(kMainTextScreen, kAttrPlane, cell, 1, kGroupBandAttr, kGroupBandWidth);
    // The text starts one cell inside the band: for the left column the band begins at column 1
    // and the title at column 2.
    PutText(kMainTextScreen, cell + 1, line.text);
    return;
  }
  const u32 length = PutText(kMainTextScreen, cell, line.text);
  if (line.item == kDeleteShowItem && SecurityCodeSet()) {
    FillRows(kMainTextScreen, kAttrPlane, cell, 1, kLockedItemAttr, kLockedItemWidth);
    // Returning before AddPopupItem leaves the locked item visible but without a mouse area.
    return;
  }
  PopupItem item;
  item.kind = kPopupItemCode;
  item.firstColumn = line.column;
  // One past the last text cell: 12 characters from column 1 give an end of 13.
  item.endColumn = static_cast<u8>(line.column + length);
  item.row = line.row;
  // The item is split into the two digits a user would type: 72 gives 7 and 2, and item 3 gives 0
  // and 3.
  item.value = static_cast<i16>(line.item / 10);
  item.followUp = static_cast<i16>(line.item % 10);
  AddPopupItem(item);
}

// Asks first and changes nothing if the answer is no; the menu then stays open and is redrawn in
// full. After a yes the show is cleared before the next screen is requested.
void DeleteConsoleShow() {
  if (!AskOnMessageLine(kMsgDeleteShowQuestion)) {
    PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
    return;
  }
  StopBeeps();
  ClearConsoleShow();
  SetScreen(kShowInfoScreen, 0);
}

// Runs as a blocking question inside the key handler, so the box is painted with RepaintMonitor
// before the wait instead of being left to a queued redraw.
void AskExit() {
  DispatchEvent(kRedrawEvent, kRedrawCommandBand);
  const u32 cell = TextCell(kExitBoxFirstRow, 0);
  FillRows(kMainTextScreen, kCharPlane, cell, kExitBoxRows, ' ', kTextColumns);
  FillRows(kMainTextScreen, kAttrPlane, cell, kExitBoxRows, kExitBoxAttr, kTextColumns);
  PutText(kMainTextScreen, TextCell(kExitTextRow, 0), MessageText(kMsgExitQuestion));
  RepaintMonitor();
  bool enter;
  {
    // The inner block limits this object's life to the wait, so it is gone before either outcome
    // is carried out.
    MouseHooksAway away;
    enter = WaitKeyPress();
  }
  // A true result leads to the shows screen; any other answer ends in FatalExit.
  if (enter) {
    SetScreen(kShowsScreen, 0);
    return;
  }
  FatalExit("");
}

}  // namespace

// Both range ends are inclusive and the ranges don't overlap, so the order of rows doesn't matter.
// Gaps such as 8, 37 or 89 give nullptr; a found pointer refers to the constant table and stays
// valid.
const SetupMenuTarget* FindSetupMenuTarget(i16 item) {
  for (const SetupMenuTarget& t : kSetupMenuTargets) {
    if (item >= t.firstItem && item <= t.lastItem) return &t;
  }
  return nullptr;
}

void SetupMenuDispatch(i16 item) {
  // With a security code set, 72 fails this test, finds no row in the table and goes back to the
  // output screen, so typing the number can't get round the lock.
  if (item == kDeleteShowItem && !SecurityCodeSet()) {
    DeleteConsoleShow();
    return;
  }
  if (item == kExitItem) {
    AskExit();
    return;
  }
  const SetupMenuTarget* target = FindSetupMenuTarget(item);
  if (target == nullptr || !target->built) {
    BackToOutputScreen();
    return;
  }
  // Ranges that share a screen pass the item itself, so 34 opens the setup screen with parameter
  // 34; the others pass the row's fixed value, so 2 opens the patch screen with 1.
  SetScreen(target->screen, target->itemParameter ? item : target->parameter);
}

// Item numbers below 10 need their leading zero: 0 then 4 gives 4, while a lone 4 waits for a
// second digit. Values above 9 are ignored and leave the number as it was.
void SetupMenuNumberKey(u8 digit) {
  if (digit > 9) return;
  if (SetupMenuNumber == kNoMenuNumber) {
    SetupMenuNumber = digit;
    AppendToken(digit);
    return;
  }
  AppendToken(digit);
  // The command is finished before the dispatch, which may change the screen or stop to ask a
  // question.
  FinishCommand();
  // Only a declined deletion keeps the menu with a number; its next digit leaves.
  const int number = SetupMenuNumber * 10 + digit;
  // After a declined 72, a further 5 makes 725, which matches no item. The cap at 999 keeps the
  // value within i16 however many digits follow.
  SetupMenuNumber = static_cast<i16>(number > 999 ? 999 : number);
  SetupMenuDispatch(SetupMenuNumber);
}

void InitMainMenuScreen(i16 parameter) {
  g_ScreenHooks.DigitHook = SetupMenuNumberKey;
  // A reactivated screen keeps its half-typed number: with 7 already entered, a 9 after the return
  // still selects 79. Any other parameter starts afresh.
  if (parameter != kReactivateScreen) SetupMenuNumber = kNoMenuNumber;
}

void DrawMainMenuScreen() {
  DrawScreenTitle("Menu", MessageText(kMsgPopupHint), BandAttr());
  char header[40];
  // The precision cuts the version to four characters; with the present strings the header takes
  // 29 of the buffer's 40 bytes.
  std::snprintf(header, sizeof header, "%s Soft %.4s  Q.T.E.", kModelName, kSoftwareVersion);
  PutText(kMainTextScreen, TextCell(kTitleRow, 30), header);
  // The areas are rebuilt from nothing at each draw; without this the items of an earlier draw
  // would remain beside the new ones, including a delete item that has since been locked.
  ClearPopupItems();
  for (const MenuLine& line : kMenuLines) DrawMenuLine(line);
  g_ScreenHooks.PopupMouseHook = ClickPopupItem;
}

void ResetMainMenu() { SetupMenuNumber = kNoMenuNumber; }

}  // namespace zn
