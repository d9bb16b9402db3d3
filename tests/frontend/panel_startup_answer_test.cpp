/*
 * Checks when PanelStartupAnswer lets the last show continue. Each test puts working files into
 * the TEMP folder, sets g_ContinueAnswer as the operator's reply and compares the returned answer.
 * Continuing takes a yes, all three files and a snapshot with the exact header and size. The
 * second test spoils one of these at a time and also follows what is printed and what happens to
 * the snapshot on disk.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console/panel_link.h"
#include "core/events.h"
#include "core/show_memory.h"
#include "platform/clock.h"
#include "platform/window_link.h"
#include "support/console_fixture.h"
#include "support/test_files.h"

namespace zn {
namespace {

class PanelStartupTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetWindowLink();
    std::filesystem::create_directories(DataPath("TEMP"));
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(DataPath("TEMP/" + name), std::ios::binary) << bytes;
  }
  // A snapshot of `size` bytes that begins with `header`.
  void WriteSnapshot(const std::string& header, std::size_t size) const {
    std::string bytes(size, '\0');
    // Cutting the header to size keeps the file at exactly the length asked for, even when that is
    // shorter than the header.
    bytes.replace(0, std::min(header.size(), size), header.substr(0, size));
    Write("wQteKorvoZel.mem", bytes);
  }
  void WriteAllWorkingFiles() const {
    // The explicit length 6 keeps the two zero bytes, which a plain literal would lose at the
    // first zero.
    WriteSnapshot(std::string("3.34\0\0", 6), kSnapshot);
    Write("wQteKorvoZel.fix", "fix");
    Write("wQteKorvoZel.dev", "dev");
  }

  // 4,194,310 bytes: the 6 header bytes and 4 MiB of memory. The cases below miss it by one byte
  // either way.
  static constexpr std::size_t kSnapshot = 6 + 4'194'304;
};

TEST_F(PanelStartupTest, TheShowContinuesOnlyWithSoundWorkingFilesAndTheOperatorsYes) {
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
  namespace fs = std::filesystem;
  const std::string snapshot = DataPath("TEMP/wQteKorvoZel.mem");
  const std::string backup = DataPath("TEMP/wQteKorvoZel.bak");
  for (const bool asked : {true, false}) {
    g_ContinueAnswer = asked;
    for (const Case& c : cases) {
      // Each case starts from a good set without a backup, since the round before may have spoiled
      // a file or moved the snapshot away.
      WriteAllWorkingFiles();
      fs::remove(backup);
      c.spoil();
      // False only for the case that removes the snapshot. There is then nothing to keep, so even
      // a wanted continue stays silent.
      const bool show = fs::exists(snapshot);
      // Read before the call, which may move the file, so that the backup can be compared byte for
      // byte.
      const std::string old = show ? test::ReadText(snapshot) : "";
      testing::internal::CaptureStderr();
      EXPECT_EQ(PanelStartupAnswer(), kPanelAnswerFresh) << c.what;
      const std::string said = testing::internal::GetCapturedStderr();
      if (show && asked) {
        // A continue that was asked for and cannot be done says why, and the show is kept
        // from the exit's new snapshot.
        EXPECT_NE(said.find("could not be continued"), std::string::npos) << c.what << said;
        EXPECT_NE(said.find("wQteKorvoZel.bak"), std::string::npos) << c.what << said;
        EXPECT_FALSE(fs::exists(snapshot)) << c.what;
        EXPECT_EQ(test::ReadText(backup), old) << c.what;
      } else {
        // Nothing to lose, or a fresh start was chosen: nothing said, nothing moved.
        EXPECT_EQ(said, "") << c.what;
        EXPECT_FALSE(fs::exists(backup)) << c.what;
        EXPECT_EQ(fs::exists(snapshot), show) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace zn
