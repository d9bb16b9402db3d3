// What the console screens ask of the command line and its keys (src/command defines
// these).
#pragma once

#include "platform/bytes.h"

namespace zn {

// 1 while an option pop-up is open; draws it over text screen 1 (command/option_popups).
u8 OptionPopupOpen();
// X1 and X2 on the open pop-up: screens that page their own lists with these keys hand
// them over while a pop-up is open.
void PagePopupForward(u8 value);
void PagePopupBack(u8 value);
// 1 when a stored shape (its record) suits the filter and at least one of its layers can
// act on the selection (mode 1) or the current Editor shape's targets (mode 0)
// (command/palette_shape_commands.cpp).
u8 ShapeFitsSelection(u32 record, u8 filter, u8 mode);
// Opens the ListWindow on an object (its command token and number), shown or active, with
// the mouse on its rows (command/cue_group_commands.cpp).
void OpenObjectListWindow(i16 token, u16 number, bool active);

}  // namespace zn
