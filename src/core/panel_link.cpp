#include "core/panel_link.h"

namespace zn {

// No panel side is attached yet, so there are no frames to decode and no DMX input.
void DecodePanelMessages() {}
void HardwareTick() {}

}  // namespace zn
