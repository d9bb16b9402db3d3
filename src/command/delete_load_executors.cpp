// DELETE of masters and crossfaders, and LOAD of the Editor onto masters: as a new group
// (LOAD 0 plain, 1 absolute, 2 inhibit) or channel by channel (LOAD 9).
#include "command/command_line.h"
#include "command/executor_helpers.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "core/events.h"
#include "core/message_numbers.h"
#include "core/tokens.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "ui/beeper.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

namespace {

constexpr u8 kLoadOptions = 10;
constexpr u8 kLoadChannels = 9;
// Screens numbered up to and including this one make ExecLoadCommand open the group list after a
// successful load.
constexpr u8 kOutputScreenLast = kPartsBaseScreen;

// A held DELETE key lets further masters and crossfaders follow.
void FinishDelete() {
  // Callers must have moved position and start past the words they consumed before coming here,
  // because this function leaves both alone.
  if (KeyStates.del != 0 && LeaveConfirmation(kTokenDelete)) return;
  CommandLine.pendingConfirmation = kNoConfirmation;
  CommandFlags |= kCommandDone;
}

// Everything other than 0 and 1 comes out as inhibit, so the caller has to branch off LOAD 9
// beforehand.
u8 GroupKindOfOption(u8 option) {
  if (option == 0) return kAssignGroup;
  return option == 1 ? kAssignGroupAbsolute : kAssignGroupInhibit;
}

}  // namespace

void ExecDeleteCommand() {
  const i16 next = static_cast<i16>(CommandLine.position + 1);
  if (!CommandWordTyped(next)) return WaitForMoreTokens();
  switch (CommandWordAt(next)) {
    case kTokenFlashMode:
      for (u8 m = 0; m < MasterCount(); ++m) {
        // Masters with nothing assigned are skipped, here and in the single master case below.
        if (Load8(MasterOffset(m) + kMasterKindField) != kAssignNone) UnassignMaster(m);
      }
      StartBeeps(1);
      return CompleteCommand(static_cast<i16>(next + 1), kCommandDone);
    case kTokenAssign:
    case kTokenAssignY:
      ClearCrossfader(CommandWordAt(next) == kTokenAssignY ? 1 : 0);
      StartBeeps(1);
      // Position and start move together, so a further master or crossfader begins a fresh clause.
      // With DELETE at 0 and the crossfader word at 1, both become 2.
      CommandLine.position = static_cast<i16>(next + 1);
      CommandLine.start = CommandLine.position;
      return FinishDelete();
    case kTokenMaster: {
      const MasterWord w = ReadMasterWord(next);
      if (w.state == MasterWord::kTyping) return WaitForMoreTokens();
      if (w.state == MasterWord::kRefused) return;
      if (Load8(MasterOffset(w.master) + kMasterKindField) != kAssignNone) UnassignMaster(w.master);
      StartBeeps(1);
      // A master takes two words, MASTER and its number, hence the step of 2.
      CommandLine.position = static_cast<i16>(next + 2);
      CommandLine.start = CommandLine.position;
      return FinishDelete();
    }
    default:
      return ExecTrailingMacro(next);
  }
}

void ExecLoadCommand() {
  CommandLineRecord& l = CommandLine;
  const i16 at = l.position;
  if (CommandWordAt(at) == kTokenLoad) {
    // What the Editor can go onto a master as: a group of the three kinds, or its
    // channels one by one while channels are selected.
    for (u8 o = 0; o < kLoadOptions; ++o) LoadOptionAllowed[o] = o <= 2 ? 1 : 0;
    LoadOptionAllowed[kLoadChannels] = AnyChannelSelected(0) ? 1 : 0;
    // Rewriting the word makes bare LOAD mean option 0. It also keeps this block from running
    // again when the command is re-entered with more words typed.
    l.tokens[at] = kTokenLoadOption0;
  }
  // The cast to u8 is unsigned, so a word one below the option tokens gives 255 and fails the
  // range test below.
  const u8 option = static_cast<u8>(CommandWordAt(at) - kTokenLoadOption0);
  const i16 target = static_cast<i16>(at + 1);
  if (!CommandWordTyped(target)) return WaitForMoreTokens();
  // The range test must stay first, since option indexes LoadOptionAllowed right after it.
  if (option >= kLoadOptions || LoadOptionAllowed[option] == 0 ||
      CommandWordAt(target) != kTokenMaster) {
    return ExecTrailingMacro(target);
  }
  const MasterWord w = ReadMasterWord(target);
  if (w.state == MasterWord::kTyping) return WaitForMoreTokens();
  if (w.state == MasterWord::kRefused) return;
  if (option == kLoadChannels) {
    AssignChannelsToMasters(w.master, GetEditorValues());
    DropEmptyChannelSelection();
    StartBeeps(1);
  } else {
    const u32 image = BuildEditorLevelImage(kRecordGroup, 0);
    // Result 0 is success and 2 has its own message; other results change nothing further here.
    // The selection is dropped on success alone, and the command is completed in every case.
    const u8 result = RecordGroupToMaster(w.master, GroupKindOfOption(option), image);
    if (result == 2) {
      ShowMessage(kMsgCuePartNotGroup);
    } else if (result == 0) {
      DropEmptySelection();
      StartBeeps(1);
      if (CurrentScreen() <= kOutputScreenLast) {
        // The group number is read back from the master's record, where it can be found once the
        // recording has succeeded.
        OpenObjectListWindow(kTokenGroup, Load16(MasterOffset(w.master) + kMasterNumberField),
                             false);
        PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
      }
    }
  }
  CompleteCommand(static_cast<i16>(target + 2), kCommandDone);
}

}  // namespace zn
