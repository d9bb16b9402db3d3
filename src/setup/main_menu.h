// The main setup menu (screen 32, opened by MENU): the operator types a two-digit item
// number, or clicks an item, and the menu opens that item's screen. Item 72 deletes the
// console show and item 99 leaves the program, each after a question.
//
// InitMainMenuScreen and DrawMainMenuScreen are the screen's routines (setup_services.h).
#pragma once

#include "platform/bytes.h"
#include "ui/modal.h"
#include "ui/screen_manager.h"

namespace zn {

// The digits typed on the menu: -1 before the first, then the first digit, then the item.
extern i16 SetupMenuNumber;

// The DigitHook of the menu: the first digit shows on the command line and is kept, the
// second completes the item number and acts on it.
void SetupMenuNumberKey(u8 digit);
// Opens the screen of an item; a number that is no item goes back to the output screen.
void SetupMenuDispatch(i16 item);

// Where an item leads: screens first..last open `screen`, with the item number as the
// parameter when `itemParameter` is set, else with `parameter`. An item whose screen is
// not built (`built` false) goes back to the output screen, as a number that is no item.
struct SetupMenuTarget {
  u8 firstItem;
  u8 lastItem;
  u8 screen;
  i16 parameter;
  bool itemParameter;
  bool built;
};
// The target of an item, none for 72, 99 and numbers that are no item.
const SetupMenuTarget* FindSetupMenuTarget(i16 item);

// AskOnMessageLine and MouseHooksAway, which the menus use, are the modal loops' (ui/modal.h).

// A security code below this value is set (item 72 is then locked).
inline constexpr u32 kNoSecurityCode = 100'000'000;

// Program-start state: no item number typed.
void ResetMainMenu();

}  // namespace zn
