// The built-in shapes by the name of their first layer ("Sine", "Circle"), so tests name
// the shape they mean rather than its place in the set.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/arena.h"
#include "core/heap.h"
#include "core/shapes.h"

namespace zn::test {

// The number (in tenths) of the built-in shape of that name; 0 and a test failure when
// there is none.
inline u16 BuiltinShapeNumber(const char* name) {
  for (u16 k = 1; k <= BuiltinShapeCount(); ++k) {
    const u16 number = static_cast<u16>(k * 10);
    if (FindShapeRecord(number) == 0 || ShapeLayerBlock(number) == 0) continue;
    const u32 layers = BlockAddress(ShapeLayerBlock(number));
    if (std::string(reinterpret_cast<const char*>(ArenaPtr(layers + 2))) == name) return number;
  }
  ADD_FAILURE() << "no built-in shape " << name;
  return 0;
}

}  // namespace zn::test
