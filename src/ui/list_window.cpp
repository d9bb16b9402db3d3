#include "ui/list_window.h"

#include "core/object_table.h"
#include "core/record_numbers.h"
#include "core/show_memory.h"

namespace zn {

ListWindowState ListWindow;

namespace {

// The ObjectTable descriptor that a ListWindow of this kind lists; 0 for none.
u32 ListWindowTable(const ListWindowState& window) {
  if (window.kind >= kListPosPalettes && window.kind <= kListXtraPalettes) {
    if (const u32 table = PaletteFamilyTable(window.familyBase); table != 0) return table;
    // The palette tokens follow the order of the palette tables: POS, DIM, COL, GOB,
    // BEAM, XTRA.
    return kPosPaletteTableOffset + (window.kind - kListPosPalettes) * kObjectTableSize;
  }
  switch (window.kind) {
    case kListCues:
      return kCueTableOffset;
    case kListGroups:
      return kGroupTableOffset;
    case kListEffects:
      return kEffectTableOffset;
    case kListPages:
      return kPageTableOffset;
    case kListMacros:
      return kMacroTableOffset;
    default:
      return 0;
  }
}

}  // namespace

void DrawListWindowInfo() {}  // SEAM: least body until the ListWindow's strip is built.

void RefreshListWindow() {}  // SEAM: least body until the ListWindow is built.

u16 ListIndexOfNumber(u16 number) {
  const u32 table = ListWindowTable(ListWindow);
  // A table that was never created has no block to search.
  if (table == 0 || TableHandle(table) == 0 || TableCount(table) == 0) return 0;
  // Cues count one row per cue here; the rows of their parts are added with the cue
  // list.
  // SEAM: least body until the cue list screen is built.
  const u32 record = FindRecord(table, kFindAtOrLast, number);
  return static_cast<u16>((record - TableBlock(table)) / TableRecordSize(table));
}

void ListWindowEnter() {}  // SEAM: least body until the ListWindow is built.

void ListWindowClick() {}  // SEAM: least body until the ListWindow is built.

void ResetListWindow() { ListWindow = ListWindowState{}; }

}  // namespace zn
