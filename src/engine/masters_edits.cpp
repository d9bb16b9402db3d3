// Edits into loaded masters: when a palette, cue, group or effect is edited, moved or
// deleted, every master that plays it follows. Contents are rebuilt so that their fades
// go on from what is on stage, times are re-read keeping the fade's place, masters on
// deleted objects are unassigned and running effects stay on their step.
//
// Keep running (the stores pass it while the edit goes to the Blind buffer): a master
// that is live now is only marked and rebuilt when its fader or fade next brings it to
// rest (masters_input.cpp, masters_tick.cpp).
#include <cstring>

#include "core/cues.h"
#include "core/effects.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/palettes.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters_load.h"
#include "engine/output.h"
#include "engine/shapes_runtime.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kPlayerAreaField = 12;

bool IsEffectKind(u8 kind) { return kind == kAssignEffectLevel || kind == kAssignEffectRate; }
u32 PlayerOf(u8 m) { return MasterOffset(m) + kPlayerAreaField; }
u16 NumberOf(u8 m) { return Load16(MasterOffset(m) + kMasterNumberField); }
bool Matches(u16 wanted, u16 number) { return wanted == 0 || wanted == number; }
bool InRange(u16 first, u16 last, u16 n) { return first == 0 || (n >= first && n <= last); }

// Live: a content master flashing or past its fade start; an effect up and running.
bool ContentLive(u8 m) {
  const u32 r = MasterOffset(m);
  return Load8(r + kMasterFlashField) != 0 || Load32(r + kMasterCounterField) > Load32(r + kMasterFadeStartField);
}
bool EffectLive(u8 m) {
  const u32 r = MasterOffset(m);
  return Load8(r + kEffectLevelField) != 0 && Load8(r + kEffectRunStateField) != kEffectStopped;
}

bool GroupUsesPalette(u16 number, u16 id) {
  const u32 group = FindGroup(number);
  if (group == 0) return false;
  if (IsDimPalette(id) && ListRefersToPalette(Load32(group + kGroupChannelListField), id)) return true;
  return PlainListRefersToPalette(Load32(group + kGroupAttributeListField), id);
}

// Whether the object refers to the palette (0: any object counts); a missing one does not.
bool ObjectUsesPalette(u16 number, bool isGroup, u16 id) {
  if (id == 0) return true;
  return isGroup ? GroupUsesPalette(number, id) : CueUsesPalette(number, id);
}

// The master's contents rebuilt with its fades going on from where they stand now; with
// keep running a live master is only marked. True when rebuilt.
bool ReloadMasterKeepingFades(u8 m, bool keepRunning) {
  const u32 record = MasterOffset(m);
  if (keepRunning && ContentLive(m)) {
    Store8(record + kMasterReloadField, 1);
    return false;
  }
  ScratchLevelImage scratch;
  if (!scratch) return false;
  std::memcpy(ArenaPtr(scratch.cells()), ArenaPtr(kMixBufferOffset), kMixBufferSize);
  EndMasterParts(m, scratch.cells(), kMasterEveryPart);
  LoadMasterContents(m);
  LoadMasterTimes(m, true);
  StartMasterParts(m, scratch.cells(), kMasterLiveParts);
  return true;
}

// One side of an effect master loaded again, its attributes fading on from the mix and its
// shapes playing while the effect runs.
void StartEffectSide(u8 m, u32 attributeField, u32 rowField) {
  const u32 record = MasterOffset(m);
  SetFadeStartsFromCells(AttributeListIn(Load32(record + attributeField)), kMixBufferOffset);
  const u8 row = Load8(record + rowField);
  if (Load8(record + kEffectRunStateField) != kEffectStopped && row < kNoShapeRow) PlayShapeRow(row);
}
void ReloadEffectBackground(u8 m) {
  LoadEffectCue(m);
  StartEffectSide(m, kEffectBackgroundAttributeField, kEffectBackgroundRowField);
}
void ReloadEffectStep(u8 m) {
  LoadEffectStep(m);
  StartEffectSide(m, kEffectStepAttributeField, kEffectStepRowField);
}

using ItemTest = bool (*)(u16 item, u16 wanted);

// An effect master after an edit of cues, groups or palettes: the background cue when
// `background` says it is hit, the step touch map, and the current step when `step` says
// its item is hit and no step fade is under way. True when anything was rebuilt.
bool RefreshEffectMaster(u8 m, bool keepRunning, bool background, u16 itemKind, ItemTest step, u16 wanted) {
  const u32 record = MasterOffset(m);
  const bool held = keepRunning && EffectLive(m);
  bool changed = false;
  const u16 cue = Load16(record + kEffectBackgroundCueField);
  if (background && cue != 0 && !held) {
    ReloadEffectBackground(m);
    changed = true;
  }
  const u16 mode = Load16(record + kEffectModeWordField);
  if ((mode & kEffectItemKindMask) != itemKind) return changed;
  BuildEffectTouchMaps(m);
  const u16 item = Load16(record + kEffectStepItemField);
  if (item != 0 && step(item, wanted) && Load8(record + kEffectStepPhaseField) == kStepHeld && !held) {
    ReloadEffectStep(m);
    changed = true;
  }
  return changed;
}

bool NumberHit(u16 item, u16 number) { return Matches(number, item); }
bool CueHitByPalette(u16 item, u16 id) { return ObjectUsesPalette(item, false, id); }
bool GroupHitByPalette(u16 item, u16 id) { return ObjectUsesPalette(item, true, id); }

void PostRebuild() { PostEventSet(InputQueue, kRebuildMixEvent, 0); }

}  // namespace

// ---- Palettes, cues and groups ---------------------------------------------------------------

void RefreshMastersForPalette(u16 id, bool keepRunning) {
  bool changed = false;
  const u8 count = MasterCount();
  for (u8 m = 0; m < count; ++m) {
    const u8 kind = MasterKind(m);
    if (kind >= kAssignGroup && kind <= kAssignLastContentKind) {
      if (ObjectUsesPalette(NumberOf(m), IsGroupKind(kind), id)) changed |= ReloadMasterKeepingFades(m, keepRunning);
    } else if (IsEffectKind(kind)) {
      const u32 record = MasterOffset(m);
      const bool background = ObjectUsesPalette(Load16(record + kEffectBackgroundCueField), false, id);
      const u16 items = Load16(record + kEffectModeWordField) & kEffectItemKindMask;
      changed |= RefreshEffectMaster(m, keepRunning, background, items == kEffectOnGroups ? kEffectOnGroups : kEffectOnCues,
                                     items == kEffectOnGroups ? GroupHitByPalette : CueHitByPalette, id);
    } else if (kind == kAssignCueListKind) {
      changed |= RefreshPlayerForPalette(PlayerOf(m), id, keepRunning);
    }
  }
  if (changed) PostRebuild();
}

void RefreshMastersForCue(u16 cue, bool keepRunning) {
  bool changed = false;
  bool players = false;
  const u8 count = MasterCount();
  for (u8 m = 0; m < count; ++m) {
    const u8 kind = MasterKind(m);
    if (IsCueKind(kind)) {
      if (Matches(cue, NumberOf(m))) changed |= ReloadMasterKeepingFades(m, keepRunning);
    } else if (IsEffectKind(kind)) {
      const bool background = Matches(cue, Load16(MasterOffset(m) + kEffectBackgroundCueField));
      changed |= RefreshEffectMaster(m, keepRunning, background, kEffectOnCues, NumberHit, cue);
    } else if (kind == kAssignCueListKind) {
      players |= RefreshPlayerForCue(PlayerOf(m), cue, keepRunning);
    }
  }
  if (changed || players) PostRebuild();
  if (players) PostMastersUpdate();
}

void RefreshMasterCueTimes(u16 cue) {
  bool players = false;
  const u8 count = MasterCount();
  for (u8 m = 0; m < count; ++m) {
    const u8 kind = MasterKind(m);
    if (IsCueKind(kind) && Matches(cue, NumberOf(m))) LoadMasterTimes(m, true);
    if (kind == kAssignCueListKind) players |= RefreshPlayerCueTimes(PlayerOf(m), cue);
  }
  if (players) PostMastersUpdate();
}

void RefreshMastersForGroup(u16 group, bool keepRunning) {
  bool changed = false;
  const u8 count = MasterCount();
  for (u8 m = 0; m < count; ++m) {
    const u8 kind = MasterKind(m);
    if (IsGroupKind(kind)) {
      if (Matches(group, NumberOf(m))) changed |= ReloadMasterKeepingFades(m, keepRunning);
    } else if (IsEffectKind(kind)) {
      changed |= RefreshEffectMaster(m, keepRunning, false, kEffectOnGroups, NumberHit, group);
    }
  }
  if (changed) PostRebuild();
}

void RefreshMasterGroupTimes(u16 group) {
  const u8 count = MasterCount();
  for (u8 m = 0; m < count; ++m) {
    const u8 kind = MasterKind(m);
    const bool channel = kind == kAssignChannel && group == 0;
    if (channel || (IsGroupKind(kind) && Matches(group, NumberOf(m)))) LoadMasterTimes(m, true);
  }
}

// ---- Deletes and moves ----------------------------------------------------------------------

void UnassignDeletedCues(u16 first, u16 last) {
  const u8 count = MasterCount();
  for (u8 m = 0; m < count; ++m) {
    const u8 kind = MasterKind(m);
    if (IsCueKind(kind) && InRange(first, last, NumberOf(m))) {
      UnassignMaster(m);
    } else if (kind == kAssignCueListKind) {
      const bool changed = ClearPlayerDeletedCues(PlayerOf(m), first, last);
      if (PlayerHoldsNoCue(PlayerOf(m))) {
        UnassignMaster(m);
      } else if (changed) {
        PostMastersChanged();
      }
    }
  }
}

void UnassignDeletedGroups(u16 first, u16 last) {
  const u8 count = MasterCount();
  for (u8 m = 0; m < count; ++m) {
    if (IsGroupKind(MasterKind(m)) && InRange(first, last, NumberOf(m))) UnassignMaster(m);
  }
}

void UnassignDeletedEffects(u16 first, u16 last) {
  const u8 count = MasterCount();
  for (u8 m = 0; m < count; ++m) {
    if (IsEffectKind(MasterKind(m)) && InRange(first, last, MasterEffectNumber(m))) UnassignMaster(m);
  }
}

// ---- Effects --------------------------------------------------------------------------------

namespace {

// The new mode word, keeping a bounce going the way it goes now and SHADOW in its phase.
u16 FollowEffectMode(u16 old, u16 mode) {
  if ((mode & 3) == kEffectBounce && ((old & 3) == kEffectBackward || (old & kEffectBounce) != 0))
    mode = static_cast<u16>((mode & ~kEffectBackward) | (old & kEffectBackward));
  if ((mode & kEffectFormMask) == kEffectFormShadow && (old & kEffectFormMask) == kEffectFormShadowBack)
    mode = static_cast<u16>((mode & ~kEffectFormMask) | kEffectFormShadowBack);
  return mode;
}

// A time word and its counter: the counter keeps its fraction of the length.
void RescaleEffectTime(u32 record, u32 timeField, u32 lengthField, u32 counterField, u16 time) {
  const u32 oldLength = Load32(record + lengthField);
  const u32 fraction = RangeProgress(Load32(record + counterField), 0, oldLength);
  const u32 length = TenthsToFadeCount(time, false);
  Store16(record + timeField, time);
  Store32(record + lengthField, length);
  Store32(record + counterField, InterpolateLevel(fraction, 0, length));
}

bool IsBuildOrShadow(u16 form) {
  return form == kEffectFormBuildUp || form == kEffectFormBuildDown || form == kEffectFormShadow ||
         form == kEffectFormShadowBack;
}

// Every master playing the effect, with its step count read again, then the posts.
template <class Act>
void ForEffectMasters(u16 effect, Act act) {
  bool changed = false;
  const u8 count = MasterCount();
  for (u8 m = 0; m < count; ++m) {
    if (!IsEffectKind(MasterKind(m)) || MasterEffectNumber(m) != effect) continue;
    const u32 stored = FindEffectRecord(effect);
    if (stored == 0) continue;
    const u32 record = MasterOffset(m);
    Store16(record + kEffectStepCountWordField, Load16(stored + kEffectStepCountField));
    Store32(record + kEffectStepListField, Load32(stored + kEffectStepsField));
    act(m, record, stored);
    changed = true;
  }
  if (changed) PostMastersChanged();
}

}  // namespace

void RefreshMastersForEffect(u16 number) {
  ForEffectMasters(number, [](u8 m, u32 record, u32 effect) {
    CopyMasterName(record, effect + kEffectTextField, kEffectTextSize);
    const u16 old = Load16(record + kEffectModeWordField);
    const u16 mode = FollowEffectMode(old, Load16(effect + kEffectModeField));
    Store16(record + kEffectModeWordField, mode);
    Store16(record + kEffectBackgroundCueField, Load16(effect + kEffectCueField));
    RescaleEffectTime(record, kEffectInOutTimeWordField, kEffectInOutLengthField, kEffectInOutCounterField,
                      Load16(effect + kEffectInOutTimeField));
    RescaleEffectTime(record, kEffectStepTimeWordField, kEffectStepLengthField, kEffectStepCounterField,
                      Load16(effect + kEffectStepTimeField));
    ReloadEffectBackground(m);
    BuildEffectTouchMaps(m);
    const bool turned = ((old ^ mode) & kEffectBackward) != 0;
    if (turned && IsBuildOrShadow(mode & kEffectFormMask)) {
      std::memset(ArenaPtr(TouchMap(m, 1)), 0, kTouchMapSize);
    } else if (Load8(record + kEffectStepPhaseField) == kStepHeld) {
      Store16(record + kEffectStepItemField, EffectStepItem(m, Load16(record + kEffectStepIndexField)));
      ReloadEffectStep(m);
    }
    UpdateMasterKeyLed(m);
  });
}

void EffectStepInserted(u16 number, u32 index) {
  ForEffectMasters(number, [&](u8 m, u32 record, u32) {
    BuildEffectTouchMaps(m);
    const u16 at = Load16(record + kEffectStepIndexField);
    if (index <= at) {
      if (Load8(record + kEffectRunStateField) != kEffectStopped) {
        Store16(record + kEffectStepIndexField, static_cast<u16>(at + 1));
      } else {
        Store16(record + kEffectStepItemField, EffectStepItem(m, u16{0}));
        ReloadEffectStep(m);
      }
    }
  });
}

void EffectStepDeleted(u16 number, u32 index) {
  ForEffectMasters(number, [&](u8 m, u32 record, u32) {
    if (Load16(record + kEffectStepCountWordField) == 0) {
      UnassignMaster(m);
      return;
    }
    BuildEffectTouchMaps(m);
    const u16 at = Load16(record + kEffectStepIndexField);
    if (index < at) {
      Store16(record + kEffectStepIndexField, static_cast<u16>(at - 1));
    } else if (index == at) {
      const u16 now = at != 0 ? static_cast<u16>(at - 1) : 0;
      Store16(record + kEffectStepIndexField, now);
      Store16(record + kEffectStepItemField, EffectStepItem(m, now));
      ReloadEffectStep(m);
    }
  });
}

}  // namespace zn
