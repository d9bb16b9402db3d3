#include "platform/window_link.h"

#include <atomic>

#include "platform/message_box.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using WindowLinkTest = test::ConsoleFixture;

TEST_F(WindowLinkTest, AnExitMessageGoesToStandardErrorAndSetsTheExitFlag) {
  const u64 before = clock_.MicrosecondTimer();
  testing::internal::CaptureStderr();
  ShowExitMessage("Error: DEVICE open\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: DEVICE open\n");
  EXPECT_TRUE(g_ExitRequested.load());
  EXPECT_NE(g_ExitCode.load(), 0) << "an error ends the program with a failure status";
  // The pause after the flag is real time: a console thread that has finished never
  // touches the (test) clock again, so it may outlive it.
  EXPECT_EQ(clock_.MicrosecondTimer(), before);

  g_ExitRequested = false;
  g_ExitCode = 0;
  testing::internal::CaptureStderr();
  ShowExitMessage("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(g_ExitRequested.load());
  EXPECT_EQ(g_ExitCode.load(), 0) << "a plain exit succeeds";
}

// After SIGTERM nobody may be at the display: the Error box is not asked for (with a host
// attached and nobody answering, asking would wait for good), the text still goes out.
TEST_F(WindowLinkTest, AfterAStopSignalAnExitMessageWaitsForNobody) {
  AttachMessageBoxHost();
  g_StopSignalled = true;
  testing::internal::CaptureStderr();
  ShowExitMessage("Error: FIXTURE write\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: FIXTURE write\n");
  MessageBoxRequest request;
  EXPECT_FALSE(TakeMessageBoxRequest(request));
  EXPECT_TRUE(g_ExitRequested.load());
  EXPECT_NE(g_ExitCode.load(), 0);
  DetachMessageBoxHost();
}

std::atomic<int> g_Wakes{0};
void CountWake() { g_Wakes.fetch_add(1); }

// The window thread sleeps until it is woken: every request of the console wakes it, and
// a burst of requests wakes it once until it has looked.
TEST_F(WindowLinkTest, RequestsWakeTheWindowThreadOncePerLook) {
  g_Wakes = 0;
  SetWindowWake(CountWake);
  RepaintMonitor();
  RepaintMonitor2();
  SetMonitorCursor(3, 4);
  EXPECT_EQ(g_Wakes.load(), 1);
  TakeWindowWake();
  RepaintMonitor4();
  EXPECT_EQ(g_Wakes.load(), 2);
  TakeWindowWake();
  testing::internal::CaptureStderr();
  ShowExitMessage("");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_Wakes.load(), 3) << "the exit wakes it";
  SetWindowWake(nullptr);
}

}  // namespace
}  // namespace zn
