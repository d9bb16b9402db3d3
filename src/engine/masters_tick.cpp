// The masters' timed things on one time base: the masters tick advances every GO fade,
// effect and cue list by the ticks that passed at their rates, and the effect and cue-list
// keys start, hold, step and stop them.
#include "core/cues.h"
#include "core/events.h"
#include "core/level_lists.h"
#include "core/level_math.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/effect_steps.h"
#include "engine/masters_load.h"
#include "engine/output.h"
#include "engine/shapes_runtime.h"
#include "ui/beeper.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// A cue-list player lies inside its Master record, 12 bytes from the start. Player calls take this
// inner offset, while master calls take the record offset or the master index.
constexpr u32 kPlayerAreaField = 12;
// The effects' in and out fades run at a fixed speed, whatever the rates.
constexpr u32 kInOutUnitsPerTick = 100;
// As the laps argument of GoEffectMaster this makes the key a fade in/out toggle. Any other value,
// 0 included, is stored as the lap count.
constexpr u8 kNoLaps = 255;

// Gathers what one tick changed across the masters. The tick helpers only raise these flags, so a
// quiet master cannot undo what an earlier one reported.
struct TickFlags {
  bool output = false;
  bool changed = false;
};

bool IsEffectKind(u8 kind) { return kind == kAssignEffectLevel || kind == kAssignEffectRate; }
u16 Mode(u32 record) { return Load16(record + kEffectModeWordField); }
u16 Form(u32 record) { return Mode(record) & kEffectFormMask; }
u16 FadeKind(u32 record) { return Mode(record) & kEffectFadeKindMask; }
u8 RunState(u32 record) { return Load8(record + kEffectRunStateField); }
void SetRunState(u32 record, u8 state) { Store8(record + kEffectRunStateField, state); }
u8 Phase(u32 record) { return Load8(record + kEffectStepPhaseField); }
void SetPhase(u32 record, u8 phase) { Store8(record + kEffectStepPhaseField, phase); }
// With the counter at the step's length the step counts as fully in, whatever time had passed.
void HoldStepFully(u32 record) {
  Store32(record + kEffectStepCounterField, Load32(record + kEffectStepLengthField));
}
bool IsBuildForm(u16 form) {
  return form == kEffectFormBuildUp || form == kEffectFormBuildDown || form == kEffectFormShadow ||
         form == kEffectFormShadowBack;
}

// Tests the room left before adding, so a sum past 32 bits stays at the top. With a = 0xFFFFFFF0
// the room is 15, and adding 32 gives 0xFFFFFFFF; a wrapped counter would fall below the end times
// again and replay the fade.
u32 AddSaturating(u32 a, u32 b) { return b > 0xFFFF'FFFFu - a ? 0xFFFF'FFFFu : a + b; }

// ---- Content masters (kinds 1-7) -----------------------------------------------------------

void TickContentMaster(u8 m, u32 record, u8 ticks, TickFlags& flags) {
  // The old counter is kept because each start below fires when the tick passes over it: old <=
  // start < counter. For a start at 500, a tick from 400 to 500 does not fire and the next, from
  // 500 to 600, does, so it fires once. A start at 0 fires on the first tick that moves the
  // counter.
  const u32 old = Load32(record + kMasterCounterField);
  const u32 counter = AddSaturating(old, u32{ticks} * RateTable[Load8(record + kMasterRateField)]);
  Store32(record + kMasterCounterField, counter);
  const u32 fadeStart = Load32(record + kMasterFadeStartField);
  const u32 inEnd = Load32(record + kMasterInEndField);
  const u32 outEnd = Load32(record + kMasterOutEndField);
  // With the flash field set no part is started here, yet the counter, the fades and the end of
  // the GO below still run.
  if (Load8(record + kMasterFlashField) == 0) {
    if (old <= fadeStart && fadeStart < counter) MoveMasterToTouchEnd(m);
    const u32 delayEnd = Load32(record + kMasterDelayEndField);
    if (old <= delayEnd && delayEnd < counter) StartMasterParts(m, kMixBufferOffset, kMasterBasePart);
    if (Load8(record + kMasterPartsField) != 0) {
      // One long tick can pass several starts; the base part then goes first and the slots follow
      // in ascending order. A slot with source 0 is empty.
      for (u8 p = 1; p <= kPartSlotCount; ++p) {
        const u32 slot = PartSlot(MasterParts(record), p);
        const u32 start = Load32(slot + kSlotStartField);
        if (Load8(slot + kSlotSourceField) != 0 && old <= start && start < counter)
          StartMasterParts(m, kMixBufferOffset, p);
      }
    }
  }
  // Tests whether the tick overlaps the fade, not whether it ends inside it. With a fade from 300
  // to 1000, a tick from 900 to 1100 still updates the level, so the fade reaches its end value.
  const bool inFade = old < inEnd && fadeStart < counter;
  const bool outFade = old < outEnd && Load32(record + kMasterOutStartField) < counter;
  if (inFade || outFade) {
    ArmTakeover(ArenaPtr(record + kMasterTakeoverField), MasterFadePosition(m));
    UpdateMasterLevel(m);
    flags.output = true;
  }
  flags.changed = true;
  // Landing exactly on the in end counts here, unlike the starts above. Because old must lie below
  // it, a GO resumed from the parked counter does not stop here again but runs on into the out
  // fade.
  if (old < inEnd && inEnd <= counter && Load32(record + kMasterHoldEndField) == inEnd) {
    // No hold time: the GO stops with the master up.
    Store32(record + kMasterCounterField, inEnd);
    Store8(record + kMasterGoField, 0);
    UpdateMasterKeyLed(m);
    return;
  }
  if (counter < outEnd) return;
  if (Load8(kOptionFaderDownMode) != 0) EndMasterParts(m, kMixBufferOffset, kMasterEveryPart);
  // The GO flag and the counter are cleared before anything is loaded, so new contents do not
  // inherit the finished run.
  Store8(record + kMasterGoField, 0);
  Store32(record + kMasterCounterField, 0);
  UpdateMasterKeyLed(m);
  // A page entry comes before the reload: the master's own contents are loaded again only when no
  // entry took it over, its reload field is set and it is not flashing.
  if (LoadMasterFromPage(m) != 0) {
    StartBeeps(1);
  } else if (Load8(record + kMasterReloadField) != 0 && Load8(record + kMasterFlashField) == 0) {
    LoadMasterContents(m);
    LoadMasterTimes(m, false);
  }
}

// ---- Effect masters (kinds 8, 9) -----------------------------------------------------------

// The in/out fade; false when the fade out ended the effect and a page entry took the
// master over.
bool TickEffectLevel(u8 m, u32 record, u8 ticks, TickFlags& flags) {
  // Three ticks move the fade by 300 units. From 900 of 1000 that gives 1200, which is stored as
  // 1000, and the effect becomes running.
  const u32 step = u32{ticks} * kInOutUnitsPerTick;
  const u32 length = Load32(record + kEffectInOutLengthField);
  const u32 counter = Load32(record + kEffectInOutCounterField);
  const u8 run = RunState(record);
  if (run == kEffectFadingIn) {
    const u32 next = AddSaturating(counter, step);
    Store32(record + kEffectInOutCounterField, next >= length ? length : next);
    if (next >= length) SetRunState(record, kEffectRunning);
    flags.output = flags.changed = true;
  } else if (run == kEffectFadingOut) {
    flags.output = flags.changed = true;
    // Strictly less, so the subtraction cannot go below 0 and a counter that would land on 0 ends
    // the effect. From 250, two ticks leave 50, and the next two end it.
    if (step < counter) {
      Store32(record + kEffectInOutCounterField, counter - step);
    } else {
      const u8 assigned = ResetEffectMaster(m);
      UpdateMasterKeyLed(m);
      if (assigned != 0) {
        StartBeeps(1);
        return false;
      }
    }
  }
  return true;
}

void TickEffectSteps(u8 m, u8 ticks, TickFlags& flags) {
  const u8 changed = EffectStepsTick(m, ticks);
  if ((changed & kEffectOutputChanged) != 0) flags.output = true;
  if ((changed & kEffectStateChanged) != 0) flags.changed = true;
}

void TickEffectMaster(u8 m, u32 record, u8 ticks, TickFlags& flags) {
  // After a page entry took over, the record may hold another kind of master, so its fields must
  // not be stepped as an effect.
  if (!TickEffectLevel(m, record, ticks, flags)) return;
  TickEffectSteps(m, ticks, flags);
}

// ---- The effect keys -----------------------------------------------------------------------

void StartSideFades(u32 record, u32 attributeField, u32 rowField) {
  // The fades start from the levels now in the mix. The attribute list and the shape row are read
  // from the record at this moment, so the matching load has to come first.
  SetFadeStartsFromCells(AttributeListIn(Load32(record + attributeField)), kMixBufferOffset);
  const u8 row = Load8(record + rowField);
  if (row < kNoShapeRow) PlayShapeRow(row);
}

// A stopped effect starts from its first pass: bounce forward, SHADOW in its first phase,
// its background and its step loaded with their fades from what is on stage.
void StartStoppedEffect(u8 m, u32 record) {
  u16 mode = Mode(record);
  // Only a bouncing effect loses the backward bit; a plain backward effect keeps its direction.
  if ((mode & kEffectBounce) != 0) mode &= static_cast<u16>(~kEffectBackward);
  if ((mode & kEffectFormMask) == kEffectFormShadowBack)
    mode = static_cast<u16>((mode & ~kEffectFormMask) | kEffectFormShadow);
  // Mode, phase and counter are written before the loads below, so the first step is loaded in the
  // corrected direction and form.
  Store16(record + kEffectModeWordField, mode);
  SetPhase(record, kStepInHalf);
  Store32(record + kEffectStepCounterField, 0);
  MoveMasterToTouchEnd(m);
  LoadEffectCue(m);
  StartSideFades(record, kEffectBackgroundAttributeField, kEffectBackgroundRowField);
  LoadEffectStep(m);
  StartSideFades(record, kEffectStepAttributeField, kEffectStepRowField);
  EmptyStepCrossfade(m);
}

// The key's change shown at once, at the effect's full in/out level.
void FinishEffectKey(u8 m, u32 record, bool fullLevel) {
  // A held effect needs this: TickEffectLevel moves the in/out counter only while fading in or
  // out, so an effect held halfway through its fade would stay at a partial level.
  if (fullLevel) Store32(record + kEffectInOutCounterField, Load32(record + kEffectInOutLengthField));
  UpdateMasterKeyLed(m);
  PostMastersChanged();
}

// Returns 0 for an index out of range or a master of another kind; the key handlers take that as
// nothing to do.
u32 EffectMaster(u8 m) {
  if (m >= MasterCount() || !IsEffectKind(MasterKind(m))) return 0;
  return MasterOffset(m);
}

// A stopped effect held on step `index` (clamped to its steps); false when it has none.
bool HoldStoppedEffect(u8 m, u32 record, u16 index) {
  const u16 count = Load16(record + kEffectStepCountWordField);
  // Leaves before anything is written, so a master without steps stays stopped and its caller
  // posts nothing.
  if (count == 0) return false;
  // With 5 steps, index 9 becomes 4, the last one.
  if (index >= count) index = static_cast<u16>(count - 1);
  SetRunState(record, kEffectHeld);
  // Index and item are stored before StartStoppedEffect, which loads the step.
  Store16(record + kEffectStepIndexField, index);
  Store16(record + kEffectStepItemField, EffectStepItem(m, index));
  StartStoppedEffect(m, record);
  // Must follow StartStoppedEffect, which has just put the step in its in half with the counter at
  // 0. This fade kind has to show the held step fully at once.
  if (FadeKind(record) == kEffectFadeOut) {
    SetPhase(record, kStepHeld);
    HoldStepFully(record);
  }
  return true;
}

// A held or running effect goes to its next (or pending) step and holds there.
void StepOnHeld(u8 m, u32 record) {
  // For these two kinds BeginEffectStepOut only starts the out half, while for the others it also
  // chooses the next step. So when the step is not yet held, the next one is chosen here first.
  if (Phase(record) != kStepHeld &&
      (FadeKind(record) == kEffectFadeOut || FadeKind(record) == kEffectFadeInOut))
    ChooseNextEffectStep(record, m);
  BeginEffectStepOut(record, m);
}

// A build or SHADOW effect steps on and holds: "|\" snaps to the next step and shows it
// fully, "/\" ends the step and starts the next, the other kinds end the step. At the end
// of a build pass only the step ends, so the whole build goes out first.
void StepBuildForm(u8 m, u32 record, bool buildEnds) {
  const u16 kind = FadeKind(record);
  if (kind == kEffectFadeOut && !buildEnds) {
    ChooseNextEffectStep(record, m);
    // Phase and counter are set after the choice, because choosing a step restarts its in half
    // from 0.
    SetPhase(record, kStepHeld);
    HoldStepFully(record);
    return;
  }
  BeginEffectStepOut(record, m);
  if (kind == kEffectFadeInOut && !buildEnds) ChooseNextEffectStep(record, m);
}

// ---- Cue-list masters ----------------------------------------------------------------------

u32 CueListPlayerOf(u8 m) {
  // 0 can stand for no player, since a real player offset is at least 12.
  if (m >= MasterCount() || MasterKind(m) != kAssignCueListKind) return 0;
  return MasterOffset(m) + kPlayerAreaField;
}

// The two bits are independent: changed levels ask for a new mix, a changed state for a masters
// update, and one result may post both.
void PostPlayerResult(u8 result) {
  if ((result & kPlayerOutputChanged) != 0) PostEventSet(InputQueue, kRebuildMixEvent, 0);
  if ((result & kPlayerChanged) != 0) PostMastersUpdate();
}

}  // namespace

u8 MastersTick(u8 ticks) {
  TickFlags flags;
  const u32 count = MasterCount();
  for (u32 i = 0; i < count; ++i) {
    const u8 m = static_cast<u8>(i);
    const u32 record = MasterOffset(m);
    const u8 kind = MasterKind(m);
    if (IsContentKind(kind)) {
      // A content master is ticked only while its GO runs. A held effect is still ticked, since
      // only the stopped state is skipped, and a cue-list player is ticked every time.
      if (Load8(record + kMasterGoField) != 0) TickContentMaster(m, record, ticks, flags);
    } else if (IsEffectKind(kind)) {
      if (RunState(record) != kEffectStopped) TickEffectMaster(m, record, ticks, flags);
    } else if (kind == kAssignCueListKind) {
      const u8 r = CueListPlayerTick(record + kPlayerAreaField, ticks);
      flags.output |= (r & kPlayerOutputChanged) != 0;
      flags.changed |= (r & kPlayerChanged) != 0;
    }
  }
  // The flags are merged and posted once after the loop, so several moving masters cause one mix
  // rebuild request per tick, not one each.
  const u8 result = static_cast<u8>((flags.output ? kPlayerOutputChanged : 0) | (flags.changed ? kPlayerChanged : 0));
  PostPlayerResult(result);
  return result;
}

void GoEffectMaster(u8 m, u8 laps) {
  const u32 record = EffectMaster(m);
  if (record == 0) return;
  const u8 run = RunState(record);
  const u8 left = laps == kNoLaps ? 0 : laps;
  if (run == kEffectStopped) {
    // An effect without steps cannot start; it stays stopped and nothing is posted.
    if (Load16(record + kEffectStepCountWordField) == 0) return;
    SetRunState(record, kEffectFadingIn);
    Store8(record + kEffectLapsField, left);
    StartStoppedEffect(m, record);
    // This kind has no fade in, so the first step goes straight to its out half.
    if (FadeKind(record) == kEffectFadeOut) BeginEffectStepOut(record, m);
  } else if (run == kEffectHeld) {
    SetRunState(record, kEffectRunning);
    Store8(record + kEffectLapsField, left);
    // Only a step that had come to rest needs a push; a half still under way simply goes on.
    if (Phase(record) == kStepHeld) BeginEffectStepOut(record, m);
  } else if (laps != kNoLaps) {
    // On an effect already at full level this lasts one tick: TickEffectLevel finds the counter at
    // the length and sets it running again.
    SetRunState(record, kEffectFadingIn);
    Store8(record + kEffectLapsField, left);
  } else {
    // The in/out counter is left alone, so a reversed fade goes on from where it stood: pressed at
    // 400 of 1000 on the way out, it rises again from 400.
    SetRunState(record, run == kEffectFadingOut ? kEffectFadingIn : kEffectFadingOut);
    Store8(record + kEffectLapsField, 0);
  }
  FinishEffectKey(m, record, false);
}

void GotoEffectStep(u8 m, u16 step) {
  const u32 record = EffectMaster(m);
  if (record == 0) return;
  if (RunState(record) == kEffectStopped) {
    if (HoldStoppedEffect(m, record, step)) FinishEffectKey(m, record, true);
    return;
  }
  SetRunState(record, kEffectHeld);
  // Stored before stepping, so that the choice of the next step can take it. The number is not
  // clamped here, unlike the stopped case above.
  Store16(record + kEffectPendingStepField, step);
  if (IsBuildForm(Form(record))) {
    // A jump never ends the build first, even on the last step of a pass.
    StepBuildForm(m, record, false);
  } else {
    StepOnHeld(m, record);
  }
  FinishEffectKey(m, record, true);
}

void StepEffectMaster(u8 m) {
  const u32 record = EffectMaster(m);
  if (record == 0) return;
  const u8 run = RunState(record);
  if (run == kEffectStopped) {
    if (HoldStoppedEffect(m, record, Load16(record + kEffectStepIndexField))) FinishEffectKey(m, record, true);
    return;
  }
  // The first press on a moving effect only holds it where it is; steps are taken by the presses
  // after that.
  if (run != kEffectHeld) {
    SetRunState(record, kEffectHeld);
  } else if (IsBuildForm(Form(record))) {
    const u16 form = Form(record);
    // The build goes out first only when its last step has come to rest and the form is a build up
    // or down. SHADOW forms step on without that.
    StepBuildForm(m, record,
                  Phase(record) == kStepHeld && (form == kEffectFormBuildUp || form == kEffectFormBuildDown) &&
                      IsEffectPassEnd(record));
  } else {
    StepOnHeld(m, record);
  }
  FinishEffectKey(m, record, true);
}

void ResetMasterRate(u8 m) {
  if (m >= MasterCount()) return;
  const u32 record = MasterOffset(m);
  const u8 kind = MasterKind(m);
  Store8(record + kMasterRateField, kNormalPlaybackRate);
  if (IsEffectKind(kind)) Store8(record + kEffectRateField, kNormalPlaybackRate);
  // Only for this kind is the take-over armed at the normal rate; the other kinds keep theirs as
  // it was.
  if (kind == kAssignEffectRate) ArmTakeover(ArenaPtr(record + kMasterTakeoverField), kNormalPlaybackRate);
  PostMastersUpdate();
}

void GoCueListMaster(u8 m) {
  const u32 player = CueListPlayerOf(m);
  if (player == 0) return;
  // The result is posted last, after the touch end and the key LED are settled.
  const u8 result = GoPlayer(player);
  MoveMasterToTouchEnd(m);
  UpdateMasterKeyLed(m);
  PostPlayerResult(result);
}

void BackCueListMaster(u8 m) {
  const u32 player = CueListPlayerOf(m);
  if (player == 0) return;
  const u8 state = Load8(player + kPlayerStateField);
  // One key does two things: it pauses a list that is waiting or fading in either direction, and
  // goes back a cue in any other state.
  const bool running = state == kPlayerWaiting || state == kPlayerFading || state == kPlayerFadingBack;
  const u8 result = running ? PausePlayer(player) : BackPlayer(player);
  UpdateMasterKeyLed(m);
  PostPlayerResult(result);
}

bool GotoCueListMasterCue(u8 m, u16 cue) {
  const u32 player = CueListPlayerOf(m);
  if (player == 0) return false;
  // 0xFFFF is no cue number but the restart: the next GO begins the range again.
  if (cue == 0xFFFF) {
    Store8(player + kPlayerRestartField, 1);
    // The restart skips the range and existence checks, and cue 0 is stored as the in cue.
    cue = 0;
  } else if (cue < Load16(player + kPlayerFirstCueField) || cue > Load16(player + kPlayerLastCueField) ||
             !CueExists(cue)) {
    return false;
  }
  const u8 state = Load8(player + kPlayerStateField);
  // The out side is captured before the in side is replaced, so what is on stage can still fade
  // out. The test relies on the order of the state codes: every state from fading upwards counts.
  if (state == kPlayerManual || state >= kPlayerFading) CaptureOutSide(player);
  Store8(player + kPlayerStateField, kPlayerLoaded);
  // LoadPlayerInSide gets no cue number, so the cue must be in the player before the call; times
  // and take-over follow once the in side is loaded.
  Store16(player + kPlayerInCueField, cue);
  Store8(player + kPlayerBackField, 0);
  LoadPlayerInSide(player, 0);
  LoadPlayerTimes(player, false);
  ArmPlayerTakeover(player);
  UpdatePlayerKeyLeds(player);
  UpdateMasterKeyLed(m);
  PostMastersChanged();
  return true;
}

}  // namespace zn
