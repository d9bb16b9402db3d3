// Macros: recorded key and mouse sequences that the console replays as if the operator
// made them.
//
// Macro record (20 bytes):        MacroStep (10 bytes):
//   +0  u16 number (tenths)         key step:   u16 code (bit 15 press only, bit 14
//   +2  12 characters of text                   release only), 8 characters of name,
//   +14 u16 flags, bit 15 running               blank padded, no terminator
//   +16 u32 step list handle        mouse step: u16 0xFFFE, u8 column, u8 -, u8 row,
//                                               u8 -, u8 buttons, 3 bytes unused
// The step list ends with the word 0xFFFF, so its size is steps x 10 + 2. A key step's
// code is the key's event code: 0x0100 + key for console keys, 0x0300 + master for flash
// keys.
#pragma once

#include "core/events.h"
#include "core/heap.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kMacroTextField = 2;
inline constexpr u32 kMacroTextSize = 12;
inline constexpr u32 kMacroFlagsField = 14;
inline constexpr u32 kMacroStepsField = 16;
inline constexpr u16 kMacroRunningFlag = 0x8000;
inline constexpr u32 kMacroStepSize = 10;
inline constexpr u32 kMacroStepNameField = 2;
inline constexpr u32 kMacroStepNameSize = 8;
inline constexpr u32 kMacroMouseColumnField = 2;
inline constexpr u32 kMacroMouseRowField = 4;
inline constexpr u32 kMacroMouseButtonsField = 6;
inline constexpr u16 kMacroMouseStep = 0xfffe;
inline constexpr u16 kMacroStepsEnd = 0xffff;
inline constexpr u16 kMacroPressOnly = 0x8000;
inline constexpr u16 kMacroReleaseOnly = 0x4000;

enum MacroInsertMode : u8 {
  kInsertReleaseOnly = 0,
  kInsertPressOnly = 1,
  kInsertPressAndRelease = 2,
};

bool MacroExists(u16 number);
// A new macro with an empty text and no steps; false when memory is exhausted.
bool StoreMacro(u16 number);
// Appends a live key event to a macro being recorded: a release right after the press-only
// step of the same key makes that step a press-and-release step.
bool RecordMacroKey(u16 number, u16 code, bool pressed);
bool RecordMacroMouse(u16 number, u8 column, u8 row, u8 buttons);
// Inserts a key step before step `index` (at the end when index is beyond it).
bool InsertMacroKey(u16 number, u32 index, u16 code, u8 mode);
// Removes step `index`; nothing when the index is at or after the end.
void DeleteMacroKey(u16 number, u32 index);
// first 0: every macro.
void DeleteMacros(u16 first, u16 last);
bool CopyMacro(u16 source, u16 target);
bool CopyMacroRange(u16 first, u16 last, u16 target);
void MoveMacros(u16 first, u16 last, u16 target);
// Steps of an existing macro; 0 for none.
u32 MacroKeyCount(u16 number);
// The macro being recorded (its number in tenths), 0 none; the dispatcher keeps it.
u16 RecordingMacro();
// Starts recording the operator's keys into the macro (0 stops); MACRO n REC sets it.
void SetRecordingMacro(u16 number);
// The 8 name characters of a key step's code (blank padded, no terminator).
void MacroStepName(u16 code, char out[kMacroStepNameSize]);

// Replays the macro's steps through the dispatcher. A message shown by a replayed command
// ends the playback; a macro never runs inside itself; a macro that its own commands
// delete or change stops after the step that did it. The playback is the console loop's
// (console/macro_playback.cpp).
void RunMacro(u16 number);

// The macro's record, 0 when there is none; its live step list, 0 when none; the whole
// steps a list block holds (a damaged size counts only those); the running bit cleared.
u32 FindMacroRecord(u16 number);
BlockHandle MacroStepList(u16 number);
u32 MacroListSteps(BlockHandle list);
void ClearMacroRunning(u16 number);

// The playbacks in progress, innermost last. Each is known by its macro's number and the
// index of its next step, never by an address: the step list moves with every heap change
// the replayed commands make.
inline constexpr u32 kMaxMacroNesting = 32;
struct MacroPlaybackRecord {
  u16 number = 0;
  u32 nextStep = 0;
  u8 changed = 0;  // the macro was deleted or edited while it played
};
struct MacroPlaybackState {
  MacroPlaybackRecord active[kMaxMacroNesting];
  u32 depth = 0;
};
extern MacroPlaybackState g_MacroPlayback;

// Program-start state of the playback globals.
void ResetMacroPlayback();

}  // namespace zn
