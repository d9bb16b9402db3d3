#include "engine/wheel_page.h"

namespace zn {

u8 WheelModeFlags = 0;

// SEAM: least body until the wheel page and its parameter focus are built.
void SetFocusFixtureType(u8) {}

i32 ScaleWheelDelta(i32 turns) {
  if ((WheelModeFlags & kWheelFine) != 0) return turns * 8;
  if ((WheelModeFlags & kWheelCoarse) != 0) return turns * 2048;
  return turns * 256;
}

void ResetWheelPage() { WheelModeFlags = 0; }

}  // namespace zn
