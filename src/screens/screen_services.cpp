#include "screens/screen_services.h"

#include "core/object_table.h"
#include "core/record_numbers.h"

namespace zn {

u8 ShapeExamMode = 0;
u16 EditedEffectNumber = 0;
u16 EditedPageNumber = 0;

// Until the screens are built a screen installs nothing and draws nothing.
void InitOutputScreen(i16) {}
void InitMastersView(i16) {}
void DrawMastersView() {}
void InitMasterContentsScreen(i16) {}
void DrawMasterContentsScreen() {}
void InitPaletteListView(i16) {}
void DrawPaletteListView() {}
void InitCueListView(i16) {}
void DrawCueListView() {}
void InitGroupListView(i16) {}
void DrawGroupListView() {}
void InitEffectListView(i16) {}
void DrawEffectListView() {}
void InitPageListView(i16) {}
void DrawPageListView() {}
void InitMacroListView(i16) {}
void DrawMacroListView() {}
void InitPaletteContentsView(i16) {}
void DrawPaletteContentsView() {}
void InitCueContentsView(i16) {}
void DrawCueContentsView() {}
void InitGroupContentsView(i16) {}
void DrawGroupContentsView() {}
void InitEffectContentsView(i16) {}
void DrawEffectContentsView() {}
void InitPageContentsView(i16) {}
void DrawPageContentsView() {}
void InitMacroContentsView(i16) {}
void DrawMacroContentsView() {}
void InitPaletteListScreen(i16) {}
void DrawPaletteListScreen() {}
void InitCueListScreen(i16) {}
void DrawCueListScreen() {}
void InitGroupListScreen(i16) {}
void DrawGroupListScreen() {}
void InitEffectListScreen(i16) {}
void DrawEffectListScreen() {}
void InitPageListScreen(i16) {}
void DrawPageListScreen() {}
void InitMacroListScreen(i16) {}
void DrawMacroListScreen() {}
void InitEffectStepsScreen(i16) {}
void DrawEffectStepsScreen() {}
void InitPageEditScreen(i16) {}
void DrawPageEditScreen() {}
void InitMastersScreen(i16) {}
void DrawMastersScreen() {}
void InitMacroKeysScreen(i16) {}
void DrawMacroKeysScreen() {}
void InitChannelUsesScreen(i16) {}
void DrawChannelUsesScreen() {}
void InitFixtureUsesScreen(i16) {}
void DrawFixtureUsesScreen() {}
void InitShapeEditorScreen(i16) {}
void DrawShapeEditorScreen() {}
void InitPlaybackShapesScreen(i16) {}
void DrawPlaybackShapesScreen() {}
void InitShapeListScreen(i16) {}
void DrawShapeListScreen() {}
void InitShowInfoScreen(i16) {}
void DrawShowInfoScreen() {}
void InitUserPageScreen(i16) {}
void DrawUserPage() {}

void DrawMastersPanel(u8, u8) {}
void DrawPartsPanel(u8, u8) {}
void DrawChannelRows(u8, u8, i16) {}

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
  ResetUsedChannels();
  ResetListWindow();
  ShapeExamMode = 0;
  EditedEffectNumber = 0;
  EditedPageNumber = 0;
}

}  // namespace zn
