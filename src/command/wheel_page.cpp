/*
 * Turns wheel, trackball and step commands into attribute changes or palette recalls. The focus
 * fixture type decides which: when PaletteWheels holds for it, a turn or step goes to a family's
 * palette wheel, otherwise to a position in the type's attribute order. The shared WheelPage keeps
 * the page, the palette wheel positions and the basic-page flag, so a page set by one call decides
 * what a later step or sync acts on.
 */
#include "command/wheel_page.h"

#include "command/command_line.h"
#include "command/executors.h"
#include "command/parser.h"
#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"
#include "ui/beeper.h"
#include "ui/redraw.h"

namespace zn {

namespace {

constexpr u8 kTypeSlots = 24;
constexpr u8 kNoPosition = 255;
constexpr u8 kFamilies = 6;

// Moves a family's palette wheel by `delta` (x 8 a palette) within the family's palettes;
// a new palette index is recalled unless the WHEEL key holds the recall back.
void MovePaletteWheel(u8 family, i32 delta, i16 time, bool marks) {
  if (family >= kFamilies) return;
  // Positions count eighths of a palette, so 5 palettes give a range of 8 to 40. From 20 (palette
  // 2) a delta of 3 gives 23, still palette 2 and no recall; a delta of 8 gives 28, palette 3,
  // which is recalled.
  const i32 top = i32{CountFamilyPalettes(family, false)} * 8;
  if (top < 8) return;
  u16& wheel = WheelPage.paletteWheel[family];
  const i32 before = wheel / 8;
  i32 v = i32{wheel} + delta;
  if (v < 8 || v > top) {
    v = v < 8 ? 8 : top;
    if (marks) StartFeedbackMark(2);
  }
  // Stored before the early returns, so that small turns add up and the wheel still moves while
  // the recall is held back.
  wheel = static_cast<u16>(v);
  if (v / 8 == before) return;
  if (marks) StartFeedbackMark(1);
  if (WheelPage.stepHeld != 0) return;
  SetCommandObjectKind(0);
  RecallPalette(static_cast<u16>(v / 8), family, time);
}

}  // namespace

void SelectDimmerWheelPage() {
  WheelPage.page = 0;
  WheelPage.attributeSelected = 1;
}

void SelectParameterWheelPage(u8 position) {
  if (position >= kWheelPositions) return;
  WheelPage.page = position;
  WheelPage.attributeSelected = 1;
  const u8 type = GetFocusFixtureType();
  // From position 3 up, the type's wheel mode becomes this position, so that wheel 0 drives it
  // when the basic page is off.
  if (position >= 3 && type < kTypeSlots && !PaletteWheels(type)) SetTypeWheelMode(type, position);
}

void SetPaletteWheel(u8 family, u16 position) {
  if (family < kFamilies) WheelPage.paletteWheel[family] = position;
}

u8 WheelDrivenPosition(u8 wheel) {
  const u8 type = GetFocusFixtureType();
  // On the basic page the wheel number is the position itself; otherwise the type's mode is where
  // wheel 0 starts, so mode 5 and wheel 2 give 7.
  const u32 p = WheelPage.basicPage != 0 ? wheel : u32{TypeWheelMode(type)} + wheel;
  return p < kWheelPositions ? static_cast<u8>(p) : kNoPosition;
}

void StepEditedAttribute(u8 forward, i16 time) {
  const u8 type = GetFocusFixtureType();
  if (PaletteWheels(type)) {
    if (WheelPage.page >= kPaletteWheelPage)
      MovePaletteWheel(static_cast<u8>(WheelPage.page - kPaletteWheelPage), forward ? 8 : -8, time,
                       false);
    return;
  }
  if (WheelPage.basicPage != 0 || WheelPage.page >= 3) KeepFocusTypeSelected();
  if (WheelPage.attributeSelected == 0 && WheelPage.page < kWheelPositions) {
    SelectFixtureAttribute(WheelPage.page);
    WheelPage.attributeSelected = 1;
  }
  if (WheelStepJump(WheelPage.page, forward) != 0) return;
  StepAttribute(forward);
}

void MovePositionWheel(u8 attribute, i32 turns) {
  if (PaletteWheels(GetFocusFixtureType())) {
    WheelPage.page = kPaletteWheelPage;
    SetEveryTypeWheelMode(kPaletteWheelPage);
  } else {
    WheelPage.page = attribute;
    WheelPage.attributeSelected = 1;
  }
  MoveAttributeWheel(attribute, ScaleWheelDelta(turns));
}

bool TurnCommandWheel(u8 wheel, i32 turns, i16 time) {
  const u8 type = GetFocusFixtureType();
  if (PaletteWheels(type)) {
    // A mode below kPaletteWheelPage can make this negative; the cast wraps it (-1 becomes 255)
    // and the range check then refuses it.
    const u8 family = static_cast<u8>(TypeWheelMode(type) - kPaletteWheelPage + wheel);
    if (family >= kFamilies) return false;
    WheelPage.page = static_cast<u8>(kPaletteWheelPage + family);
    MovePaletteWheel(family, turns, time, true);
    return true;
  }
  const u8 position = WheelDrivenPosition(wheel);
  if (position == kNoPosition) return false;
  // The refusals stand ahead of the selection calls and the page change, so a refused turn leaves
  // the page as it was.
  if (position == 0 && !SelectionHasDimmer(1) && !WheelPositionUsable(type, 0)) return false;
  if ((position == 1 || position == 2) && !SelectionHasPosition()) return false;
  if (position >= 3 && WheelOrderEntry(type, position) >= kOrderEmpty) return false;
  KeepFocusTypeSelected();
  ReuseLastSelection();
  WheelPage.page = position;
  if (WheelStepMove(position, ScaleWheelDelta(turns)) != 0) return true;
  if (position == 0) {
    MoveDimmerWheel(turns * 256, 1);
  } else if (position <= 2) {
    MoveAttributeWheel(position, ScaleWheelDelta(turns));
  } else {
    MoveParameterWheel(position, ScaleWheelDelta(turns), 1);
  }
  return true;
}

i16 PageWheelToken() {
  const u8 page = WheelPage.page;
  if (page >= kWheelPositions) return -1;
  if (page < 3) {
    WheelPage.basicPage = 1;
    return static_cast<i16>(kTokenWheel1Turn + page);
  }
  const u8 stored = TypeWheelMode(GetFocusFixtureType());
  if (page < stored || page - stored > 2) return -1;
  // With basicPage cleared, WheelDrivenPosition leads the token back to this page: stored 3 and
  // page 4 give token 24, wheel 1, and 3 + 1 is 4 again.
  WheelPage.basicPage = 0;
  return static_cast<i16>(kTokenWheel1Turn + page - stored);
}

void SyncWheelsToSelection(i16 time) {
  const u8 type = GetFocusFixtureType();
  if (!PaletteWheels(type)) {
    if (WheelPage.page >= kWheelPositions) return;
    if (WheelPage.attributeSelected == 0) {
      SelectFixtureAttribute(WheelPage.page);
      WheelPage.attributeSelected = 1;
    }
    ApplyFirstFixtureValue(WheelPage.page);
    return;
  }
  SetCommandObjectKind(0);
  const u16 fixture = FirstSelectedFixture();
  if (fixture == kNoSelectedFixture) return;
  for (u8 f = 0; f < kFamilies; ++f) {
    const i32 held = GetFixturePaletteIndex(fixture, f, 0);
    // A wheel between two palettes also counts as different: at 20 with palette 2 held it is set
    // to 16 and the palette recalled. This path doesn't look at stepHeld, unlike MovePaletteWheel.
    if (held <= 0 || WheelPage.paletteWheel[f] == held * 8) continue;
    WheelPage.paletteWheel[f] = static_cast<u16>(held * 8);
    RecallPalette(static_cast<u16>(held), f, time);
  }
}

u8 FocusTypeControlCount() {
  const u8 type = GetFocusFixtureType();
  if (type >= kTypeSlots || !FixtureSlotUsed(type)) return 0;
  return TypeByte(FixtureSlotOffset(type) + kTypeControlCount);
}

}  // namespace zn
