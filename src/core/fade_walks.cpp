// The attribute walks of the playbacks over a mix (CrossfadeFadeList), and their deferral
// inside the playbacks' part of the live mix.
#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/level_list_walks.h"
#include "core/level_lists.h"

namespace zn {

namespace {

// The entries of one sublist of a FadeList as the crossfade walks them; returns the byte
// after the sublist's end mark, or nullptr when the list's bytes end first.
template <class Visit>
const u8* ForFadeEntryBytes(const u8* p, const u8* stop, Visit visit) {
  for (; stop - p >= static_cast<std::ptrdiff_t>(kFadeEntrySize); p += kFadeEntrySize) {
    const u16 cell = LoadLE16(p + kFadeCellField);
    if (cell == kListEnd) return p + kFadeEntrySize;
    if (cell >= kLevelImageCells) continue;
    visit(cell, p);
  }
  return nullptr;
}

// One sublist of CrossfadeFadeList: each entry's current level kept, its cell written
// with its target or, blending, its start and target at the fraction.
template <bool blend>
const u8* CrossfadeFadeEntries(const u8* p, const u8* stop, u8* current, u8* mix, u32 ownerWord, u8 fraction) {
  const u32 keep = 255u - fraction;
  return ForFadeEntryBytes(p, stop, [&](u16 cell, const u8* e) {
    StoreLE16(current + cell * 2u, LoadLE16(e + kFadeCurrentField));
    u32 level = LoadLE16(e + kFadeTargetField);
    if constexpr (blend) level = (LoadLE16(e + kFadeStartField) * keep + level * fraction) / 255u;
    StoreLE32(mix + cell * kMixCellSize, level | ownerWord);
  });
}

void WalkFadeList(u16 owner, u32 currentLevels, u8 fraction, LevelListRef fades, u32 mixCells) {
  CheckArenaRange(fades.offset, fades.bytes);
  CheckArenaRange(currentLevels, kLevelImageCells * 2u);
  CheckArenaRange(mixCells, kLevelImageCells * kMixCellSize);
  const u8* const stop = ArenaPtr(fades.offset) + fades.bytes;
  u8* const current = ArenaPtr(currentLevels);
  u8* const mix = ArenaPtr(mixCells);
  const u32 ownerWord = static_cast<u32>(owner) << 16;
  const u8* snapping =
      fraction == 255 ? CrossfadeFadeEntries<false>(ArenaPtr(fades.offset), stop, current, mix, ownerWord, fraction)
                      : CrossfadeFadeEntries<true>(ArenaPtr(fades.offset), stop, current, mix, ownerWord, fraction);
  if (snapping != nullptr) CrossfadeFadeEntries<false>(snapping, stop, current, mix, ownerWord, fraction);
}

// ---- Deferred walks of the live mix ------------------------------------------------------
//
// Inside a deferral scope a walk of the live mix is queued instead of run. A queued walk
// writes each of its cells (level, owner and fade-from level) without reading them, so one
// whose cells all belong to later queued walks changes nothing and is dropped; the queue
// runs, in order, before anything reads or writes a cell a queued walk holds.

constexpr u32 kCellWords = (kLevelImageCells + 63) / 64;
// Only words first..end-1 may be set.
struct CellSet {
  u32 first;
  u32 end;
  u64 words[kCellWords];
};

// Which cells of a list a set holds: an attribute FadeList's, or the pairs (the first
// part) of an intensity list.
enum class ListCells : u8 { kFades, kPairs };
struct ListKey {
  u32 offset;
  u32 bytes;
  ListCells kind;
  bool operator==(const ListKey&) const = default;
};

// The cells of a list, kept while the contents stand as they were. The keys lie apart from
// the sets, so a probe reads a few lines and not one page a slot.
struct CachedKey {
  ListKey key;
  u32 generation;
};
constexpr u32 kCachedLists = 512;
CachedKey g_CachedKeys[kCachedLists];
CellSet g_CachedSets[kCachedLists];
u32 g_ContentsGeneration = 1;

struct QueuedWalk {
  u16 owner;
  u8 fraction;
  LevelListRef fades;
  CellSet remaining;  // its cells no later queued walk holds
};
constexpr u32 kQueueRoom = 8;
// The walks sit in fixed slots; the queue's order is a list of slot numbers, so dropping or
// running one moves no cell set.
QueuedWalk g_Slots[kQueueRoom];
u8 g_Order[kQueueRoom];
u32 g_Queued = 0;
// Every cell a walk queued since the queue was last empty holds (more than the queue's
// remaining cells once a walk left it for room): what the readers test against.
CellSet g_QueuedCells;
bool g_Deferring = false;
bool g_DeferralOff = false;

void CellsOfList(const ListKey& list, CellSet& out) {
  std::memset(&out, 0, sizeof out);
  out.first = kCellWords;
  const auto mark = [&](u32 cell) {
    const u32 w = cell >> 6;
    out.words[w] |= u64{1} << (cell & 63);
    out.first = std::min(out.first, w);
    out.end = std::max(out.end, w + 1);
  };
  if (list.kind == ListCells::kPairs) {
    ForIntensityPairs(LevelListRef{list.offset, list.bytes}, [&](u32 cell, u16) { mark(cell); });
  } else {
    CheckArenaRange(list.offset, list.bytes);
    const u8* const stop = ArenaPtr(list.offset) + list.bytes;
    const auto markEntry = [&](u16 cell, const u8*) { mark(cell); };
    const u8* snapping = ForFadeEntryBytes(ArenaPtr(list.offset), stop, markEntry);
    if (snapping != nullptr) ForFadeEntryBytes(snapping, stop, markEntry);
  }
  if (out.end == 0) out.first = 0;
}

void CopyCells(const CellSet& from, CellSet& to) {
  to.first = from.first;
  to.end = from.end;
  std::memcpy(to.words + from.first, from.words + from.first, (from.end - from.first) * sizeof(u64));
}

// Lists sit at offsets with many low bits in common, so the slot comes from a
// multiplicative hash and a list may sit in any of kCacheProbe slots after it; a slot of
// an older generation is free.
constexpr u32 kCacheProbe = 8;
u32 g_CacheVictim = 0;

u32 CacheHome(const ListKey& list) {
  static_assert(kCachedLists == 1u << 9);
  return (list.offset * 2654435761u) >> 23;
}

// The cells of a list while the cache holds them, else nullptr.
const CellSet* FindCachedCells(const ListKey& list) {
  const u32 home = CacheHome(list);
  for (u32 i = 0; i < kCacheProbe; ++i) {
    const u32 slot = (home + i) % kCachedLists;
    const CachedKey& entry = g_CachedKeys[slot];
    if (entry.generation == g_ContentsGeneration && entry.key == list) return &g_CachedSets[slot];
  }
  return nullptr;
}

const CellSet& CachedCellsOf(const ListKey& list) {
  if (const CellSet* cells = FindCachedCells(list)) return *cells;
  const u32 home = CacheHome(list);
  u32 slot = kCachedLists;
  for (u32 i = 0; i < kCacheProbe && slot == kCachedLists; ++i)
    if (g_CachedKeys[(home + i) % kCachedLists].generation != g_ContentsGeneration) slot = (home + i) % kCachedLists;
  if (slot == kCachedLists) slot = (home + g_CacheVictim++ % kCacheProbe) % kCachedLists;
  CellsOfList(list, g_CachedSets[slot]);
  g_CachedKeys[slot] = {list, g_ContentsGeneration};
  return g_CachedSets[slot];
}

void RunQueuedWalk(const QueuedWalk& w) {
  WalkFadeList(w.owner, kFadeFromLevelsOffset, w.fraction, w.fades, kMixBufferOffset);
}

// Takes `cells` out of a queued walk's remaining cells; false when none is left.
bool KeepsCells(CellSet& r, const CellSet& cells) {
  const u32 from = std::max(r.first, cells.first), to = std::min(r.end, cells.end);
  for (u32 k = from; k < to; ++k) r.words[k] &= ~cells.words[k];
  while (r.first < r.end && r.words[r.first] == 0) ++r.first;
  while (r.end > r.first && r.words[r.end - 1] == 0) --r.end;
  return r.first < r.end;
}

void AddQueuedCells(const CellSet& cells) {
  if (cells.first >= cells.end) return;
  CellSet& u = g_QueuedCells;
  if (u.first >= u.end) {
    CopyCells(cells, u);
    return;
  }
  // Words between the two ranges were never set: clear them before they join.
  for (u32 k = cells.first; k < u.first; ++k) u.words[k] = 0;
  for (u32 k = u.end; k < cells.end; ++k) u.words[k] = 0;
  u.first = std::min(u.first, cells.first);
  u.end = std::max(u.end, cells.end);
  for (u32 k = cells.first; k < cells.end; ++k) u.words[k] |= cells.words[k];
}

// How the cells of one list stand to a later one's: the same lists meet pass after pass,
// so what one pass found is kept while the contents stand.
// kSame is also kCovered.
enum class Overlap : u8 { kPartly, kNone, kCovered, kSame };
struct KnownOverlap {
  ListKey earlier;
  ListKey later;
  u32 generation;
  Overlap overlap;
};
constexpr u32 kKnownOverlaps = 4096;
KnownOverlap g_KnownOverlaps[kKnownOverlaps];

Overlap OverlapOf(const CellSet& earlier, const CellSet& later) {
  const u32 from = std::max(earlier.first, later.first), to = std::min(earlier.end, later.end);
  u64 shared = 0;
  u64 left = 0;
  u64 added = 0;
  for (u32 k = from; k < to; ++k) {
    shared |= earlier.words[k] & later.words[k];
    left |= earlier.words[k] & ~later.words[k];
    added |= later.words[k] & ~earlier.words[k];
  }
  // A set's first and last words are never empty.
  const bool inside = earlier.first >= later.first && earlier.end <= later.end;
  if (inside && left == 0 && shared != 0)
    return earlier.first == later.first && earlier.end == later.end && added == 0 ? Overlap::kSame
                                                                                : Overlap::kCovered;
  return shared == 0 ? Overlap::kNone : Overlap::kPartly;
}

// Four ways to a set of the table: a pass meets about a thousand pairs of lists.
constexpr u32 kOverlapWays = 4;
u32 g_OverlapVictim = 0;
// The pairs the last pass met, in the order it met them: a pass over the same show meets
// them again in that order, so most look-ups read this log straight through.
constexpr u32 kOverlapLogRoom = 2048;
KnownOverlap g_OverlapLog[kOverlapLogRoom];
u32 g_OverlapLogAt = 0;

// `laterCells` may be nullptr (looked up when needed); false when the cells of either
// list are no longer at hand.
bool LookUpOverlap(const ListKey& earlier, const ListKey& later, const CellSet* laterCells, Overlap& overlap) {
  static_assert(kKnownOverlaps == kOverlapWays << 10);
  KnownOverlap* const set =
      &g_KnownOverlaps[(((earlier.offset * 2654435761u) ^ (later.offset * 0x85EBCA6Bu)) >> 22) * kOverlapWays];
  KnownOverlap* free = nullptr;
  for (u32 w = 0; w < kOverlapWays; ++w) {
    KnownOverlap& known = set[w];
    if (known.generation != g_ContentsGeneration) {
      if (free == nullptr) free = &known;
    } else if (known.earlier == earlier && known.later == later) {
      overlap = known.overlap;
      return true;
    }
  }
  const CellSet* earlierCells = FindCachedCells(earlier);
  if (laterCells == nullptr) laterCells = FindCachedCells(later);
  if (earlierCells == nullptr || laterCells == nullptr) return false;
  if (free == nullptr) free = &set[g_OverlapVictim++ % kOverlapWays];
  *free = {earlier, later, g_ContentsGeneration, OverlapOf(*earlierCells, *laterCells)};
  overlap = free->overlap;
  return true;
}

// kPartly when the cells of either list are no longer at hand.
Overlap KnownOverlapOf(const ListKey& earlier, const ListKey& later, const CellSet* laterCells) {
  KnownOverlap* logged = g_OverlapLogAt < kOverlapLogRoom ? &g_OverlapLog[g_OverlapLogAt++] : nullptr;
  if (logged != nullptr && logged->generation == g_ContentsGeneration && logged->earlier == earlier &&
      logged->later == later)
    return logged->overlap;
  Overlap overlap = Overlap::kPartly;
  if (!LookUpOverlap(earlier, later, laterCells, overlap)) return Overlap::kPartly;
  if (logged != nullptr) *logged = {earlier, later, g_ContentsGeneration, overlap};
  return overlap;
}

ListKey FadesKey(LevelListRef fades) { return {fades.offset, fades.bytes, ListCells::kFades}; }

void QueueWalk(u16 owner, u8 fraction, LevelListRef fades) {
  const ListKey key = FadesKey(fades);
  const CellSet& cells = CachedCellsOf(key);
  u32 kept = 0;
  // A queued walk over the same cells put them in the queue's set already.
  bool known = false;
  for (u32 i = 0; i < g_Queued; ++i) {
    QueuedWalk& q = g_Slots[g_Order[i]];
    const Overlap overlap = KnownOverlapOf(FadesKey(q.fades), key, &cells);
    known = known || overlap == Overlap::kSame;
    // Cells already taken from q leave what the whole lists say true of the rest.
    if (overlap == Overlap::kCovered || overlap == Overlap::kSame) continue;
    if (overlap == Overlap::kNone || KeepsCells(q.remaining, cells)) g_Order[kept++] = g_Order[i];
  }
  g_Queued = kept;
  if (g_Queued == kQueueRoom) {
    RunQueuedWalk(g_Slots[g_Order[0]]);
    const u8 freed = g_Order[0];
    for (u32 i = 1; i < g_Queued; ++i) g_Order[i - 1] = g_Order[i];
    g_Order[--g_Queued] = freed;
  }
  // A slot no queued walk names.
  u32 used = 0;
  for (u32 i = 0; i < g_Queued; ++i) used |= 1u << g_Order[i];
  u8 slot = 0;
  while ((used >> slot) & 1u) ++slot;
  QueuedWalk& w = g_Slots[slot];
  w.owner = owner;
  w.fraction = fraction;
  w.fades = fades;
  CopyCells(cells, w.remaining);
  g_Order[g_Queued++] = slot;
  if (!known) AddQueuedCells(cells);
}

bool QueueHolds(u32 cell) {
  const CellSet& u = g_QueuedCells;
  const u32 w = cell >> 6;
  return cell < kLevelImageCells && w >= u.first && w < u.end && (u.words[w] >> (cell & 63) & 1u) != 0;
}

bool QueueHoldsBelow(u32 limit) {
  limit = std::min(limit, kLevelImageCells);
  const CellSet& u = g_QueuedCells;
  for (u32 k = u.first; k < u.end && k < limit / 64; ++k)
    if (u.words[k] != 0) return true;
  const u32 w = limit / 64;
  return limit % 64 != 0 && w >= u.first && w < u.end && (u.words[w] & ((u64{1} << (limit % 64)) - 1)) != 0;
}

}  // namespace

void NoteFadeListsChanged() { ++g_ContentsGeneration; }

void BeginDeferredFadeWalks() {
  g_Deferring = !g_DeferralOff;
  g_OverlapLogAt = 0;
}

void EndDeferredFadeWalks() {
  RunDeferredFadeWalks();
  g_Deferring = false;
}

void RunDeferredFadeWalks() {
  for (u32 i = 0; i < g_Queued; ++i) RunQueuedWalk(g_Slots[g_Order[i]]);
  g_Queued = 0;
  g_QueuedCells.first = g_QueuedCells.end = 0;
}

void RunDeferredFadeWalksBefore(LevelListRef intensity, u32 channelLimit) {
  if (g_Queued == 0) return;
  if (QueueHoldsBelow(channelLimit)) {
    RunDeferredFadeWalks();
    return;
  }
  if (intensity.offset == 0) return;
  // The pairs meet the queue when they meet a queued walk's whole list, as known from
  // earlier passes; a list no longer at hand is tested cell by cell.
  const ListKey pairsKey{intensity.offset, intensity.bytes, ListCells::kPairs};
  const CellSet& pairs = CachedCellsOf(pairsKey);
  if (pairs.first >= pairs.end) return;
  bool meets = false;
  for (u32 i = 0; i < g_Queued && !meets; ++i)
    meets = KnownOverlapOf(pairsKey, FadesKey(g_Slots[g_Order[i]].fades), nullptr) != Overlap::kNone;
  if (meets) {
    meets = false;
    ForIntensityPairs(intensity, [&](u32 cell, u16) { meets = meets || QueueHolds(cell); });
  }
  if (meets) RunDeferredFadeWalks();
}

bool DeferredOwnerOf(u32 cell, u16& owner) {
  if (g_Queued == 0 || !QueueHolds(cell)) return false;
  // The remaining cells of the queued walks do not meet: one walk at most writes the cell.
  const u32 w = cell >> 6;
  const u64 bit = u64{1} << (cell & 63);
  for (u32 i = 0; i < g_Queued; ++i) {
    const QueuedWalk& q = g_Slots[g_Order[i]];
    if (w >= q.remaining.first && w < q.remaining.end && (q.remaining.words[w] & bit) != 0) {
      owner = q.owner;
      return true;
    }
  }
  return false;
}

void SetFadeWalkDeferralOff(bool off) { g_DeferralOff = off; }

void ResetDeferredFadeWalks() {
  std::memset(g_CachedKeys, 0, sizeof g_CachedKeys);
  std::memset(g_KnownOverlaps, 0, sizeof g_KnownOverlaps);
  std::memset(g_OverlapLog, 0, sizeof g_OverlapLog);
  g_OverlapLogAt = 0;
  g_CacheVictim = 0;
  g_OverlapVictim = 0;
  ++g_ContentsGeneration;
  g_Queued = 0;
  g_QueuedCells.first = g_QueuedCells.end = 0;
  g_Deferring = false;
  g_DeferralOff = false;
}

void CrossfadeFadeList(u16 owner, u32 currentLevels, u8 fraction, LevelListRef fades,
                       u32 mixCells) {
  // The masters' pass runs this for every attribute of every playback: the walk of
  // ForFadeLists on bytes, each entry read once. At the full fraction a fading entry is
  // at its target, as a snapping one is.
  if (fades.offset == 0) return;
  if (g_Deferring && mixCells == kMixBufferOffset && currentLevels == kFadeFromLevelsOffset) {
    QueueWalk(owner, fraction, fades);
    return;
  }
  WalkFadeList(owner, currentLevels, fraction, fades, mixCells);
}

}  // namespace zn
