// The playback masters: 48 Master records of 342 bytes in the show memory (the master count
// says how many are in use), the PlaybackOptions and the TouchOrder.
//
// Master record head (every kind):
//   +0 u8 kind (AssignKind)          +1 u8 page-load pending
//   +2 u8 level, 255 by default      +3 u8 rate, 127 = 100 %
//   +4 TakeoverRecord (2 bytes)      +6 char[6] name
// The kinds' own fields follow from +12.
//
// PlaybackOptions, 12 bytes in the show memory:
//   +0 u8 flash level (255)          +1 u8 SM key mode (0 GO)
//   +2 u8 solo mode                  +3 u8 solo switches the crossfaders off
//   +4 u8 page modified              +5 u8 fader-down mode
//   +6 u8 solo active                +7 u8 absolute scale (255)
//   +8 u16 current page              +10 u16 pending page
//
// TouchOrder: 49 u16 master indexes, oldest touched first, ended by 0xFFFF; the mix walks
// it front to back, so the last touched master wins its LTP values.
#pragma once

#include "core/show_memory.h"
#include "engine/engine_init.h"

namespace zn {

inline constexpr u32 kMasterKindField = 0;
inline constexpr u32 kMasterPageLoadField = 1;
inline constexpr u32 kMasterLevelField = 2;
inline constexpr u32 kMasterRateField = 3;
inline constexpr u32 kMasterTakeoverField = 4;
inline constexpr u32 kMasterNameField = 6;

// The kinds' fields that a page records: the object of a content master (kinds 1-7), the
// effect of an effect master (8, 9), the CueListPlayer of a cue-list master (10) and the
// three assignment bytes of a LEVEL or RATE master (11, 12).
inline constexpr u32 kMasterNumberField = 18;
inline constexpr u32 kMasterEffectNumberField = 26;
inline constexpr u32 kMasterPlayerField = 12;
inline constexpr u32 kMasterAssignBytesField = 12;

inline constexpr u8 kFullPlaybackLevel = 255;
inline constexpr u8 kNormalPlaybackRate = 127;

inline constexpr u32 MasterOffset(u32 master) {
  return kMastersOffset + master * kMasterRecordSize;
}

// The AssignKinds.
inline constexpr u8 kAssignLastContentKind = 7;
inline constexpr u8 kAssignEffectLevel = 8;
inline constexpr u8 kAssignEffectRate = 9;
inline constexpr u8 kAssignCueListKind = 10;
inline constexpr u8 kAssignLevelMaster = 11;
inline constexpr u8 kAssignRateMaster = 12;

// The options share the device option bytes' 20-byte row; they take its last 12.
inline constexpr u32 kPlaybackOptionsOffset = 0x47174;
inline constexpr u32 kPlaybackOptionsSize = 12;
static_assert(kPlaybackOptionsOffset + kPlaybackOptionsSize ==
              kDeviceOptionsOffset + kDeviceOptionsSize);
inline constexpr u32 kOptionFlashLevel = kPlaybackOptionsOffset + 0;
inline constexpr u32 kOptionSmKeyMode = kPlaybackOptionsOffset + 1;
inline constexpr u32 kOptionSoloMode = kPlaybackOptionsOffset + 2;
inline constexpr u32 kOptionSoloOffX = kPlaybackOptionsOffset + 3;
inline constexpr u32 kOptionPageModified = kPlaybackOptionsOffset + 4;
inline constexpr u32 kOptionFaderDownMode = kPlaybackOptionsOffset + 5;
inline constexpr u32 kOptionSoloActive = kPlaybackOptionsOffset + 6;
inline constexpr u32 kOptionAbsoluteScale = kPlaybackOptionsOffset + 7;
inline constexpr u32 kOptionCurrentPage = kPlaybackOptionsOffset + 8;   // u16
inline constexpr u32 kOptionPendingPage = kPlaybackOptionsOffset + 10;  // u16

inline constexpr u16 kTouchOrderEnd = 0xFFFF;

// The tick and the flash-key and fader entry points of the masters. They do nothing until
// the playbacks run; the tick returns the bit set of what changed (bit 1 the output, bit 2
// the state shown), 0 until then.
u8 MastersTick(u8 ticks);
void MoveMasterFader(u8 master, u8 value);
void TouchMaster(u8 master);
void ToggleMasterGo(u8 master);
void SetMasterFlash(u8 master, u8 value);
void StepEffectMaster(u8 master);
void GotoEffectStep(u8 master, u16 step);
// step 255: go from the effect's current step.
void GoEffectMaster(u8 master, u8 step);
void ResetMasterRate(u8 master);
// The effect a master of an effect kind plays, 0 none.
u16 MasterEffectNumber(u8 master);
// cue in tenths, 0xFFFF the next cue; false when the cue list master refuses.
bool GotoCueListMasterCue(u8 master, u16 cue);
void BackCueListMaster(u8 master);
void GoCueListMaster(u8 master);

// Every master's share of the output into the mix image at arena offset `mix`, in
// TouchOrder, so that the last touched master wins its LTP values.
void MixMasters(u32 mix);
// One master alone into the mix image at arena offset `mix` (capturing what it puts out).
void MixOneMaster(u32 mix, u8 master);

// A relative move of a master (a remote controller's nudge): the step added to its current
// value, clamped to 0..255, with the take-over in control.
void NudgeMaster(u8 master, i16 step);
// Every master back to level 255 and rate 127 with its take-over reset, flash and go
// cleared and its contents reloaded.
void ZeroAllMasters();
// The SM key mode and the solo mode back to their rest: GO and no solo (LED 25 off).
void ResetSoloModes();
// A status answer of the panel without events: the master's take-over learns where its
// fader and flash key are.
void TakeUpMasterFader(u8 master, u8 value, u8 flash);

}  // namespace zn
