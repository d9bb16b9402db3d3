// The command line: the operator's commands as a line of key tokens. Every key that takes
// part in a command appends a token; after every append the parser (command/parser.h)
// reads the current command again from its start and acts the moment it is complete.
//
// A word of the line below 96 is a CommandToken; a word of 96 or more is a value, stored
// as value + 1000, that follows one of the value-carrying tokens (19-26, 75).
#pragma once

#include "core/tokens.h"
#include "platform/bytes.h"
#include "ui/command_calls.h"

namespace zn {

inline constexpr u16 kCommandLineRoom = 1000;
inline constexpr i16 kValueWordBase = 1000;
inline constexpr u16 kTokenKinds = 96;
// CurrentParameter when no PARAM n is in force.
inline constexpr i16 kNoCurrentParameter = 67;
inline constexpr i16 kNoConfirmation = -1;

// The whole line, as the help screen saves and restores it (2,016 bytes).
struct CommandLineRecord {
  i16 currentParameter = kNoCurrentParameter;  // 0-based PARAM n - 1, or 67
  i16 tokens[kCommandLineRoom] = {};
  i16 count = 0;
  i16 position = 0;  // parse position of the parser and the executors
  i16 start = 0;     // first token of the current command
  i16 mode = 0;      // object or family token of the current clause; EXCEPT continues it
  i16 object = 0;    // the object digits continue at the parse position (EXCEPT sets it)
  i16 pendingNumber = 0;
  i16 pendingConfirmation = kNoConfirmation;  // DELETE or ENTER while a question waits
};
static_assert(sizeof(CommandLineRecord) == 2'016);
static_assert(sizeof(CommandLineRecord) == kCommandLineSize);
extern CommandLineRecord CommandLine;

// CommandFlags bits.
inline constexpr u16 kCommandDone = 0x0080;       // the next token clears the line first
inline constexpr u16 kCommandRestart = 0x0040;    // the next command word starts a new line
inline constexpr u16 kCommandRelative = 0x0008;   // a following @ re-applies to the selection
inline constexpr u16 kReplaceSelection = 0x0400;  // the next selection starts afresh
inline constexpr u16 kValueDone = kCommandRestart | kCommandRelative | kReplaceSelection;
inline constexpr u16 kDonePlus = kCommandDone | kReplaceSelection;
extern u16 CommandFlags;

// The object digits at the start of a command address (CHANNEL, FIXTURE, CUE or GROUP).
extern i16 NumberObject;
// TIME n in tenths for the next command, -1 none.
extern i16 CommandTime;
// The number the last selection acted on, in tenths; NEXT and PREV step from it.
extern u16 LastNumber;
// NEXT and PREV step within the selection (cleared by a typed CHANNEL or FIXTURE word).
extern u8 StepWithinSelection;
// The item NEXT and PREV stepped to last.
extern u16 StepItem;
// Set by the TEST key: a TEST that raised nothing steps on with NEXT once and tests again.
extern u8 TestStepFlag;

// The word at an index of the line, -1 outside it; whether it is typed; and an executor's
// way of waiting for the next token (the parse position at the end of the line).
inline i16 CommandWordAt(i32 index) {
  return index >= 0 && index < CommandLine.count ? CommandLine.tokens[index] : -1;
}
inline bool CommandWordTyped(i32 index) { return index >= 0 && index < CommandLine.count; }
inline void WaitForMoreTokens() { CommandLine.position = CommandLine.count; }

// Token classes.
inline constexpr u8 kClassDigit = 0x01;
inline constexpr u8 kClassPoint = 0x02;
inline constexpr u8 kClassLoad = 0x04;
inline constexpr u8 kClassShape = 0x08;
inline constexpr u8 kClassCommandWord = 0x80;
// The printed text and the class of every token kind.
extern const char* const TokenNames[kTokenKinds];
extern const u8 TokenClasses[kTokenKinds];
inline bool IsTokenWord(i32 word) { return word >= 0 && word < kTokenKinds; }
inline bool IsDigitWord(i32 word) { return word >= 0 && word <= 9; }
inline bool IsNumberWord(i32 word) { return word >= 0 && word <= kTokenPoint; }

// A value-carrying token and its value (wheel turns, hot spots, pop-up items, masters).
void AppendTokenValue(u16 token, i32 value);
// The key C: removes the last token, or the whole trailing number, or with nothing typed
// clears every selection and the line.
void DeleteLastToken();
// Removes the last word of the line without reading the line again (a pending question's
// token that another key drops, an option token about to be replaced).
void DropLastToken();
// Cuts the line at the offending token and shows the message.
void ReportCommandError(i16 position, u16 message);
// Before a selection changes: when the last command completed a selection it is kept as
// scratch memory 10 (unless keep) and cleared.
void StartNewSelection(u8 keep);
// A value clause after a value command re-applies to the same selection.
void ReuseLastSelection();
void MoveLevelBySteps(i32 steps);
// MACRO n may trail any command; any other token here is error 141.
void ExecTrailingMacro(i16 position);
// Room for `words` more words behind count; when there is none the current command is
// refused (message, the line cut at its start) and the result is false.
bool MakeRoomOnLine(u16 words);

// The word at `index` as the band prints it (a value token with its value); returns the
// words it took, 1 or 2.
i16 FormatToken(i16 index, char* out, u32 size);
// The line's tokens as the band prints them (returns the length, at most size - 1).
u32 CommandLineText(char* out, u32 size);
// The CommandToken a bare number addresses, for the band's prompt.
u16 NumberObjectToken();
u8 StepWithinSelectionSet();
void ResetSelectionStepping();

// Program-start state of the line and its flags.
void ResetCommandLineState();

}  // namespace zn
