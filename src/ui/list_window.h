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

// The strip's drawing, keys and clicks are the console screens' own
// (screens/list_window_strip.h).

void ResetListWindow();

}  // namespace zn
