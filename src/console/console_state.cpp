// The console's run-time reset: everything that belongs to no stored object, in every
// subsystem, put back whenever a show is started, cleared, loaded or continued; and the
// setup menu's clearing of the whole show.
#include <cstring>

#include "command/command_state.h"
#include "console/console_main.h"
#include "console/panel_link.h"
#include "console/panel_startup.h"
#include "core/dmx_in_triggers.h"
#include "core/events.h"
#include "core/fixture_types.h"
#include "core/heap.h"
#include "core/key_leds.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "engine/crossfaders.h"
#include "engine/engine_init.h"
#include "engine/output.h"
#include "engine/time_learn.h"
#include "library/library_services.h"
#include "platform/paths.h"
#include "setup/setup_services.h"
#include "storage/storage_services.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"

namespace zn {

namespace {

constexpr u8 kMouseModeLeds[] = {kMouseLed, kTrackballMouseLed};

// The state of the keys, the mix and the timers that belongs to no stored object.
void ResetRunTimeState() {
  NormaliseMonitorConfig();
  CheckUserPageEmpty();
  ClampUserPageCursor();
  InitFadeRateStepper();

  UpdateTarget = UpdateTargetRecord{};
  SetKeyLed(kUpdateTargetLed, kLedOff);
  std::memset(PrintSettings, 0, sizeof PrintSettings);

  // Held attribute levels are still driven after a restart.
  ClearMixBuffer();
  RestoreMixFromSnapshot();
  EmptyShapeGeneratorList();
  ClearOutputLevels();

  ClearControlOverrides();

  TimeLearnActive = 0;
  SetKeyLed(kTimeLearnLed, kLedOff);
  CrossfaderWheelMode = 0;
  TimeLearnState = kTimeLearnNone;
  MouseMode = 0;
  for (const u8 led : kMouseModeLeds) SetKeyLed(led, kLedOff);
  ParamPopupState = ParamPopupRecord{};

  PostEventSet(InputQueue, kRebuildMixEvent, 0);

  g_AutosaveCounter = 0;
  ClearDmxInTriggers();
  ListPosition = kNoListPosition;
  ExamFlag = 0;
}

}  // namespace

void InitConsoleState(u8 mode) {
  ApplySettingDefaults(mode);
  if (mode == kConsoleStateFull) ResetMidiPatch(1);
  ResetRunTimeState();
}

void ClearConsoleShow() {
  AttachHeap(kHeapControlOffset, OnHeapFull, true, kHeapAreaOffset, kHeapAreaEnd);
  InitPalettes();
  InitShapes();
  InitCues(1);
  InitGroups(1);
  InitEffects();
  InitPages();
  InitMacros(1);
  InitConsoleState(1);
  InitPatch(-1);
  InitFixtureTypeCache(1);
  if (!InitDeviceSlots(1, nullptr)) FatalExit(DeviceCacheFailureMessage());
  ResetShapeRows();
  ResetMasters(1);
  InitCrossfaders(1);
  InitTimeCode();
  ClearScratchMemories();
  InitEditor();
  RequestPanelStatus(1);
}

}  // namespace zn
