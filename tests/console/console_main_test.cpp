/*
 * Starts and exits the console inside the test process and checks what a new start takes over from
 * the working files in TEMP. RecordStep collects the names of the startup steps in g_Steps, so a
 * fresh and a continued start can be compared by their order. Most tests let RunFirstShow start
 * fresh, change the show, exit and reset the process, then perhaps damage a file, and call
 * StartConsole(true); g_ConsoleRun.continued tells which way it went. The observer has to be set
 * again after each ResetProcessState. The last two tests run the exit on a detached thread,
 * because it does not return.
 */
#include "console/console_main.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "command/command_state.h"
#include "console/event_intake.h"
#include "core/events.h"
#include "core/fixture_types.h"
#include "core/heap.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/show_memory.h"
#include "engine/time_learn.h"
#include "library/library_services.h"
#include "platform/files.h"
#include "platform/window_link.h"
#include "support/console_fixture.h"
#include "support/test_files.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using test::ConsoleFixture;

// Step names in the order they were reported. It is cleared between runs, since StepsAfter stops
// at the first BuildUsedChannelList and would otherwise return the steps of the earlier run.
std::vector<std::string> g_Steps;
void RecordStep(const char* step) { g_Steps.emplace_back(step); }

class ConsoleStartupTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetProcessState();
    g_Steps.clear();
    g_StartupObserver = RecordStep;
  }
  std::string Snapshot() const { return DataPath("TEMP/wQteKorvoZel.mem"); }
  // A file that cannot be opened reads as an empty vector, not as an error.
  static std::vector<u8> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A first run that starts fresh, changes the show and exits: leaves the three working
  // files and returns the show memory as it was saved.
  std::vector<u8> RunFirstShow(void (*change)() = nullptr) {
    StartConsole(false);
    if (change != nullptr) change();
    EXPECT_EQ(ExitConsole(), "");
    // Copied after the exit, so that changes made by the exit itself are included, and before the
    // reset touches the process state.
    std::vector<u8> saved(ShowMemoryBytes(), ShowMemoryBytes() + kShowMemorySize);
    ResetProcessState();
    g_Steps.clear();
    g_StartupObserver = RecordStep;
    return saved;
  }
  // The steps recorded after `marker`, up to the first of the common tail.
  static std::vector<std::string> StepsAfter(const std::string& marker) {
    // The marker itself is left out, because it is compared after the push. The steps "fresh",
    // "AttachHeap", "BuildUsedChannelList" give just "AttachHeap"; without the marker the result
    // is empty.
    std::vector<std::string> out;
    bool on = false;
    for (const std::string& s : g_Steps) {
      if (s == "BuildUsedChannelList") break;
      if (on) out.push_back(s);
      if (s == marker) on = true;
    }
    return out;
  }
};

TEST_F(ConsoleStartupTest, FreshStartRunsEveryStoreInTheFreshOrder) {
  StartConsole(false);
  EXPECT_FALSE(g_ConsoleRun.continued);
  const std::vector<std::string> expected = {
      "AttachHeap",        "InitPalettes",         "InitShapes",   "InitCues",
      "InitGroups",        "InitEffects",          "InitPages",    "InitMacros",
      "InitConsoleState",  "ScanMessageFiles",     "InitPatch",    "InitFixtureTypeCache",
      "InitDeviceSlots",   "ResetShapeRows",       "ResetMasters", "InitCrossfaders",
      "InitTimeCode",      "ClearScratchMemories", "InitEditor",   "SetScreen",
      "RequestPanelStatus"};
  EXPECT_EQ(StepsAfter("fresh"), expected);
  const std::vector<std::string> tail(g_Steps.end() - 4, g_Steps.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"BuildUsedChannelList", "FindNewestRestoreSlot",
                                            "RestartNetwork", "Redraw"}));
}

TEST_F(ConsoleStartupTest, FreshStartGivesDefaultsAndAnUnmodifiedShow) {
  StartConsole(false);
  struct Default {
    u32 offset;
    u32 size;
    u32 value;
  };
  const Default defaults[] = {
      {0x212, 2, 200},        // beep frequency
      {0x7cc, 2, 5},          // level step
      {0x7ae, 2, 20},         // Editor time
      {0x0fc, 2, 30},         // default out time
      {0x0fe, 2, 30},         // default in time
      {0x100, 2, 0xffff},     // no follow
      {0x1e6, 2, 30},         // group setting
      {0x1e8, 2, 5000},       // first group number on a master
      {0x90, 4, 0xffffffff},  // no security code
      {0x34fdc, 2, 0},        // no power-up macro
  };
  for (const Default& d : defaults) {
    const u32 value = d.size == 2 ? Mem16(d.offset) : Mem32(d.offset);
    EXPECT_EQ(value, d.value) << std::hex << d.offset;
  }
  // Filling in the defaults must not count as a change by the user.
  EXPECT_EQ(Mem8(kShowModifiedOffset), 0);
  EXPECT_EQ(Mem32(kHeapControlOffset), 0x4b5c6u);
  for (const u32 table : {kPosPaletteTableOffset, kCueTableOffset, kMacroTableOffset}) {
    EXPECT_EQ(TableCount(table), 0u);
    // An empty table still owns a heap block, so its handle is not zero although its count is.
    EXPECT_NE(TableHandle(table), 0u);
  }
  EXPECT_EQ(g_Screens.CurrentScreen, 0);
}

TEST_F(ConsoleStartupTest, ExitWritesTheSnapshotAndTheWorkingFiles) {
  StartConsole(false);
  EXPECT_EQ(ExitConsole(), "");
  const std::vector<u8> snapshot = ReadFile(Snapshot());
  // 6 header bytes and 4,194,304 bytes (4 MiB) of show memory. Show offset n therefore stands at
  // file offset n + 6.
  ASSERT_EQ(snapshot.size(), 4'194'310u);
  // Compared as 6 raw bytes, because the two zero bytes after the version text are part of the
  // header and a string comparison would stop before them.
  EXPECT_EQ(std::memcmp(snapshot.data(), "3.34\0\0", 6), 0);
  EXPECT_EQ(LoadLE32(snapshot.data() + 6 + 0x94), 0x4b5c6u);
  EXPECT_EQ(std::memcmp(snapshot.data() + 6, ShowMemoryBytes(), kShowMemorySize), 0);
  EXPECT_TRUE(FileExists(DataPath("TEMP/wQteKorvoZel.fix")));
  EXPECT_TRUE(FileExists(DataPath("TEMP/wQteKorvoZel.dev")));
}

// The snapshot holds the security code: it and the other working files are the owner's
// alone, also where an earlier file was readable by others and whatever the umask.
TEST_F(ConsoleStartupTest, TheWorkingFilesAreReadableByTheirOwnerOnly) {
  StartConsole(false);
  ASSERT_EQ(ExitConsole(), "");
  chmod(Snapshot().c_str(), 0644);
  // With an empty umask nothing is taken off the mode the console asks for, so 0600 below must
  // come from the console itself.
  const mode_t umask0 = umask(0);
  StartConsole(true);
  const std::string text = ExitConsole();
  // Put back before the assertion: ASSERT_EQ leaves the function when it fails, and the rest of
  // the process would go on with umask 0.
  umask(umask0);
  ASSERT_EQ(text, "");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataPath("TEMP"))) {
    if (!entry.is_regular_file()) continue;
    ++files;
    struct stat st {};
    ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits: 0100600 becomes
    // 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << entry.path();
  }
  EXPECT_GE(files, 3) << "the snapshot, the fixture and the device files at least";
}

void StoreSomething() {
  Store32(kChannelCountOffset, 500);
  Store8(0x04, 48);
  std::memcpy(ArenaPtr(kShowTitleOffset), "HAMLET ACT 2        ", 20);
  Store8(0x34fde, 3);  // bank mode POS
  u32 cue = InsertRecord(kCueTableOffset, 55);
  ASSERT_NE(cue, 0u);
  const BlockHandle list = HeapAlloc(kHeapControlOffset, 12);
  // The cue is looked up again after HeapAlloc, so the offset from InsertRecord is not used across
  // an allocation.
  cue = FindRecord(kCueTableOffset, kFindExact, 55);
  Store32(cue + 54, list);
  Store16(BlockAddress(list), 0xffff);
  Store32(kMixSnapshotOffset + 4 * 600, 0x00010080);  // a held attribute level
}

TEST_F(ConsoleStartupTest, ContinueRestoresTheShowByteForByteInTheContinueOrder) {
  const std::vector<u8> saved = RunFirstShow(StoreSomething);
  StartConsole(true);
  ASSERT_TRUE(g_ConsoleRun.continued);
  const std::vector<std::string> expected = {
      "InitMacros",           "InitConsoleState",   "ScanMessageFiles", "GetCurveTable",
      "InitFixtureTypeCache", "InitDeviceSlots",    "ResetShapeRows",   "ResetMasters",
      "InitCrossfaders",      "RestoreShapeStates", "InitEditor",       "SetScreen",
      "RequestPanelStatus"};
  // AttachHeap and the steps from InitPalettes to InitPages are absent, as their stores come back
  // with the snapshot. InitMacros runs here too and must leave the stored macros alone, which the
  // byte comparison below covers.
  EXPECT_EQ(StepsAfter("continue"), expected);

  for (u32 i = 0; i < kShowMemorySize; ++i) {
    if (ShowMemoryBytes()[i] != saved[i]) {
      ADD_FAILURE() << "show memory differs at 0x" << std::hex << i;
      // One difference is enough; going on could report millions of them.
      break;
    }
  }
  EXPECT_EQ(Mem32(kChannelCountOffset), 500u);
  EXPECT_NE(FindRecord(kCueTableOffset, kFindExact, 55), 0u);
}

TEST_F(ConsoleStartupTest, ContinueResetsTheRunTimeState) {
  // Each value set below differs from the one expected after the start, so a variable that is not
  // reset shows up.
  RunFirstShow(StoreSomething);
  // State a previous session might have left, had it lived on in this process.
  MouseMode = 1;
  TimeLearnState = 0;
  ParamPopupState.selectionType = 3;
  ListPosition = 7;
  ExamFlag = 1;
  // Entry 601 goes into the live mix only, while StoreSomething put entry 600 into the mix
  // snapshot. The start must bring back 600 and drop 601.
  Store32(kMixBufferOffset + 4 * 601, 0x12345678);
  StartConsole(true);
  ASSERT_TRUE(g_ConsoleRun.continued);
  EXPECT_EQ(MouseMode, 0);
  EXPECT_EQ(TimeLearnState, 255);
  EXPECT_EQ(ParamPopupState.selectionType, kNoPopupSelection);
  EXPECT_EQ(ListPosition, kNoListPosition);
  EXPECT_EQ(ExamFlag, 0);
  // The mix comes back from the mix snapshot, so held attribute levels survive.
  EXPECT_EQ(Load32(kMixBufferOffset + 4 * 600), 0x00010080u);
  EXPECT_EQ(Load32(kMixBufferOffset + 4 * 601), 0u);
}

TEST_F(ConsoleStartupTest, AnUnsoundSnapshotGivesAFreshStart) {
  RunFirstShow(StoreSomething);
  const std::vector<u8> good = ReadFile(Snapshot());
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  // Every case breaks one thing in a good snapshot: its length by one byte either way or down to
  // the header, or a byte of the header. Index 3 is the last digit of "3.34", index 4 the first
  // zero byte after it.
  std::vector<Case> cases;
  cases.push_back({"truncated", std::vector<u8>(good.begin(), good.end() - 1)});
  cases.push_back({"header only", std::vector<u8>(good.begin(), good.begin() + 6)});
  cases.push_back({"one byte more", good});
  cases.back().bytes.push_back(0);
  cases.push_back({"3.33", good});
  cases.back().bytes[3] = '3';
  cases.push_back({"other header", good});
  std::memcpy(cases.back().bytes.data(), "ZN\0\0\0\0", 6);
  cases.push_back({"3.34 without the zero bytes", good});
  cases.back().bytes[4] = ' ';
  for (const Case& c : cases) {
    WriteFile(Snapshot(), c.bytes);
    ResetProcessState();
    g_Steps.clear();
    g_StartupObserver = RecordStep;
    StartConsole(true);
    EXPECT_FALSE(g_ConsoleRun.continued) << c.name;
    // The cue of the first show must be gone, so nothing of the refused snapshot was left in
    // memory.
    EXPECT_EQ(FindRecord(kCueTableOffset, kFindExact, 55), 0u) << c.name;
  }
}

TEST_F(ConsoleStartupTest, ADamagedHeapInASoundSnapshotGivesAFreshStart) {
  RunFirstShow(StoreSomething);
  std::vector<u8> bytes = ReadFile(Snapshot());
  // Length and header stay good, so only a check of the heap itself can refuse this file.
  // 0x3fffff0 is 67,108,848, far beyond the 4,194,304 bytes of show memory.
  StoreLE32(bytes.data() + 6 + kHeapControlOffset + 8, 0x3fffff0);  // data top past the area
  WriteFile(Snapshot(), bytes);
  testing::internal::CaptureStderr();
  StartConsole(true);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(g_ConsoleRun.continued);
  // Said why, and the show is kept out of the way of the exit's snapshot.
  EXPECT_NE(said.find("could not be continued"), std::string::npos) << said;
  EXPECT_EQ(ReadFile(DataPath("TEMP/wQteKorvoZel.bak")), bytes);
  // The new heap keeps its order: the data ends below the start of the block table, with free
  // space between them.
  EXPECT_LT(HeapDataTop(kHeapControlOffset), HeapTableBottom(kHeapControlOffset));
  EXPECT_EQ(TableCount(kCueTableOffset), 0u);
}

TEST_F(ConsoleStartupTest, AFreshAnswerOrAMissingWorkingFileGivesAFreshStart) {
  RunFirstShow(StoreSomething);
  StartConsole(false);
  EXPECT_FALSE(g_ConsoleRun.continued);

  RunFirstShow(StoreSomething);
  // The snapshot and the fixture file stay as they were, so the lost device file alone decides.
  std::remove(DataPath("TEMP/wQteKorvoZel.dev").c_str());
  StartConsole(true);
  EXPECT_FALSE(g_ConsoleRun.continued);
}

void StoreMouseMacro() {
  // Macro 5.0 moves the monitor pointer to column 33.
  ASSERT_NE(InsertRecord(kMacroTableOffset, 50), 0u);
  // Room for one step and the 2-byte end mark that follows it.
  const BlockHandle steps = HeapAlloc(kHeapControlOffset, kMacroStepSize + 2);
  ASSERT_NE(steps, 0u);
  const u32 step = BlockAddress(steps);
  Store16(step, kMacroMouseStep);
  Store8(step + 2, 33);
  Store8(step + 4, 4);
  Store16(step + kMacroStepSize, kMacroStepsEnd);
  Store32(FindRecord(kMacroTableOffset, kFindExact, 50) + kMacroStepsField, steps);
}

TEST_F(ConsoleStartupTest, ThePowerUpMacroRunsOnlyWhenItNamesAStoredMacro) {
  struct Case {
    u16 number;
    bool runs;
  };
  for (const Case c : {Case{50, true}, Case{60, false}, Case{0, false}}) {
    // Static, so that the lambda can use it without a capture; only a lambda without captures
    // converts to the plain function pointer RunFirstShow takes.
    static u16 number;
    number = c.number;
    RunFirstShow([] {
      StoreMouseMacro();
      Store16(0x34fdc, number);
    });
    StartConsole(true);
    ASSERT_TRUE(g_ConsoleRun.continued);
    const bool ran = std::find(g_Steps.begin(), g_Steps.end(), "RunMacro") != g_Steps.end();
    EXPECT_EQ(ran, c.runs) << c.number;
    // The pointer shows that the macro's step took effect, not just that RunMacro was reported.
    EXPECT_EQ(g_Mouse.column, c.runs ? 33 : 0) << c.number;
    // The running mark never stays behind in the show.
    EXPECT_EQ(Load16(FindRecord(kMacroTableOffset, kFindExact, 50) + kMacroFlagsField), 0);
  }
}

TEST_F(ConsoleStartupTest, AFailedSnapshotWriteKeepsTheOldSnapshotAndIsReported) {
  RunFirstShow(StoreSomething);
  const std::vector<u8> good = ReadFile(Snapshot());
  StartConsole(true);
  // Makes the show differ from the stored snapshot; otherwise a snapshot that was replaced could
  // look the same as one that was kept.
  Store8(0x34fde, 7);
  std::string text;
  {
    // 1,048,576 bytes is less than the 4,194,310 of a snapshot, so the write cannot complete. The
    // block ends the limit before the results are checked.
    test::ScopedFileSizeLimit limit(1 << 20);
    text = ExitConsole("");
  }
  EXPECT_NE(text.find("wQteKorvoZel.mem"), std::string::npos) << text;
  // Writing straight over the old file would already have destroyed it when the write failed.
  EXPECT_EQ(ReadFile(Snapshot()), good);
}

TEST_F(ConsoleStartupTest, AnExitBeforeTheWorkingFilesWereLoadedLeavesThemAlone) {
  RunFirstShow(StoreSomething);
  const std::vector<u8> fix = ReadFile(DataPath("TEMP/wQteKorvoZel.fix"));
  const std::vector<u8> dev = ReadFile(DataPath("TEMP/wQteKorvoZel.dev"));
  // Nothing loaded in this run yet (as when a message file is missing during continue).
  EXPECT_FALSE(FixtureCacheLoaded());
  ExitConsole("Error: 66666666.??? open\n");
  EXPECT_EQ(ReadFile(DataPath("TEMP/wQteKorvoZel.fix")), fix);
  EXPECT_EQ(ReadFile(DataPath("TEMP/wQteKorvoZel.dev")), dev);
}

TEST_F(ConsoleStartupTest, FatalExitSavesHandsOverAndNeverReturns) {
  StartConsole(false);
  g_ExitRequested = false;
  // The parked thread outlives the test, so it shares its flag instead of borrowing a local.
  const auto returned = std::make_shared<std::atomic<bool>>(false);
  std::thread console([returned] {
    FatalExit("Error: FIXTURE read\n");
    *returned = true;
  });
  console.detach();
  // Waits for up to 2000 times 5 ms, 10 seconds, and then lets the assertion fail instead of
  // hanging.
  for (int i = 0; i < 2000 && !g_ExitRequested; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(g_ExitRequested);
  // Read as soon as the exit is requested, so the snapshot must be complete before that flag is
  // set.
  EXPECT_EQ(ReadFile(Snapshot()).size(), 4'194'310u);
  // Gives a FatalExit that wrongly comes back the time to set the flag.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(*returned);
}

TEST_F(ConsoleStartupTest, AStopFromOutsideEndsTheConsoleAtItsNextEventWithTheFilesSaved) {
  StartConsole(false);
  g_ExitRequested = false;
  // Removes the old snapshot, so that the size checked at the end can only come from this exit.
  std::filesystem::remove(Snapshot());
  g_StopRequested = true;
  std::thread console([] {
    Event e;
    // The loop has no way out of its own; the thread ends up parked inside GetEvent.
    for (;;) GetEvent(e);
  });
  console.detach();
  for (int i = 0; i < 2000 && !g_ExitRequested; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(g_ExitRequested);
  EXPECT_FALSE(g_StopRequested) << "taken once";
  EXPECT_EQ(ReadFile(Snapshot()).size(), 4'194'310u);
}

}  // namespace
}  // namespace zn
