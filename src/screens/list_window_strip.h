// The ListWindow strip's drawing, keys and clicks: the object rows of the lists, under the
// title of the output screens. Its state is the screen services' (ui/list_window.h).
#pragma once

#include "platform/bytes.h"
#include "ui/list_window.h"

namespace zn {

// Draws the strip (rows 1 and 2 of text screen 1): the kind's column header and the
// current object's row, with its entry field while the window is open. A shape strip shows
// the Editor layer under edit in the shape layer row format, with the shape editor's field
// and pick list; it closes once the Editor has no layer left.
void DrawListWindowInfo();
// Picks the current item again from kind and number after an executor or key opened,
// changed or activated the ListWindow: the kind's list refresh in its ListWindow mode.
void RefreshListWindow();
// The index of the object number (tenths) in the table of the ListWindow's kind: the
// palettes of the family given by the family base, cues, groups, effects, pages, macros.
// A number without a record gives the index of the next record above it, or of the last
// record; an empty or missing table gives 0. Shapes give 0: the shape strip is indexed by
// the Editor layer, not by a table. Cues count one row per cue and per part other than 0.
u16 ListIndexOfNumber(u16 number);
// The number of the object at an index of the kind's table (cues by cue row, palettes by
// number within the family); 0 for none and for shapes.
u16 ListNumberAtIndex(u16 index);
// The arrows of the output screens while the ListWindow is open: the kind's commit, then
// up and down step the cue list's rows (the other kinds stay on their object), left and
// right the columns.
void ListWindowArrow(u8 key);
// Applies what was typed to the ListWindow's object: 0 nothing, 1 applied, 2 refused. The
// window stays on its object.
u8 ListWindowEnter();
// A click on the ListWindow's rows: opens a shown window; in an open one the typed value is
// applied and the column under the mouse chosen.
void ListWindowClick();

}  // namespace zn
