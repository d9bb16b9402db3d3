/*
 * Resolves a cell number into what the output screens draw, trying three sources in order: the
 * image given to SetShownImage, then the Blind entry, then the mix cell. All of them fill the same
 * ShownCell, so a drawing routine need not know which one answered. The image and the window bytes
 * are module state that outlasts a single draw: an image stays in force until SetShownImage(0) or
 * ResetEditorView.
 */
#include "screens/editor_view.h"

#include "core/arena.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/level_lists.h"
#include "core/settings.h"
#include "core/palettes.h"
#include "core/show_memory.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "screens/level_colours.h"

namespace zn {

namespace {

u32 g_ShownImage = 0;
constexpr u8 kContentsWindowDefault = 3;
// Zero until ResetEditorView fills in the default; a slot outside the table reads as the default.
u8 g_ContentsWindows[kFixtureTypeSlotCount] = {};

ShownCell ReadImageCell(u32 cell) {
  ShownCell v;
  if (cell >= kLevelImageCells) return v;
  const u32 at = CellAt(g_ShownImage, cell);
  const u16 flags = Load16(at + kCellFlagsField);
  // An unset cell returns with present false, whatever its value word still holds.
  if ((flags & kCellSetMask) == 0) return v;
  constexpr u16 kImageOwner = 1;
  v.present = true;
  v.value = Load16(at + kCellValueField);
  v.owner = static_cast<u16>((flags & (kCellPartMask | kCellScaled | kCellDimPalette |
                                       kCellPaletteRef)) |
                             kImageOwner);
  // A palette cell's value word is the reference itself, so both fields carry it.
  if ((flags & kCellPaletteRef) != 0) v.palette = v.value;
  v.shape = Load8(g_ShownImage + kImageTouchMapField + cell) != 0;
  return v;
}

}  // namespace

void SetShownImage(u32 image) { g_ShownImage = image; }
u32 ShownImage() { return g_ShownImage; }

bool ShownImageHasFixture(u32 fixture) {
  if (g_ShownImage == 0 || fixture >= kFixtureCount) return false;
  const u32 first = ChannelCount() + fixture * kFixtureAttributes;
  // The second test ends the scan where a fixture's cells would run past the image.
  for (u32 a = 0; a < kFixtureAttributes && first + a < kLevelImageCells; ++a) {
    if ((Load16(CellAt(g_ShownImage, first + a) + kCellFlagsField) & kCellSetMask) != 0) return true;
  }
  return false;
}

u8 ContentsWindowStart(u8 slot) {
  return slot < kFixtureTypeSlotCount ? g_ContentsWindows[slot] : kContentsWindowDefault;
}
void SetContentsWindowStart(u8 slot, u8 start) {
  if (slot < kFixtureTypeSlotCount) g_ContentsWindows[slot] = start;
}

void ResetEditorView() {
  g_ShownImage = 0;
  for (u8& w : g_ContentsWindows) w = kContentsWindowDefault;
}

EditorCellView ReadEditorCell(u32 cell) {
  const EditorValue v = GetEditorEntry(cell);
  return {v.state, v.part, v.palette, v.value};
}

u8 EditorFixtureSelection(u32 fixture) {
  return fixture < kFixtureCount ? Load8(GetFixtureSelection() + fixture) : 0;
}

bool EditorShapeTouches(u32 cell) { return BlindShapeTouches(cell); }

ShownCell ReadShownCell(u32 cell) {
  if (g_ShownImage != 0) return ReadImageCell(cell);
  constexpr u16 kStateSelectedEmpty = 0x01;
  constexpr u16 kStatesSelected = 0x70;
  ShownCell v;
  const EditorCellView e = ReadEditorCell(cell);
  // Taken before the branch, because the mix view needs the Editor's palette too.
  v.palette = e.palette;
  if (IsBlind()) {
    if (e.state == 0) return v;
    v.present = true;
    v.value = e.value;
    // Tested first, so a state of 0x11 gives 0x80 and not the selected code.
    if ((e.state & kStateSelectedEmpty) != 0) {
      v.owner = kOwnerBit7;
    } else {
      v.owner = (e.state & kStatesSelected) == 0 ? kOwnerEditorHeld : kOwnerEditorHeld + 1;
    }
    if (e.palette != 0) v.owner |= kOwnerPalette;
    // A changed reference such as 0x0803 is also non-zero, so it sets both palette bits.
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
