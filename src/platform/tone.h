// The beeper's tone generator.
//
// The console turns a tone on at a frequency and off again; where the sound comes from is
// the installed ToneOutput's business (an audio square wave in the program, a recorder in
// tests). With no output installed the calls do nothing, so a machine without sound runs
// the console silently.
#pragma once

#include <vector>

#include "platform/bytes.h"

namespace zn {

struct ToneOutput {
  virtual ~ToneOutput() = default;
  virtual void StartTone(u32 hz) = 0;
  virtual void StopTone() = 0;
};

struct ToneState {
  ToneOutput* output = nullptr;
};
extern ToneState g_Tone;

// Silent again.
void ResetTone();

// The caller keeps ownership; nullptr silences the tone.
void SetToneOutput(ToneOutput* output);

void StartTone(u32 hz);
void StopTone();

// Remembers every call with the MicrosecondTimer() time it was made at, so that a test can
// check the rhythm of the beeps on a virtual clock.
struct RecordingTone : ToneOutput {
  struct Call {
    bool start;  // false: StopTone
    u32 hz;      // 0 for StopTone
    u64 time;
    bool operator==(const Call&) const = default;
  };

  void StartTone(u32 hz) override;
  void StopTone() override;

  std::vector<Call> calls;
};

}  // namespace zn
