// The user output curves' editing (screen 51): their points and the rebuild between them.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The table index of point 0..10 of a user curve: point x 255 / 10.
u8 GetCurvePointLevel(u8 point);
// Rebuilds user curve 6..8 from its 11 points, Soft (straight lines) or Hard (steps) as
// its bit of the Soft/Hard word says; then copies the user curves into the show and asks
// for the DMX frame to be built again.
void RebuildUserCurve(int curve);
// One curve's graph from a first screen column; the column of the cursor point (or -1)
// highlighted.
void DrawCurveGraph(int curve, u8 firstColumn, i16 cursorPoint);

// A vertical bar of `steps` rising from `baseRow` in the monitor font's block glyphs, 11
// steps a screen row.
void DrawBlockBar(u32 column, u32 baseRow, u32 steps);

}  // namespace zn
