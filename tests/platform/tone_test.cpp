/*
 * Checks on a virtual clock that tones reach the installed output with their times, and that
 * without one they are dropped.
 */
#include "platform/tone.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"

namespace zn {
namespace {

TEST(ToneTest, RecorderKeepsTheRhythmAndNoOutputIsSilent) {
  VirtualClock clock(1000);
  SetClockSource(&clock);
  StartTone(440);  // nothing installed: silently ignored
  RecordingTone tone;
  SetToneOutput(&tone);
  StartTone(1000);
  SleepMilliseconds(150);
  StopTone();
  SleepMilliseconds(50);
  StartTone(2000);
  StopTone();
  SetToneOutput(nullptr);
  StartTone(3000);
  StopTone();
  ResetClock();
  ResetTone();
  using Call = RecordingTone::Call;
  // Times are in microseconds: 1000 at the start, 151000 after 150 ms, 201000 after 50 more. The
  // 440 and 3000 tones are absent because the recorder was not installed then.
  const std::vector<Call> want = {
      {true, 1000, 1000}, {false, 0, 151000}, {true, 2000, 201000}, {false, 0, 201000}};
  EXPECT_EQ(tone.calls, want);
}

}  // namespace
}  // namespace zn
