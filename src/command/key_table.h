// The default key table: one row per console key number 0..113 with its name on the key
// cap, the handler of its slot (codes 0..103; none for the arrows, INSERT, MOUSE and the
// names-only codes from 104 up) and the flags by which the dispatcher treats it. SetScreen
// copies the handlers into the live KeyHandlerTable; screens then override single slots.
//
// The names are read below this folder through GetKeyName and its views (core/keys.h),
// whose bodies are here, so there is one table of names.
#pragma once

#include "core/keys.h"
#include "ui/command_calls.h"

namespace zn {

// A press leaves an active ListWindow's item alone (digits, C, the point, the arrows,
// ENTER and EXIT); any other key takes the item first.
inline constexpr u16 kKeyKeepsListItem = 0x0001;
// Served by its handler on the help screen (digits, HELP, the arrows, EXIT); any other key
// there opens its help page.
inline constexpr u16 kKeyServedOnHelp = 0x0002;
// Stays on the main menu and the tools screen (the digits choose items there); any other
// key first goes back.
inline constexpr u16 kKeyStaysOnMenus = 0x0004;
// Served by the dispatcher itself (MOUSE).
inline constexpr u16 kKeyDispatcherOwn = 0x0008;
// Passes the remote controller's gate (MENU gives control back).
inline constexpr u16 kKeyPassesRemoteGate = 0x0010;
// A press while a question waits keeps the command line's last token (C deletes it
// itself).
inline constexpr u16 kKeyKeepsQuestionToken = 0x0020;
// Never recorded into a macro (MACRO, which starts and ends a recording, and the codes
// typed by the rotary controls and the panel's analog-named keys).
inline constexpr u16 kKeyNotRecorded = 0x0040;
// Its release is not recorded while the macro being recorded has no step yet (REC that
// started the recording).
inline constexpr u16 kKeyLoneReleaseNotRecorded = 0x0080;

struct KeyRow {
  const char* name;  // never null: a key without a name has ""
  KeyHandler handler;
  u16 flags;
};
extern const KeyRow DefaultKeyTable[kKeyCodeCount];

// The flags of a code; 0 out of range.
u16 KeyFlags(u8 code);

}  // namespace zn
