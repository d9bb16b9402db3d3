#include "support/console_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "command/command_state.h"
#include "command/key_handlers.h"
#include "console/console_main.h"
#include "console/dispatcher.h"
#include "console/event_intake.h"
#include "console/hot_spots.h"
#include "console/panel_link.h"
#include "console/panel_startup.h"
#include "core/beeper.h"
#include "core/dmx_in_triggers.h"
#include "core/fixture_types.h"
#include "core/heap.h"
#include "core/input_fields.h"
#include "core/macros.h"
#include "core/messages.h"
#include "core/modal.h"
#include "core/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/text_screen.h"
#include "engine/crossfaders.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "engine/shapes_runtime.h"
#include "engine/time_code.h"
#include "engine/time_learn.h"
#include "frontend/input_map.h"
#include "frontend/panel_side.h"
#include "frontend/window_shots.h"
#include "library/library_services.h"
#include "network/network.h"
#include "platform/paths.h"
#include "platform/window_link.h"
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
  ResetDispatcher();
  ResetKeyStates();
  ResetTextScreens();
  ResetHotSpots();
  ResetInputFields();
  ResetMacroPlayback();
  ResetPanelSide();
  ResetInputMap();
  ResetWindowShots();
  g_TickObserver = nullptr;
  ResetConsoleRun();
  ResetPanelStartup();
  ResetFixtureTypeCache();
  ResetScreenServices();
  ResetNetwork();
  ResetStorageServices();
  ResetLibraryServices();
  ResetSetupServices();
  ResetWindowLink();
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
  // The program installs its message files into the working folder on first start; a
  // start without them would end in the fatal exit.
  const char* data = std::getenv("ZN_TEST_DATA");
  InstallMessageFiles(data != nullptr ? data : ZN_SOURCE_DATA);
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

namespace {

u16 KeyCodeOf(const char* name) {
  const int key = FindKeyByName(name);
  EXPECT_GE(key, 0) << "no key named " << name;
  return static_cast<u16>(key < 0 ? 0 : key);
}

}  // namespace

void ConsoleFixture::PressKey(u8 key, u16 marks) {
  PostInput(static_cast<u16>(kKeyEventBase + key + marks), 1);
  RunUntilIdle();
}
void ConsoleFixture::ReleaseKey(u8 key, u16 marks) {
  PostInput(static_cast<u16>(kKeyEventBase + key + marks), 0);
  RunUntilIdle();
}
void ConsoleFixture::TapKey(u8 key, u16 marks) {
  PressKey(key, marks);
  ReleaseKey(key, marks);
}
void ConsoleFixture::PressKey(const char* name) { PressKey(static_cast<u8>(KeyCodeOf(name))); }
void ConsoleFixture::ReleaseKey(const char* name) { ReleaseKey(static_cast<u8>(KeyCodeOf(name))); }
void ConsoleFixture::TapKey(const char* name) { TapKey(static_cast<u8>(KeyCodeOf(name))); }

void ConsoleFixture::TypePcChar(char c, u8 modifiers) {
  PostInput(static_cast<u16>(kPcCharEvent | modifiers), static_cast<u8>(c));
  RunUntilIdle();
}
void ConsoleFixture::TypePcText(const char* text, u8 modifiers) {
  for (const char* p = text; *p != 0; ++p) TypePcChar(*p, modifiers);
}
void ConsoleFixture::TypePcControl(u8 c, u8 modifiers) {
  PostInput(static_cast<u16>(kPcControlEvent | modifiers), c);
  RunUntilIdle();
}
void ConsoleFixture::TypePcScan(u8 scanCode, u8 modifiers) {
  PostInput(static_cast<u16>(kPcScanEvent | modifiers), scanCode);
  RunUntilIdle();
}
void ConsoleFixture::PcModifiers(u8 modifiers) {
  PostInput(static_cast<u16>(kPcScanEvent | modifiers), 0);
  RunUntilIdle();
}

void ConsoleFixture::MoveMouse(u8 column, u8 row) {
  PostInput(kMouseColumnEvent, column);
  PostInput(kMouseRowEvent, row);
  RunUntilIdle();
}
void ConsoleFixture::MouseButtons(u8 buttons) {
  PostInput(kMouseButtonEvent, buttons);
  RunUntilIdle();
}

std::string ConsoleFixture::ScreenRow(u8 textScreen, u32 row) {
  if (textScreen < 1 || textScreen > kTextScreenCount) return {};
  return TextRowChars(static_cast<u8>(textScreen - 1), row);
}
std::string ConsoleFixture::ScreenAttrs(u8 textScreen, u32 row) {
  if (textScreen < 1 || textScreen > kTextScreenCount) return {};
  return TextRowAttrs(static_cast<u8>(textScreen - 1), row);
}
u8 ConsoleFixture::ScreenAttr(u8 textScreen, u32 row, u32 column) {
  const std::string attrs = ScreenAttrs(textScreen, row);
  return column < attrs.size() ? static_cast<u8>(attrs[column]) : 0;
}

}  // namespace zn::test
