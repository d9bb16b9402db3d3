/*
 * Turns owner words into text attributes and part glyphs. OwnerAttribute's tests run in order of
 * precedence: bit 7 beats the code, and the scaled bit counts only for codes below 56.
 */
#include "screens/level_colours.h"

#include "core/settings.h"
#include "ui/text_screen.h"

namespace zn {

u8 SchemeFg(u8 fg) { return static_cast<u8>((BodyAttr() & 0xF0) | (fg & 0x0F)); }

u8 ScaledLevelAttr() { return ColourScheme() == 2 ? 0x8F : 0x0F; }

u8 OwnerAttribute(u16 owner) {
  if ((owner & kOwnerBit7) != 0) return SchemeFg(0xC);
  const u16 code = owner & kOwnerCodeMask;
  if (code > kOwnerEditorHeld) return kAttrHighlight;
  if (code == kOwnerEditorHeld) return 0x4F;
  if ((owner & kOwnerScaled) != 0) return ScaledLevelAttr();
  switch (code) {
    case 0:
      return GreyAttr();
    case 1:
      return 0x4F;
    case 2:
    case 3:
      return 0x90;
    case 4:
      return 0x3F;
    case 5:
      return 0xB0;
    case 6:
      return 0x2F;
    case 7:
      return 0xA0;
    default:
      return 0xE0;  // the masters, 8..55
  }
}

u8 PartGlyph(u16 owner) {
  // Part 3 gives 0xCC + 3 = 0xCF; 10 to 15 share the small 0.
  const u16 part = (owner & kOwnerPartMask) >> 8;
  return part <= 9 ? static_cast<u8>(kGlyphPartBase + part) : kGlyphNoPart;
}

}  // namespace zn
