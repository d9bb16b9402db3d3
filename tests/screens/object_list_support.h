// Looks for the object list tests: a level image with one channel level in each given part.
#pragma once

#include <initializer_list>

#include "core/arena.h"
#include "core/level_lists.h"

namespace zn::test {

// A pool image (the caller releases it) with channel i at full in the i-th given part.
inline u32 LookImage(std::initializer_list<u16> parts) {
  const u32 image = AcquireLevelImage();
  u32 cell = 0;
  for (u16 part : parts) {
    Store16(CellAt(image, cell), 0x8000);
    Store16(CellAt(image, cell) + kCellFlagsField, static_cast<u16>(part << 8 | 1));
    ++cell;
  }
  return image;
}

}  // namespace zn::test
