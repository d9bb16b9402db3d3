#include "engine/crossfaders.h"

#include <cstring>
#include <initializer_list>

#include "core/beeper.h"
#include "core/cues.h"
#include "core/key_leds.h"
#include "core/level_math.h"
#include "core/palettes.h"
#include "engine/masters.h"

namespace zn {

u8 g_CrossfaderCount = 1;
u8 CrossfaderWheelMode = 0;
u8 SxLevel = 0;
u8 SxTakeover[2] = {};

namespace {

void ClearCrossfaderRecord(u32 x) {
  const u32 record = CrossfaderOffset(x);
  std::memset(ArenaPtr(record), 0, kCrossfaderRecordSize);
  Store8(record + kCrossfaderLevelField, kFullPlaybackLevel);
  Store8(record + kCrossfaderRateField, kNormalPlaybackRate);
  Store32(record + kPlayerLevelPointerField, record + kCrossfaderLevelField);
  Store32(record + kPlayerRatePointerField, record + kCrossfaderRateField);
  Store32(record + kPlayerOutTakeoverPointerField, record + kCrossfaderOutTakeoverField);
  Store32(record + kPlayerInTakeoverPointerField, record + kCrossfaderInTakeoverField);
  Store8(record + kPlayerNumberField, static_cast<u8>(x));
  Store16(record + kPlayerLastCueField, 0xFFFF);
  // Taking up the faders, the timeline and the key LEDs of the empty player come with the
  // cue-list player.
  // SEAM: least body until the cue-list player is built.
}

// Shapes are started again by their playbacks, and no cue is a capture any more.
void ReleaseCrossfaderSides(u32 x) {
  const u32 record = CrossfaderOffset(x);
  Store8(record + kPlayerOutShapeRowField, kNoShapeRow);
  Store8(record + kPlayerInShapeRowField, kNoShapeRow);
  for (const u32 field : {kPlayerOutCueField, kPlayerInCueField}) {
    Store16(record + field, static_cast<u16>(Load16(record + field) & ~kPlayerCueMark));
  }
  // Assigning the contents areas and loading both sides again come with the cue-list
  // player; so does resuming the fades of a continued show.
  // SEAM: least body until the cue-list player is built.
}

}  // namespace

void InitCrossfaders(int mode) {
  if (mode == 0) {
    Store16(kGoBackTimeOffset, 0);
    Store8(kInitQlistXOffset, 0);
    Store8(kInitQlistMOffset, 1);
  }
  if (mode == 0 || mode == 1) {
    for (u32 x = 0; x < kCrossfaderCount; ++x) ClearCrossfaderRecord(x);
    Store8(kSxDisabledOffset, 0);
    SetKeyLed(kCrossfadersOffLed, kLedOff);
  }
  for (u32 x = 0; x < kCrossfaderCount; ++x) ReleaseCrossfaderSides(x);
}

void ResetCrossfaderState() {
  g_CrossfaderCount = 1;
  CrossfaderWheelMode = 0;
  SxLevel = 0;
  SxTakeover[0] = SxTakeover[1] = 0;
}

u8 CrossfadersTick(u8) { return 0; }  // SEAM: least body until the crossfader playback is built.
// SEAM: least body until the crossfader playback is built.
void MoveCrossfaderFader(u8, u8, u8) {}
// SEAM: least body until the crossfader playback is built.
void CrossfaderGoLearn(u8, u8, u8) {}

void MoveSxFader(u8 value) {
  if (Load8(kSxDisabledOffset) != 0) {
    SxLevel = kFullPlaybackLevel;
  } else if (TakeoverPickedUp(TrackTakeover(SxTakeover, value, &SxLevel))) {
    StartBeeps(1);
  }
  PostEvent(InputQueue, kRebuildMixEvent, 0);
  PostEventSet(UpdateQueue, kCrossfaderUpdateEvent, 0);
}

void RestoreCrossfaderRates() {}  // SEAM: least body until the crossfader playback is built.
void SwitchCrossfadersOn() {}     // SEAM: least body until the crossfader playback is built.
void ZeroAllCrossfaders() {}      // SEAM: least body until the crossfader playback is built.
// SEAM: least body until the crossfader playback is built.
void ResetCrossfaderFaders(u8, i16) {}
// SEAM: least body until the crossfader playback is built.
void TakeUpCrossfaderFaders(u8, u8, u8) {}

// Entry point that palette changes call (core/palettes.h).
void RefreshCrossfadersForPalette(u16, bool) {}  // SEAM: least body until the crossfaders' palette refresh is built.

void ClearCrossfadersOfCues(u16, u16) {}  // SEAM: least body until the crossfaders' cue-list players are built.
void RefreshCrossfadersForCue(u16, bool) {}  // SEAM: least body until the crossfaders' cue-list players are built.

void MixCrossfader(u32, u8, u8) {}  // SEAM: least body until the crossfaders in the mix are built.

}  // namespace zn
