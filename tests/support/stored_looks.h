// Small looks stored the way the Editor's record would store them, for tests that play
// cues back.
#pragma once

#include <gtest/gtest.h>

#include "core/cues.h"
#include "core/level_lists.h"

namespace zn::test {

// Cue `cue` (tenths) holding channel 1 at `level`.
inline void StoreChannelOneCue(u16 cue, u16 level) {
  ScratchLevelImage image;
  ASSERT_TRUE(image);
  ClearLevelImage(image.offset());
  Store16(CellAt(image.cells(), 0) + kCellValueField, level);
  Store16(CellAt(image.cells(), 0) + kCellFlagsField, 1);
  ASSERT_TRUE(StoreCue(cue, image.offset(), 0));
}

}  // namespace zn::test
