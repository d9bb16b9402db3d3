// The part fades of a content master: a part starts when the fade reaches it, so its
// attributes fade from what is on stage then, and ends when the fade is taken back past it,
// leaving its current values in the cells.
#include "core/level_lists.h"
#include "engine/crossfaders.h"
#include "engine/masters_load.h"
#include "engine/shapes_runtime.h"

namespace zn {

namespace {

// The started flag, the attribute list and the shape row of the base or of part 1..9.
struct PartFields {
  u32 started = 0;
  u32 attributes = 0;
  u32 row = 0;
};

PartFields FieldsOf(u32 record, u32 part) {
  if (part == kMasterBasePart)
    return {record + kMasterBaseStartedField, record + kMasterAttributeField, record + kMasterShapeRowField};
  const u32 slot = PartSlot(MasterParts(record), part);
  return {slot + kSlotStartedField, slot + kSlotAttributeField, slot + kSlotShapeRowField};
}

bool HasSource(u32 record, u32 part) {
  return Load8(record + kMasterPartsField) != 0 &&
         Load8(PartSlot(MasterParts(record), part) + kSlotSourceField) != 0;
}

void StartPart(u32 record, u32 part, u32 cells) {
  const PartFields f = FieldsOf(record, part);
  SetFadeStartsFromCells(AttributeListIn(Load32(f.attributes)), cells);
  Store8(f.started, 1);
  const u8 row = Load8(f.row);
  if (row < kNoShapeRow) PlayShapeRow(row);
}

void EndPart(u32 record, u32 part, u32 cells) {
  const PartFields f = FieldsOf(record, part);
  if (Load8(f.started) == 0) return;
  StoreFadeListTags(AttributeListIn(Load32(f.attributes)), cells);
  Store8(f.started, 0);
  const u8 row = Load8(f.row);
  if (row < kNoShapeRow) ResetShapeRow(row);
}

using PartAction = void (*)(u32 record, u32 part, u32 cells);

// `which` 0..9 acts on that one part (a part slot only when it has a source); true when
// it was one of them.
bool ActOnOnePart(u32 record, u8 which, u32 cells, PartAction act) {
  if (which > kPartSlotCount) return false;
  if (which == kMasterBasePart || HasSource(record, which)) act(record, which, cells);
  return true;
}

}  // namespace

void StartMasterParts(u8 master, u32 cells, u8 which) {
  if (master >= MasterCount() || !IsContentKind(MasterKind(master))) return;
  const u32 record = MasterOffset(master);
  if (ActOnOnePart(record, which, cells, StartPart) || which != kMasterLiveParts) return;
  const bool flashing = Load8(record + kMasterFlashField) != 0;
  const u32 counter = Load32(record + kMasterCounterField);
  if (flashing || counter > Load32(record + kMasterDelayEndField)) StartPart(record, kMasterBasePart, cells);
  for (u32 p = 1; p <= kPartSlotCount; ++p) {
    if (!HasSource(record, p)) continue;
    if (flashing || counter > Load32(PartSlot(MasterParts(record), p) + kSlotStartField)) StartPart(record, p, cells);
  }
}

void EndMasterParts(u8 master, u32 cells, u8 which) {
  if (master >= MasterCount() || !IsContentKind(MasterKind(master))) return;
  const u32 record = MasterOffset(master);
  if (ActOnOnePart(record, which, cells, EndPart) || which != kMasterEveryPart) return;
  EndPart(record, kMasterBasePart, cells);
  for (u32 p = 1; p <= kPartSlotCount; ++p) {
    if (HasSource(record, p)) EndPart(record, p, cells);
  }
}

}  // namespace zn
