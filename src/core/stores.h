// The stored object families and their tables in the show memory: palettes (six
// families), shapes, cues, groups, effects, pages and macros.
#pragma once

#include "core/setup_calls.h"
#include "platform/bytes.h"

namespace zn {

struct ObjectFamily {
  u32 table;       // ObjectTable descriptor offset in the show memory
  u16 recordSize;  // bytes per record
  u16 updateCode;  // update event posted on every change
};

inline constexpr u16 kPaletteRecordSize = 22;
inline constexpr u16 kShapeRecordSize = 20;
inline constexpr u16 kCueRecordSize = 58;
inline constexpr u16 kGroupRecordSize = 34;
inline constexpr u16 kEffectRecordSize = 30;
inline constexpr u16 kPageRecordSize = 414;
inline constexpr u16 kMacroRecordSize = 20;

// All twelve tables in the order a fresh start creates them.
extern const ObjectFamily kObjectFamilies[12];

// Fresh tables; "keep" (non-zero) leaves the family's default settings as they are.
void InitPalettes();
void InitShapes();
void InitCues(int keep);
void InitGroups(int keep);
void InitEffects();
void InitPages();
// Modes 0 and 1 create the macro table; every mode clears the running bit of every macro,
// so a snapshot taken during a playback cannot block the macro for ever.
void InitMacros(int mode);

// True when every table descriptor and block read from a snapshot is sound, each table
// on a block of its own.
bool ObjectTablesValid();

}  // namespace zn
