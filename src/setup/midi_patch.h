// The MIDI patch's editing rules (ResetMidiPatch and IsMidiPatchDefault are declared in
// setup_services.h). The patch holds every binding twice, by element and by MIDI number;
// every routine here keeps the two views naming each other, so a MIDI number belongs to at
// most one element.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u16 kMidiNone = 0xffff;
inline constexpr u16 kMidiInactive = 0x8000;
inline constexpr u16 kMidiController = 0x4000;
inline constexpr u16 kMidiNote = 0x2000;
inline constexpr u32 kMidiControllerCount = 97;
inline constexpr u32 kMidiNoteCount = 128;
inline constexpr u16 kMidiMouseElement = 512;  // 512..516, the mouse and keyboard functions

// The patch's words: the forward code of an element and the reverse entries.
enum MidiElementKind : u8 { kMidiFader, kMidiAnalog, kMidiWheel, kMidiMasterKey, kMidiConsoleKey };
// The forward code word of element `index` of a kind, and the element code naming it.
u32 MidiForwardWord(MidiElementKind kind, u32 index);
u16 MidiElementCode(MidiElementKind kind, u32 index);
u16 MidiControllerElement(u32 controller);
u16 MidiNoteElement(u32 note);
u16 MidiProgramChangeWord();
u16 MidiMouseKeyboardWord();

// Every forward entry holding the code (bit 15 ignored) becomes none; when the code lies
// within the five mouse and keyboard controllers, that binding is dropped.
void FreeMidiCode(u16 code);
// Every reverse entry naming the element (bit 15 ignored) becomes none; any of the mouse
// and keyboard functions clears all five.
void ForgetMidiElement(u16 element);
// The element bound to controller or note `code` (0x4000 | n or 0x2000 | n), active, with
// the code taken from whatever had it and the element's old binding removed.
void BindMidiElement(u32 forwardWord, u16 element, u16 code);
// The element's binding removed, forward and reverse.
void UnbindMidiElement(u32 forwardWord, u16 element);
// Bit 15 of an element's binding and of its reverse entry set (inactive) or cleared.
void SetMidiElementActive(u32 forwardWord, bool active);
// The mouse and keyboard functions bound to controllers first..first + 4 (first < 93).
void BindMidiMouseKeyboard(u16 first);
// Bit 15 of the mouse and keyboard word and of its five reverse entries.
void SetMidiMouseKeyboardActive(bool active);

// Bit 15 set (inactive) or cleared on every fader binding (master faders, analog faders,
// wheels) and the reverse controller entries naming a fader; with keys, on every key
// binding, the reverse controller entries naming a key and every reverse note entry.
void SetMidiGroupActive(bool keys, bool active);

// True when the two views name each other exactly and masters beyond the master count are
// unbound.
bool MidiPatchConsistent();
// A patch from outside (a show file): every forward code that is no controller below 97 or
// note below 128, or whose number an earlier element already holds, becomes none; the
// masters beyond the master count none; then the reverse tables are rebuilt from the
// forward codes. Afterwards MidiPatchConsistent holds.
void RepairMidiPatch();

}  // namespace zn
