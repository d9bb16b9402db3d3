// The walk of an intensity list's pairs, shared by the level-list helpers and the deferred
// attribute walks of the live mix.
#pragma once

#include "core/arena.h"
#include "core/level_lists.h"

namespace zn {

// Walks the pairs of the first part of an intensity list; returns where the second begins
// (0 when the list ended early).
template <typename Visit>
u32 ForIntensityPairs(LevelListRef list, Visit visit) {
  if (list.offset == 0) return 0;
  const u32 end = list.offset + list.bytes;
  for (u32 pos = list.offset; pos + 2 <= end; pos += 4) {
    const u16 cell = Load16(pos);
    if (cell == kListEnd) return pos + 2;
    if (pos + 4 > end) return 0;
    if (cell < kLevelImageCells) visit(cell, Load16(pos + 2));
  }
  return 0;
}

}  // namespace zn
