#include "command/wheel_page.h"

#include "command/command_line.h"
#include "command/executors.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"
#include "engine/wheel_page.h"

namespace zn {

WheelPageRecord WheelPage;

namespace {

constexpr u8 kTypeSlots = 24;

u8 StoredPageOf(u8 type) { return type < kTypeSlots ? WheelPage.typePage[type] : 0; }

bool TypeHasPosition(u8 type, u8 position) {
  return type < kTypeSlots && position < kWheelPositions &&
         OrderEntry(type, position) < kFixtureAttributes;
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
  if (position >= 3 && type < kTypeSlots) WheelPage.typePage[type] = position;
}

void SetPaletteWheel(u8 family, u16 position) {
  if (family < 6) WheelPage.paletteWheel[family] = position;
}

// SEAM: least body until the parameter steppers and palette wheels are built.
void StepEditedAttribute(u8 forward) { StepAttribute(forward); }

void MovePositionWheel(u8 attribute, i32 turns) {
  WheelPage.page = attribute;
  WheelPage.attributeSelected = 1;
  MoveAttributeWheel(attribute, ScaleWheelDelta(turns));
}

bool TurnCommandWheel(u8 wheel, i32 turns) {
  const u8 type = GetFocusFixtureType();
  const u32 attribute = WheelPage.basicPage != 0 ? wheel : u32{StoredPageOf(type)} + wheel;
  if (attribute >= kWheelPositions) return false;
  const u8 position = static_cast<u8>(attribute);
  if (position == 0 && !SelectionHasDimmer(1)) return false;
  if ((position == 1 || position == 2) && !SelectionHasPosition()) return false;
  if (position >= 3 && !TypeHasPosition(type, position)) return false;
  if (position >= 3) KeepFocusTypeSelected();
  ReuseLastSelection();
  if (position == 0) {
    MoveDimmerWheel(turns * 256, 1);
  } else if (position <= 2) {
    MoveAttributeWheel(position, ScaleWheelDelta(turns));
  } else {
    MoveParameterWheel(position, ScaleWheelDelta(turns), 1);
  }
  WheelPage.page = position;
  return true;
}

i16 PageWheelToken() {
  const u8 page = WheelPage.page;
  if (page >= kWheelPositions) return -1;
  if (page < 3) {
    WheelPage.basicPage = 1;
    return static_cast<i16>(kTokenWheel1Turn + page);
  }
  const u8 stored = StoredPageOf(GetFocusFixtureType());
  if (page < stored || page - stored > 2) return -1;
  WheelPage.basicPage = 0;
  return static_cast<i16>(kTokenWheel1Turn + page - stored);
}

// SEAM: least body until the wheel keys are built.
void SyncWheelsToSelection() { NoteExecutorReached("SyncWheelsToSelection"); }

// SEAM: least body until the fixture types' control count is built.
u8 FocusTypeControlCount() { return 0; }

void ResetCommandWheelPage() { WheelPage = WheelPageRecord{}; }

}  // namespace zn
