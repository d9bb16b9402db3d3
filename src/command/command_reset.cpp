#include "command/command_reset.h"

#include "command/command_state.h"
#include "command/key_handlers.h"
#include "command/popup_items.h"

namespace zn {

void ResetCommandState() {
  ResetCommandRecords();
  ResetKeyStates();
  ClearPopupItems();
}

}  // namespace zn
