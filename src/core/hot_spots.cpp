#include "core/hot_spots.h"

namespace zn {

u16 HeldHotSpot = kNoHeldHotSpot;

}  // namespace zn
