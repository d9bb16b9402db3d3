// Stored effects: sequences of steps that an effect master runs one after the other.
//
// Effect record (30 bytes):
//   +0  u16 number (tenths)        +14 u16 mode (EffectMode)    +16 u16 step time (tenths)
//   +2  12 characters of text      +18 u16 effect time: step time x step count, 20001 above
//   +20 u16 in/out time (tenths)           20000
//   +22 u16 background cue (0 none)        +24 u16 step count
//   +26 u32 step list handle: one u16 item per step, then 0xFFFF
// A step item is a cue or group number (tenths) or a channel counted from 1, by the item
// kind of the mode; 0 is an empty step.
//
// EffectMode: bit 0 backwards, bit 1 bounce; bits 2-6 the fade kind (one bit at most); bits
// 7-8 the item kind (0 cues, 0x80 channels, 0x100 groups); bits 9-12 the form.
#pragma once

#include "core/engine_calls.h"
#include "core/heap.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kEffectTextField = 2;
inline constexpr u32 kEffectTextSize = 12;
inline constexpr u32 kEffectModeField = 14;
inline constexpr u32 kEffectStepTimeField = 16;
inline constexpr u32 kEffectTimeField = 18;
inline constexpr u32 kEffectInOutTimeField = 20;
inline constexpr u32 kEffectCueField = 22;
inline constexpr u32 kEffectStepCountField = 24;
inline constexpr u32 kEffectStepsField = 26;
static_assert(kEffectStepsField + 4 == 30);

inline constexpr u16 kEffectStepsEnd = 0xFFFF;
inline constexpr u16 kEffectNewStepTime = 5;
inline constexpr u16 kEffectTimeOverLimit = 20001;

inline constexpr u16 kEffectItemKindMask = 0x180;
inline constexpr u16 kEffectOnCues = 0;
inline constexpr u16 kEffectOnChannels = 0x80;
inline constexpr u16 kEffectOnGroups = 0x100;

bool EffectExists(u16 number);
// The effect's record (valid until the next heap call), 0 when there is none.
u32 FindEffectRecord(u16 number);
// The steps of an effect: its count word, but never more than its step list holds.
u32 EffectStepCount(u16 number);
// Step `index`'s item; 0 for an index out of range.
u16 EffectStepItem(u16 number, u32 index);

// A new effect with `steps` empty steps, step time 5 and everything else 0. False when memory
// is exhausted, with nothing stored; the caller tests EffectExists first.
bool StoreEffect(u16 number, u16 steps);
void SetEffectModeBits(u16 number, u16 mask, u16 bits);
void SetEffectStepTime(u16 number, u16 time);
void SetEffectInOutTime(u16 number, u16 time);
void SetEffectCueWord(u16 number, u16 cue);
// The effect time of a record from its step time and step count.
void UpdateEffectTime(u32 record);
// The step edits: an index beyond the steps (for an insert: beyond the end) does nothing
// and gives false, as does exhausted memory for an insert.
bool InsertEffectStep(u16 number, u32 index, u16 item);
// Inserts the item that follows the previous step's item: the next used channel, or the
// next cue or group in its table after it (wrapping to the first); 0 when there is none.
bool InsertNextEffectStep(u16 number, u32 index);
bool SetEffectStep(u16 number, u32 index, u16 item);
bool DeleteEffectStep(u16 number, u32 index);
// first 0: every effect.
void DeleteEffects(u16 first, u16 last);
// Run before cues or groups are deleted or moved: steps naming them go, an effect that loses
// its last step goes, and a background cue in the range becomes 0. first 0: all of them.
void RemoveCueFromEffects(u16 first, u16 last);
void RemoveGroupFromEffects(u16 first, u16 last);
bool CopyEffect(u16 source, u16 target);
bool CopyEffectRange(u16 first, u16 last, u16 target);
void MoveEffects(u16 first, u16 last, u16 target);

}  // namespace zn
