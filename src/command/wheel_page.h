// The command line's side of the wheel page (engine/wheel_page.h keeps the state): the
// parser's value clauses turn the wheels and step the edited attribute through here.
#pragma once

#include "engine/wheel_page.h"
#include "platform/bytes.h"

namespace zn {

void SelectDimmerWheelPage();
void SelectParameterWheelPage(u8 position);
void SetPaletteWheel(u8 family, u16 position);
// ▲▲ / ▼▼ on the page's attribute: the WHEEL key's stepper first, else the attribute's
// next or previous step; on palette wheels the page's family moves by one palette. `time`
// is the command's fade time for a recalled palette.
void StepEditedAttribute(u8 forward, i16 time);
// The trackball's relative X or Y step.
void MovePositionWheel(u8 attribute, i32 turns);
// Wheel 0..2 turned on the current page; false when the page names no attribute of the
// focus type there (the caller cuts the line).
bool TurnCommandWheel(u8 wheel, i32 turns, i16 time);
// The wheel token 23..25 that Rn stands for on the current page, -1 when none.
i16 PageWheelToken();
// WHEEL: the selection takes the first selected fixture's value of the page's attribute;
// on palette wheels every family's wheel takes the first fixture's palette.
void SyncWheelsToSelection(i16 time);
// The focus type's number of fixture controls (PARAM 0 @ n).
u8 FocusTypeControlCount();
// The order position wheel 0..2 drives on the current page of the focus type; 255 when
// none (past the order table).
u8 WheelDrivenPosition(u8 wheel);

}  // namespace zn
