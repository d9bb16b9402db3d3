// EFFECT, PAGE and MACRO: open their list and editor screens, delete, copy and move them,
// load effects onto masters and pages onto the masters and crossfaders, record pages from
// the current assignments, and record and replay macros. The three share one grammar
// (object [n] [THRU [m]] action); what differs is one table row.
#include <utility>

#include "command/command_line.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/object_commands.h"
#include "core/effects.h"
#include "core/key_leds.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/record_numbers.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "screens/screen_services.h"
#include "ui/beeper.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

namespace {

// LOAD 7 plays the effect at its rate (kind 9), LOAD 8 by the fader's level (kind 8).
constexpr i16 kEffectRateOption = 7;
constexpr i16 kEffectLevelOption = 8;
constexpr u8 kEffectRateKind = 9;
constexpr u8 kEffectLevelKind = 8;

// Tells the shared functions which object they work on, for the few places where a value in the
// table row is not enough.
enum class Object : u8 { kEffect, kPage, kMacro };

// One row per object. The rows below are filled by position, so a new or moved field must be
// changed in all three of them.
struct PlayKind {
  Object object;
  // Holds the parts shared with other object commands, among them the token, the error messages,
  // the record table and the exists, copy and move functions.
  ObjectCommandKind common;
  u8 listScreen;      // MODIFY: the list with its cursor
  u8 editScreen;      // n MODIFY
  u8 examScreen;      // EXAM
  u8 contentsScreen;  // n EXAM
  u16 askOverwrite;   // 0: REC never asks
  u16 askDelete;
  u16 askDeleteAll;
  // Takes the first and last number to delete. The pair 0, 0 stands for all records, which works
  // because Exec refuses 0 as a typed number.
  void (*remove)(u16, u16);
};

const PlayKind kEffects = {Object::kEffect,
                           {kTokenEffect, 127, 158, kEffectTableOffset, EffectExists, CopyEffectRange,
                            MoveEffects},
                           kEffectListScreen,
                           kEffectStepsScreen,
                           kEffectListViewScreen,
                           kEffectContentsViewScreen,
                           0,
                           314,
                           315,
                           DeleteEffects};
const PlayKind kPages = {Object::kPage,
                         {kTokenPage, 128, 155, kPageTableOffset, PageExists, CopyPageRange,
                          MovePages},
                         kPageListScreen,
                         kPageEditScreen,
                         kPageListViewScreen,
                         kPageContentsViewScreen,
                         305,
                         316,
                         317,
                         DeletePages};
const PlayKind kMacros = {Object::kMacro,
                          {kTokenMacro, 129, 156, kMacroTableOffset, MacroExists, CopyMacroRange,
                           MoveMacros},
                          kMacroListScreen,
                          kMacroKeysScreen,
                          kMacroListViewScreen,
                          kMacroContentsViewScreen,
                          306,
                          318,
                          319,
                          DeleteMacros};

CommandLineRecord& L() { return CommandLine; }
i16 At(i32 index) { return CommandWordAt(index); }
bool Typed(i32 index) { return CommandWordTyped(index); }
void Wait() { WaitForMoreTokens(); }

bool OnOutputScreen() { return CurrentScreen() <= kOutputScreenLast; }

// A macro recording that the operator gives up: the half-recorded macro goes with it.
void CancelRecording() {
  // The number has to be read before it is set to 0 below. DeleteMacros called with 0, 0 is the
  // call that Delete uses for removing every macro.
  const u16 recording = RecordingMacro();
  DeleteMacros(recording, recording);
  SetRecordingMacro(0);
  SetKeyLed(kMacroRecordLed, kLedOff);
  ShowMessage(kMsgRecordingCancelled);
  ResetCommandLine();
}

// Runs in two passes. The first asks, with DeleteKey as the confirm handler, and waits; a later
// pass that finds DeleteKey still installed takes the question as answered and deletes.
void Delete(const PlayKind& kind, u16 first, u16 last, bool all, i16 next) {
  // While a macro is being recorded, deleting any macro gives up the recording instead and leaves
  // the named macro alone.
  if (kind.object == Object::kMacro && RecordingMacro() != 0) return CancelRecording();
  if (g_Messages.confirmHandler != DeleteKey) {
    AskMessage(all ? kind.askDeleteAll : kind.askDelete, DeleteKey);
    return Wait();
  }
  kind.remove(all ? 0 : first, all ? 0 : last);
  StartBeeps(1);
  CompleteCommand(next, kCommandDone);
}

void Modify(const PlayKind& kind, u16 number, i16 next) {
  // A typed number is never 0 here, so this cannot match when no recording is running. Modifying a
  // different macro goes ahead as usual.
  if (kind.object == Object::kMacro && RecordingMacro() == number) return CancelRecording();
  // The LOAD key of the effect and page editors reads what they edit.
  if (kind.object == Object::kEffect) EditedEffectNumber = number;
  if (kind.object == Object::kPage) EditedPageNumber = number;
  SetScreen(kind.editScreen, static_cast<i16>(number));
  CompleteCommand(next, kCommandDone);
}

// An effect already stored is opened unchanged, so nothing is overwritten and no question is
// needed. The command is completed first and therefore ends even when a new effect cannot be
// stored.
void RecordEffect(u16 number, i16 next) {
  CompleteCommand(next, kCommandDone);
  if (!EffectExists(number) && !StoreEffect(number, 0)) return;
  EditedEffectNumber = number;
  SetScreen(kEffectStepsScreen, static_cast<i16>(number));
}

void RecordPageCommand(const PlayKind& kind, u16 number, i16 next) {
  const bool stored = PageExists(number);
  // Only a stored page needs the question. RecKey as the confirm handler marks the second pass, as
  // DeleteKey does in Delete.
  if (stored && g_Messages.confirmHandler != RecKey) {
    AskMessage(kind.askOverwrite, RecKey);
    return Wait();
  }
  // A stored page is updated in place, while a free number gets a new record. On failure there is
  // no beep and no list window, but the command still ends.
  const bool ok = stored ? UpdatePage(number) : RecordPage(number);
  if (ok) {
    StartBeeps(1);
    if (OnOutputScreen()) OpenObjectListWindow(kind.common.token, number, false);
  }
  CompleteCommand(next, kCommandDone);
}

void RecordMacroCommand(const PlayKind& kind, u16 number, i16 next) {
  // REC during a recording cancels it, whichever macro number was typed, so two recordings never
  // overlap.
  if (RecordingMacro() != 0) return CancelRecording();
  bool ok;
  if (MacroExists(number)) {
    if (g_Messages.confirmHandler != RecKey) {
      AskMessage(kind.askOverwrite, RecKey);
      return Wait();
    }
    StartBeeps(1);
    // The old macro goes first, so the recording starts on a newly stored one rather than adding
    // to the old keys.
    DeleteMacros(number, number);
    ok = StoreMacro(number);
  } else {
    ok = StoreMacro(number);
    if (ok) StartBeeps(1);
  }
  CompleteCommand(next, kCommandDone);
  // Keys recorded into a macro that could not be stored would be lost without a word.
  if (!ok) return;
  SetRecordingMacro(number);
  SetKeyLed(kMacroRecordLed, kLedBlink);
}

// MACRO n ENTER: the macro's keys go on from what was typed before MACRO.
void RunMacroCommand(u16 number, i16 macroAt, i16 clauseMode) {
  // Exec has put the object token into the mode and the macro words are still on the line. Both
  // are undone before the macro runs: with MACRO at index 4, count and position become 4, and a
  // start beyond 4 is pulled back to 4.
  CommandLineRecord& l = L();
  // Behind another command the clause before MACRO is the one the keys continue.
  l.mode = clauseMode;
  l.count = macroAt;
  l.position = macroAt;
  if (l.start > macroAt) l.start = macroAt;
  RunMacro(number);
}

void PageLoads(u16 number, i16 at) {
  // Three actions share this path. LOAD loads the masters only, ASSIGN and ASSIGN Y load the
  // crossfaders only, and ENTER passes both tests below and loads both.
  L().pendingNumber = static_cast<i16>(number);
  const i16 action = At(at);
  if (action == kTokenLoad || action == kTokenEnter) LoadPage(number);
  if (action != kTokenLoad) LoadPageCrossfaders(number);
  StartBeeps(1);
  CompleteCommand(static_cast<i16>(at + 1), kCommandDone);
}

// The stored effect after `number` that has steps, 0 for none.
u16 NextEffectWithSteps(u16 number) {
  // The guard bounds the search to kRecordNumberTop + 1 rounds, so it ends even if the walk
  // through the table never returns 0.
  for (u32 guard = 0; guard <= kRecordNumberTop; ++guard) {
    number = NextStoredNumber(kEffectTableOffset, number);
    // Testing for 0 first keeps the end mark from being looked up as an effect.
    if (number == 0 || EffectStepCount(number) != 0) return number;
  }
  return 0;
}

// EFFECT n [THRU m] LOAD o M k.
void LoadEffects(u16 first, u16 last, bool range, i16 at) {
  CommandLineRecord& l = L();
  // The argument is a bit mask with one bit per option: bits 7 and 8, that is 128 + 256 = 384.
  if (!Typed(at + 1)) return OfferLoadOptions((1u << kEffectRateOption) | (1u << kEffectLevelOption));
  // Bare LOAD counts as option 7. An explicit option word gives its distance from the option 0
  // token.
  i16 option = At(at) == kTokenLoad ? kEffectRateOption : static_cast<i16>(At(at) - kTokenLoadOption0);
  if (option != kEffectRateOption && option != kEffectLevelOption) {
    return ReportCommandError(at, kMsgNotAllowedHere);
  }
  // The resolved option is written back, so later passes and ContinueLoadWith below read the
  // explicit option instead of bare LOAD.
  l.tokens[at] = static_cast<i16>(kTokenLoadOption0 + option);
  const u8 assignKind = option == kEffectRateOption ? kEffectRateKind : kEffectLevelKind;
  const i16 target = static_cast<i16>(at + 1);
  u8 m = 0;
  if (!ReadMasterTarget(target, m)) return;
  const u8 masters = MasterCount();
  // A single effect without steps is refused with an error, whereas a range silently skips such
  // effects.
  if (!range && EffectStepCount(first) == 0) return ReportCommandError(at, kEffects.common.notStored);
  StartBeeps(1);
  const i16 end = static_cast<i16>(target + 2);
  if (range) {
    // Effects with steps go onto consecutive masters without gaps. For effects 1 to 4 where 3 has
    // no steps, 1, 2 and 4 land on m, m + 1 and m + 2. Once the masters run out, the remaining
    // effects are left unassigned.
    ForEachStoredNumber(kEffectTableOffset, first, last, [&](u16 n) {
      if (m < masters && EffectStepCount(n) != 0) AssignMasterEffect(m++, assignKind, n);
    });
  } else {
    AssignMasterEffect(m, assignKind, first);
    // While LOAD is held the next effect waits for the next M key.
    const u16 following = NextEffectWithSteps(first);
    // When the continuation is accepted the command stays open, so the return must come before the
    // lines that clear the confirmation and complete it.
    if (KeyStates.load != 0 && following != 0 &&
        ContinueLoadWith(kTokenEffect, following, At(at), end)) {
      return;
    }
  }
  l.pendingConfirmation = kNoConfirmation;
  CompleteCommand(end, kCommandDone);
}

void OpenScreen(u8 screen, i16 parameter, i16 next) {
  SetScreen(screen, parameter);
  CompleteCommand(next, kCommandDone);
}

// The actions each object takes behind its number, and behind a range.
bool TakesAction(const PlayKind& kind, i16 word) {
  // ExecAction passes refused words to ExecTrailingMacro. ExecAlone asks the same question to tell
  // an action that merely lacks its number from an unrelated word.
  switch (word) {
    case kTokenModify:
    case kTokenExam:
    case kTokenDelete:
    case kTokenRec:
    case kTokenCopy:
    case kTokenExchange:
    case kTokenOptions:
      return true;
    case kTokenEnter:
      return kind.object != Object::kEffect;
    case kTokenAssign:
    case kTokenAssignY:
      return kind.object == Object::kPage;
    case kTokenLoad:
      return kind.object != Object::kMacro;
    default:
      // Words of the load class, such as the LOAD options, belong to effects alone; pages accept
      // just the plain LOAD token above.
      return kind.object == Object::kEffect && (TokenClass(static_cast<u16>(word)) & kClassLoad) != 0;
  }
}
// Actions left out here work on one record. Keeping them out of ranges lets ExecAction use the
// typed number alone for them.
bool TakesRange(const PlayKind& kind, i16 word) {
  if (word == kTokenDelete || word == kTokenCopy || word == kTokenExchange) return true;
  return kind.object == Object::kEffect && (TokenClass(static_cast<u16>(word)) & kClassLoad) != 0;
}

// Declared ahead because ExecAlone calls back into Exec once a number has been supplied.
void Exec(const PlayKind& kind);

// The object word alone, with the word behind it at `i`.
void ExecAlone(const PlayKind& kind, i16 i) {
  const ObjectCommandKind& common = kind.common;
  const i16 next = static_cast<i16>(i + 1);
  switch (At(i)) {
    case kTokenModify:
      return OpenScreen(kind.listScreen, 0, next);
    case kTokenExam:
      return OpenScreen(kind.examScreen, 0, next);
    case kTokenDelete:
      return Delete(kind, 0, 0, true, next);
    case kTokenRec:
      // This has to precede the search for a free number, so that REC alone ends a running
      // recording instead of starting another.
      if (kind.object == Object::kMacro && RecordingMacro() != 0) return CancelRecording();
      // REC without a number takes the next free number.
      if (GoOnWithNumber(i, NextRecordNumber(common.table))) Exec(kind);
      return;
    case kTokenThru: {
      // THRU without a start begins at the lowest stored number. A result of 0 means the table is
      // empty, and that is reported instead of being used as a number.
      const u16 first = FirstStoredNumber(common.table);
      if (first == 0) return ReportCommandError(i, common.noneStored);
      if (GoOnWithNumber(i, first)) Exec(kind);
      return;
    }
    default:
      // The word is valid for this object but not without a number, which earns a more precise
      // error than the trailing macro path.
      if (TakesAction(kind, At(i))) return ReportCommandError(i, kMsgNeedsNumber);
      return ExecTrailingMacro(i);
  }
}

// The action at `i` behind the number `n` or the range first..last.
void ExecAction(const PlayKind& kind, u16 n, u16 first, u16 last, bool range, i16 i,
                i16 clauseMode) {
  // Here n is the number typed first, while first and last are in ascending order. Without a range
  // all three are equal.
  const ObjectCommandKind& common = kind.common;
  const i16 next = static_cast<i16>(i + 1);
  const i16 word = At(i);
  if (!TakesAction(kind, word)) return ExecTrailingMacro(i);
  switch (word) {
    case kTokenModify:
      return Modify(kind, n, next);
    case kTokenExam:
      // The contents screen is opened with the record's index in its table, unlike the edit
      // screen, which gets the number itself.
      return OpenScreen(kind.contentsScreen,
                        static_cast<i16>(RecordIndexOf(common.table, n)), next);
    case kTokenDelete:
      return Delete(kind, first, last, false, next);
    case kTokenCopy:
    case kTokenExchange:
      CopyOrMoveRange(common, first, last, i);
      return;
    case kTokenOptions:
      OpenObjectListWindow(kind.common.token, n, true);
      return CompleteCommand(next, kCommandDone);
    case kTokenRec:
      if (kind.object == Object::kEffect) return RecordEffect(n, next);
      if (kind.object == Object::kPage) return RecordPageCommand(kind, n, next);
      return RecordMacroCommand(kind, n, next);
    case kTokenEnter:
      // The line's position still points at the object word, because Exec advances a local index.
      // That is where RunMacroCommand cuts the line.
      if (kind.object == Object::kMacro) return RunMacroCommand(n, L().position, clauseMode);
      return PageLoads(n, i);
    case kTokenAssign:
    case kTokenAssignY:
      return PageLoads(n, i);
    case kTokenLoad:
      if (kind.object == Object::kPage) return PageLoads(n, i);
      return LoadEffects(first, last, range, i);
    // TakesAction has already filtered the words, so what arrives here is a load option behind an
    // effect.
    default:
      return LoadEffects(first, last, range, i);
  }
}

void Exec(const PlayKind& kind) {
  CommandLineRecord& l = L();
  const ObjectCommandKind& common = kind.common;
  i16 i = l.position;
  // Must be saved before the next line overwrites the mode; RunMacroCommand needs it to resume the
  // earlier clause.
  const i16 clauseMode = l.mode;
  l.mode = static_cast<i16>(common.token);
  ++i;
  if (!Typed(i)) return Wait();
  if (!IsNumberWord(At(i))) return ExecAlone(kind, i);

  const ObjectNumberRead a = ReadWholeObjectNumber(i);
  // An unfinished number waits for more keys. Any other state that is not a completed read ends
  // this pass without further action.
  if (a.state == ObjectNumberRead::kTyping) return Wait();
  if (a.state != ObjectNumberRead::kRead) return;
  if (a.value == 0) return ReportCommandError(a.next, kMsgValueNotAllowed);
  const u16 n = a.value;
  i = a.next;
  const i16 action = At(i);
  // REC is exempt because it may create the record; every other action needs one that exists.
  if (action != kTokenRec && !common.exists(n)) return ReportCommandError(i, common.notStored);

  u16 m = n;
  bool range = false;
  if (action == kTokenThru) {
    const ObjectRangeRead b = ReadRangeEnd(common, i);
    // Nothing has been changed in the records yet, so an incomplete or refused range end can
    // simply leave.
    if (b.state != ObjectRangeRead::kRead) return;
    m = b.last;
    i = b.next;
    range = true;
    if (!Typed(i)) return Wait();
    if (!TakesRange(kind, At(i))) return ExecTrailingMacro(i);
  }
  u16 first = n;
  u16 last = m;
  // Ranges may be typed backwards: 8 THRU 3 gives first 3 and last 8, while n stays 8.
  if (first > last) std::swap(first, last);
  ExecAction(kind, n, first, last, range, i, clauseMode);
}

}  // namespace

void ExecEffectCommand() { Exec(kEffects); }
void ExecPageCommand() { Exec(kPages); }
void ExecMacroCommand() { Exec(kMacros); }

}  // namespace zn
