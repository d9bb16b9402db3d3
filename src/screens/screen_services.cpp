/*
 * Answers whether a function can be driven or a bank value names a palette, hands the six view
 * lists to a shared object view, and turns the crossfader wheel into rate changes.
 * IsAttributeMissing builds on IsShapeTargetEmpty: both take the same mode, where nonzero looks at
 * the focus or selection and 0 at the items of the current Editor shape. The queries read the
 * Editor, patch and palette tables afresh on each call. The three values at the top are bare
 * state, which ResetScreenServices sets to 0.
 */
#include "screens/screen_services.h"

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/object_table.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/editor_shapes.h"
#include "engine/time_learn.h"
#include "screens/editor_view.h"
#include "screens/list_frame.h"
#include "ui/beeper.h"
#include "ui/redraw.h"

namespace zn {

u8 ShapeExamMode = 0;
u16 EditedEffectNumber = 0;
u16 EditedPageNumber = 0;

// Until the screens are built a screen installs nothing and draws nothing.
void InitPaletteListView(i16 parameter) { InitObjectView(kObjectPalettes, parameter); }
void DrawPaletteListView() { DrawObjectView(kObjectPalettes); }
void InitCueListView(i16 parameter) { InitObjectView(kObjectCues, parameter); }
void DrawCueListView() { DrawObjectView(kObjectCues); }
void InitGroupListView(i16 parameter) { InitObjectView(kObjectGroups, parameter); }
void DrawGroupListView() { DrawObjectView(kObjectGroups); }
void InitEffectListView(i16 parameter) { InitObjectView(kObjectEffects, parameter); }
void DrawEffectListView() { DrawObjectView(kObjectEffects); }
void InitPageListView(i16 parameter) { InitObjectView(kObjectPages, parameter); }
void DrawPageListView() { DrawObjectView(kObjectPages); }
void InitMacroListView(i16 parameter) { InitObjectView(kObjectMacros, parameter); }
void DrawMacroListView() { DrawObjectView(kObjectMacros); }

namespace {

// The fixture item words of the current Editor shape: count and first word's address.
struct ShapeItems {
  u32 words = 0;
  u32 count = 0;
};
// The block opens with a 16-bit count, so the words start 2 bytes after its address. Without a
// shape the count is 0 and the callers' loops do not run.
ShapeItems CurrentShapeItemWords() {
  const u32 shape = CurrentShapeItems();
  if (shape == 0) return {};
  return {shape + 2, Load16(shape)};
}

bool IsFixtureItem(u16 word) { return (word & kShapeTargetChannel) == 0; }

}  // namespace

u8 IsShapeTargetEmpty(u8 mode) {
  if (mode != 0) return GetFocusFixtureType() < kFixtureTypeSlotCount ? 0 : 1;
  const ShapeItems items = CurrentShapeItemWords();
  for (u32 i = 0; i < items.count; ++i) {
    if (IsFixtureItem(Load16(items.words + 2 * i))) return 0;
  }
  return 1;
}

u8 IsAttributeMissing(u16 functionCode, u8 mode) {
  // "S-Xtra" closes the list of attribute names and is never driven itself.
  if (functionCode > 0xFF) return 1;
  // Cut to 8 bits only after the range check: 0x114 would otherwise become 0x14, which is 20, the
  // dimmer.
  const u8 code = static_cast<u8>(functionCode);
  if (ShapeAttributeIndex(code) + 1 >= kShapeAttributeNameCount) return 1;
  if (IsShapeTargetEmpty(mode) != 0) return code == kShapeCodeDimmer ? 0 : 1;
  u32 tested = kFixtureTypeSlotCount;
  auto has = [&tested, code](u32 fixture) {
    if (fixture >= kFixtureCount) return false;
    const u8 slot = FixtureSlotOf(fixture);
    if (slot >= kFixtureTypeSlotCount || slot == tested) return false;
    // Remembers the last type tested, so a run of equal fixtures costs one lookup. Callers must
    // pass only fixtures that count: an unselected one would mark its type as tested, and a
    // selected fixture of that type right after it would be skipped.
    tested = slot;
    return TypeHasFunction(slot, code);
  };
  if (mode == 0) {
    const ShapeItems items = CurrentShapeItemWords();
    for (u32 i = 0; i < items.count; ++i) {
      const u16 word = Load16(items.words + 2 * i);
      if (IsFixtureItem(word) && has(word & kShapeTargetIndex)) return 0;
    }
    return 1;
  }
  for (u32 f = 0; f < FixturePatchInfo.fixtureCount && f < kFixtureCount; ++f) {
    if (EditorFixtureSelection(f) == kEditorFixtureSelected && has(f)) return 0;
  }
  return 1;
}

namespace {

bool StoredPaletteExists(u16 familyBase, u32 number) {
  if (number == 0 || number > kPaletteNumberTop) return false;
  const u32 table = PaletteFamilyTable(familyBase);
  // Before the palette stores are created the table has no block.
  if (table == 0 || TableHandle(table) == 0) return false;
  return FindRecord(table, kFindExact, static_cast<u16>(number)) != 0;
}

}  // namespace

// With a threshold of 100 and a last index of 9, value 103 asks for stored palette 3, 95 gives
// built-in 9 and passes, and 100 gives 10 and fails.
u8 ResolveBankPalette(u16 familyBase, u16 value) {
  for (const BankFamily& family : kBankFamilies) {
    if (family.base != familyBase) continue;
    if (value > family.threshold) {
      return StoredPaletteExists(familyBase, value - family.threshold) ? 1 : 0;
    }
    return value / 10 <= family.lastIndex ? 1 : 0;
  }
  return 0;
}

void TurnCrossfaderWheel(i16 turns) {
  const u8 target = CrossfaderWheelTarget;
  const bool x = target != 1;
  const bool y = target != 0;
  // Both crossfaders are checked before either rate changes, so when the target is both, learning
  // on one leaves the two rates alone.
  if ((x && TimeLearnOnCrossfader(0)) || (y && TimeLearnOnCrossfader(1))) return StartBeeps(1);
  const u8 watched = target == 1 ? 1 : 0;
  const u8 before = GetCrossfaderRateClass(watched);
  if (x) AdjustCrossfaderRate(0, turns);
  if (y) AdjustCrossfaderRate(1, turns);
  if (GetCrossfaderRateClass(watched) != before) StartFeedbackMark(1);
}

void ResetScreenServices() {
  ShapeExamMode = 0;
  EditedEffectNumber = 0;
  EditedPageNumber = 0;
}

}  // namespace zn
