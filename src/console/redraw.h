// The redraw pass: every change of a stored object becomes redraw bits for what is on
// screen, and a redraw draws the current screen and then the parts every monitor shares
// (the output monitors, the status line and bank rows, the command line band, the message
// line, the take-control boxes). The bits are those of ui/redraw.h.
#pragma once

#include "platform/bytes.h"
#include "ui/redraw.h"

namespace zn {

// Class 0x0c: the update events 0x0c00-0x0c0d and 0x0c0f, and the redraw 0x0c0e.
void DispatchUpdateEvent(u16 code, u8 value);
// The redraw itself.
void RedrawScreens(u8 bits);
// What the time code's change (0x0700, 0x0c09) redraws.
void TimeCodeRedraw();

// The notice that a slave console's menus are run by the master console.
void ShowMenuNotOperative();

// The shared areas, each on its own (the redraw runs them by its bits).
void DrawStatusLine();
void DrawBankRows();
void DrawCommandBand();
void DrawMessageLine();

}  // namespace zn
