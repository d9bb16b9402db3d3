/*
 * Holds the arena's storage and zeroes it whole on request.
 */
#include "core/arena.h"

#include <cstring>

namespace zn {

alignas(64) u8 g_Arena[kArenaSize];

void ClearArena() { std::memset(g_Arena, 0, sizeof g_Arena); }

}  // namespace zn
