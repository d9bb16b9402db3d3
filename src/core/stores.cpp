/*
 * Ties the twelve stored object families to their table offsets, record sizes and update events,
 * creates fresh palette, cue and group tables, and checks the tables read from a snapshot. The
 * family list is shared: palette creation uses its first six rows and the check walks all of them.
 */
#include "core/stores.h"

#include <iterator>

#include "core/events.h"
#include "core/object_table.h"
#include "core/show_memory.h"

namespace zn {

// InitPalettes takes rows 0 to 5 as the palette tables, so the palette families must stay in
// front.
const ObjectFamily kObjectFamilies[12] = {
    {kPosPaletteTableOffset, kPaletteRecordSize, kPaletteUpdateEvent},
    {kDimPaletteTableOffset, kPaletteRecordSize, kPaletteUpdateEvent},
    {kColPaletteTableOffset, kPaletteRecordSize, kPaletteUpdateEvent},
    {kGobPaletteTableOffset, kPaletteRecordSize, kPaletteUpdateEvent},
    {kBeamPaletteTableOffset, kPaletteRecordSize, kPaletteUpdateEvent},
    {kXtraPaletteTableOffset, kPaletteRecordSize, kPaletteUpdateEvent},
    {kShapeTableOffset, kShapeRecordSize, kShapeUpdateEvent},
    {kCueTableOffset, kCueRecordSize, kCueUpdateEvent},
    {kGroupTableOffset, kGroupRecordSize, kGroupUpdateEvent},
    {kEffectTableOffset, kEffectRecordSize, kEffectUpdateEvent},
    {kPageTableOffset, kPageRecordSize, kPageUpdateEvent},
    {kMacroTableOffset, kMacroRecordSize, kMacroUpdateEvent},
};

void InitPalettes() {
  for (int f = 0; f < 6; ++f) CreateObjectTable(kObjectFamilies[f].table, kPaletteRecordSize);
}

void InitCues(int keep) {
  // The keep flag guards only these settings; the table below is created in either case.
  if (keep == 0) {
    Store16(kDefaultOutTimeOffset, 30);
    Store16(kDefaultInTimeOffset, 30);
    Store16(kDefaultWaitTimeOffset, 0xffff);
    ResetTimingProfiles();
  }
  CreateObjectTable(kCueTableOffset, kCueRecordSize);
}

void InitGroups(int keep) {
  if (keep == 0) {
    Store16(kGroupSettingOffset, 30);
    Store16(kFirstMasterGroupOffset, 5000);
  }
  CreateObjectTable(kGroupTableOffset, kGroupRecordSize);
}

// Each family is compared only with those before it, which have already passed ObjectTableValid,
// so each pair of tables is compared once and the handles read belong to checked tables.
bool ObjectTablesValid() {
  for (u32 f = 0; f < std::size(kObjectFamilies); ++f) {
    const ObjectFamily& family = kObjectFamilies[f];
    if (!ObjectTableValid(family.table, family.recordSize)) return false;
    // Two tables on one block would each resize and move records under the other's count.
    for (u32 g = 0; g < f; ++g) {
      if (TableHandle(kObjectFamilies[g].table) == TableHandle(family.table)) return false;
    }
  }
  return true;
}

}  // namespace zn
