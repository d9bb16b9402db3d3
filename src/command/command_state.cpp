/*
 * Holds the shared command records and their common reset.
 */
#include "command/command_state.h"

#include "engine/command_calls.h"

namespace zn {

u8 MouseMode = 0;
UpdateTargetRecord UpdateTarget;
ParamPopupRecord ParamPopupState;
u16 ListPosition = kNoListPosition;
u8 ExamFlag = 0;

bool MouseModeOn() { return MouseMode != 0; }

void ResetCommandRecords() {
  MouseMode = 0;
  // Fresh records take the struct defaults, while the plain variables here must repeat their
  // initialisers.
  UpdateTarget = UpdateTargetRecord{};
  ParamPopupState = ParamPopupRecord{};
  ListPosition = kNoListPosition;
  ExamFlag = 0;
}

}  // namespace zn
