/*
 * Gathers the separate resets of the command code into one call, so state added elsewhere needs
 * its own reset listed here.
 */
#include "command/command_reset.h"

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/option_popups.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"

namespace zn {

void ResetCommandState() {
  ResetCommandRecords();
  ResetKeyStates();
  ResetCommandLineState();
  ClearExecutorLog();
  ResetShapeDialogue();
  ResetOptionPopups();
}

}  // namespace zn
