/*
 * Maps fixtures to fixture type slots and DMX outputs to the fixture bytes that feed them, both
 * kept in the show memory. A type change goes through SetFixtureType, which stores the slot,
 * recounts, rebuilds the shape map and writes the home levels. Patching goes from footprint to
 * targets: the targets are worked out and checked first, then the former owners of the outputs are
 * cleared, then the entries are stored. UnpatchFixtureAt runs the same arithmetic backwards, from
 * a target to its fixture. CountPatchedFixtures has to run before BuildFixtureShapeMap, because
 * the map covers just the counted fixtures.
 */
#include "core/fixture_patch.h"

#include <cstring>

#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "core/ui_calls.h"

namespace zn {

// Both members are derived from the show memory and the type cache, so after a change to either
// they are stale until rebuilt.
FixturePatchState FixturePatchInfo;

namespace {

// An out-of-range slot gives offset 0, which is where slot 0 starts, so callers check
// FixtureSlotUsed first.
u32 TypeOf(u8 slot) { return FixtureSlotOffset(slot); }

u16 OutputTarget(u32 output) { return Load16(PatchEntryOffset(output) + kPatchTargetField); }

// Proportion and curve go back to 0 with the target, so the settings of the output's former use do
// not carry over.
void StoreOutput(u32 output, u16 target) {
  const u32 entry = PatchEntryOffset(output);
  Store16(entry + kPatchTargetField, target);
  Store8(entry + kPatchProportionField, 0);
  Store8(entry + kPatchCurveField, 0);
}

void PostPatchChanged() {
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostEventSet(UpdateQueue, kPatchUpdateEvent, 0);
}

// Mix cells hold the channels first, then 64 attributes per fixture: with 100 channels, attribute
// 1 of fixture 2 is cell 100 + 128 + 1 = 229.
u32 AttributeCell(u32 fixture, u32 attribute) {
  return ChannelCount() + fixture * kFixtureAttributes + attribute;
}

void CopyScrollerRow(u32 fixture, u8 slot) {
  const u32 row = kFixtureRowsOffset + fixture * kFixtureRowSize;
  // The search runs downwards, so the nearest lower-numbered fixture of the same type lends its
  // calibrated frames. Fixture 0 has none below it and takes the type's default table.
  for (u32 f = fixture; f-- > 0;) {
    if (FixtureSlotOf(f) == slot) {
      const u32 from = kFixtureRowsOffset + f * kFixtureRowSize;
      for (u32 i = 0; i < kFixtureRowSize; i += 2) Store16(row + i, Load16(from + i));
      return;
    }
  }
  ResetFixtureFrames(fixture);
}

// The outputs a fixture's footprint feeds from `output`: per footprint offset the fixture
// byte, or -1 for none.
bool FootprintTargets(u32 fixture, u8 slot, u16 (&targets)[256]) {
  const u32 t = TypeOf(slot);
  const u8 footprint = TypeByte(t + kTypeFootprint);
  // Offsets that nothing feeds keep the unpatched mark, and PatchFixtureOutputs stores them as
  // unpatched outputs.
  for (u32 i = 0; i < 256; ++i) targets[i] = kPatchUnpatched;
  const u8 controlOffset = TypeByte(t + kTypeControlOffset);
  const u8 controlSlot = TypeByte(t + kTypeControlSlot);
  if (controlSlot < kNoControlSlot && controlOffset < footprint &&
      !FixtureByteTarget(fixture, controlSlot, targets[controlOffset])) {
    return false;
  }
  const u8 count = TypeByte(t + kTypeParameterCount);
  for (u8 k = 0; k < count; ++k) {
    const u32 p = FixtureParameterAt(slot, k);
    const u8 attribute = TypeByte(p + kParamAttribute);
    const u8 coarse = TypeByte(p + kParamCoarseOffset);
    const u8 fine = TypeByte(p + kParamFineOffset);
    if (attribute >= kFixtureAttributes) continue;
    // The coarse byte is the odd one of the pair: attribute 3 feeds bytes 7 (coarse) and 6 (fine).
    if (coarse < footprint && !FixtureByteTarget(fixture, attribute * 2 + 1, targets[coarse])) {
      return false;
    }
    if (fine < footprint && !FixtureByteTarget(fixture, attribute * 2, targets[fine])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool HasExternalDimmer(u8 slot) {
  if (!FixtureSlotUsed(slot)) return false;
  const u8 count = TypeByte(TypeOf(slot) + kTypeParameterCount);
  for (u8 k = 0; k < count; ++k) {
    const u32 p = FixtureParameterAt(slot, k);
    // DeriveChannelOrder gives attribute 0 to a dimmer with sub-index 0 and to no other kind of
    // parameter.
    if (TypeByte(p + kParamAttribute) == 0 &&
        TypeByte(p + kParamCoarseOffset) == kOffsetAllChannels) {
      return true;
    }
  }
  return false;
}

u8 FixtureSlotOf(u32 fixture) {
  if (fixture >= kFixtureCount) return kNoFixtureType;
  const u8 slot = Load8(FixturePatchEntry(fixture) + kFixturePatchSlot);
  return slot < kFixtureTypeSlotCount ? slot : kNoFixtureType;
}

// The fixture count and the shape map are left as they were, so the caller recounts and rebuilds
// afterwards.
void ClearFixturePatch() {
  for (u32 f = 0; f < kFixtureCount; ++f) {
    Store8(FixturePatchEntry(f) + kFixturePatchSlot, kNoFixtureType);
    Store8(FixturePatchEntry(f) + kFixturePatchOption, 0);
  }
}

void CountPatchedFixtures(bool relayout) {
  u32 count = 0;
  for (u32 f = 0; f < kFixtureCount; ++f) {
    // Gaps are included: with just fixtures 0 and 5 patched, the count is 6.
    if (FixtureSlotOf(f) != kNoFixtureType) count = f + 1;
  }
  FixturePatchInfo.fixtureCount = count;
  bool used[kFixtureTypeSlotCount] = {};
  for (u32 f = 0; f < count; ++f) {
    const u8 slot = FixtureSlotOf(f);
    if (slot != kNoFixtureType) used[slot] = true;
  }
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
    // A freshly loaded record carries a zero in-use byte, so the flag is written again here. An
    // empty slot has no bytes of its own, and its offset is where the next slot starts, so it must
    // be skipped.
    if (FixtureSlotUsed(s))
      FixtureTypeCache.store[TypeOf(static_cast<u8>(s)) + kTypeInUse] = used[s];
  }
  if (relayout) LayoutChannelRows();
}

void SetFixtureType(u32 fixture, u8 slot) {
  if (fixture >= kFixtureCount) return;
  if (slot >= kFixtureTypeSlotCount || !FixtureSlotUsed(slot)) slot = kNoFixtureType;
  // The entry is stored before the calls below because they read the slot back from the show
  // memory rather than take it as an argument.
  Store8(FixturePatchEntry(fixture) + kFixturePatchSlot, slot);
  CountPatchedFixtures(true);
  BuildFixtureShapeMap();
  if (slot == kNoFixtureType) {
    PurgeUnpatchedFixtures();
    return;
  }
  SetFixtureHomeLevels(fixture);
  if ((TypeByte(TypeOf(slot) + kTypeFlags) & kTypeFlagScroller) != 0)
    CopyScrollerRow(fixture, slot);
}

void ResetFixtureFrames(u32 fixture) {
  const u8 slot = FixtureSlotOf(fixture);
  // kNoFixtureType lies beyond the last slot, so this one test covers an unpatched fixture as well
  // as an empty slot.
  if (!FixtureSlotUsed(slot)) return;
  const u32 row = kFixtureRowsOffset + fixture * kFixtureRowSize;
  for (u32 i = 0; i < kMaxScrollFrames; ++i)
    Store16(row + i * 2, TypeWord(TypeOf(slot) + kTypeFrameTable + i * 2));
}

void SetFixtureHomeLevels(u32 fixture) {
  const u8 slot = FixtureSlotOf(fixture);
  if (!FixtureSlotUsed(slot)) return;
  const u32 t = TypeOf(slot);
  const u8 controlSlot = TypeByte(t + kTypeControlSlot);
  if (controlSlot < kNoControlSlot) {
    const u8 home = TypeByte(t + kTypeControlHome);
    // An odd control slot is a coarse byte, so the 8-bit home moves to the high half: slot 7 with
    // home 128 sets attribute 3 to 0x8000. An even slot is a fine byte and keeps the value as it
    // is.
    const u16 level = (controlSlot & 1) != 0 ? static_cast<u16>(home << 8) : home;
    StoreMixHomeLevel(AttributeCell(fixture, controlSlot >> 1), level);
  }
  const u8 count = TypeByte(t + kTypeParameterCount);
  // When the control channel shares a parameter's attribute, the cell is written twice and the
  // parameter's own home comes last.
  for (u8 k = 0; k < count; ++k) {
    const u32 p = FixtureParameterAt(slot, k);
    const u8 attribute = TypeByte(p + kParamAttribute);
    if (attribute < kFixtureAttributes) {
      StoreMixHomeLevel(AttributeCell(fixture, attribute), TypeWord(p + kParamHome));
    }
  }
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

void BuildFixtureShapeMap() {
  u8* map = FixturePatchInfo.shapeMap;
  std::memset(map, 0, sizeof FixturePatchInfo.shapeMap);
  // Row n holds the function codes that set bit n of the colour capabilities in
  // DeriveChannelOrder, so the two lists must stay in step. A set bit means that the three codes
  // of its row exist in the type.
  static constexpr u8 kTriples[3][3] = {{40, 41, 42}, {45, 41, 46}, {43, 44, 45}};
  for (u32 f = 0; f < FixturePatchInfo.fixtureCount; ++f) {
    const u8 slot = FixtureSlotOf(f);
    if (!FixtureSlotUsed(slot)) continue;
    u8* e = map + f * kShapeMapEntrySize;
    if (OrderEntry(slot, 1) < kOrderEmpty) {
      e[kShapeMapHasXY] = 1;
      StoreLE32(e + kShapeMapCellX, AttributeCell(f, 1));
      StoreLE32(e + kShapeMapCellY, AttributeCell(f, 2));
    }
    const u8 caps = TypeByte(TypeOf(slot) + kTypeColourCaps);
    for (u32 kind = 0; kind < 3; ++kind) {
      if ((caps & (1u << kind)) == 0) continue;
      e[kShapeMapColourKind] = static_cast<u8>(1u << kind);
      for (u32 i = 0; i < 3; ++i) {
        const u8 attribute = FindParameterByCode(slot, kTriples[kind][i]).attribute;
        StoreLE32(e + kShapeMapColourCells + i * 4, AttributeCell(f, attribute));
      }
      // The lowest bit wins: a type with bits 1 and 4 is entered as kind 1.
      break;
    }
  }
}

void UnpatchFixturesBeyondOutputs() {
  const u32 channels = ChannelCount();
  const u32 limit = channels >= kPatchEntryCount ? 0 : kPatchEntryCount - channels;
  u32 sum = 0;
  bool beyond = false;
  for (u32 f = 0; f < kFixtureCount; ++f) {
    const u8 slot = FixtureSlotOf(f);
    if (!beyond && slot != kNoFixtureType) {
      sum += FixtureTypeFootprint(slot);
      // With 24 channels the limit is 1,000. Fixtures of footprint 200 reach exactly 1,000 at the
      // fifth, which stays, and 1,200 at the sixth, which goes together with those after it.
      beyond = sum > limit;
    }
    if (beyond) Store8(FixturePatchEntry(f) + kFixturePatchSlot, kNoFixtureType);
  }
  if (beyond) PurgeUnpatchedFixtures();
}

bool FixtureByteTarget(u32 fixture, u32 byte, u16& target) {
  const u32 value = ChannelCount() + fixture * kFixtureTargetBytes + byte;
  // The sum is checked at 32 bits before it is narrowed. With 512 channels, byte 125 of fixture
  // 507 gives 65,533, the last target that fits; byte 126 is refused and `target` stays untouched.
  if (fixture >= kFixtureCount || byte >= kFixtureTargetBytes || value >= kPatchUnpatched) {
    return false;
  }
  target = static_cast<u16>(value);
  return true;
}

int PatchFixtureOutputs(u32 fixture, u32 output, int mode) {
  const u8 slot = FixtureSlotOf(fixture);
  if (!FixtureSlotUsed(slot)) return kPatchFixtureNoType;
  if (mode == 1) {
    u16 target = 0;
    if (output >= kPatchEntryCount) return kPatchFixtureNoOutputs;
    if (!FixtureByteTarget(fixture, 1, target)) {
      ShowMessage(kMsgFixtureOutputsDoNotFit);
      return kPatchFixtureTargets;
    }
    // The former owner is cleared before the new target is stored. It may be this same fixture,
    // and clearing afterwards would remove the new entry too.
    UnpatchFixtureAt(OutputTarget(output));
    StoreOutput(output, target);
    PostPatchChanged();
    return kPatchFixtureDone;
  }
  const u32 footprint = TypeByte(TypeOf(slot) + kTypeFootprint);
  // Testing `output` first keeps the subtraction from wrapping: from output 1,020 a footprint of 5
  // is more than the 4 left and is refused.
  if (output >= kPatchEntryCount || footprint > kPatchEntryCount - output) {
    return kPatchFixtureNoOutputs;
  }
  u16 targets[256];
  if (!FootprintTargets(fixture, slot, targets)) {
    ShowMessage(kMsgFixtureOutputsDoNotFit);
    return kPatchFixtureTargets;
  }
  // A fixture that reaches out of the range at either end loses its whole footprint, not just the
  // overlap. A loaded type has a footprint of at least 1, so the last output is not below the
  // first.
  UnpatchFixtureAt(OutputTarget(output));
  UnpatchFixtureAt(OutputTarget(output + footprint - 1));
  for (u32 i = 0; i < footprint; ++i) StoreOutput(output + i, targets[i]);
  PostPatchChanged();
  return kPatchFixtureDone;
}

void UnpatchFixtureOutputs(u32 fixture, int mode) {
  if (fixture >= kFixtureCount) return;
  const u32 first = ChannelCount() + fixture * kFixtureTargetBytes;
  const u32 dimmerByte = first + 1;
  const bool external = HasExternalDimmer(FixtureSlotOf(fixture));
  for (u32 o = 0; o < kPatchEntryCount; ++o) {
    const u32 target = OutputTarget(o);
    if (target >= kPatchUnpatched || target < first || target >= first + kFixtureTargetBytes) {
      continue;
    }
    const bool isDimmerByte = external && target == dimmerByte;
    // For a type without an external dimmer isDimmerByte stays false, so mode 1 clears nothing and
    // mode 2 clears the whole fixture.
    if ((mode == 1 && !isDimmerByte) || (mode == 2 && isDimmerByte)) continue;
    StoreOutput(o, kPatchUnpatched);
  }
  PostPatchChanged();
}

void UnpatchFixtureAt(u16 target) {
  const u32 channels = ChannelCount();
  if (target < channels || target >= kPatchUnpatched) return;
  // Inverse of FixtureByteTarget: with 100 channels, target 357 is 257 bytes in, which is byte 1
  // of fixture 2. Targets below the channel count belong to channels and were left alone above.
  const u32 fixture = (target - channels) / kFixtureTargetBytes;
  const u32 byte = (target - channels) % kFixtureTargetBytes;
  if (fixture >= kFixtureCount) return;
  const bool dimmerOnly = byte == 1 && HasExternalDimmer(FixtureSlotOf(fixture));
  UnpatchFixtureOutputs(fixture, dimmerOnly ? 1 : 2);
}

bool FindPatchConflict(u32 fixture, u32 output, int mode) {
  if (output >= kPatchEntryCount) return true;
  if (mode == 1) return OutputTarget(output) != kPatchUnpatched;
  const u8 slot = FixtureSlotOf(fixture);
  if (!FixtureSlotUsed(slot)) return false;
  const u32 footprint = TypeByte(TypeOf(slot) + kTypeFootprint);
  if (footprint > kPatchEntryCount - output) return true;
  for (u32 i = 0; i < footprint; ++i) {
    // Outputs that already feed this same fixture count as conflicts too.
    if (OutputTarget(output + i) != kPatchUnpatched) return true;
  }
  return false;
}

bool FixtureCrossesLine(u32 output, u32 fixture) {
  const u8 slot = FixtureSlotOf(fixture);
  if (!FixtureSlotUsed(slot)) return false;
  const u32 footprint = TypeByte(TypeOf(slot) + kTypeFootprint);
  if (footprint == 0) return false;
  return output / kDmxLineSize != (output + footprint - 1) / kDmxLineSize;
}

u32 FindNthFixtureOfType(u8 slot, u32 n) {
  for (u32 f = 0; f < kFixtureCount; ++f) {
    // The order of the tests matters: n counts down on matching fixtures alone, because && stops
    // before n-- on the others.
    if (FixtureSlotOf(f) == slot && slot != kNoFixtureType && n-- == 0) return f;
  }
  return kFixtureCount;
}

u32 CountFixturesOfType(u8 slot) {
  u32 count = 0;
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (slot != kNoFixtureType && FixtureSlotOf(f) == slot) ++count;
  }
  return count;
}

// Returning the dummy parameter lets callers read its fields without a special case.
u32 FindScrollParameter(u8 slot) {
  if (!FixtureSlotUsed(slot)) return kDummyParameter;
  const u8 count = TypeByte(TypeOf(slot) + kTypeParameterCount);
  for (u8 k = 0; k < count; ++k) {
    const u32 p = FixtureParameterAt(slot, k);
    if (TypeByte(p + kParamFunction) == kFunctionScroll) return p;
  }
  return kDummyParameter;
}

u32 FixtureTypeFootprint(u8 slot) {
  if (!FixtureSlotUsed(slot)) return 0;
  return TypeByte(TypeOf(slot) + kTypeFootprint) + (HasExternalDimmer(slot) ? 1u : 0u);
}

void ResetFixturePatchState() {
  FixturePatchInfo.fixtureCount = 0;
  std::memset(FixturePatchInfo.shapeMap, 0, sizeof FixturePatchInfo.shapeMap);
}

}  // namespace zn
