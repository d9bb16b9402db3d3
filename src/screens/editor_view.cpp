#include "screens/editor_view.h"

namespace zn {

// SEAM: least body until the Editor's buffers are built.
EditorCellView ReadEditorCell(u32) { return EditorCellView{}; }
// SEAM: least body until the Editor's fixture selection is built.
u8 EditorFixtureSelection(u32) { return 0; }
// SEAM: least body until the Editor's shapes are built.
bool EditorShapeTouches(u32) { return false; }

}  // namespace zn
