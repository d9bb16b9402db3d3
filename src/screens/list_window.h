// The ListWindow: the strip of the object the operator works on, under the title of the
// output screens. The command executors and keys set its fields; the drawing reads them;
// SetScreen closes it.
#pragma once

#include "core/tokens.h"
#include "platform/bytes.h"

namespace zn {

enum ListWindowStates : u16 {
  kListWindowClosed = 0,
  kListWindowOpen = 1,    // shown; keys act on the screen as usual
  kListWindowActive = 2,  // arrows, ENTER, other keys and clicks act on it
};

// The CommandTokens of the object kinds it lists.
enum ListWindowKind : u16 {
  kListPosPalettes = kTokenPosPalette,  // to kTokenXtraPalette: POS, DIM, COL, GOB, BEAM, XTRA
  kListXtraPalettes = kTokenXtraPalette,
  kListShapes = kTokenShape,
  kListCues = kTokenCue,
  kListGroups = kTokenGroup,
  kListEffects = kTokenEffect,
  kListPages = kTokenPage,
  kListMacros = kTokenMacro,
};

enum ListWindowView : u16 {
  kListViewShapeExam = 0,
  kListViewObjects = 1,
  kListViewEditorShapes = 4,
};

struct ListWindowState {
  u16 state = kListWindowClosed;
  u16 kind = 0;
  u16 number = 0;      // the object shown, in tenths (palettes: number within the family)
  u16 index = 0;       // its position in the kind's table (ListIndexOfNumber)
  u16 familyBase = 0;  // palette kinds: the family's PaletteId base (0x4000 POS ...)
  u16 masterFlag = 0;  // 1 when a master's group is listed (M n typed)
  u16 view = kListViewShapeExam;
};
extern ListWindowState ListWindow;

// Draws the strip (rows 1 and 2 of text screen 1): the kind's column header and the
// current object's row, with its entry field while the window is open. Shapes are listed
// by the shape editor, which draws nothing here yet.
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

void ResetListWindow();

}  // namespace zn
