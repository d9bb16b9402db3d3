// The key handlers' shared state and helpers and the option pop-ups' entry points. The
// handlers themselves are in the keys_*.cpp files by key family.
#include "command/key_handlers.h"

#include <cstdio>

#include "command/executors.h"
#include "command/key_helpers.h"
#include "command/wheel_page.h"
#include "core/events.h"
#include "engine/wheel_page.h"
#include "ui/redraw.h"

namespace zn {

KeyStatesRecord KeyStates;
u8 LoadOptionAllowed[10] = {};
u8 ShapeOptionAllowed[7] = {};

void AppendPair(u8 value, u16 token, u16 second) {
  // The first press already wrote `token` and it stays on the line, so a double press leaves
  // `token` followed by `second`. If another token came in between, `token` is appended again.
  AppendToken(SecondPress(value) && LastCommandToken() == token ? second : token);
}

void FinishConfirmation() {
  CommandLine.start = CommandLine.count;
  CommandLine.pendingConfirmation = kNoConfirmation;
  CommandFlags |= kCommandDone;
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawCommandBand);
}

void WriteClosingToken(u16 token) {
  if (!MakeRoomOnLine(1)) return;
  CommandLineRecord& l = CommandLine;
  l.tokens[l.count++] = static_cast<i16>(token);
  l.start = l.count;
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawCommandBand);
}

bool TrackConfirmKey(u8& state, u8 value, i16 token) {
  if (state != 0) {
    state = value;
    // The token is compared so that releasing ENTER cannot close a confirmation that CALL left
    // pending. A press that arrives while the state is still nonzero is only stored.
    if (value == 0 && CommandLine.pendingConfirmation == token) FinishConfirmation();
    return false;
  }
  state = value;
  return Pressed(value);
}

i16 NextAllowedOption(const u8* allowed, u8 options, i16 current) {
  // With options 2 and 5 allowed out of 10 and current 5, the search tries 6 to 9, then 0 and 1,
  // and returns 2. A negative current starts at 0 and comes back unchanged when nothing is
  // allowed.
  const i16 from = current < 0 ? 0 : static_cast<i16>(current + 1);
  for (i16 step = 0; step < options; ++step) {
    const i16 option = static_cast<i16>((from + step) % options);
    if (option == current) break;
    if (allowed[option] != 0) return option;
  }
  return current;
}

void NoteKeyReached(const char* name, u8 value) {
  char text[kExecutorLogTextSize];
  std::snprintf(text, sizeof text, "%s(%u)", name, value);
  const i16 position = CommandLine.position;
  // With position at count, the token loop in NoteExecutorReached has nothing to walk, so only the
  // name and value are logged.
  CommandLine.position = CommandLine.count;  // the key, not the line
  NoteExecutorReached(text);
  CommandLine.position = position;
}

void ChangeWheelModeFlags(u8 clear, u8 set) {
  WheelModeFlags = static_cast<u8>((WheelModeFlags & ~clear) | set);
}

void ResetKeyStates() {
  KeyStates = KeyStatesRecord{};
  for (u8& allowed : LoadOptionAllowed) allowed = 0;
  for (u8& allowed : ShapeOptionAllowed) allowed = 0;
}

}  // namespace zn
