// A stored list's words up to and with its end mark, to compare what a command stored.
#pragma once

#include <vector>

#include "core/heap.h"
#include "core/level_lists.h"

namespace zn::test {

inline std::vector<u16> StoredListWords(BlockHandle h) {
  const LevelListRef list = ListOfHandle(h);
  std::vector<u16> out;
  for (u32 at = 0; at + 2 <= list.bytes; at += 2) {
    out.push_back(Load16(list.offset + at));
    if (out.back() == 0xFFFF) break;
  }
  return out;
}

}  // namespace zn::test
