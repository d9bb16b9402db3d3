#include "command/command_state.h"

#include "command/popup_items.h"

namespace zn {

u8 MouseMode = 0;
UpdateTargetRecord UpdateTarget;
ParamPopupRecord ParamPopupState;
u16 ListPosition = kNoListPosition;
u8 ExamFlag = 0;

void ResetCommandState() {
  MouseMode = 0;
  UpdateTarget = UpdateTargetRecord{};
  ParamPopupState = ParamPopupRecord{};
  ListPosition = kNoListPosition;
  ExamFlag = 0;
  ClearPopupItems();
}

}  // namespace zn
