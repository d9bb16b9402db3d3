#include "engine/effect_steps.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/effects.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/masters_contents.h"
#include "engine/masters_load.h"
#include "engine/output.h"
#include "engine/shapes_runtime.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

u32 RandomSeed = 0;

// CaptureStepStartLevels gathers its levels here before it packs them; a static area, since
// the list it writes may be the one it reads.
std::array<u8, kTouchMapSize> CaptureMap;

// The cells the step lists of MergeStepLists name: bit 0 the out list, bit 1 the in list.
std::array<u8, kTouchMapSize> MergeMarks;
std::array<u8, kTouchMapSize> MergeOut;
std::array<u8, kTouchMapSize> MergeIn;
constexpr u8 kInOut = 1;
constexpr u8 kInIn = 2;

bool IsEffectKind(u8 kind) { return kind == kAssignEffectLevel || kind == kAssignEffectRate; }

// The record of a master that plays an effect, 0 for any other.
u32 EffectRecord(u8 master) {
  if (master >= MasterCount() || !IsEffectKind(MasterKind(master))) return 0;
  return MasterOffset(master);
}

// Whether an arena offset is the record of an effect master of the count.
bool IsEffectRecord(u32 record) {
  if (record < kMastersOffset) return false;
  const u32 at = record - kMastersOffset;
  if (at % kMasterRecordSize != 0 || at / kMasterRecordSize >= MasterCount()) return false;
  return IsEffectKind(Load8(record + kMasterKindField));
}

// Channels, then one byte per fixture.
u32 StepMapCells() { return ChannelCount() + kFixtureCount; }

u8* StepMap(u8 master) { return ArenaPtr(TouchMap(master, 1)); }

LevelListRef InList(u32 record) { return IntensityListIn(Load32(record + kEffectStepIntensityField)); }
LevelListRef OutList(u8 master) { return LevelListRef{StepCrossfadeBuffer(master), kStepCrossfadeSize}; }

void EmptyStepList(LevelListRef list) {
  if (list.bytes < 4) return;
  Store16(list.offset, kListEnd);
  Store16(list.offset + 2, kListEnd);
}

void ClearStepMap(u8 master) { std::memset(StepMap(master), 0, kTouchMapSize); }

u8 LevelByte(u16 level) { return static_cast<u8>(std::min<u16>(level, 255)); }

// Visits every cell of a compact step list with its level: the fixture entries, then the
// channels (runs one by one). Cells beyond the step map are left out.
template <class Visit>
void ForStepListCells(LevelListRef list, Visit visit) {
  if (list.offset == 0) return;
  const u32 channels = ChannelCount();
  const u32 cells = StepMapCells();
  const u32 end = list.offset + list.bytes;
  u32 pos = list.offset;
  for (;; pos += 4) {
    if (pos + 2 > end) return;
    const u16 cell = Load16(pos);
    if (cell == kListEnd) break;
    if (pos + 4 > end) return;
    if (cell >= channels && cell < cells) visit(u32{cell}, LevelByte(Load16(pos + 2)));
  }
  pos += 2;
  ForEachListCell(LevelListRef{pos, end - pos}, true, channels, [&](u32 cell, u16 level, bool palette) {
    if (!palette) visit(cell, LevelByte(level));
  });
}

// Appends entries to a compact list, always keeping room for the end marks still to come,
// so that the list is whole even when its room runs out.
class StepListWriter {
 public:
  explicit StepListWriter(LevelListRef room) : pos_(room.offset), end_(room.offset + room.bytes) {
    ok_ = room.offset != 0 && room.bytes >= 4;
  }
  bool Whole() const { return ok_; }
  void Put(u16 a, u16 b) {
    if (ok_ && pos_ + 4 + 2 + reserve_ <= end_) {
      Store16(pos_, a);
      Store16(pos_ + 2, b);
      pos_ += 4;
    }
  }
  void Put(u16 a, u16 b, u16 c) {
    if (ok_ && pos_ + 6 + 2 + reserve_ <= end_) {
      Store16(pos_, a);
      Store16(pos_ + 2, b);
      Store16(pos_ + 4, c);
      pos_ += 6;
    }
  }
  void EndPart() {
    if (!ok_) return;
    Store16(pos_, kListEnd);
    pos_ += 2;
    reserve_ = 0;
  }

 private:
  u32 pos_;
  u32 end_;
  u32 reserve_ = 2;  // the channel part's end mark, still to come behind the fixture part's
  bool ok_;
};

// The steps the effect can choose from: its count word, but never more than its list holds.
u32 StepCount(u32 record) {
  const u32 count = Load16(record + kEffectStepCountWordField);
  const LevelListRef list = ListOfHandle(Load32(record + kEffectStepListField));
  u32 items = 0;
  while (items < count && 2 * items + 2 <= list.bytes && Load16(list.offset + 2 * items) != kEffectStepsEnd)
    ++items;
  return items;
}

u16 StepItemAt(u32 record, u32 index) {
  const LevelListRef list = ListOfHandle(Load32(record + kEffectStepListField));
  if (2 * index + 2 > list.bytes) return 0;
  const u16 item = Load16(list.offset + 2 * index);
  return item == kEffectStepsEnd ? 0 : item;
}

u16 Form(u32 record) { return Load16(record + kEffectModeWordField) & kEffectFormMask; }
u16 FadeKind(u32 record) { return Load16(record + kEffectModeWordField) & kEffectFadeKindMask; }
bool IsBuildForm(u16 form) { return form == kEffectFormBuildUp || form == kEffectFormBuildDown || form == kEffectFormShadow; }
bool IsMergeKind(u16 kind) { return kind == kEffectFadeOverlap || kind == kEffectFadeCross; }
bool IsForward(u32 record) { return (Load16(record + kEffectModeWordField) & kEffectBackward) == 0; }

// The index and the direction the effect stands at, clamped to its steps.
struct Travel {
  u32 index = 0;
  u32 count = 0;
  bool forward = true;
};
Travel TravelOf(u32 record) {
  Travel t;
  t.count = StepCount(record);
  t.index = std::min<u32>(Load16(record + kEffectStepIndexField), t.count == 0 ? 0 : t.count - 1);
  t.forward = IsForward(record);
  return t;
}

// The next index of a forward or backward travel; bounce (not in SHADOW's first phase)
// turns at an end and plays the end step twice.
u32 NextTravelIndex(u32 record, const Travel& t, u16 form) {
  const u16 mode = Load16(record + kEffectModeWordField);
  const bool bounce = (mode & kEffectBounce) != 0 && form != kEffectFormShadow;
  if (t.forward) {
    if (t.index + 1 < t.count) return t.index + 1;
    if (!bounce) return 0;
  } else {
    if (t.index > 0) return t.index - 1;
    if (!bounce) return t.count - 1;
  }
  Store16(record + kEffectModeWordField, static_cast<u16>(mode ^ kEffectBackward));
  return t.index;
}

// RANDOM and CHAOS: a step length of 1 .. 2T - 1 tenths around the step time T (one tenth
// for T = 0), then any step.
u32 RandomStepIndex(u32 record, u32 count) {
  const i32 t = Load16(record + kEffectStepTimeWordField);
  const i32 d = t == 0 ? 1 : t;
  const i32 r = static_cast<i16>(NextRandom());
  const i32 tenths = std::clamp<i32>(t + r % d, 0, 0xFFFF);
  Store32(record + kEffectStepLengthField, TenthsToFadeCount(static_cast<u16>(tenths), false));
  return NextRandom() % count;
}

void LoadChosenStep(u8 master, u32 record) {
  LoadEffectStep(master);
  SetFadeStartsFromCells(AttributeListIn(Load32(record + kEffectStepAttributeField)), kMixBufferOffset);
  const u8 row = Load8(record + kEffectStepRowField);
  if (row < kNoShapeRow) PlayShapeRow(row);
}

void CountLap(u32 record) {
  const u8 laps = Load8(record + kEffectLapsField);
  if (Load8(record + kEffectRunStateField) < kEffectRunning || laps == 0 || !IsEffectLapStart(record)) return;
  Store8(record + kEffectLapsField, static_cast<u8>(laps - 1));
  if (laps == 1) Store8(record + kEffectRunStateField, kEffectFadingOut);
}

// Copies the in list into the out list; a list longer than the out list's room (only a
// damaged one) is packed through a map instead, which always fits.
void CopyInToOut(u8 master, u32 record) {
  const LevelListRef in = InList(record);
  const LevelListRef out = OutList(master);
  u32 length = 0;
  u32 ends = 0;
  for (u32 pos = in.offset; in.offset != 0 && pos + 2 <= in.offset + in.bytes && ends < 2;) {
    const u16 word = Load16(pos);
    if (word == kListEnd) {
      ++ends;
      pos += 2;
    } else {
      pos += (ends == 1 && (word & kListRunBit) != 0) ? 6 : 4;
    }
    length = pos - in.offset;
  }
  if (ends == 2 && length <= out.bytes) {
    std::memmove(ArenaPtr(out.offset), ArenaPtr(in.offset), length);
    return;
  }
  CaptureMap.fill(0);
  ForStepListCells(in, [](u32 cell, u8 level) { CaptureMap[cell] = level; });
  PackStepMap(out, CaptureMap.data());
}

// The cells of the two lists with their scaled levels, for the merges.
template <class Combine>
void MergeStepLists(u8* map, LevelListRef out, LevelListRef in, u8 outWeight, u8 inWeight, Combine combine) {
  const u32 cells = StepMapCells();
  std::fill_n(MergeMarks.begin(), cells, 0);
  ForStepListCells(out, [&](u32 cell, u8 level) {
    MergeMarks[cell] |= kInOut;
    MergeOut[cell] = level;
  });
  ForStepListCells(in, [&](u32 cell, u8 level) {
    MergeMarks[cell] |= kInIn;
    MergeIn[cell] = level;
  });
  for (u32 cell = 0; cell < cells; ++cell) {
    switch (MergeMarks[cell]) {
      case kInOut: map[cell] = ScaleLevel(MergeOut[cell], outWeight); break;
      case kInIn: map[cell] = ScaleLevel(MergeIn[cell], inWeight); break;
      case kInOut | kInIn: map[cell] = combine(MergeOut[cell], MergeIn[cell]); break;
      default: break;
    }
  }
}

// Every intensity of the step map (or, for INVERT and BUILD-, every intensity the effect
// uses except those of the map) at the level, highest takes precedence; a fixture's level
// goes to its intensity cell as a 16-bit value.
void MixStepMapIntensities(u32 mix, u8 master, u16 owner, u8 level, bool inverted) {
  const u32 channels = ChannelCount();
  const u8* map = StepMap(master);
  const u8* used = ArenaPtr(TouchMap(master, 0));
  auto valueAt = [&](u32 i) -> u8 {
    if (!inverted) return map[i];
    if (used[i] == 0) return 0;
    return static_cast<u8>(used[i] - map[i]);
  };
  auto claim = [&](u32 cell, u16 w) {
    const u32 at = mix + cell * kMixCellSize;
    if (w < Load16(at)) return;
    Store16(at, w);
    Store16(at + 2, owner);
  };
  for (u32 c = 0; c < channels; ++c) {
    const u8 v = valueAt(c);
    if (v != 0) claim(c, ScaleLevel(v, level));
  }
  for (u32 f = 0; f < kFixtureCount; ++f) {
    const u8 v = valueAt(channels + f);
    if (v != 0) claim(channels + f * kFixtureAttributes, static_cast<u16>(ScaleLevel(v, level) << 8));
  }
}

// The step map for this rebuild from the out and in lists at the step's progress.
void BuildStepMap(u8 master, u32 record, u8 progress) {
  u8* map = StepMap(master);
  const LevelListRef in = InList(record);
  const LevelListRef out = OutList(master);
  const u8 rest = static_cast<u8>(255 - progress);
  const u16 kind = FadeKind(record);
  if (Form(record) == kEffectFormShadowBack) {
    WriteStepList(map, in, rest);
  } else if (kind == kEffectFadeOverlap) {
    MergeStepListsHtp(map, out, in, rest, progress);
  } else if (kind == kEffectFadeCross) {
    MergeStepListsCrossfade(map, out, in, rest, progress);
  } else {
    WriteStepList(map, out, rest);
    WriteStepList(map, in, progress);
  }
}

}  // namespace

u16 NextRandom() {
  RandomSeed = RandomSeed * 1103515245u + 12345u;
  return static_cast<u16>(RandomSeed >> 16);
}

void ResetRandomSeed() { RandomSeed = 0; }

void ResetEffectStepWork() {
  MergeMarks.fill(0);
  MergeOut.fill(0);
  MergeIn.fill(0);
}

bool IsEffectPassStart(u32 record) {
  if (!IsEffectRecord(record)) return false;
  const u32 index = Load16(record + kEffectStepIndexField);
  const u32 count = StepCount(record);
  return IsForward(record) ? index == 0 : count != 0 && index == count - 1;
}

bool IsEffectLapStart(u32 record) {
  if (!IsEffectRecord(record)) return false;
  const u32 index = Load16(record + kEffectStepIndexField);
  const u32 count = StepCount(record);
  if (IsForward(record)) return index == 0;
  const u16 direction = Load16(record + kEffectModeWordField) & (kEffectBackward | kEffectBounce);
  return direction == kEffectBackward && count != 0 && index == count - 1;
}

bool IsEffectPassEnd(u32 record) {
  if (!IsEffectRecord(record)) return false;
  const u32 index = Load16(record + kEffectStepIndexField);
  const u32 count = StepCount(record);
  return IsForward(record) ? count != 0 && index == count - 1 : index == 0;
}

void PackStepMap(LevelListRef list, const u8* map) {
  StepListWriter writer(list);
  if (!writer.Whole()) return;
  const u32 channels = ChannelCount();
  const u32 cells = StepMapCells();
  for (u32 i = channels; i < cells; ++i) {
    if (map[i] != 0) writer.Put(static_cast<u16>(i), map[i]);
  }
  writer.EndPart();
  for (u32 i = 0; i < channels; ++i) {
    if (map[i] == 0) continue;
    u32 j = i;
    while (j + 1 < channels && map[j + 1] == map[i]) ++j;
    if (j == i)
      writer.Put(static_cast<u16>(i), map[i]);
    else
      writer.Put(static_cast<u16>(i | kListRunBit), static_cast<u16>(j), map[i]);
    i = j;
  }
  writer.EndPart();
}

void CaptureStepStartLevels(u32 record, LevelListRef list) {
  if (!IsEffectRecord(record)) return;
  const u8* map = StepMap(static_cast<u8>((record - kMastersOffset) / kMasterRecordSize));
  CaptureMap.fill(0);
  ForStepListCells(InList(record), [&](u32 cell, u8) { CaptureMap[cell] = map[cell]; });
  PackStepMap(list, CaptureMap.data());
}

void WriteStepList(u8* map, LevelListRef list, u8 weight) {
  ForStepListCells(list, [&](u32 cell, u8 level) { map[cell] = ScaleLevel(level, weight); });
}

void MergeStepListsHtp(u8* map, LevelListRef out, LevelListRef in, u8 outWeight, u8 inWeight) {
  MergeStepLists(map, out, in, outWeight, inWeight, [&](u8 a, u8 b) {
    return std::max(ScaleLevel(a, outWeight), ScaleLevel(b, inWeight));
  });
}

void MergeStepListsCrossfade(u8* map, LevelListRef out, LevelListRef in, u8 outWeight, u8 inWeight) {
  MergeStepLists(map, out, in, outWeight, inWeight, [&](u8 a, u8 b) {
    if (b >= a) return static_cast<u8>(a + ScaleLevel(static_cast<u8>(b - a), inWeight));
    return static_cast<u8>(a - ScaleLevel(static_cast<u8>(a - b), inWeight));
  });
}

void ChooseNextEffectStep(u32 record, u8 master) {
  if (record == 0 || record != EffectRecord(master)) return;
  const Travel t = TravelOf(record);
  if (t.count == 0) return;
  u16 form = Form(record);
  u32 index = 0;
  const u16 pending = Load16(record + kEffectPendingStepField);
  if (pending != kNoPendingStep) {
    index = std::min<u32>(pending, t.count - 1);
    Store16(record + kEffectPendingStepField, kNoPendingStep);
  } else if (form == kEffectFormRandom || form == kEffectFormChaos) {
    index = RandomStepIndex(record, t.count);
  } else {
    index = NextTravelIndex(record, t, form);
    Store16(record + kEffectStepIndexField, static_cast<u16>(index));
    if ((form == kEffectFormShadow || form == kEffectFormShadowBack) && IsEffectPassStart(record)) {
      form = form == kEffectFormShadow ? kEffectFormShadowBack : kEffectFormShadow;
      const u16 mode = Load16(record + kEffectModeWordField);
      Store16(record + kEffectModeWordField, static_cast<u16>((mode & ~kEffectFormMask) | form));
    }
  }
  Store16(record + kEffectStepIndexField, static_cast<u16>(index));
  Store16(record + kEffectStepItemField, StepItemAt(record, index));
  LoadChosenStep(master, record);

  const u16 kind = FadeKind(record);
  if (form == kEffectFormShadowBack) {
    // Taking a step away: nothing fades out beside it, and a fading kind takes it down
    // from the level it has in the map now.
    EmptyStepList(OutList(master));
    if (IsMergeKind(kind)) CaptureStepStartLevels(record, InList(record));
  } else {
    CountLap(record);
    if (!IsMergeKind(kind)) EmptyStepList(OutList(master));
    if (form == kEffectFormChaos) {
      if ((NextRandom() & 1) != 0) ClearStepMap(master);
    } else if (IsBuildForm(form)) {
      if (IsEffectPassStart(record)) {
        ClearStepMap(master);
        if (form == kEffectFormShadow) EmptyStepList(OutList(master));
      } else if (IsMergeKind(kind)) {
        CaptureStepStartLevels(record, OutList(master));
      }
    } else {
      ClearStepMap(master);
    }
  }
  Store32(record + kEffectStepCounterField, 0);
  Store8(record + kEffectStepPhaseField, kStepInHalf);
}

void BeginEffectStepOut(u32 record, u8 master) {
  if (record == 0 || record != EffectRecord(master)) return;
  const u16 form = Form(record);
  const u16 kind = FadeKind(record);
  u8* map = StepMap(master);
  const LevelListRef in = InList(record);
  const LevelListRef out = OutList(master);
  if (form == kEffectFormShadowBack) {
    WriteStepList(map, in, 0);
  } else if (IsBuildForm(form)) {
    // The finished transition stays in the map.
    if (kind == kEffectFadeOverlap) {
      MergeStepListsHtp(map, out, in, 0, 255);
    } else if (kind == kEffectFadeCross) {
      MergeStepListsCrossfade(map, out, in, 0, 255);
    } else {
      WriteStepList(map, out, 0);
      WriteStepList(map, in, 255);
    }
    if (form != kEffectFormShadow && IsEffectPassEnd(record)) PackStepMap(out, map);
  } else {
    CopyInToOut(master, record);
  }
  EmptyStepList(in);
  Store8(record + kEffectStepPhaseField, kStepOutHalf);
  Store32(record + kEffectStepCounterField, 0);
  if (kind == kEffectFadeSnap || kind == kEffectFadeIn || IsMergeKind(kind)) ChooseNextEffectStep(record, master);
}

u8 EffectStepsTick(u8 master, u8 ticks) {
  const u32 record = EffectRecord(master);
  if (record == 0 || Load8(record + kEffectRunStateField) == kEffectStopped) return 0;
  if (StepCount(record) == 0) return 0;
  const u32 speed = u32{RateTable[Load8(record + kEffectRateField)]} *
                    RateTable[Load8(record + kMasterRateField)] / 100;
  u64 increment = u64{ticks} * speed;
  if (FadeKind(record) == kEffectFadeInOut) increment *= 2;
  u8 changed = 0;
  while (Load8(record + kEffectStepPhaseField) != kStepHeld && increment != 0) {
    // A length of 0 (only a damaged record) counts as the shortest step, one tenth, so that
    // every half takes some of the increment.
    const u32 length = std::max<u32>(Load32(record + kEffectStepLengthField), TenthsToFadeCount(0, false));
    const u64 counter = Load32(record + kEffectStepCounterField) + increment;
    changed = kEffectOutputChanged | kEffectStateChanged;
    if (counter < length) {
      Store32(record + kEffectStepCounterField, static_cast<u32>(counter));
      break;
    }
    increment = counter - length;
    const bool held = Load8(record + kEffectRunStateField) == kEffectHeld;
    if (Load8(record + kEffectStepPhaseField) == kStepOutHalf) {
      ChooseNextEffectStep(record, master);
      if (FadeKind(record) == kEffectFadeOut) {
        if (held)
          Store8(record + kEffectStepPhaseField, kStepHeld);
        else
          BeginEffectStepOut(record, master);
      }
    } else if (held) {
      Store8(record + kEffectStepPhaseField, kStepHeld);
    } else {
      BeginEffectStepOut(record, master);
    }
  }
  if (Load8(record + kEffectStepPhaseField) == kStepHeld)
    Store32(record + kEffectStepCounterField, Load32(record + kEffectStepLengthField));
  return changed;
}

void MixEffectMaster(u32 mix, u8 master, u16 owner, u8 level) {
  RunDeferredFadeWalks();
  const u32 record = EffectRecord(master);
  if (record == 0 || Load8(record + kEffectRunStateField) == kEffectStopped) return;
  const u8 progress = FadeKind(record) == kEffectFadeSnap
                          ? 255
                          : static_cast<u8>(RangeProgress(Load32(record + kEffectStepCounterField), 0,
                                                          Load32(record + kEffectStepLengthField)));
  const u8 run = Load8(record + kEffectRunStateField);
  const u8 inOut = static_cast<u8>(
      RangeProgress(Load32(record + kEffectInOutCounterField), 0, Load32(record + kEffectInOutLengthField)));
  if (!IsSoloActive()) {
    BuildStepMap(master, record, progress);
    u8 l = ScaleLevel(Load8(record + kEffectLevelField), level);
    if (run == kEffectFadingIn || run == kEffectFadingOut) l = ScaleLevel(inOut, l);
    MixLevelListHtp(owner, mix, l, IntensityListIn(Load32(record + kEffectBackgroundIntensityField)));
    const u16 form = Form(record);
    MixStepMapIntensities(mix, master, owner, l, form == kEffectFormInvert || form == kEffectFormBuildDown);
  }
  CrossfadeFadeList(owner, kFadeFromLevelsOffset, inOut,
                    AttributeListIn(Load32(record + kEffectBackgroundAttributeField)), mix);
  CrossfadeFadeList(owner, kFadeFromLevelsOffset, progress,
                    AttributeListIn(Load32(record + kEffectStepAttributeField)), mix);

  // Only the live mix owns the shape generators; a scratch mix plays levels alone.
  const u8 backgroundRow = Load8(record + kEffectBackgroundRowField);
  const u8 stepRow = Load8(record + kEffectStepRowField);
  if (mix != kMixBufferOffset || (backgroundRow >= kNoShapeRow && stepRow >= kNoShapeRow)) return;
  if (ShapeBase() == 0) ReleaseShapeClaims(mix, 127, owner);
  if (backgroundRow < kNoShapeRow) AddRowToGenerators(mix, backgroundRow);
  if (stepRow < kNoShapeRow) AddRowToGenerators(mix, stepRow);
}

}  // namespace zn
