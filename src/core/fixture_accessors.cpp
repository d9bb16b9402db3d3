/*
 * Answers questions about fixture types by reading bytes and words of the type store at computed
 * offsets; nothing here writes to it. FindFixtureParameter turns an attribute index into a
 * parameter offset, and the step functions take such an offset to reach the parameter's steps.
 * Reads that start from a slot first test that the slot is in use and give a fixed "none" value
 * otherwise. The order functions work on positions in the type's channel order, whose entries are
 * parameter indices.
 */
#include "core/fixture_accessors.h"

#include <cstring>

#include "core/fixture_patch.h"

namespace zn {

namespace {

bool IsScroll(u32 parameter) { return TypeByte(parameter + kParamFunction) == kFunctionScroll; }
u8 GroupStart(u8 slot, u32 index) {
  if (!FixtureSlotUsed(slot)) return kNoGroupStart;
  return TypeByte(FixtureSlotOffset(slot) + kTypeGroupStarts + index);
}

// The first of the GroupStarts entries [from, 4] (DIM .. BEAM) below 67, else the XTRA one.
u8 FirstValidStart(u8 slot, u32 from) {
  for (u32 i = from; i <= 4; ++i) {
    const u8 start = GroupStart(slot, i);
    if (start < kNoGroupStart) return start;
  }
  // The XTRA entry is returned untested, so the result can still be the "no group" value.
  return GroupStart(slot, 5);
}

}  // namespace

u16 ParameterStepCount(u32 parameter) { return TypeWord(parameter + kParamStepCount); }
u16 StepMinimumOf(u32 parameter, u32 step) {
  return TypeWord(FixtureStepAt(parameter, step) + kStepMinimum);
}
u16 StepMaximumOf(u32 parameter, u32 step) {
  return TypeWord(FixtureStepAt(parameter, step) + kStepMaximum);
}
u8 StepFlagOf(u32 parameter, u32 step) { return TypeByte(FixtureStepAt(parameter, step) + kStepStop); }

u32 StepIndexOfValue(u32 parameter, u16 value) {
  // The search relies on steps stored with rising maxima. With maxima 99, 199 and 299, value 150
  // gives step 1 and value 400 gives step 2. Without steps the result is 0, which names no real
  // step, so callers that go on to read a step check the count first.
  const u32 n = ParameterStepCount(parameter);
  for (u32 i = 0; i < n; ++i) {
    if (StepMaximumOf(parameter, i) >= value) return i;
  }
  return n == 0 ? 0 : n - 1;
}

u32 FindFixtureParameter(u32 attributeIndex) {
  // The low six bits are the attribute and the rest is the fixture: index 130 is fixture 2,
  // attribute 2.
  const u32 fixture = attributeIndex >> 6;
  const u8 attribute = attributeIndex & 63;
  if (fixture >= kFixtureCount) return kDummyParameter;
  const u8 slot = FixtureSlotOf(fixture);
  if (!FixtureSlotUsed(slot)) return kDummyParameter;
  const u8 count = TypeByte(FixtureSlotOffset(slot) + kTypeParameterCount);
  for (u8 k = 0; k < count; ++k) {
    const u32 p = FixtureParameterAt(slot, k);
    if (TypeByte(p + kParamAttribute) == attribute) return p;
  }
  return kDummyParameter;
}

u32 FindStepCode7(u32 parameter) {
  const u32 n = ParameterStepCount(parameter);
  for (u32 i = 0; i < n; ++i) {
    const u32 s = FixtureStepAt(parameter, i);
    if (TypeByte(s + kStepPaletteCode) == kDimmerPaletteCode) return s;
  }
  return kDummyStep;
}

u16 StepLowerBound(u32 parameter, u16 value) {
  const u32 n = ParameterStepCount(parameter);
  if (n == 0) return 0;
  if (IsScroll(parameter)) return StepMinimumOf(parameter, 0);
  // A non-zero flag marks the last step of a section, so the walk back stops just after the
  // previous flagged step. With flags 0, 0, 1, 0, 1 a value in step 4 gives the minimum of step 3.
  u32 i = StepIndexOfValue(parameter, value);
  while (i > 0 && StepFlagOf(parameter, i - 1) == 0) --i;
  return StepMinimumOf(parameter, i);
}

u16 StepUpperBound(u32 parameter, u16 value) {
  const u32 n = ParameterStepCount(parameter);
  if (n == 0) return 0xFFFF;
  if (IsScroll(parameter)) return StepMaximumOf(parameter, n - 1);
  // The mirror of StepLowerBound: it moves forward to the flagged step that ends the section, or
  // to the last step. With flags 0, 0, 1, 0, 1 a value in step 0 gives the maximum of step 2.
  u32 i = StepIndexOfValue(parameter, value);
  while (StepFlagOf(parameter, i) == 0 && i + 1 < n) ++i;
  return StepMaximumOf(parameter, i);
}

void StepNameOfValue(char (&buffer)[7], u32 parameter, u16 value) {
  const u32 n = ParameterStepCount(parameter);
  // Seven bytes take in the literal's NUL, so the early returns below leave a terminated string.
  std::memcpy(buffer, "??????", 7);
  if (n == 0 || value > StepMaximumOf(parameter, n - 1)) return;
  const u32 i = StepIndexOfValue(parameter, value);
  if (value < StepMinimumOf(parameter, i)) return;
  const u32 s = FixtureStepAt(parameter, i);
  for (u32 c = 0; c < 6; ++c) buffer[c] = static_cast<char>(TypeByte(s + kStepName + c));
  buffer[6] = 0;
}

ParameterByCode FindParameterByCode(u8 slot, u8 function) {
  ParameterByCode found;
  if (!FixtureSlotUsed(slot)) return found;
  const u8 count = TypeByte(FixtureSlotOffset(slot) + kTypeParameterCount);
  // Callers recognise a miss by index equal to the count, so this is set before the search.
  found.index = count;
  for (u8 k = 0; k < count; ++k) {
    const u32 p = FixtureParameterAt(slot, k);
    if (TypeByte(p + kParamFunction) == function) {
      found.attribute = TypeByte(p + kParamAttribute);
      found.index = k;
      return found;
    }
  }
  return found;
}

bool TypeHasFunction(u8 slot, u8 function) {
  // An unused slot must be ruled out first, as its count byte would otherwise be read below.
  if (!FixtureSlotUsed(slot)) return false;
  return FindParameterByCode(slot, function).index < TypeByte(FixtureSlotOffset(slot) + kTypeParameterCount);
}

u8 GroupOrderStart(u8 slot, u8 group) {
  switch (group) {
    case kOrderPos:
      return 1;
    case kOrderCol:
    case kOrderGob:
    case kOrderBeam:
    case kOrderXtra:
      return GroupStart(slot, group);  // COL is entry 2 .. XTRA entry 5
    default:
      return 0;  // DIM, and any other value
  }
}

u8 KindOrderStart(u8 slot, u8 group) {
  // Gives the position where the next present group begins, which is the exclusive end of this
  // group. Absent groups are skipped: if a type has no GOB, the end of COL is the start of BEAM.
  switch (group) {
    case kOrderPos:
      return FirstValidStart(slot, 1);
    case kOrderDim:
      return FirstValidStart(slot, 2);
    case kOrderCol:
      return FirstValidStart(slot, 3);
    case kOrderGob:
      return FirstValidStart(slot, 4);
    case kOrderBeam:
      return GroupStart(slot, 5);
    default:
      return kOrderPositions;
  }
}

u8 OrderPositionOf(u8 slot, u8 group, u8 position) {
  // The DIM group is split: it holds position 0 and then continues at its GroupStarts entry,
  // beyond the fixed positions 1 and 2. Other steps of a walk just move on by one.
  if (group == kOrderDim && position == 0) return GroupStart(slot, 1);
  return static_cast<u8>(position + 1);
}

u8 OrderEntry(u8 slot, u8 position) {
  if (!FixtureSlotUsed(slot) || position >= kTypeOrderTableSize) return kOrderEmpty;
  return TypeByte(FixtureSlotOffset(slot) + kTypeOrderTable + position);
}

u8 FamilyOrderStart(u8 slot, u8 family) {
  // The GroupStarts table ends where the colour caps begin, so the distance between the offsets is
  // its length.
  constexpr u8 kFamilies = kTypeColourCaps - kTypeGroupStarts;
  return family < kFamilies ? GroupStart(slot, family) : kNoGroupStart;
}

u8 ChannelOrderPosition(u32 attributeIndex) {
  const u32 p = FindFixtureParameter(attributeIndex);
  // The dummy parameter does not belong to the slot, so the offset arithmetic below would give a
  // meaningless index for it.
  if (p == kDummyParameter) return kOrderPositions;
  const u8 slot = FixtureSlotOf(attributeIndex >> 6);
  const u32 index = (p - FixtureSlotOffset(slot) - kTypeHeaderSize) / kParamSize;
  for (u8 pos = 0; pos < kOrderPositions; ++pos) {
    if (OrderEntry(slot, pos) == index) return pos;
  }
  return kOrderPositions;
}

u8 LastChannelSlot(u8 slot) {
  if (!FixtureSlotUsed(slot)) return 0;
  const u32 t = FixtureSlotOffset(slot);
  // Channel offsets count from 0, so a footprint of 16 has its last channel at 15.
  const u8 last = static_cast<u8>(TypeByte(t + kTypeFootprint) - 1);
  const u8 controlSlot = TypeByte(t + kTypeControlSlot);
  if (TypeByte(t + kTypeControlOffset) == last && controlSlot < kNoControlSlot) return controlSlot;
  const u8 count = TypeByte(t + kTypeParameterCount);
  for (u8 k = 0; k < count; ++k) {
    const u32 p = FixtureParameterAt(slot, k);
    const u8 attribute = TypeByte(p + kParamAttribute);
    // The result packs attribute and byte: attribute 3 gives 7 for its coarse channel and 6 for
    // its fine one.
    if (TypeByte(p + kParamCoarseOffset) == last) return static_cast<u8>(attribute * 2 + 1);
    if (TypeByte(p + kParamFineOffset) == last) return static_cast<u8>(attribute * 2);
  }
  return 0;
}

}  // namespace zn
