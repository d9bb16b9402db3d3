// The masters' faders and keys: every fader works through its take-over, so that a stored
// value (after a page call, a GO, a remote move or a show load) never jumps to where the
// physical fader happens to stand; the key flashes, solos or toggles the timed GO.
#include <algorithm>

#include "core/beeper.h"
#include "core/events.h"
#include "core/key_leds.h"
#include "core/level_math.h"
#include "core/text_screen.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters_load.h"
#include "engine/output.h"

namespace zn {

namespace {

// A cue-list master keeps its player inside its own master record, starting at byte 12, so a
// player field lies at record + 12 + field.
constexpr u32 kPlayerAreaField = 12;
// These are the panel fader event numbers with kRemoteInputMark set. NudgeMaster adds the master
// index to get the event for one master.
constexpr u16 kRemoteFaderEventBase = kRemoteInputMark | kFaderEventBase;

u8* TakeoverOf(u32 record) { return ArenaPtr(record + kMasterTakeoverField); }
// The field holds the flash level itself, not a plain flag, so a non-zero value means that the key
// is held.
bool Flashing(u32 record) { return Load8(record + kMasterFlashField) != 0; }
// Non-zero means that the player's fade runs against the fader's travel; the value must then be
// mirrored, as NudgeMaster does with 255 - value.
bool FaderEnd(u32 player) { return Load8(player + kPlayerFaderEndField) != 0; }

void BeepOnPickUp(TakeoverResult r) {
  if (TakeoverPickedUp(r)) StartBeeps(1);
}

// A fader that reaches a master waiting for the pending page lets it take its entry.
void PageCheck(u8 master) {
  // A non-zero result means that a page entry was taken, which is confirmed with one beep.
  if (LoadMasterFromPage(master) != 0) StartBeeps(1);
}

// Position of the in counter between the in fade's start and end, on the 0..255 scale that the
// take-over compares with the fader.
u8 PlayerInProgress(u32 player) {
  return static_cast<u8>(RangeProgress(Load32(player + kPlayerInCounterField), Load32(player + kPlayerInStartField),
                                       Load32(player + kPlayerInEndField)));
}

// The parts whose start the counter crossed between old and now: started going up, ended
// coming down.
void CrossMasterParts(u8 master, u32 record, u32 old, u32 counter) {
  // Both tests treat a counter standing exactly on the start as not yet started. With a start of
  // 100, a move from 100 to 101 starts the part, a move from 101 to 100 ends it, and an unchanged
  // counter does neither.
  auto cross = [&](u32 start, u8 which) {
    if (old <= start && start < counter) StartMasterParts(master, kMixBufferOffset, which);
    if (counter <= start && start < old) EndMasterParts(master, kMixBufferOffset, which);
  };
  cross(Load32(record + kMasterDelayEndField), kMasterBasePart);
  // Without the parts flag the slots hold nothing to play, so the base part is the whole master.
  if (Load8(record + kMasterPartsField) == 0) return;
  for (u8 p = 1; p <= kPartSlotCount; ++p) {
    const u32 slot = PartSlot(MasterParts(record), p);
    if (Load8(slot + kSlotSourceField) != 0) cross(Load32(slot + kSlotStartField), p);
  }
}

// The fader does not set a level directly: it places the timeline counter, and the level is then
// derived from that counter. This lets a timed GO and the fader hand over to each other at the
// same point.
void MoveContentFader(u8 m, u32 record, u8 position) {
  // The current position goes in, and the take-over replaces it with the value to apply once the
  // fader has control.
  u8 value = MasterFadePosition(m);
  const TakeoverResult r = TrackTakeover(TakeoverOf(record), position, &value);
  if (r == kTakeoverNoEffect) return;
  // The old counter is read before the store below, since the crossing tests need both ends of the
  // move.
  const u32 old = Load32(record + kMasterCounterField);
  BeepOnPickUp(r);
  // Moving the fader by hand stops a running timed GO, which would otherwise go on driving the
  // same counter.
  Store8(record + kMasterGoField, 0);
  const u8 downMode = Load8(kOptionFaderDownMode);
  const u32 fadeStart = Load32(record + kMasterFadeStartField);
  const u32 inEnd = Load32(record + kMasterInEndField);
  // The two modes differ for a master standing exactly at the in end. With an in end of 200 and a
  // counter of 200, mode 0 takes the out fade, while the other modes run the in fade backwards.
  const bool inZone = downMode == 0 ? inEnd > old : inEnd >= old;
  u32 counter;
  if (inZone) {
    counter = InterpolateLevel(value, fadeStart, inEnd);
    Store32(record + kMasterCounterField, counter);
    // While the key is held, SetMasterFlash has already started the waiting parts, so crossings
    // are not acted on here.
    if (!Flashing(record)) {
      if (old <= fadeStart && fadeStart < counter) MoveMasterToTouchEnd(m);
      CrossMasterParts(m, record, old, counter);
    }
  } else {
    const u32 outEnd = Load32(record + kMasterOutEndField);
    // The out fade runs forward as the fader goes down, so the value is mirrored: 255 becomes 0
    // and 0 becomes 255.
    counter = InterpolateLevel(static_cast<u8>(255 - value), Load32(record + kMasterOutStartField), outEnd);
    // Reaching the out end returns the counter to 0, which also satisfies the reload test below.
    if (counter >= outEnd) counter = 0;
    Store32(record + kMasterCounterField, counter);
  }
  // The level is computed from the stored counter, so this has to follow both branches.
  UpdateMasterLevel(m);
  // Fader-down mode 1 reverses the in fade, so an unchanged master keeps its contents at
  // zero; a reload waiting for the master is taken there in either mode.
  const bool keep = Load8(record + kMasterReloadField) == 0 && downMode == 1;
  // Contents come before times, because the times of the part slots depend on which slots the
  // contents filled. Loading the times with keep false also sets the counter back to 0.
  if (!keep && !Flashing(record) && counter <= fadeStart) {
    LoadMasterContents(m);
    LoadMasterTimes(m, false);
  }
  PostMastersChanged();
}

// The level and the rate of an effect share this path; kind selects which byte of the record is
// tracked and written.
void MoveEffectFader(u32 record, u8 kind, u8 position) {
  const u32 field = record + (kind == kAssignEffectLevel ? kEffectLevelField : kEffectRateField);
  u8 value = Load8(field);
  const TakeoverResult r = TrackTakeover(TakeoverOf(record), position, &value);
  if (r == kTakeoverNoEffect) return;
  Store8(field, value);
  BeepOnPickUp(r);
  // A new level changes the mix at once if the effect is running. A new rate needs no rebuild
  // here, as it is just stored.
  if (kind == kAssignEffectLevel && Load8(record + kEffectRunStateField) != kEffectStopped)
    PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostMastersUpdate();
}

void MoveCueListFader(u8 m, u32 record, u8 position) {
  const u32 player = record + kPlayerAreaField;
  u8 value = PlayerInProgress(player);
  // The take-over is tracked before the state is looked at, so the fader position stays known even
  // for an empty player.
  const TakeoverResult r = TrackTakeoverInv(TakeoverOf(record), position, FaderEnd(player), &value);
  if (r == kTakeoverNoEffect) return;
  u8 state = Load8(player + kPlayerStateField);
  // An empty player has no fade for the fader to drive.
  if (state == kPlayerEmpty) return;
  // Two things hand the player to the fader: picking up its value, or the first effective move of
  // a loaded player. In other states, a move without a pick-up leaves the counters alone.
  if (TakeoverPickedUp(r) || state == kPlayerLoaded) {
    // A loaded player starts silently; the beep marks taking over a fade from another state.
    if (TakeoverPickedUp(r) && state != kPlayerLoaded) StartBeeps(1);
    state = kPlayerManual;
    Store8(player + kPlayerStateField, state);
    MoveMasterToTouchEnd(m);
    UpdatePlayerKeyLeds(player);
    UpdateMasterKeyLed(m);
  }
  if (state == kPlayerManual) {
    const u32 old = Load32(player + kPlayerInCounterField);
    const u32 inStart = Load32(player + kPlayerInStartField);
    const u32 counter = InterpolateLevel(value, inStart, Load32(player + kPlayerInEndField));
    // Both counters take the same value, so under manual control the in and out sides run in step.
    // They are stored first because the part calls below are handed just the player and the old
    // counter.
    Store32(player + kPlayerInCounterField, counter);
    Store32(player + kPlayerOutCounterField, counter);
    // The out side has run to its end and has a reload waiting, so the player is set to its row
    // again.
    if (counter >= Load32(player + kPlayerOutEndField) && Load8(player + kPlayerOutReloadField) != 0)
      CueListPlayerToRow(player, 0);
    // Back at the in start nothing of the incoming step is showing, so a waiting reload can
    // replace it here.
    if (counter <= inStart && Load8(player + kPlayerInReloadField) != 0) {
      LoadPlayerInSide(player, 0);
      LoadPlayerTimes(player, true);
    }
    StartCrossedPlayerParts(player, old);
    if (Load8(player + kPlayerBackField) == 0) EndCrossedPlayerParts(player, old);
    // The counter is read again from the player, since the reload above may have changed it, and
    // before the fade is completed, which may move the player on.
    const bool crossed = old <= inStart && inStart < Load32(player + kPlayerInCounterField);
    CompletePlayerManualFade(player);
    // The completed step may have taken a page entry: a master that is no cue list any
    // more runs no cue command.
    if (crossed && MasterKind(m) == kAssignCueListKind) RunCueCommand(player);
    UpdateMasterKeyLed(m);
  }
  PostMastersUpdate();
}

// One value is spread to its targets, the crossfaders chosen by bits and a range of masters. The
// value stays in the scaler's record for the next take-over.
void MoveScalerFader(u8 m, u32 record, u8 kind, u8 position) {
  u8 value = Load8(record + kScalerValueField);
  const TakeoverResult r = TrackTakeover(TakeoverOf(record), position, &value);
  if (r == kTakeoverNoEffect) return;
  BeepOnPickUp(r);
  Store8(record + kScalerValueField, value);
  const u8 bits = Load8(record + kScalerBitsField);
  for (u8 x = 0; x < kCrossfaderCount; ++x) {
    // Bit x selects crossfader x, so bits of 2 reach crossfader 1 alone.
    if ((bits & (1u << x)) == 0) continue;
    if (kind == kAssignLevelMaster) {
      SetCrossfaderLevel(x, value);
    } else {
      SetCrossfaderRate(x, value);
    }
  }
  const u32 first = Load8(record + kScalerFirstField);
  // First and last count masters from one and last is capped at the master count: 3 to 5 writes
  // the records with index 2, 3 and 4.
  const u32 last = std::min<u32>(Load8(record + kScalerLastField), MasterCount());
  const u32 target = kind == kAssignLevelMaster ? kMasterLevelField : kMasterRateField;
  for (u32 t = std::max<u32>(first, 1); t <= last; ++t) Store8(MasterOffset(t - 1) + target, value);
  UpdateMasterKeyLed(m);
  PostMastersChanged();
  // The crossfader update is posted just when one of the two crossfaders was a target.
  if ((bits & 3) != 0) PostEventSet(UpdateQueue, kCrossfaderUpdateEvent, 0);
}

// The value the master's fader sets, 0..255: a cue-list master's is its in fade's progress.
u8 FaderValueOf(u32 record, u8 m, u8 kind) {
  if (IsContentKind(kind)) return MasterFadePosition(m);
  if (kind == kAssignEffectLevel) return Load8(record + kEffectLevelField);
  if (kind == kAssignEffectRate) return Load8(record + kEffectRateField);
  if (kind == kAssignLevelMaster || kind == kAssignRateMaster) return Load8(record + kScalerValueField);
  // Whatever is left is read as a cue list, so callers must sort out kAssignNone first.
  return PlayerInProgress(record + kPlayerAreaField);
}

}  // namespace

// Sends a fader move to the handler for the master's kind. An index beyond the master count is
// ignored.
void MoveMasterFader(u8 m, u8 position) {
  if (m >= MasterCount()) return;
  const u32 record = MasterOffset(m);
  const u8 kind = MasterKind(m);
  if (kind == kAssignNone) {
    // An unassigned master has no value to set, but its take-over still follows the fader, so the
    // position is known when something is assigned later.
    u8 scratch = 0;
    TrackTakeover(TakeoverOf(record), position, &scratch);
  } else if (IsContentKind(kind)) {
    MoveContentFader(m, record, position);
  } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
    MoveEffectFader(record, kind, position);
  } else if (kind == kAssignCueListKind) {
    MoveCueListFader(m, record, position);
  } else if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
    MoveScalerFader(m, record, kind, position);
  }
  // This runs after a move of whatever kind, even one without effect, because a master waiting for
  // the page may be unassigned.
  PageCheck(m);
}

void ToggleMasterGo(u8 m) {
  // Timed GO exists for content kinds alone; effects, cue lists and scalers are left untouched.
  if (m >= MasterCount() || !IsContentKind(MasterKind(m))) return;
  const u32 record = MasterOffset(m);
  Store8(record + kMasterGoField, Load8(record + kMasterGoField) != 0 ? 0 : 1);
  UpdateMasterKeyLed(m);
  PostMastersUpdate();
}

// Press and release share this path. The flash level is stored first, then the levels are derived
// from it, and last the parts that the timeline has not reached are started or ended.
void SetMasterFlash(u8 m, u8 pressed) {
  if (m >= MasterCount()) return;
  const u8 kind = MasterKind(m);
  if (!IsContentKind(kind)) return;
  const u32 record = MasterOffset(m);
  const u8 level = pressed != 0 ? GetFlashLevel() : 0;
  // A repeated press or release changes nothing and must not start or end the parts a second time.
  if (Load8(record + kMasterFlashField) == level) return;
  Store8(record + kMasterFlashField, level);
  const bool inhibit = IsInhibitKind(kind);
  // The first flash in solo mode darkens the other masters, so their levels are recomputed too.
  // Absolute masters go first, since they set the scale that normal masters are multiplied by.
  // Inhibit masters do not trigger solo.
  if (pressed != 0 && !inhibit && GetSoloMode() == 1 && !IsSoloActive()) {
    Store8(kOptionSoloActive, 1);
    UpdateAbsoluteMasterLevels();
    UpdateNormalMasterLevels();
  } else if (pressed == 0 && !inhibit && IsSoloActive() && !AnyMasterFlashing()) {
    Store8(kOptionSoloActive, 0);
    UpdateAbsoluteMasterLevels();
    UpdateNormalMasterLevels();
  } else {
    UpdateMasterLevel(m);
  }
  const u32 counter = Load32(record + kMasterCounterField);
  const u32 delayEnd = Load32(record + kMasterDelayEndField);
  const bool parts = Load8(record + kMasterPartsField) != 0;
  // Picks the filled slots whose start the counter has not passed. If a slot starting at 40 was
  // started by a flash and the fader has moved to 60 meanwhile, the release skips it and it plays
  // on.
  auto forWaitingParts = [&](auto act) {
    if (!parts) return;
    for (u8 p = 1; p <= kPartSlotCount; ++p) {
      const u32 slot = PartSlot(MasterParts(record), p);
      if (Load8(slot + kSlotSourceField) != 0 && Load32(slot + kSlotStartField) >= counter) act(p);
    }
  };
  if (pressed != 0) {
    if (counter <= Load32(record + kMasterFadeStartField)) MoveMasterToTouchEnd(m);
    if (counter <= delayEnd) StartMasterParts(m, kMixBufferOffset, kMasterBasePart);
    forWaitingParts([&](u8 p) { StartMasterParts(m, kMixBufferOffset, p); });
  } else {
    if (counter <= delayEnd) EndMasterParts(m, kMixBufferOffset, kMasterBasePart);
    forWaitingParts([&](u8 p) { EndMasterParts(m, kMixBufferOffset, p); });
    // A reload that came up during the flash was held back by MoveContentFader and is taken now,
    // if the master stands at zero.
    if (Load8(record + kMasterReloadField) != 0 && counter <= Load32(record + kMasterFadeStartField)) {
      LoadMasterContents(m);
      LoadMasterTimes(m, false);
    }
    PageCheck(m);
  }
  PostMastersChanged();
}

u8 MasterFaderValue(u8 m) {
  if (m >= MasterCount()) return 0;
  const u8 kind = MasterKind(m);
  return kind == kAssignNone ? 0 : FaderValueOf(MasterOffset(m), m, kind);
}

// A step is turned into an absolute value and posted as a fader event, so it goes through the same
// handling as a real move.
void NudgeMaster(u8 m, i16 step) {
  if (m >= MasterCount()) return;
  const u32 record = MasterOffset(m);
  const u8 kind = MasterKind(m);
  if (kind == kAssignNone) return;
  if (IsContentKind(kind)) Store8(record + kMasterGoField, 0);
  // The sum is formed as an int and clamped before narrowing: 250 plus 10 gives 255 instead of
  // wrapping to 4.
  u8 value = static_cast<u8>(std::clamp(FaderValueOf(record, m, kind) + step, 0, 255));
  if (kind == kAssignCueListKind) {
    // The fader of a turned-round cue list reads from the top.
    const u32 player = record + kPlayerAreaField;
    if (FaderEnd(player)) value = static_cast<u8>(255 - value);
    // MoveCueListFader moves the counters in the manual state alone, so the state is set here for
    // the posted event to take effect.
    if (Load8(player + kPlayerStateField) != kPlayerEmpty) Store8(player + kPlayerStateField, kPlayerManual);
  }
  // The take-over is put in control, so the posted value applies without first having to meet the
  // current one.
  TakeoverOf(record)[kTakeoverStateOffset] = kTakeoverInControl;
  PostEventSet(InputQueue, static_cast<u16>(kRemoteFaderEventBase + m), value);
}

void PanelMasterFader(u8 m, u8 pressed, u8 level) {
  if (m >= MasterCount()) return;
  const u32 record = MasterOffset(m);
  PostEvent(InputQueue, static_cast<u16>(kFlashEventBase + m), pressed != 0 ? 1 : 0);
  if (MasterKind(m) == kAssignCueListKind) {
    const u32 player = record + kPlayerAreaField;
    // A player not under manual control is left running: the panel level is noted in the
    // take-over, the returned value is dropped, and the take-over is armed without posting a fader
    // event.
    if (Load8(player + kPlayerStateField) != kPlayerManual) {
      u8 value = PlayerInProgress(player);
      TrackTakeoverInv(TakeoverOf(record), level, FaderEnd(player), &value);
      ArmPlayerTakeover(player);
      return;
    }
  }
  PostEventSet(InputQueue, static_cast<u16>(kFaderEventBase + m), level);
}

// Takes the physical positions as they stand, without moving a master. The array must have an
// entry for each master up to the master count.
void SyncMasterFaders(const u8* faders) {
  const u32 count = MasterCount();
  for (u32 i = 0; i < count; ++i) {
    const u8 m = static_cast<u8>(i);
    const u32 record = MasterOffset(m);
    const u8 kind = MasterKind(m);
    if (kind == kAssignNone) continue;
    u8* takeover = TakeoverOf(record);
    // The position is stored before arming, so the take-over already holds where the fader stands
    // when it is set against the master's value.
    takeover[kTakeoverPositionOffset] = faders[m];
    if (kind == kAssignCueListKind) {
      ArmPlayerTakeover(record + kPlayerAreaField);
    } else {
      ArmTakeover(takeover, FaderValueOf(record, m, kind));
    }
  }
}

void ResetSoloModes() {
  SetSmKeyMode(0);
  // Leaving solo mode also lets go of the flashes still held, by way of SetMasterFlash.
  SetSoloMode(0);
  SetKeyLed(kFlashModeLed, kLedOff);
}

}  // namespace zn
