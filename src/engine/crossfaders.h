// The two crossfaders: Crossfader records of 336 bytes in the show memory, each a
// CueListPlayer followed by its level, rate and the take-over records of its two faders,
// with four settings bytes in front of the records.
//
// CueListPlayer, 330 bytes (also inside cue-list masters):
//   +0 u8 run state           +1 u8 back flag          +2 u8 fader-end flag
//   +3 u8 in started          +4 u8 out-reload         +5 u8 in-reload
//   +6 u8 restart             +7 spare                 +8 u8 playback number
//   +9 u8 manual flags        +10 u8 split             +11 u8 hold
//   +12 u32 level pointer     +16 u32 rate pointer     (arena offsets)
//   +20 u16 first cue         +22 u16 last cue         +24 u16 out cue   +26 u16 in cue
//   +28..+43 four u32 contents lists (out and in intensity, out and in attributes)
//   +44 u8 out shape row      +45 u8 in shape row      +46 u8 parts flag  +47 19 spare
//   +66 nine 20-byte part slots
//   +246 u32 wait end, +250 out start, +254 out end, +258 out counter, +262 in start,
//   +266 in delay end, +270 in base end, +274 in end, +278 in counter
//   +282 u32 out take-over pointer   +286 u32 in take-over pointer
//   +290 ten loop counters {u16 cue, u16 count}
#pragma once

#include "core/events.h"
#include "core/show_memory.h"
#include "engine/engine_init.h"

namespace zn {

inline constexpr u32 kCueListPlayerSize = 330;
inline constexpr u32 kPlayerStateField = 0;
inline constexpr u32 kPlayerNumberField = 8;
inline constexpr u32 kPlayerLevelPointerField = 12;
inline constexpr u32 kPlayerRatePointerField = 16;
inline constexpr u32 kPlayerFirstCueField = 20;
inline constexpr u32 kPlayerLastCueField = 22;
inline constexpr u32 kPlayerOutCueField = 24;
inline constexpr u32 kPlayerInCueField = 26;
inline constexpr u32 kPlayerOutShapeRowField = 44;
inline constexpr u32 kPlayerInShapeRowField = 45;
inline constexpr u32 kPlayerPartSlotsField = 66;
inline constexpr u32 kPlayerWaitEndField = 246;
inline constexpr u32 kPlayerOutTakeoverPointerField = 282;
inline constexpr u32 kPlayerInTakeoverPointerField = 286;
inline constexpr u32 kPlayerLoopCountersField = 290;
static_assert(kPlayerLoopCountersField + 10 * 4 == kCueListPlayerSize);

// A cue word's bit 15: the out side is a capture of the output, or the in cue was loaded
// by BACK.
inline constexpr u16 kPlayerCueMark = 0x8000;
// No shape row.
inline constexpr u8 kNoShapeRow = 103;

// Behind the player.
inline constexpr u32 kCrossfaderLevelField = kCueListPlayerSize;
inline constexpr u32 kCrossfaderRateField = kCueListPlayerSize + 1;
inline constexpr u32 kCrossfaderOutTakeoverField = kCueListPlayerSize + 2;
inline constexpr u32 kCrossfaderInTakeoverField = kCueListPlayerSize + 4;
static_assert(kCrossfaderInTakeoverField + 2 == kCrossfaderRecordSize);

inline constexpr u32 CrossfaderOffset(u32 x) {
  return kCrossfadersOffset + x * kCrossfaderRecordSize;
}

// The settings in front of the records.
inline constexpr u32 kGoBackTimeOffset = kTouchOrderTailOffset;  // u16 tenths, 0 cue times
inline constexpr u32 kInitQlistXOffset = kTouchOrderTailOffset + 2;
inline constexpr u32 kInitQlistMOffset = kTouchOrderTailOffset + 3;
static_assert(kInitQlistMOffset + 1 == kCrossfadersOffset);
// The SX fader is disabled (the SX level stays full).
inline constexpr u32 kSxDisabledOffset = 0x7d4;
// The SX key has switched the crossfaders off (LED 26).
inline constexpr u32 kCrossfadersOffOffset = 0x7d5;

// 1 while wheel 1 and the level step keys drive the crossfader rate instead of the
// Editor (the RATE key; LED 29).
extern u8 CrossfaderWheelMode;
// The crossfader(s) whose rate that mode drives: 0 X, 1 Y, any other value both. The RATE
// key and wheel 1 set it to 0.
extern u8 CrossfaderWheelTarget;

// Program-start state of the crossfaders' globals.
void ResetCrossfaderState();

// The SX fader's level after its take-over (memory only, 0 at start-up until the panel
// reports the fader), and its take-over record.
extern u8 SxLevel;
extern u8 SxTakeover[2];

// The crossfaders' tick: every crossfader of the count advances; returns the player
// result bits (1 output changed, 2 a crossfader changed), which it has posted.
u8 CrossfadersTick(u8 ticks);
// One fader of crossfader x moved (side 1 the out fader X1, 2 the in fader X2): a manual
// crossfade through the faders' take-over.
void MoveCrossfaderFader(u8 x, u8 side, u8 value);
// A fader move while time learning takes the crossfader's fade time.
void CrossfaderGoLearn(u8 x, u8 fader, u8 value);
// The SX fader: full while it is disabled, else the level follows the fader through its
// take-over (one beep when the fader picks the level up); the mix is rebuilt. The fader's
// position is kept either way.
void MoveSxFader(u8 value);
// The SX level follows the SX setting where the setting may have changed (a start, a
// continue, a show load, the setting's edit): full while disabled, else the fader's level
// where the fader last stood.
void ApplySxSetting();

// Crossfader x's share of the output into the mix cells at arena offset `mix`; with
// `enable` 0 (a solo switches the crossfaders off) only its attributes are mixed.
void MixCrossfader(u32 mix, u8 x, u8 enable);
// 0 while the crossfaders are off, else the SX level scaling the crossfader's level byte.
u8 GetCrossfaderOutputLevel(u32 record);

// The playback operations of crossfader x (0 or 1).
void GoCrossfader(u8 x);
void BackCrossfader(u8 x);
void PauseCrossfader(u8 x);
// Loads a cue as the next cue; range the whole cue table with last 0xFFFF, else cue..last.
// A step under way is captured first, so the next GO crosses from what is on stage.
void LoadCrossfaderCue(u8 x, u16 cue, u16 last);
// Both sides and the range at once (out 0xFFFF: the out side stays a capture).
void SetCrossfaderContents(u8 x, u16 out, u16 next, u16 first, u16 last);
void ClearCrossfader(u8 x);
void SetCrossfaderSplit(u8 x, u8 split);
void SetCrossfaderHold(u8 x, u8 hold);
void SetCrossfaderLevel(u8 x, u8 level);
void SetCrossfaderRate(u8 x, u8 rate);
void ResetCrossfaderRate(u8 x);
void AdjustCrossfaderRate(u8 x, int delta);
// Presets 0..4: 1,000 %, 200 %, 100 %, 50 % and stopped.
void SetCrossfaderRatePreset(u8 x, u8 preset);
// The SX key: the crossfaders off, or on again.
void ToggleCrossfadersOff();

u32 GetCrossfader(u8 x);
// The out cue word (side 1) or the next cue word.
u16 GetCrossfaderCue(u8 x, u8 side);
u16 GetCrossfaderFirstCue(u8 x);
u16 GetCrossfaderLastCue(u8 x);
u8 GetCrossfaderRateClass(u8 x);

// Rate preset 2 back on the crossfaders.
void RestoreCrossfaderRates();
// The SX key's crossfaders-off switched back on (LED 26 off).
void SwitchCrossfadersOn();
// Every loaded crossfader back to its start.
void ZeroAllCrossfaders();
// Both faders of crossfader x put in control at the fade's position moved by step; the
// fader events that follow move the crossfade.
void ResetCrossfaderFaders(u8 x, i16 step);
// The page's crossfader entries: Load takes each entry that names a next cue, with the out
// side kept as a capture of what is on stage; Assign each entry that names an out or a next
// cue, both sides as the page has them.
void LoadPageCrossfaders(u16 page);
void AssignPageCrossfaders(u16 page);
// The crossfaders holding the cue (0: any) take its new times.
void RefreshCrossfaderCueTimes(u16 cue);
// The take-over of both faders of every crossfader learns the panel's physical positions
// again (after a remote controller gives control back).
void SyncCrossfaderFaders();
// The cells of fixtures that lost their type leave the crossfaders' contents.
void PurgeCrossfaders();

// The LEDs of crossfader x's two faders: 10 + 2x and 11 + 2x.
inline constexpr u8 kCrossfaderFaderLedBase = 10;

// A status answer of the panel without events: in a manual crossfade the faders move it;
// otherwise the take-over records learn where the two faders are.
void TakeUpCrossfaderFaders(u8 x, u8 a, u8 b);

}  // namespace zn
