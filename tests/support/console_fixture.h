// The console test fixture: a console state reset to empty in a fresh temporary data
// root, with a virtual clock and a recording tone, run synchronously on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/arena.h"
#include "core/events.h"
#include "platform/clock.h"
#include "platform/tone.h"

namespace zn::test {

class ConsoleFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the console's start-up exactly as the program does; the scripted panel side
  // answers "Continue last show?" with `continueShow` when the working files allow it.
  void StartConsole(bool continueShow = false);
  // Exits as setup item 99 does, without parking the thread: the working files are saved
  // and the network stopped. Returns the text the exit message would show.
  std::string ExitConsole(const char* message = "");
  // Puts every global back to program-start state (a new process): the arena is zero.
  static void ResetProcessState();

  // Posting, as the producers do.
  void PostInput(u16 code, u8 value) { PostEvent(InputQueue, code, value); }

  // One pass of the main loop: GetEvent and, when it took one, DispatchEvent.
  bool Step();
  // Runs passes until every queue is empty; returns the number of events dispatched.
  // Stops with a test failure after `limit` events (an event storm is a fault).
  int RunUntilIdle(int limit = 100'000);
  // Advances the virtual clock by whole 50 ms ticks, then runs until idle.
  void AdvanceTicks(unsigned ticks);
  // Events dispatched since the last ClearDispatched, in order.
  const std::vector<Event>& Dispatched() const { return dispatched_; }
  void ClearDispatched() { dispatched_.clear(); }

  // Show memory reads through the accessors.
  static u8 Mem8(u32 offset) { return Load8(offset); }
  static u16 Mem16(u32 offset) { return Load16(offset); }
  static u32 Mem32(u32 offset) { return Load32(offset); }

  // The temporary data root (ZN_HOME of this test) and a path inside it.
  const std::string& DataRoot() const { return dataRoot_; }
  std::string DataPath(const std::string& relative) const { return dataRoot_ + "/" + relative; }

  VirtualClock clock_;
  RecordingTone tone_;

 private:
  std::string dataRoot_;
  std::vector<Event> dispatched_;
};

// True when every event queue is empty.
bool QueuesIdle();

}  // namespace zn::test
