// The beeper: error beeps and clicks, a small state machine advanced by the tick.
//
// An error sounds as n on-phases of two ticks separated by off-phases of two ticks; the
// message line is drawn in its alternate colour while the tone is on, so the message
// blinks with the beeps. A click sounds for one tick; a click of kind 2 also leaves a mark
// on the status line for 20 more ticks.
#pragma once

#include "core/ui_calls.h"
#include "platform/bytes.h"

namespace zn {

struct BeeperState {
  u8 timer = 0;         // ticks left in the current phase; 0 idle
  u8 feedbackMark = 0;  // 0 none, 1 or 2 the last click kind; bit 7 while mark 2 is shown
  u8 toneOn = 0;        // 1 while an error beep sounds
  u8 beepsLeft = 0;
};
extern BeeperState g_Beeper;

// Frequencies of the two click kinds.
inline constexpr u16 kClickFrequency[3] = {0, 19, 19};

// Silences a running sequence or click.
void StopBeeps();
// A click of kind 1 or 2.
void StartFeedbackMark(u8 kind);
bool IsBeepToneOn();
// The last click kind shown (2 shows '#', anything else '*').
u8 GetFeedbackMark();

// Per-tick poller run by GetEvent once for every tick event, whatever its count.
void BeeperTick();

void ResetBeeper();

}  // namespace zn
