// Screen 41, "Ext & Sound": the bindings of the external inputs and the sound bands
// (InitExtSoundScreen and DrawExtSoundScreen are declared in setup_services.h).
//
// A binding is the event code of the learned control with bit 14 cleared: 0x01kk console
// key kk, 0x03mm flash key of master mm (0-based), 0x02jj analog fader jj (0..4: X1, X2, SX,
// SM, GM), 0x04mm master fader mm; 0 none. A second key is another key (0x01 or 0x03).
#pragma once

#include <cstddef>

#include "platform/bytes.h"

namespace zn {

// "Key  %s" (with a second key: the marker character 31 and its name, "M%02u" for a flash
// key), "Key  M%02u", "Fader %s", "Fader M%02u" or "NONE".
void FormatExtInputBinding(char* out, std::size_t size, u16 binding, u16 second);
// The apply routine of screen 41: the header switches, a sensibility 0..100 (message 103
// otherwise), 0 clears the binding, 1 learns it in a modal loop. A binding learned is
// stored only when screen 41 is still the current screen after the loop.
u8 LearnExtInputBinding();

}  // namespace zn
