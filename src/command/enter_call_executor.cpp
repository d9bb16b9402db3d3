// ENTER and CALL: select or call what a master or a crossfader holds, select or capture
// everything on stage, and CALL REC, which records what is on stage as the next free cue.
#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executor_helpers.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/parser.h"
#include "core/arena.h"
#include "core/key_leds.h"
#include "core/message_numbers.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "ui/messages.h"

namespace zn {

namespace {

// CUE, a number of up to six words and REC.
constexpr u16 kCallRecWords = 8;

i16 CallTime() { return CommandTimeOr(static_cast<i16>(EditorTime())); }

// After a master or a crossfader: a held ENTER or CALL key waits for the next one.
void FinishHeld(bool call) {
  if (KeyStates.enter != 0 && LeaveConfirmation(kTokenEnter)) return;
  if (KeyStates.call != 0 && LeaveConfirmation(kTokenCall)) return;
  CommandLine.pendingConfirmation = kNoConfirmation;
  CommandFlags |= call ? kDonePlus : kCommandDone;
}

void EnterMaster(bool call, i16 at) {
  const MasterWord w = ReadMasterWord(at);
  if (w.state == MasterWord::kTyping) return WaitForMoreTokens();
  if (w.state == MasterWord::kRefused) return;
  const u32 record = MasterOffset(w.master);
  const u8 kind = Load8(record + kMasterKindField);
  if (!IsGroupKind(kind) && !IsCueKind(kind)) return ReportCommandError(at, kMsgNoGroupOrCue);
  if (call) CommandFlags |= kReplaceSelection;
  StartNewSelection(0);
  if (call) {
    CallMasterContents(w.master);
    CompleteLastFades();
  } else {
    const bool group = IsGroupKind(kind);
    const ObjectLists lists = ListsOfObject(group, Load16(record + kMasterNumberField));
    SelectObjectContents(lists.channels, lists.attributes, lists.shapes, group ? 1 : 0);
  }
  CommandLine.position = static_cast<i16>(at + 2);
  CommandLine.start = CommandLine.position;
  FinishHeld(call);
}

void EnterCrossfader(bool call, i16 at) {
  const u8 x = CommandWordAt(at) == kTokenAssignY ? 1 : 0;
  if (!call) {
    SelectCrossfaderContents(x);
  } else if (!(IsSoloActive() && Load8(kOptionSoloOffX) != 0)) {
    // A solo with "Solo Off X" has switched the crossfaders off: nothing of them is on stage.
    CallCrossfaderContents(x);
    CompleteLastFades();
  }
  CommandLine.position = static_cast<i16>(at + 1);
  CommandLine.start = CommandLine.position;
  FinishHeld(call);
}

// CALL REC: what is on stage joins the Editor (its own shapes kept aside), the cue
// executor records it as the next free cue, and the Editor lets it go again.
void CallRec(i16 at) {
  CommandLineRecord& l = CommandLine;
  l.count = static_cast<i16>(at + 1);
  if (!MakeRoomOnLine(kCallRecWords)) return;
  l.tokens[at] = kTokenCallCall;
  CaptureOutputKeepEditor(kEditorShapeSaveOffset);
  const i16 cueAt = l.count;
  l.tokens[l.count++] = kTokenCue;
  AppendNumberTokens(NextRecordNumber(kCueTableOffset), 0);
  l.tokens[l.count++] = kTokenRec;
  l.position = cueAt;
  l.start = cueAt;
  ExecCueCommand();
  if (g_Messages.confirmHandler != nullptr) return;
  ReleaseSelection(2);
  RestoreEditorShapes(kEditorShapeSaveOffset);
  UpdateTarget = UpdateTargetRecord{};
  SetKeyLed(kUpdateTargetLed, kLedOff);
}

}  // namespace

void ExecEnterCommand() {
  CommandLineRecord& l = CommandLine;
  const i16 at = l.position;
  const bool call = CommandWordAt(at) == kTokenCall;
  const i16 next = static_cast<i16>(at + 1);
  if (call && CallSelectionFull(CallTime())) {
    l.pendingNumber = 1;
    return CompleteCommand(next, kDonePlus);
  }
  if (!CommandWordTyped(next)) return WaitForMoreTokens();
  switch (CommandWordAt(next)) {
    case kTokenEnterEnter:
      if (call) break;
      SelectActiveOutput();
      return CompleteCommand(static_cast<i16>(next + 1), kCommandDone);
    case kTokenCallCall:
      if (!call) break;
      CaptureOutput();
      return CompleteCommand(static_cast<i16>(next + 1), kDonePlus);
    case kTokenMaster:
      return EnterMaster(call, next);
    case kTokenAssign:
    case kTokenAssignY:
      return EnterCrossfader(call, next);
    case kTokenRec:
      if (!call) break;
      return CallRec(at);
    default:
      break;
  }
  ExecTrailingMacro(next);
}

}  // namespace zn
