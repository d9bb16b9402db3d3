#include "engine/wheel_page.h"

namespace zn {

u8 WheelModeFlags = 0;

// SEAM: least body until the wheel page and its parameter focus are built.
void SetFocusFixtureType(u8) {}

void ResetWheelPage() { WheelModeFlags = 0; }

}  // namespace zn
