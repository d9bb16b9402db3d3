// The contents view that the contents screens (3, 10-12) and the fixture where-used view
// share: a level image drawn page by page with the channel display's page map, with the
// contents screens' own attribute window per fixture type, or in the shape modes as the
// list of its shape layers; and its keys.
#pragma once

#include "platform/bytes.h"

namespace zn {

struct ContentsRecord {
  u8 mode = 0;       // 0 levels, 1 shape layers with their parameters, 2 with their targets
  i16 layers = -1;   // the shown object's shape layers less 1, -1 none
  i16 field = 0;     // the selected layer (mode 2) or Games pair (mode 1)
};
extern ContentsRecord Contents;

// Every type's contents window back to the first window position.
void ResetContentsWindows();
// The window of every type at its first order position of family 0..5 (POS .. XTRA), or
// the first window position when the type has none.
void SetContentsWindowsToFamily(u8 family);

// Draws the image: the page at ListCursor.cursor (a free page makes it 1) from the page
// map's sections, or the shape layers in modes 1 and 2.
void DrawContentsView(u32 image);
// One step through the object; 1 when the step leaves it (the caller shows the previous or
// next object).
u8 ScrollContentsUp();
u8 ScrollContentsDown();

// Installs left, right, POS .. XTRA, EDIT+ and EXIT of the contents view, and the up and
// down keys given (the screen's own object steps around ScrollContents*).
void InstallContentsKeys(void (*up)(u8), void (*down)(u8));

void ResetContentsView();

}  // namespace zn
