// Updates and screen redraw: every change of a stored object becomes redraw bits for what
// is on screen, and a redraw draws the current screen and then the parts every monitor
// shares (the output monitors, the status line and bank rows, the command line band, the
// message line, the take-control boxes). Screens never draw on their own.
//
// Redraw bits (the value of 0x0c0e, ORed while pending): 0x01 message line, 0x02 command
// line band, 0x04 time-code area, 0x08 live values of the DMX test screens, 0x10
// crossfader area, 0x20 masters area, 0x40 feedback mark and the Editor's shape marks,
// 0x80 status line and bank rows; 0xFF clears and draws everything.
#pragma once

#include "platform/bytes.h"

namespace zn {

enum RedrawBits : u8 {
  kRedrawMessageLine = 0x01,
  kRedrawCommandBand = 0x02,
  kRedrawTimeCode = 0x04,
  kRedrawDmxTest = 0x08,
  kRedrawCrossfaders = 0x10,
  kRedrawMasters = 0x20,
  kRedrawMarks = 0x40,
  kRedrawStatus = 0x80,
  kRedrawAll = 0xff,
};

// Class 0x0c: the update events 0x0c00-0x0c0d and 0x0c0f, and the redraw 0x0c0e.
void DispatchUpdateEvent(u16 code, u8 value);
// The redraw itself.
void RedrawScreens(u8 bits);
// Program-start state of the redraw (console/redraw.cpp): no redraw being drawn.
void ResetRedraw();
// What the time code's change (0x0700, 0x0c09) redraws.
void TimeCodeRedraw();

// Prepares text screen 1 for a screen: every row blank, row 0 in the title attribute, the
// body in the scheme's colour, row 34 in the band colour; the title at row 0 and the
// bottom text at row 35.
void DrawScreenTitle(const char* title, const char* bottom, u8 titleAttr);
// For screens whose contents are not drawn yet: their title, on a full redraw only (a
// partial redraw leaves the screen as it is, as a real screen would).
void DrawPlaceholderTitle(const char* title);
// The notice that a slave console's menus are run by the master console.
void ShowMenuNotOperative();

// The shared areas, each on its own (the redraw runs them by its bits).
void DrawStatusLine();
void DrawBankRows();
void DrawCommandBand();
void DrawMessageLine();

}  // namespace zn
