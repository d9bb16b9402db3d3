#include "storage/autosave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/heap.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "support/show_images.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

class AutosaveTest : public test::ConsoleFixture {
 protected:
  void TearDown() override {
    FinishAutosaveWrite();
    ConsoleFixture::TearDown();
  }

  std::string RestoreFolder() const { return DataPath("C/SHOWS/RESTORE"); }
  std::string SlotPath(int slot) const {
    return RestoreFolder() + "/RESTORE" + std::to_string(slot) + ".ZN";
  }
  static Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The show title a restore file carries in its header; empty for no file.
  std::string TitleIn(int slot) const {
    const Bytes file = ReadFile(SlotPath(slot));
    if (file.size() < kShowHeaderSize) return {};
    return std::string(reinterpret_cast<const char*>(file.data() + kShowTitleField));
  }
  static void SetTitle(const std::string& title) {
    std::memset(g_Arena + kShowTitleOffset, 0, kShowTitleLength);
    std::memcpy(g_Arena + kShowTitleOffset, title.data(), title.size());
  }
  // Whole seconds of console time, as the tick events bring them.
  void PassSeconds(int seconds) {
    for (int i = 0; i < 2 * seconds; ++i) AdvanceTicks(10);
  }
  // A file in the restore folder whose modification time is `age` seconds before now.
  void PlaceFile(const std::string& name, int age) {
    fs::create_directories(RestoreFolder());
    const std::string path = RestoreFolder() + "/" + name;
    std::ofstream(path) << "x";
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - age;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }
  // Where the next autosave goes, by writing one.
  int NextWrittenSlot() {
    for (int slot = 0; slot < 10; ++slot) fs::remove(SlotPath(slot));
    MarkShowModified();
    AutosaveShow();
    FinishAutosaveWrite();
    for (int slot = 0; slot < 10; ++slot) {
      if (fs::exists(SlotPath(slot))) return slot;
    }
    return -1;
  }
  int FilesInRestoreFolder() const {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(RestoreFolder(), ec)) n += e.exists() ? 1 : 0;
    return n;
  }
};

TEST_F(AutosaveTest, AModifiedShowGoesIntoTheTenSlotsInRotationOncePerPeriod) {
  StartConsole();
  Store16(kSettingAutosavePeriod, 1);
  PassSeconds(120);
  EXPECT_EQ(FilesInRestoreFolder(), 0) << "an unmodified show is never saved";
  for (int n = 0; n <= 10; ++n) {
    SCOPED_TRACE(n);
    SetTitle("SHOW " + std::to_string(n));
    MarkShowModified();
    PassSeconds(59);
    FinishAutosaveWrite();
    EXPECT_EQ(ShowModified(), 1) << "written before its period";
    PassSeconds(1);
    FinishAutosaveWrite();
    EXPECT_EQ(ShowModified(), 0);
    EXPECT_EQ(TitleIn(n % 10), "SHOW " + std::to_string(n));
  }
  EXPECT_EQ(TitleIn(1), "SHOW 1");
  EXPECT_EQ(FilesInRestoreFolder(), 10) << "no temporary file is left behind";
  EXPECT_EQ(fs::status(SlotPath(0)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A restore file is an ordinary show file: it loads back as the show it saved.
  SetTitle("OTHER");
  ASSERT_EQ(LoadShowFile("C:SHOWS\\RESTORE\\RESTORE4.ZN", kLoadAll), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Arena + kShowTitleOffset)), "SHOW 4");
}

TEST_F(AutosaveTest, ThePeriodZeroNeverSavesAndAChangeDuringTheWriteKeepsTheShowModified) {
  StartConsole();
  MarkShowModified();
  PassSeconds(180);
  EXPECT_EQ(FilesInRestoreFolder(), 0);
  Store16(kSettingAutosavePeriod, 1);
  HoldAutosaveWriter();
  PassSeconds(60);
  EXPECT_EQ(AutosaveState.pending, 1);
  SetTitle("CHANGED");
  MarkShowModified();
  ReleaseAutosaveWriter();
  FinishAutosaveWrite();
  EXPECT_TRUE(fs::exists(SlotPath(0)));
  EXPECT_EQ(ShowModified(), 1) << "the change after the image was taken is not saved yet";
  PassSeconds(60);
  FinishAutosaveWrite();
  EXPECT_EQ(TitleIn(1), "CHANGED");
  EXPECT_EQ(ShowModified(), 0);
}

TEST_F(AutosaveTest, TheConsoleRunsOnWhileARestoreFileIsBeingWritten) {
  StartConsole();
  Store16(kSettingAutosavePeriod, 1);
  MarkShowModified();
  HoldAutosaveWriter();  // the disk takes its time
  PassSeconds(60);
  ASSERT_EQ(AutosaveState.pending, 1);
  // Ticks, keys and screens go on; another period passes with the write still out.
  MarkShowModified();
  PassSeconds(61);
  TapKey("MENU");
  EXPECT_EQ(CurrentScreen(), kMainMenuScreen);
  EXPECT_EQ(AutosaveState.pending, 1);
  EXPECT_EQ(AutosaveState.due, 1);
  EXPECT_FALSE(fs::exists(SlotPath(0)));
  ReleaseAutosaveWriter();
  FinishAutosaveWrite();
  EXPECT_TRUE(fs::exists(SlotPath(0)));
  // The period that passed during the write is taken at the next tick.
  AdvanceTicks(1);
  FinishAutosaveWrite();
  EXPECT_TRUE(fs::exists(SlotPath(1)));
  EXPECT_EQ(ShowModified(), 0);
  EXPECT_NE(g_Messages.current, kMsgAutosaveFailed);
}

TEST_F(AutosaveTest, AnAutosaveDueDuringAFileOperationRunsAtTheNextTickAfter) {
  StartConsole();
  Store16(kSettingAutosavePeriod, 1);
  MarkShowModified();
  {
    FileOperationGuard loading;
    PassSeconds(90);
    FinishAutosaveWrite();
    EXPECT_EQ(FilesInRestoreFolder(), 0);
    EXPECT_EQ(AutosaveState.due, 1);
  }
  AdvanceTicks(1);
  FinishAutosaveWrite();
  EXPECT_TRUE(fs::exists(SlotPath(0)));
  EXPECT_EQ(AutosaveState.due, 0);
  // Saved through the Shows screen meanwhile: the kept-back autosave is dropped.
  MarkShowModified();
  {
    FileOperationGuard saving;
    PassSeconds(60);
    Store8(kShowModifiedOffset, 0);
  }
  AdvanceTicks(1);
  FinishAutosaveWrite();
  EXPECT_FALSE(fs::exists(SlotPath(1)));
  EXPECT_EQ(AutosaveState.due, 0);
}

// Slots that cannot be written are passed over, once round the ten at most. Root writes
// past permissions, so the failures are made of what nobody can write over: a folder where
// the restore folder or a restore file should be.
TEST_F(AutosaveTest, FailedSlotsArePassedOverAndAFullRoundReportsOnceAndStaysModified) {
  struct Case {
    const char* name;
    bool restoreFolderIsFile;
    int blockedSlots;  // slots 0 .. n-1 are folders
    int written;       // -1 none
  } const cases[] = {
      {"first slots blocked", false, 3, 3},
      {"every slot blocked", false, 10, -1},
      {"restore folder is a file", true, 0, -1},
  };
  StartConsole();
  Store16(kSettingAutosavePeriod, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(RestoreFolder());
    if (c.restoreFolderIsFile) {
      std::ofstream(RestoreFolder()) << "not a folder";
    } else {
      for (int slot = 0; slot < c.blockedSlots; ++slot) fs::create_directories(SlotPath(slot));
    }
    g_NextRestoreSlot = 0;
    MarkShowModified();
    const u32 shown = g_Messages.shownCount;
    g_Messages.current = 0;
    PassSeconds(60);
    FinishAutosaveWrite();
    if (c.written >= 0) {
      EXPECT_TRUE(fs::is_regular_file(SlotPath(c.written)));
      EXPECT_EQ(g_NextRestoreSlot, c.written + 1);
      EXPECT_EQ(ShowModified(), 0);
      EXPECT_EQ(g_Messages.shownCount, shown);
      continue;
    }
    EXPECT_EQ(g_Messages.current, kMsgAutosaveFailed);
    EXPECT_EQ(g_Messages.shownCount, shown + 1);
    EXPECT_EQ(ShowModified(), 1);
    EXPECT_EQ(g_NextRestoreSlot, 0);
    // Nothing is tried again before the next period, which tries again.
    PassSeconds(59);
    FinishAutosaveWrite();
    EXPECT_EQ(g_Messages.shownCount, shown + 1);
    PassSeconds(1);
    FinishAutosaveWrite();
    EXPECT_EQ(g_Messages.shownCount, shown + 2);
    EXPECT_EQ(ShowModified(), 1);
    if (!c.restoreFolderIsFile) {
      EXPECT_EQ(FilesInRestoreFolder(), 10) << "no partial or temporary file stays";
    }
  }
}

TEST_F(AutosaveTest, AShowTooLargeForTheLoaderIsNeverWritten) {
  StartConsole();
  ASSERT_TRUE(test::FillShowWithNoise());
  MarkShowModified();
  g_Messages.current = 0;
  AutosaveShow();
  FinishAutosaveWrite();
  if (g_Messages.current == 0 && fs::exists(SlotPath(0))) {
    const auto size = fs::file_size(SlotPath(0));
    if (size <= kMaxShowFileSize) GTEST_SKIP() << "the noise show packed to " << size << " bytes";
  }
  EXPECT_EQ(g_Messages.current, kMsgAutosaveTooLarge);
  EXPECT_EQ(FilesInRestoreFolder(), 0);
  EXPECT_EQ(ShowModified(), 1);
}

TEST_F(AutosaveTest, TheNextSlotFollowsTheNewestRestoreFile) {
  struct Placed {
    const char* name;
    int age;  // seconds before now
  };
  struct Case {
    const char* name;
    std::vector<Placed> files;
    int next;
  } const cases[] = {
      {"no restore file", {}, 0},
      {"newest of two", {{"RESTORE3.ZN", 100}, {"RESTORE7.ZN", 5000}}, 4},
      {"after the last slot comes the first", {{"RESTORE9.ZN", 10}, {"RESTORE2.ZN", 900}}, 0},
      {"no digit is no slot", {{"RESTOREA.ZN", 10}, {"RESTORE2.ZN", 900}}, 3},
      {"other names are no slots", {{"RESTORE55.ZN", 10}, {"RESTORE6.ZN", 900}}, 7},
      {"any letter case", {{"restore5.zn", 10}, {"RESTORE1.ZN", 900}}, 6},
      {"the same time: the lower slot", {{"RESTORE6.ZN", 500}, {"RESTORE1.ZN", 500}}, 2},
  };
  StartConsole();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(RestoreFolder());
    for (const Placed& p : c.files) PlaceFile(p.name, p.age);
    FindNewestRestoreSlot();
    EXPECT_EQ(NextWrittenSlot(), c.next);
  }
}

TEST_F(AutosaveTest, TheStartUpContinuesTheRotationAfterTheNewestFile) {
  PlaceFile("RESTORE4.ZN", 60);
  PlaceFile("RESTORE8.ZN", 3600);
  fs::create_directories(RestoreFolder() + "/RESTORE6.ZN");  // the newest, but a folder
  // The temporaries of a save and an autosave cut short by a crash go; the running
  // console's own and a file of the operator's stay.
  const std::string shows = DataPath("C/SHOWS");
  const std::string own = "/.LIVE.ZN." + std::to_string(getpid()) + ".0.0.tmp";
  for (const std::string& file :
       {RestoreFolder() + "/.RESTORE0.ZN.999999999.0.0.tmp", shows + "/.GALA.ZN.999999999.1.0.tmp",
        shows + own, shows + "/.notes.tmp"}) {
    std::ofstream(file) << "cut short";
  }
  StartConsole();
  EXPECT_EQ(g_NextRestoreSlot, 5);
  EXPECT_FALSE(fs::exists(RestoreFolder() + "/.RESTORE0.ZN.999999999.0.0.tmp"));
  EXPECT_FALSE(fs::exists(shows + "/.GALA.ZN.999999999.1.0.tmp"));
  EXPECT_TRUE(fs::exists(shows + own));
  EXPECT_TRUE(fs::exists(shows + "/.notes.tmp"));
  // Without a restore folder the start-up makes it.
  fs::remove_all(DataPath("C/SHOWS"));
  FindNewestRestoreSlot();
  EXPECT_TRUE(fs::is_directory(RestoreFolder()));
  EXPECT_EQ(g_NextRestoreSlot, 0);
}

TEST_F(AutosaveTest, TheAutosaveScreenSetsThePeriod) {
  StartConsole();
  RunUntilIdle();
  AdvanceTicks(11);
  TapKey("MENU");
  TapKey(1);
  TapKey(2);
  ASSERT_EQ(CurrentScreen(), kAutosaveScreen);
  EXPECT_EQ(ScreenRow(1, 2).substr(0, 37), "Autosave.......... DISABLED minute(s)");
  struct Step {
    const char* typed;
    u32 counterBefore;
    u16 period;
    const char* shown;
    u32 counterAfter;
  } const steps[] = {
      {"5", 50, 5, "5       ", 0},  // switched on: the first autosave a whole period away
      {"12", 30, 12, "12      ", 30},
      {"0", 30, 0, "DISABLED", 30},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    g_AutosaveCounter = s.counterBefore;
    for (const char* d = s.typed; *d != 0; ++d) TapKey(static_cast<u8>(*d - '0'));
    TapKey("ENTER");
    EXPECT_EQ(AutosavePeriod(), s.period);
    EXPECT_EQ(ScreenRow(1, 2).substr(19, 8), s.shown);
    EXPECT_EQ(g_AutosaveCounter, s.counterAfter);
  }
  // The list box under the value: a click on its one choice switches the autosave off.
  TapKey(7);
  TapKey("ENTER");
  ASSERT_EQ(AutosavePeriod(), 7);
  EXPECT_EQ(ScreenRow(1, 4).substr(19, 13), " 0: DISABLED ");
  MoveMouse(22, 4);
  MouseButtons(1);
  MouseButtons(0);
  EXPECT_EQ(AutosavePeriod(), 0);
  TapKey("EXIT");
  EXPECT_NE(CurrentScreen(), kAutosaveScreen);
}

}  // namespace
}  // namespace zn
