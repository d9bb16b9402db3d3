// The effect step engine: which step of an effect master comes next, how a step splits into
// an in half and an out half, how BUILD and SHADOW gather and remove steps in the step map,
// how the outgoing and incoming step combine while a step fades, the step timing of the
// masters tick, and the effect master's share of the mix.
//
// Step lists (the in list in the master's second intensity area, the out list in its step
// crossfade buffer) are compact intensity lists: fixture entries {u16 channel count +
// fixture, u16 level 0..255} ended by 0xFFFF, then channel entries {u16 channel, u16 level}
// and runs {u16 first | 0x4000, u16 last, u16 level} ended by 0xFFFF. Two end marks are an
// empty list. Lists are passed as arena offsets bounded by the room they sit in.
//
// The step map (touch map B) holds one byte per channel, then one per fixture at channel
// count + fixture; compact list cells index it directly.
#pragma once

#include "core/level_lists.h"
#include "engine/masters.h"
#include "platform/bytes.h"

namespace zn {

// The run states, step phases, mode bits, forms and fade kinds of the effect fields are in
// engine/masters.h; these are the rest of the forms and fade kinds (NORMAL is form 0).
inline constexpr u16 kEffectFormInvert = 0x0200;
inline constexpr u16 kEffectFormRandom = 0x0C00;
inline constexpr u16 kEffectFormChaos = 0x0E00;
inline constexpr u16 kEffectFadeSnap = 0x0000;  // "_|"

inline constexpr u16 kNoPendingStep = 0xFFFF;

// What the step timing changed (as every playback reports it): bit 1 the output, bit 2
// the state the screens show.
inline constexpr u8 kEffectOutputChanged = 1;
inline constexpr u8 kEffectStateChanged = 2;

// The program's random source: one seed for the whole program, 0 at start-up, never saved.
// seed = seed x 1103515245 + 12345; the result is the new seed's high 16 bits.
u16 NextRandom();
void ResetRandomSeed();
// Program-start state of the step lists' merge maps: all clear.
void ResetEffectStepWork();

// Where the travel of an effect master stands; `master` is the arena offset of its Master
// record (false for a record that is no effect master of the count).
bool IsEffectPassStart(u32 master);
bool IsEffectLapStart(u32 master);
bool IsEffectPassEnd(u32 master);

// The step map as a compact list written into `list`; a channel run never reaches into
// the fixture bytes.
void PackStepMap(LevelListRef list, const u8* map);
// The step map's levels at exactly the cells the master's in list names, written into
// `list` (which may be the in list itself); `master` is the Master record's offset.
void CaptureStepStartLevels(u32 master, LevelListRef list);
// map[cell] = ScaleLevel(level, weight) for every cell of the list.
void WriteStepList(u8* map, LevelListRef list, u8 weight);
// Two lists into the map: a cell in one list only takes its scaled level; a cell in both
// the higher of its two scaled levels (Htp) or a move from its out level to its in level
// by the in weight (Crossfade). Cells in neither keep their map level.
void MergeStepListsHtp(u8* map, LevelListRef out, LevelListRef in, u8 outWeight, u8 inWeight);
void MergeStepListsCrossfade(u8* map, LevelListRef out, LevelListRef in, u8 outWeight, u8 inWeight);

// Moves the effect master (its record's offset, and its index) to its next step (a pending
// step, a random one, or the next in its travel) and loads it. An effect without steps
// chooses none; a record that is not the index's does nothing.
void ChooseNextEffectStep(u32 master, u8 index);
// Ends the in half of the current step and starts its out half; the one-half fade kinds
// ("_|", "/|", "XX", "XF") go straight on to the next step.
void BeginEffectStepOut(u32 master, u8 index);

// The step timing of an effect master for `ticks` 50 ms periods, at the speed of its effect
// rate times its master rate; several halves pass in one call when the steps are short.
// The masters tick calls it after the effect's in/out fade; a stopped effect or one without
// steps does nothing. Returns the kEffect...Changed bits.
u8 EffectStepsTick(u8 master, u8 ticks);

// The effect master's share of the output rebuild: the step map built from the out and in
// lists, the background cue and the steps at the effect's level, their attributes, and
// their shape rows.
void MixEffectMaster(u32 mix, u8 master, u16 owner, u8 level);

}  // namespace zn
