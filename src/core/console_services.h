// What every folder may ask of the console loop itself. The loop defines these
// (console/console_main.cpp, console/console_state.cpp); they are declared here so that a
// subsystem reaches the loop without including a floor above its own.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Ends the program: saves the working files, stops the network, hands the message to the
// window thread and parks the console thread for good.
[[noreturn]] void FatalExit(const char* message, int save = 1);

// The setup menu's show deletion: every stored object gone, the settings partly and the
// patch wholly back to their defaults, every subsystem started again; the device slots
// stay as they are.
void ClearConsoleShow();

}  // namespace zn
