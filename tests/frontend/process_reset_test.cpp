// The one reset of the whole process, as the program's start and the test fixture run it.
#include <gtest/gtest.h>

#include <string>

#include "command/key_handlers.h"
#include "console/dispatcher.h"
#include "console/hot_spots.h"
#include "console/macro_playback.h"
#include "core/events.h"
#include "core/heap.h"
#include "core/show_memory.h"
#include "engine/engine_init.h"
#include "engine/used_channels.h"
#include "frontend/program.h"
#include "frontend/window_table.h"
#include "library/library_services.h"
#include "network/network.h"
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "storage/autosave.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "support/test_files.h"
#include "ui/modal.h"
#include "ui/setup_pattern.h"

namespace zn {
namespace {

// One global of a folder that a test may leave changed, and what the next test would
// suffer from it.
struct FolderGlobal {
  const char* name;
  void (*dirty)();
  bool (*atStart)();
};

const FolderGlobal kFolderGlobals[] = {
    // Every later local time would be an hour off.
    {"platform: console clock offset", [] { SetConsoleClockOffset(3'600'000'000); },
     [] { return ConsoleClockOffset() == 0; }},
    // The window thread would end the program at once.
    {"platform: exit flag", [] { g_ExitRequested.store(true); },
     [] { return !g_ExitRequested.load(); }},
    {"core: show memory", [] { Store8(kShowModifiedOffset, 1); },
     [] { return Load8(kShowModifiedOffset) == 0; }},
    // An autosave would come early.
    {"core: autosave counter", [] { g_AutosaveCounter = 9; },
     [] { return g_AutosaveCounter == 0; }},
    // Dispatched in the next test as if it were its own.
    {"core: pending input event", [] { PostEvent(InputQueue, kKeyEventBase + 1, 1); },
     [] { return PendingEvents(InputQueue) == 0; }},
    // Every later output through the user curve would be bent.
    {"engine: user output curve", [] { GetCurveTable(6)[128] = 0; },
     [] { return GetCurveTable(6)[128] == 128; }},
    {"command: held LOAD key", [] { KeyStates.load = 1; }, [] { return KeyStates.load == 0; }},
    {"screens: used channel list", [] { UsedChannelList.count = 5; },
     [] { return UsedChannelList.count == 0; }},
    {"network: network mode", [] { g_Network.on = true; }, [] { return !g_Network.on; }},
    {"storage: restore slot", [] { g_NextRestoreSlot = 3; }, [] { return g_NextRestoreSlot == 0; }},
    // Every autosave would be kept back for ever.
    {"storage: file operation depth", [] { FileOperationDepth = 1; },
     [] { return FileOperationDepth == 0; }},
    // The exit would write a device working file that this run never loaded.
    {"library: device cache loaded", [] { g_DeviceCache.loaded = true; },
     [] { return !g_DeviceCache.loaded; }},
    {"setup: setup cursor", [] { SetupCursor.row = 4; }, [] { return SetupCursor.row == 0; }},
    // A remote controller could never take control.
    {"console: modal depth", [] { ModalDepth = 1; }, [] { return ModalDepth == 0; }},
    // A recorder of an earlier test would still be called.
    {"console: macro replay observer", [] { g_MacroReplayObserver = [](const Event&) {}; },
     [] { return g_MacroReplayObserver == nullptr; }},
    {"console: tick observer", [] { g_TickObserver = [](const char*) {}; },
     [] { return g_TickObserver == nullptr; }},
    // The panel window would open where an earlier run left it.
    {"frontend: window places", [] { g_Windows.panel.x = 40; },
     [] { return g_Windows.panel.x == kNotPlaced; }},
};

void ResetOnly() { ResetProcessState(); }

void StartProgram() {
  // The lock lies beside zn.ini: a folder of the test's own, never the user's.
  test::TempFolder config;
  test::ScopedEnv configHome("XDG_CONFIG_HOME", config.Path());
  std::string error;
  ASSERT_EQ(PrepareProgram(ProgramOptions{}, error), kProgramStarted) << error;
  ReleaseInstanceLock();
}

class ProcessResetTest : public test::ConsoleFixture {};

TEST_F(ProcessResetTest, EveryFolderComesBackToItsStartStateAtTheProgramsStartAndInTests) {
  const struct {
    const char* name;
    void (*reset)();
  } routines[] = {{"ResetProcessState", ResetOnly}, {"PrepareProgram", StartProgram}};
  for (const auto& routine : routines) {
    for (const FolderGlobal& global : kFolderGlobals) {
      global.dirty();
      ASSERT_FALSE(global.atStart()) << global.name << " was not changed";
    }
    routine.reset();
    for (const FolderGlobal& global : kFolderGlobals) {
      EXPECT_TRUE(global.atStart()) << global.name << " after " << routine.name;
    }
  }
}

TEST_F(ProcessResetTest, TheWiringChosenBeforeTheResetIsKept) {
  zn::ResetProcessState();
  EXPECT_EQ(zn::DataRoot(), DataRoot());
  EXPECT_EQ(&CurrentClock(), &clock_);
  StartTone(440);
  EXPECT_EQ(tone_.calls.size(), 1u) << "the tone output was dropped";
}

}  // namespace
}  // namespace zn
