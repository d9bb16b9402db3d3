#include "screens/editor_view.h"

#include "core/arena.h"
#include "core/show_memory.h"
#include "engine/editor.h"

namespace zn {

EditorCellView ReadEditorCell(u32 cell) {
  const EditorValue v = GetEditorEntry(cell);
  return {v.state, v.part, v.palette, v.value};
}

u8 EditorFixtureSelection(u32 fixture) {
  return fixture < kFixtureCount ? Load8(GetFixtureSelection() + fixture) : 0;
}

// SEAM: least body until the Editor's shapes are built.
bool EditorShapeTouches(u32) { return false; }

}  // namespace zn
