// Read-only queries on fixture types: the parameter of a fixture attribute, step bounds
// and names, and walks of the channel order by family. Parameters and steps are named by
// their offsets in the type store (fixture_types.h); a query that finds nothing gives the
// dummy parameter "????" (attribute 64, one step 0..65535 of palette code DIMMER).
#pragma once

#include "core/fixture_types.h"

namespace zn {

// Fixture attribute index: fixture << 6 | attribute.
inline constexpr u32 FixtureAttributeIndex(u32 fixture, u32 attribute) {
  return fixture << 6 | attribute;
}

// Order groups.
enum OrderGroup : u8 {
  kOrderPos = 1,
  kOrderCol = 2,
  kOrderGob = 3,
  kOrderBeam = 4,
  kOrderXtra = 5,
  kOrderDim = 6,
};

struct ParameterByCode {
  u8 attribute = kAttributeNone;
  u8 index = 0;  // the parameter count when none
};

u32 FindFixtureParameter(u32 attributeIndex);
// A parameter's steps: the count, a step's minimum, maximum and step flag (the u8 after
// the maximum), and the first step whose maximum is at or above the value (else the last).
u16 ParameterStepCount(u32 parameter);
u16 StepMinimumOf(u32 parameter, u32 step);
u16 StepMaximumOf(u32 parameter, u32 step);
u8 StepFlagOf(u32 parameter, u32 step);
u32 StepIndexOfValue(u32 parameter, u16 value);
u32 FindStepCode7(u32 parameter);
u16 StepLowerBound(u32 parameter, u16 value);
u16 StepUpperBound(u32 parameter, u16 value);
// Copies the step name (6 characters and a NUL) into `buffer`; "??????" in a gap.
void StepNameOfValue(char (&buffer)[7], u32 parameter, u16 value);
ParameterByCode FindParameterByCode(u8 slot, u8 function);
// Whether the type has a parameter of that function code.
bool TypeHasFunction(u8 slot, u8 function);
u8 GroupOrderStart(u8 slot, u8 group);
u8 KindOrderStart(u8 slot, u8 group);
u8 OrderPositionOf(u8 slot, u8 group, u8 position);
u8 ChannelOrderPosition(u32 attributeIndex);
u8 LastChannelSlot(u8 slot);

// The order-table entry of a position (64 empty), for walks of a family.
u8 OrderEntry(u8 slot, u8 position);
// Where an attribute family (0 POS, 1 DIM, 2 COL, 3 GOB, 4 BEAM, 5 XTRA) begins in the
// type's channel order beyond the fixed positions 0..2: its GroupStarts entry, 67 when the
// type has none of the family or the slot is empty.
u8 FamilyOrderStart(u8 slot, u8 family);

}  // namespace zn
