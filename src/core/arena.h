// The arena: one static, zero-initialised block holding the show memory and, after it,
// the memory-only work areas at fixed offsets.
//
// Every address stored in the arena is a u32 offset from the arena's start (0 meaning
// none), so the show memory can be saved and restored byte for byte without rebasing.
#pragma once

#include <cassert>

#include "platform/bytes.h"

namespace zn {

using ArenaOffset = u32;

inline constexpr u32 kShowMemorySize = 4'194'304;

// Memory-only work areas follow the show memory; each later owner adds its area here with
// its worst-case size.
inline constexpr u32 kWorkAreaStart = kShowMemorySize;
inline constexpr u32 kWorkAreaSize = 0;
inline constexpr u32 kArenaSize = kWorkAreaStart + kWorkAreaSize;

extern u8 g_Arena[kArenaSize];

inline u8* ArenaPtr(ArenaOffset offset) { return g_Arena + offset; }
inline u8* ShowMemoryBytes() { return g_Arena; }

// Offset-based accessors. A debug build checks every access against the arena.
inline void CheckArenaRange([[maybe_unused]] ArenaOffset offset, [[maybe_unused]] u32 size) {
  assert(offset <= kArenaSize && size <= kArenaSize - offset);
}
inline u8 Load8(ArenaOffset o) {
  CheckArenaRange(o, 1);
  return g_Arena[o];
}
inline u16 Load16(ArenaOffset o) {
  CheckArenaRange(o, 2);
  return LoadLE16(g_Arena + o);
}
inline u32 Load32(ArenaOffset o) {
  CheckArenaRange(o, 4);
  return LoadLE32(g_Arena + o);
}
inline void Store8(ArenaOffset o, u8 v) {
  CheckArenaRange(o, 1);
  g_Arena[o] = v;
}
inline void Store16(ArenaOffset o, u16 v) {
  CheckArenaRange(o, 2);
  StoreLE16(g_Arena + o, v);
}
inline void Store32(ArenaOffset o, u32 v) {
  CheckArenaRange(o, 4);
  StoreLE32(g_Arena + o, v);
}

// Clears the whole arena (program start state); tests use it to start from nothing.
void ClearArena();

}  // namespace zn
