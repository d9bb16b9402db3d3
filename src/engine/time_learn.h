// Time learning: the operator plays a cue list by hand and the console writes the measured
// fade, delay and wait times into the cues.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The mode is on (LED 24 lit).
extern u8 TimeLearnActive;
// What is being learned: 0..47 an effect master through its flash key, 48 + x crossfader
// x through GO, 50 + x crossfader x through its faders; 52 and above nothing yet; 255
// none.
extern u8 TimeLearnState;

inline constexpr u8 kTimeLearnNone = 255;
// Whether crossfader x (0 X, 1 Y) is being learned, through GO or its faders.
bool TimeLearnOnCrossfader(u8 x);

// Program-start state.
void ResetTimeLearn();

// Ticks since the learned playback started; above 40,018 the learning is cancelled.
extern u16 TimeLearnCounter;
// Ends time learning without storing anything.
void CancelTimeLearn();

// The hold flag crossfader x had before learning started on it.
extern u8 TimeLearnSavedHold;
// Called before the GO of crossfader x while time learning is on: the first GO on a loaded
// crossfader starts learning on it; each later one writes the measured wait into the cue
// that was on stage.
void LearnCueTimeOnGo(u8 x);
// The LNtM key: time learning on, or off with the learned crossfader's hold given back.
void ToggleTimeLearn();

}  // namespace zn
