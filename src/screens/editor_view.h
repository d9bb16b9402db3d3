// What the output screens read of the Editor: the entry of a cell (its state, part word,
// palette reference and value), the fixture selection and the Editor's own shape map.
// One place, so the screens never depend on how the Editor packs its buffers.
// Cells use the shared numbering: channels, then channel count + 64 x fixture + attribute.
#pragma once

#include "platform/bytes.h"

namespace zn {

struct EditorCellView {
  u16 state = 0;    // 0: no value; bit 0 selected without a value
  u16 part = 0;     // the part word (0x0F00: no part)
  u16 palette = 0;  // PaletteId with bit 11 "changed", 0 none
  u16 value = 0;
};

inline constexpr u16 kEditorPaletteChanged = 0x0800;
inline constexpr u16 kEditorPaletteNumberMask = 0x03FF;

// The current buffer's entry of a cell (channel index, or channel count + 64 x fixture +
// attribute).
EditorCellView ReadEditorCell(u32 cell);
// The fixture's selection byte: 16 selected, other non-zero values only hold values.
inline constexpr u8 kEditorFixtureSelected = 16;
u8 EditorFixtureSelection(u32 fixture);
// Whether a shape of the Blind buffer runs on the cell.
bool EditorShapeTouches(u32 cell);

// A cell as the output screens show it: the current buffer's entry while Blind is on, else
// the mix cell; the palette reference is the Editor's either way. A Blind entry's owner
// word is made in the mix's layout: 0x80 for a selection without a value, else the
// Editor's held (56) or selected (57) code, with its palette and part bits.
struct ShownCell {
  bool present = false;  // a value or a selection (Blind), an owner (mix)
  u16 value = 0;
  u16 owner = 0;
  u16 palette = 0;
  bool shape = false;
};
ShownCell ReadShownCell(u32 cell);

// While an image is shown (the contents screens draw a stored object), the channel and
// fixture sections read their cells from it instead: a set cell is present with the owner
// code 1, its part, palette and scaled bits from the cell's flags, and the image's shape
// touch map; the fixture rows take the contents window bytes and mark a fixture that has
// any set cell. 0 shows the output again.
void SetShownImage(u32 image);
u32 ShownImage();
// A set cell of the shown image in the fixture's 64 attribute cells.
bool ShownImageHasFixture(u32 fixture);

// The contents screens' own attribute window byte of each fixture type slot (the same
// meaning as the output screens' byte), kept while the console runs.
u8 ContentsWindowStart(u8 slot);
void SetContentsWindowStart(u8 slot, u8 start);
void ResetEditorView();

}  // namespace zn
