// View 5 of screen 48 (fixture_patch_screen.h): the scroller table of one scroller type.
//
// Rows -3..-1 edit the steps of the type's colour wheel in its cache slot directly: the
// step names, their palette colours and their dark flags. Rows 0 and up are the fixtures
// of the type in patch order, each with its own frame table (the value each step sends),
// which must stay ascending. Column -1 is the fixture number, on fixture rows only; the
// step columns are shown ten to a page.
//
// SCROLLER TEST (TEST on a fixture row and a step column) takes the events itself: the
// fixture's dimmer goes to full and its colour wheel to the value under test, which wheel 2
// moves, until any key ends it; an arrow key or ENTER that lands on another step cell of a
// fixture carries the test on there.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The rows of the type's steps above the fixture rows.
inline constexpr i16 kScrollerNameRow = -3;
inline constexpr i16 kScrollerPaletteRow = -2;
inline constexpr i16 kScrollerDarkRow = -1;
// The fixture number column of the fixture rows.
inline constexpr i16 kScrollerFixtureColumn = -1;

// Opens the table on the type of patch row `fixture`, on the step names, first step.
void OpenScrollerView(u32 fixture);
// Leaves the table for the patch list at the row it was opened from, column Sc.
void CloseScrollerView();
// The apply of the view: the edited name on the name row, else the typed number; the
// setup pattern's results (0 nothing typed, 1 applied, 2 refused after a message).
u8 ApplyScrollerEntry();
// The cursor into the row's columns, the rows into the window; the text line open while
// the cursor is on a step name, closed elsewhere (also when another view is shown).
void ClampScrollerCursor();
void MoveScrollerCursor(i8 rowStep, i8 columnStep);
// A click on the table: the cell under it; false outside the cells.
bool PickScrollerField(u8 column, u8 row);
// INSERT: the previous fixture's whole table (column -1) or its value of the step.
void InsertScrollerFrames();
// DELETE on column -1: the type's own table into the fixture's.
void ResetScrollerFrames();
void DrawScrollerTable();

// The TEST key of screen 48: SCROLLER TEST in view 5 on a fixture row and a step column,
// the ordinary TEST elsewhere.
void ScrollerTestKey(u8 value);
void RunScrollerTest();

// Program-start state: no name line open, no test running.
void ResetScrollerView();

}  // namespace zn
