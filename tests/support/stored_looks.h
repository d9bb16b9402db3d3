// Small looks stored the way the Editor's record would store them, for tests that play
// cues back.
#pragma once

#include <gtest/gtest.h>

#include "core/cues.h"
#include "core/level_lists.h"
#include "core/palettes.h"

namespace zn::test {

// A level image with one channel cell set (flags 1 | `flags`), for the stores to take.
class OneCellImage {
 public:
  OneCellImage(u32 channel, u16 value, u16 flags = 0) {
    EXPECT_TRUE(image_);
    if (!image_) return;
    ClearLevelImage(image_.offset());
    Store16(CellAt(image_.cells(), channel) + kCellValueField, value);
    Store16(CellAt(image_.cells(), channel) + kCellFlagsField, static_cast<u16>(flags | 1));
  }
  u32 offset() const { return image_.offset(); }

 private:
  ScratchLevelImage image_;
};

// DIM palette `id` holding channel `channel` (0-based) at `level`.
inline void StoreDimPalette(u16 id, u32 channel, u16 level) {
  OneCellImage image(channel, level);
  ASSERT_TRUE(StorePalette(id, image.offset()));
}

// Cue `cue` (tenths) holding channel 1 at `level`.
inline void StoreChannelOneCue(u16 cue, u16 level) {
  OneCellImage image(0, level);
  ASSERT_TRUE(StoreCue(cue, image.offset(), 0));
}

}  // namespace zn::test
