/*
 * Lets an operation wait for the operator while ticks and other events keep being dispatched. The
 * loops take events from the queues themselves, compare each with the answer they want, and pass
 * the rest through a filter to the normal dispatcher. The answering event is tested first, so it
 * never reaches the dispatcher. A scope object holds the depth counter up for as long as a loop
 * runs, whichever return ends it.
 */
#include "ui/modal.h"

#include "core/events.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "platform/clock.h"
#include "platform/window_link.h"
#include "ui/beeper.h"
#include "ui/command_calls.h"
#include "ui/console_calls.h"
#include "ui/engine_calls.h"
#include "ui/messages.h"
#include "ui/text_screen.h"

namespace zn {

u8 ModalDepth = 0;

namespace {

constexpr u16 kEnterKeyCode = kKeyEventBase + kKeyEnter;
constexpr u16 kExitKeyCode = kKeyEventBase + kKeyExit;
constexpr u16 kMarkBits = 0xf000;

bool IsConsoleKey(const Event& e) { return (e.code & kEventClassMask) == kKeyEventBase; }
// The top four bits are cleared before the compare, so a key code that carries marks still
// matches; value 0 is not a press.
bool IsKeyPress(const Event& e, u16 key) { return (e.code & ~kMarkBits) == key && e.value != 0; }

// Dispatches everything but console keys and the full redraw.
void DispatchFiltered(const Event& e) {
  // The event has already left its queue, so returning here discards it for good rather than
  // postponing it.
  if (IsConsoleKey(e) || e.code == kRedrawEvent) return;
  DispatchEvent(e);
}

struct ModalScope {
  ModalScope() { ++ModalDepth; }
  ~ModalScope() { --ModalDepth; }
};

// Runs the loop until `done` says the event answered the wait.
template <typename Done>
void WaitFor(Done done) {
  ModalScope scope;
  for (;;) {
    Event e;
    if (!GetEvent(e)) continue;
    if (done(e)) return;
    DispatchFiltered(e);
  }
}

}  // namespace

bool PumpEvents() {
  ModalScope scope;
  for (;;) {
    Event e;
    if (!GetEvent(e)) return false;
    if (IsKeyPress(e, kEnterKeyCode)) return true;
    DispatchFiltered(e);
  }
}

bool WaitKeyPress() {
  bool enter = false;
  WaitFor([&](const Event& e) {
    // An event with value 0 does not answer, so letting go of the key that opened the question
    // cannot close it.
    if (!IsConsoleKey(e) || e.value == 0) return false;
    enter = IsKeyPress(e, kEnterKeyCode);
    return true;
  });
  return enter;
}

u8 WaitKeyNumber() {
  u8 key = 0;
  WaitFor([&](const Event& e) {
    if (!IsConsoleKey(e) || e.value == 0) return false;
    key = static_cast<u8>(e.code & 0xff);
    return true;
  });
  return key;
}

void WaitEnter() {
  WaitFor([](const Event& e) { return IsKeyPress(e, kEnterKeyCode); });
}

void RunModalSteps(bool (*step)(u8 kind)) {
  ModalScope scope;
  for (;;) {
    Event e;
    // With nothing queued the loop sleeps and `step` is not called, so a timed display advances on
    // tick events, not on passes of the loop.
    if (!GetEvent(e)) {
      IdleWait(ClockSource::kIdleStepUs);
      continue;
    }
    u8 kind = kModalOther;
    if (IsConsoleKey(e)) {
      // Other console keys, and EXIT with value 0, still reach `step` as kModalOther; they just
      // aren't dispatched.
      if (IsKeyPress(e, kExitKeyCode)) kind = kModalExit;
    } else if (e.code != kRedrawEvent && e.code != kBankRedrawEvent) {
      if (e.code == kTickEvent) kind = kModalTick;
      DispatchEvent(e);
    }
    if (step(kind)) return;
  }
}

bool TakeModalEvent(Event& event) { return GetEvent(event); }

void WaitExitKey() {
  WaitFor([](const Event& e) { return IsKeyPress(e, kExitKeyCode); });
}

MouseHooksAway::MouseHooksAway()
    : mouse(g_ScreenHooks.MouseHook), popup(g_ScreenHooks.PopupMouseHook) {
  g_ScreenHooks.MouseHook = nullptr;
  g_ScreenHooks.PopupMouseHook = nullptr;
}

MouseHooksAway::~MouseHooksAway() {
  g_ScreenHooks.MouseHook = mouse;
  g_ScreenHooks.PopupMouseHook = popup;
}

bool AskOnMessageLine(u16 message) {
  StartBeeps(2);
  const u32 cell = TextCell(kMessageRow, 0);
  FillRows(kMainTextScreen, kCharPlane, cell, 1, ' ', kTextColumns);
  FillRows(kMainTextScreen, kAttrPlane, cell, 1, kAttrHighlight, kTextColumns);
  PutText(kMainTextScreen, cell, MessageText(message));
  RepaintMonitor();
  // Lives until the key has been read, so the hooks come back only after the wait is over.
  MouseHooksAway away;
  return WaitKeyPress();
}

}  // namespace zn
