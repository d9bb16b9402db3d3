// Macros: recorded key and mouse sequences that the console replays as if the operator
// made them.
//
// Macro record (20 bytes):        MacroStep (10 bytes):
//   +0  u16 number (tenths)         key step:   u16 code (bit 15 press only, bit 14
//   +2  12 characters of text                   release only), 8 characters of name
//   +14 u16 flags, bit 15 running   mouse step: u16 0xFFFE, u8 column, u8 -, u8 row,
//   +16 u32 step list handle                    u8 -, u8 buttons, 3 bytes unused
// The step list ends with the word 0xFFFF.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kMacroTextField = 2;
inline constexpr u32 kMacroFlagsField = 14;
inline constexpr u32 kMacroStepsField = 16;
inline constexpr u16 kMacroRunningFlag = 0x8000;
inline constexpr u32 kMacroStepSize = 10;
inline constexpr u16 kMacroMouseStep = 0xfffe;
inline constexpr u16 kMacroStepsEnd = 0xffff;

bool MacroExists(u16 number);
// Replays the macro's steps through the dispatcher. A message shown by a replayed command
// ends the playback; a macro never runs inside itself.
void RunMacro(u16 number);

}  // namespace zn
