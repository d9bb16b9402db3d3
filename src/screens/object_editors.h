// What the editors of one stored object share (the effect steps, the page and the macro
// keys editors): the list frame's keys over their own rows, and the grid of steps that the
// effect and macro editors move over. The edited object's number is the list parameter.
#pragma once

#include "platform/bytes.h"
#include "screens/list_frame.h"

namespace zn {

// The frame's keys (arrows, ENTER, the mouse) and MENU for an editor; X1 and X2 keep what the
// screen change gave them. With a parameter other than -1 the cursor, column, top, header
// mode and header field start at 0 and the parameter becomes the edited object.
void InstallObjectEditor(const CursorListRoutines* routines, i16 parameter);

// A grid of `count` steps laid out `perRow` to a row; the cursor stands on the steps and on
// the append position after the last one (index count).
struct StepGrid {
  u32 count;
  u8 perRow;
};
inline u32 StepGridRows(const StepGrid& g) { return g.count / g.perRow + 1; }
// The cursor's step index.
u32 StepGridIndex(u8 perRow);
// A cursor beyond the append position (steps deleted elsewhere) goes back to the first step;
// then the top row follows the cursor.
void ClampStepGrid(const StepGrid& g);
// The arrows over the grid: up and down by rows, wrapping between the first row and the
// append position's; left and right by steps, wrapping between the first step and the
// append position. With pullColumn, up and down bring the column back to the append
// position when they land beyond it (otherwise the clamp does).
void MoveStepGrid(u8 key, const StepGrid& g, bool pullColumn);
// Puts the cursor on a step index.
void SetStepGridIndex(u32 index, u8 perRow);
// The screen row of the cursor's grid row (the steps start at screen row 3).
u8 StepGridScreenRow();
// A click on the steps (screen rows 3 to 33): out of the header line, the cursor on the cell
// of `cellWidth` columns under the mouse.
void ClickStepGrid(u8 column, u8 row, u8 cellWidth, u8 perRow);

// The start of an editor's draw: back to the previous screen when its object is gone
// (false), otherwise the cursor clamped and the title drawn with the hint at the bottom.
bool BeginObjectEditorDraw(bool exists, void (*clamp)());

// EXIT of an editor opened from its contents view: that view again on the object's index
// in its table, the flag cleared; false when the editor was not opened so.
bool ExitToContentsView(u8 viewScreen, u32 table, u16 number);

}  // namespace zn
