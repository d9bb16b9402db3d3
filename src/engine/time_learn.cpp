/*
 * Turns hand-played crossfades into stored cue times by counting ticks between GOs and fader
 * moves. Learning starts on the loaded crossfader played first and stays with it; TimeLearnState
 * switches between 48 + x and 50 + x as GO and faders alternate. LearnCueTimeOnGo judges the
 * player state before playback, while CrossfaderGoLearn makes the move itself and compares
 * snapshots from either side of it. Both write waits, but fade and delay times come only from
 * fader moves.
 */
#include "engine/time_learn.h"

#include <algorithm>

#include "core/cues.h"
#include "core/events.h"
#include "core/heap.h"
#include "core/key_leds.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "ui/beeper.h"

namespace zn {

u8 TimeLearnActive = 0;
u8 TimeLearnState = kTimeLearnNone;
u16 TimeLearnCounter = 0;
u8 TimeLearnSavedHold = 0;

void ResetTimeLearn() {
  TimeLearnActive = 0;
  TimeLearnState = kTimeLearnNone;
  TimeLearnCounter = 0;
  TimeLearnSavedHold = 0;
}

bool TimeLearnOnCrossfader(u8 x) { return TimeLearnState == 48 + x || TimeLearnState == 50 + x; }

namespace {

bool LearningCrossfader() { return TimeLearnState >= 48 && TimeLearnState <= 51; }

// The learned crossfader plays on with the hold it had before.
void GiveBackHold() {
  // The remainder names the crossfader in either mode: 49 and 51 both give 1.
  if (LearningCrossfader()) SetCrossfaderHold(static_cast<u8>((TimeLearnState - 48) % 2), TimeLearnSavedHold);
}

void EndTimeLearn() {
  TimeLearnActive = 0;
  SetKeyLed(kTimeLearnLed, kLedOff);
  // Reads TimeLearnState to find the crossfader, so it must come before the reset below.
  GiveBackHold();
  PostEventSet(RedrawQueue, kRedrawEvent, 0xFF);
  TimeLearnState = kTimeLearnNone;
}

}  // namespace

void CancelTimeLearn() {
  StartBeeps(3);
  EndTimeLearn();
}

namespace {

// A stored time of 0 stands for the default kept at defaultOffset.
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
  // The wait counts from the end of the slower side: a counter of 241 measures 120; with out 30 +
  // 10 and in 50 + 0, fadeEnd is 50 and the wait 70. A GO before the fades' end stores 0.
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
    // A fade already under way has no known start to measure from.
    if (state != kPlayerLoaded) return CancelTimeLearn();
    TimeLearnCounter = 0;
    // Saved before the hold is forced to 1 below, or the old value would be lost.
    TimeLearnSavedHold = Load8(r + kPlayerHoldField);
    TimeLearnState = static_cast<u8>(48 + x);
    SetCrossfaderHold(x, 1);
    ResetCrossfaderRate(x);
    return;
  }
  if (!TimeLearnOnCrossfader(x)) return;
  if (state == kPlayerLoaded) {
    TimeLearnState = static_cast<u8>(48 + x);
    WriteLearnedWait(static_cast<u16>(GetCrossfaderCue(x, kOutSide) & ~kPlayerCueMark));
  }
  // Keeps the odd tick that halving dropped: after 241 the next count starts at 1. A GO while not
  // loaded also restarts the count, but writes no wait.
  TimeLearnCounter &= 1;
}

void ToggleTimeLearn() {
  if (TimeLearnActive != 0) return EndTimeLearn();
  TimeLearnActive = 1;
  SetKeyLed(kTimeLearnLed, kLedOn);
  PostEventSet(RedrawQueue, kRedrawEvent, 0xFF);
  TimeLearnState = kTimeLearnNone;
}

namespace {

struct FaderLook {
  u16 in = 0;
  u8 state = 0;
  u8 out = 0;     // the out side's level, 255 before its fade
  u8 inBase = 0;  // the in side's base progress
};

FaderLook LookOf(u32 r) {
  return {Load16(r + kPlayerInCueField), Load8(r + kPlayerStateField), PlayerOutLevel(r), PlayerInBaseProgress(r)};
}

u16 Measured() { return static_cast<u16>(TimeLearnCounter / 2); }

void WriteCueWord(u16 number, u32 field, u16 value) {
  const u32 cue = FindCue(number);
  if (cue == 0) return;
  Store16(cue + field, value);
  MarkShowModified();
  PostEventSet(UpdateQueue, kCueUpdateEvent, 0);
}

u16 LessOrZero(u16 a, u16 b) { return a > b ? static_cast<u16>(a - b) : 0; }

// The fader edges this move crossed become the receiving cue's delays and times.
void LearnFaderEdges(u16 number, const FaderLook& before, const FaderLook& after) {
  const u32 cue = FindCue(number);
  if (cue == 0) return;
  if (before.out == 255 && after.out < 255) WriteCueWord(number, kCueOutDelayField, Measured());
  if (before.inBase == 0 && after.inBase > 0) WriteCueWord(number, kCueInDelayField, Measured());
  if (before.out > 0 && after.out == 0)
    WriteCueWord(number, kCueOutTimeField, LessOrZero(Measured(), Load16(FindCue(number) + kCueOutDelayField)));
  if (before.inBase < 255 && after.inBase == 255)
    WriteCueWord(number, kCueInTimeField, LessOrZero(Measured(), Load16(FindCue(number) + kCueInDelayField)));
}

}  // namespace

void CrossfaderGoLearn(u8 x, u8 fader, u8 value) {
  const u32 r = CrossfaderOffset(x);
  const FaderLook before = LookOf(r);
  MoveCrossfaderFader(x, fader, value);
  FaderLook after = LookOf(r);
  const bool completed = after.in != before.in;
  // The player has moved on to another cue, so its levels no longer describe the finished fade;
  // the end values are filled in to make the closing edges count.
  if (completed) {
    after.out = 0;
    after.inBase = 255;
  }
  const bool started = before.state == kPlayerLoaded && after.state == kPlayerManual;
  bool first = false;
  if (TimeLearnState >= 52) {
    if (started) {
      TimeLearnState = static_cast<u8>(50 + x);
      TimeLearnCounter = 0;
      TimeLearnSavedHold = Load8(r + kPlayerHoldField);
      SetCrossfaderHold(x, 1);
      ResetCrossfaderRate(x);
      first = true;
    } else if (after.state != kPlayerLoaded) {
      return CancelTimeLearn();
    }
  } else if (TimeLearnState == 48 + x) {
    if (started) TimeLearnState = static_cast<u8>(50 + x);
  } else if (TimeLearnState == 50 + x) {
    // The fader went back to its start without completing the fade, so there is nothing to
    // measure.
    if (before.state == kPlayerManual && after.state == kPlayerLoaded && !completed) return CancelTimeLearn();
  }
  if (TimeLearnState != 50 + x) return;
  if (started && !first) {
    // Comes before the edges are learned, so that delays crossed in this same move count from the
    // new start.
    WriteLearnedWait(static_cast<u16>(GetCrossfaderCue(x, kOutSide) & ~kPlayerCueMark));
    TimeLearnCounter &= 1;
  }
  // On completion the receiving cue has already passed to the out side.
  const u16 receiving = completed ? GetCrossfaderCue(x, kOutSide) : before.in;
  LearnFaderEdges(static_cast<u16>(receiving & ~kPlayerCueMark), before, after);
}

}  // namespace zn
