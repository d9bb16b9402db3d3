/*
 * Keeps macros as records in a sorted table, each holding the handle of a separate heap block with
 * its 10-byte steps. Callers pass numbers, and the code looks up the record and list again after
 * heap calls, because either block can move. Recorded and inserted steps share one routine that
 * opens a zeroed gap in the list, which the caller then fills. Edits flag playbacks of the same
 * number in g_MacroPlayback and post an update event. The running bit belongs to the number, so
 * copies and swaps leave it in place.
 */
#include "core/macros.h"

#include <cstdio>
#include <cstring>

#include "core/heap.h"
#include "core/keys.h"
#include "core/object_table.h"
#include "core/record_numbers.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "core/ui_calls.h"

namespace zn {

MacroPlaybackState g_MacroPlayback;

namespace {

constexpr u32 kHeap = kHeapControlOffset;

}  // namespace

u32 FindMacroRecord(u16 number) {
  // 0 and 0xFFFF are never record keys. The offset returned for other numbers holds only until the
  // next heap call.
  if (number == 0 || number == kEndMarkKey) return 0;
  return FindRecord(kMacroTableOffset, kFindExact, number);
}

BlockHandle MacroStepList(u16 number) {
  const u32 macro = FindMacroRecord(number);
  if (macro == 0) return 0;
  const BlockHandle list = Load32(macro + kMacroStepsField);
  // A record whose handle is 0 or no longer live counts as having no list, so callers test for 0
  // before touching the block.
  return IsLiveBlock(kHeap, list) ? list : 0;
}

// Steps held by a list block; a damaged size counts only the whole steps in it.
u32 MacroListSteps(BlockHandle list) {
  const u32 size = BlockSize(list);
  // A block of 32 bytes gives (32 - 2) / 10 = 3 steps. The test for less than 2 keeps the unsigned
  // subtraction from wrapping to a huge count.
  return size < 2 ? 0 : (size - 2) / kMacroStepSize;
}

namespace {

void PostMacroUpdate() { PostEventSet(UpdateQueue, kMacroUpdateEvent, 0); }

// A playback of a macro that changed under it stops after the current step.
void MarkChanged(u16 number) {
  // A number can sit at several nesting levels, so the whole stack up to `depth` is checked rather
  // than just the innermost entry.
  for (u32 i = 0; i < g_MacroPlayback.depth; ++i) {
    if (g_MacroPlayback.active[i].number == number) g_MacroPlayback.active[i].changed = 1;
  }
}

}  // namespace

void ClearMacroRunning(u16 number) {
  const u32 macro = FindMacroRecord(number);
  if (macro == 0) return;
  Store16(macro + kMacroFlagsField,
          static_cast<u16>(Load16(macro + kMacroFlagsField) & ~kMacroRunningFlag));
}

namespace {

// Grows the list by one step at `index` (0..count), moving the later steps and the end
// mark up; returns the new step's arena offset, 0 when memory is exhausted.
u32 OpenStep(u16 number, u32 index) {
  const BlockHandle list = MacroStepList(number);
  if (list == 0) return 0;
  const u32 count = MacroListSteps(list);
  // An index past the end becomes an append, which also keeps count - index below from wrapping.
  if (index > count) index = count;
  if (!HeapResize(kHeap, list, (count + 1) * kMacroStepSize + 2)) return 0;
  // The address is taken after the resize, which may have moved the block.
  const u32 base = BlockAddress(list);
  u8* bytes = ArenaPtr(base);
  // With 3 steps and index 1, 20 bytes move from offset 10 to offset 20. The old end mark is not
  // moved; a new one is written at offset 40.
  std::memmove(bytes + (index + 1) * kMacroStepSize, bytes + index * kMacroStepSize,
               (count - index) * kMacroStepSize);
  // The gap still holds old step bytes. Clearing it leaves the unused bytes of a mouse step at
  // zero.
  std::memset(bytes + index * kMacroStepSize, 0, kMacroStepSize);
  Store16(base + (count + 1) * kMacroStepSize, kMacroStepsEnd);
  MarkShowModified();
  return base + index * kMacroStepSize;
}

// The name is made without the press and release bits, so a later change to those bits leaves it
// correct.
void WriteKeyStep(u32 step, u16 code) {
  Store16(step, code);
  char name[kMacroStepNameSize];
  MacroStepName(code, name);
  std::memcpy(ArenaPtr(step + kMacroStepNameField), name, sizeof name);
}

// Copies the text and the flags (without the running bit, which belongs to the number).
void CopyRecordFields(u16 source, u16 target) {
  const u32 from = FindMacroRecord(source);
  const u32 to = FindMacroRecord(target);
  if (from == 0 || to == 0) return;
  for (u32 i = 0; i < kMacroTextSize; ++i) {
    Store8(to + kMacroTextField + i, Load8(from + kMacroTextField + i));
  }
  // The target's own running bit is kept, so copying from a playing macro does not make the target
  // look as if it were playing.
  const u16 running = Load16(to + kMacroFlagsField) & kMacroRunningFlag;
  Store16(to + kMacroFlagsField,
          static_cast<u16>((Load16(from + kMacroFlagsField) & ~kMacroRunningFlag) | running));
}

void DeleteOneMacro(u16 number) {
  const u32 macro = FindMacroRecord(number);
  if (macro == 0) return;
  const BlockHandle list = Load32(macro + kMacroStepsField);
  // Deleting a record does not release its step list, so the block is freed here while the handle
  // can still be read.
  if (IsLiveBlock(kHeap, list)) HeapFree(kHeap, list);
  DeleteRecordRange(kMacroTableOffset, number, number);
  MarkChanged(number);
}

// Swaps everything but the numbers and the running bits.
void SwapMacros(u16 a, u16 b) {
  // Both macros must exist, as MoveMacros checks. Nothing here calls the heap, so the two offsets
  // stay valid throughout.
  const u32 ra = FindMacroRecord(a);
  const u32 rb = FindMacroRecord(b);
  for (u32 i = 0; i < kMacroTextSize; ++i) {
    const u8 t = Load8(ra + kMacroTextField + i);
    Store8(ra + kMacroTextField + i, Load8(rb + kMacroTextField + i));
    Store8(rb + kMacroTextField + i, t);
  }
  const u16 fa = Load16(ra + kMacroFlagsField);
  const u16 fb = Load16(rb + kMacroFlagsField);
  // With flags 0x8001 in a and 0x0002 in b, a ends with 0x8002 and b with 0x0001.
  Store16(ra + kMacroFlagsField,
          static_cast<u16>((fb & ~kMacroRunningFlag) | (fa & kMacroRunningFlag)));
  Store16(rb + kMacroFlagsField,
          static_cast<u16>((fa & ~kMacroRunningFlag) | (fb & kMacroRunningFlag)));
  // Swapping the handles exchanges the step lists without moving a step, and each list still has
  // one owner.
  const u32 la = Load32(ra + kMacroStepsField);
  Store32(ra + kMacroStepsField, Load32(rb + kMacroStepsField));
  Store32(rb + kMacroStepsField, la);
  MarkChanged(a);
  MarkChanged(b);
}

// Renumbers: a new record for the target takes the source's fields and list.
bool RenumberMacro(u16 source, u16 target) {
  if (InsertRecord(kMacroTableOffset, target) == 0) return false;
  CopyRecordFields(source, target);
  // The source is looked up after the insertion, which shifts records and may move the table.
  const u32 from = FindMacroRecord(source);
  Store32(FindMacroRecord(target) + kMacroStepsField, Load32(from + kMacroStepsField));
  // The list now belongs to the target. Clearing the source's handle keeps two records from owning
  // one block.
  Store32(from + kMacroStepsField, 0);
  DeleteRecordRange(kMacroTableOffset, source, source);
  MarkChanged(source);
  MarkChanged(target);
  return true;
}

}  // namespace

// Bits 14 and 15 are dropped first, so each press or release form of a key has the same name. A
// flash code is numbered from 1: a low byte of 4 gives "M5" and six blanks. Longer names are cut
// at 8 characters.
void MacroStepName(u16 code, char out[kMacroStepNameSize]) {
  char text[16] = {};
  const u16 plain = code & 0x3fff;
  if (plain < kFlashEventBase) {
    std::snprintf(text, sizeof text, "%s", GetKeyName(static_cast<u8>(plain & 0xff)));
  } else {
    std::snprintf(text, sizeof text, "M%u", static_cast<unsigned>((plain & 0xff) + 1));
  }
  const std::size_t length = std::strlen(text);
  for (u32 i = 0; i < kMacroStepNameSize; ++i) out[i] = i < length ? text[i] : ' ';
}

void InitMacros(int mode) {
  // Modes 0 and 1 start with an empty table. Other modes keep the stored macros, whose running
  // bits are cleared below because no playback survives into a new start.
  if (mode == 0 || mode == 1) CreateObjectTable(kMacroTableOffset, kMacroRecordSize);
  const u16 count = TableCount(kMacroTableOffset);
  for (u16 i = 0; i < count; ++i) {
    const u32 macro = RecordAt(kMacroTableOffset, i);
    Store16(macro + kMacroFlagsField,
            static_cast<u16>(Load16(macro + kMacroFlagsField) & ~kMacroRunningFlag));
  }
}

bool MacroExists(u16 number) { return FindMacroRecord(number) != 0; }

u32 MacroKeyCount(u16 number) {
  const BlockHandle list = MacroStepList(number);
  return list == 0 ? 0 : MacroListSteps(list);
}

// The number must be unused, since InsertRecord does not look for duplicates. The list is
// allocated before the record, so a failure at either step leaves no record without a list.
bool StoreMacro(u16 number) {
  if (number == 0 || number > kRecordNumberTop) return false;
  const BlockHandle list = HeapAlloc(kHeap, 2);
  if (list == 0) return false;
  // An empty list is the 2-byte end mark alone, which MacroListSteps counts as 0 steps.
  Store16(BlockAddress(list), kMacroStepsEnd);
  const u32 macro = InsertRecord(kMacroTableOffset, number);
  if (macro == 0) {
    HeapFree(kHeap, list);
    return false;
  }
  Store32(macro + kMacroStepsField, list);
  MarkShowModified();
  // A playback still holding this number, from a macro deleted earlier, must not carry on into the
  // new list.
  MarkChanged(number);
  PostMacroUpdate();
  return true;
}

// Pressing key code 0x0105 appends 0x8105. If its release comes next, that step becomes 0x0105,
// meaning press and release. If another step came between them, the release is appended on its own
// as 0x4105.
bool RecordMacroKey(u16 number, u16 code, bool pressed) {
  code &= 0x3fff;
  const BlockHandle list = MacroStepList(number);
  if (list == 0) return false;
  const u32 count = MacroListSteps(list);
  if (!pressed && count != 0) {
    const u32 last = BlockAddress(list) + (count - 1) * kMacroStepSize;
    const u16 lastCode = Load16(last);
    // The mouse marker 0xFFFE also has bit 15 set, so it must be ruled out before the word is read
    // as a key code.
    if (lastCode != kMacroMouseStep && (lastCode & kMacroPressOnly) &&
        (lastCode & 0x3fff) == code) {
      Store16(last, static_cast<u16>(lastCode & ~kMacroPressOnly));
      MarkShowModified();
      MarkChanged(number);
      PostMacroUpdate();
      return true;
    }
  }
  const u32 step = OpenStep(number, count);
  if (step == 0) return false;
  WriteKeyStep(step, static_cast<u16>(code | (pressed ? kMacroPressOnly : kMacroReleaseOnly)));
  MarkChanged(number);
  PostMacroUpdate();
  return true;
}

bool RecordMacroMouse(u16 number, u8 column, u8 row, u8 buttons) {
  // For a macro that does not exist the count is 0, and OpenStep then fails on its missing list.
  const u32 step = OpenStep(number, MacroKeyCount(number));
  if (step == 0) return false;
  Store16(step, kMacroMouseStep);
  Store8(step + kMacroMouseColumnField, column);
  Store8(step + kMacroMouseRowField, row);
  Store8(step + kMacroMouseButtonsField, buttons);
  MarkChanged(number);
  PostMacroUpdate();
  return true;
}

bool InsertMacroKey(u16 number, u32 index, u16 code, u8 mode) {
  code &= 0x3fff;
  const u32 step = OpenStep(number, index);
  if (step == 0) return false;
  // A mode other than the two single ones leaves both bits clear, which stands for press and
  // release.
  const u16 bits = mode == kInsertReleaseOnly ? kMacroReleaseOnly
                   : mode == kInsertPressOnly ? kMacroPressOnly
                                              : 0;
  WriteKeyStep(step, static_cast<u16>(code | bits));
  MarkChanged(number);
  PostMacroUpdate();
  return true;
}

void DeleteMacroKey(u16 number, u32 index) {
  const BlockHandle list = MacroStepList(number);
  if (list == 0) return;
  const u32 count = MacroListSteps(list);
  if (index >= count) return;
  u8* bytes = ArenaPtr(BlockAddress(list));
  // Removing step 1 of 3 moves 10 bytes from offset 20 to offset 10, puts the end mark at 20 and
  // trims the block to 22 bytes. The resize comes last so that the later steps are not cut off
  // before they move.
  std::memmove(bytes + index * kMacroStepSize, bytes + (index + 1) * kMacroStepSize,
               (count - index - 1) * kMacroStepSize);
  Store16(BlockAddress(list) + (count - 1) * kMacroStepSize, kMacroStepsEnd);
  HeapResize(kHeap, list, (count - 1) * kMacroStepSize + 2);
  MarkShowModified();
  MarkChanged(number);
  PostMacroUpdate();
}

void DeleteMacros(u16 first, u16 last) {
  // A first number of 0 widens the range to 1 through 0xFFFE, each key a record can have.
  if (first == 0) {
    first = 1;
    last = kEndMarkKey - 1;
  }
  // Numbers are gathered first: each deletion moves the table.
  for (;;) {
    // The search restarts at `first` each time. The record found before is gone, so the next one
    // in the range turns up without a stored position.
    const u32 record = FindRecord(kMacroTableOffset, kFindAtOrAbove, first);
    if (record == 0 || IsEndMark(record)) break;
    const u16 number = RecordKey(record);
    if (number < first || number > last) break;  // below: the table is not sound
    DeleteOneMacro(number);
  }
  PostMacroUpdate();
}

bool CopyMacro(u16 source, u16 target) {
  const BlockHandle from = MacroStepList(source);
  if (from == 0 || target == 0 || target > kRecordNumberTop) return false;
  if (source == target) return true;
  const u32 size = BlockSize(from);
  if (MacroExists(target)) {
    const BlockHandle to = MacroStepList(target);
    if (to == 0) return false;
    const u32 old = BlockSize(to);
    // Only the growth is asked for: going from 22 to 52 bytes reserves 30. A refusal here leaves
    // the target's old steps intact.
    if (size > old && !HeapReserve(kHeap, size - old)) {
      ReportHeapFull();
      return false;
    }
    if (!HeapResize(kHeap, to, size)) return false;
    // Both addresses are read after the resize, since it may move either block. The copy includes
    // the end mark.
    std::memmove(ArenaPtr(BlockAddress(to)), ArenaPtr(BlockAddress(from)), size);
  } else {
    const BlockHandle to = HeapAlloc(kHeap, size);
    if (to == 0) return false;
    std::memcpy(ArenaPtr(BlockAddress(to)), ArenaPtr(BlockAddress(from)), size);
    const u32 macro = InsertRecord(kMacroTableOffset, target);
    if (macro == 0) {
      // No record took the new block, so it is freed here or nothing would own it.
      HeapFree(kHeap, to);
      return false;
    }
    Store32(macro + kMacroStepsField, to);
  }
  CopyRecordFields(source, target);
  // A new record was made current by InsertRecord; this does the same for an overwritten one.
  SetTableCurrent(kMacroTableOffset, target);
  MarkShowModified();
  MarkChanged(target);
  PostMacroUpdate();
  return true;
}

bool CopyMacroRange(u16 first, u16 last, u16 target) {
  return CopyStoredRange(first, last, target, MacroExists, CopyMacro);
}

void MoveMacros(u16 first, u16 last, u16 target) {
  const RangePlan plan = PlanMoveRange(first, last, target, kRecordNumberTop);
  if (!plan.run) return;
  ForEachPlannedNumber(plan, [](u16 source, u16 to) {
    // A gap in the source range counts as done. An occupied target is swapped with the source, and
    // a free one gets the source renumbered.
    if (!MacroExists(source)) return true;
    if (!MacroExists(to)) return RenumberMacro(source, to);
    SwapMacros(source, to);
    return true;
  });
  // Swapping and renumbering post no event themselves, so one update covers the whole range.
  MarkShowModified();
  PostMacroUpdate();
}

void ResetMacroPlayback() { g_MacroPlayback = MacroPlaybackState{}; }

}  // namespace zn
