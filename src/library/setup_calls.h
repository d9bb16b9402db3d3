// What the devices screen asks of the setup menus (src/setup/main_menu.cpp defines these).
#pragma once

#include "platform/bytes.h"
#include "ui/screen_manager.h"

namespace zn {

// The storage and menu questions: two beeps, the message's text over the message line
// (attribute 0xCF), then one key, with the mouse hooks away meanwhile; true only for ENTER.
bool AskOnMessageLine(u16 message);

// Takes the screen's mouse hooks away for the life of a wait that runs its own event loop:
// with the hooks in place a click would act on the screen under the open question.
struct MouseHooksAway {
  MouseHooksAway();
  ~MouseHooksAway();
  MouseHooksAway(const MouseHooksAway&) = delete;
  MouseHooksAway& operator=(const MouseHooksAway&) = delete;
  HookRoutine mouse;
  HookRoutine popup;
};

}  // namespace zn
