// The wheel page: which attributes wheels 1-3 drive for the focus fixture type, the
// palette wheels' positions (the mode flags are the engine's WheelModeFlags). The parser's value clauses turn the
// wheels through here; the wheel keys and pop-ups that change the page are built on it.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Pages of the 67-entry channel order (0 the dimmer, 1 and 2 the position pair, 3 and up
// a parameter); 80 + family in palette wheel mode.
inline constexpr u8 kWheelPositions = 67;
inline constexpr u8 kPaletteWheelPage = 80;
struct WheelPageRecord {
  u8 page = 0;
  u8 basicPage = 1;  // the three wheels drive attributes 0..2
  u8 attributeSelected = 0;
  u16 paletteWheel[6] = {};  // palette index x 8 per family
  u8 typePage[24] = {};      // each type's stored parameter page
};
extern WheelPageRecord WheelPage;

void SelectDimmerWheelPage();
void SelectParameterWheelPage(u8 position);
void SetPaletteWheel(u8 family, u16 position);
// ▲▲ / ▼▼ on the edited attribute.
void StepEditedAttribute(u8 forward);
// The trackball's relative X or Y step.
void MovePositionWheel(u8 attribute, i32 turns);
// Wheel 0..2 turned on the current page; false when the page names no attribute of the
// focus type there (the caller cuts the line).
bool TurnCommandWheel(u8 wheel, i32 turns);
// The wheel token 23..25 that Rn stands for on the current page, -1 when none.
i16 PageWheelToken();
// WHEEL: the wheels take the values of the selection.
void SyncWheelsToSelection();
// The focus type's number of fixture controls (PARAM 0 @ n).
u8 FocusTypeControlCount();

void ResetCommandWheelPage();

}  // namespace zn
