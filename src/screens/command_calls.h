// What the console screens ask of the command line and its keys (src/command defines
// these).
#pragma once

#include "platform/bytes.h"

namespace zn {

// 1 while an option pop-up is open; draws it over text screen 1 (command/popups).
u8 OptionPopupOpen();
// Opens the ListWindow on an object (its command token and number), shown or active, with
// the mouse on its rows (command/cue_group_commands.cpp).
void OpenObjectListWindow(i16 token, u16 number, bool active);

}  // namespace zn
