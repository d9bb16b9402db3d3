#include "engine/editor.h"

#include "core/cues.h"
#include "core/key_leds.h"
#include "core/palettes.h"

namespace zn {

void InitEditor() {
  // Emptying both buffers, the fade tables and the Blind shape map, and making the live
  // buffer current, come with the Editor's buffers.
  // SEAM: least body until the Editor is built.
  SetKeyLed(kBlindLed, kLedOff);
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostEventSet(UpdateQueue, kEditorUpdateEvent, 0);
}

u8 EditorFadesTick(u8) { return 0; }  // SEAM: least body until the Editor's fading is built.

void LeaveBlind() {}  // SEAM: least body until the Editor's Blind buffer is built.

// SEAM: least body until the Editor's fixture selection is built.
u8 FocusFixtureType() { return kNoFocusFixtureType; }

void MixEditor(u32) {}  // SEAM: least body until the Editor in the mix is built.

// Entry points that palette changes call (core/palettes.h).
bool IsBlind() { return false; }  // SEAM: least body until the Editor's Blind buffer is built.
void RefreshPaletteValues(u16) {}  // SEAM: least body until the Editor's palette recall is built.
void ClearPaletteReferences(u16, u16) {}  // SEAM: least body until the Editor's palette recall is built.

bool EditorCellChanged(u32) { return false; }  // SEAM: least body until the Editor's change marks are built.
bool GetEditorChanges() { return false; }  // SEAM: least body until the Editor's change marks are built.

}  // namespace zn
