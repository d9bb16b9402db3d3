/*
 * Plays one sound at a time, a run of error beeps or a click, as a countdown kept in g_Beeper.
 * Starting either overwrites the whole record, so a new sound replaces the one running. BeeperTick
 * acts when the timer reaches zero and picks the next phase from feedbackMark and toneOn.
 */
#include "ui/beeper.h"

#include "core/events.h"
#include "core/settings.h"
#include "platform/tone.h"
#include "ui/redraw.h"

namespace zn {

BeeperState g_Beeper;

namespace {

constexpr u8 kMessageLineBits = kRedrawMessageLine | kRedrawCommandBand;
constexpr u8 kFeedbackMarkBit = kRedrawMarks;

void RedrawMessageLine() { PostEventOr(RedrawQueue, kRedrawEvent, kMessageLineBits); }

void RedrawFeedbackMark() {
  PostEventOr(RedrawQueue, kRedrawEvent, kFeedbackMarkBit);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

}  // namespace

void ResetBeeper() { g_Beeper = BeeperState{}; }

void StartBeeps(u8 count) {
  if (count != 0) {
    g_Beeper = BeeperState{2, 0, 1, count};
    StartTone(BeepFrequency());
  } else {
    g_Beeper = BeeperState{};
    StopTone();
  }
  RedrawMessageLine();
}

void StopBeeps() {
  if (g_Beeper.timer == 0) return;
  g_Beeper = BeeperState{};
  StopTone();
  RedrawMessageLine();
}

void StartFeedbackMark(u8 kind) {
  if (kind != 1 && kind != 2) return;
  g_Beeper = BeeperState{1, kind, 0, 0};
  StartTone(kClickFrequency[kind]);
}

bool IsBeepToneOn() { return g_Beeper.toneOn != 0; }

u8 GetFeedbackMark() { return g_Beeper.feedbackMark & 0x7f; }

void BeeperTick() {
  BeeperState& b = g_Beeper;
  if (b.timer == 0) return;
  if (--b.timer != 0) return;

  if (b.feedbackMark & 0x80) {  // mark 2 has been shown long enough
    b.feedbackMark = 0;
    RedrawFeedbackMark();
  } else if (b.feedbackMark == 2) {  // the click lasts one tick, the mark 20 more
    b.timer = 20;
    b.feedbackMark |= 0x80;
    RedrawFeedbackMark();
    StopTone();
  } else if (b.feedbackMark == 1) {
    StopTone();
  } else if (b.toneOn) {
    // With beepsLeft at 2, the first on-phase ends with 1 left and an off-phase is timed; the
    // second ends with 0, so the timer stays 0 and the beeper is idle.
    if (--b.beepsLeft != 0) b.timer = 2;
    b.toneOn = 0;
    StopTone();
    RedrawMessageLine();
  } else {
    b.timer = 2;
    b.toneOn = 1;
    StartTone(BeepFrequency());
    RedrawMessageLine();
  }
}

}  // namespace zn
