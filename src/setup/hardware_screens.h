// What the console, monitors, hardware test and DMX test screens share.
#pragma once

#include "core/message_numbers.h"
#include "platform/bytes.h"
#include "platform/port_hooks.h"

namespace zn {

// The dimmed attribute of a setup screen's hints, slot numbers and fixed values, by the
// colour scheme: 0xF7, 0x87, 0x07.
u8 SetupHintAttr();

// Screen 56's apply: 0 nothing typed, 1 confirmed, 2 refused with a message or declined.
// The new count is stored only when the question is answered with ENTER.
u8 EditConsoleConfig();

// Screen 44's port tests use the port hooks of platform/port_hooks.h. This console has no
// MIDI, RS-232 or Zn-Link hardware: a send goes nowhere and a read always finds nothing
// (kNoPortByte), so the loopback tests report their failure message.

// The row of master label i (0..47) on the panel test pictures: rows 6, 9, 12, 15.
u32 MasterLabelRow(u32 master);

// The test under way and the first DMX slot shown forgotten (the folder's reset).
void ResetHardwareTest();
void ResetDmxTest();

// The messages the tests fill in: one number, one name.

}  // namespace zn
