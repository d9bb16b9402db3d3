/*
 * Keeps the wheel page of each fixture type and turns wheel movements into stepped values or
 * settings on the selection. The mode of a type lives in the type cache, while the page record,
 * the mode flags and the step table are shared by all functions here. A stepping session opens
 * with StartWheelSteps; moves and jumps then work on the table instead of the selection, and
 * FinishWheelSteps writes the result. If SetFocusFixtureType gets a different slot before that, it
 * drops the session, and a later FinishWheelSteps returns at once.
 */
#include "engine/wheel_page.h"

#include "core/engine_calls.h"
#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/key_leds.h"
#include "core/settings.h"
#include "core/ui_calls.h"
#include "engine/command_calls.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"
#include "engine/output.h"
#include "ui/beeper.h"
#include "ui/redraw.h"

namespace zn {

u8 WheelModeFlags = 0;
WheelPageRecord WheelPage;
WheelStepEntry WheelStepTable[kWheelPositions];

namespace {

constexpr u8 kFirstTypeWheelMode = 3;
constexpr u8 kFamilies = 6;

bool TypeSlot(u8 slot) { return slot < kFixtureTypeSlotCount && FixtureSlotUsed(slot); }

void RedrawWheels() {
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

// The attribute of a wheel position on the first selected fixture, and its current value:
// the mix level live, the Editor value in Blind.
struct FirstFixtureAttribute {
  u16 fixture = kNoSelectedFixture;
  u8 attribute = kAttributeNone;
  u32 parameter = kDummyParameter;
  u16 value = 0;
};

FirstFixtureAttribute FirstFixtureAt(u8 position) {
  FirstFixtureAttribute a;
  // A fixture left at kNoSelectedFixture is the sign of failure for callers: the position is out
  // of range, nothing is selected, or the order table has no attribute there.
  if (position >= kWheelPositions) return a;
  const u16 f = FirstSelectedFixture();
  if (f == kNoSelectedFixture) return a;
  const u8 attribute = OrderAttribute(FixtureSlotOf(f), position);
  if (attribute >= kFixtureAttributes) return a;
  a.fixture = f;
  a.attribute = attribute;
  a.parameter = FindFixtureParameter(FixtureAttributeIndex(f, attribute));
  // Cells hold the channels first, then kFixtureAttributes cells for each fixture; the Editor and
  // the mix are addressed by the same number.
  const u32 cell = ChannelCount() + u32{f} * kFixtureAttributes + attribute;
  a.value = IsBlind() ? GetEditorEntry(cell).value : Load16(MixCellOffset(cell));
  return a;
}

// The value set on the selection as the wheel at `position` would.
void SetWheelPositionValue(u8 position, u16 value) {
  if (position == 0) {
    SetFixtureDimmers(value);
  } else if (position <= 2) {
    // Positions 1 and 2 serve directly as attribute numbers; from 3 on the position itself is
    // handed over, not an attribute.
    SetSelectedAttribute(position, value);
  } else {
    SetTypeParameter(position, value);
  }
}

// The entry of position p, filled on its first use since WHEEL went down.
WheelStepEntry* TouchStepEntry(u8 position, const FirstFixtureAttribute& a) {
  if (position >= kWheelPositions || a.fixture == kNoSelectedFixture) return nullptr;
  WheelStepEntry& e = WheelStepTable[position];
  // Value and bounds are read once per session. Later turns build on the table's value, so they
  // add up although the selection has not changed yet.
  if (e.touched == 0) {
    e.touched = 1;
    e.value = a.value;
    e.lower = StepLowerBound(a.parameter, a.value);
    e.upper = StepUpperBound(a.parameter, a.value);
  }
  return &e;
}

}  // namespace

u8 TypeWheelMode(u8 slot) {
  if (!TypeSlot(slot)) return kFirstTypeWheelMode;
  return TypeByte(FixtureSlotOffset(slot) + kTypeWheelMode);
}

void SetTypeWheelMode(u8 slot, u8 mode) {
  if (!TypeSlot(slot)) return;
  const u32 at = FixtureSlotOffset(slot) + kTypeWheelMode;
  if (at < kFixtureStoreSize) FixtureTypeCache.store[at] = mode;
}

void SetEveryTypeWheelMode(u8 mode) {
  for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) SetTypeWheelMode(slot, mode);
}

bool PaletteWheels(u8 slot) { return TypeWheelMode(slot) >= kPaletteWheelPage; }

u8 WheelOrderEntry(u8 slot, u32 position) {
  if (position >= kWheelPositions) return kOrderEmpty;
  return OrderEntry(slot, static_cast<u8>(position));
}

bool WheelPositionUsable(u8 slot, u32 position) {
  if (WheelOrderEntry(slot, position) < kOrderEmpty) return true;
  return position == 0 && TypeSlot(slot) && VirtualDimmer() != 0 &&
         (TypeByte(FixtureSlotOffset(slot) + kTypeColourCaps) & kCapsVirtualDimmer) != 0;
}

bool TypeHasPositionParameter(u8 slot) { return WheelOrderEntry(slot, 1) < kOrderEmpty; }

i32 ScaleWheelDelta(i32 turns) {
  // Fine wins if both bits are set. Three turns give 24 in fine mode, 6144 in coarse mode and 768
  // otherwise.
  if ((WheelModeFlags & kWheelFine) != 0) return turns * 8;
  if ((WheelModeFlags & kWheelCoarse) != 0) return turns * 2048;
  return turns * 256;
}

void SetFocusFixtureType(u8 slot) {
  // Announcing the same slot again must change nothing, or it would reset the page and break off a
  // held step.
  if (slot == WheelPage.focusTypeSlot) return;
  WheelPage.focusTypeSlot = slot;
  const bool type = slot < kFixtureTypeSlotCount;
  if (type && !PaletteWheels(slot)) {
    WheelPage.basicPage = 0;
    WheelPage.attributeSelected = 0;
    WheelPage.page = 0;
  }
  RedrawWheels();
  WheelModeFlags = static_cast<u8>(WheelModeFlags & ~kWheelAxes);
  if ((WheelModeFlags & kWheelTrackballModes) == 0) WheelModeFlags |= kWheelAxes;
  const bool position = type && TypeHasPositionParameter(slot);
  // With a position parameter and mouse mode on, neither branch runs and the LED stays as it is.
  if (position && !MouseModeOn()) {
    SetKeyLed(kTrackballAttributeLed, kLedOn);
  } else if (!position) {
    SetKeyLed(kTrackballAttributeLed, kLedOff);
  }
  if (WheelPage.stepHeld != 0) {
    // The stepped values no longer fit the new type.
    StartBeeps(3);
    WheelPage.stepHeld = 0;
  }
  WheelPage.paletteWheelsTaken = 0;
}

u8 WheelStepMove(u8 position, i32 delta) {
  // The result 0 tells the caller that the stepper did not take the turn. Once the key is held the
  // turn counts as taken, even when there is no fixture to step.
  if (WheelPage.stepHeld == 0) return 0;
  const FirstFixtureAttribute a = FirstFixtureAt(position);
  WheelStepEntry* e = TouchStepEntry(position, a);
  if (e == nullptr) return 1;
  const u16 steps = ParameterStepCount(a.parameter);
  const u16 first = steps == 0 ? 0 : StepMinimumOf(a.parameter, 0);
  const u16 last = steps == 0 ? 0xFFFF : StepMaximumOf(a.parameter, steps - 1u);
  // The sum is formed in 32 signed bits so that passing either end can be seen: 100 moved by -256
  // is -156, which 16 unsigned bits would turn into 65380.
  const i32 v = i32{e->value} + delta;
  const u16 old = e->value;
  if (v < e->lower) {
    e->value = e->lower;
    // Mark 2 is given only where a bound inside the parameter's range stopped the wheel, not at
    // the first or last value of the range itself.
    if (e->lower != first) StartFeedbackMark(2);
  } else if (v > e->upper) {
    e->value = e->upper;
    if (e->upper != last) StartFeedbackMark(2);
  } else {
    e->value = static_cast<u16>(v);
    if (StepIndexOfValue(a.parameter, e->value) != StepIndexOfValue(a.parameter, old))
      StartFeedbackMark(1);
  }
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
  return 1;
}

u8 WheelStepJump(u8 position, u8 up) {
  if (WheelPage.stepHeld == 0) return 0;
  const FirstFixtureAttribute a = FirstFixtureAt(position);
  WheelStepEntry* e = TouchStepEntry(position, a);
  if (e == nullptr) return 1;
  const u32 p = a.parameter;
  const u16 steps = ParameterStepCount(p);
  if (steps > 1) {
    const u32 s = StepIndexOfValue(p, e->value);
    const bool wheel = TypeByte(p + kParamFunction) == kFunctionScroll;
    auto middle = [p](u32 step) {
      // The sum needs more than 16 bits: a step from 40000 to 50000 adds up to 90000 before it is
      // halved to 45000.
      return static_cast<u16>((u32{StepMinimumOf(p, step)} + StepMaximumOf(p, step)) / 2);
    };
    bool moved = false;
    if (up != 0 && s + 1 < steps) {
      // An upward jump enters the next step at its minimum and a downward jump enters the previous
      // one at its maximum, so the value lands next to the border it crossed. The flag is read
      // from the lower of the two steps in both directions. Without the flag, or for a
      // kFunctionScroll parameter, the middle of the step is taken.
      e->value = StepFlagOf(p, s) != 0 && !wheel ? StepMinimumOf(p, s + 1) : middle(s + 1);
      moved = true;
    } else if (up == 0 && s > 0) {
      e->value = StepFlagOf(p, s - 1) != 0 && !wheel ? StepMaximumOf(p, s - 1) : middle(s - 1);
      moved = true;
    }
    if (moved) {
      // The bounds move along with the jump; with the old ones the next WheelStepMove would pull
      // the value back to the step it left.
      e->lower = StepLowerBound(p, e->value);
      e->upper = StepUpperBound(p, e->value);
    }
  }
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
  return 1;
}

void StartWheelSteps() {
  for (WheelStepEntry& e : WheelStepTable) e = WheelStepEntry{};
  WheelPage.stepHeld = 1;
}

void FinishWheelSteps() {
  if (WheelPage.stepHeld == 0) return;
  const u8 slot = UpdateFocusFixtureType();
  if (slot < kFixtureTypeSlotCount) {
    if (!PaletteWheels(slot)) {
      for (u8 p = 0; p < kWheelPositions; ++p) {
        // Positions that were not turned are skipped, so their attributes keep what the selection
        // had.
        if (WheelStepTable[p].touched != 0) SetWheelPositionValue(p, WheelStepTable[p].value);
      }
    } else {
      const u16 fixture = FirstSelectedFixture();
      for (u8 f = 0; f < kFamilies && fixture != kNoSelectedFixture; ++f) {
        // The wheel counts in eighths of a palette index. With palette 5 held, a wheel at 40 is
        // left alone and one at 48 recalls palette 6. The step table plays no part in this mode.
        const i32 held = GetFixturePaletteIndex(fixture, f, 0);
        if (WheelPage.paletteWheel[f] != held * 8)
          RecallPalette(static_cast<u16>(WheelPage.paletteWheel[f] / 8), f, 0);
      }
    }
  }
  WheelPage.stepHeld = 0;
}

void ApplyFirstFixtureValue(u8 position) {
  const FirstFixtureAttribute a = FirstFixtureAt(position);
  if (a.fixture == kNoSelectedFixture) return;
  SetWheelPositionValue(position, a.value);
}

void ResetWheelPage() {
  WheelModeFlags = 0;
  // The fresh record has no focus slot, so the first SetFocusFixtureType with a real slot gets
  // past its equality test.
  WheelPage = WheelPageRecord{};
  for (WheelStepEntry& e : WheelStepTable) e = WheelStepEntry{};
}

}  // namespace zn
