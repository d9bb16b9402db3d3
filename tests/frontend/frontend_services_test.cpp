/*
 * Checks two services around the console: whether a start resumes the previous show, and how the
 * clock and exit message behave. The startup tests put working files into TEMP, set
 * g_ContinueAnswer as the operator's reply and read PanelStartupAnswer. The clock tests set a
 * known local time, advance the fixture's clock by microseconds and call ClockTick, then look at
 * the packed time and the input queue. Both fixtures reset the services after the base setup, so
 * no state carries over between tests.
 */
#include "frontend/frontend_services.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/events.h"
#include "core/show_memory.h"
#include "platform/clock.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class PanelStartupTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetFrontendServices();
    // An output file stream does not create missing directories, so without this the working files
    // would silently not be written.
    std::filesystem::create_directories(DataPath("TEMP"));
  }
  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of the statement, so the complete file is on disk
    // before the next call reads it.
    std::ofstream(DataPath("TEMP/" + name), std::ios::binary) << bytes;
  }
  // A snapshot of `size` bytes that begins with `header`.
  void WriteSnapshot(const std::string& header, std::size_t size) const {
    std::string bytes(size, '\0');
    // Overwrites the start without changing the length; both limits keep a header longer than the
    // file from making it grow.
    bytes.replace(0, std::min(header.size(), size), header.substr(0, size));
    Write("wQteKorvoZel.mem", bytes);
  }
  void WriteAllWorkingFiles() const {
    // The explicit length keeps the two zero bytes, which a plain C string would lose.
    WriteSnapshot(std::string("3.34\0\0", 6), kSnapshot);
    Write("wQteKorvoZel.fix", "fix");
    Write("wQteKorvoZel.dev", "dev");
  }

  // A six-byte header followed by 4 MiB, 4,194,310 bytes in all; the size must match exactly.
  static constexpr std::size_t kSnapshot = 6 + 4'194'304;
};

TEST_F(PanelStartupTest, TheShowContinuesOnlyWithSoundWorkingFilesAndTheOperatorsYes) {
  // The operator's yes is set first, so the fresh start can only come from the absent files.
  g_ContinueAnswer = true;
  EXPECT_EQ(PanelStartupAnswer(), kPanelAnswerFresh) << "no working files at all";

  WriteAllWorkingFiles();
  EXPECT_EQ(PanelStartupAnswer(), kPanelAnswerContinue);
  g_ContinueAnswer = false;
  EXPECT_EQ(PanelStartupAnswer(), kPanelAnswerFresh) << "the operator said no";
}

TEST_F(PanelStartupTest, AMissingWorkingFileOrAnUnusableSnapshotMeansAFreshStart) {
  g_ContinueAnswer = true;
  const std::string version(std::string("3.34\0\0", 6));
  auto remove = [this](const char* name) { std::filesystem::remove(DataPath(name)); };
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"no snapshot", [&] { remove("TEMP/wQteKorvoZel.mem"); }},
      {"no fixture file", [&] { remove("TEMP/wQteKorvoZel.fix"); }},
      {"no device file", [&] { remove("TEMP/wQteKorvoZel.dev"); }},
      {"version 3.33", [&] { WriteSnapshot(std::string("3.33\0\0", 6), kSnapshot); }},
      {"header without its zero bytes", [&] { WriteSnapshot("3.34xx", kSnapshot); }},
      {"truncated by one byte", [&] { WriteSnapshot(version, kSnapshot - 1); }},
      {"one byte too long", [&] { WriteSnapshot(version, kSnapshot + 1); }},
      {"only the header", [&] { WriteSnapshot(version, 6); }},
  };
  for (const Case& c : cases) {
    // Restores a complete set before each case, so exactly one thing is wrong at a time.
    WriteAllWorkingFiles();
    c.spoil();
    EXPECT_EQ(PanelStartupAnswer(), kPanelAnswerFresh) << c.what;
  }
}

class FrontendClockTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetFrontendServices();
    ASSERT_TRUE(SetLocalTime(LocalTime{2024, 5, 10, 12, 34, 56, 500, 0}));
  }
  static int PendingTimeCodeEvents() {
    int count = 0;
    Event e;
    while (TakeEvent(InputQueue, e)) count += e.code == kTimeCodeEvent;
    return count;
  }
};

// Hours, minutes, seconds and frame take one byte each, from the top down. The frame is
// milliseconds * 30 / 1000 rounded down: 500 gives 15 and 999 gives 29.
TEST_F(FrontendClockTest, ClockTickPacksTheTimeOfDayInFramesOfAThirtiethSecond) {
  ClockTick(1);
  EXPECT_EQ(GetClockTime(), (12u << 24) | (34u << 16) | (56u << 8) | 15u);

  clock_.Advance(500'000);  // 12:34:57.000
  ClockTick(1);
  EXPECT_EQ(GetClockTime(), (12u << 24) | (34u << 16) | (57u << 8) | 0u);
  clock_.Advance(999'000);  // .999 is frame 29
  ClockTick(1);
  EXPECT_EQ(GetClockTime() & 0xff, 29u);
}

TEST_F(FrontendClockTest, OnlyTheClockTimeCodeSourceHearsOfAChangedTime) {
  ClockTick(1);
  EXPECT_EQ(PendingTimeCodeEvents(), 0) << "source SMPTE";

  // Switches the source after the first tick has stored frame 15, so the next tick compares
  // against a known time.
  Store8(kTimeCodeStateOffset + 1, 2);  // CLOCK
  clock_.Advance(10'000);               // .510: still frame 15
  ClockTick(1);
  EXPECT_EQ(PendingTimeCodeEvents(), 0) << "the packed time did not change";

  clock_.Advance(24'000);  // .534: frame 16
  ClockTick(1);
  clock_.Advance(34'000);  // frame 17, while the first event still waits
  ClockTick(1);
  // Frames 16 and 17 both changed the time, but an event still waiting in the queue is not posted
  // a second time.
  EXPECT_EQ(PendingTimeCodeEvents(), 1);
}

TEST_F(FrontendClockTest, AnExitMessageGoesToStandardErrorAndSetsTheExitFlag) {
  const u64 before = clock_.MicrosecondTimer();
  testing::internal::CaptureStderr();
  ShowExitMessage("Error: DEVICE open\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: DEVICE open\n");
  EXPECT_TRUE(g_ExitRequested.load());
  // The pause after the flag is real time: a console thread that has finished never
  // touches the (test) clock again, so it may outlive it.
  EXPECT_EQ(clock_.MicrosecondTimer(), before);

  // Cleared so that the second call has to set the flag itself, even with nothing to print.
  g_ExitRequested = false;
  testing::internal::CaptureStderr();
  ShowExitMessage("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(g_ExitRequested.load());
}

}  // namespace
}  // namespace zn
