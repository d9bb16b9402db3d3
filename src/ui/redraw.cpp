/*
 * Holds the bits of the redraw in progress and lays out the blank frame that screens draw into.
 */
#include "ui/redraw.h"

#include "core/settings.h"
#include "ui/text_screen.h"

namespace zn {

u8 g_RedrawBitsNow = 0;

void ResetRedraw() { g_RedrawBitsNow = 0; }

void DrawScreenTitle(const char* title, const char* bottom, u8 titleAttr) {
  // Has to come first: it sets the whole screen to the body attribute, and the title and band rows
  // are then coloured over it.
  ClearTextScreen(kMainTextScreen, BodyAttr());
  FillRows(kMainTextScreen, kAttrPlane, TextCell(kTitleRow, 0), 1, titleAttr, kTextColumns);
  FillRows(kMainTextScreen, kAttrPlane, TextCell(kCommandBandRow, 0), 1, BandAttr(), kTextColumns);
  if (title != nullptr) PutText(kMainTextScreen, TextCell(kTitleRow, 0), title);
  if (bottom != nullptr) PutText(kMainTextScreen, TextCell(kMessageRow, 0), bottom);
}

void DrawPlaceholderTitle(const char* title) {
  if (g_RedrawBitsNow == kRedrawAll) DrawScreenTitle(title, nullptr, BandAttr());
}

}  // namespace zn
