// What the console screens ask of the command line and its keys (src/command defines
// these).
#pragma once

#include "platform/bytes.h"

namespace zn {

// 1 while an option pop-up is open; draws it over text screen 1 (command/popups).
u8 OptionPopupOpen();
// 1 when a stored shape (its record) suits the filter and at least one of its layers can
// act on the selection (mode 1) or the current Editor shape's targets (mode 0)
// (command/palette_shape_commands.cpp).
u8 ShapeFitsSelection(u32 record, u8 filter, u8 mode);
// Opens the ListWindow on an object (its command token and number), shown or active, with
// the mouse on its rows (command/cue_group_commands.cpp).
void OpenObjectListWindow(i16 token, u16 number, bool active);

}  // namespace zn
