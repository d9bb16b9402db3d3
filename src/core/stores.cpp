#include "core/stores.h"

#include "core/object_table.h"
#include "core/show_memory.h"

namespace zn {

const ObjectFamily kObjectFamilies[12] = {
    {kPosPaletteTableOffset, kPaletteRecordSize, 0x0c00},
    {kDimPaletteTableOffset, kPaletteRecordSize, 0x0c00},
    {kColPaletteTableOffset, kPaletteRecordSize, 0x0c00},
    {kGobPaletteTableOffset, kPaletteRecordSize, 0x0c00},
    {kBeamPaletteTableOffset, kPaletteRecordSize, 0x0c00},
    {kXtraPaletteTableOffset, kPaletteRecordSize, 0x0c00},
    {kShapeTableOffset, kShapeRecordSize, 0x0c01},
    {kCueTableOffset, kCueRecordSize, 0x0c02},
    {kGroupTableOffset, kGroupRecordSize, 0x0c03},
    {kEffectTableOffset, kEffectRecordSize, 0x0c04},
    {kPageTableOffset, kPageRecordSize, 0x0c05},
    {kMacroTableOffset, kMacroRecordSize, 0x0c06},
};

void InitPalettes() {
  for (int f = 0; f < 6; ++f) CreateObjectTable(kObjectFamilies[f].table, kPaletteRecordSize);
}

void InitShapes() { CreateObjectTable(kShapeTableOffset, kShapeRecordSize); }

void InitCues(int keep) {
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

void InitEffects() { CreateObjectTable(kEffectTableOffset, kEffectRecordSize); }

void InitPages() { CreateObjectTable(kPageTableOffset, kPageRecordSize); }

bool ObjectTablesValid() {
  for (const ObjectFamily& family : kObjectFamilies) {
    if (!ObjectTableValid(family.table, family.recordSize)) return false;
  }
  return true;
}

}  // namespace zn
