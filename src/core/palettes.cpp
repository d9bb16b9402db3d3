/*
 * Stores, copies, moves and deletes palettes, and keeps the references that cues, groups and
 * scratch memories hold to them usable. New values arrive as a level image, are packed into heap
 * blocks and then attached to a record by handle. Before a palette goes away, ResolveLooks turns
 * references to it into levels; after its content changes, the Replace functions do so only for
 * cells it no longer holds. Both walk the show through ForLookLists and rewrite entries in place.
 * Heap calls can move records, so code here keeps handles across them and looks records up again.
 */
#include "core/palettes.h"

#include <cstring>

#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/look_layouts.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"

namespace zn {

namespace {

constexpr u32 kHeap = kHeapControlOffset;

u16 Number(u16 id) { return PaletteNumber(id); }
u16 FamilyOf(u16 id) { return static_cast<u16>(id & kPaletteFamilyMask); }

// Record offset 0, the result of a failed lookup, passes through as handle 0, so callers can chain
// this onto FindPalette without a test.
BlockHandle ChannelListOf(u32 record) {
  return record == 0 ? 0 : Load32(record + kPaletteChannelListField);
}
BlockHandle AttributeListOf(u32 record) {
  return record == 0 ? 0 : Load32(record + kPaletteAttributeListField);
}

// The packed lists of one image for a palette of the id's family, in new blocks; false
// (nothing allocated) when memory runs out.
bool PackPaletteLists(u16 id, u32 image, BlockHandle& channels, BlockHandle& attributes) {
  const u32 n = ChannelCount();
  const u32 cells = image + kImageCellsField;
  const u32 attributeCells = CellAt(cells, n);
  const u32 attributeCount = PaletteAttributeCount(id);
  channels = 0;
  attributes = 0;
  // Only the DIM family stores channel levels; for the others the channel handle stays 0.
  if (IsDimPalette(id)) {
    channels = HeapAlloc(kHeap, RangedListSize(cells, n, kAllParts));
    if (channels == 0) return false;
    PackRangedLevels(BlockAddress(channels), cells, n, kAllParts);
  }
  // This allocation may move the channel block just packed. That does no harm, because only its
  // handle is kept.
  attributes = HeapAlloc(kHeap, PlainListSize(attributeCells, attributeCount, kAllParts));
  if (attributes == 0) {
    // Releasing the first block here means a caller that gets false has nothing to free.
    HeapFree(kHeap, channels);
    channels = 0;
    return false;
  }
  PackPlainLevels(BlockAddress(attributes), attributeCells, attributeCount, kAllParts);
  return true;
}

// The number's lists without touching the heap.
struct PaletteLists {
  BlockHandle channels = 0;
  BlockHandle attributes = 0;
};
// Handles survive a move of the table, record offsets do not, so callers take this snapshot when
// they need the lists beyond the next heap call.
PaletteLists ListsOf(u16 id) {
  const u32 record = FindPalette(kFindExact, id);
  return {ChannelListOf(record), AttributeListOf(record)};
}

// Visits the handle words of the channel and the attribute lists of every cue, cue part,
// group or scratch memory. No heap call happens during a walk, so the record offsets stay
// valid; counts and part tables read from the show are bounded by their blocks.
enum LookKind : u8 { kLookCue = 1, kLookGroup = 2, kLookScratch = 4 };

// The visitor gets the offset of the word that holds the handle, not the handle, and true for a
// channel list or false for an attribute list.
template <typename Visit>
void ForTableLists(u32 table, u32 channelField, u32 attributeField, bool parts, Visit visit) {
  const LevelListRef block = ListOfHandle(TableHandle(table));
  const u32 size = TableRecordSize(table);
  // A record too short to contain the attribute handle would make the visits read into the next
  // record, so such a table is skipped whole.
  if (block.bytes == 0 || size < attributeField + 4) return;
  const u32 count = TableCount(table);
  // The stored count is not enough by itself: a record is visited only if it lies entirely inside
  // the block. With 22-byte records and a 50-byte block, two are visited even if the count says
  // three.
  for (u32 i = 0; i < count && (i + 1) * size <= block.bytes; ++i) {
    const u32 record = block.offset + i * size;
    visit(record + channelField, true);
    visit(record + attributeField, false);
    if (!parts) continue;
    const LevelListRef partTable = ListOfHandle(Load32(record + kCuePartTableField));
    // The part table ends at its end marker or, if there is none, at the last whole part that fits
    // in the block.
    for (u32 at = 0; at + kCuePartSize <= partTable.bytes; at += kCuePartSize) {
      const u32 part = partTable.offset + at;
      if (Load16(part) == kCuePartEnd) break;
      visit(part + kCuePartChannelListField, true);
      visit(part + kCuePartAttributeListField, false);
    }
  }
}

// Kinds are bit flags and can be combined. The visitor also receives the kind, so that it can tell
// which update event a change calls for.
template <typename Visit>
void ForLookLists(u8 kinds, Visit visit) {
  if (kinds & kLookCue) {
    ForTableLists(kCueTableOffset, kCueChannelListField, kCueAttributeListField, true,
                  [&](u32 field, bool channel) { visit(field, channel, kLookCue); });
  }
  if (kinds & kLookGroup) {
    ForTableLists(kGroupTableOffset, kGroupChannelListField, kGroupAttributeListField, false,
                  [&](u32 field, bool channel) { visit(field, channel, kLookGroup); });
  }
  if (kinds & kLookScratch) {
    u32 channels[kMaxScratchListFields];
    u32 attributes[kMaxScratchListFields];
    // The two arrays run in parallel: index i gives the channel and the attribute handle word of
    // the same entry. The loop below also stops at the array size, whatever count is returned.
    const u32 n = GatherScratchListFields(channels, attributes, kMaxScratchListFields);
    for (u32 i = 0; i < n && i < kMaxScratchListFields; ++i) {
      visit(channels[i], true, kLookScratch);
      visit(attributes[i], false, kLookScratch);
    }
  }
}

// Rewrites palette references of a ranged list in place: `change`(channel, id, level)
// decides whether an entry becomes the given level.
template <typename Change>
bool RewriteRangedRefs(BlockHandle handle, Change change) {
  // Nothing is allocated or resized here, which is what lets callers rewrite lists in the middle
  // of a walk. A callback that returns false throughout makes this a read-only scan.
  const LevelListRef list = ListOfHandle(handle);
  bool changed = false;
  const u32 end = list.offset + list.bytes;
  for (u32 pos = list.offset; list.offset != 0 && pos + 2 <= end;) {
    const u16 word = Load16(pos);
    if (word == kListEnd) break;
    // A run takes three words and is stepped over whole; palette references occur only in the
    // two-word entries. Stepping 4 bytes here would read the run's last word as the start of an
    // entry.
    if (word & kListRunBit) {
      pos += 6;
      continue;
    }
    if (pos + 4 > end) break;
    u16 level = 0;
    // In a reference the second word is the palette id, otherwise it is the level. Clearing the
    // palette bit and overwriting that word turns one into the other at the same size.
    if ((word & kListPaletteBit) && change(word & kRangedIndexMask, Load16(pos + 2), level)) {
      Store16(pos, static_cast<u16>(word & ~kListPaletteBit));
      Store16(pos + 2, level);
      changed = true;
    }
    pos += 4;
  }
  return changed;
}

// The plain form has no runs, so each step is 4 bytes and the index is masked with
// kPlainIndexMask. Otherwise it follows the same contract as RewriteRangedRefs.
template <typename Change>
bool RewritePlainRefs(BlockHandle handle, Change change) {
  const LevelListRef list = ListOfHandle(handle);
  bool changed = false;
  const u32 end = list.offset + list.bytes;
  for (u32 pos = list.offset; list.offset != 0 && pos + 4 <= end; pos += 4) {
    const u16 word = Load16(pos);
    if (word == kListEnd) break;
    u16 level = 0;
    if ((word & kListPaletteBit) && change(word & kPlainIndexMask, Load16(pos + 2), level)) {
      Store16(pos, static_cast<u16>(word & ~kListPaletteBit));
      Store16(pos + 2, level);
      changed = true;
    }
  }
  return changed;
}

// The family is taken from first alone. With first 10 and last 30, a reference to 20 of that
// family matches and 31 does not; with first's number 0, last is ignored and the whole family
// matches.
bool InRange(u16 ref, u16 first, u16 last) {
  if (!SamePaletteFamily(ref, first)) return false;
  return Number(first) == 0 || (Number(ref) >= Number(first) && Number(ref) <= Number(last));
}

void PostLookUpdates(bool cues, bool groups) {
  if (cues) PostEventSet(UpdateQueue, kCueUpdateEvent, 0);
  if (groups) PostEventSet(UpdateQueue, kGroupUpdateEvent, 0);
}

// Events are posted once after the walk, however many lists changed. Scratch memories are
// rewritten too but post nothing.
void ResolveLooks(u8 kinds, u16 first, u16 last) {
  bool cues = false;
  bool groups = false;
  ForLookLists(kinds, [&](u32 field, bool channel, u8 kind) {
    // Palettes outside DIM have no channel list to take a level from, so channel lists are left
    // alone for them.
    if (channel && !IsDimPalette(first)) return;
    const BlockHandle list = Load32(field);
    const bool changed = channel ? ResolvePaletteChannelRefs(list, first, last)
                                 : ResolvePaletteAttributeRefs(list, first, last);
    if (changed && kind == kLookCue) cues = true;
    if (changed && kind == kLookGroup) groups = true;
  });
  PostLookUpdates(cues, groups);
}

// Must run while the palettes still exist, because the replacement levels are read from their
// lists.
void ResolveEverywhere(u16 first, u16 last) {
  ResolveLooks(kLookCue | kLookGroup | kLookScratch, first, last);
  ClearPaletteReferences(first, last);
}

// The record's handle words are zeroed before the blocks are freed, so the record never names a
// freed block. The record itself stays for the caller to delete, and its offset may be stale on
// return.
void FreePaletteLists(u32 record) {
  const BlockHandle channels = ChannelListOf(record);
  const BlockHandle attributes = AttributeListOf(record);
  Store32(record + kPaletteChannelListField, 0);
  Store32(record + kPaletteAttributeListField, 0);
  // Each free may move the table: the handles were read first.
  HeapFree(kHeap, channels);
  HeapFree(kHeap, attributes);
}

// Both sets of lists must still be allocated: the new ones decide which references survive, the
// old ones supply the levels for the rest.
void RepairAfterChange(u16 id, const PaletteLists& before, const PaletteLists& now) {
  if (IsDimPalette(id)) {
    ReplacePaletteChannelRefs(id, ListOfHandle(before.channels), ListOfHandle(now.channels));
  }
  ReplacePaletteAttributeRefs(id, ListOfHandle(before.attributes), ListOfHandle(now.attributes));
}

void RefreshPlaybacks(u16 id, bool blind) {
  RefreshMastersForPalette(id, blind);
  RefreshCrossfadersForPalette(id, blind);
  RefreshPaletteValues(id);
}

void PostPaletteUpdate() { PostEventSet(UpdateQueue, kPaletteUpdateEvent, 0); }

}  // namespace

// The family bits are shifted down first because the kPaletteFamily constants compared here are
// unshifted values.
bool PaletteByType(u16 id) {
  const u16 family = static_cast<u16>(FamilyOf(id) >> kPaletteFamilyShift);
  return family != kPaletteFamilyPos && family != kPaletteFamilyDim;
}

// Per-type palettes have a fixed size of 24 x 64 = 1536 cells. The others grow with the patch: 10
// fixtures of 64 attributes give 640 cells, and the fixture count is capped at kFixtureCount.
u32 PaletteAttributeCount(u16 id) {
  if (PaletteByType(id)) return kTypePaletteAttributes;
  const u32 fixtures =
      FixturePatchInfo.fixtureCount < kFixtureCount ? FixturePatchInfo.fixtureCount : kFixtureCount;
  return fixtures * kFixtureAttributes;
}

u32 PaletteTable(u16 id) { return PaletteFamilyTable(id); }

// Returns a record offset, or 0 when the family has no table, the table has no block or nothing
// matches. The offset holds only until the next heap call.
u32 FindPalette(FindMode mode, u16 id) {
  const u32 table = PaletteTable(id);
  if (table == 0 || TableHandle(table) == 0) return 0;
  return FindRecord(table, mode, Number(id));
}

// Number 0 stands for a whole family in range calls, so it never counts as an existing palette.
bool PaletteExists(u16 id) { return Number(id) != 0 && FindPalette(kFindExact, id) != 0; }

u16 PaletteCount(u16 id) {
  const u32 table = PaletteTable(id);
  return table == 0 ? 0 : TableCount(table);
}

// Does not check whether the number is already taken; CopyPalette tests PaletteExists first and
// calls UpdatePalette in that case.
bool StorePalette(u16 id, u32 image) {
  const u32 table = PaletteTable(id);
  if (table == 0 || Number(id) == 0 || Number(id) > kPaletteNumberTop) return false;
  BlockHandle channels = 0;
  BlockHandle attributes = 0;
  if (!PackPaletteLists(id, image, channels, attributes)) return false;
  // The record is made last, after both lists are packed, so its offset is used with no allocation
  // in between and a failure leaves no half-filled record.
  const u32 record = InsertRecord(table, Number(id));
  if (record == 0) {
    HeapFree(kHeap, channels);
    HeapFree(kHeap, attributes);
    return false;
  }
  Store32(record + kPaletteChannelListField, channels);
  Store32(record + kPaletteAttributeListField, attributes);
  MarkShowModified();
  PostPaletteUpdate();
  return true;
}

void ExpandPalette(u32 record, u32 image, u32 attributeCount) {
  ClearLevelImage(image);
  const u32 n = ChannelCount();
  const u32 cells = image + kImageCellsField;
  ExpandRangedHandle(cells, 1, ChannelListOf(record), n);
  // Attribute cells start after the n channel cells, so only kLevelImageCells - n of them fit in
  // the image, whatever count the caller passes.
  const u32 room = kLevelImageCells - n;
  ExpandPlainHandle(CellAt(cells, n), 1, AttributeListOf(record),
                    attributeCount < room ? attributeCount : room);
}

bool UpdatePalette(u16 id, u32 image) {
  if (!PaletteExists(id)) return false;
  BlockHandle channels = 0;
  BlockHandle attributes = 0;
  if (!PackPaletteLists(id, image, channels, attributes)) return false;
  // The record moved with the allocations; the old lists are still whole for the repair.
  const PaletteLists before = ListsOf(id);
  const u32 record = FindPalette(kFindExact, id);
  Store32(record + kPaletteChannelListField, channels);
  Store32(record + kPaletteAttributeListField, attributes);
  // The repair has to come before the two frees below, since it reads the old levels out of the
  // old lists.
  RepairAfterChange(id, before, {channels, attributes});
  HeapFree(kHeap, before.channels);
  HeapFree(kHeap, before.attributes);
  MarkShowModified();
  PostPaletteUpdate();
  RefreshPlaybacks(id, IsBlind());
  return true;
}

// The range is deleted within first's family; last contributes only its number.
void DeletePalettes(u16 first, u16 last) {
  const u32 table = PaletteTable(first);
  if (table == 0) return;
  u16 low = Number(first);
  u16 high = Number(last);
  if (low == 0) {
    low = 1;
    high = kPaletteNumberTop;
  }
  // Gets the original ids rather than low and high, because InRange handles number 0 itself.
  ResolveEverywhere(first, last);
  // The lists go first, while the record still holds their handles. The record is then deleted by
  // number, since freeing may have moved the table and made the offset stale.
  RemoveStoredRecords(table, low, high, [table](u32 record, u16 number) {
    FreePaletteLists(record);
    DeleteRecordRange(table, number, number);
  });
  MarkShowModified();
  PostPaletteUpdate();
}

bool CopyPalette(u16 source, u16 target) {
  const u32 from = FindPalette(kFindExact, source);
  if (from == 0 || PaletteTable(target) == 0 || Number(target) == 0 ||
      Number(target) > kPaletteNumberTop) {
    return false;
  }
  // Tested after the lookup, so copying a missing palette onto itself still returns false.
  if (source == target) return true;
  ScratchLevelImage image;
  if (!image) return false;
  // Copying through an image lets the target be packed again with its own family's lists and
  // attribute count, so source and target need not share a family.
  ExpandPalette(from, image.offset(), PaletteAttributeCount(source));
  const bool stored = PaletteExists(target) ? UpdatePalette(target, image.offset())
                                            : StorePalette(target, image.offset());
  if (!stored) return false;
  u8 text[kPaletteTextSize];
  // The store moved the heap, so both records are looked up again instead of reusing from. The
  // text is copied separately because neither store path takes it from the image.
  std::memcpy(text, ArenaPtr(FindPalette(kFindExact, source) + kPaletteTextField), sizeof text);
  std::memcpy(ArenaPtr(FindPalette(kFindExact, target) + kPaletteTextField), text, sizeof text);
  return true;
}

// Numbers without a palette are skipped and leave the target number as it is. A failed copy stops
// the run, and the copies already made stay.
bool CopyPaletteRange(u16 first, u16 last, u16 target) {
  const RangePlan plan =
      PlanCopyRange(Number(first), Number(last), Number(target), kPaletteNumberTop);
  if (!plan.run) return true;
  const u16 sourceFamily = FamilyOf(first);
  const u16 targetFamily = FamilyOf(target);
  const u32 span = plan.last - plan.first;
  for (u32 k = 0; k <= span; ++k) {
    // Going backwards protects overlapping ranges. Copying 10 to 12 onto 11 that way does 12 to
    // 13, 11 to 12, then 10 to 11, so each source is read before it is overwritten.
    const u32 offset = plan.backwards ? span - k : k;
    const u16 source = static_cast<u16>(sourceFamily | (plan.first + offset));
    if (!PaletteExists(source)) continue;
    if (!CopyPalette(source, static_cast<u16>(targetFamily | (plan.target + offset)))) return false;
  }
  return true;
}

// Palettes move within first's family, as only target's number is used. Where the target number is
// taken, the two palettes swap places.
void MovePalettes(u16 first, u16 last, u16 target) {
  const u32 table = PaletteTable(first);
  if (table == 0) return;
  const RangePlan plan =
      PlanMoveRange(Number(first), Number(last), Number(target), kPaletteNumberTop);
  if (!plan.run) return;
  const u16 family = FamilyOf(first);
  const u32 span = plan.last - plan.first;
  for (u32 k = 0; k <= span; ++k) {
    const u32 offset = plan.backwards ? span - k : k;
    const u16 from = static_cast<u16>(family | (plan.first + offset));
    const u16 to = static_cast<u16>(family | (plan.target + offset));
    if (!PaletteExists(from)) continue;
    // The swap exchanges texts and handles between two existing records without allocating, so it
    // cannot run out of memory halfway.
    if (PaletteExists(to)) {
      const PaletteLists a = ListsOf(from);
      const PaletteLists b = ListsOf(to);
      u8 textA[kPaletteTextSize];
      u8 textB[kPaletteTextSize];
      const u32 ra = FindPalette(kFindExact, from);
      const u32 rb = FindPalette(kFindExact, to);
      std::memcpy(textA, ArenaPtr(ra + kPaletteTextField), sizeof textA);
      std::memcpy(textB, ArenaPtr(rb + kPaletteTextField), sizeof textB);
      std::memcpy(ArenaPtr(ra + kPaletteTextField), textB, sizeof textB);
      std::memcpy(ArenaPtr(rb + kPaletteTextField), textA, sizeof textA);
      Store32(ra + kPaletteChannelListField, b.channels);
      Store32(ra + kPaletteAttributeListField, b.attributes);
      Store32(rb + kPaletteChannelListField, a.channels);
      Store32(rb + kPaletteAttributeListField, a.attributes);
      // References stay with the number, not with the content: those to from now mean b's values.
      // Where b lacks a cell that a held, the reference becomes a's level.
      RepairAfterChange(from, a, b);
      RepairAfterChange(to, b, a);
      RefreshPlaybacks(from, false);
      RefreshPlaybacks(to, false);
      continue;
    }
    // The new record first: when it cannot be made, nothing has changed.
    if (InsertRecord(table, Number(to)) == 0) break;
    // References to the old number become levels; they do not follow the palette to its new
    // number. This reads the source's lists, so it must precede the handover below.
    ResolveEverywhere(from, from);
    const u32 source = FindPalette(kFindExact, from);
    const u32 moved = FindPalette(kFindExact, to);
    // Skips the 2-byte number, which InsertRecord has already set, and moves the other 20 bytes:
    // the text and both handles.
    std::memcpy(ArenaPtr(moved + 2), ArenaPtr(source + 2), kPaletteRecordSize - 2);
    // Clearing the source leaves the moved record as sole owner of the lists before the old record
    // is deleted.
    std::memset(ArenaPtr(source + 2), 0, kPaletteRecordSize - 2);
    DeleteRecordRange(table, Number(from), Number(from));
  }
  MarkShowModified();
  PostPaletteUpdate();
}

u16 PaletteChannelLevel(u16 id, u32 channel) {
  return RangedListLevelAt(ListOfHandle(ChannelListOf(FindPalette(kFindExact, id))), channel);
}

// The last argument tells ListLevelAt whether the palette's list is indexed by type slot or by
// fixture.
u16 PaletteAttributeLevel(u16 id, u32 index) {
  const u32 record = FindPalette(kFindExact, id);
  return ListLevelAt(ListOfHandle(AttributeListOf(record)), index, PaletteByType(id));
}

// Uses the rewriter as a scanner: the callback notes a match and always returns false, so the list
// is not altered.
bool ListRefersToPalette(BlockHandle ranged, u16 id) {
  bool found = false;
  RewriteRangedRefs(ranged, [&](u32, u16 ref, u16&) {
    if (id == 0 || ref == id) found = true;
    return false;
  });
  return found;
}

bool PlainListRefersToPalette(BlockHandle plain, u16 id) {
  bool found = false;
  RewritePlainRefs(plain, [&](u32, u16 ref, u16&) {
    if (id == 0 || ref == id) found = true;
    return false;
  });
  return found;
}

// Each matching reference takes the level from the palette it names, at its own channel, so one
// range can resolve to levels from several palettes.
bool ResolvePaletteChannelRefs(BlockHandle ranged, u16 first, u16 last) {
  return RewriteRangedRefs(ranged, [&](u32 channel, u16 ref, u16& level) {
    if (!InRange(ref, first, last)) return false;
    level = PaletteChannelLevel(ref, channel);
    return true;
  });
}

bool ResolvePaletteAttributeRefs(BlockHandle plain, u16 first, u16 last) {
  return RewritePlainRefs(plain, [&](u32 index, u16 ref, u16& level) {
    if (!InRange(ref, first, last)) return false;
    level = PaletteAttributeLevel(ref, index);
    return true;
  });
}

void ResolveCuePaletteRefs(u16 first, u16 last) { ResolveLooks(kLookCue, first, last); }
void ResolveGroupPaletteRefs(u16 first, u16 last) { ResolveLooks(kLookGroup, first, last); }
void ResolveScratchPaletteRefs(u16 first, u16 last) { ResolveLooks(kLookScratch, first, last); }

void ReplacePaletteChannelRefs(u16 id, LevelListRef oldList, LevelListRef newList) {
  bool cues = false;
  bool groups = false;
  ForLookLists(kLookCue | kLookGroup | kLookScratch, [&](u32 field, bool channel, u8 kind) {
    if (!channel) return;
    const bool changed = RewriteRangedRefs(Load32(field), [&](u32 c, u16 ref, u16& level) {
      // If the old list held channels 1 and 2 and the new one holds only 1, a reference at channel
      // 1 stays and follows the palette, while one at channel 2 becomes the old level.
      if (ref != id || RangedListHasChannel(newList, c)) return false;
      level = RangedListLevelAt(oldList, c);
      return true;
    });
    if (changed && kind == kLookCue) cues = true;
    if (changed && kind == kLookGroup) groups = true;
  });
  PostLookUpdates(cues, groups);
}

// Both lists are raw offsets into the heap, so no heap call may happen until the walk is over.
void ReplacePaletteAttributeRefs(u16 id, LevelListRef oldList, LevelListRef newList) {
  const bool byType = PaletteByType(id);
  bool cues = false;
  bool groups = false;
  ForLookLists(kLookCue | kLookGroup | kLookScratch, [&](u32 field, bool channel, u8 kind) {
    if (channel) return;
    const bool changed = RewritePlainRefs(Load32(field), [&](u32 index, u16 ref, u16& level) {
      if (ref != id || ListHasAttribute(newList, index, byType)) return false;
      level = ListLevelAt(oldList, index, byType);
      return true;
    });
    if (changed && kind == kLookCue) cues = true;
    if (changed && kind == kLookGroup) groups = true;
  });
  PostLookUpdates(cues, groups);
}

}  // namespace zn
