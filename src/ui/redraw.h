// Redraw requests: the bits a change posts with the redraw event 0x0c0e, and the title
// every screen's draw routine starts from. The redraw pass that answers them is the
// console's (console/redraw.h). Screens never draw on their own.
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

// The bits of the redraw being drawn, for the routines that take none; the redraw pass
// (console/redraw.cpp) sets it while it draws.
extern u8 g_RedrawBitsNow;
// Program-start state of the redraw: no redraw being drawn.
void ResetRedraw();

// Prepares text screen 1 for a screen: every row blank, row 0 in the title attribute, the
// body in the scheme's colour, row 34 in the band colour; the title at row 0 and the
// bottom text at row 35.
void DrawScreenTitle(const char* title, const char* bottom, u8 titleAttr);
// For screens whose contents are not drawn yet: their title, on a full redraw only (a
// partial redraw leaves the screen as it is, as a real screen would).
void DrawPlaceholderTitle(const char* title);

}  // namespace zn
