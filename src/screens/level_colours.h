// The colours every level cell of the console's screens shares: a level by its source
// (the owner word of a mix or image cell) and the glyph of its part, and the colour
// scheme's attributes the output screens draw with.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Owner words of mix and image cells: the source code in bits 0-6, then these bits.
inline constexpr u16 kOwnerCodeMask = 0x007F;
inline constexpr u16 kOwnerBit7 = 0x0080;
inline constexpr u16 kOwnerPartMask = 0x0F00;
inline constexpr u16 kOwnerScaled = 0x1000;
inline constexpr u16 kOwnerPaletteChanged = 0x2000;
inline constexpr u16 kOwnerDimPalette = 0x4000;
inline constexpr u16 kOwnerPalette = 0x8000;
inline constexpr u16 kOwnerEditorHeld = 56;

// Glyphs of the level cells.
inline constexpr u8 kGlyphPartBase = 0xCC;  // + part 0..9 (0xCC draws blank)
inline constexpr u8 kGlyphNoPart = 0xD6;    // a small 0
inline constexpr u8 kGlyphShape = 0x1D;
inline constexpr u8 kGlyphFullBlock = 0xCB;
inline constexpr u8 kGlyphElevenths = 0xC0;  // + n: a block of n elevenths
inline constexpr u8 kAttrPaletteNumber = 0xDF;
inline constexpr u8 kAttrPaletteNumberPlain = 0x9F;  // a palette value without bit 14
inline constexpr u8 kAttrHeaderRow = 0x7F;

// The attribute of a level cell by the source that owns it.
u8 OwnerAttribute(u16 owner);
// 0xCC + part for parts 0..9, the small 0 for "no part" (0xF).
u8 PartGlyph(u16 owner);

// The colour scheme's background (high nibble) with foreground `fg`.
u8 SchemeFg(u8 fg);
// The scheme's grey: its background with foreground 7.
inline u8 GreyAttr() { return SchemeFg(7); }
// 0x0F, or 0x8F in scheme 2: a scaled level.
u8 ScaledLevelAttr();

}  // namespace zn
