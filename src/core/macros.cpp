#include "core/macros.h"

#include "core/dispatcher.h"
#include "core/events.h"
#include "core/heap.h"
#include "core/messages.h"
#include "core/object_table.h"
#include "core/show_memory.h"
#include "core/stores.h"

namespace zn {

namespace {

u32 FindMacro(u16 number) { return FindRecord(kMacroTableOffset, kFindExact, number); }

void SetRunning(u16 number, bool running) {
  const u32 macro = FindMacro(number);
  if (macro == 0) return;
  const u16 flags = Load16(macro + kMacroFlagsField);
  Store16(macro + kMacroFlagsField,
          running ? (flags | kMacroRunningFlag) : (flags & ~kMacroRunningFlag));
}

// Dispatches everything waiting in the input queue; false as soon as a message is shown.
bool DrainInput() {
  Event e;
  while (TakeInputEvent(e)) {
    DispatchEvent(e);
    if (MessageLineBusy()) return false;
  }
  return !MessageLineBusy();
}

// Posts the events of one step.
void PostStep(u32 step) {
  const u16 code = Load16(step);
  if (code == kMacroMouseStep) {
    PostEventSet(InputQueue, 0x8a00, Load8(step + 2));
    PostEventSet(InputQueue, 0x8a01, Load8(step + 4));
    PostEvent(InputQueue, 0x8a02, Load8(step + 6));
    return;
  }
  const u16 key = static_cast<u16>((code & 0x3fff) | kMacroReplayMark);
  if (code & 0x8000) {
    PostEvent(InputQueue, key, 1);
  } else if (code & 0x4000) {
    PostEvent(InputQueue, key, 0);
  } else {
    PostEvent(InputQueue, key, 1);
    PostEvent(InputQueue, key, 0);
  }
}

}  // namespace

void InitMacros(int mode) {
  if (mode == 0 || mode == 1) CreateObjectTable(kMacroTableOffset, kMacroRecordSize);
  const u16 count = TableCount(kMacroTableOffset);
  for (u16 i = 0; i < count; ++i) {
    const u32 macro = RecordAt(kMacroTableOffset, i);
    Store16(macro + kMacroFlagsField,
            static_cast<u16>(Load16(macro + kMacroFlagsField) & ~kMacroRunningFlag));
  }
}

bool MacroExists(u16 number) { return number != 0 && FindMacro(number) != 0; }

void RunMacro(u16 number) {
  if (!DrainInput()) return;
  const u32 macro = FindMacro(number);
  if (macro == 0 || (Load16(macro + kMacroFlagsField) & kMacroRunningFlag)) return;
  SetRunning(number, true);

  // The step list moves with every heap change a replayed command makes, so each step is
  // found again by the macro's number and the step's index.
  for (u32 index = 0;; ++index) {
    const u32 record = FindMacro(number);
    if (record == 0) return;  // deleted by its own commands
    const BlockHandle list = Load32(record + kMacroStepsField);
    if (list == 0) break;
    const u32 offset = index * kMacroStepSize;
    if (offset + 2 > BlockSize(list)) break;
    const u32 step = BlockAddress(list) + offset;
    if (Load16(step) == kMacroStepsEnd || offset + kMacroStepSize > BlockSize(list)) break;
    PostStep(step);
    if (!DrainInput()) break;
  }
  SetRunning(number, false);
}

}  // namespace zn
