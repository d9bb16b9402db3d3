/*
 * Runs the console thread from start-up through the event loop to the exit. The start-up loads the
 * working snapshot into the show memory, then takes either the continue path or the fresh path,
 * and both meet again for the channel list, network, first redraw and power-up macro. g_ConsoleRun
 * carries the outcome of the restore and of that choice between the steps. On the way out,
 * PrepareExit saves the working files and stops the links, and FatalExit shows the resulting text
 * and parks the thread.
 */
#include "console/console_main.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "command/key_handlers.h"
#include "console/dispatcher.h"
#include "console/event_intake.h"
#include "console/hot_spots.h"
#include "console/panel_startup.h"
#include "core/events.h"
#include "core/fixture_types.h"
#include "core/heap.h"
#include "core/macros.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "engine/engine_init.h"
#include "library/library_services.h"
#include "network/network.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/port_hooks.h"
#include "platform/window_link.h"
#include "screens/screen_services.h"
#include "setup/setup_services.h"
#include "storage/autosave.h"
#include "storage/storage_services.h"
#include "ui/beeper.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

ConsoleRunState g_ConsoleRun;
StartupObserver g_StartupObserver = nullptr;
std::atomic<bool> g_StopRequested{false};

namespace {

// The message files read, and the run-time state that goes with a new language table.
void ScanLanguage() {
  ScanMessageFiles();
  ResetSelectionStepping();
  ResetShowBrowserSelection();
}

constexpr u32 kUserCurveCount = 3;
constexpr u32 kCurveSize = 256;

void Note(const char* step) {
  if (g_StartupObserver != nullptr) g_StartupObserver(step);
}

// The failing entry goes with the message: a stray folder or link in TEMP must be found.
std::string WithFixtureProblem(const char* line) {
  std::string text = line;
  if (!FixtureCacheProblem().empty()) text += FixtureCacheProblem() + "\n";
  return text;
}

// The fixture working files are the console's own: failing to use them ends the program.
void EndOnFixtureCacheFailure(int result) {
  const char* line = nullptr;
  switch (result) {
    case kFixtureCacheOpenFailed:
      line = "Error: FIXTURE open\n";
      break;
    case kFixtureCacheReadFailed:
      line = "Error: FIXTURE read\n";
      break;
    case kFixtureCacheWriteFailed:
      line = "Error: FIXTURE write\n";
      break;
    // Any other result lets the start-up go on.
    default:
      return;
  }
  FatalExit(WithFixtureProblem(line).c_str());
}

// Sets up every store with its fresh-start argument. The show memory may already hold a restored
// snapshot here, because RestoreShowMemory runs before the start-up code is known, so a store left
// out of this sequence could keep data of the last show.
void StartFresh() {
  Note("fresh");
  if (Load8(kSettingNumericPadLayout) > 1) Store8(kSettingNumericPadLayout, 0);
  Store32(kSettingSecurityCode, 0xffffffff);
  Note("AttachHeap");
  // The heap is attached ahead of the stores. After a damaged snapshot this is the second attach,
  // now with true where AttachRestoredHeap passed false.
  AttachHeap(kHeapControlOffset, OnHeapFull, true, kHeapAreaOffset, kHeapAreaEnd);
  Note("InitPalettes");
  InitPalettes();
  Note("InitShapes");
  InitShapes();
  Note("InitCues");
  InitCues(0);
  Note("InitGroups");
  InitGroups(0);
  Note("InitEffects");
  InitEffects();
  Note("InitPages");
  InitPages();
  Note("InitMacros");
  InitMacros(0);
  Note("InitConsoleState");
  InitConsoleState(0);
  Note("ScanMessageFiles");
  ScanLanguage();
  Note("InitPatch");
  InitPatch(-1);
  Note("InitFixtureTypeCache");
  EndOnFixtureCacheFailure(InitFixtureTypeCache(0));
  Note("InitDeviceSlots");
  if (!InitDeviceSlots(0, nullptr)) FatalExit(DeviceCacheFailureMessage());
  Note("ResetShapeRows");
  ResetShapeRows();
  Note("ResetMasters");
  ResetMasters(0);
  Note("InitCrossfaders");
  InitCrossfaders(0);
  Note("InitTimeCode");
  InitTimeCode();
  Note("ClearScratchMemories");
  ClearScratchMemories();
  Note("InitEditor");
  InitEditor();
  Note("SetScreen");
  SetScreen(SavedScreen(), 0);
  Note("RequestPanelStatus");
  RequestPanelStatus(1);
  // Cleared as the last step, so that nothing the steps above store can leave the new show marked
  // as modified. ContinueShow has no such step.
  Store8(kShowModifiedOffset, 0);
}

// Attaches the restored heap; false when the snapshot's heap or tables are damaged, in
// which case the console starts fresh instead of working on broken memory.
bool AttachRestoredHeap() {
  Note("AttachHeap");
  if (!AttachHeap(kHeapControlOffset, OnHeapFull, false, kHeapAreaOffset, kHeapAreaEnd)) {
    return false;
  }
  return ObjectTablesValid();
}

// Needs the heap already attached, which AttachRestoredHeap did while the choice was made.
// Palettes, shapes, cues, groups, effects, pages and the patch get no Init call here, since that
// would put the restored show at risk; the calls shared with StartFresh mostly pass 2 instead of
// 0.
void ContinueShow() {
  Note("continue");
  Note("InitMacros");
  InitMacros(2);
  Note("InitConsoleState");
  InitConsoleState(2);
  Note("ScanMessageFiles");
  ScanLanguage();
  Note("GetCurveTable");
  // The three user curves go from the restored show memory into curve tables 6, 7 and 8, read at
  // 0, 256 and 512 bytes past kUserCurvesOffset.
  for (u32 i = 0; i < kUserCurveCount; ++i) {
    std::memcpy(GetCurveTable(static_cast<int>(6 + i)),
                ArenaPtr(kUserCurvesOffset + i * kCurveSize), kCurveSize);
  }
  Note("InitFixtureTypeCache");
  EndOnFixtureCacheFailure(InitFixtureTypeCache(2));
  Note("InitDeviceSlots");
  if (!InitDeviceSlots(2, nullptr)) FatalExit(DeviceCacheFailureMessage());
  Note("ResetShapeRows");
  ResetShapeRows();
  Note("ResetMasters");
  ResetMasters(2);
  Note("InitCrossfaders");
  InitCrossfaders(2);
  Note("RestoreShapeStates");
  RestoreShapeStates();
  Note("InitEditor");
  InitEditor();
  Note("SetScreen");
  SetScreen(SavedScreen(), 0);
  Note("RequestPanelStatus");
  RequestPanelStatus(0);
}

// Blocks the console thread for good; the window thread ends the process.
[[noreturn]] void ParkConsoleThread() {
  // Nothing else can reach these locals, so no notify ever comes; the loop is there because a
  // condition variable may also wake without one.
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) never.wait(lock);
}

}  // namespace

void ResetConsoleRun() {
  g_ConsoleRun = ConsoleRunState{};
  g_StopRequested.store(false);
  g_StartupObserver = nullptr;
}

bool RestoreShowMemory() {
  g_ConsoleRun.snapshotRestored = false;
  std::string path;
  std::vector<u8> bytes;
  // The bytes go into a local buffer first, and the show memory is written once both the exact
  // size (6 + 4,194,304 = 4,194,310 bytes) and the header match. The size test comes before
  // memcmp, which therefore has its 6 bytes to read.
  if (MapDosPath(kSnapshotFile, path) && FileExists(path) &&
      ReadWholeFile(path, bytes, kSnapshotSize) && bytes.size() == kSnapshotSize &&
      std::memcmp(bytes.data(), kSnapshotHeader, sizeof kSnapshotHeader) == 0) {
    std::memcpy(ShowMemoryBytes(), bytes.data() + sizeof kSnapshotHeader, kShowMemorySize);
    g_ConsoleRun.snapshotRestored = true;
  }
  // Done whether or not a snapshot was restored.
  g_AvailableMonitors = 2;
  InitDriveState();
  return g_ConsoleRun.snapshotRestored;
}

bool WriteMemorySnapshot() {
  std::string path;
  if (!EnsureDosFolder("TEMP") || !MapDosPath(kSnapshotFile, path)) return false;
  // Two chunks give the header and the show memory as one file without first copying 4 MiB into a
  // joint buffer.
  const ByteChunk chunks[] = {
      {reinterpret_cast<const u8*>(kSnapshotHeader), sizeof kSnapshotHeader},
      {ShowMemoryBytes(), kShowMemorySize},
  };
  std::string error;
  if (WritePrivateFileAtomic(path, chunks, &error)) return true;
  std::fprintf(stderr, "zn: could not write the working snapshot %s: %s\n", path.c_str(),
               error.c_str());
  return false;
}

void ReportUnusedSnapshot(const std::string& reason) {
  std::string snapshot;
  std::string backup;
  std::string kept;
  if (MapDosPath(kSnapshotFile, snapshot) && MapDosPath(kSnapshotBackupFile, backup) &&
      std::rename(snapshot.c_str(), backup.c_str()) == 0) {
    kept = std::string("It is kept as ") + kSnapshotBackupFile + ".\n";
  } else {
    kept = std::string("It could not be kept as ") + kSnapshotBackupFile + ": " +
           std::strerror(errno) + ".\n";
  }
  const std::string text =
      "The last show could not be continued: " + reason + ".\n" + kept + "Starting a fresh show.\n";
  std::fprintf(stderr, "zn: %s", text.c_str());
  // Flushed ahead of the message box, so that the text is already out while the box is up.
  std::fflush(stderr);
  AskMessageBox(kMessageBoxError, "Error", text.c_str(), true);
}

void ConsoleStartup() {
  g_CrossfaderCount = 1;
  Note("RestoreShowMemory");
  RestoreShowMemory();
  StopBeeps();
  InitPrinter(0);
  g_Mouse.pointerShown = 1;
  Note("StartPanelLink");
  StartPanelLink();
  InitHardwareBlock();
  SetEventOverflowHandler(OnEventQueueFull, true);
  u16 code = TakeStartupCode();
  // Continue only on a sound snapshot whose heap and tables check out.
  if (code != kFreshStartCode && !(g_ConsoleRun.snapshotRestored && AttachRestoredHeap())) {
    if (g_ConsoleRun.snapshotRestored) {
      ReportUnusedSnapshot("its show memory is damaged (heap or object tables)");
    }
    code = kFreshStartCode;
  }
  // Set before the branch because RestartNetwork below also depends on it.
  g_ConsoleRun.continued = code != kFreshStartCode;
  if (g_ConsoleRun.continued) {
    ContinueShow();
  } else {
    StartFresh();
  }

  Note("BuildUsedChannelList");
  BuildUsedChannelList();
  LayoutChannelRows();
  Note("FindNewestRestoreSlot");
  FindNewestRestoreSlot();
  ApplyMidiHw();
  SetTickMark();
  Note("RestartNetwork");
  RestartNetwork(g_ConsoleRun.continued ? kNetworkShowContinues : kNetworkFreshStart);
  Note("Redraw");
  // Dispatched directly instead of being queued, so the redraw is handled before the power-up
  // macro is started.
  DispatchEvent(Event{kRedrawEvent, kRedrawAll});
  const u16 macro = PowerUpMacro();
  if (MacroExists(macro)) {
    Note("RunMacro");
    RunMacro(macro);
  }
  HeldHotSpot = kNoHeldHotSpot;
}

void ConsoleMain() {
  ConsoleStartup();
  for (;;) {
    Event event;
    // A false return brings no event to handle, and the loop simply asks again.
    if (GetEvent(event)) DispatchEvent(event);
  }
}

// A failed write adds its line to the text and the remaining steps still run, so one bad file
// doesn't keep the others from being saved. A null message counts as empty text.
std::string PrepareExit(const char* message, int save) {
  std::string text = message != nullptr ? message : "";
  // An autosave still being written decides whether the snapshot's show counts as saved.
  FinishAutosaveWrite();
  if (save != 0) {
    if (!WriteMemorySnapshot()) text += "Error: TEMP\\wQteKorvoZel.mem write\n";
    // Working files that were never loaded in this run are left as they are on disk.
    if (FixtureCacheLoaded() && !SaveFixtureTypeCacheFile()) {
      text += WithFixtureProblem("Error: FIXTURE write\n");
    }
    if (DeviceCacheLoaded() && !SaveDeviceCacheFile()) text += "Error: DEVICE write\n";
  }
  // The links are closed with or without saving, after the files are written.
  CloseVisualizerLink();
  StopNetwork();
  return text;
}

// Never returns to the caller, so start-up steps after a failed check are not reached.
void FatalExit(const char* message, int save) {
  const std::string text = PrepareExit(message, save);
  ShowExitMessage(text.c_str());
  ParkConsoleThread();
}

}  // namespace zn
