#include "ui/modal.h"

#include <algorithm>

#include "core/heap.h"
#include "core/keys.h"
#include "core/show_memory.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using test::ConsoleFixture;

constexpr u16 kEnter = kKeyEventBase + kKeyEnter;
constexpr u16 kExit = kKeyEventBase + kKeyExit;
constexpr u16 kOtherKey = kKeyEventBase + kKeyBank5;  // neither ENTER nor EXIT

class ModalTest : public ConsoleFixture {
 protected:
  void Press(u16 key) { PostInput(key, 1); }
  void Release(u16 key) { PostInput(key, 0); }
  // Leaves a hole in the heap, so a dispatched memory event shows as one hole closed.
  void MakeHole() {
    const BlockHandle a = HeapAlloc(kHeapControlOffset, 64);
    HeapAlloc(kHeapControlOffset, 64);
    HeapFree(kHeapControlOffset, a);
    ASSERT_EQ(HeapHoleCount(kHeapControlOffset), 1u);
  }
};

TEST_F(ModalTest, WaitEnterIgnoresOtherKeysAndReturnsOnThePress) {
  Press(kOtherKey);  // keys are the wait's own: not dispatched
  Release(kOtherKey);
  Release(kEnter);  // a release does not answer
  PostInput(kMouseColumnEvent, 12);
  Press(kEnter);
  PostInput(kMouseColumnEvent, 30);  // after the answer: left for the main loop
  WaitEnter();
  EXPECT_EQ(ModalDepth, 0);
  EXPECT_EQ(g_Mouse.column, 12);
  EXPECT_EQ(PendingEvents(InputQueue), 1u);
}

// Presses ENTER when the beep it sounds ends, so the answer arrives only after the wait
// has idled through several ticks.
struct EnterWhenSilent : ToneOutput {
  void StartTone(u32) override {}
  void StopTone() override { PostEvent(InputQueue, kEnter, 1); }
};

TEST_F(ModalTest, WaitKeepsTakingTicksAndOtherEventsButDropsTheFullRedraw) {
  EnterWhenSilent tone;
  SetToneOutput(&tone);
  MakeHole();
  PostEventOr(RedrawQueue, kRedrawEvent, 0x80);
  StartBeeps(1);  // ends after two ticks, on the wait's own idle passes
  PostEventOr(RedrawQueue, kRedrawEvent, 0x80);

  const u64 before = MicrosecondTimer();
  WaitEnter();
  EXPECT_EQ(MicrosecondTimer() - before, 100'000u);
  EXPECT_EQ(HeapHoleCount(kHeapControlOffset), 0u);  // the memory event was dispatched
  EXPECT_EQ(PendingEvents(InputQueue), 0u);          // the ticks were taken
  EXPECT_EQ(PendingEvents(MemoryQueue), 0u);
  SetToneOutput(&tone_);
}

TEST_F(ModalTest, WaitKeyPressAnswersOnAnyPressAndTellsEnter) {
  Release(kOtherKey);
  Press(kOtherKey);
  EXPECT_FALSE(WaitKeyPress());
  PostInput(kMacroReplayMark | kEnter, 1);  // a replayed ENTER answers too
  EXPECT_TRUE(WaitKeyPress());
}

TEST_F(ModalTest, WaitExitKeyIgnoresOtherKeys) {
  Press(kEnter);
  Press(kOtherKey);
  PostInput(kRemoteInputMark | kExit, 1);
  WaitExitKey();
  EXPECT_TRUE(test::QueuesIdle());
}

TEST_F(ModalTest, PumpEventsStopsOnEnterOrWhenTheQueuesAreEmpty) {
  const u64 before = MicrosecondTimer();
  EXPECT_FALSE(PumpEvents());
  EXPECT_EQ(MicrosecondTimer() - before, 10'000u);  // one idle sleep

  PostInput(kMouseColumnEvent, 5);
  Press(kEnter);
  PostInput(kMouseColumnEvent, 9);
  EXPECT_TRUE(PumpEvents());
  EXPECT_EQ(g_Mouse.column, 5);
  EXPECT_FALSE(PumpEvents());
  EXPECT_EQ(g_Mouse.column, 9);
}

// A wait started by a handler that runs inside another wait.
int g_DeepestHook = 0;
void NestedWait() {
  g_DeepestHook = std::max<int>(g_DeepestHook, ModalDepth);
  if (ModalDepth == 1) WaitEnter();
}

TEST_F(ModalTest, WaitsNest) {
  g_ScreenHooks.MouseHook = NestedWait;
  g_DeepestHook = 0;
  PostInput(kMouseButtonEvent, 1);  // starts the inner wait
  PostInput(kMouseButtonEvent, 0);  // reaches the hook inside the inner wait
  Press(kEnter);                    // answers the inner wait
  PostInput(kMouseColumnEvent, 7);  // dispatched by the outer wait
  Press(kEnter);                    // answers the outer wait
  WaitEnter();
  EXPECT_EQ(g_DeepestHook, 2);
  EXPECT_EQ(ModalDepth, 0);
  EXPECT_EQ(g_Mouse.column, 7);
  EXPECT_TRUE(test::QueuesIdle());
}

}  // namespace
}  // namespace zn
