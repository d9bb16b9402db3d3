// The fixture rows of the channel display: a type header per block of fixtures of one
// type, in the attribute view (the fixed positions 0-2 and a window of five order
// positions from the type's window start W) or the palette-family view (W of 80 or more),
// and one row of value cells per patched fixture; and the left and right arrow keys that
// move the attribute window.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u8 kFamilyViewStart = 80;
inline constexpr u8 kFamilyViewLast = 83;
inline constexpr u8 kFirstWindowStart = 3;

// The output screens' window byte of a type slot (kFirstWindowStart after loading).
u8 OutputWindowStart(u8 slot);
void SetOutputWindowStart(u8 slot, u8 start);

void DrawFixtureTypeHeader(u8 screen, u32 rowCell, u8 slot, u8 windowStart);
void DrawFamilyViewHeader(u8 screen, u32 rowCell, u8 slot);
// The value cells of a fixture's row (from column 5) by the window in force, as the
// fixture section draws them.
void DrawFixtureCells(u8 screen, u32 row, u32 fixture, u8 slot);

void MoveAttributeWindowLeft(u8 value);
void MoveAttributeWindowRight(u8 value);

}  // namespace zn
