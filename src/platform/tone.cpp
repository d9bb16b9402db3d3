/*
 * Passes tone calls on to the installed output, if there is one, and implements an output that
 * logs its calls with their times.
 */
#include "platform/tone.h"

#include "platform/clock.h"

namespace zn {

ToneState g_Tone;

// Only forgets the output; StopTone is not called on it.
void ResetTone() { g_Tone = ToneState{}; }

void SetToneOutput(ToneOutput* output) { g_Tone.output = output; }

void StartTone(u32 hz) {
  if (g_Tone.output != nullptr) g_Tone.output->StartTone(hz);
}

void StopTone() {
  if (g_Tone.output != nullptr) g_Tone.output->StopTone();
}

void RecordingTone::StartTone(u32 hz) { calls.push_back({true, hz, MicrosecondTimer()}); }

void RecordingTone::StopTone() { calls.push_back({false, 0, MicrosecondTimer()}); }

}  // namespace zn
