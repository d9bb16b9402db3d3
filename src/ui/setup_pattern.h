// The pattern every setup screen follows: one shared cursor, and the key handlers and
// mouse hook that confirm a typed value and move the cursor, into which each screen plugs
// its own routines.
//
// A setup screen confirms the number typed on the command line in one of four ways: ENTER,
// an arrow key, MENU or a mouse click. Each of them first calls the screen's apply routine:
//   0  nothing was typed;
//   1  handled: the value was stored (and its events posted) or quietly ignored;
//   2  refused: a numbered message was shown, and the cursor stays where it is.
// A value takes effect the moment it is confirmed; nothing is applied on leaving. Every
// handler ends by posting the full redraw; a setup screen never draws on its own.
#pragma once

#include "platform/bytes.h"
#include "ui/command_calls.h"

namespace zn {

// The number typed on the command line as a setup field reads it: ReadNumberToken's kind
// (0 nothing typed, 1 with a tenths digit, 2 whole, 3 ending in a point) and the value in
// tenths (-1 without a number).
struct TypedNumber {
  u8 kind = 0;
  i32 tenths = -1;
  bool Whole() const { return (kind == 2 || kind == 3) && tenths >= 0; }
  i32 Number() const { return tenths / 10; }
};
inline TypedNumber ReadTypedNumber() {
  TypedNumber t;
  t.kind = ReadNumberToken(nullptr, &t.tenths);
  return t;
}

// The cursor words shared by all setup screens (console state, not saved with shows). Each
// screen uses the members it needs; they belong to whichever setup screen is shown.
struct SetupCursorRecord {
  i16 row = 0;            // the setting being edited, 0 the first
  i16 column = 0;         // a second coordinate: curve point, profile, event column, ...
  i16 menuFlag = 0;       // 1 while the cursor stands in the screen's own command menu
  i16 menuRow = 0;        // position inside grids and command menus
  i16 firstShownRow = 0;  // first entry shown by screens with a scrolled list
  i16 subCursor = 0;      // sub-cursor of the curves, timings and time code screens
  i16 testState = 0;      // test state of the same screens
};
extern SetupCursorRecord SetupCursor;

inline constexpr u8 kApplyNothingTyped = 0;
inline constexpr u8 kApplyHandled = 1;
inline constexpr u8 kApplyRefused = 2;

// What a setup screen plugs into the pattern. Only apply is required.
struct SetupScreenRoutines {
  // Applies the number typed on the command line to the setting under the cursor.
  u8 (*apply)() = nullptr;
  // Brings the cursor into the screen's range; run by the default finish and before every
  // draw (BeginSetupDraw).
  void (*clamp)() = nullptr;
  // After a successful apply. None: FinishCommand (the next digit starts a new number),
  // then the clamp. A screen that resets more on finishing gives its own, which does the
  // same and then its own resets.
  void (*finish)() = nullptr;
  // An arrow key after a successful apply: row step -1 or +1 (UP, DOWN) or column step -1
  // or +1 (LEFT, RIGHT). None: the row wraps over `rows` and the column over `columns`.
  void (*move)(i8 rowStep, i8 columnStep) = nullptr;
  // A left click outside the open choice list: puts the cursor on the setting under the
  // cell (column, row) by the screen's row bands; false when no setting lies there.
  bool (*pickAt)(u8 column, u8 row) = nullptr;
  i16 rows = 1;              // settings for the default row move
  i16 columns = 0;           // columns for the default column move; 0: LEFT and RIGHT stay default
  bool commandMenu = false;  // MENU toggles the screen's command menu (menuFlag)

  // The same routines with a finish of the screen's own, or with the command menu.
  constexpr SetupScreenRoutines WithFinish(void (*f)()) const {
    SetupScreenRoutines r = *this;
    r.finish = f;
    return r;
  }
  constexpr SetupScreenRoutines WithCommandMenu() const {
    SetupScreenRoutines r = *this;
    r.commandMenu = true;
    return r;
  }
};

// A setup screen's routines in one expression: apply, then clamp, move and pickAt where the
// screen has them (nullptr where it has not), then `rows` and `columns` of the default
// cursor moves. For example
//   constexpr SetupScreenRoutines kRoutines =
//       SetupRoutines(Apply, Clamp, nullptr, PickAt, 2, 2).WithCommandMenu();
constexpr SetupScreenRoutines SetupRoutines(u8 (*apply)(), void (*clamp)() = nullptr,
                                            void (*move)(i8 rowStep, i8 columnStep) = nullptr,
                                            bool (*pickAt)(u8 column, u8 row) = nullptr,
                                            i16 rows = 1, i16 columns = 0) {
  SetupScreenRoutines r;
  r.apply = apply;
  r.clamp = clamp;
  r.move = move;
  r.pickAt = pickAt;
  r.rows = rows;
  r.columns = columns;
  return r;
}

// Installs the pattern for the screen being opened, from its init: UP and DOWN, LEFT and
// RIGHT (when the screen has columns), ENTER, EXIT (BackKey), MENU (screens with a command
// menu) and the MouseHook. Unless the parameter is -1 (re-activation, e.g. back from help)
// the SetupCursor starts at its first position. SetScreen has already put the default keys
// and hooks back, so a screen then overrides only what it handles itself.
void InstallSetupScreen(const SetupScreenRoutines* routines, i16 parameter);
// The routines of the setup screen last installed; none before the first.
const SetupScreenRoutines* CurrentSetupScreen();

// The pattern's handlers, for screens that install some of them themselves. Key handlers
// take the key value: 0 released, 1 pressed, 2 pressed again within 10 ticks.
void SetupUpKey(u8 value);
void SetupDownKey(u8 value);
void SetupLeftKey(u8 value);
void SetupRightKey(u8 value);
void SetupEnterKey(u8 value);
// A second press within 10 ticks opens the main menu; a press applies and toggles the
// command menu.
void SetupMenuKey(u8 value);
// Left click: apply, then the click goes to the open choice list or moves the cursor.
void SetupMouseHook();

// The start of a setup screen's draw, in this order: the PickList emptied, the cursor
// clamped, then DrawScreenTitle with the title, the text of message `bottomMessage` and the
// colour scheme's title attribute. The screen then writes one dotted label and value per
// setting and, at the cursor, the row's choice list or its number entry field
// (DrawNumberEntry).
void BeginSetupDraw(const char* title, u16 bottomMessage);
// The choice list of the cursor row: `text` holds entries of `entryWidth` characters, the
// first a rule of dashes, then choices 0, 1, 2 ... ("------------- 0: ENABLED   1: DISABLED
// " with width 13). The digits being typed show in an entry field of `fieldWidth` at
// (column, row), over the row's value, and the box opens below it (above near the bottom);
// a click on choice n types 10 x n and presses ENTER. `itemAttributes` as DrawListBox's.
void DrawSetupChoiceList(const char* text, u8 entryWidth, u8 column, u8 row, u8 fieldWidth,
                         const u8* itemAttributes = nullptr);

// The pieces the handlers are made of: apply and finish of the current screen (apply
// answers 0 without a screen), and the full redraw every handler ends with.
u8 ApplySetupValue();
void FinishSetupValue();
void PostSetupRedraw();
// Takes the number typed on the command line: its kind as ReadNumberToken reads it (0
// nothing typed, 1 with a tenths digit, 2 whole, 3 ending in a point) with its whole part in
// `whole`; when something was typed the command is finished (the next digit starts anew).
u8 TakeSetupNumber(u32* whole);
// `value` moved by `step` within 0..count-1, wrapping at both ends (0 when count < 1).
i16 WrapSetupStep(i16 value, int step, i16 count);

// Program-start state of the pattern: the cursor and no screen installed.
void ResetSetupPattern();

}  // namespace zn
