// CUE and GROUP: record the Editor as a stored cue or group, update, select, call, test,
// release, step, delete, copy, move, examine and list them, load them onto masters and
// cues onto the crossfaders, and act on the parts of a cue. Both share one grammar; what
// differs (numbers in tenths or whole, messages, questions, stores, screens) is one table
// row.
#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executor_helpers.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/object_commands.h"
#include "command/parser.h"
#include "core/cues.h"
#include "core/groups.h"
#include "core/key_leds.h"
#include "core/level_math.h"
#include "core/look_layouts.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "ui/beeper.h"
#include "screens/list_window_strip.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

namespace {

constexpr u8 kObjectKindTest = 1;
constexpr u8 kObjectKindCueCall = 3;
constexpr u8 kObjectKindGroupCall = 4;
constexpr u8 kObjectKindTime = 6;

struct LookKind {
  ObjectCommandKind common;  // cues in tenths, groups whole
  bool cue;
  u16 askOverwrite;   // 303, 304
  u16 askDelete;      // 310, 312
  u16 askDeleteAll;   // 311, 313
  u8 modifyScreen;
  u8 examScreen;
  u8 contentsScreen;
  u8 objectKindCall;
  u32 (*find)(u16);
  bool (*store)(u16, u32, u8);
  bool (*update)(u16, u32, u16);
  void (*remove)(u16, u16);
};

const LookKind kCues = {
    {kTokenCue, 125, 154, kCueTableOffset, CueExists, CopyCueRange, MoveCues, false},
    true,
    303,
    310,
    311,
    kCueListScreen,
    kCueListViewScreen,
    kCueContentsViewScreen,
    kObjectKindCueCall,
    FindCue,
    StoreCue,
    UpdateCue,
    DeleteCues};
const LookKind kGroups = {
    {kTokenGroup, 126, 157, kGroupTableOffset, GroupExists, CopyGroupRange, MoveGroups, true},
    false,
    304,
    312,
    313,
    kGroupListScreen,
    kGroupListViewScreen,
    kGroupContentsViewScreen,
    kObjectKindGroupCall,
    FindGroup,
    StoreGroup,
    UpdateGroup,
    DeleteGroups};

// The LOAD options a cue takes (3-5 its kinds, 6 a cue list) and a group or part (0-2).
constexpr u16 kCueLoadOptions = 0x78;
constexpr u16 kGroupLoadOptions = 0x07;

constexpr u32 kChangedPaletteRoom = 100;
constexpr u8 kPartTemplateMask = 0x7F;
constexpr u16 kWholeCueTable = 0xFFFF;

void FormatDecimal(char (&out)[8], u16 value) {
  char digits[8];
  u32 n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value = static_cast<u16>(value / 10);
  } while (value != 0 && n < 7);
  for (u32 i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = 0;
}

CommandLineRecord& L() { return CommandLine; }
i16 At(i32 index) { return CommandWordAt(index); }
bool Typed(i32 index) { return CommandWordTyped(index); }
void Wait() { WaitForMoreTokens(); }
void Complete(i16 next, u16 flags) {
  L().position = next;
  L().start = next;
  CommandFlags |= flags;
}
void Refuse(i16 at, u16 message) { ReportCommandError(at, message); }

// What a command acted on, for NEXT and PREV and the bare numbers that follow.
void Acted(const LookKind& kind, u16 number) {
  NumberObject = kind.common.token;
  StepWithinSelection = 0;
  LastNumber = number;
}

// A typed number from `at`: none, still being typed (the line ends in it), refused (a
// point in a group number), or read with the index behind it.
using NumberRead = ObjectNumberRead;

NumberRead ReadLookNumber(const LookKind& kind, i16 at) { return ReadObjectNumber(at, !kind.cue); }

// The stored lists of a cue or group record.
using LookLists = ObjectLists;
LookLists ListsOf(const LookKind& kind, u16 number) { return ListsOfObject(!kind.cue, number); }

template <class Visit>
void ForEachStored(const LookKind& kind, u16 first, u16 last, Visit visit) {
  ForEachStoredNumber(kind.common.table, first, last, visit);
}

i16 CallTime() { return CommandTimeOr(static_cast<i16>(EditorTime())); }

// Only the output screens show the strip.
void OpenListWindowOnOutput(const LookKind& kind, u16 number) {
  if (CurrentScreen() <= kOutputScreenLast) OpenObjectListWindow(kind.common.token, number, false);
}

// ---- Actions ----

void Record(const LookKind& kind, u16 number, i16 next) {
  const bool stored = kind.common.exists(number);
  if (stored && g_Messages.confirmHandler != RecKey) {
    AskMessage(kind.askOverwrite, RecKey);
    return Wait();
  }
  AskUpdatePalettes(0);
  const u8 partMode = GetPartMode() & 0x7F;
  // A group is a selection: what is selected without a value is recorded too (channels at
  // full, a bare fixture by its dimmer at full), and then dropped from the Editor.
  const u32 image = BuildEditorLevelImage(kind.cue ? kRecordCue : kRecordGroup, 0);
  bool ok;
  if (stored) {
    ok = kind.update(number, image, kind.cue && partMode != 0 ? partMode : kKeepTiming);
  } else {
    ok = kind.store(number, image, kind.cue ? partMode : 0);
  }
  if (ok) {
    // The stores refresh the masters and crossfaders that hold the object.
    if (!kind.cue) DropEmptySelection();
    ClearEditorChanges();
    StartBeeps(1);
    OpenListWindowOnOutput(kind, number);
  }
  Acted(kind, number);
  Complete(next, kCommandDone);
}

void Modify(const LookKind& kind, u16 first, u16 last, bool range, i16 next) {
  if (!IsEditorEmpty()) return Refuse(L().position, kMsgEditorNotEmpty);
  UpdateTarget = {static_cast<u16>(kind.common.token), last, first};
  SetKeyLed(kUpdateTargetLed, kLedOn);
  const LookLists lists = ListsOf(kind, first);
  CallObjectContents(lists.channels, lists.attributes, lists.shapes, lists.parts, CallTime());
  // New values recorded into the cue take its part template.
  if (kind.cue) SetPartMode(Load8(FindCue(first) + kCueTimingField) & kPartTemplateMask);
  if (range) ClearEditorChanges();
  Acted(kind, last);
  Complete(next, kDonePlus);
  OpenListWindowOnOutput(kind, first);
}

void Delete(const LookKind& kind, u16 first, u16 last, bool all, i16 next) {
  if (g_Messages.confirmHandler != DeleteKey) {
    AskMessage(all ? kind.askDeleteAll : kind.askDelete, DeleteKey);
    return Wait();
  }
  kind.remove(all ? 0 : first, all ? 0 : last);
  StartBeeps(1);
  if (!all) Acted(kind, last);
  Complete(next, kCommandDone);
}

void Select(const LookKind& kind, u16 first, u16 last, i16 next, bool release) {
  StartNewSelection(0);
  ForEachStored(kind, first, last, [&](u16 n) {
    const LookLists lists = ListsOf(kind, n);
    SelectObjectContents(lists.channels, lists.attributes, lists.shapes, kind.cue ? 0 : 1);
  });
  Acted(kind, last);
  // RELEASE stays for the parser, which releases the selection.
  if (release) {
    L().position = static_cast<i16>(next - 1);
    L().start = L().position;
    return;
  }
  Complete(next, kCommandDone);
}

void Call(const LookKind& kind, u16 first, u16 last, i16 next, bool test) {
  if (test) ClearEditor(0);
  CommandFlags |= kReplaceSelection;
  StartNewSelection(0);
  const i16 time = CallTime();
  ForEachStored(kind, first, last, [&](u16 n) {
    SetCommandObjectKind(test ? kObjectKindTest : kind.objectKindCall);
    const LookLists lists = ListsOf(kind, n);
    CallObjectContents(lists.channels, lists.attributes, lists.shapes, lists.parts, time);
  });
  L().pendingNumber = static_cast<i16>(first);
  Acted(kind, last);
  Complete(next, kDonePlus);
}

// A value step (19 percent, 20 level steps) on what `load` loaded into the Editor.
template <class Load>
void StepLoaded(const LookKind& kind, u16 acted, i16 at, Load load) {
  if (!Typed(at + 1)) return Wait();
  const i32 v = At(at + 1) - kValueWordBase;
  load();
  if (At(at) == kTokenPercentStep) {
    MoveLevelWheel(v, 1);
  } else {
    MoveLevelBySteps(v);
  }
  Acted(kind, acted);
  Complete(static_cast<i16>(at + 2), kValueDone);
}

void Step(const LookKind& kind, u16 first, u16 last, i16 at) {
  StepLoaded(kind, last, at, [&] {
    StartNewSelection(0);
    ForEachStored(kind, first, last, [&](u16 n) {
      const LookLists lists = ListsOf(kind, n);
      LoadObjectContents(lists.channels, lists.attributes, lists.shapes);
    });
  });
}

// ASSIGN (crossfader X) or ASSIGNy (Y): cue n is the next cue, the range (else the whole
// cue table) the cue list.
void AssignCrossfader(const LookKind& kind, u16 first, u16 last, bool range, i16 at) {
  const u8 crossfader = At(at) == kTokenAssignY ? 1 : 0;
  LoadCrossfaderCue(crossfader, first, range ? last : kWholeCueTable);
  StartBeeps(1);
  Acted(kind, range ? last : first);
  Complete(static_cast<i16>(at + 1), kCommandDone);
}

// COPY and EXCHANGE: [CUE] t ENTER.
void CopyOrMove(const LookKind& kind, u16 first, u16 last, i16 at) {
  if (CopyOrMoveRange(kind.common, first, last, at)) Acted(kind, last);
}

// LOAD o M k (or FLmT): the objects onto masters. Options 3-5 are the cue kinds 3, 5, 7,
// 6 a cue list; 0-2 the group kinds 2, 4, 6.
void LoadOntoMasters(const LookKind& kind, u16 first, u16 last, bool range, i16 at) {
  CommandLineRecord& l = L();
  i16 option = At(at) == kTokenLoad ? -1 : static_cast<i16>(At(at) - kTokenLoadOption0);
  // A bare LOAD waits for its option (the digit hook and the pop-up read what is offered)
  // or the master.
  if (!Typed(at + 1)) return OfferLoadOptions(kind.cue ? kCueLoadOptions : kGroupLoadOptions);
  if (option < 0) {
    // A bare LOAD is the first option offered.
    option = kind.cue ? (range ? 6 : 3) : 0;
    l.tokens[at] = static_cast<i16>(kTokenLoadOption0 + option);
  }
  const bool cueOption = option >= 3 && option <= 6;
  if (kind.cue != cueOption || option > 6) return Refuse(at, kMsgNotAllowedHere);
  const i16 target = static_cast<i16>(at + 1);
  if (!Typed(target)) return Wait();
  const u8 masters = MasterCount();
  const u8 assignKind =
      kind.cue ? static_cast<u8>(2 * option - 3) : static_cast<u8>(2 * option + 2);
  auto assign = [&](u8 m, u16 n) {
    if (kind.cue) {
      AssignMasterCue(m, assignKind, n);
    } else {
      AssignMasterGroup(m, assignKind, n);
    }
  };
  if (At(target) == kTokenFlashMode) {
    if (range || option == 6) return Refuse(target, kMsgNotAllowedHere);
    StartBeeps(1);
    u8 m = 0;
    ForEachStored(kind, first, kRecordNumberTop, [&](u16 n) {
      if (m < masters) assign(m++, n);
    });
    Acted(kind, first);
    return Complete(static_cast<i16>(target + 1), kCommandDone);
  }
  u8 m = 0;
  if (!ReadMasterTarget(target, m)) return;
  StartBeeps(1);
  const i16 end = static_cast<i16>(target + 2);
  if (option == 6) {
    AssignMasterCueList(m, first, last);
  } else if (range) {
    ForEachStored(kind, first, last, [&](u16 n) {
      if (m < masters) assign(m++, n);
    });
  } else {
    assign(m, first);
    // While LOAD is held the next object waits for the next M key.
    const u16 following = NextStoredNumber(kind.common.table, first);
    if (KeyStates.load != 0 && following != 0 &&
        ContinueLoadWith(kind.common.token, following, At(at), end)) {
      Acted(kind, first);
      return;
    }
  }
  Acted(kind, last);
  l.pendingConfirmation = kNoConfirmation;
  Complete(end, kCommandDone);
}

// The lists of one part of a cue.
LookLists PartListsOf(u16 cue, u16 part) {
  LookLists out;
  const u32 entry = FindCuePart(cue, part);
  if (entry == 0) return out;
  out.channels = Load32(entry + kCuePartChannelListField);
  out.attributes = Load32(entry + kCuePartAttributeListField);
  out.shapes = Load32(entry + kCuePartShapeListField);
  return out;
}

// LOAD o M k: the part recorded as a new group onto master k (options 0-2, the group kinds).
void PartOntoMaster(const LookKind& kind, u16 cue, u16 part, i16 at) {
  CommandLineRecord& l = L();
  if (!Typed(at + 1)) return OfferLoadOptions(kGroupLoadOptions);
  i16 option = At(at) == kTokenLoad ? 0 : static_cast<i16>(At(at) - kTokenLoadOption0);
  if (option > 2) return Refuse(at, kMsgNotAllowedHere);
  l.tokens[at] = static_cast<i16>(kTokenLoadOption0 + option);
  const i16 target = static_cast<i16>(at + 1);
  u8 master = 0;
  if (!ReadMasterTarget(target, master)) return;
  ScratchLevelImage image;
  // No free image: its message is shown and the command ends there.
  if (!image) {
    l.count = at;
    if (l.start > at) l.start = at;
    return;
  }
  ExpandCuePart(FindCuePart(cue, part), image.offset());
  const u8 result = RecordGroupToMaster(master, static_cast<u8>(2 * option + 2), image.offset());
  if (result == 0) {
    DropEmptySelection();
    StartBeeps(1);
  } else if (result == 2) {
    ShowMessage(kMsgCuePartNotGroup);
  }
  Acted(kind, cue);
  Complete(static_cast<i16>(target + 2), kCommandDone);
}

void PartForms(const LookKind& kind, u16 cue, i16 at) {
  const i16 p = static_cast<i16>(at + 1);
  if (!Typed(p)) return Wait();
  if (!IsDigitWord(At(p))) return Refuse(p, kMsgNeedsNumber);
  const i16 action = static_cast<i16>(p + 1);
  if (!Typed(action)) return Wait();
  // One digit: a second digit or a point makes a part above 9.
  if (IsNumberWord(At(action))) return Refuse(p, kMsgValueNotAllowed);
  const u16 part = static_cast<u16>(At(p));
  if (FindCuePart(cue, part) == 0) return Refuse(p, kMsgNoSuchPart);
  const LookLists lists = PartListsOf(cue, part);
  const i16 next = static_cast<i16>(action + 1);
  switch (At(action)) {
    case kTokenEnter:
    case kTokenRelease:
      StartNewSelection(0);
      SelectObjectContents(lists.channels, lists.attributes, lists.shapes, 0);
      Acted(kind, cue);
      if (At(action) == kTokenRelease) {
        // RELEASE stays for the parser, which releases the selection.
        L().position = action;
        L().start = action;
        return;
      }
      return Complete(next, kCommandDone);
    case kTokenCall:
      CommandFlags |= kReplaceSelection;
      StartNewSelection(0);
      SetCommandObjectKind(kind.objectKindCall);
      CallCuePartContents(Load32(FindCue(cue) + kCuePartTableField), part, CallTime());
      Acted(kind, cue);
      return Complete(next, kDonePlus);
    case kTokenPercentStep:
    case kTokenLevelStep:
      return StepLoaded(kind, cue, action, [&] {
        LoadObjectContents(lists.channels, lists.attributes, lists.shapes);
      });
    default:
      if ((TokenClass(static_cast<u16>(At(action))) & kClassLoad) != 0) {
        return PartOntoMaster(kind, cue, part, action);
      }
      return ExecTrailingMacro(action);
  }
}

void Exec(const LookKind& kind);

// The object word alone, with the word behind it at `i`: its screens and the question of
// deleting all.
void ExecAlone(const LookKind& kind, i16 i) {
  const i16 next = static_cast<i16>(i + 1);
  switch (At(i)) {
    case kTokenModify:
      SetScreen(kind.modifyScreen, 0);
      return Complete(next, kCommandDone);
    case kTokenExam:
      SetScreen(kind.examScreen, 0);
      return Complete(next, kCommandDone);
    case kTokenDelete:
      return Delete(kind, 0, 0, true, next);
    case kTokenRec:
      // REC without a number records the next free number.
      if (GoOnWithNumber(i, NextRecordNumber(kind.common.table))) Exec(kind);
      return;
    case kTokenThru:
    case kTokenAssign:
    case kTokenAssignY: {
      if (At(i) != kTokenThru && !kind.cue) return ExecTrailingMacro(i);
      const u16 first = FirstStoredNumber(kind.common.table);
      if (first == 0) return Refuse(i, kind.common.noneStored);
      if (GoOnWithNumber(i, first)) Exec(kind);
      return;
    }
    case kTokenEnter:
    case kTokenRelease:
    case kTokenCall:
    case kTokenTest:
    case kTokenPercentStep:
    case kTokenLevelStep:
    case kTokenCopy:
    case kTokenExchange:
    case kTokenChannel:
    case kTokenFixture:
    case kTokenOptions:
    case kTokenTime:
      return Refuse(i, kMsgNeedsNumber);
    default:
      if ((TokenClass(static_cast<u16>(At(i))) & kClassLoad) != 0 ||
          (kind.cue && At(i) == kTokenPart)) {
        return Refuse(i, kMsgNeedsNumber);
      }
      return ExecTrailingMacro(i);
  }
}

// What the word behind a range does: acts on the range, is refused there (REC), or is no
// action of the object (the command goes on as a trailing macro).
enum class RangeWord : u8 { kActs, kRefused, kOther };
RangeWord ReadRangeWord(const LookKind& kind, i16 word) {
  switch (word) {
    case kTokenModify:
    case kTokenDelete:
    case kTokenEnter:
    case kTokenRelease:
    case kTokenCall:
    case kTokenTest:
    case kTokenPercentStep:
    case kTokenLevelStep:
    case kTokenCopy:
    case kTokenExchange:
    case kTokenLoad:
      return RangeWord::kActs;
    case kTokenRec:
      return RangeWord::kRefused;
    case kTokenAssign:
    case kTokenAssignY:
      return kind.cue ? RangeWord::kActs : RangeWord::kOther;
    default:
      return (TokenClass(static_cast<u16>(word)) & kClassLoad) != 0 ? RangeWord::kActs
                                                                    : RangeWord::kOther;
  }
}

// The action at `i` behind the number `n` or the range first..last.
void ExecAction(const LookKind& kind, u16 n, u16 first, u16 last, bool range, i16 i) {
  const i16 next = static_cast<i16>(i + 1);
  switch (At(i)) {
    case kTokenRec:
      return Record(kind, n, next);
    case kTokenModify:
      return Modify(kind, first, last, range, next);
    case kTokenExam:
      SetScreen(kind.contentsScreen, RecordIndexOf(kind.common.table, n));
      Acted(kind, n);
      return Complete(next, kCommandDone);
    case kTokenDelete:
      return Delete(kind, first, last, false, next);
    case kTokenEnter:
      return Select(kind, first, last, next, false);
    case kTokenRelease:
      return Select(kind, first, last, next, true);
    case kTokenCall:
      return Call(kind, first, last, next, false);
    case kTokenTest:
      return Call(kind, first, last, next, true);
    case kTokenPercentStep:
    case kTokenLevelStep:
      return Step(kind, first, last, i);
    case kTokenCopy:
    case kTokenExchange:
      return CopyOrMove(kind, first, last, i);
    case kTokenChannel:
    case kTokenFixture:
      L().position = i;
      return ExecCallRange(n, kind.cue ? 0 : 1);
    case kTokenOptions:
      OpenObjectListWindow(kind.common.token, n, true);
      Acted(kind, n);
      return Complete(next, kCommandDone);
    case kTokenAssign:
    case kTokenAssignY:
      if (!kind.cue) return ExecTrailingMacro(i);
      return AssignCrossfader(kind, first, last, range, i);
    case kTokenPart:
      if (!kind.cue) return ExecTrailingMacro(i);
      return PartForms(kind, n, i);
    default:
      if ((TokenClass(static_cast<u16>(At(i))) & kClassLoad) != 0) {
        return LoadOntoMasters(kind, first, last, range, i);
      }
      return ExecTrailingMacro(i);
  }
}

void Exec(const LookKind& kind) {
  CommandLineRecord& l = L();
  i16 i = l.position;
  const bool word = At(i) == kind.common.token;
  // The clause object: ASSIGN pressed twice and NEXT/PREV read it after the command is done.
  if (word) l.mode = static_cast<i16>(kind.common.token);
  if (word) ++i;
  if (!Typed(i)) return Wait();
  if (word && !IsNumberWord(At(i))) return ExecAlone(kind, i);

  const NumberRead a = ReadLookNumber(kind, i);
  if (a.state == NumberRead::kTyping) return Wait();
  if (a.state != NumberRead::kRead) return;
  if (a.value == 0) return Refuse(a.next, kMsgValueNotAllowed);
  const u16 n = a.value;
  i = a.next;
  if (At(i) != kTokenRec && !kind.common.exists(n)) return Refuse(i, kind.common.notStored);

  u16 m = n;
  bool range = false;
  if (At(i) == kTokenThru) {
    const ObjectRangeRead b = ReadRangeEnd(kind.common, i);
    if (b.state != ObjectRangeRead::kRead) return;
    m = b.last;
    i = b.next;
    range = true;
    if (!Typed(i)) return Wait();
    switch (ReadRangeWord(kind, At(i))) {
      case RangeWord::kActs:
        break;
      case RangeWord::kRefused:
        return Refuse(i, kMsgNotAllowedHere);
      case RangeWord::kOther:
        return ExecTrailingMacro(i);
    }
  }
  const u16 first = n < m ? n : m;
  const u16 last = n < m ? m : n;

  // TIME t before the action.
  if (At(i) == kTokenTime) {
    i16 j = static_cast<i16>(i + 1);
    i32 t = -1;
    if (!Typed(j)) return Wait();
    if (ReadNumberToken(&j, &t) == 0) return ExecTrailingMacro(j);
    if (!Typed(j)) return Wait();
    CommandTime = static_cast<i16>(t);
    SetCommandObjectKind(kObjectKindTime);
    i = j;
  }
  ExecAction(kind, n, first, last, range, i);
}

}  // namespace

const char* PaletteFamilyWord(u16 id) {
  switch ((id & kPaletteFamilyMask) >> kPaletteFamilyShift) {
    case kPaletteFamilyGob:
      return "GOB";
    case kPaletteFamilyCol:
      return "COL";
    case kPaletteFamilyPos:
      return "POS";
    case kPaletteFamilyXtra:
      return "XTRA";
    case kPaletteFamilyBeam:
      return "BEAM";
    default:
      return "DIM";
  }
}

void OpenObjectListWindow(i16 token, u16 number, bool active) {
  ListWindow.state = active ? kListWindowActive : kListWindowOpen;
  ListWindow.kind = static_cast<u16>(token);
  ListWindow.number = number;
  ListWindow.familyBase = 0;
  ListWindow.masterFlag = 0;
  ListWindow.index = ListIndexOfNumber(number);
  ListWindow.view = kListViewObjects;
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawStatus);
  if (active) RefreshListWindow();
  g_ScreenHooks.MouseHook = OnMouseClick;
}

u8 AskPaletteQuestion(const char* line) {
  StartBeeps(2);
  ShowErrorLine(line);
  // The question takes the first key press; the mouse waits meanwhile.
  const HookRoutine hook = g_ScreenHooks.MouseHook;
  g_ScreenHooks.MouseHook = nullptr;
  const u8 key = WaitKeyNumber();
  StopBeeps();
  g_ScreenHooks.MouseHook = hook;
  return key;
}

u16 AskUpdatePalettes(u16 familyBase) {
  u16 palettes[kChangedPaletteRoom];
  const u32 count = CollectChangedPalettes(palettes, kChangedPaletteRoom);
  u16 asked = 0;
  for (u32 p = 0; p < count; ++p) {
    const u16 id = palettes[p];
    if (familyBase != 0 && (id & kPaletteFamilyMask) != (familyBase & kPaletteFamilyMask)) continue;
    ++asked;
    char number[8];
    FormatDecimal(number, static_cast<u16>((id % 1024) / 10));
    const char* values[2] = {PaletteFamilyWord(id), number};
    char line[kMessageLineSize + 1];
    FillMessageText(line, sizeof line, kMsgAskUpdatePalette, values, 2);
    if (AskPaletteQuestion(line) == kKeyRec) UpdatePaletteFromEditor(id);
  }
  return asked;
}

void ExecCueCommand() { Exec(kCues); }
void ExecGroupCommand() { Exec(kGroups); }

}  // namespace zn
