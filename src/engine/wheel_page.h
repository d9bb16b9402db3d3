// The wheel page: which attributes wheels 1-3 drive for the focus fixture type (the
// dimmer and the position pair, three consecutive parameters of the type's channel order,
// or the palettes of three attribute families), the wheel and trackball mode flags that
// the Editor's wheel edits read, the WHEEL key's stepper table, and the change of the
// focus fixture type that the Editor's selection announces.
//
// Each type keeps its own first wheel position, TypeWheelMode, in its record of the type
// cache (the byte the output screens also use as the start of the attribute window).
#pragma once

#include "platform/bytes.h"

namespace zn {

// WheelModeFlags: 0x01 fine, 0x02 coarse, 0x04 and 0x08 the trackball modes, 0x10 and 0x20
// the trackball axis bits, 0x40 and 0x80 the two fan-out modes of FANoUT.
inline constexpr u8 kWheelFine = 0x01;
inline constexpr u8 kWheelCoarse = 0x02;
inline constexpr u8 kWheelResolution = kWheelFine | kWheelCoarse;
inline constexpr u8 kWheelTrackball1 = 0x04;
inline constexpr u8 kWheelTrackball2 = 0x08;
inline constexpr u8 kWheelTrackballModes = kWheelTrackball1 | kWheelTrackball2;
inline constexpr u8 kWheelAxes = 0x30;
inline constexpr u8 kWheelFanOutLinear = 0x40;
inline constexpr u8 kWheelFanOutCentre = 0x80;
inline constexpr u8 kWheelFanOut = kWheelFanOutLinear | kWheelFanOutCentre;
extern u8 WheelModeFlags;

// Positions of the 67-entry channel order (0 the dimmer, 1 and 2 the position pair, 3 and
// up a parameter); 80 + family in palette wheel mode. A position past 66 is no parameter.
inline constexpr u8 kWheelPositions = 67;
inline constexpr u8 kPaletteWheelPage = 80;
inline constexpr u8 kPaletteWheelSecondGroup = 83;
inline constexpr u8 kLastPaletteWheelPage = 85;
inline constexpr u8 kNoFocusTypeSlot = 255;

struct WheelPageRecord {
  u8 page = 0;               // WheelPage
  u8 basicPage = 1;          // BasicWheelPage: the three wheels drive positions 0..2
  u8 attributeSelected = 0;  // the page's attribute is selected for editing
  u16 paletteWheel[6] = {};  // per family: the palette index the wheel stands on, x 8
  u8 paletteWheelsTaken = 0;
  u8 focusTypeSlot = kNoFocusTypeSlot;  // 0..23; anything else none
  u8 stepHeld = 0;                      // the WHEEL key is held: the stepper takes the turns
};
extern WheelPageRecord WheelPage;

// WheelStepTable: one entry per channel order position, cleared when WHEEL goes down.
struct WheelStepEntry {
  u8 touched = 0;
  u16 value = 0;
  u16 lower = 0;
  u16 upper = 0;
};
extern WheelStepEntry WheelStepTable[kWheelPositions];

// The type's first wheel position (3, 6, 9 ... in parameter wheel mode; 80 or 83 palette
// wheels); 3 for an empty slot.
u8 TypeWheelMode(u8 slot);
void SetTypeWheelMode(u8 slot, u8 mode);
// Every used type's mode.
void SetEveryTypeWheelMode(u8 mode);
// Whether the slot's type is in palette wheel mode.
bool PaletteWheels(u8 slot);
// The order table entry of a wheel position, kept to the 67 positions (64 and more: no
// parameter).
u8 WheelOrderEntry(u8 slot, u32 position);
// Whether the position holds a parameter, or, for position 0, the virtual dimmer stands in
// for a missing one (the type allows it and the setting is on).
bool WheelPositionUsable(u8 slot, u32 position);
// Whether the type has a position parameter (order position 1).
bool TypeHasPositionParameter(u8 slot);

// The wheel delta of an attribute move of `turns` steps, scaled by the fine and coarse
// modes.
i32 ScaleWheelDelta(i32 turns);

// The focus fixture type may have changed (slot 0..23; anything else none).
void SetFocusFixtureType(u8 slot);

// The WHEEL key's stepper, only while the key is held (else 0): the attribute at channel
// order position `position` of the first selected fixture's type moves by `delta` within
// the bounds taken when its entry was first used, or jumps to the next or previous step.
u8 WheelStepMove(u8 position, i32 delta);
u8 WheelStepJump(u8 position, u8 up);
// WHEEL down: the table is cleared and the stepper holds the turns (with a focus type).
void StartWheelSteps();
// WHEEL up: the reached values are set on the selection, the palette wheels recalled.
void FinishWheelSteps();
// The current value of the attribute at `position` of the first selected fixture is set
// on the whole selection (the WHEEL command in parameter wheel mode).
void ApplyFirstFixtureValue(u8 position);

// Program-start state.
void ResetWheelPage();

}  // namespace zn
