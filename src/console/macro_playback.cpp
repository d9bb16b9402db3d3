// Macro playback: a macro's steps are posted one at a time and dispatched as if the
// operator made them.
#include "console/macro_playback.h"

#include "core/events.h"
#include "core/heap.h"
#include "core/keys.h"
#include "core/macros.h"
#include "core/show_memory.h"
#include "engine/editor.h"
#include "ui/console_calls.h"
#include "ui/messages.h"

namespace zn {

void (*g_MacroReplayObserver)(const Event& event) = nullptr;

namespace {

constexpr u16 kHomePressCode = kMacroReplayMark | (kKeyEventBase + kKeyHome);
constexpr u32 kHomeFadeTicks = 2;

// Dispatches everything waiting in the input queue; false as soon as a message is shown.
bool DrainInput(bool replaying) {
  Event e;
  // One pass of the queue at most per call, and the queue holds 255: a command that keeps
  // posting cannot keep the playback here for ever.
  for (u32 n = 0; n < 4 * kQueueSlots && TakeInputEvent(e); ++n) {
    if (replaying && g_MacroReplayObserver != nullptr) g_MacroReplayObserver(e);
    DispatchEvent(e);
    if (replaying && e.code == kHomePressCode && e.value != 0 && true) {
      EditorFadesTick(kHomeFadeTicks);
    }
    if (MessageLineBusy()) return false;
  }
  return !MessageLineBusy();
}

// Posts the events of step `index` of the macro; false when there is no such step.
bool PostStep(u16 number, u32 index) {
  const BlockHandle list = MacroStepList(number);
  if (list == 0 || index >= MacroListSteps(list)) return false;
  const u32 step = BlockAddress(list) + index * kMacroStepSize;
  const u16 code = Load16(step);
  if (code == kMacroStepsEnd) return false;
  if (code == kMacroMouseStep) {
    PostEventSet(InputQueue, kMacroReplayMark | kMouseColumnEvent,
                 Load8(step + kMacroMouseColumnField));
    PostEventSet(InputQueue, kMacroReplayMark | kMouseRowEvent, Load8(step + kMacroMouseRowField));
    PostEvent(InputQueue, kMacroReplayMark | kMouseButtonEvent,
              Load8(step + kMacroMouseButtonsField));
    return true;
  }
  const u16 key = static_cast<u16>((code & 0x3fff) | kMacroReplayMark);
  if (code & kMacroPressOnly) {
    PostEvent(InputQueue, key, 1);
  } else if (code & kMacroReleaseOnly) {
    PostEvent(InputQueue, key, 0);
  } else {
    PostEvent(InputQueue, key, 1);
    PostEvent(InputQueue, key, 0);
  }
  return true;
}

}  // namespace

void RunMacro(u16 number) {
  if (!DrainInput(false)) return;
  const u32 macro = FindMacroRecord(number);
  if (macro == 0 || (Load16(macro + kMacroFlagsField) & kMacroRunningFlag)) return;
  if (g_MacroPlayback.depth >= kMaxMacroNesting) return;
  Store16(macro + kMacroFlagsField,
          static_cast<u16>(Load16(macro + kMacroFlagsField) | kMacroRunningFlag));

  const u32 level = g_MacroPlayback.depth++;
  g_MacroPlayback.active[level] = MacroPlaybackRecord{number, 0, 0};
  for (;;) {
    MacroPlaybackRecord& me = g_MacroPlayback.active[level];
    if (me.changed || !PostStep(number, me.nextStep)) break;
    ++me.nextStep;
    if (!DrainInput(true)) break;
  }
  g_MacroPlayback.depth = level;
  ClearMacroRunning(number);
}

}  // namespace zn
