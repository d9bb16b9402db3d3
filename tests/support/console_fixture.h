// The console test fixture: a console state reset to empty in a fresh temporary data
// root, with a virtual clock and a recording tone, run synchronously on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/events.h"
#include "platform/clock.h"
#include "platform/tone.h"
#include "support/test_files.h"
#include "ui/console_calls.h"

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
  // Puts every global back to program-start state (a new process) through the program's own
  // reset, then wires what the start-up would before its first event: a test that never
  // starts the console still has an empty heap, a tick mark and the queue-full message.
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
  // Console keys by number (or by their name on the key caps, e.g. "ENTER", "CUE"): each
  // posts the key event as the panel does and runs until idle. Tap presses and releases.
  void PressKey(u8 key, u16 marks = 0);
  void ReleaseKey(u8 key, u16 marks = 0);
  void TapKey(u8 key, u16 marks = 0);
  void PressKey(const char* name);
  void ReleaseKey(const char* name);
  void TapKey(const char* name);
  // Keys in a row, separated by blanks, as the operator presses them: key cap names
  // ("MENU", "3", "ENTER", "CUE") and UP, DOWN, LEFT, RIGHT for the arrows.
  void TapKeys(const std::string& keys);
  // PC keys as the window thread posts them (modifiers: 0x08 Shift, 0x10 Caps Lock held,
  // 0x20 Ctrl), each followed by running until idle. PcModifiers posts the modifier change
  // event (a scan code event of value 0 with the new modifier bits).
  void TypePcChar(char c, u8 modifiers = 0);
  void TypePcText(const char* text, u8 modifiers = 0);
  void TypePcControl(u8 c, u8 modifiers = 0);
  void TypePcScan(u8 scanCode, u8 modifiers = 0);
  void PcModifiers(u8 modifiers);
  // The monitor mouse: pointer cell and buttons (bit 0 left), then run until idle.
  void MoveMouse(u8 column, u8 row);
  void MouseButtons(u8 buttons);
  // A text screen row (text screen 1..4, row 0..36) as its 80 characters or its 80
  // attribute bytes; an empty string for a bad screen or row.
  static std::string ScreenRow(u8 textScreen, u32 row);
  static std::string ScreenAttrs(u8 textScreen, u32 row);
  static u8 ScreenAttr(u8 textScreen, u32 row, u32 column);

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
  std::optional<ScopedEnv> configHome_;
  std::vector<Event> dispatched_;
};

// True when every event queue is empty.
bool QueuesIdle();

}  // namespace zn::test
