// The shape editor (screen 28): every layer of the Editor's shapes as a row, edited by
// typed numbers, wheel 3, the step keys and pick lists; the items of the current shape; the
// Editor's timing and shape part; storing the current shape as a user shape. The shape
// ListWindow edits the current layer through the same routines.
#pragma once

#include "platform/bytes.h"

namespace zn {

struct ShapeEditorStateRecord {
  u8 view = 0;        // 0 the layer rows, 1 the settings (rows 1 and 2)
  u8 editMode = 0;    // 0 "Shapes" (layer fields), 1 "Selections" (the current shape's items)
  i16 column = 1;     // layer field 0..29
  i16 layer = 0;      // the Editor's current layer as last seen
  i16 firstRow = 0;   // first layer row shown
  i16 itemColumn = 0; // 0..8, -1 on the layer list
  i16 itemRow = 0;
  i16 settingsRow = 0;  // 0 edit mode, 1 timing, 2 part, 3 control
  u8 pending = 0;       // an item insertion waiting for its number: 1 channel, 2 fixture
  i16 pickFirst = 0;    // first row of the shape pick list
  i16 pickPosition = 0; // wheel position in the fitting shapes (0 none)
  i16 wheelRest = 0;    // wheel counts short of a coarse step
};
extern ShapeEditorStateRecord ShapeEditorState;

inline constexpr i16 kShapeEditorColumns = 30;

// The number typed on the command line applied to the field under the cursor: 0 nothing
// typed, 1 applied (or nothing to do), 2 refused (message shown) or an insertion pending.
u8 ApplyShapeEditorNumber();
// The layer-field part of it (the layer rows, edit mode "Shapes").
u8 EnterShapeValue();
// Finishes the command and brings the cursor to the Editor's shapes.
void NormaliseShapeEditorCursor();
// The pick list or number field of the cursor's column, at a screen row.
void ShapeEditorPopups(u8 row);
// The layer field under a mouse column, for the Game pair the column shows.
i16 ShapeEditorColumnAt(u8 mouseColumn);
// The info line's parameter panel on the panel LCD.
void DrawShapeParamPanel(u8& paletteView);

void ResetShapeEditor();

}  // namespace zn
