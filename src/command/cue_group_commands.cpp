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
  i16 token;
  bool cue;
  u16 notStored;      // 125, 126
  u16 noneStored;     // 154, 157
  u16 askOverwrite;   // 303, 304
  u16 askDelete;      // 310, 312
  u16 askDeleteAll;   // 311, 313
  u32 table;
  u8 modifyScreen;
  u8 examScreen;
  u8 contentsScreen;
  u32 channelField;
  u32 attributeField;
  u32 shapeField;
  u32 partField;  // 0: no part table
  u8 objectKindCall;
  bool (*exists)(u16);
  u32 (*find)(u16);
  bool (*store)(u16, u32, u8);
  bool (*update)(u16, u32, u16);
  void (*remove)(u16, u16);
  bool (*copy)(u16, u16, u16);
  void (*move)(u16, u16, u16);
};

const LookKind kCues = {kTokenCue,        true,
                        125,              154,
                        303,              310,
                        311,              kCueTableOffset,
                        kCueListScreen,   kCueListViewScreen,
                        kCueContentsViewScreen,
                        kCueChannelListField,
                        kCueAttributeListField,
                        kCueShapeListField,
                        kCuePartTableField,
                        kObjectKindCueCall,
                        CueExists,        FindCue,
                        StoreCue,         UpdateCue,
                        DeleteCues,       CopyCueRange,
                        MoveCues};
const LookKind kGroups = {kTokenGroup,      false,
                          126,              157,
                          304,              312,
                          313,              kGroupTableOffset,
                          kGroupListScreen, kGroupListViewScreen,
                          kGroupContentsViewScreen,
                          kGroupChannelListField,
                          kGroupAttributeListField,
                          kGroupShapeListField,
                          0,
                          kObjectKindGroupCall,
                          GroupExists,      FindGroup,
                          StoreGroup,       UpdateGroup,
                          DeleteGroups,     CopyGroupRange,
                          MoveGroups};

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
  NumberObject = kind.token;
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
  ForEachStoredNumber(kind.table, first, last, visit);
}

// The index of a stored record in its table.
i16 RecordIndex(const LookKind& kind, u16 number) {
  const u32 record = kind.find(number);
  const u16 size = TableRecordSize(kind.table);
  if (record == 0 || size == 0) return 0;
  return static_cast<i16>((record - TableBlock(kind.table)) / size);
}

u16 FirstStored(const LookKind& kind) { return FirstStoredNumber(kind.table); }
bool InsertNumber(i16 at, u16 number) { return InsertNumberBefore(at, number); }

i16 CallTime() { return CommandTimeOr(static_cast<i16>(EditorTime())); }

u16 NextStored(const LookKind& kind, u16 number) { return NextStoredNumber(kind.table, number); }

// Only the output screens show the strip.
void OpenListWindowOnOutput(const LookKind& kind, u16 number) {
  if (CurrentScreen() <= kOutputScreenLast) OpenObjectListWindow(kind.token, number, false);
}

// ---- Actions ----

void Record(const LookKind& kind, u16 number, i16 next) {
  const bool stored = kind.exists(number);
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
  UpdateTarget = {static_cast<u16>(kind.token), last, first};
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
  i16 i = static_cast<i16>(at + 1);
  if (At(i) == kind.token) ++i;
  if (!Typed(i)) return Wait();
  const NumberRead t = ReadLookNumber(kind, i);
  if (t.state == NumberRead::kTyping) return Wait();
  if (t.state == NumberRead::kRefused) return;
  if (t.state == NumberRead::kNone) return Refuse(i, kMsgNeedsNumber);
  if (t.value == 0) return Refuse(i, kMsgValueNotAllowed);
  if (At(t.next) != kTokenEnter) return ExecTrailingMacro(t.next);
  ShowErrorLine("      WAIT...");
  if (At(at) == kTokenCopy) {
    if (kind.copy(first, last, t.value)) StartBeeps(1);
  } else {
    kind.move(first, last, t.value);
    StartBeeps(1);
  }
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawMessageLine);
  Acted(kind, last);
  Complete(static_cast<i16>(t.next + 1), kCommandDone);
}

// Writes OBJECT n LOADo behind the command just executed, which then waits there for its
// master; false when the line has no room (the command then ends as it is).
bool ContinueLoad(const LookKind& kind, u16 number, i16 option, i16 end) {
  // The object word, the room a number takes and the option.
  constexpr i16 kWords = 9;
  CommandLineRecord& l = L();
  if (end != l.count || l.count + kWords > static_cast<i16>(kCommandLineRoom)) return false;
  l.tokens[l.count++] = kind.token;
  AppendNumberTokens(number, 0);
  l.tokens[l.count++] = option;
  l.position = end;
  l.start = end;
  l.pendingConfirmation = option;
  return true;
}

// LOAD o M k (or FLmT): the objects onto masters. Options 3-5 are the cue kinds 3, 5, 7,
// 6 a cue list; 0-2 the group kinds 2, 4, 6.
void LoadOntoMasters(const LookKind& kind, u16 first, u16 last, bool range, i16 at) {
  CommandLineRecord& l = L();
  i16 option = At(at) == kTokenLoad ? -1 : static_cast<i16>(At(at) - kTokenLoadOption0);
  // A bare LOAD waits for its option (the digit hook and the pop-up read what is offered)
  // or the master.
  if (!Typed(at + 1)) {
    for (u8 o = 0; o < 10; ++o) LoadOptionAllowed[o] = kind.cue ? (o >= 3 && o <= 6) : (o <= 2);
    return Wait();
  }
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
  if (At(target) != kTokenMaster) return ExecTrailingMacro(target);
  if (!Typed(target + 1)) return Wait();
  const i32 master = At(target + 1) - kValueWordBase;
  if (IsTokenWord(At(target + 1)) || master < 0 || master >= masters) {
    return Refuse(target, kMsgNotAllowedHere);
  }
  StartBeeps(1);
  u8 m = static_cast<u8>(master);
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
    const u16 following = NextStored(kind, first);
    if (KeyStates.load != 0 && following != 0 && ContinueLoad(kind, following, At(at), end)) {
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
  if (!Typed(at + 1)) {
    for (u8 o = 0; o < 10; ++o) LoadOptionAllowed[o] = o <= 2;
    return Wait();
  }
  i16 option = At(at) == kTokenLoad ? 0 : static_cast<i16>(At(at) - kTokenLoadOption0);
  if (option > 2) return Refuse(at, kMsgNotAllowedHere);
  l.tokens[at] = static_cast<i16>(kTokenLoadOption0 + option);
  const i16 target = static_cast<i16>(at + 1);
  if (At(target) != kTokenMaster) return ExecTrailingMacro(target);
  if (!Typed(target + 1)) return Wait();
  const i32 master = At(target + 1) - kValueWordBase;
  if (IsTokenWord(At(target + 1)) || master < 0 || master >= MasterCount()) {
    return Refuse(target, kMsgNotAllowedHere);
  }
  ScratchLevelImage image;
  // No free image: its message is shown and the command ends there.
  if (!image) {
    l.count = at;
    if (l.start > at) l.start = at;
    return;
  }
  ExpandCuePart(FindCuePart(cue, part), image.offset());
  const u8 result = RecordGroupToMaster(static_cast<u8>(master), static_cast<u8>(2 * option + 2),
                                        image.offset());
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

void Exec(const LookKind& kind) {
  CommandLineRecord& l = L();
  i16 i = l.position;
  const bool word = At(i) == kind.token;
  // The clause object: ASSIGN pressed twice and NEXT/PREV read it after the command is done.
  if (word) l.mode = static_cast<i16>(kind.token);
  if (word) ++i;
  if (!Typed(i)) return Wait();

  // The object alone: its screens and the question of deleting all.
  if (word && !IsNumberWord(At(i))) {
    switch (At(i)) {
      case kTokenModify:
        SetScreen(kind.modifyScreen, 0);
        return Complete(static_cast<i16>(i + 1), kCommandDone);
      case kTokenExam:
        SetScreen(kind.examScreen, 0);
        return Complete(static_cast<i16>(i + 1), kCommandDone);
      case kTokenDelete:
        return Delete(kind, 0, 0, true, static_cast<i16>(i + 1));
      case kTokenRec: {
        // REC without a number records the next free number.
        const u16 next = NextRecordNumber(kind.table);
        if (!InsertNumber(i, next)) return;
        l.position = static_cast<i16>(i - 1);
        return Exec(kind);
      }
      case kTokenThru:
      case kTokenAssign:
      case kTokenAssignY: {
        if (At(i) != kTokenThru && !kind.cue) return ExecTrailingMacro(i);
        const u16 first = FirstStored(kind);
        if (first == 0) return Refuse(i, kind.noneStored);
        if (!InsertNumber(i, first)) return;
        l.position = static_cast<i16>(i - 1);
        return Exec(kind);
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

  const NumberRead a = ReadLookNumber(kind, i);
  if (a.state == NumberRead::kTyping) return Wait();
  if (a.state != NumberRead::kRead) return;
  if (a.value == 0) return Refuse(a.next, kMsgValueNotAllowed);
  const u16 n = a.value;
  i = a.next;
  const i16 action = At(i);
  if (action != kTokenRec && !kind.exists(n)) return Refuse(i, kind.notStored);

  // A range.
  u16 m = n;
  bool range = false;
  if (action == kTokenThru) {
    const ObjectRangeRead b = ReadRangeEnd(kind.table, kind.exists, kind.notStored, i, !kind.cue);
    if (b.state != ObjectRangeRead::kRead) return;
    m = b.last;
    i = b.next;
    range = true;
    if (!Typed(i)) return Wait();
    switch (At(i)) {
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
        break;
      case kTokenRec:
        return Refuse(i, kMsgNotAllowedHere);
      case kTokenLoad:
        break;
      case kTokenAssign:
      case kTokenAssignY:
        if (kind.cue) break;
        return ExecTrailingMacro(i);
      default:
        if ((TokenClass(static_cast<u16>(At(i))) & kClassLoad) != 0) break;
        return ExecTrailingMacro(i);
    }
  }
  u16 first = n;
  u16 last = m;
  if (first > last) std::swap(first, last);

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
  const i16 next = static_cast<i16>(i + 1);
  switch (At(i)) {
    case kTokenRec:
      return Record(kind, n, next);
    case kTokenModify:
      return Modify(kind, first, last, range, next);
    case kTokenExam:
      SetScreen(kind.contentsScreen, RecordIndex(kind, n));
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
      l.position = i;
      return ExecCallRange(n, kind.cue ? 0 : 1);
    case kTokenOptions:
      OpenObjectListWindow(kind.token, n, true);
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
