/*
 * Exercises the event queues through posting, merging, overflow, index wrap, clearing and use from
 * two threads. The queue tests post to shared global queues; most then drain them and compare the
 * events in the order they come out, oldest first. Draining empties a queue, so a test can refill
 * it and carry on. The last test uses no queue and checks only how a code's class and index are
 * read when mark bits are set.
 */
#include <thread>

#include "core/message_numbers.h"
#include "support/console_fixture.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::ConsoleFixture;

class EventsTest : public ConsoleFixture {
 protected:
  static std::vector<Event> Drain(EventQueue& queue) {
    std::vector<Event> out;
    Event e;
    while (TakeEvent(queue, e)) out.push_back(e);
    return out;
  }
};

TEST_F(EventsTest, PostingFormsMergeIntoTheOldestPendingEventOfTheSameCode) {
  struct Case {
    void (*post)(EventQueue&, u16, u8);
    u8 first, second, merged;
  };
  // Both posts land in one event: Set keeps the later value, Add wraps at 256 (200 + 100 = 300,
  // 300 - 256 = 44), and Or joins the bits (0x03 | 0x80 = 0x83).
  const Case cases[] = {
      {PostEventSet, 7, 9, 9},
      {PostEventAdd, 200, 100, 44},  // byte arithmetic
      {PostEventOr, 0x03, 0x80, 0x83},
  };
  for (const Case& c : cases) {
    // An older event with another code makes the merge search past the head of the queue, and must
    // come out untouched.
    PostEvent(UpdateQueue, 0x0c02, 1);
    c.post(UpdateQueue, 0x0c05, c.first);
    c.post(UpdateQueue, 0x0c05, c.second);
    const auto events = Drain(UpdateQueue);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, 0x0c02);
    EXPECT_EQ(events[1].code, 0x0c05);
    EXPECT_EQ(events[1].value, c.merged);
  }
}

TEST_F(EventsTest, SetOnACodePendingTwiceChangesOnlyTheOlder) {
  PostEvent(UpdateQueue, 0x0c03, 1);
  PostEvent(UpdateQueue, 0x0c03, 2);
  PostEventSet(UpdateQueue, 0x0c03, 5);
  const auto events = Drain(UpdateQueue);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].value, 5);
  EXPECT_EQ(events[1].value, 2);
}

TEST_F(EventsTest, PlainPostAlwaysAppends) {
  PostEvent(InputQueue, 0x0105, 1);
  PostEvent(InputQueue, 0x0105, 0);
  const auto events = Drain(InputQueue);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].value, 1);
  EXPECT_EQ(events[1].value, 0);
}

TEST_F(EventsTest, FullQueueDropsTheEventAndShowsMessage100Once) {
  for (int i = 0; i < 255; ++i) PostEvent(UpdateQueue, 0x0c00, static_cast<u8>(i));
  EXPECT_EQ(PendingEvents(UpdateQueue), 255u);
  EXPECT_EQ(g_Messages.shownCount, 0u);

  // With 255 events pending, this post is refused; the drain below shows that the new event is
  // lost and not the oldest.
  PostEvent(UpdateQueue, 0x0c01, 77);
  EXPECT_EQ(g_Messages.current, kMsgEventQueueFull);
  EXPECT_EQ(g_Messages.shownCount, 1u);
  const auto events = Drain(UpdateQueue);
  ASSERT_EQ(events.size(), 255u);
  for (int i = 0; i < 255; ++i) EXPECT_EQ(events[i].value, i);

  // A merge into a pending event of a full queue still succeeds.
  for (int i = 0; i < 255; ++i) PostEvent(UpdateQueue, 0x0c00, 0);
  PostEventOr(UpdateQueue, 0x0c00, 4);
  EXPECT_EQ(g_Messages.shownCount, 1u);
}

TEST_F(EventsTest, QueuesWrapAroundTheirByteIndexes) {
  // Three rounds of 200 make 600 posts, enough to carry a byte index past 255 twice, while the
  // drain in each round keeps the queue from filling.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) PostEvent(MemoryQueue, 0x0c0d, static_cast<u8>(i));
    const auto events = Drain(MemoryQueue);
    ASSERT_EQ(events.size(), 200u);
    EXPECT_EQ(events[199].value, 199);
  }
}

TEST_F(EventsTest, ClearingTheOverflowHandlerEmptiesEveryQueue) {
  PostEvent(InputQueue, 0x0101, 1);
  PostEvent(RedrawQueue, 0x0c0e, 1);
  SetEventOverflowHandler(OnEventQueueFull, true);
  EXPECT_TRUE(test::QueuesIdle());
}

TEST_F(EventsTest, InputQueueTakesPostsFromAnotherThread) {
  std::thread window([] {
    for (int i = 0; i < 100; ++i) PostEvent(InputQueue, 0x0901, static_cast<u8>(i));
  });
  // These posts merge into one pending 0x0a00 event, so with the thread's 100 events the queue
  // stays below its limit of 255.
  for (int i = 0; i < 100; ++i) PostEventSet(InputQueue, 0x0a00, static_cast<u8>(i));
  // Joining before the drain ensures that all of the thread's posts are in the queue.
  window.join();
  const auto events = Drain(InputQueue);
  int chars = 0;
  for (const Event& e : events) {
    if (e.code == 0x0901) {
      // Values must rise by one from 0, so a lost, repeated or reordered event fails here.
      EXPECT_EQ(e.value, chars);
      ++chars;
    }
  }
  EXPECT_EQ(chars, 100);
}

TEST(EventClassTest, TheClassAndTheIndexAreReadUnderTheMarks) {
  EXPECT_EQ(EventClass(kRemoteInputMark | 0x0141), kKeyClass);
  EXPECT_EQ(EventClass(kMacroReplayMark | kIgnoredMark | 0x0c0e), kUpdateClass);
  EXPECT_EQ(EventClass(kExternalInputMark | 0x0203), kAnalogClass);
  EXPECT_EQ(EventIndex(kExternalInputMark | 0x0203), 3);
}

}  // namespace
}  // namespace zn
