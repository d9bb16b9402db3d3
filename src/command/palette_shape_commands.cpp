// The palette commands (POS .. XTRA n REC, MODIFY, EXAM, DELETE, ENTER, COPY, EXCHANGE,
// OPTIONS) and the SHAPE options: a stored shape into the Editor through a filter, a shape
// list and an attribute, the shape screens and the shape exam views. The shape dialogue
// writes its own next word into the line, so the band shows it and the option pop-up
// that matches is drawn.
#include <utility>

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/object_commands.h"
#include "command/parser.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_shapes.h"
#include "screens/screen_services.h"
#include "ui/beeper.h"
#include "screens/list_window_strip.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

// Parses a palette or shape clause on the command line and carries it out on the stored palettes,
// the Editor and the screens. ExecPaletteCommand packs the family of the current word into a
// Family, and ExecPalette reads number, action and range behind it. ExecShapeCommand picks an
// option; for a new or added shape ShapeDialogue then asks for filter, shape and attribute in that
// order. An unfinished clause waits and is parsed again from its first word on the next run, so
// steps before a wait must bear repeating. NewShapeFlag and ShapeFilter carry the dialogue's
// choices into IsShapeUnusable.
u8 NewShapeFlag = 0;
u8 ShapeFilter = 0;

// A filter of 0 shares no bit with a shape's families, so after this IsShapeUnusable answers 1 for
// every number until ShapeDialogue sets a filter again.
void ResetShapeDialogue() {
  NewShapeFlag = 0;
  ShapeFilter = 0;
}

namespace {

constexpr u16 kAskOverwritePalette = 302;
constexpr u16 kAskDeletePalettes = 308;
constexpr u16 kAskDeleteFamily = 309;
constexpr u8 kObjectKindPalette = 0;
// Palette numbers are held in tenths, so 10 and 990 are the whole numbers 1 and 99.
constexpr u16 kWholePaletteLow = 10;
constexpr u16 kWholePaletteHigh = 990;
constexpr u32 kEmptyListSize = 2;

// By palette token: POS, DIM, COL, GOB, BEAM, XTRA.
constexpr u16 kPaletteFamilyBase[6] = {0x4000, 0x7000, 0x2000, 0x1000, 0x6000, 0x5000};

CommandLineRecord& L() { return CommandLine; }
i16 At(i32 index) { return CommandWordAt(index); }
bool Typed(i32 index) { return CommandWordTyped(index); }
void Wait() { WaitForMoreTokens(); }
void Refuse(i16 at, u16 message) { ReportCommandError(at, message); }
bool OnOutputScreen() { return CurrentScreen() <= kOutputScreenLast; }

struct Family {
  i16 token;
  u8 index;  // the record mode of the family, 0..5
  u16 base;
  u32 table;
};

// A palette number from `at`: whole, 1..99. A point is cut at once; a number out of range
// stays on the line and whatever follows it is cut.
struct PaletteNumber {
  // kNone leaves next where it was and covers both a missing word and one that is no number.
  // kTyping means another digit may follow. kRefused means the error is already reported, so the
  // caller just returns. With kRead, value is set and next is the word behind the number.
  enum State { kNone, kTyping, kRefused, kRead } state = kNone;
  i16 next = 0;
  u16 value = 0;  // tenths
};
PaletteNumber ReadPaletteNumber(i16 at) {
  PaletteNumber n;
  n.next = at;
  if (!Typed(at) || !IsNumberWord(At(at))) return n;
  i16 next = at;
  i32 value = 0;
  ReadNumberToken(&next, &value);
  n.next = next;
  // This scan comes before the test for a following word, so 2 . 5 is refused at its point even
  // while the number is the last thing on the line.
  for (i16 point = at; point < next; ++point) {
    if (At(point) != kTokenPoint) continue;
    Refuse(point, kMsgBadPaletteNumber);
    n.state = PaletteNumber::kRefused;
    return n;
  }
  // With nothing behind it a 1 may still become 12, so the range is not judged yet.
  if (!Typed(next)) {
    n.state = PaletteNumber::kTyping;
    return n;
  }
  // A typed 0 gives 0 and a typed 100 gives 1000 tenths; both fall outside 10..990.
  if (value < kWholePaletteLow || value > kWholePaletteHigh) {
    Refuse(next, kMsgBadPaletteNumber);
    n.state = PaletteNumber::kRefused;
    return n;
  }
  n.value = static_cast<u16>(value);
  n.state = PaletteNumber::kRead;
  return n;
}

// COL palette 5 is 0x2000 + 50 = 0x2032. The highest number, 990 or 0x3DE, stays below the 0x1000
// between neighbouring bases, so the ids of two families cannot meet.
u16 Id(const Family& f, u16 number) { return static_cast<u16>(f.base + number); }

// With active false the window is described and a status redraw is posted, but its list is not
// refreshed. OPTIONS passes true; recording and modifying pass false.
void OpenPaletteWindow(const Family& f, u16 number, bool active) {
  ListWindow.state = active ? kListWindowActive : kListWindowOpen;
  ListWindow.kind = static_cast<u16>(f.token);
  ListWindow.number = number;
  ListWindow.familyBase = f.base;
  ListWindow.masterFlag = 0;
  ListWindow.view = kListViewObjects;
  ListWindow.index = ListIndexOfNumber(number);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawStatus);
  if (active) RefreshListWindow();
  g_ScreenHooks.MouseHook = OnMouseClick;
}

// Whether the Editor holds anything that a palette of the family would keep: the lists the
// record image would pack hold an entry. A DIM palette keeps channel levels and fixture
// dimmers alike, so either list counts.
bool ImageHasFamilyValues(const Family& f, u32 image) {
  const u32 cells = image + kImageCellsField;
  const u32 channels = ChannelCount();
  // Palette 1 merely represents its family here and need not be stored: the id serves to ask
  // whether this is DIM and how many attributes the family has.
  const u16 id = Id(f, kWholePaletteLow);
  if (IsDimPalette(id) && RangedListSize(cells, channels, kAllParts) > kEmptyListSize) return true;
  // The attribute lists follow the channel cells, so the first of them is cell number channels.
  return PlainListSize(CellAt(cells, channels), PaletteAttributeCount(id), kAllParts) > kEmptyListSize;
}

// Overwriting takes two passes. The first finds the palette stored, asks and leaves the line as it
// is; the second runs with RecKey as the confirm handler and goes on to store. RecClause sets that
// handler itself before it calls in, so recording back a modified palette asks nothing.
void RecordPalette(const Family& f, u16 number, i16 at) {
  const u16 id = Id(f, number);
  const bool stored = PaletteExists(id);
  if (stored && g_Messages.confirmHandler != RecKey) {
    AskMessage(kAskOverwritePalette, RecKey);
    return Wait();
  }
  const u8 selectedOnly = Load8(kSettingLibraryRecordMode) != 0 ? 1 : 0;
  const u32 image = BuildEditorLevelImage(f.index, selectedOnly);
  // The image is checked before anything is written, so an Editor without values of this family
  // cannot replace a stored palette with an empty one.
  if (!ImageHasFamilyValues(f, image)) return Refuse(at, kMsgNothingOfFamily);
  const bool ok = stored ? UpdatePalette(id, image) : StorePalette(id, image);
  // When storing fails there is no beep and no window, but the command is completed all the same.
  if (ok) {
    StartBeeps(1);
    if (OnOutputScreen()) OpenPaletteWindow(f, number, false);
  }
  CompleteCommand(static_cast<i16>(at + 1), kCommandDone);
}

// Loads the palette into an empty Editor, so what is recorded back later is the palette and the
// changes made to it, not values that were there before.
void ModifyPalette(const Family& f, u16 number, i16 at) {
  if (!IsEditorEmpty()) return Refuse(at, kMsgEditorNotEmpty);
  // Equal start and end numbers mark a single target. RecClause builds the full record command
  // from them when REC is pressed on its own.
  UpdateTarget = {static_cast<u16>(f.token), number, number};
  SetKeyLed(kUpdateTargetLed, kLedOn);
  LoadPalette(Id(f, number));
  CompleteCommand(static_cast<i16>(at + 1), kDonePlus);
  if (OnOutputScreen()) OpenPaletteWindow(f, number, false);
}

// The first call asks and waits, and the call made with DeleteKey as confirm handler deletes. With
// all set, first and last are ignored.
void DeletePaletteRange(const Family& f, u16 first, u16 last, bool all, i16 at) {
  if (g_Messages.confirmHandler != DeleteKey) {
    AskMessage(all ? kAskDeleteFamily : kAskDeletePalettes, DeleteKey);
    return Wait();
  }
  if (all) {
    // The bare base is number 0, which no typed palette number can give, and as both ends it asks
    // for the whole family.
    DeletePalettes(f.base, f.base);
  } else {
    DeletePalettes(Id(f, first), Id(f, last));
  }
  StartBeeps(1);
  CompleteCommand(static_cast<i16>(at + 1), kCommandDone);
}

// COPY or EXCHANGE at `at`: [pal] t ENTER.
void CopyOrMovePalettes(const Family& f, u16 first, u16 last, i16 at) {
  i16 i = static_cast<i16>(at + 1);
  // The family word may be repeated before the target number or left out, so it is stepped over
  // when present. The Typed test has to follow, because the line may end right behind it.
  if (At(i) == f.token) ++i;
  if (!Typed(i)) return Wait();
  const PaletteNumber t = ReadPaletteNumber(i);
  if (t.state == PaletteNumber::kTyping) return Wait();
  if (t.state == PaletteNumber::kRefused) return;
  if (t.state == PaletteNumber::kNone) return Refuse(i, kMsgBadPaletteNumber);
  if (At(t.next) != kTokenEnter) return ExecTrailingMacro(t.next);
  ShowErrorLine("      WAIT...");
  // The word at the start of the clause tells the two actions apart. For COL 1 THRU 3 COPY 10 the
  // ids are 0x200A, 0x201E and 0x2064. A copy reports whether it worked and beeps on success
  // alone; the move gives no result here.
  if (At(at) == kTokenCopy) {
    if (CopyPaletteRange(Id(f, first), Id(f, last), Id(f, t.value))) StartBeeps(1);
  } else {
    MovePalettes(Id(f, first), Id(f, last), Id(f, t.value));
    StartBeeps(1);
  }
  // Redrawing the message line takes the WAIT text away again.
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawMessageLine);
  CompleteCommand(static_cast<i16>(t.next + 1), kCommandDone);
}

// Words outside this list are handed to ExecTrailingMacro instead of being refused. ExecPalette
// ends in a default that opens the list window, so a word added here needs its own case there.
bool IsPaletteAction(i16 word) {
  switch (word) {
    case kTokenThru:
    case kTokenModify:
    case kTokenExam:
    case kTokenDelete:
    case kTokenEnter:
    case kTokenRec:
    case kTokenCopy:
    case kTokenExchange:
    case kTokenOptions:
      return true;
    default:
      return false;
  }
}

// Reads the optional number first, then the action, then whatever the action needs. Where REC or
// THRU has no number, one is written into the line and the function calls itself; the second pass
// finds the number and takes the numbered branch.
void ExecPalette(const Family& f) {
  CommandLineRecord& l = L();
  i16 i = static_cast<i16>(l.position + 1);
  if (!Typed(i)) return Wait();

  const PaletteNumber a = ReadPaletteNumber(i);
  if (a.state == PaletteNumber::kTyping) return Wait();
  if (a.state == PaletteNumber::kRefused) return;
  const bool numbered = a.state == PaletteNumber::kRead;
  i = a.next;
  const i16 action = At(i);
  if (!IsPaletteAction(action)) return ExecTrailingMacro(i);
  const i16 next = static_cast<i16>(i + 1);

  if (!numbered) {
    switch (action) {
      case kTokenRec:
        if (!InsertNumberBefore(i, NextPaletteNumber(f.base))) return;
        return ExecPalette(f);
      case kTokenThru: {
        // A first number of 0 means that the family holds no palettes, so there is nothing to
        // start a range from.
        const u16 first = FirstStoredNumber(f.table);
        if (first == 0) return Refuse(i, kMsgNoPalettes);
        if (!InsertNumberBefore(i, first)) return;
        return ExecPalette(f);
      }
      case kTokenModify:
        SetScreen(kPaletteListScreen, static_cast<i16>(f.base));
        return CompleteCommand(next, kCommandDone);
      case kTokenExam:
        SetScreen(kPaletteListViewScreen, static_cast<i16>(f.base));
        return CompleteCommand(next, kCommandDone);
      case kTokenDelete:
        return DeletePaletteRange(f, 0, 0, true, i);
      default:
        return Refuse(i, kMsgBadPaletteNumber);
    }
  }

  const u16 n = a.value;
  // REC is the one action that may name a palette that is not stored yet.
  if (action != kTokenRec && !PaletteExists(Id(f, n))) return Refuse(i, kMsgPaletteNotStored);
  switch (action) {
    case kTokenThru: {
      const i16 j = next;
      if (!Typed(j)) return Wait();
      const PaletteNumber b = ReadPaletteNumber(j);
      if (b.state == PaletteNumber::kTyping) return Wait();
      if (b.state == PaletteNumber::kRefused) return;
      // Without a second number the range runs to the last stored palette. In that case b.next
      // still points at the word behind THRU, which is then read as the action.
      u16 m = LastStoredNumber(f.table);
      if (b.state == PaletteNumber::kRead) {
        if (!PaletteExists(Id(f, b.value))) return Refuse(b.next, kMsgPaletteNotStored);
        m = b.value;
      }
      const i16 k = b.next;
      if (!Typed(k)) return Wait();
      u16 first = n;
      u16 last = m;
      // A range may be typed backwards: 5 THRU 2 becomes 2 to 5.
      if (first > last) std::swap(first, last);
      switch (At(k)) {
        case kTokenDelete:
          return DeletePaletteRange(f, first, last, false, k);
        case kTokenCopy:
        case kTokenExchange:
          return CopyOrMovePalettes(f, first, last, k);
        default:
          return ExecTrailingMacro(k);
      }
    }
    case kTokenModify:
      return ModifyPalette(f, n, i);
    case kTokenExam: {
      const i16 index = RecordIndexOf(f.table, n);
      // The view is addressed by the record's place in the table, not by the palette number.
      SetScreen(kPaletteContentsViewScreen, static_cast<i16>(f.base + index));
      return CompleteCommand(next, kCommandDone);
    }
    case kTokenDelete:
      return DeletePaletteRange(f, n, n, false, i);
    case kTokenEnter:
      // The kind is set before the time is fetched, because SetCommandObjectKind may drop a time
      // left over from another kind of command.
      SetCommandObjectKind(kObjectKindPalette);
      ApplyStoredPalette(Id(f, n), CommandTimeOr(0));
      return CompleteCommand(next, kDonePlus);
    case kTokenRec:
      return RecordPalette(f, n, i);
    case kTokenCopy:
    case kTokenExchange:
      return CopyOrMovePalettes(f, n, n, i);
    // IsPaletteAction let the word through and every other action has a case above, so this is
    // OPTIONS.
    default:  // OPTIONS
      CompleteCommand(next, kCommandDone);
      return OpenPaletteWindow(f, n, true);
  }
}

// ---- SHAPE ----

enum ShapeOption : u8 {
  // These values are offsets from kTokenShapeOption0 and also index ShapeOptionAllowed, so their
  // order must match the order of the option words.
  kShapeNew = 0,
  kShapeAdd = 1,
  kShapeEditor = 2,
  kShapePlaybacks = 3,
  kShapeList = 4,
  kShapeExamShapes = 5,
  kShapeExamSelection = 6,
  kShapeOptionCount = 7,
};
// The filter digits: free, then one family each.
constexpr u8 kShapeFilterFree = 0x3F;
// Indexed by the digit typed after FILTER. The table shares its size with the option list, and
// ShapeDialogue checks the digit against that same count, so a new option would change the range
// of filter digits too.
constexpr u8 kShapeFilters[kShapeOptionCount] = {kShapeFilterFree, kShapeFamilyDim, kShapeFamilyPos,
                                                 kShapeFamilyCol,  kShapeFamilyGob, kShapeFamilyBeam,
                                                 kShapeFamilyXtra};
constexpr u8 kShapeCodeRefused = 0xFE;
constexpr u16 kPanCode = 0;
constexpr u16 kColourMixFirstCode = 41;
constexpr u16 kColourMixSecondCode = 45;
constexpr u8 kDimmerCode = 20;
constexpr u8 kShapeOwnCode = 255;
constexpr u8 kTypeSlots = 24;
constexpr u8 kShapeExamModeShapes = 1;
constexpr u8 kShapeExamModeSelection = 2;

// ExecShape runs this on each pass, so an option follows the selection, the Editor and the screen
// as they are now. The Editor, playbacks and list options need nothing and stay open.
void WorkOutShapeOptions() {
  const bool target = AnyChannelSelected(0) || GetFocusFixtureType() < kTypeSlots;
  const bool editorShapes = Load16(CurrentBuffer() + kBufShapeTable) != 0;
  const bool contents = IsObjectContentsScreen() != 0;
  ShapeOptionAllowed[kShapeNew] = target ? 1 : 0;
  ShapeOptionAllowed[kShapeAdd] = editorShapes ? 1 : 0;
  ShapeOptionAllowed[kShapeEditor] = 1;
  ShapeOptionAllowed[kShapePlaybacks] = 1;
  ShapeOptionAllowed[kShapeList] = 1;
  ShapeOptionAllowed[kShapeExamShapes] = contents ? 1 : 0;
  ShapeOptionAllowed[kShapeExamSelection] = contents ? 1 : 0;
}

// The dialogue's next word: when the line ends where it is due, it is written there and
// the command waits on it. False when the command waits or was refused.
bool ExpectWord(i16 at, i16 word) {
  CommandLineRecord& l = L();
  // The line ends exactly where the word is due: it is written and the caller stops. On the next
  // pass the word is found in place, so the function returns true and the dialogue moves one step
  // further. If the line has no room, nothing is written.
  if (at == l.count) {
    if (MakeRoomOnLine(1)) {
      l.tokens[l.count++] = word;
      Wait();
    }
    return false;
  }
  if (At(at) != word) {
    ExecTrailingMacro(at);
    return false;
  }
  return true;
}

// A whole number from `at` (in tenths) that ENTER or OPTIONS ends; the index of that word.
struct EndedNumber {
  bool read = false;
  u16 value = 0;
  i16 end = 0;
};
EndedNumber ReadEndedNumber(i16 at) {
  EndedNumber e;
  if (!Typed(at)) {
    Wait();
    return e;
  }
  if (!IsNumberWord(At(at))) {
    Refuse(at, kMsgNotAllowedHere);
    return e;
  }
  i16 next = at;
  i32 value = -1;
  // Shapes and attributes are whole: a point is refused as soon as it is typed.
  if (ReadNumberToken(&next, &value) != 2) {
    Refuse(at, kMsgNotAllowedHere);
    return e;
  }
  if (!Typed(next)) {
    Wait();
    return e;
  }
  if (At(next) != kTokenEnter && At(next) != kTokenOptions) {
    Refuse(next, kMsgNotAllowedHere);
    return e;
  }
  e.read = true;
  // The number is capped before it is narrowed to 16 bits; 70000 would otherwise wrap to 4464 and
  // could name a different record.
  e.value = static_cast<u16>(value > kRecordNumberTop ? kRecordNumberTop + 1 : value);
  e.end = next;
  return e;
}

void ShapeDialogue(u8 option, i16 at) {
  // Set before the target test and the shape check below, since both work with this flag.
  NewShapeFlag = option == kShapeNew ? 1 : 0;
  const bool noTarget = IsShapeTargetEmpty(NewShapeFlag) != 0;
  i16 i = at;
  if (noTarget) {
    // With no target there is no family to choose, so the filter step is skipped and LIST is the
    // first word expected. The attribute is set to the dimmer further down for the same reason.
    ShapeFilter = kShapeFamilyDim;
  } else {
    if (!ExpectWord(i, kTokenFilter)) return;
    ++i;
    if (!Typed(i)) return Wait();
    if (!IsDigitWord(At(i)) || At(i) >= kShapeOptionCount) return ExecTrailingMacro(i);
    ShapeFilter = kShapeFilters[At(i)];
    ++i;
  }
  if (!ExpectWord(i, kTokenList)) return;
  const i16 numberAt = static_cast<i16>(i + 1);
  const EndedNumber shape = ReadEndedNumber(numberAt);
  if (!shape.read) return;
  // This also covers a shape that does not exist, so the record looked up below is not 0.
  if (IsShapeUnusable(shape.value) != 0) return Refuse(numberAt, kMsgNotAllowedHere);
  i16 end = shape.end;

  u8 attribute = kShapeOwnCode;
  const u32 record = FindShapeRecord(shape.value);
  // An attribute is asked for just when the filter is free, there is a target and the shape's
  // single code is a plain attribute. The line then reads FILTER 0 LIST n ENTER ID n ENTER. In
  // other cases kShapeOwnCode is passed on.
  if (ShapeFilter == kShapeFilterFree && !noTarget &&
      Load8(record + kShapeSingleCodeField) < kShapeCodePanTilt) {
    if (!ExpectWord(static_cast<i16>(end + 1), kTokenId)) return;
    const i16 codeAt = static_cast<i16>(end + 2);
    const EndedNumber code = ReadEndedNumber(codeAt);
    if (!code.read) return;
    // Numbers arrive in tenths, so a typed 12 is 120 here and gives attribute 12.
    const u16 function = static_cast<u16>(code.value / 10);
    if (function >= kShapeCodePanTilt || IsAttributeMissing(function, NewShapeFlag) != 0) {
      return Refuse(codeAt, kMsgNotAllowedHere);
    }
    attribute = static_cast<u8>(function);
    // The clause now ends at the word behind the attribute, and that word decides between ENTER
    // and OPTIONS.
    end = code.end;
  }
  if (noTarget) attribute = kDimmerCode;
  if (NewShapeFlag != 0) {
    AddShapeToEditor(shape.value, attribute);
  } else {
    AddShapeLayers(shape.value, attribute);
  }
  const bool active = At(end) == kTokenOptions;
  CompleteCommand(static_cast<i16>(end + 1), kDonePlus);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
  if (OnOutputScreen()) {
    ListWindow.state = active ? kListWindowActive : kListWindowOpen;
    ListWindow.kind = kTokenShape;
    ListWindow.number = 0;
    ListWindow.familyBase = 0;
    ListWindow.masterFlag = 0;
    ListWindow.index = static_cast<u16>(GetCurrentEditorLayer());
    ListWindow.view = kListViewEditorShapes;
    if (active) RefreshListWindow();
    g_ScreenHooks.MouseHook = OnMouseClick;
  }
}

void ExecShape() {
  CommandLineRecord& l = L();
  const i16 at = l.position;
  WorkOutShapeOptions();
  if (At(at) == kTokenShape) {
    // A bare SHAPE becomes the first allowed option. The Editor option is allowed at all times, so
    // the search ends at offset 2 at the latest: offset 0 with a target, 1 with Editor shapes
    // alone, 2 with neither.
    u8 first = kShapeEditor;
    for (u8 o = 0; o < kShapeOptionCount; ++o) {
      if (ShapeOptionAllowed[o] == 0) continue;
      first = o;
      break;
    }
    l.tokens[at] = static_cast<i16>(kTokenShapeOption0 + first);
  }
  // A word below the first option wraps to a large unsigned value, -1 to 255 for example, and
  // fails the range test that follows.
  const u8 option = static_cast<u8>(At(at) - kTokenShapeOption0);
  if (option >= kShapeOptionCount || ShapeOptionAllowed[option] == 0) return ExecTrailingMacro(at);
  const i16 next = static_cast<i16>(at + 1);
  if (!Typed(next)) return Wait();
  if (At(next) != kTokenEnter) return Refuse(next, kMsgNotAllowedHere);
  const i16 after = static_cast<i16>(next + 1);
  switch (option) {
    case kShapeEditor:
      SetScreen(kShapeEditorScreen, 0);
      return CompleteCommand(after, kCommandDone);
    case kShapePlaybacks:
      SetScreen(kPlaybackShapesScreen, 0);
      return CompleteCommand(after, kCommandDone);
    case kShapeList:
      SetScreen(kShapeListScreen, 0);
      return CompleteCommand(after, kCommandDone);
    case kShapeExamShapes:
    case kShapeExamSelection:
      ShapeExamMode = option == kShapeExamShapes ? kShapeExamModeShapes : kShapeExamModeSelection;
      ListWindow.view = kListViewShapeExam;
      CompleteCommand(after, kCommandDone);
      return PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
    default:
      return ShapeDialogue(option, after);
  }
}

}  // namespace

u8 IsObjectContentsScreen() {
  const u8 screen = CurrentScreen();
  if (screen == kCueContentsViewScreen || screen == kGroupContentsViewScreen) return 1;
  // A master's contents count when the master holds a look; on any screen not named here the exam
  // options stay closed.
  return screen == kMasterContentsScreen ? ContentsMasterHoldsLook() : 0;
}

// One usable layer is enough for a shape to fit. A missing record, a family outside the filter,
// the refused code or a missing layer block each give 0 before any layer is read.
u8 ShapeFitsSelection(u32 record, u8 filter, u8 mode) {
  if (record == 0 || (Load8(record + kShapeFamiliesField) & filter) == 0) return 0;
  if (Load8(record + kShapeSingleCodeField) == kShapeCodeRefused) return 0;
  const u16 number = RecordKey(record);
  const u32 layers = ShapeLayerCount(number);
  const BlockHandle block = ShapeLayerBlock(number);
  if (block == 0) return 0;
  for (u32 n = 0; n < layers; ++n) {
    const u8 code = Load8(BlockAddress(block) + 2 + n * kShapeLayerSize + kShapeLayerCodeField);
    if (code < kShapeCodePanTilt) {
      // With the free filter a one-layer shape fits even if its attribute is missing from the
      // selection, because ShapeDialogue lets the user name another attribute for a shape with a
      // plain single code.
      if ((filter == kShapeFilterFree && layers == 1) || IsAttributeMissing(code, mode) == 0) return 1;
    } else if (code == kShapeCodePanTilt) {
      if (IsAttributeMissing(kPanCode, mode) == 0) return 1;
    } else if (code == kShapeCodeColourMix) {
      // Either of the two colour mix attributes is enough, while the pan and tilt code above is
      // judged by pan alone.
      if (IsAttributeMissing(kColourMixFirstCode, mode) == 0 ||
          IsAttributeMissing(kColourMixSecondCode, mode) == 0) {
        return 1;
      }
    }
  }
  return 0;
}

u8 IsShapeUnusable(u16 number) {
  const u32 record = FindShapeRecord(number);
  if (record == 0) return 1;
  return ShapeFitsSelection(record, ShapeFilter, NewShapeFlag) != 0 ? 0 : 1;
}

void ExecPaletteCommand() {
  const i16 token = At(L().position);
  const u8 index = static_cast<u8>(token - kTokenPosPalette);
  // Dispatch sends in the six palette words, so the index is 0..5; anything else would read as POS
  // instead of running past the table.
  const u16 base = kPaletteFamilyBase[index < 6 ? index : 0];
  const Family f{token, index, base, PaletteTable(base)};
  ExecPalette(f);
}

void ExecShapeCommand() { ExecShape(); }

}  // namespace zn
