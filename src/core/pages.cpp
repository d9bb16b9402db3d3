/*
 * Keeps pages, the stored assignments of masters and crossfaders, as fixed-size records in a
 * sorted table. Capturing the live assignments fills a buffer outside the arena, which is then
 * written behind the record's number. When cues, groups or effects are removed, each page is
 * walked and its matching entries cleared or adjusted; a page left without assignments is deleted.
 * Copies and moves carry the body in a local buffer, because inserting a record may move the
 * table.
 */
#include "core/pages.h"

#include <cstring>

#include "core/events.h"
#include "core/heap.h"
#include "core/object_table.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"

namespace zn {

namespace {

constexpr u32 kTable = kPageTableOffset;

void PostPageUpdate() { PostEventSet(UpdateQueue, kPageUpdateEvent, 0); }

bool IsOneOf(u16 kind, const u16* kinds, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    if (kinds[i] == kind) return true;
  }
  return false;
}

// A `first` of 0 selects every number except 0, so an unused entry never counts as a match.
bool InRange(u16 value, u16 first, u16 last) {
  return first == 0 ? value != 0 : value >= first && value <= last;
}

// The entries after the number: text, masters and crossfaders.
void CopyBody(const u8* from, u32 to) { std::memmove(ArenaPtr(to + 2), from + 2, kPageSize - 2); }

// Calls `visit` for every page in table order. Each page is found again by the number
// after the last one visited, so a visit that deletes pages neither skips nor revisits one.
template <typename Visit>
void ForEachPage(Visit visit) {
  u16 next = 1;
  for (;;) {
    const u32 record = FindRecord(kTable, kFindAtOrAbove, next);
    if (record == 0 || IsEndMark(record)) return;
    const u16 number = RecordKey(record);
    if (number < next) return;  // a key below the one asked for: the table is not sound
    visit(number);
    // After 0xFFFE the next number would be the end mark's key, so the walk ends here.
    if (number >= kEndMarkKey - 1) return;
    next = static_cast<u16>(number + 1);
  }
}

// Text does not count: a page with a name but no assignment is empty. A master is free when its
// kind is 0, whatever its number field still holds.
bool PageEmpty(u32 record) {
  const u32 masters = MasterCount();
  for (u32 m = 0; m < masters; ++m) {
    if (Load16(record + PageMasterEntry(m) + kPageEntryKindField) != 0) return false;
  }
  for (u32 x = 0; x < kPageCrossfaderEntries; ++x) {
    const u32 entry = record + PageCrossfaderEntry(x);
    if (Load16(entry + kPageEntryOutCueField) != 0 || Load16(entry + kPageEntryInCueField) != 0) {
      return false;
    }
  }
  return true;
}

// After a page's entries were cleaned: an empty page goes, a changed one is announced.
void Settle(u16 number, bool changed) {
  if (!changed) return;
  MarkShowModified();
  // DeletePages marks the show and posts the update itself, so only the other branch has to
  // announce the change.
  if (PageEmpty(FindPageRecord(number))) {
    DeletePages(number, number);
  } else {
    PostPageUpdate();
  }
}

// Clears the master entries of the kinds whose number lies in the range.
template <std::size_t N>
void RemoveFromMasters(const u16 (&kinds)[N], u16 first, u16 last) {
  ForEachPage([&](u16 number) {
    const u32 record = FindPageRecord(number);
    bool changed = false;
    const u32 masters = MasterCount();
    for (u32 m = 0; m < masters; ++m) {
      const u32 entry = record + PageMasterEntry(m);
      if (IsOneOf(Load16(entry + kPageEntryKindField), kinds, N) &&
          InRange(Load16(entry + kPageEntryNumberField), first, last)) {
        // Clearing the kind is enough to free the entry; the old number stays behind and is no
        // longer looked at.
        Store16(entry + kPageEntryKindField, 0);
        changed = true;
      }
    }
    Settle(number, changed);
  });
}

// The cue after `cue` and the cue before it in the cue table; 0 when there is none.
u16 CueAfter(u16 cue) {
  // The cue itself need not be stored, since the search takes the first key from cue + 1 upward.
  const u32 next = FindRecord(kCueTableOffset, kFindAtOrAbove, static_cast<u16>(cue + 1));
  return next == 0 || IsEndMark(next) ? 0 : RecordKey(next);
}
u16 CueBefore(u16 cue) {
  const u32 at = FindRecord(kCueTableOffset, kFindAtOrAbove, cue);
  if (at == 0) return 0;
  // The record's position comes from its offset in the block. With cues 10, 20 and 30, asking
  // before 20 finds index 1 and returns 10. Asking before 40 lands on the end mark at index 3 and
  // returns 30.
  const u32 index = (at - TableBlock(kCueTableOffset)) / TableRecordSize(kCueTableOffset);
  return index == 0 ? 0 : RecordKey(RecordAt(kCueTableOffset, index - 1));
}

// `body` must not point into the page table, because the insertion can move that block before the
// copy is made.
bool InsertPage(u16 number, const u8* body) {
  const u32 record = InsertRecord(kTable, number);
  if (record == 0) return false;
  CopyBody(body, record);
  return true;
}

}  // namespace

void InitPages() { CreateObjectTable(kTable, kPageRecordSize); }

u32 FindPageRecord(u16 number) {
  if (number == 0 || number == kEndMarkKey) return 0;
  return FindRecord(kTable, kFindExact, number);
}

bool PageExists(u16 number) { return FindPageRecord(number) != 0; }

// The number must be free, as InsertRecord accepts duplicates. The body is copied whole and its
// text then cleared, so a new page starts unnamed whatever the buffer held there.
bool StorePage(u16 number, const u8* buffer) {
  if (number == 0 || number > kRecordNumberTop || buffer == nullptr) return false;
  if (!InsertPage(number, buffer)) return false;
  std::memset(ArenaPtr(FindPageRecord(number) + kPageTextField), 0, kPageTextSize);
  MarkShowModified();
  PostPageUpdate();
  return true;
}

bool RecordPage(u16 number) {
  u8 buffer[kPageSize];
  CapturePageEntries(buffer);
  // The recorded page is noted only after the store succeeds, so a failure leaves the earlier note
  // alone.
  if (!StorePage(number, buffer)) return false;
  SetRecordedPage(number);
  return true;
}

bool UpdatePage(u16 number) {
  // A page that is not there is not updated, and says so.
  if (!PageExists(number)) return false;
  u8 buffer[kPageSize];
  CapturePageEntries(buffer);
  ReplacePage(number, buffer);
  SetUpdatedPage(number);
  return true;
}

void ReplacePage(u16 number, u8* buffer) {
  const u32 record = FindPageRecord(number);
  if (record == 0 || buffer == nullptr) return;
  // The stored text is copied into the caller's buffer first, so the full body copy below keeps
  // the page's name. The buffer is changed by this.
  std::memcpy(buffer + kPageTextField, ArenaPtr(record + kPageTextField), kPageTextSize);
  CopyBody(buffer, record);
  SetTableCurrent(kTable, number);
  MarkShowModified();
  PostPageUpdate();
}

void DeletePages(u16 first, u16 last) {
  // Called with the range as given, before a `first` of 0 is turned into 1 through 0xFFFE.
  ForgetDeletedPages(first, last);
  if (first == 0) last = kEndMarkKey - 1;
  const u16 from = first == 0 ? 1 : first;
  for (;;) {
    // `from` stays fixed: each deletion brings the next page of the range to the front of the
    // search. Gaps in the range do no harm, since just the pages found are deleted.
    const u32 record = FindRecord(kTable, kFindAtOrAbove, from);
    if (record == 0 || IsEndMark(record) || RecordKey(record) < from || RecordKey(record) > last)
      break;
    const u16 number = RecordKey(record);
    DeleteRecordRange(kTable, number, number);
  }
  MarkShowModified();
  PostPageUpdate();
}

void RemoveCueFromPages(u16 first, u16 last) {
  ForEachPage([&](u16 number) {
    const u32 record = FindPageRecord(number);
    bool changed = false;
    const u32 masters = MasterCount();
    for (u32 m = 0; m < masters; ++m) {
      const u32 entry = record + PageMasterEntry(m);
      const u16 kind = Load16(entry + kPageEntryKindField);
      const u16 cue = Load16(entry + kPageEntryNumberField);
      // An entry for a single cue is cleared when its cue goes. A cue list has two ends and is
      // shortened where possible.
      if (IsOneOf(kind, kAssignCueKinds, std::size(kAssignCueKinds))) {
        if (InRange(cue, first, last)) {
          Store16(entry + kPageEntryKindField, 0);
          changed = true;
        }
        continue;
      }
      if (kind != kAssignCueList) continue;
      const u16 end = Load16(entry + kPageEntryLastField);
      // With cues 10, 20, 30 and 40 and a list from 10 to 40, removing 10 to 20 moves the start to
      // 30, and removing 30 to 40 moves the end to 20. Removing both ends leaves no replacement,
      // so the entry is cleared.
      const bool firstIn = first == 0 || (cue >= first && cue <= last);
      const bool lastIn = first == 0 || (end >= first && end <= last);
      // A removed range that lies between the two ends touches neither, so the entry stays as it
      // is.
      if (!firstIn && !lastIn) continue;
      changed = true;
      u16 replacement = 0;
      if (firstIn && !lastIn) replacement = CueAfter(last);
      if (lastIn && !firstIn) replacement = CueBefore(first);
      if (replacement == 0) {
        Store16(entry + kPageEntryKindField, 0);
      } else {
        Store16(entry + (firstIn ? kPageEntryNumberField : kPageEntryLastField), replacement);
      }
    }
    for (u32 x = 0; x < kPageCrossfaderEntries; ++x) {
      const u32 entry = record + PageCrossfaderEntry(x);
      for (const u32 field : {kPageEntryOutCueField, kPageEntryInCueField}) {
        // The two cues of a crossfader are cleared separately. An empty side holds 0, which
        // InRange rejects, so it does not mark the page as changed.
        if (InRange(Load16(entry + field), first, last)) {
          Store16(entry + field, 0);
          changed = true;
        }
      }
    }
    Settle(number, changed);
  });
}

void RemoveGroupFromPages(u16 first, u16 last) {
  RemoveFromMasters(kAssignGroupKinds, first, last);
}

void RemoveEffectFromPages(u16 first, u16 last) {
  RemoveFromMasters(kAssignEffectKinds, first, last);
}

bool CopyPage(u16 source, u16 target) {
  const u32 from = FindPageRecord(source);
  if (from == 0 || target == 0 || target > kRecordNumberTop) return false;
  // Copying a page onto itself succeeds without an update or a modified mark.
  if (source == target) return true;
  // The record moves when the table grows, so its body travels in a copy.
  u8 body[kPageSize];
  std::memcpy(body, ArenaPtr(from), kPageSize);
  const u32 to = FindPageRecord(target);
  if (to != 0) {
    // Overwriting makes no heap call, so the offset found above is still good. The target keeps
    // its number because CopyBody skips the first two bytes.
    CopyBody(body, to);
    SetTableCurrent(kTable, target);
    MarkPageModified(target);
  } else if (!InsertPage(target, body)) {
    return false;
  }
  MarkShowModified();
  PostPageUpdate();
  return true;
}

bool CopyPageRange(u16 first, u16 last, u16 target) {
  return CopyStoredRange(first, last, target, PageExists, CopyPage);
}

void MovePages(u16 first, u16 last, u16 target) {
  const RangePlan plan = PlanMoveRange(first, last, target, kRecordNumberTop);
  if (!plan.run) return;
  ForEachPlannedNumber(plan, [](u16 source, u16 to) {
    // Missing sources are passed over. If the target exists, the two pages trade bodies and keep
    // their numbers; otherwise the source is inserted again under the new number.
    if (!PageExists(source)) return true;
    u8 body[kPageSize];
    std::memcpy(body, ArenaPtr(FindPageRecord(source)), kPageSize);
    if (PageExists(to)) {
      const u32 other = FindPageRecord(to);
      // The source is overwritten first. Its old body survives in the local copy, which then goes
      // to the target.
      CopyBody(ArenaPtr(other), FindPageRecord(source));
      CopyBody(body, FindPageRecord(to));
      MarkPageModified(source);
      MarkPageModified(to);
      return true;
    }
    ForgetDeletedPages(source, source);
    // The new record first: when the table cannot grow the page keeps its number.
    if (!InsertPage(to, body)) return false;
    // The record is deleted directly instead of through DeletePages, so the range posts one update
    // at the end.
    DeleteRecordRange(kTable, source, source);
    return true;
  });
  MarkShowModified();
  PostPageUpdate();
}

namespace {

// Every record's text begins right after its number.
constexpr u32 kRecordTextField = 2;
constexpr u32 kCueTextSize = 20;
constexpr u32 kTargetTextSize = 5;

// Copies a fixed `size` bytes, not a string, so the buffer must hold that many and gets no added
// terminator. A missing record or an empty text returns 0 and leaves the buffer untouched.
u32 CopyRecordText(u32 table, u16 number, u32 size, char* buffer) {
  if (number == 0 || number == kEndMarkKey) return 0;
  const u32 record = FindRecord(table, kFindExact, number);
  if (record == 0 || Load8(record + kRecordTextField) == 0) return 0;
  std::memcpy(buffer, ArenaPtr(record + kRecordTextField), size);
  return size;
}

}  // namespace

u32 PageEntryTargetText(const u8* entry, char* buffer) {
  const u16 kind = LoadLE16(entry + kPageEntryKindField);
  const u16 number = LoadLE16(entry + kPageEntryNumberField);
  u32 table = 0;
  if (IsOneOf(kind, kAssignGroupKinds, std::size(kAssignGroupKinds))) table = kGroupTableOffset;
  // A cue list is labelled by its first cue, the one in the number field.
  if (IsOneOf(kind, kAssignCueKinds, std::size(kAssignCueKinds)) || kind == kAssignCueList) {
    table = kCueTableOffset;
  }
  if (IsOneOf(kind, kAssignEffectKinds, std::size(kAssignEffectKinds))) table = kEffectTableOffset;
  // A kind outside the three families leaves the table at 0 and gives no text. Otherwise the first
  // five characters are copied.
  return table == 0 ? 0 : CopyRecordText(table, number, kTargetTextSize, buffer);
}

// Does not look at the entry's kind, so the caller must pass one whose number field names a cue.
// Up to 20 characters of text come back, padding included.
u32 CueListEntryText(const u8* entry, char* buffer) {
  return CopyRecordText(kCueTableOffset, LoadLE16(entry + kPageEntryNumberField), kCueTextSize,
                        buffer);
}

}  // namespace zn
