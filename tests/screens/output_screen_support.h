// The output screens' tests drive the monitor picture by putting levels straight into the
// mix, as the playbacks and the Editor leave them, and redrawing the levels as the mix
// rebuild asks for: the later stages of the output are never run, so nothing rebuilds the
// mix under the test.
#pragma once

#include <string>
#include <vector>

#include "core/events.h"
#include "engine/output.h"
#include "ui/redraw.h"
#include "ui/text_screen.h"

namespace zn::test {

inline void SetMixCell(u32 cell, u16 level, u16 owner) {
  Store16(MixCellOffset(cell), level);
  Store16(MixCellOffset(cell) + 2, owner);
}

// Both planes of a text screen (0-based), for comparing whole pictures.
inline std::vector<u8> Picture(u8 screen) {
  std::vector<u8> chars(kTextCells), attrs(kTextCells);
  CopyTextScreen(screen, chars.data(), attrs.data());
  chars.insert(chars.end(), attrs.begin(), attrs.end());
  return chars;
}

}  // namespace zn::test
