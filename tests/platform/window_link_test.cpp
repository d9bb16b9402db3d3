#include "platform/window_link.h"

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
  // The pause after the flag is real time: a console thread that has finished never
  // touches the (test) clock again, so it may outlive it.
  EXPECT_EQ(clock_.MicrosecondTimer(), before);

  g_ExitRequested = false;
  testing::internal::CaptureStderr();
  ShowExitMessage("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(g_ExitRequested.load());
}

}  // namespace
}  // namespace zn
