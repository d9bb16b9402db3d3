// Screen 2, "Masters": what every master is assigned to, 12 to a band. It has no cursor;
// EXIT leaves it, and a master update redraws it whole.
#include "core/keys.h"
#include "core/message_numbers.h"
#include "screens/master_cells.h"
#include "screens/screen_services.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

void InitMastersView(i16) { KeyHandlerTable[kKeyExit] = BackKey; }

void DrawMastersView() {
  DrawScreenTitle("Masters", MessageText(kMsgPagesBottom), 0x2F);
  DrawMasterBands();
}

}  // namespace zn
