// Modal event loops: an operation that waits for the operator keeps the console alive by
// taking and dispatching events itself. Console keys are kept for the wait's own answer
// and the full redraw is held back, so the screen stays as the waiting operation drew it;
// everything else (ticks, faders, time code, the network, the output) runs on.
#pragma once

#include "core/events.h"
#include "platform/bytes.h"
#include "ui/screen_manager.h"

namespace zn {

// Raised while any modal loop runs; nested waits raise it further.
extern u8 ModalDepth;

// Takes and dispatches events until the queues are empty (false) or ENTER is pressed
// (true), so a long operation can be stopped with ENTER.
bool PumpEvents();
// Waits for any key press; true when it was ENTER.
bool WaitKeyPress();
// Waits for any key press; the key's number (a question answered by one key).
u8 WaitKeyNumber();
// Waits until ENTER is pressed.
void WaitEnter();
// Waits until EXIT is pressed.
void WaitExitKey();
// One pass of the main loop's intake for a modal loop that answers events itself (the
// File Tools' boxes): false when nothing was waiting. The caller raises ModalDepth.
bool TakeModalEvent(Event& event);

// A timed display that runs until it is done (a test played on the screen): every event
// but the console keys and the full and bank redraws is dispatched, then `step` is told
// what came (a tick, an EXIT press, or anything else) and returns true to end the loop.
// Other console keys are swallowed.
enum ModalStepKind : u8 { kModalOther = 0, kModalTick = 1, kModalExit = 2 };
void RunModalSteps(bool (*step)(u8 kind));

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
