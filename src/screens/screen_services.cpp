#include "screens/screen_services.h"

#include "core/object_table.h"
#include "core/record_numbers.h"
#include "core/redraw.h"

namespace zn {

u8 ShapeExamMode = 0;
u16 EditedEffectNumber = 0;
u16 EditedPageNumber = 0;

// Until the screens are built a screen installs nothing and draws nothing.
void InitOutputScreen(i16) {}
void InitMastersView(i16) {}
void DrawMastersView() { DrawPlaceholderTitle("MASTERS VIEW"); }
void InitMasterContentsScreen(i16) {}
void DrawMasterContentsScreen() { DrawPlaceholderTitle("MASTER CONTENTS SCREEN"); }
void InitPaletteListView(i16) {}
void DrawPaletteListView() { DrawPlaceholderTitle("PALETTE LIST VIEW"); }
void InitCueListView(i16) {}
void DrawCueListView() { DrawPlaceholderTitle("CUE LIST VIEW"); }
void InitGroupListView(i16) {}
void DrawGroupListView() { DrawPlaceholderTitle("GROUP LIST VIEW"); }
void InitEffectListView(i16) {}
void DrawEffectListView() { DrawPlaceholderTitle("EFFECT LIST VIEW"); }
void InitPageListView(i16) {}
void DrawPageListView() { DrawPlaceholderTitle("PAGE LIST VIEW"); }
void InitMacroListView(i16) {}
void DrawMacroListView() { DrawPlaceholderTitle("MACRO LIST VIEW"); }
void InitPaletteContentsView(i16) {}
void DrawPaletteContentsView() { DrawPlaceholderTitle("PALETTE CONTENTS VIEW"); }
void InitCueContentsView(i16) {}
void DrawCueContentsView() { DrawPlaceholderTitle("CUE CONTENTS VIEW"); }
void InitGroupContentsView(i16) {}
void DrawGroupContentsView() { DrawPlaceholderTitle("GROUP CONTENTS VIEW"); }
void InitEffectContentsView(i16) {}
void DrawEffectContentsView() { DrawPlaceholderTitle("EFFECT CONTENTS VIEW"); }
void InitPageContentsView(i16) {}
void DrawPageContentsView() { DrawPlaceholderTitle("PAGE CONTENTS VIEW"); }
void InitMacroContentsView(i16) {}
void DrawMacroContentsView() { DrawPlaceholderTitle("MACRO CONTENTS VIEW"); }
void InitPaletteListScreen(i16) {}
void DrawPaletteListScreen() { DrawPlaceholderTitle("PALETTE LIST SCREEN"); }
void InitCueListScreen(i16) {}
void DrawCueListScreen() { DrawPlaceholderTitle("CUE LIST SCREEN"); }
void InitGroupListScreen(i16) {}
void DrawGroupListScreen() { DrawPlaceholderTitle("GROUP LIST SCREEN"); }
void InitEffectListScreen(i16) {}
void DrawEffectListScreen() { DrawPlaceholderTitle("EFFECT LIST SCREEN"); }
void InitPageListScreen(i16) {}
void DrawPageListScreen() { DrawPlaceholderTitle("PAGE LIST SCREEN"); }
void InitMacroListScreen(i16) {}
void DrawMacroListScreen() { DrawPlaceholderTitle("MACRO LIST SCREEN"); }
void InitEffectStepsScreen(i16) {}
void DrawEffectStepsScreen() { DrawPlaceholderTitle("EFFECT STEPS SCREEN"); }
void InitPageEditScreen(i16) {}
void DrawPageEditScreen() { DrawPlaceholderTitle("PAGE EDIT SCREEN"); }
void InitMastersScreen(i16) {}
void DrawMastersScreen() { DrawPlaceholderTitle("MASTERS SCREEN"); }
void InitMacroKeysScreen(i16) {}
void DrawMacroKeysScreen() { DrawPlaceholderTitle("MACRO KEYS SCREEN"); }
void InitChannelUsesScreen(i16) {}
void DrawChannelUsesScreen() { DrawPlaceholderTitle("CHANNEL USES SCREEN"); }
void InitFixtureUsesScreen(i16) {}
void DrawFixtureUsesScreen() { DrawPlaceholderTitle("FIXTURE USES SCREEN"); }
void InitShapeEditorScreen(i16) {}
void DrawShapeEditorScreen() { DrawPlaceholderTitle("SHAPE EDITOR SCREEN"); }
void InitPlaybackShapesScreen(i16) {}
void DrawPlaybackShapesScreen() { DrawPlaceholderTitle("PLAYBACK SHAPES SCREEN"); }
void InitShapeListScreen(i16) {}
void DrawShapeListScreen() { DrawPlaceholderTitle("SHAPE LIST SCREEN"); }
void InitShowInfoScreen(i16) {}
void DrawShowInfoScreen() { DrawPlaceholderTitle("SHOW INFO SCREEN"); }
void InitUserPageScreen(i16) {}
void DrawUserPage() { DrawPlaceholderTitle("USER PAGE"); }

void DrawMastersPanel(u8, u8) {}
void DrawPartsPanel(u8, u8) {}
void DrawChannelRows(u8, u8, i16) {}

// The bank lines go to the panel display, never over the console screen: nothing to
// draw until they are built.
void DrawBankLines() {}
void DefaultInfoLine(u8&) {}

void ShapeEditorWheel(i16) {}
void StepShapeParamUp(u8) {}
void StepShapeParamDown(u8) {}

u8 IsShapeTargetEmpty(u8) { return 1; }

u8 IsAttributeMissing(u16 functionCode, u8 mode) {
  constexpr u16 kDimmerCode = 20;
  if (IsShapeTargetEmpty(mode) != 0) return functionCode == kDimmerCode ? 0 : 1;
  // The types of the selected fixtures (mode != 0) or the targets of the current Editor
  // shape (mode 0) answer here once the Editor exists.
  return 1;
}

u16 CountMatchingShapes(u16, u8) { return 0; }

namespace {

struct BankFamily {
  u16 base;
  u16 builtinRange;  // bank values up to this name built-in palettes
  u16 builtinLast;   // the last built-in index
};

constexpr BankFamily kBankFamilies[] = {
    {0x4000, 100, 9},   // POS
    {0x7000, 200, 17},  // DIM
    {0x2000, 400, 39},  // COL
    {0x1000, 100, 10},  // GOB
    {0x6000, 200, 14},  // BEAM
    {0x5000, 100, 8},   // XTRA
};

bool StoredPaletteExists(u16 familyBase, u32 number) {
  if (number == 0 || number > kPaletteNumberTop) return false;
  const u32 table = PaletteFamilyTable(familyBase);
  // Before the palette stores are created the table has no block.
  if (table == 0 || TableHandle(table) == 0) return false;
  return FindRecord(table, kFindExact, static_cast<u16>(number)) != 0;
}

}  // namespace

u8 ResolveBankPalette(u16 familyBase, u16 value) {
  for (const BankFamily& family : kBankFamilies) {
    if (family.base != familyBase) continue;
    if (value > family.builtinRange) {
      return StoredPaletteExists(familyBase, value - family.builtinRange) ? 1 : 0;
    }
    return value / 10 <= family.builtinLast ? 1 : 0;
  }
  return 0;
}

void TurnCrossfaderWheel(i16) {}

void ExamReset() {}

void ResetScreenServices() {
  ShapeExamMode = 0;
  EditedEffectNumber = 0;
  EditedPageNumber = 0;
}

}  // namespace zn
