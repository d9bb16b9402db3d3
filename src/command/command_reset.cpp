#include "command/command_reset.h"

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/wheel_page.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"

namespace zn {

void ResetCommandState() {
  ResetCommandRecords();
  ResetKeyStates();
  ResetCommandLineState();
  ResetCommandWheelPage();
  ClearExecutorLog();
  ResetShapeDialogue();
}

}  // namespace zn
