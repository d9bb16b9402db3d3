// Stored pages: sets of master and crossfader assignments, complete in their records.
//
// Page record (414 bytes):
//   +0   u16 number (tenths)
//   +2   12 characters of text
//   +14  48 master PageEntries of 8 bytes, for masters 1 to 48 (the master count are used)
//   +398 2 crossfader PageEntries of 8 bytes
// Master PageEntry: u16 AssignKind (0 none), then three u16 words by kind: kinds 1-7 and 8-9
// the assigned number, 0, 0; kind 10 the first cue, the last cue, 0; kinds 11 and 12 the
// master's three assignment bytes, one in each word.
// Crossfader PageEntry: u16 out cue, u16 in cue (without bit 15), u16 first cue, u16 last cue.
#pragma once

#include "core/engine_calls.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kPageTextField = 2;
inline constexpr u32 kPageTextSize = 12;
inline constexpr u32 kPageMastersField = 14;
inline constexpr u32 kPageEntrySize = 8;
inline constexpr u32 kPageMasterEntries = 48;
inline constexpr u32 kPageCrossfadersField = kPageMastersField + kPageMasterEntries * kPageEntrySize;
inline constexpr u32 kPageCrossfaderEntries = 2;
inline constexpr u32 kPageSize = kPageCrossfadersField + kPageCrossfaderEntries * kPageEntrySize;
static_assert(kPageSize == 414);

// Within a PageEntry.
inline constexpr u32 kPageEntryKindField = 0;
inline constexpr u32 kPageEntryNumberField = 2;
inline constexpr u32 kPageEntryLastField = 4;
inline constexpr u32 kPageEntryOutCueField = 0;
inline constexpr u32 kPageEntryInCueField = 2;

// The assignment kinds a page's clean-up knows.
inline constexpr u16 kAssignGroupKinds[] = {2, 4, 6};
inline constexpr u16 kAssignCueKinds[] = {3, 5, 7};
inline constexpr u16 kAssignEffectKinds[] = {8, 9};
inline constexpr u16 kAssignCueList = 10;

inline constexpr u32 PageMasterEntry(u32 master) {
  return kPageMastersField + master * kPageEntrySize;
}
inline constexpr u32 PageCrossfaderEntry(u32 x) {
  return kPageCrossfadersField + x * kPageEntrySize;
}

bool PageExists(u16 number);
// Captures and stores a new page; false when memory is exhausted.
bool RecordPage(u16 number);
// Captures into an existing page, which keeps its text; false when there is no such page.
bool UpdatePage(u16 number);
// The page's record (valid until the next heap call), 0 when there is none.
u32 FindPageRecord(u16 number);

// A new page with the buffer's entries (kPageSize bytes, outside the heap) and an empty
// text. False when memory is exhausted; the caller tests PageExists first.
bool StorePage(u16 number, const u8* buffer);
// The buffer takes the stored page's text, then becomes the stored page.
void ReplacePage(u16 number, u8* buffer);
// first 0: every page.
void DeletePages(u16 first, u16 last);
// Run before cues, groups or effects are deleted or moved: the entries that assign them
// are cleared, and a page left with no assignment is deleted. first 0: all of them.
void RemoveCueFromPages(u16 first, u16 last);
void RemoveGroupFromPages(u16 first, u16 last);
void RemoveEffectFromPages(u16 first, u16 last);
bool CopyPage(u16 source, u16 target);
bool CopyPageRange(u16 first, u16 last, u16 target);
void MovePages(u16 first, u16 last, u16 target);

// The first 5 characters of the text of the group, cue or effect that a master entry
// assigns, and 5; 0 when the object is missing, has no text or the kind names no object.
u32 PageEntryTargetText(const u8* entry, char* buffer);
// The 20-character text of the cue named by the entry's number word, and 20; 0 when the
// word is 0, the cue is missing or has no text.
u32 CueListEntryText(const u8* entry, char* buffer);

}  // namespace zn
