/*
 * Runs the ui modules' own resets one after another on the calling thread, with no locking and no
 * result to check.
 */
#include "ui/ui_reset.h"

#include "ui/beeper.h"
#include "ui/input_fields.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/popup_items.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

void ResetUiState() {
  ResetMessages();
  ResetBeeper();
  ResetTextScreens();
  ResetScreens();
  ResetInputFields();
  ResetListWindow();
  ClearPopupItems();
  // Assigned directly, not through a reset call, so any modal state added later needs its own line
  // here.
  ModalDepth = 0;
  ResetRedraw();
}

}  // namespace zn
