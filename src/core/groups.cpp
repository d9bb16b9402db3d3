/*
 * Keeps the stored groups, each a table record whose three heap lists (channel levels, fixture
 * attribute levels, shapes) are packed from a level image. Storing and updating pack the image
 * into new blocks before the record is touched, so running out of memory leaves the group as it
 * was. Expanding turns the lists back into an image, and copy, merge and modify are built on
 * expanding, changing and packing again. Records are found by number again after steps that
 * allocate or insert, rather than keeping an offset across them.
 */
#include "core/groups.h"

#include <cstring>

#include "core/cues.h"
#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/level_lists.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"

namespace zn {

namespace {

constexpr u32 kHeap = kHeapControlOffset;

// Plain handles without ownership of their own: whoever packed them must either put them into a
// record or free them. 0 means no list.
struct GroupLists {
  BlockHandle channels = 0;
  BlockHandle attributes = 0;
  BlockHandle shapes = 0;
};

// The fixture count is capped at kFixtureCount, which bounds the attribute part of the image. With
// 64 attributes per fixture, a count of 10 gives 640 cells.
u32 AttributeCells() {
  const u32 f =
      FixturePatchInfo.fixtureCount < kFixtureCount ? FixturePatchInfo.fixtureCount : kFixtureCount;
  return f * kFixtureAttributes;
}

void FreeLists(const GroupLists& lists) {
  HeapFree(kHeap, lists.channels);
  HeapFree(kHeap, lists.attributes);
  HeapFree(kHeap, lists.shapes);
}

// The image packed into new blocks; false (nothing left allocated) when memory runs out.
bool PackGroupLists(u32 image, GroupLists& out) {
  // Zeroed first, so that FreeLists on a failure path sees 0 for each list not yet allocated.
  out = {};
  const u32 n = ChannelCount();
  const u32 cells = image + kImageCellsField;
  // Attribute cells follow the n channel cells directly in the same array; ExpandGroup splits it
  // at the same place.
  const u32 attributes = CellAt(cells, n);
  const u32 count = AttributeCells();
  out.channels = HeapAlloc(kHeap, RangedListSize(cells, n, kAllParts));
  if (out.channels == 0) return false;
  PackRangedLevels(BlockAddress(out.channels), cells, n, kAllParts);
  out.attributes = HeapAlloc(kHeap, PlainListSize(attributes, count, kAllParts));
  if (out.attributes == 0) {
    FreeLists(out);
    out = {};
    return false;
  }
  PackPlainLevels(BlockAddress(out.attributes), attributes, count, kAllParts);
  bool ok = true;
  // Success is told by ok and not by the handle, since an image without shapes validly gives 0.
  out.shapes = CopyImageShapeList(image, ok);
  if (!ok) {
    FreeLists(out);
    out = {};
    return false;
  }
  return true;
}

GroupLists ListsOf(u32 record) {
  if (record == 0) return {};
  return {Load32(record + kGroupChannelListField), Load32(record + kGroupAttributeListField),
          Load32(record + kGroupShapeListField)};
}

void PutLists(u32 record, const GroupLists& lists) {
  Store32(record + kGroupChannelListField, lists.channels);
  Store32(record + kGroupAttributeListField, lists.attributes);
  Store32(record + kGroupShapeListField, lists.shapes);
}

void PostGroupUpdate() { PostEventSet(UpdateQueue, kGroupUpdateEvent, 0); }

bool ValidNumber(u16 number) { return number != 0 && number <= kRecordNumberTop; }

// Frees and deletes one stored group.
void DeleteOneGroup(u16 number) {
  // The record lets go of its handles before the blocks are freed, so it never names a freed
  // block.
  const GroupLists lists = ListsOf(FindGroup(number));
  PutLists(FindGroup(number), {});
  FreeLists(lists);
  DeleteRecordRange(kGroupTableOffset, number, number);
}

}  // namespace

u32 FindGroup(u16 number) {
  if (number == 0 || TableHandle(kGroupTableOffset) == 0) return 0;
  return FindRecord(kGroupTableOffset, kFindExact, number);
}

bool GroupExists(u16 number) { return FindGroup(number) != 0; }

// Makes a new record; CopyGroup sends numbers that already exist to UpdateGroup instead. The lists
// are packed first, and freed again when no record can be inserted.
bool StoreGroup(u16 number, u32 image, u8 timing) {
  if (!ValidNumber(number) || TableHandle(kGroupTableOffset) == 0) return false;
  GroupLists lists;
  if (!PackGroupLists(image, lists)) return false;
  const u32 record = InsertRecord(kGroupTableOffset, number);
  if (record == 0) {
    FreeLists(lists);
    return false;
  }
  Store8(record + kGroupTimingField, timing);
  PutLists(record, lists);
  MarkShowModified();
  PostGroupUpdate();
  return true;
}

// The image is cleared first, so nothing of its former content mixes with the group. `room` is the
// size of `buffer`, which receives the shapes.
void ExpandGroup(u32 group, u32 room, u32 image, u32 buffer) {
  ClearLevelImage(image);
  const GroupLists lists = ListsOf(group);
  const u32 n = ChannelCount();
  const u32 cells = image + kImageCellsField;
  ExpandRangedHandle(cells, 1, lists.channels, n);
  ExpandPlainHandle(CellAt(cells, n), 1, lists.attributes, AttributeCells());
  if (lists.shapes != 0) LoadShapeListIntoImage(image, room, lists.shapes, buffer);
}

bool UpdateGroup(u16 number, u32 image, u16 timing) {
  if (!GroupExists(number)) return false;
  GroupLists lists;
  if (!PackGroupLists(image, lists)) return false;
  const u32 record = FindGroup(number);
  const GroupLists old = ListsOf(record);
  PutLists(record, lists);
  // Values other than kKeepTiming are cut to their low byte: 300 would be stored as 44.
  if (timing != kKeepTiming) Store8(record + kGroupTimingField, static_cast<u8>(timing));
  FreeLists(old);
  MarkShowModified();
  PostGroupUpdate();
  RefreshMastersForGroup(number, IsBlind());
  return true;
}

void DeleteGroups(u16 first, u16 last) {
  // References to the groups go first, while the records still exist. These calls get the range as
  // given, including a first of 0.
  RemoveGroupFromEffects(first, last);
  RemoveGroupFromPages(first, last);
  UnassignDeletedGroups(first, last);
  u16 low = first;
  u16 high = last;
  // A first of 0 means all groups, whatever last says; the range stops one below the end mark's
  // key.
  if (first == 0) {
    low = 1;
    high = kEndMarkKey - 1;
  }
  RemoveStoredRecords(kGroupTableOffset, low, high,
                      [](u32, u16 number) { DeleteOneGroup(number); });
  MarkShowModified();
  PostGroupUpdate();
}

bool CopyGroup(u16 source, u16 target) {
  const u32 from = FindGroup(source);
  if (from == 0 || !ValidNumber(target)) return false;
  if (source == target) return true;
  ScratchLevelImage image;
  if (!image) return false;
  ScratchShapeBuffer shapes;
  if (!shapes) return false;
  // Going through an image gives the target blocks of its own; copied handles would leave two
  // records freeing the same blocks.
  ExpandGroup(from, kShapeBufferBytes, image.offset(), shapes.offset());
  const bool stored = GroupExists(target) ? UpdateGroup(target, image.offset(), kKeepTiming)
                                          : StoreGroup(target, image.offset(), 0);
  if (!stored) return false;
  // Only the bytes between the leading two and the list handles are copied, so the target keeps
  // its number and its own lists.
  u8 fields[kGroupChannelListField - 2];
  std::memcpy(fields, ArenaPtr(FindGroup(source) + 2), sizeof fields);
  std::memcpy(ArenaPtr(FindGroup(target) + 2), fields, sizeof fields);
  return true;
}

bool CopyGroupRange(u16 first, u16 last, u16 target) {
  return CopyStoredRange(first, last, target, GroupExists, CopyGroup);
}

void MoveGroups(u16 first, u16 last, u16 target) {
  const RangePlan plan = PlanMoveRange(first, last, target, kRecordNumberTop);
  if (!plan.run) return;
  ForEachPlannedNumber(plan, [](u16 from, u16 to) {
    constexpr u32 kBody = kGroupRecordSize - 2;
    if (!GroupExists(from)) return true;
    // An occupied target is swapped, not overwritten: moving 3 to 7 with both stored leaves 7's
    // content in 3. Both numbers stay valid, so their masters are only refreshed.
    if (GroupExists(to)) {
      SwapRecordBytes(FindGroup(from), FindGroup(to), 2, kBody);
      RefreshMastersForGroup(from, false);
      RefreshMastersForGroup(to, false);
      return true;
    }
    // The new record first: when it cannot be made, nothing has changed.
    if (InsertRecord(kGroupTableOffset, to) == 0) return false;
    RemoveGroupFromEffects(from, from);
    RemoveGroupFromPages(from, from);
    UnassignDeletedGroups(from, from);
    // The handles move along without repacking. The source is then zeroed, leaving each block with
    // one owner when the old record is deleted.
    std::memcpy(ArenaPtr(FindGroup(to) + 2), ArenaPtr(FindGroup(from) + 2), kBody);
    std::memset(ArenaPtr(FindGroup(from) + 2), 0, kBody);
    DeleteRecordRange(kGroupTableOffset, from, from);
    return true;
  });
  MarkShowModified();
  PostGroupUpdate();
}

bool MergeIntoGroup(u16 first, u16 last, u32 image, u8 mode) {
  // UpdateGroup is handed to merge code shared with other looks, so both keep values must be the
  // same number.
  static_assert(kKeepTiming == kKeepCueTiming);
  static constexpr LookFamily kGroups = {
      FindGroup,
      [](u32 group, u32 room, u32 to, u32 buffer) { ExpandGroup(group, room, to, buffer); },
      UpdateGroup};
  return MergeIntoLooks(kGroups, first, last, image, mode);
}

bool ModifyGroup(u16 number, u32 row, u32 edits) {
  const u32 group = FindGroup(number);
  if (group == 0) return false;
  ScratchLevelImage work;
  if (!work) return false;
  ScratchShapeBuffer workShapes;
  if (!workShapes) return false;
  ExpandGroup(group, kShapeBufferBytes, work.offset(), workShapes.offset());
  const u32 count = ChannelCount() + AttributeCells();
  for (u32 i = 0; i < count && i < kLevelImageCells; ++i) {
    const u32 edit = CellAt(edits + kImageCellsField, i);
    const u16 flags = Load16(edit + kCellFlagsField);
    // Zero flags mark a cell without an edit; the group's own value stays.
    if (flags == 0) continue;
    Store16(CellAt(work.cells(), i) + kCellValueField, Load16(edit + kCellValueField));
    Store16(CellAt(work.cells(), i) + kCellFlagsField, flags);
  }
  BeginShapeStateEdit(row);
  const BlockHandle merged =
      MergeShapeLists(work.offset(), row, Load32(edits + kImageShapeListField));
  // UpdateGroup packs its own copy of the shapes, so the merged list is freed here. The result is
  // held in ok so that this cleanup also runs after a failure.
  const bool ok = UpdateGroup(number, work.offset(), kKeepTiming);
  EndShapeStateEdit(row);
  HeapFree(kHeapControlOffset, merged);
  return ok;
}

}  // namespace zn
