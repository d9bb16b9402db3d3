// Pages on the masters: calling a page marks masters to take their entries, and each takes
// it once it is idle; the page words follow records, updates and deletions of pages.
#include "core/effects.h"
#include "core/pages.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters_load.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Moves page entries onto masters in two steps, marking and taking. CallPage stores the pending
// page, marks the masters concerned and tries LoadMasterFromPage on each at once. A busy master
// keeps its mark, so a later LoadMasterFromPage call can finish the load, reading whichever page
// is pending by then. Recording, updating and deleting pages adjust the current and pending page
// numbers and the one modified flag that both share.
constexpr u32 kPlayerAreaField = 12;
// Counted from the player area, not from the master's record: with the area at 12, this is byte 13
// of the record.
constexpr u32 kPlayerBackField = 1;

// An entry read out of the page record, by value: the record moves with the heap.
struct PageEntryWords {
  u16 kind = 0;
  u16 words[3] = {0, 0, 0};
};

// False when the page has no record or the master lies past the page's entries; `entry` is then
// left as it was.
bool ReadPageEntry(u16 page, u8 master, PageEntryWords& entry) {
  const u32 record = FindPageRecord(page);
  if (record == 0 || master >= kPageMasterEntries) return false;
  const u32 at = record + PageMasterEntry(master);
  entry.kind = Load16(at + kPageEntryKindField);
  for (u32 i = 0; i < 3; ++i) entry.words[i] = Load16(at + 2 + 2 * i);
  return true;
}

// Compares just the words that matter to the kind: one number for contents and effects, first and
// last cue for a cue list, three bytes for level and rate masters. A kind without a rule here
// counts as not held, so it is assigned anew.
bool HoldsEntry(u32 record, const PageEntryWords& e) {
  const u8 kind = Load8(record + kMasterKindField);
  if (kind != e.kind) return false;
  if (kind == kAssignNone) return true;
  if (IsContentKind(kind)) return Load16(record + kMasterNumberField) == e.words[0];
  if (kind == kAssignEffectLevel || kind == kAssignEffectRate)
    return Load16(record + kMasterEffectNumberField) == e.words[0];
  if (kind == kAssignCueListKind) {
    const u32 player = record + kPlayerAreaField;
    return Load16(player + kPlayerFirstCueField) == e.words[0] &&
           Load16(player + kPlayerLastCueField) == e.words[1];
  }
  if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
    for (u32 i = 0; i < 3; ++i) {
      if (Load8(record + kScalerBitsField + i) != e.words[i]) return false;
    }
    return true;
  }
  return false;
}

// Decides whether a master may be replaced now. A content master must be neither flashing nor past
// its fade start, an effect must not be running, a level master must stand at full and a rate
// master at the table value 100.
bool MasterIdle(u32 record) {
  const u8 kind = Load8(record + kMasterKindField);
  if (kind == kAssignNone) return true;
  if (IsContentKind(kind))
    return Load8(record + kMasterFlashField) == 0 &&
           Load32(record + kMasterCounterField) <= Load32(record + kMasterFadeStartField);
  if (kind == kAssignEffectLevel || kind == kAssignEffectRate)
    return Load8(record + kEffectRunStateField) == 0;
  if (kind == kAssignLevelMaster) return Load8(record + kScalerValueField) == kFullPlaybackLevel;
  if (kind == kAssignRateMaster) return RateTable[Load8(record + kScalerValueField)] == 100;
  if (kind == kAssignCueListKind) {
    const u32 player = record + kPlayerAreaField;
    // The player is asked to empty only once its back byte is zero; a refusal keeps the master
    // busy.
    return Load8(player + kPlayerBackField) == 0 && EmptyPlayerForPage(player);
  }
  return true;
}

// An effect without steps counts as missing, so its entry ends in an unassigned master.
bool EffectPlayable(u16 number) {
  const u32 effect = FindEffectRecord(number);
  return effect != 0 && Load16(effect + kEffectStepCountField) != 0;
}

// The entry's assignment; an entry naming what no longer exists (or a channel beyond the
// console's) leaves the master unassigned.
void AssignFromEntry(u8 master, const PageEntryWords& e) {
  const u8 kind = static_cast<u8>(e.kind);
  // Stays false for an empty entry or a kind no branch handles, so these unassign the master just
  // as a failed assignment does.
  bool done = false;
  if (kind == kAssignChannel) {
    done = AssignMasterChannel(master, e.words[0]);
  } else if (IsGroupKind(kind)) {
    done = AssignMasterGroup(master, kind, e.words[0]);
  } else if (IsCueKind(kind)) {
    done = AssignMasterCue(master, kind, e.words[0]);
  } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
    done = EffectPlayable(e.words[0]) && AssignMasterEffect(master, kind, e.words[0]);
  } else if (kind == kAssignCueListKind) {
    done = AssignMasterCueList(master, e.words[0], e.words[1]);
  } else if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
    done = AssignMasterRateLevel(master, kind, static_cast<u8>(e.words[0]),
                                 static_cast<u8>(e.words[1]), static_cast<u8>(e.words[2]));
  }
  if (!done) UnassignMaster(master);
}

void CallPage(u16 page, bool all) {
  // Must be stored before the loop, because LoadMasterFromPage reads the page number from this
  // option and not from a parameter.
  Store16(kOptionPendingPage, page);
  Store8(kOptionPageModified, 0);
  const u32 count = MasterCount();
  for (u32 i = 0; i < count; ++i) {
    const u8 m = static_cast<u8>(i);
    PageEntryWords entry;
    if (!ReadPageEntry(page, m, entry)) break;
    // A plain call leaves masters with empty entries as they are; with `all` they are marked too
    // and become unassigned once idle.
    if (!all && entry.kind == kAssignNone) continue;
    Store8(MasterOffset(m) + kMasterPageLoadField, 1);
    LoadMasterFromPage(m);
  }
  PostMastersUpdate();
}

}  // namespace

// True when the entry still has to be taken and the master is idle. This is more than a test: a
// master that already holds the entry has its load mark cleared, while a busy one keeps it for
// another try.
bool CheckPageEntry(u8 master, u32 entryOffset) {
  if (master >= MasterCount()) return false;
  const u32 record = MasterOffset(master);
  PageEntryWords e;
  e.kind = Load16(entryOffset + kPageEntryKindField);
  for (u32 i = 0; i < 3; ++i) e.words[i] = Load16(entryOffset + 2 + 2 * i);
  if (HoldsEntry(record, e)) {
    Store8(record + kMasterPageLoadField, 0);
    return false;
  }
  return MasterIdle(record);
}

// Returns 1 only when the entry was processed in this call. A 0 leaves the mark set if the master
// is busy, and clears it if the page is gone or the entry is already held.
u8 LoadMasterFromPage(u8 master) {
  if (master >= MasterCount()) return 0;
  const u32 record = MasterOffset(master);
  if (Load8(record + kMasterPageLoadField) == 0) return 0;
  const u16 page = Load16(kOptionPendingPage);
  const u32 pageRecord = FindPageRecord(page);
  if (pageRecord == 0) {
    Store8(record + kMasterPageLoadField, 0);
    return 0;
  }
  if (!CheckPageEntry(master, pageRecord + PageMasterEntry(master))) return 0;
  // Copied out before assigning, since the page record may move with the heap.
  PageEntryWords entry;
  ReadPageEntry(page, master, entry);
  // Saved and put back around the assignment, so taking a page's own entry does not alter its
  // modified state.
  const u8 modified = Load8(kOptionPageModified);
  AssignFromEntry(master, entry);
  Store8(record + kMasterPageLoadField, 0);
  Store8(kOptionPageModified, modified);
  PostMastersUpdate();
  return 1;
}

void LoadPage(u16 page) { CallPage(page, false); }
void LoadPageAll(u16 page) { CallPage(page, true); }

void SetRecordedPage(u16 page) {
  Store16(kOptionCurrentPage, page);
  Store8(kOptionPageModified, 0);
  PostMastersUpdate();
}

void SetUpdatedPage(u16 page) {
  Store8(kOptionPageModified, 0);
  Store16(kOptionCurrentPage, page);
  // Loads still waiting for a different page are not cancelled by this update.
  if (page == Load16(kOptionPendingPage)) ClearPageLoadPending();
  PostMastersUpdate();
}

// Posts only when the flag goes from 0 to 1, so repeated edits cause no further events. Page 0
// means no page and is ignored.
void MarkPageModified(u16 page) {
  if (page == 0 || Load8(kOptionPageModified) != 0) return;
  if (page != Load16(kOptionCurrentPage) && page != Load16(kOptionPendingPage)) return;
  Store8(kOptionPageModified, 1);
  PostMastersUpdate();
}

void ForgetDeletedPages(u16 first, u16 last) {
  // A `first` of 0 matches every page whatever `last` is; 5 and 8 match pages 5 to 8. Page 0 never
  // matches, so an unset option causes no change.
  auto inRange = [&](u16 p) { return p != 0 && (first == 0 || (p >= first && p <= last)); };
  bool changed = false;
  if (inRange(Load16(kOptionCurrentPage))) {
    Store16(kOptionCurrentPage, 0);
    Store8(kOptionPageModified, 0);
    changed = true;
  }
  if (inRange(Load16(kOptionPendingPage))) {
    Store16(kOptionPendingPage, 0);
    Store8(kOptionPageModified, 0);
    ClearPageLoadPending();
    changed = true;
  }
  // One event is enough even when both pages were forgotten.
  if (changed) PostMastersUpdate();
}

}  // namespace zn
