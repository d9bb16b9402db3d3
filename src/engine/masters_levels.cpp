// The masters' derived state: effective levels, the absolute scale, the key LEDs, the
// master options, the release of LEVEL and RATE masters and zeroing every master.
#include <algorithm>

#include "core/effects.h"
#include "core/events.h"
#include "core/key_leds.h"
#include "core/level_math.h"
#include "core/text_screen.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters_load.h"

namespace zn {

namespace {

constexpr u32 kPlayerAreaField = 12;

// The order of the tests is the priority: a held flash beats everything, inhibit masters ignore
// solo, solo silences the rest, and just the normal kinds are scaled down by the absolute masters.
u8 EffectiveLevelOf(u32 record, u8 kind) {
  const u8 flash = Load8(record + kMasterFlashField);
  if (flash != 0) return flash;
  // The index is worked back from the record's offset: a record two record sizes past the start of
  // the table is master 2.
  const u8 position = MasterFadePosition(static_cast<u8>((record - kMastersOffset) / kMasterRecordSize));
  if (IsInhibitKind(kind)) return position;
  if (IsSoloActive()) return 0;
  if (IsAbsoluteKind(kind)) return position;
  return ScaleLevel(position, Load8(kOptionAbsoluteScale));
}

// Stores the level alone. Callers must refresh the absolute scale and the key LED themselves where
// needed.
void RecomputeLevel(u8 master) {
  const u32 record = MasterOffset(master);
  Store8(record + kMasterEffectiveField, EffectiveLevelOf(record, Load8(record + kMasterKindField)));
}

// The targets of a LEVEL or RATE master get its rest value back.
void ApplyScalerValue(u32 record, u8 kind, u8 value) {
  // The values are written straight into the target records; the caller posts the change.
  const u8 bits = Load8(record + kScalerBitsField);
  const u32 field = kind == kAssignLevelMaster ? kCrossfaderLevelField : kCrossfaderRateField;
  for (u32 x = 0; x < 2; ++x) {
    if ((bits & (1u << x)) != 0) Store8(CrossfaderOffset(x) + field, value);
  }
  const u32 count = MasterCount();
  const u32 first = Load8(record + kScalerFirstField);
  const u32 last = std::min<u32>(Load8(record + kScalerLastField), count);
  // Master numbers count from one, so a first of 0 must not reach the loop, where m - 1 would wrap
  // round.
  if (first == 0) return;
  const u32 target = kind == kAssignLevelMaster ? kMasterLevelField : kMasterRateField;
  for (u32 m = first; m <= last; ++m) Store8(MasterOffset(m - 1) + target, value);
}

}  // namespace

// Turns the timeline counter into a 0..255 position: zero up to the fade start, rising to the in
// end, full until the out start, falling to the out end, then zero.
u8 MasterFadePosition(u8 master) {
  const u32 record = MasterOffset(master);
  const u32 n = Load32(record + kMasterCounterField);
  const u32 fadeStart = Load32(record + kMasterFadeStartField);
  const u32 inEnd = Load32(record + kMasterInEndField);
  const u32 outStart = Load32(record + kMasterOutStartField);
  const u32 outEnd = Load32(record + kMasterOutEndField);
  if (n <= fadeStart) return 0;
  // With a fade from 100 to 300 and a counter of 200 this gives 100 * 255 / 200 = 127. The tests
  // leave n strictly between the two ends, so the divisor cannot be 0, and the 64-bit product
  // cannot overflow.
  if (n < inEnd) return static_cast<u8>(static_cast<u64>(n - fadeStart) * 255 / (inEnd - fadeStart));
  if (n <= outStart) return 255;
  // The same sum over the time left: an out fade from 500 to 700 at 650 gives 50 * 255 / 200 = 63.
  if (n < outEnd) return static_cast<u8>(static_cast<u64>(outEnd - n) * 255 / (outEnd - outStart));
  return 0;
}

// Works from the stored effective levels, so these must be up to date first. It returns true if
// the scale changed, which tells the caller that the normal masters need recomputing.
bool UpdateAbsoluteScale() {
  u32 highest = 0;
  const u32 count = MasterCount();
  for (u32 m = 0; m < count; ++m) {
    const u32 record = MasterOffset(m);
    if (IsAbsoluteKind(Load8(record + kMasterKindField)))
      highest = std::max<u32>(highest, Load8(record + kMasterEffectiveField));
  }
  // The strongest absolute master sets the scale: a highest level of 155 leaves 100 for the normal
  // masters, and with none raised the scale is 255.
  const u8 scale = static_cast<u8>(255 - highest);
  if (scale == Load8(kOptionAbsoluteScale)) return false;
  Store8(kOptionAbsoluteScale, scale);
  return true;
}

void UpdateMasterLevel(u8 master) {
  if (master >= MasterCount()) return;
  const u8 kind = MasterKind(master);
  if (!IsContentKind(kind)) return;
  RecomputeLevel(master);
  // Only an absolute master can change the scale, and the other masters are recomputed just when
  // it really moved.
  if (IsAbsoluteKind(kind) && UpdateAbsoluteScale()) UpdateNormalMasterLevels();
  UpdateMasterKeyLed(master);
}

// Recomputes the absolute masters and the scale in one pass. It does not touch normal masters, so
// UpdateNormalMasterLevels has to follow to apply the new scale.
void UpdateAbsoluteMasterLevels() {
  u8 scale = 255;
  Store8(kOptionAbsoluteScale, scale);
  const u32 count = MasterCount();
  for (u32 i = 0; i < count; ++i) {
    const u8 m = static_cast<u8>(i);
    if (!IsAbsoluteKind(MasterKind(m))) continue;
    RecomputeLevel(m);
    // The smallest remainder wins: levels of 100 and 180 leave 155 and 75, so the scale becomes
    // 75.
    scale = std::min<u8>(scale, static_cast<u8>(255 - Load8(MasterOffset(m) + kMasterEffectiveField)));
    UpdateMasterKeyLed(m);
  }
  Store8(kOptionAbsoluteScale, scale);
}

void UpdateNormalMasterLevels() {
  const u32 count = MasterCount();
  for (u32 i = 0; i < count; ++i) {
    const u8 m = static_cast<u8>(i);
    if (!IsNormalKind(MasterKind(m))) continue;
    RecomputeLevel(m);
    UpdateMasterKeyLed(m);
  }
}

bool AnyMasterFlashing() {
  const u32 count = MasterCount();
  for (u32 m = 0; m < count; ++m) {
    const u32 record = MasterOffset(m);
    const u8 kind = Load8(record + kMasterKindField);
    // Just kinds 1 to 5 count here, so a flash value on another kind neither starts solo nor keeps
    // it going.
    if (kind >= 1 && kind <= 5 && Load8(record + kMasterFlashField) != 0) return true;
  }
  return false;
}

void UpdateMasterKeyLed(u8 master) {
  if (master >= MasterCount()) return;
  const u32 record = MasterOffset(master);
  const u8 kind = Load8(record + kMasterKindField);
  u8 state = kLedOff;
  if (IsContentKind(kind)) {
    // A running GO shows before a raised level, and an assigned master at zero still gets state 1,
    // which sets it apart from an unassigned one.
    state = Load8(record + kMasterGoField) != 0 ? 3 : (Load8(record + kMasterEffectiveField) != 0 ? 2 : 1);
  } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
    const u8 run = Load8(record + kEffectRunStateField);
    state = run >= 2 ? 3 : (run == 1 ? 2 : 1);
  } else if (kind == kAssignCueListKind) {
    const u32 player = record + kPlayerAreaField;
    const u8 s = Load8(player + kPlayerStateField);
    if (s == 3 || s == 4 || s >= 6) {
      state = 3;
    } else {
      // The whole chain of tests is the condition of the choice: state 2, state 5 or a cue on the
      // out side gives 2, otherwise 1.
      state = s == 2 || s == 5 || Load16(player + kPlayerOutCueField) != 0 ? 2 : 1;
    }
  } else if (kind == kAssignLevelMaster) {
    state = Load8(record + kScalerValueField) != kFullPlaybackLevel ? 2 : 1;
  } else if (kind == kAssignRateMaster) {
    // The rate is compared after the table lookup, so what counts is whether the resulting rate is
    // 100, not the raw fader value.
    state = RateTable[Load8(record + kScalerValueField)] != 100 ? 2 : 1;
  }
  SetKeyLed(static_cast<u8>(kMasterKeyLedBase + master), state);
}

// A new flash level also reaches the keys already held, so the output follows while they are down.
void SetFlashLevel(u8 level) {
  Store8(kOptionFlashLevel, level);
  bool absolute = false;
  bool normal = false;
  bool any = false;
  const u32 count = MasterCount();
  for (u32 i = 0; i < count; ++i) {
    const u8 m = static_cast<u8>(i);
    const u32 record = MasterOffset(m);
    const u8 kind = Load8(record + kMasterKindField);
    if (!IsContentKind(kind) || Load8(record + kMasterFlashField) == 0) continue;
    Store8(record + kMasterFlashField, level);
    any = true;
    if (IsAbsoluteKind(kind)) absolute = true;
    if (IsInhibitKind(kind)) {
      // Inhibit masters depend on neither solo nor the absolute scale, so one can be updated
      // alone; the others are gathered for the two passes below.
      UpdateMasterLevel(m);
    } else {
      normal = true;
    }
  }
  // Absolute masters go before normal ones, which read the scale that this call stores.
  if (absolute) UpdateAbsoluteMasterLevels();
  if (normal) UpdateNormalMasterLevels();
  // Without a held flash the mix is unchanged and needs no rebuild.
  if (any) PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostMastersUpdate();
}

void SetSmKeyMode(u8 mode) {
  Store8(kOptionSmKeyMode, mode);
  PostMastersUpdate();
}

void SetSoloMode(u8 mode) {
  Store8(kOptionSoloMode, mode);
  if (mode == 1) {
    // Switching solo on while a key is already held has to take effect at once, not at the next
    // press.
    if (AnyMasterFlashing()) {
      Store8(kOptionSoloActive, 1);
      UpdateAbsoluteMasterLevels();
      UpdateNormalMasterLevels();
      PostEventSet(InputQueue, kRebuildMixEvent, 0);
    }
  } else {
    const u32 count = MasterCount();
    for (u32 m = 0; m < count; ++m) {
      // Going through SetMasterFlash ends the parts that the flash started, and the last release
      // also clears the active solo. Masters that are not flashing return early.
      if (IsContentKind(MasterKind(static_cast<u8>(m)))) SetMasterFlash(static_cast<u8>(m), 0);
    }
  }
  PostMastersUpdate();
}

// Call this while the record still holds the old kind, bits and range, as they say which targets
// to restore. Kinds other than LEVEL and RATE have no targets and are left alone.
void ReleaseMasterAssignment(u8 master) {
  if (master >= MasterCount()) return;
  const u32 record = MasterOffset(master);
  const u8 kind = Load8(record + kMasterKindField);
  if (kind != kAssignLevelMaster && kind != kAssignRateMaster) return;
  ApplyScalerValue(record, kind, kind == kAssignLevelMaster ? kFullPlaybackLevel : kNormalPlaybackRate);
  PostMastersChanged();
}

void ClearPageLoadPending() {
  // Covers the whole table of slots rather than the current master count, so no stale mark stays
  // in an unused record.
  for (u32 m = 0; m < kMasterSlots; ++m) Store8(MasterOffset(m) + kMasterPageLoadField, 0);
}

void ZeroAllMasters() {
  // Solo and the scale are put back first, so that key LEDs and levels worked out later start from
  // a neutral state.
  Store8(kOptionSoloActive, 0);
  Store8(kOptionAbsoluteScale, kFullPlaybackLevel);
  const u32 count = MasterCount();
  for (u32 i = 0; i < count; ++i) {
    const u8 m = static_cast<u8>(i);
    const u32 record = MasterOffset(m);
    Store8(record + kMasterRateField, kNormalPlaybackRate);
    Store8(record + kMasterLevelField, kFullPlaybackLevel);
    const u8 kind = Load8(record + kMasterKindField);
    u8* takeover = ArenaPtr(record + kMasterTakeoverField);
    if (IsContentKind(kind)) {
      ArmTakeover(takeover, 0);
      Store8(record + kMasterGoField, 0);
      Store8(record + kMasterEffectiveField, 0);
      Store8(record + kMasterFlashField, 0);
      // A counter of 0 makes the position 0, in keeping with the take-over armed at 0 above.
      Store32(record + kMasterCounterField, 0);
      // With every fader value at zero a waiting page entry can be taken now; just a master
      // without one reloads its own contents and times.
      if (LoadMasterFromPage(m) == 0) {
        LoadMasterContents(m);
        LoadMasterTimes(m, false);
      }
    } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
      ArmTakeover(takeover, kind == kAssignEffectLevel ? kFullPlaybackLevel : kNormalPlaybackRate);
      const u32 effect = FindEffectRecord(Load16(record + kMasterEffectNumberField));
      // The effect may no longer exist; the mode already in the record is then kept.
      if (effect != 0) Store16(record + kEffectModeWordField, Load16(effect + kEffectModeField));
      ResetEffectMaster(m);
    } else if (kind == kAssignCueListKind) {
      ZeroPlayer(record + kPlayerAreaField);
    } else if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
      ArmTakeover(takeover, kind == kAssignLevelMaster ? kFullPlaybackLevel : kNormalPlaybackRate);
    }
    UpdateMasterKeyLed(m);
  }
  PostMastersChanged();
}

}  // namespace zn
