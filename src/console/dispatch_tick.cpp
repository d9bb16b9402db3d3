#include <algorithm>
#include <cstdlib>

#include "console/dispatch_classes.h"
#include "console/redraw.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "engine/shapes_runtime.h"
#include "engine/time_code.h"
#include "engine/time_learn.h"
#include "network/network.h"
#include "storage/autosave.h"
#include "storage/storage_services.h"

namespace zn {
namespace dispatch {

// ---- Tick --------------------------------------------------------------------------------

// The SM level change of the DMX input reaches the output by the DMX input's mode.
void PostDmxInSmChange() {
  switch (DmxInMode()) {
    case 0:
    case 6:
      PostEvent(InputQueue, kRebuildMixEvent, 0);
      break;
    case 5:
      PostEvent(InputQueue, kDmxInputEvent, 0);
      break;
    default:
      PostEventOr(InputQueue, kBuildDmxEvent, 0);
      break;
  }
}

namespace {

constexpr u16 kLearnLimit = 40'018;

u8 MoveTowards(u8 level, u8 target, u32 step) {
  if (level < target) return static_cast<u8>(level + std::min<u32>(step, target - level));
  return static_cast<u8>(level - std::min<u32>(step, level - target));
}

u32 FadeSteps(u8 ticks) {
  u32 s = 0;
  for (u8 i = 0; i < ticks; ++i) s += StepRate(FadeRateStepper);
  return s;
}

void StoreMastersSm(u8 level) {
  if (level == MastersSmLevel()) return;
  Store8(kMastersSmLevelOffset, level);
  PostEvent(InputQueue, kRebuildMixEvent, 0);
}

void StoreDmxInSm(u8 level) {
  if (level == DmxInSmLevel()) return;
  Store8(kDmxInSmLevelOffset, level);
  PostDmxInSmChange();
}

// The SM levels glide: the one the SM mode selects towards the fader (or to 0 while SM
// out is set), the other back to full.
void StepSmFade(u32 s) {
  const u8 mode = SmMode();
  const u8 target = SmOut() != 0 ? 0 : SmFaderPosition;
  const u8 mastersTarget = mode == 0 ? target : 255;
  const u8 dmxTarget = mode == 1 ? target : 255;
  StoreMastersSm(MoveTowards(MastersSmLevel(), mastersTarget, s));
  StoreDmxInSm(MoveTowards(DmxInSmLevel(), dmxTarget, s));
  PostEventSet(UpdateQueue, kMasterUpdateEvent, 0);
  if (MastersSmLevel() == mastersTarget && DmxInSmLevel() == dmxTarget) {
    Store8(kSmFadeActiveOffset, 0);
  }
}

void StepGmFade(u32 s) {
  // The GM fader's own position is what its take-over record last saw.
  const u8 target = GmTakeover[kTakeoverPositionOffset];
  const u8 level = MoveTowards(GrandMasterLevel, target, s);
  if (level != GrandMasterLevel) {
    GrandMasterLevel = level;
    PostEvent(InputQueue, kApplyShapesEvent, 0);
    PostEventSet(UpdateQueue, kModesUpdateEvent, 0);
  }
  if (GrandMasterLevel == target) Store8(kSettingGmFadeActive, 0);
}

// Fixture overrides time out in half seconds; a cleared block may leave the others set.
void TickOverrideTimers() {
  if (ControlOverridesActive == 0) return;
  const u32 fixtures = kFixtureCount;
  bool cleared = false;
  for (u32 f = 0; f < fixtures; ++f) {
    if (ControlOverrideTimers[f] == 0) continue;
    if (--ControlOverrideTimers[f] != 0) continue;
    for (u32 w = 0; w < kControlOverrideWords; ++w)
      Store16(ControlOverrideBlockOffset(f) + 2 * w, 0);
    cleared = true;
  }
  if (!cleared) return;
  u8 active = 0;
  for (u32 f = 0; f < fixtures && active == 0; ++f) {
    for (u32 w = 0; w < kControlOverrideWords; ++w) {
      if (Load8(ControlOverrideBlockOffset(f) + 2 * w + 1) != 0) {
        active = 1;
        break;
      }
    }
  }
  ControlOverridesActive = active;
  PostEventOr(InputQueue, kBuildDmxEvent, 0);
}

void OneSecondDuties() {
  Note("AnnounceTick");
  AnnounceTick();
  const u16 period = AutosavePeriod();
  if (Load8(kShowModifiedOffset) != 0 && period != 0) {
    ++g_AutosaveCounter;
    if (g_AutosaveCounter >= u32{period} * 60) {
      Note("AutosaveShow");
      AutosaveShow();
      g_AutosaveCounter = 0;
    }
    if (CurrentScreen() <= kPartsBaseScreen) Redraw(kRedrawMessageLine);
  }
}

void HalfSecondDuties() {
  const u8 screen = CurrentScreen();
  if (OutputVisible()) {
    Redraw(kRedrawStatus);
  } else if (screen == kSetupScreen || screen == kFileToolsScreen || screen == kEthernetScreen) {
    Redraw(kRedrawAll);
  }
  Note("OverrideTimers");
  TickOverrideTimers();
  if (++g_Dispatcher.halfSeconds >= 2) {
    g_Dispatcher.halfSeconds = 0;
    OneSecondDuties();
  }
  if (screen == kNodeConfigScreen) {
    Note("PollNodes");
    PollNodes();
  }
}

}  // namespace

void Tick(u8 n) {
  DispatcherState& d = g_Dispatcher;
  d.DoublePressTimer = d.DoublePressTimer > n ? static_cast<u8>(d.DoublePressTimer - n) : 0;

  if (TimeLearnActive != 0 && TimeLearnState < kLearnNothingYet) {
    TimeLearnCounter = static_cast<u16>(std::min<u32>(u32{TimeLearnCounter} + n, 0xffff));
    if (TimeLearnCounter > kLearnLimit) CancelTimeLearn();
    if (OutputVisible()) Redraw(kRedrawStatus | kRedrawCrossfaders);
  }

  const u32 s = (SmFadeActive() != 0 || GmFadeActive() != 0) ? FadeSteps(n) : 0;
  if (SmFadeActive() != 0 && s != 0) StepSmFade(s);
  if (GmFadeActive() != 0 && s != 0) StepGmFade(s);

  Note("MastersTick");
  MastersTick(n);
  Note("CrossfadersTick");
  CrossfadersTick(n);
  Note("EditorFadesTick");
  EditorFadesTick(n);
  Note("AdvanceShapeRows");
  if (AdvanceShapeRows(n) != 0) PostEventSet(InputQueue, kApplyShapesEvent, 0);
  Note("TimeCodeTick");
  TimeCodeTick(n);
  Note("RepeatHeldHotSpot");
  RepeatHeldHotSpot(n);
  // A restore file written meanwhile, or an autosave kept back by a file operation.
  AutosaveTick();
  // A scroller held near a Dark frame sweeps one step every 100 ms.
  if (ScrollerHoldActive != 0 && ++d.sweepTick >= 2) {
    d.sweepTick = 0;
    PostEventOr(InputQueue, kBuildDmxEvent, 1);
  }

  d.halfSecondTicks = static_cast<u8>(std::min<u32>(u32{d.halfSecondTicks} + n, 255));
  // One half second per tick event at most; a longer stall leaves the rest for the next.
  if (d.halfSecondTicks >= kHalfSecondTicks) {
    d.halfSecondTicks = static_cast<u8>(d.halfSecondTicks - kHalfSecondTicks);
    HalfSecondDuties();
  }
}

}  // namespace dispatch
}  // namespace zn
