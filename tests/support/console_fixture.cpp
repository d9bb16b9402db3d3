#include "support/console_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "core/dispatcher.h"
#include "core/heap.h"
#include "core/messages.h"
#include "core/show_memory.h"
#include "platform/paths.h"

namespace zn::test {

bool QueuesIdle() {
  return PendingEvents(InputQueue) == 0 && PendingEvents(UpdateQueue) == 0 &&
         PendingEvents(RedrawQueue) == 0 && PendingEvents(MemoryQueue) == 0;
}

void ConsoleFixture::SetUp() {
  char templ[] = "/tmp/zn-test-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  dataRoot_ = templ;
  SetDataRoot(dataRoot_);
  ResetClock();
  SetClockSource(&clock_);
  SetToneOutput(&tone_);

  ClearArena();
  ResetMessages();
  SetEventOverflowHandler(OnEventQueueFull, true);
  ASSERT_TRUE(AttachHeap(kHeapControlOffset, OnHeapFull, true, kHeapAreaOffset, kHeapAreaEnd));
  SetTickMark();
}

void ConsoleFixture::TearDown() {
  SetToneOutput(nullptr);
  SetClockSource(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dataRoot_, ec);
}

bool ConsoleFixture::Step() {
  Event event;
  if (!GetEvent(event)) return false;
  dispatched_.push_back(event);
  DispatchEvent(event);
  return true;
}

int ConsoleFixture::RunUntilIdle(int limit) {
  int count = 0;
  while (!QueuesIdle()) {
    if (Step()) ++count;
    if (count > limit) {
      ADD_FAILURE() << "queues never went idle";
      break;
    }
  }
  return count;
}

void ConsoleFixture::AdvanceTicks(unsigned ticks) {
  clock_.Advance(u64{ticks} * 50'000);
  Step();
  RunUntilIdle();
}

}  // namespace zn::test
