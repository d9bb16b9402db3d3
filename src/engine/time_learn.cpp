#include "engine/time_learn.h"

#include <algorithm>

#include "core/cues.h"
#include "core/events.h"
#include "core/heap.h"
#include "core/key_leds.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"

namespace zn {

u8 TimeLearnActive = 0;
u8 TimeLearnState = kTimeLearnNone;
u16 TimeLearnCounter = 0;
u8 TimeLearnSavedHold = 0;

void ResetTimeLearn() {
  TimeLearnActive = 0;
  TimeLearnState = kTimeLearnNone;
  TimeLearnCounter = 0;
}

void CancelTimeLearn() {
  TimeLearnActive = 0;
  TimeLearnState = kTimeLearnNone;
  TimeLearnCounter = 0;
}

namespace {

u16 OrDefault(u16 value, u32 defaultOffset) { return value != 0 ? value : Load16(defaultOffset); }

// The measured time less the cue's own fades is its wait; a learned change of a stored cue
// marks the show modified and is posted as every cue change is.
void WriteLearnedWait(u16 number) {
  const u32 cue = FindCue(number);
  if (cue == 0) return;
  const u16 measured = static_cast<u16>(TimeLearnCounter / 2);
  const u16 out = static_cast<u16>(OrDefault(Load16(cue + kCueOutTimeField), kDefaultOutTimeOffset) +
                                   Load16(cue + kCueOutDelayField));
  const u16 in = static_cast<u16>(OrDefault(Load16(cue + kCueInTimeField), kDefaultInTimeOffset) +
                                  Load16(cue + kCueInDelayField));
  const u16 fadeEnd = std::max(out, in);
  Store16(cue + kCueWaitField, measured > fadeEnd ? static_cast<u16>(measured - fadeEnd) : 0);
  MarkShowModified();
  PostEventSet(UpdateQueue, kCueUpdateEvent, 0);
}

}  // namespace

void LearnCueTimeOnGo(u8 x) {
  const u32 r = CrossfaderOffset(x);
  const u8 state = Load8(r + kPlayerStateField);
  if (state == kPlayerEmpty) return;
  if (TimeLearnState >= 52) {
    if (state != kPlayerLoaded) return CancelTimeLearn();
    TimeLearnCounter = 0;
    TimeLearnSavedHold = Load8(r + kPlayerHoldField);
    TimeLearnState = static_cast<u8>(48 + x);
    SetCrossfaderHold(x, 1);
    ResetCrossfaderRate(x);
    return;
  }
  if (TimeLearnState != 48 + x && TimeLearnState != 50 + x) return;
  if (state == kPlayerLoaded) {
    TimeLearnState = static_cast<u8>(48 + x);
    WriteLearnedWait(static_cast<u16>(GetCrossfaderCue(x, kOutSide) & ~kPlayerCueMark));
  }
  TimeLearnCounter &= 1;
}

void ToggleTimeLearn() {
  if (TimeLearnActive != 0) {
    TimeLearnActive = 0;
    SetKeyLed(kTimeLearnLed, kLedOff);
    if (TimeLearnState >= 48 && TimeLearnState <= 51)
      SetCrossfaderHold(static_cast<u8>((TimeLearnState - 48) % 2), TimeLearnSavedHold);
  } else {
    TimeLearnActive = 1;
    SetKeyLed(kTimeLearnLed, kLedOn);
  }
  PostEventSet(RedrawQueue, kRedrawEvent, 0xFF);
  TimeLearnState = kTimeLearnNone;
}

}  // namespace zn
