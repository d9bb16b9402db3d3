// Screen 40, "Midi" (setup item 21): the MIDI settings in the header (on/off, direction,
// channel, the default patch and the active/inactive switches) and the MIDI patch as a
// grid of seven element columns, each with an active/inactive cursor column and a code
// cursor column.
//
// Cursor words: row 0..30 and column 0..13 in the grid; menuFlag the header, menuRow its
// field 0..4.
#include <cstdio>
#include <cstring>

#include "core/command_calls.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "platform/port_hooks.h"
#include "setup/midi_patch.h"
#include "setup/setup_services.h"
#include "ui/command_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kS = kMainTextScreen;
constexpr u8 kFirstRow = 3;
constexpr u8 kPairColumns[7] = {0, 8, 19, 28, 41, 54, 67};
// Element number at row 0 of each pair. Pair 6 starts at 185, so its rows 19 and 20 are elements
// 204 and 205.
constexpr u8 kPairBase[7] = {0, 31, 61, 92, 123, 154, 185};
constexpr u16 kProgramChangeLine = 204;
constexpr u16 kMouseLine = 205;
constexpr const char* kAnalogNames[] = {"X1", "X2", "SX", "SM", "GM"};
constexpr const char* kWheelNames[] = {"R1", "R2", "R3", "RmON", "RbAN", "Rx", "Ry", "RlEV"};

bool Few() { return MasterCount() < kMaxMasterCount; }
i16& Row() { return SetupCursor.row; }
i16& Column() { return SetupCursor.column; }
bool InHeader() { return SetupCursor.menuFlag != 0; }
i16& HeaderField() { return SetupCursor.menuRow; }

u8 CodeColumn(u32 pair) { return static_cast<u8>(kPairColumns[pair] + (pair < 3 ? 3 : 7)); }

// The row range of a column pair.
i16 PairFirstRow(u32 pair) { return Few() && (pair == 1 || pair == 3) ? 17 : 0; }
// With few masters the hidden rows end where another kind begins: pair 0 stops at fader 24 and
// pair 1 starts at 31 + 17 = 48, the first analog; pair 2 stops at master key 24 and pair 3 starts
// at 92 + 17 = 109, the first console key.
i16 PairLastRow(u32 pair) {
  if (Few() && (pair == 0 || pair == 2)) return 23;
  if (pair == 1) return 29;
  if (pair == 6) return 20;
  return 30;
}

// The element under a grid row of a pair (0..205).
u16 ElementAt(u32 pair, i16 row) { return static_cast<u16>(kPairBase[pair] + row); }

// The forward word and element code of a grid element (not the two last lines).
struct Element {
  u32 word = 0;
  u16 code = kMidiNone;
  // Set for faders, analogs and wheels, which take a controller even when no point is typed.
  bool fader = false;
};
Element ElementOf(u16 e) {
  if (e < 48) return {MidiForwardWord(kMidiFader, e), MidiElementCode(kMidiFader, e), true};
  if (e < 53) return {MidiForwardWord(kMidiAnalog, e - 48u), MidiElementCode(kMidiAnalog, e - 48u), true};
  if (e < 61) return {MidiForwardWord(kMidiWheel, e - 53u), MidiElementCode(kMidiWheel, e - 53u), true};
  if (e < 109) return {MidiForwardWord(kMidiMasterKey, e - 61u), MidiElementCode(kMidiMasterKey, e - 61u), false};
  return {MidiForwardWord(kMidiConsoleKey, e - 109u), MidiElementCode(kMidiConsoleKey, e - 109u), false};
}

void ElementName(u16 e, char* out, std::size_t size) {
  if (e < 48) std::snprintf(out, size, "M%u", e + 1u);
  else if (e < 53) std::snprintf(out, size, "%s", kAnalogNames[e - 48]);
  else if (e < 61) std::snprintf(out, size, "%s", kWheelNames[e - 53]);
  else if (e < 109) std::snprintf(out, size, "M%u", e - 61u + 1);
  else std::snprintf(out, size, "%s", GetKeyName(static_cast<u8>(e - 109)));
}

// Prints a star when active, C for a controller or N for a note, then the low 13 bits. Active
// controller 7 gives *C7; inactive note 60 gives a blank and N60.
void FormatCode(u16 code, char* out, std::size_t size) {
  if (code == kMidiNone) {
    std::snprintf(out, size, "-");
    return;
  }
  std::snprintf(out, size, "%c%c%u", (code & kMidiInactive) != 0 ? ' ' : '*',
                (code & kMidiController) != 0 ? 'C' : 'N', code & 0x1FFFu);
}

// The low 15 bits hold the page counted from 0, so a stored 4 is page 5.
u16 FirstPage() { return static_cast<u16>((MidiProgramChangeWord() & 0x7FFF) + 1); }

// The column is settled first because the row range depends on its pair. A bad column or header
// field goes back to 0, a bad row to the nearest end of its range.
void ClampMidi() {
  if (Column() < 0 || Column() > 13) Column() = 0;
  const u32 pair = static_cast<u32>(Column() / 2);
  if (Row() > PairLastRow(pair)) Row() = PairLastRow(pair);
  if (Row() < PairFirstRow(pair)) Row() = PairFirstRow(pair);
  if (HeaderField() < 0 || HeaderField() > 4) HeaderField() = 0;
}

void MoveMidi(i8 rowStep, i8 columnStep) {
  if (InHeader()) {
    if (rowStep > 0) SetupCursor.menuFlag = 0;
    if (columnStep != 0) HeaderField() = WrapSetupStep(HeaderField(), columnStep, 5);
    return;
  }
  if (columnStep != 0) {
    Column() = WrapSetupStep(Column(), columnStep, 14);
    // The new pair may be shorter: stepping right from row 30 of pair 5 into pair 6 lands on row
    // 20.
    ClampMidi();
  }
  if (rowStep != 0) {
    const u32 pair = static_cast<u32>(Column() / 2);
    const i16 first = PairFirstRow(pair);
    const i16 count = static_cast<i16>(PairLastRow(pair) - first + 1);
    // The wrap counts from 0, so the row is shifted by the first row and back. With rows 17..29
    // the count is 13, and a step down from 29 leads to 17.
    Row() = static_cast<i16>(first + WrapSetupStep(static_cast<i16>(Row() - first), rowStep, count));
  }
}

u8 Refuse(u16 message) {
  ShowMessage(message);
  FinishCommand();
  return kApplyRefused;
}

// The header's active/inactive choices 0..7: faders, keys, program changes, mouse and
// keyboard, each inactive (even) or active (odd).
void SetGroupActive(u32 choice) {
  const bool active = (choice & 1) != 0;
  if (choice < 4) {
    SetMidiGroupActive(choice >= 2, active);
  } else if (choice < 6) {
    const u16 w = MidiProgramChangeWord();
    // Changes the inactive flag alone; the page in the low bits is kept.
    Store16(kMidiPatchOffset + 870, static_cast<u16>(active ? (w & ~kMidiInactive) : (w | kMidiInactive)));
  } else {
    SetMidiMouseKeyboardActive(active);
  }
}

u8 ApplyHeader(u8 kind, u32 n) {
  switch (HeaderField()) {
    case 0:
    case 1:
      if (kind == 1 || n > 1) return kApplyHandled;
      Store8(HeaderField() == 0 ? kSettingMidiOn : kSettingMidiDirection, static_cast<u8>(n));
      ApplyMidiHw();
      return kApplyHandled;
    case 2:
      if (kind == 1 || n < 1 || n > 16) return Refuse(kMsgMidiChannelRange);
      // Typed as 1..16 and stored as 0..15.
      Store8(kSettingMidiChannel, static_cast<u8>(n - 1));
      ApplyMidiHw();
      return kApplyHandled;
    case 3:
      if (kind != 1 && n == 0) ResetMidiPatch(1);
      return kApplyHandled;
    default:
      if (kind != 1 && n <= 7) SetGroupActive(n);
      return kApplyHandled;
  }
}

u8 ApplyGrid(u8 kind, u32 n) {
  const u16 e = ElementAt(static_cast<u32>(Column() / 2), Row());
  const bool codeColumn = (Column() & 1) != 0;
  if (e == kProgramChangeLine) {
    if (codeColumn) {
      // Keeps the inactive flag and replaces the page. Typed 5 stores 4; typed 0 and 1 both store
      // 0, which is page 1.
      Store16(kMidiPatchOffset + 870, static_cast<u16>((MidiProgramChangeWord() & kMidiInactive) | (n == 0 ? 0 : (n - 1) & 0x7FFF)));
    } else if (n <= 1) {
      const u16 w = MidiProgramChangeWord();
      Store16(kMidiPatchOffset + 870, static_cast<u16>(n == 1 ? (w & ~kMidiInactive) : (w | kMidiInactive)));
    }
    return kApplyHandled;
  }
  if (e == kMouseLine) {
    if (!codeColumn) {
      if (n <= 1) SetMidiMouseKeyboardActive(n == 1);
      return kApplyHandled;
    }
    // DrawGrid shows the mouse and keyboard as controllers n to n + 4, so n + 4 must stay below
    // kMidiControllerCount.
    if (n >= kMidiControllerCount - 4) return Refuse(kMsgControllerTooHigh);
    BindMidiMouseKeyboard(static_cast<u16>(n));
    return kApplyHandled;
  }
  const Element el = ElementOf(e);
  if (!codeColumn) {
    if (n <= 1) SetMidiElementActive(el.word, n == 1);
    return kApplyHandled;
  }
  // A fader takes a controller; a key a note, or a controller when typed with a point.
  const bool controller = el.fader || kind == 3;
  if (controller && n >= kMidiControllerCount) return Refuse(kMsgControllerTooHigh);
  if (!controller && n >= kMidiNoteCount) return Refuse(kMsgNoteTooHigh);
  BindMidiElement(el.word, el.code, static_cast<u16>((controller ? kMidiController : kMidiNote) | n));
  return kApplyHandled;
}

// Kind 0 means that no number was typed. Kind 1 is dropped here for the code columns, so ApplyGrid
// does not bind a code from it.
u8 EditMidiPatchValue() {
  u32 n = 0;
  const u8 kind = TakeSetupNumber(&n);
  if (kind == 0) return kApplyNothingTyped;
  if (InHeader()) return ApplyHeader(kind, n);
  if (kind == 1 && (Column() & 1) != 0) return kApplyHandled;
  return ApplyGrid(kind, n);
}

bool PickMidi(u8 column, u8 row) {
  if (row == 1) {
    SetupCursor.menuFlag = 1;
    HeaderField() = column <= 7 ? 0 : column <= 14 ? 1 : column <= 27 ? 2 : column <= 34 ? 3 : 4;
    return true;
  }
  if (row < kFirstRow || row > 33) return false;
  // Last screen column of grid columns 0..12; further right is column 13. Screen column 20 is past
  // 18 and within 22, so it picks grid column 4, the active/inactive column of pair 2.
  static constexpr u8 kBands[] = {3, 7, 11, 18, 22, 27, 35, 40, 48, 53, 61, 66, 74};
  i16 c = 13;
  for (i16 i = 0; i < 13; ++i) {
    if (column <= kBands[i]) {
      c = i;
      break;
    }
  }
  SetupCursor.menuFlag = 0;
  Column() = c;
  Row() = static_cast<i16>(row - kFirstRow);
  // The last two elements take more than one line: screen rows 22 and 23 are the program-change
  // line, grid row 19, and what lies below is the mouse line, grid row 20.
  if (c >= 12) {
    if (row == 22 || row == 23) Row() = 19;
    else if (row > 23) Row() = 20;
  }
  ClampMidi();
  return true;
}

void MidiDeleteKey(u8 value) {
  if (ScreenDeleteKey(value) == 0) return;
  if (!InHeader() && (Column() & 1) != 0) {
    const u16 e = ElementAt(static_cast<u32>(Column() / 2), Row());
    if (e == kProgramChangeLine) {
      // Zero is active from page 1; this line has no unbound state.
      Store16(kMidiPatchOffset + 870, 0);
    } else if (e == kMouseLine) {
      if (MidiMouseKeyboardWord() != kMidiNone) FreeMidiCode(MidiMouseKeyboardWord());
    } else {
      const Element el = ElementOf(e);
      UnbindMidiElement(el.word, el.code);
    }
  }
  FinishCommand();
  PostSetupRedraw();
}

constexpr SetupScreenRoutines kMidiRoutines =
    SetupRoutines(EditMidiPatchValue, ClampMidi, MoveMidi, PickMidi, 31, 14).WithCommandMenu();

void Put(u8 row, u8 column, const char* text) { PutText(kS, TextCell(row, column), text); }

void DrawHeader() {
  char line[32];
  std::snprintf(line, sizeof line, "%c%s", 31, MidiOn() != 0 ? "On " : "Off");
  Put(1, 0, line);
  std::snprintf(line, sizeof line, "%c%s", 31, MidiDirection() != 0 ? "In " : "Out");
  Put(1, 8, line);
  std::snprintf(line, sizeof line, "%cChannel%c%u", 31, 16, MidiChannel() + 1u);
  Put(1, 15, line);
  std::snprintf(line, sizeof line, "%c%s", 31, IsMidiPatchDefault() ? "1:1" : "---");
  Put(1, 28, line);
  std::snprintf(line, sizeof line, "%cActive/Inactive", 31);
  Put(1, 35, line);
  Put(2, 0, "Faders");
  Put(2, 41, "Keys");
}

void DrawGrid() {
  char name[24];
  char code[16];
  for (u32 pair = 0; pair < 7; ++pair) {
    for (i16 row = PairFirstRow(pair); row <= PairLastRow(pair); ++row) {
      const u16 e = ElementAt(pair, row);
      const u8 screenRow = static_cast<u8>(kFirstRow + row);
      if (e == kProgramChangeLine) {
        const u16 w = MidiProgramChangeWord();
        std::snprintf(name, sizeof name, "PC Page%c%u", (w & kMidiInactive) != 0 ? ' ' : '*', FirstPage());
        Put(screenRow, kPairColumns[pair], name);
        // The range covers 128 pages but is shown to end at 999 at most: page 5 gives 132, page
        // 900 gives 999.
        std::snprintf(name, sizeof name, "     to %u", FirstPage() + 127u > 999 ? 999u : FirstPage() + 127u);
        Put(static_cast<u8>(screenRow + 1), kPairColumns[pair], name);
        continue;
      }
      if (e == kMouseLine) {
        const u16 w = MidiMouseKeyboardWord();
        // Below the program-change line's two lines.
        Put(static_cast<u8>(screenRow + 1), kPairColumns[pair], "Keyboard");
        Put(static_cast<u8>(screenRow + 2), kPairColumns[pair], "& Mouse -");
        if (w != kMidiNone) {
          std::snprintf(code, sizeof code, "%cC%u", (w & kMidiInactive) != 0 ? ' ' : '*', w & 0x1FFFu);
          Put(static_cast<u8>(screenRow + 3), static_cast<u8>(kPairColumns[pair] + 7), code);
          std::snprintf(code, sizeof code, "     to C%u", (w & 0x1FFFu) + 4);
          Put(static_cast<u8>(screenRow + 4), kPairColumns[pair], code);
        }
        continue;
      }
      ElementName(e, name, sizeof name);
      Put(screenRow, kPairColumns[pair], name);
      FormatCode(Load16(ElementOf(e).word), code, sizeof code);
      // The dash of an unbound element moves one column right, to stand under the C or N.
      Put(screenRow, Load16(ElementOf(e).word) == kMidiNone ? static_cast<u8>(CodeColumn(pair) + 1) : CodeColumn(pair), code);
    }
  }
}

// The mouse line's code is drawn three rows below its grid row, so the cursor goes to 3 + 20 + 3 =
// 26.
u8 CursorScreenRow(u16 e) {
  const u8 row = static_cast<u8>(kFirstRow + Row());
  return e == kMouseLine ? static_cast<u8>(row + 3) : row;
}

}  // namespace

void InitMidiScreen(i16 parameter) {
  InstallSetupScreen(&kMidiRoutines, parameter);
  KeyHandlerTable[kKeyDelete] = MidiDeleteKey;
}

void DrawMidiScreen() {
  BeginSetupDraw("Midi", kMsgValueHint);
  DrawHeader();
  DrawGrid();
  if (InHeader()) {
    // Indexed by the header field, so it relies on the 0..4 range. Each list is made of equal
    // cells of the size in kWidths, dashes first: 24 characters at width 8 are three cells. The
    // channel takes a number and has no list.
    static constexpr const char* kLists[] = {
        "-------- 0: OFF  1: ON  ", "-------- 0: OUT  1: IN  ", nullptr, "------------ 0: Default ",
        "------------------------------ 0: Inactive Faders            1: Active   Faders            "
        "2: Inactive Keys              3: Active   Keys              4: Inactive PCs               "
        "5: Active   PCs               6: Inactive Mouse & Keyboard  7: Active   Mouse & Keyboard "};
    static constexpr u8 kWidths[] = {8, 8, 0, 12, 30};
    static constexpr u8 kColumns[] = {1, 9, 24, 29, 36};
    const i16 f = HeaderField();
    if (f == 2) DrawNumberEntry(kColumns[f], 1, 4);
    else DrawSetupChoiceList(kLists[f], kWidths[f], kColumns[f], 1, 3);
    return;
  }
  const u32 pair = static_cast<u32>(Column() / 2);
  const u16 e = ElementAt(pair, Row());
  const u8 row = CursorScreenRow(e);
  if ((Column() & 1) == 0) {
    DrawSetupChoiceList("------------- 0: INACTIVE  1: ACTIVE   ", 13, kPairColumns[pair], row, 2);
  } else {
    DrawNumberEntry(e == kMouseLine ? static_cast<u8>(kPairColumns[pair] + 7) : CodeColumn(pair), row, 4);
  }
}

}  // namespace zn
