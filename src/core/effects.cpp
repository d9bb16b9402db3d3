/*
 * Keeps effects as records in an object table, each holding the handle of a heap block with its
 * steps. The block is a row of 16-bit items (channels, cues or groups, by the record's mode)
 * closed by an end mark, while the count stands in the record. Record and block addresses are
 * plain offsets, so code that allocates, resizes, inserts or deletes finds them again by number or
 * handle before using them. Edits change the record or list, bring the total time up to date when
 * step time or count changed, then mark the show modified and post an update event.
 */
#include "core/effects.h"

#include <cstring>

#include "core/events.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/record_numbers.h"
#include "core/show_memory.h"
#include "core/stores.h"

namespace zn {

namespace {

constexpr u32 kHeap = kHeapControlOffset;
constexpr u32 kTable = kEffectTableOffset;

void PostEffectUpdate() { PostEventSet(UpdateQueue, kEffectUpdateEvent, 0); }

// Yields 0 for a handle that names no live block, so callers test one value before they read,
// resize or free the list.
BlockHandle StepList(u32 record) {
  const BlockHandle list = Load32(record + kEffectStepsField);
  return IsLiveBlock(kHeap, list) ? list : 0;
}

// The steps a record's list truly holds: a count word read from a show never drives a walk
// past the list's block.
u32 RecordSteps(u32 record) {
  const BlockHandle list = StepList(record);
  if (list == 0) return 0;
  const u32 size = BlockSize(list);
  // The last word is the end mark, not a step: a 10-byte block has room for 4 items, so a stored
  // count of 9 is cut to 4. The test for less than 2 keeps the unsigned subtraction from wrapping.
  const u32 room = size < 2 ? 0 : (size - 2) / 2;
  const u32 count = Load16(record + kEffectStepCountField);
  return count < room ? count : room;
}

u16 ItemKind(u32 record) { return Load16(record + kEffectModeField) & kEffectItemKindMask; }

// A settings change of an existing effect: the masters running it take it.
void Changed(u16 number) {
  MarkShowModified();
  RefreshMastersForEffect(number);
  PostEffectUpdate();
}

// Everything but the number and the step list: text, mode, times, cue and step count.
constexpr u32 kFieldsStart = kEffectTextField;
constexpr u32 kFieldsEnd = kEffectStepsField;

// The step list handle is left out, because two records naming one block would both free it.
void CopyFields(u32 from, u32 to) {
  std::memmove(ArenaPtr(to + kFieldsStart), ArenaPtr(from + kFieldsStart),
               kFieldsEnd - kFieldsStart);
}

void DeleteOneEffect(u16 number) {
  const u32 record = FindEffectRecord(number);
  if (record == 0) return;
  const BlockHandle list = StepList(record);
  // The list goes first, while the record that holds its handle can still be read.
  if (list != 0) HeapFree(kHeap, list);
  DeleteRecordRange(kTable, number, number);
}

// Calls `visit` for every effect in table order. Each effect is found again by the number
// after the last one visited, so a visit that deletes or changes effects neither skips nor
// revisits one.
template <typename Visit>
void ForEachEffect(Visit visit) {
  u16 next = 1;
  for (;;) {
    const u32 record = FindRecord(kTable, kFindAtOrAbove, next);
    if (record == 0 || IsEndMark(record)) return;
    const u16 number = RecordKey(record);
    if (number < next) return;  // a key below the one asked for: the table is not sound
    visit(number);
    // One more would reach the end mark's key, which is no effect number.
    if (number >= kEndMarkKey - 1) return;
    next = static_cast<u16>(number + 1);
  }
}

// Removes the steps whose items lie in first..last (any non-zero item when first is 0);
// an effect that thereby loses its last step is deleted.
void RemoveItems(u16 number, u16 first, u16 last) {
  bool removed = false;
  // Runs from the last step down, because a deletion moves only the steps behind it. With items 5,
  // 7, 7, 9 and range 7..7, steps 2 and 1 go and 5, 9 remain.
  for (u32 i = EffectStepCount(number); i-- > 0;) {
    const u16 item = EffectStepItem(number, i);
    const bool inRange = first == 0 ? item != 0 : item >= first && item <= last;
    if (inRange && DeleteEffectStep(number, i)) removed = true;
  }
  // An effect that had no steps before the call is kept; only one emptied here goes.
  if (removed && EffectStepCount(number) == 0) DeleteEffects(number, number);
}

// Moves an effect to a free number by handing its list over instead of copying it. Both records
// are looked up after the insertion, and the source's handle is zeroed before its record goes, so
// that just one record ever owns the block. When the insertion fails the source is unchanged.
bool RenumberEffect(u16 source, u16 target) {
  if (InsertRecord(kTable, target) == 0) return false;
  const u32 from = FindEffectRecord(source);
  const u32 to = FindEffectRecord(target);
  CopyFields(from, to);
  Store32(to + kEffectStepsField, Load32(from + kEffectStepsField));
  Store32(from + kEffectStepsField, 0);
  DeleteRecordRange(kTable, source, source);
  return true;
}

}  // namespace

void InitEffects() { CreateObjectTable(kTable, kEffectRecordSize); }

// 0 stands for no effect and the end mark has a record of its own in the table, so neither may be
// looked up as an effect.
u32 FindEffectRecord(u16 number) {
  if (number == 0 || number == kEndMarkKey) return 0;
  return FindRecord(kTable, kFindExact, number);
}

bool EffectExists(u16 number) { return FindEffectRecord(number) != 0; }

u32 EffectStepCount(u16 number) {
  const u32 record = FindEffectRecord(number);
  return record == 0 ? 0 : RecordSteps(record);
}

// An index past the end gives 0, as does a stored item of 0; callers that must tell them apart
// compare with EffectStepCount first.
u16 EffectStepItem(u16 number, u32 index) {
  const u32 record = FindEffectRecord(number);
  if (record == 0 || index >= RecordSteps(record)) return 0;
  return Load16(BlockAddress(StepList(record)) + index * 2);
}

// Must follow each change of step time or step count, as the total is stored and not derived on
// reading. A step time of 10 with 20 steps gives 200.
void UpdateEffectTime(u32 record) {
  // Both factors reach 65535, so the product is taken in 32 bits before the cap.
  const u32 total = static_cast<u32>(Load16(record + kEffectStepTimeField)) *
                    Load16(record + kEffectStepCountField);
  Store16(record + kEffectTimeField,
          total > kRecordNumberTop ? kEffectTimeOverLimit : static_cast<u16>(total));
}

bool StoreEffect(u16 number, u16 steps) {
  if (number == 0 || number > kRecordNumberTop) return false;
  // Three steps take 8 bytes: the items at 0, 2 and 4 and the end mark at 6. The list is allocated
  // before the record, so running out of memory leaves no effect without a list.
  const u32 size = static_cast<u32>(steps) * 2 + 2;
  const BlockHandle list = HeapAlloc(kHeap, size);
  if (list == 0) return false;
  Store16(BlockAddress(list) + size - 2, kEffectStepsEnd);
  const u32 record = InsertRecord(kTable, number);
  if (record == 0) {
    HeapFree(kHeap, list);
    return false;
  }
  Store16(record + kEffectStepTimeField, kEffectNewStepTime);
  Store16(record + kEffectStepCountField, steps);
  Store32(record + kEffectStepsField, list);
  UpdateEffectTime(record);
  MarkShowModified();
  PostEffectUpdate();
  return true;
}

void SetEffectModeBits(u16 number, u16 mask, u16 bits) {
  const u32 record = FindEffectRecord(number);
  if (record == 0) return;
  // Only the old value is masked; a bit given outside the mask is set as well. Mode 0x06 with mask
  // 0x03 and bits 0x01 becomes 0x05.
  Store16(record + kEffectModeField,
          static_cast<u16>((Load16(record + kEffectModeField) & ~mask) | bits));
  Changed(number);
}

void SetEffectStepTime(u16 number, u16 time) {
  const u32 record = FindEffectRecord(number);
  if (record == 0) return;
  Store16(record + kEffectStepTimeField, time);
  UpdateEffectTime(record);
  Changed(number);
}

void SetEffectInOutTime(u16 number, u16 time) {
  const u32 record = FindEffectRecord(number);
  if (record == 0) return;
  Store16(record + kEffectInOutTimeField, time);
  Changed(number);
}

void SetEffectCueWord(u16 number, u16 cue) {
  const u32 record = FindEffectRecord(number);
  if (record == 0) return;
  Store16(record + kEffectCueField, cue);
  Changed(number);
}

// An index equal to the count appends. Inserting 7 at index 1 of 5, 9 grows the block from 6 to 8
// bytes, moves 9 from byte 2 to byte 4 and writes the end mark anew at byte 6.
bool InsertEffectStep(u16 number, u32 index, u16 item) {
  u32 record = FindEffectRecord(number);
  if (record == 0) return false;
  const BlockHandle list = StepList(record);
  const u32 count = RecordSteps(record);
  // The count is a 16-bit field, so a list of 65535 steps cannot take another.
  if (list == 0 || index > count || count >= 0xFFFF) return false;
  if (!HeapResize(kHeap, list, (count + 1) * 2 + 2)) return false;
  // The address is taken only after the resize, since growing may move the block; the record is
  // found again below for the same reason.
  const u32 base = BlockAddress(list);
  std::memmove(ArenaPtr(base + (index + 1) * 2), ArenaPtr(base + index * 2), (count - index) * 2);
  Store16(base + index * 2, item);
  Store16(base + (count + 1) * 2, kEffectStepsEnd);
  record = FindEffectRecord(number);
  Store16(record + kEffectStepCountField, static_cast<u16>(count + 1));
  UpdateEffectTime(record);
  MarkShowModified();
  EffectStepInserted(number, index);
  PostEffectUpdate();
  return true;
}

// Picks the item from the step before the new one: the search starts at that step's item, or at 0
// for the first position. A mode that is neither channels nor groups searches the cues, and an
// empty table gives item 0.
bool InsertNextEffectStep(u16 number, u32 index) {
  const u32 record = FindEffectRecord(number);
  if (record == 0 || index > RecordSteps(record)) return false;
  const u16 previous = index == 0 ? 0 : EffectStepItem(number, index - 1);
  u16 item = 0;
  const u16 kind = ItemKind(record);
  if (kind == kEffectOnChannels) {
    item = static_cast<u16>(NextUsedChannel(previous));
  } else {
    const u32 table = kind == kEffectOnGroups ? kGroupTableOffset : kCueTableOffset;
    if (TableCount(table) != 0) {
      const u32 next = FindRecord(table, kFindAboveWrap, previous);
      if (next != 0 && !IsEndMark(next)) item = RecordKey(next);
    }
  }
  return InsertEffectStep(number, index, item);
}

bool SetEffectStep(u16 number, u32 index, u16 item) {
  const u32 record = FindEffectRecord(number);
  if (record == 0 || index >= RecordSteps(record)) return false;
  Store16(BlockAddress(StepList(record)) + index * 2, item);
  Changed(number);
  return true;
}

// Closes the gap before the block shrinks, as the shrink cuts off the tail. Deleting index 1 of 5,
// 7, 9 moves 9 to byte 2, puts the end mark at byte 4 and keeps 6 bytes. An effect may be left
// with no steps; RemoveItems is what deletes it then.
bool DeleteEffectStep(u16 number, u32 index) {
  const u32 record = FindEffectRecord(number);
  if (record == 0) return false;
  const BlockHandle list = StepList(record);
  const u32 count = RecordSteps(record);
  if (index >= count) return false;
  const u32 base = BlockAddress(list);
  std::memmove(ArenaPtr(base + index * 2), ArenaPtr(base + (index + 1) * 2),
               (count - index - 1) * 2);
  Store16(base + (count - 1) * 2, kEffectStepsEnd);
  HeapResize(kHeap, list, count * 2);  // shrinking never fails
  const u32 again = FindEffectRecord(number);
  Store16(again + kEffectStepCountField, static_cast<u16>(count - 1));
  UpdateEffectTime(again);
  MarkShowModified();
  EffectStepDeleted(number, index);
  PostEffectUpdate();
  return true;
}

void DeleteEffects(u16 first, u16 last) {
  RemoveEffectFromPages(first, last);
  UnassignDeletedEffects(first, last);
  // With first 0 the caller's last is ignored and the range covers every effect number.
  if (first == 0) last = kEndMarkKey - 1;
  // Each deletion moves the table, so the next effect is looked up again every time.
  const u16 from = first == 0 ? 1 : first;
  // The search starts at the same number each time because the effect found before is gone. For
  // 3..8 with effects 4 and 9 stored, 4 is deleted, then 9 is found and ends the loop.
  for (;;) {
    const u32 record = FindRecord(kTable, kFindAtOrAbove, from);
    if (record == 0 || IsEndMark(record) || RecordKey(record) < from || RecordKey(record) > last)
      break;
    DeleteOneEffect(RecordKey(record));
  }
  MarkShowModified();
  PostEffectUpdate();
}

void RemoveCueFromEffects(u16 first, u16 last) {
  ForEachEffect([&](u16 number) {
    const u32 record = FindEffectRecord(number);
    const u16 cue = Load16(record + kEffectCueField);
    const bool onCues = ItemKind(record) == kEffectOnCues;
    // When all cues go, an effect running on cues has nothing left to run and is deleted whole.
    // Effects on channels or groups stay and lose only their cue word.
    if (first == 0 && onCues) {
      DeleteEffects(number, number);
      return;
    }
    if (cue != 0 && (first == 0 || (cue >= first && cue <= last))) {
      SetEffectCueWord(number, 0);
    }
    // Comes last, because it may delete the effect, and uses the kind read before any change.
    if (onCues) RemoveItems(number, first, last);
  });
}

void RemoveGroupFromEffects(u16 first, u16 last) {
  ForEachEffect([&](u16 number) {
    if (ItemKind(FindEffectRecord(number)) != kEffectOnGroups) return;
    if (first == 0) {
      DeleteEffects(number, number);
      return;
    }
    RemoveItems(number, first, last);
  });
}

// Copies the whole block, end mark included, then the fields, so the stored count matches the new
// list. A source without a live list is refused; copying onto itself succeeds without a change.
bool CopyEffect(u16 source, u16 target) {
  const u32 from = FindEffectRecord(source);
  if (from == 0 || StepList(from) == 0 || target == 0 || target > kRecordNumberTop) return false;
  if (source == target) return true;
  const u32 size = BlockSize(StepList(from));
  if (EffectExists(target)) {
    const BlockHandle to = StepList(FindEffectRecord(target));
    if (to == 0) return false;
    const u32 old = BlockSize(to);
    // Only the growth is reserved: a 12-byte source over an 8-byte target needs 4 bytes more. The
    // target's list is untouched if that fails.
    if (size > old && !HeapReserve(kHeap, size - old)) {
      ReportHeapFull();
      return false;
    }
    if (!HeapResize(kHeap, to, size)) return false;
    std::memmove(ArenaPtr(BlockAddress(to)),
                 ArenaPtr(BlockAddress(StepList(FindEffectRecord(source)))), size);
  } else {
    const BlockHandle to = HeapAlloc(kHeap, size);
    if (to == 0) return false;
    std::memcpy(ArenaPtr(BlockAddress(to)),
                ArenaPtr(BlockAddress(StepList(FindEffectRecord(source)))), size);
    const u32 record = InsertRecord(kTable, target);
    if (record == 0) {
      // No record names the new block yet, so it has to be freed here or it would be lost.
      HeapFree(kHeap, to);
      return false;
    }
    Store32(record + kEffectStepsField, to);
  }
  CopyFields(FindEffectRecord(source), FindEffectRecord(target));
  SetTableCurrent(kTable, target);
  MarkShowModified();
  PostEffectUpdate();
  RefreshMastersForEffect(target);
  return true;
}

bool CopyEffectRange(u16 first, u16 last, u16 target) {
  return CopyStoredRange(first, last, target, EffectExists, CopyEffect);
}

void MoveEffects(u16 first, u16 last, u16 target) {
  const RangePlan plan = PlanMoveRange(first, last, target, kRecordNumberTop);
  if (!plan.run) return;
  // A source number with no effect counts as done, so gaps in the range do not fail the move.
  ForEachPlannedNumber(plan, [](u16 source, u16 to) {
    if (!EffectExists(source)) return true;
    if (EffectExists(to)) {
      // An occupied target trades places with the source. Unlike CopyFields, the span takes in the
      // 4-byte list handle, so each list travels with its fields and still has one owner.
      SwapRecordBytes(FindEffectRecord(source), FindEffectRecord(to), kFieldsStart,
                      kEffectStepsField + 4 - kFieldsStart);
      RefreshMastersForEffect(source);
      RefreshMastersForEffect(to);
      return true;
    }
    // The source number is about to vanish, so pages and masters let go of it before the record is
    // renumbered.
    RemoveEffectFromPages(source, source);
    UnassignDeletedEffects(source, source);
    return RenumberEffect(source, to);
  });
  MarkShowModified();
  PostEffectUpdate();
}

}  // namespace zn
