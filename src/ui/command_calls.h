// What the screen services ask of the command line (src/command defines these): the
// screen manager saves, restores and clears the line and rebuilds the live key table; the
// input fields and pop-ups type numbers and tokens, read what is typed and pass ENTER and
// DELETE on; the default screen hooks type digits and turn the wheels.
#pragma once

#include "core/keys.h"
#include "platform/bytes.h"

namespace zn {

// The size of the whole command line as bytes (command/command_line.h's CommandLineRecord).
inline constexpr u32 kCommandLineSize = 2'016;

// The whole line as bytes, for the help screen's save and restore.
void CopyCommandLineOut(u8* to);
void CopyCommandLineIn(const u8* from);
void ResetCommandLine();
// A number-entry screen has used its number: the next key begins a fresh line.
void FinishCommand();
// Reads the line again from the start of the current command and acts on it.
void ExecuteCommandLine();

// Appends one token by the line's rules (restart, folding of numbers, dropping a repeated
// token), runs the parser and redraws the band.
void AppendToken(u16 token);
// Writes a number in tenths as digit tokens; run set clears a finished line first, then
// runs the parser.
void AppendNumberTokens(u16 number, u8 run);
// Reads the typed number from `position` (or, without one, the whole current command) in
// tenths: result 0 none (value -1), 1 with a tenths digit, 2 whole, 3 ending in a point.
// `position` gets the index behind the number.
u8 ReadNumberToken(i16* position, i32* value);
// Copies the tokens of the current command into `out` (never more than `capacity`) and
// returns how many there are.
u16 CurrentCommandTokens(u16* out, u16 capacity);
// The class of a word; 0 for a value word.
u8 TokenClass(u16 token);
// 1 when nothing is typed since the last finished command.
u8 IsCommandLineEmpty();
// 1 when something is typed in the current command.
u8 CommandTyped();
// The last token of the line, 0 when the line is empty.
u16 LastCommandToken();

// Position of the object lists' cursor that a changed object kind forgets; 0xFFFF none.
inline constexpr u16 kNoListPosition = 0xFFFF;
extern u16 ListPosition;

// The key handlers the screens' own ENTER and DELETE fall back to, and the option pop-up
// that the clicked entry selects.
void DeleteKey(u8 value);
void EnterKey(u8 value);  // 65
void SelectPopupFromCommandLine();

// The handlers of slots 0..103 into a live table.
void CopyDefaultKeyHandlers(KeyHandler* into);

// The default screen hooks that SetScreen installs: the command line's digit and wheels.
void TypeDigit(u8 digit);
void TurnWheel1(i16 turns);
void TurnWheel2(i16 turns);
void TurnWheel3(i16 turns);

}  // namespace zn
