// The console side of the front-panel link.
#pragma once

namespace zn {

// Per-tick pollers run by GetEvent: decode the frames the panel side sent, and take a new
// DMX input frame.
void DecodePanelMessages();
void HardwareTick();

}  // namespace zn
