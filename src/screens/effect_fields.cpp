/*
 * Turns typed entries into changes of an effect's own line and draws the matching entry field or
 * pop-up. Fields 4 to 6 map to rows 0 to 2 of one choice table, which serves both the drawing and
 * the commit, so a list and the bits it stores stay together. Each commit returns a code that
 * tells the caller whether anything was applied or refused.
 */
#include "screens/effect_fields.h"

#include "core/cues.h"
#include "core/effects.h"
#include "core/events.h"
#include "core/message_numbers.h"
#include "screens/list_frame.h"
#include "ui/input_fields.h"
#include "ui/messages.h"

namespace zn {

namespace {

struct ModeChoices {
  u16 mask;
  u8 count;
  u16 bits[7];
  const char* rows;
  u8 width;
  i8 numberWidth;
};
// The bits follow the order of the list text. For the form, a typed 5 arrives as 50, picks index 5
// and stores 0x04 under mask 0x007C.
constexpr ModeChoices kChoices[3] = {
    {0x0003, 3, {0, 1, 2}, "------- 0: >   1: <   2: >< ", 7, 2},
    {0x007C, 6, {0x00, 0x08, 0x10, 0x20, 0x40, 0x04},
     "------- 0: _|  1: /|  2: |\\  3: /\\  4: XX  5: XF ", 7, 2},
    {0x1E00, 7, {0x000, 0x200, 0x400, 0x600, 0x800, 0xC00, 0xE00},
     "----------- 0: NORMAL  1: INVERT  2: BUILD+  3: BUILD-  4: SHADOW  5: RANDOM  6: CHAOS  ",
     11, 6},
};

}  // namespace

u8 CommitEffectChoice(u16 number, u8 field, i32 value) {
  const ModeChoices& c = kChoices[field < 3 ? field : 2];
  if (value < 0 || value % 10 != 0 || value / 10 >= c.count) return 1;
  SetEffectModeBits(number, c.mask, c.bits[value / 10]);
  return 1;
}

void DrawEffectChoices(u8 field, u8 column, u8 row) {
  const ModeChoices& c = kChoices[field < 3 ? field : 2];
  // One row more than the choices, for the dashed heading at the start of the text.
  DrawListBox(c.rows, column, row, c.width, static_cast<u8>(c.count + 1), c.numberWidth, nullptr,
              kPopupChoiceIds);
}

u8 CommitEffectField(u16 number, u8 field, const ListEntry& e) {
  const u32 effect = FindEffectRecord(number);
  if (effect == 0) return 0;
  // Held within 0 to 0xFFFE so that the cast to 16 bits cannot wrap.
  const u16 v = static_cast<u16>(e.value < 0 ? 0 : (e.value > 0xFFFE ? 0xFFFE : e.value));
  switch (field) {
    case 1:
      if (CommitListText(effect + kEffectTextField, kEffectTextSize, kEffectUpdateEvent) == 0) return 0;
      RefreshMastersForEffect(number);
      return 1;
    case 2:
      SetEffectInOutTime(number, v);
      return 1;
    case 3:
      SetEffectStepTime(number, v);
      return 1;
    case 4:
    case 5:
    case 6:
      // Passes the unclamped value, so a negative entry is ignored instead of becoming choice 0.
      return CommitEffectChoice(number, static_cast<u8>(field - 4), e.value);
    default:
      return CommitEffectCueWord(number, v);
  }
}

void DrawEffectFieldEntry(u8 field, u8 row) {
  switch (field) {
    case 1:
      if (TextEntryLine.active != 0) DrawTextEntryLine();
      return;
    case 4:
    case 5:
    case 6:
      return DrawEffectChoices(static_cast<u8>(field - 4), kEffectFieldAt[field], row);
    default:
      return DrawNumberEntry(kEffectFieldAt[field < 8 ? field : 7], row, 4);
  }
}

u8 CommitEffectCueWord(u16 number, u16 cue) {
  if (cue != 0 && !CueExists(cue)) {
    ShowMessage(kMsgNotStored);
    return 2;
  }
  SetEffectCueWord(number, cue);
  return 1;
}

}  // namespace zn
