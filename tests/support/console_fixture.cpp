#include "support/console_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "command/command_state.h"
#include "core/beeper.h"
#include "core/console_main.h"
#include "core/dispatcher.h"
#include "core/dmx_in_triggers.h"
#include "core/fixture_types.h"
#include "core/heap.h"
#include "core/hot_spots.h"
#include "core/messages.h"
#include "core/modal.h"
#include "core/panel_link.h"
#include "core/panel_startup.h"
#include "core/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "engine/shapes_runtime.h"
#include "engine/time_code.h"
#include "engine/time_learn.h"
#include "frontend/frontend_services.h"
#include "library/library_services.h"
#include "network/network.h"
#include "platform/paths.h"
#include "screens/screen_services.h"
#include "setup/setup_services.h"
#include "storage/storage_services.h"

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

  ResetProcessState();
  ASSERT_TRUE(AttachHeap(kHeapControlOffset, OnHeapFull, true, kHeapAreaOffset, kHeapAreaEnd));
  SetTickMark();
}

void ConsoleFixture::TearDown() {
  SetToneOutput(nullptr);
  SetClockSource(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dataRoot_, ec);
}

void ConsoleFixture::ResetProcessState() {
  ClearArena();
  ResetMessages();
  ResetBeeper();
  ResetScreens();
  ResetConsoleRun();
  ResetPanelStartup();
  ResetFixtureTypeCache();
  ResetScreenServices();
  ResetNetwork();
  ResetStorageServices();
  ResetLibraryServices();
  ResetSetupServices();
  ResetFrontendServices();
  ResetConsoleSettingsState();
  ResetPanelLinkState();
  ClearDmxInTriggers();
  ResetCommandState();
  ResetOutputState();
  ResetOutputCurves();
  ResetCrossfaderState();
  ResetTimeLearn();
  ResetTimeCodeRun();
  ResetShapeRuntime();
  ModalDepth = 0;
  HeldHotSpot = kNoHeldHotSpot;
  g_StartupObserver = nullptr;
  SetEventOverflowHandler(OnEventQueueFull, true);
}

void ConsoleFixture::StartConsole(bool continueShow) {
  g_ContinueAnswer = continueShow;
  ConsoleStartup();
}

std::string ConsoleFixture::ExitConsole(const char* message) { return PrepareExit(message, 1); }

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
