#include "screens/editor_view.h"

#include "core/arena.h"
#include "core/palettes.h"
#include "core/show_memory.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "screens/level_colours.h"

namespace zn {

EditorCellView ReadEditorCell(u32 cell) {
  const EditorValue v = GetEditorEntry(cell);
  return {v.state, v.part, v.palette, v.value};
}

u8 EditorFixtureSelection(u32 fixture) {
  return fixture < kFixtureCount ? Load8(GetFixtureSelection() + fixture) : 0;
}

bool EditorShapeTouches(u32 cell) { return BlindShapeTouches(cell); }

ShownCell ReadShownCell(u32 cell) {
  constexpr u16 kStateSelectedEmpty = 0x01;
  constexpr u16 kStatesSelected = 0x70;
  ShownCell v;
  const EditorCellView e = ReadEditorCell(cell);
  v.palette = e.palette;
  if (IsBlind()) {
    if (e.state == 0) return v;
    v.present = true;
    v.value = e.value;
    if ((e.state & kStateSelectedEmpty) != 0) {
      v.owner = kOwnerBit7;
    } else {
      v.owner = (e.state & kStatesSelected) == 0 ? kOwnerEditorHeld : kOwnerEditorHeld + 1;
    }
    if (e.palette != 0) v.owner |= kOwnerPalette;
    if ((e.palette & kEditorPaletteChanged) != 0) v.owner |= kOwnerPaletteChanged;
    v.owner |= e.part & kOwnerPartMask;
    v.shape = EditorShapeTouches(cell);
    return v;
  }
  const u32 at = MixCellOffset(cell);
  v.value = Load16(at);
  v.owner = Load16(at + 2);
  v.present = v.owner != 0;
  v.shape = Load8(kMixShapeTouchMapOffset + cell) != 0;
  return v;
}

}  // namespace zn
