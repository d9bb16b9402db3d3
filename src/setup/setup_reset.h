// The setup folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The setup services (patch screen column, channel patch test, available monitors), the
// setup screen pattern and the main menu's typed number. The MIDI patch and the timing
// profiles live in the show memory, which the core reset clears.
void ResetSetupState();

}  // namespace zn
