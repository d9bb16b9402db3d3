/*
 * Keeps looks as cues in the show memory. PackCueContents turns a level image into heap blocks for
 * channels, attributes, shapes and parts, and ExpandCue builds an image from them again. Copies,
 * merges and edits expand a cue into a scratch image, change it there and store it through
 * UpdateCue or StoreCue, which pack the new blocks before they touch the cue, so running out of
 * memory leaves it as it was. Records and blocks are reached by arena offsets that allocations,
 * insertions and deletions can make stale, so they are looked up again after such calls.
 */
#include "core/cues.h"

#include <cstring>
#include <vector>

#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/groups.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "core/ui_calls.h"

namespace zn {

namespace {

constexpr u32 kHeap = kHeapControlOffset;

}  // namespace

// The visitor accepts every shape, so the walk runs to the end and returns the list's size with
// its 2-byte count word. Callers take 0 to mean that there is no usable list.
u32 ShapeListBytes(BlockHandle list) {
  return WalkShapes(ListOfHandle(list), [](u32, u32, u32) { return true; });
}

u32 ShapeListLayers(BlockHandle list) {
  u32 layers = 0;
  if (WalkShapes(ListOfHandle(list), [&](u32, u32, u32 l) {
        layers += l;
        return true;
      }) == 0) {
    // A walk that returns 0 discards the sum, so layers met before a damaged spot are not
    // reported.
    return 0;
  }
  return layers;
}

// Cuts a stored list down to kMaxShapeLayers in place and returns true only if it had to. With a
// limit of 30 and shapes of 12, 12 and 10 layers, the total is 24 at the third shape, so `fit` is
// 6: its layer word becomes 6, `kept` 3, and `keptEnd` falls behind its sixth layer.
bool LimitShapeList(BlockHandle list) {
  const LevelListRef ref = ListOfHandle(list);
  const u32 whole = ShapeListBytes(list);
  if (whole == 0) return false;
  u32 total = 0;
  u32 kept = 0;
  u32 keptEnd = 2;
  bool cut = false;
  WalkShapes(ref, [&](u32, u32 layersAt, u32 layers) {
    if (total + layers > kMaxShapeLayers) {
      const u32 fit = kMaxShapeLayers - total;
      cut = true;
      // With the limit already used up `fit` is 0, and the shape goes as a whole instead of
      // staying with no layers.
      if (fit > 0) {
        Store16(layersAt, static_cast<u16>(fit));
        ++kept;
        keptEnd = layersAt - ref.offset + 2 + fit * kShapeLayerSize;
      }
      return false;
    }
    total += layers;
    ++kept;
    keptEnd = layersAt - ref.offset + 2 + layers * kShapeLayerSize;
    return true;
  });
  if (!cut) return false;
  // The count is written before the resize, so the write does not depend on the block staying
  // where it is.
  Store16(ref.offset, static_cast<u16>(kept));
  HeapResize(kHeap, list, keptEnd);  // shrinking never fails
  StartBeeps(5);
  return true;
}

// Returns a new block that the caller must free. A result of 0 has two meanings that `ok` tells
// apart: true when the image has no shapes, false when memory ran out.
BlockHandle CopyImageShapeList(u32 image, bool& ok) {
  ok = true;
  const LevelListRef from = ImageShapeList(image);
  const u32 bytes = WalkShapes(from, [](u32, u32, u32) { return true; });
  if (bytes == 0) return 0;
  const BlockHandle to = HeapAlloc(kHeap, bytes);
  if (to == 0) {
    ok = false;
    return 0;
  }
  std::memcpy(ArenaPtr(BlockAddress(to)), ArenaPtr(from.offset), bytes);
  // Only the copy is cut to the layer limit; the image's own list keeps its length.
  LimitShapeList(to);
  return to;
}

// With `buffer` 0 the image names the stored list itself and depends on that block staying alive.
// With a pool buffer it gets a copy that outlives the list. A buffer from outside the pool is
// refused before anything is written.
bool LoadShapeListIntoImage(u32 image, u32 room, BlockHandle list, u32 buffer) {
  if (buffer != 0 && !IsShapeBuffer(buffer)) return false;
  // The image is pointed at the new buffer first, so that the step below empties this one and not
  // the one it named before.
  if (buffer != 0) Store32(image + kImageShapeListField, ShapeRefOfBuffer(buffer));
  if (ShapeRefIsBuffer(Load32(image + kImageShapeListField))) {
    // Only a pool buffer is the image's own copy; the Editor's table it may name is not.
    const LevelListRef own = ImageShapeList(image);
    // A count word of 0 makes the buffer an empty list, so a refusal further down leaves no shapes
    // of an earlier use in it.
    if (own.bytes >= 2 && IsShapeBuffer(own.offset)) Store16(own.offset, 0);
  } else {
    Store32(image + kImageShapeListField, 0);
  }
  if (list == 0 || !IsLiveBlock(kHeap, list)) return false;
  if (buffer == 0) {
    Store32(image + kImageShapeListField, list);
  } else {
    const u32 bytes = ShapeListBytes(list);
    if (bytes > room || bytes > kShapeBufferBytes) return false;
    if (bytes != 0) std::memcpy(ArenaPtr(buffer), ArenaPtr(BlockAddress(list)), bytes);
  }
  MarkShapeListOutputs(image);
  return true;
}

// ---------------------------------------------------------------------------------------
// Cues

namespace {

u32 CueAttributeCells() {
  // The patch's count is capped at kFixtureCount to bound the cell walks; 3 patched fixtures of 64
  // attributes give 192 cells.
  const u32 f =
      FixturePatchInfo.fixtureCount < kFixtureCount ? FixturePatchInfo.fixtureCount : kFixtureCount;
  return f * kFixtureAttributes;
}

// The live part table of a record, as a bounded list of entries.
void FreeCueParts(BlockHandle table) {
  if (table == 0) return;
  // The handles are collected before anything is freed, because a free during the walk could
  // disturb the table being read.
  std::vector<BlockHandle> lists;
  ForEachCuePart(ListOfHandle(table), [&](u32 part) {
    lists.push_back(Load32(part + kCuePartChannelListField));
    lists.push_back(Load32(part + kCuePartAttributeListField));
  });
  // A part's shape list is not among these. It is the same block as the cue's own shape list,
  // which FreeCueContents frees once.
  for (BlockHandle h : lists) HeapFree(kHeap, h);
  HeapFree(kHeap, table);
}

}  // namespace

void FreeCueContents(const CueContents& c) {
  HeapFree(kHeap, c.channels);
  HeapFree(kHeap, c.attributes);
  HeapFree(kHeap, c.shapes);
  FreeCueParts(c.parts);
}

namespace {

u32 HighestCellPart(u32 cells, u32 count) {
  u32 highest = 0;
  for (u32 i = 0; i < count; ++i) {
    // The part number sits above the low byte of the flags: 0x0301 gives part 3.
    const u32 part = (Load16(CellAt(cells, i) + kCellFlagsField) & kCellPartMask) >> 8;
    if (part > highest) highest = part;
  }
  return highest;
}

// A list of the cells of one filter in a new block; `ok` false when memory ran out.
BlockHandle PackList(bool ranged, u32 cells, u32 count, u16 filter, bool& ok, bool always) {
  // The block is allocated at exactly this size, so sizing and packing must use the same cells,
  // count and filter.
  const u32 size =
      ranged ? RangedListSize(cells, count, filter) : PlainListSize(cells, count, filter);
  // Two bytes are a list without cells. Unless `always` is set no block is made for it, and 0 is
  // returned with `ok` still true.
  if (!always && size <= 2) return 0;
  const BlockHandle h = HeapAlloc(kHeap, size);
  if (h == 0) {
    ok = false;
    return 0;
  }
  if (ranged) {
    PackRangedLevels(BlockAddress(h), cells, count, filter);
  } else {
    PackPlainLevels(BlockAddress(h), cells, count, filter);
  }
  return h;
}

// The part table of an image: false with `table` 0 when the look needs none; true when
// memory ran out (everything made so far freed).
bool BuildCueParts(BlockHandle& table, u32 image, BlockHandle shapes) {
  table = 0;
  const u32 n = ChannelCount();
  const u32 cells = image + kImageCellsField;
  // The attribute cells follow directly behind the n channel cells.
  const u32 attributes = CellAt(cells, n);
  const u32 count = CueAttributeCells();
  const u32 shapePart = Load16(image + kImageShapePartField) & 0x0F;
  u32 highest = HighestCellPart(cells, n);
  const u32 attributeHighest = HighestCellPart(attributes, count);
  if (attributeHighest > highest) highest = attributeHighest;
  if (shapePart > highest) highest = shapePart;
  // When everything is in part 0 the cue's own lists already describe the look, so no table is
  // made.
  if (highest == 0) return false;
  struct Entry {
    u16 part;
    u16 word;
    BlockHandle channels;
    BlockHandle attributes;
    BlockHandle shapes;
  };
  std::vector<Entry> entries;
  // The shape block is left out because it belongs to the caller, who frees it when this function
  // reports failure.
  auto freeEntries = [&] {
    for (const Entry& e : entries) {
      HeapFree(kHeap, e.channels);
      HeapFree(kHeap, e.attributes);
    }
  };
  for (u32 p = 0; p <= highest; ++p) {
    bool ok = true;
    // The filter has the form of the part bits in a cell's flags, so part 3 gives 0x0300.
    const u16 filter = static_cast<u16>(p << 8);
    Entry e{static_cast<u16>(p), 0, 0, 0, 0};
    e.channels = PackList(true, cells, n, filter, ok, false);
    if (ok) e.attributes = PackList(false, attributes, count, filter, ok, false);
    if (!ok) {
      // This entry is not in `entries` yet, so freeEntries would miss its channel list.
      HeapFree(kHeap, e.channels);
      freeEntries();
      return true;
    }
    if (shapes != 0 && shapePart == p) {
      // The entry shares the cue's shape block and makes no copy; whoever frees the contents must
      // free it through the cue's field alone.
      e.shapes = shapes;
      e.word = Load16(image + kImagePartWordField);
    }
    // Parts with nothing in them get no entry: a look using parts 0 and 3 has two entries, not
    // four.
    if (e.channels != 0 || e.attributes != 0 || e.shapes != 0) entries.push_back(e);
  }
  // This is reached when the highest part came from the shape part word alone, say 2, but the
  // image has no shapes. What remains is part 0 or nothing, which needs no table.
  if (entries.empty() || (entries.size() == 1 && entries[0].part == 0)) {
    freeEntries();
    return false;
  }
  // The 2 extra bytes hold the end mark behind the last entry.
  const BlockHandle h = HeapAlloc(kHeap, static_cast<u32>(entries.size()) * kCuePartSize + 2);
  if (h == 0) {
    freeEntries();
    return true;
  }
  const u16 inTime = Load16(kDefaultInTimeOffset);
  u32 at = BlockAddress(h);
  for (const Entry& e : entries) {
    Store16(at, e.part);
    Store16(at + kCuePartWordField, e.word);
    Store16(at + kCuePartTimeField, inTime);
    Store16(at + kCuePartDelayField, 0);
    Store32(at + kCuePartChannelListField, e.channels);
    Store32(at + kCuePartAttributeListField, e.attributes);
    Store32(at + kCuePartShapeListField, e.shapes);
    at += kCuePartSize;
  }
  Store16(at, kCuePartEnd);
  table = h;
  return false;
}

// Everything a cue stores of an image, in new blocks; false (nothing left allocated) when
// memory runs out.
}  // namespace

// The cue's own lists take the cells of all parts and are made even when empty, so a cue with
// parts holds its levels twice: together here and split up in the part table. Shapes are copied
// before the table is built, since an entry stores their handle.
bool PackCueContents(u32 image, CueContents& out) {
  out = {};
  const u32 n = ChannelCount();
  const u32 cells = image + kImageCellsField;
  bool ok = true;
  out.channels = PackList(true, cells, n, kAllParts, ok, true);
  if (ok)
    out.attributes = PackList(false, CellAt(cells, n), CueAttributeCells(), kAllParts, ok, true);
  if (ok) out.shapes = CopyImageShapeList(image, ok);
  if (ok && BuildCueParts(out.parts, image, out.shapes)) ok = false;
  if (!ok) {
    // Fields not reached yet are still 0 from the reset at the top, so only blocks that were made
    // are given up.
    FreeCueContents(out);
    out = {};
  }
  return ok;
}

namespace {

CueContents ContentsOf(u32 cue) {
  if (cue == 0) return {};
  return {Load32(cue + kCueChannelListField), Load32(cue + kCueAttributeListField),
          Load32(cue + kCueShapeListField), Load32(cue + kCuePartTableField)};
}

void PutContents(u32 cue, const CueContents& c) {
  Store32(cue + kCueChannelListField, c.channels);
  Store32(cue + kCueAttributeListField, c.attributes);
  Store32(cue + kCueShapeListField, c.shapes);
  Store32(cue + kCuePartTableField, c.parts);
}

void PostCueUpdate() { PostEventSet(UpdateQueue, kCueUpdateEvent, 0); }
bool ValidCueNumber(u16 number) { return number != 0 && number <= kRecordNumberTop; }

// Only a part that has shapes loads them, so that a later part without any does not
// empty the shapes an earlier one attached.
void AttachShapes(u32 image, u32 room, u32 buffer, BlockHandle shapes, u16 part, u16 word) {
  if (shapes == 0) return;
  if (!LoadShapeListIntoImage(image, room, shapes, buffer)) return;
  Store16(image + kImageShapePartField, part);
  Store16(image + kImagePartWordField, word);
}

// Adds one part to the image without clearing it, so that several parts can be laid over each
// other; the callers clear it first.
void ExpandPartInto(u32 part, u32 room, u32 image, u32 buffer) {
  const u32 n = ChannelCount();
  const u32 cells = image + kImageCellsField;
  const u16 p = Load16(part) & 0x0F;
  // Part 3 gives 0x0301. The low bit keeps the flags nonzero even for part 0, because flags of 0
  // mean that the image does not hold the cell.
  const u16 flags = static_cast<u16>(p << 8 | 1);
  ExpandRangedHandle(cells, flags, Load32(part + kCuePartChannelListField), n);
  ExpandPlainHandle(CellAt(cells, n), flags, Load32(part + kCuePartAttributeListField),
                    CueAttributeCells());
  AttachShapes(image, room, buffer, Load32(part + kCuePartShapeListField), p,
               Load16(part + kCuePartWordField));
}

// Takes a cue out of everything that names it.
void ForgetCues(u16 first, u16 last) {
  RemoveCueFromEffects(first, last);
  RemoveCueFromPages(first, last);
  UnassignDeletedCues(first, last);
  ClearCrossfadersOfCues(first, last);
}

void DeleteOneCue(u16 number) {
  const u32 cue = FindCue(number);
  if (Load16(cue + kCueCommandField) & kCueTimeCodeMark) ClearTimeCodeCue(number);
  const CueContents c = ContentsOf(FindCue(number));
  // The record lets go of its handles before the blocks are freed, so it never names a freed
  // block. The record itself goes last.
  PutContents(FindCue(number), {});
  FreeCueContents(c);
  DeleteRecordRange(kCueTableOffset, number, number);
}

u32 RowsOf(u32 cue) {
  u32 rows = 1;
  // Part 0 shares the cue's own row: parts 0, 1 and 3 make 3 rows, as does a table with parts 1
  // and 3 alone.
  ForEachCuePart(CuePartTableOf(cue), [&](u32 part) { rows += Load16(part) != 0; });
  return rows;
}

}  // namespace

LevelListRef CuePartTableOf(u32 cue) {
  if (cue == 0) return {};
  return ListOfHandle(Load32(cue + kCuePartTableField));
}

// Returns an arena offset, or 0 for number 0, a missing table or an unknown cue. Look the cue up
// again after anything that allocates or changes the table.
u32 FindCue(u16 number) {
  if (number == 0 || TableHandle(kCueTableOffset) == 0) return 0;
  return FindRecord(kCueTableOffset, kFindExact, number);
}

bool CueExists(u16 number) { return FindCue(number) != 0; }

bool StoreCue(u16 number, u32 image, u8 timing) {
  if (!ValidCueNumber(number) || TableHandle(kCueTableOffset) == 0) return false;
  CueContents c;
  if (!PackCueContents(image, c)) return false;
  // Inserting after packing means that a failed pack leaves no empty cue behind.
  const u32 cue = InsertRecord(kCueTableOffset, number);
  if (cue == 0) {
    FreeCueContents(c);
    return false;
  }
  Store8(cue + kCueTimingField, static_cast<u8>(c.parts != 0 ? timing | kCueHasParts : timing));
  PutContents(cue, c);
  MarkShowModified();
  PostCueUpdate();
  return true;
}

// Needs both the flag and a non-empty table to go by parts; otherwise the cue's own lists are used
// and each cell lands in part 0. A `cue` of 0 just gives a cleared image. `room` is the number of
// bytes the shape copy may take.
void ExpandCue(u32 cue, u32 room, u32 image, u32 buffer) {
  ClearLevelImage(image);
  if (cue == 0) return;
  const LevelListRef parts = CuePartTableOf(cue);
  if ((Load8(cue + kCueTimingField) & kCueHasParts) && parts.bytes != 0) {
    ForEachCuePart(parts, [&](u32 part) { ExpandPartInto(part, room, image, buffer); });
    return;
  }
  const u32 n = ChannelCount();
  const u32 cells = image + kImageCellsField;
  ExpandRangedHandle(cells, 1, Load32(cue + kCueChannelListField), n);
  ExpandPlainHandle(CellAt(cells, n), 1, Load32(cue + kCueAttributeListField), CueAttributeCells());
  AttachShapes(image, room, buffer, Load32(cue + kCueShapeListField), 0, 0);
}

void ExpandCuePart(u32 part, u32 room, u32 image, u32 buffer) {
  ClearLevelImage(image);
  if (part != 0) ExpandPartInto(part, room, image, buffer);
}

// Replaces the look of an existing cue. The scratch space and all new blocks are obtained before
// the record is touched, so every false return leaves the cue unchanged.
bool UpdateCue(u16 number, u32 image, u16 timing) {
  if (!CueExists(number)) return false;
  ScratchLevelImage old;
  if (!old) return false;
  ScratchShapeBuffer oldShapes;
  if (!oldShapes) return false;
  CueContents c;
  if (!PackCueContents(image, c)) return false;
  // The old look goes to the scratch memory with a copy of its shapes, which stays whole
  // when the old lists are freed below.
  ExpandCue(FindCue(number), kShapeBufferBytes, old.offset(), oldShapes.offset());
  StoreScratchMemory(30, old.offset(), number);
  // Looked up only now, since packing and the scratch store may have moved the record.
  const u32 cue = FindCue(number);
  const CueContents before = ContentsOf(cue);
  // A kept byte can still carry kCueHasParts from the old look when the new one has no parts.
  // ExpandCue copes with this by testing the table as well, so that second test must stay.
  u8 byte = timing == kKeepCueTiming ? Load8(cue + kCueTimingField) : static_cast<u8>(timing);
  if (c.parts != 0) byte |= kCueHasParts;
  Store8(cue + kCueTimingField, byte);
  // Parts that stay keep their word, time and delay; new ones take the cue's in time and
  // in delay.
  const LevelListRef oldParts = ListOfHandle(before.parts);
  u16 inTime = Load16(cue + kCueInTimeField);
  // An in time of 0 in the cue makes new parts take the default in time.
  if (inTime == 0) inTime = Load16(kDefaultInTimeOffset);
  const u16 inDelay = Load16(cue + kCueInDelayField);
  ForEachCuePart(ListOfHandle(c.parts), [&](u32 part) {
    u32 match = 0;
    ForEachCuePart(oldParts, [&](u32 o) {
      if (Load16(o) == Load16(part)) match = o;
    });
    if (match != 0) {
      // The six bytes are the word, time and delay. They replace what BuildCueParts wrote, while
      // the list handles behind them stay those of the new look.
      std::memcpy(ArenaPtr(part + kCuePartWordField), ArenaPtr(match + kCuePartWordField), 6);
    } else {
      Store16(part + kCuePartTimeField, inTime);
      Store16(part + kCuePartDelayField, inDelay);
    }
  });
  // The record gets the new handles before the old blocks are freed, so it never points at freed
  // memory.
  PutContents(cue, c);
  FreeCueContents(before);
  MarkShowModified();
  PostCueUpdate();
  RefreshMastersForCue(number, IsBlind());
  RefreshCrossfadersForCue(number, IsBlind());
  return true;
}

void DeleteCues(u16 first, u16 last) {
  ForgetCues(first, last);
  u16 low = first;
  u16 high = last;
  // A `first` of 0 selects all cues: the range becomes 1 up to the last key below the end mark.
  if (first == 0) {
    low = 1;
    high = kEndMarkKey - 1;
  }
  RemoveStoredRecords(kCueTableOffset, low, high, [](u32, u16 number) { DeleteOneCue(number); });
  MarkShowModified();
  PostCueUpdate();
}

bool CopyCue(u16 source, u16 target) {
  const u32 from = FindCue(source);
  if (from == 0 || !ValidCueNumber(target)) return false;
  if (source == target) return true;
  ScratchLevelImage image;
  if (!image) return false;
  ScratchShapeBuffer shapes;
  if (!shapes) return false;
  ExpandCue(from, kShapeBufferBytes, image.offset(), shapes.offset());
  // A taken number is updated and a free one gets a new cue. Either way the target owns blocks of
  // its own, packed from the expanded source.
  const bool stored = CueExists(target) ? UpdateCue(target, image.offset(), kKeepCueTiming)
                                        : StoreCue(target, image.offset(), 0);
  if (!stored) return false;
  // Both are looked up after the store, because inserting the target may have moved the source.
  const u32 s = FindCue(source);
  const u32 t = FindCue(target);
  const u8 keepParts = Load8(t + kCueTimingField) & kCueHasParts;
  // Copies the fields between the 2-byte key and the first list handle. Copying the handles too
  // would make both cues own the same blocks.
  std::memcpy(ArenaPtr(t + 2), ArenaPtr(s + 2), kCueChannelListField - 2);
  // The parts flag must describe the target's own table, so it is put back after the copy.
  Store8(t + kCueTimingField,
         static_cast<u8>((Load8(t + kCueTimingField) & ~kCueHasParts) | keepParts));
  const LevelListRef sp = CuePartTableOf(s);
  const LevelListRef tp = CuePartTableOf(t);
  for (u32 at = 0; at + kCuePartSize <= sp.bytes && at + kCuePartSize <= tp.bytes;
       at += kCuePartSize) {
    if (Load16(sp.offset + at) == kCuePartEnd || Load16(tp.offset + at) == kCuePartEnd) break;
    // The 8 bytes are the part number, word, time and delay; the handles behind them stay the
    // target's. Entries are paired by position, and the walk ends at whichever table ends first.
    std::memcpy(ArenaPtr(tp.offset + at), ArenaPtr(sp.offset + at), 8);
  }
  return true;
}

bool CopyCueRange(u16 first, u16 last, u16 target) {
  return CopyStoredRange(first, last, target, CueExists, CopyCue);
}

void MoveCues(u16 first, u16 last, u16 target) {
  const RangePlan plan = PlanMoveRange(first, last, target, kRecordNumberTop);
  if (!plan.run) return;
  ForEachPlannedNumber(plan, [](u16 from, u16 to) {
    constexpr u32 kBody = kCueRecordSize - 2;
    if (!CueExists(from)) return true;
    if (CueExists(to)) {
      // The swap starts behind the key, so the table stays in number order. Users of either number
      // now find the other look, hence the refresh of both.
      SwapRecordBytes(FindCue(from), FindCue(to), 2, kBody);
      for (u16 n : {from, to}) {
        RefreshMastersForCue(n, false);
        RefreshCrossfadersForCue(n, false);
      }
      return true;
    }
    if (InsertRecord(kCueTableOffset, to) == 0) return false;
    if (Load16(FindCue(from) + kCueCommandField) & kCueTimeCodeMark) ClearTimeCodeCue(from);
    ForgetCues(from, from);
    // The list handles move along with the body. Clearing the old body leaves each block with a
    // single owner before the emptied record is deleted.
    std::memcpy(ArenaPtr(FindCue(to) + 2), ArenaPtr(FindCue(from) + 2), kBody);
    std::memset(ArenaPtr(FindCue(from) + 2), 0, kBody);
    DeleteRecordRange(kCueTableOffset, from, from);
    return true;
  });
  MarkShowModified();
  PostCueUpdate();
}

u32 FindCuePart(u16 number, u16 part) {
  u32 found = 0;
  ForEachCuePart(CuePartTableOf(FindCue(number)), [&](u32 p) {
    if (found == 0 && Load16(p) == part) found = p;
  });
  return found;
}

u32 CountCueParts(BlockHandle table) {
  u32 count = 0;
  ForEachCuePart(ListOfHandle(table), [&](u32 p) { count += Load16(p) != 0; });
  return count;
}

// Relies on the table being in ascending number order. With cue 10 holding parts 1 and 2 and cue
// 20 without parts, the result is 3 for 10 and 4 for 20.
u32 CountCueRowsUpTo(u16 number) {
  u32 rows = 0;
  for (u32 i = 0; i < TableCount(kCueTableOffset); ++i) {
    const u32 cue = RecordAt(kCueTableOffset, i);
    if (RecordKey(cue) > number) break;
    rows += RowsOf(cue);
  }
  return rows;
}

// Gives the row where a cue starts, counted from 0. With the same two cues, 10 gives 0, 20 gives
// 3, and so does 15, as the next higher cue is taken.
u32 CueRowIndex(u16 number) {
  const u32 count = TableCount(kCueTableOffset);
  u32 rows = 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 cue = RecordAt(kCueTableOffset, i);
    if (RecordKey(cue) >= number) return rows;
    if (i + 1 == count) return rows;  // beyond the list: the last cue's row
    rows += RowsOf(cue);
  }
  return 0;
}

// The reverse of CueRowIndex: in that example rows 0 to 3 are cue 10, its part 1, its part 2 and
// cue 20. A row past the end returns a default CueRow, whose cue is kEndMarkKey.
CueRow CueRowAt(u32 row) {
  for (u32 i = 0; i < TableCount(kCueTableOffset); ++i) {
    const u32 cue = RecordAt(kCueTableOffset, i);
    if (row == 0) return {RecordKey(cue), kNoPart};
    --row;
    CueRow found;
    ForEachCuePart(CuePartTableOf(cue), [&](u32 part) {
      // The visitor can't stop the walk, so once a part is found the remaining ones are passed
      // over here.
      if (found.cue != kEndMarkKey || Load16(part) == 0) return;
      if (row == 0) {
        found = {RecordKey(cue), Load16(part)};
      } else {
        --row;
      }
    });
    if (found.cue != kEndMarkKey) return found;
  }
  return {};
}

// Carries a change from an old look to a new one over to a third: `a` is the old value, `b` the
// new one and `r` the target's, and the mode bits decide which target cells follow.
void MergeImageCells(u32 oldCells, u32 newCells, u32 targetCells, u8 mode) {
  const u32 n = ChannelCount();
  const u32 count = n + CueAttributeCells();
  for (u32 i = 0; i < count && i < kLevelImageCells; ++i) {
    const u32 ra = CellAt(oldCells, i);
    const u32 rb = CellAt(newCells, i);
    const u32 rr = CellAt(targetCells, i);
    const u16 a = Load16(ra);
    const u16 b = Load16(rb);
    const u16 bFlags = Load16(rb + 2);
    const u16 r = Load16(rr);
    const u16 rFlags = Load16(rr + 2);
    // Equal values are skipped unless the Editor changed the cell, so an edit that sets the same
    // value again still counts.
    if (a == b && !EditorCellChanged(i)) continue;
    auto take = [&] {
      Store16(rr, b);
      Store16(rr + 2, bFlags);
    };
    const bool anyRef = ((Load16(ra + 2) | bFlags | rFlags) & kCellPaletteRef) != 0;
    // Channels and the first attribute of each fixture count as levels. Other attributes, and
    // cells where any of the three looks refers to a palette, are only taken whole, never shifted.
    const bool levelRule = i < n || (i - n) % kFixtureAttributes == 0;
    if (!levelRule || anyRef) {
      if (rFlags == 0) {
        if ((mode & kMergeAddMissing) && ((mode & kMergeReplace) || a == 0)) take();
      } else if ((mode & kMergeReplace) || r == a) {
        take();
      }
      continue;
    }
    if (rFlags == 0) {
      if (!(mode & kMergeAddMissing)) continue;
      if ((mode & kMergeReplace) || ((mode & kMergeRelative) && a < b) ||
          ((mode & kMergeTrack) && a == 0)) {
        take();
      }
      continue;
    }
    const bool atFull = (mode & kMergeAtFull) != 0;
    if (mode & kMergeReplace) {
      // Without kMergeAtFull a target at 255 is not lowered: a change from 200 to 100 leaves it,
      // one from 100 to 200 is taken.
      if (!(a >= b && !atFull && r == 255)) take();
    } else if (mode & kMergeRelative) {
      if (b > a) {
        // The difference is added and held at 255: going from 100 to 130 turns 240 into 255, not
        // 270.
        const u32 v = static_cast<u32>(r) + (b - a);
        Store16(rr, static_cast<u16>(v > 255 ? 255 : v));
        Store16(rr + 2, bFlags);
      } else if (!atFull && r == 255) {
      } else if (a - b < r) {
        Store16(rr, static_cast<u16>(r - (a - b)));
        Store16(rr + 2, bFlags);
      } else {
        // A fall that uses up the whole level removes the cell, flags included: going from 130 to
        // 100 turns 50 into 20 but takes a target of 30 out of the look.
        Store16(rr, 0);
        Store16(rr + 2, 0);
      }
    } else if (mode & kMergeTrack) {
      if (r == a) take();
    }
  }
}

// Gives the first look the image as it stands, then merges only the difference into the others up
// to `last`. The old look must be expanded before that first update, which overwrites it.
bool MergeIntoLooks(const LookFamily& family, u16 first, u16 last, u32 image, u8 mode) {
  const u32 look = family.find(first);
  if (look == 0) return false;
  ScratchLevelImage old;
  if (!old) return false;
  ScratchShapeBuffer oldShapes;
  if (!oldShapes) return false;
  // Copies of the shapes: the first look's lists are freed by its update while the old
  // look is still in use, and so is every later look's by its own.
  family.expand(look, kShapeBufferBytes, old.offset(), oldShapes.offset());
  constexpr u32 kCellBytes = kLevelImageCells * kLevelCellSize;
  if (std::memcmp(ArenaPtr(old.cells()), ArenaPtr(image + kImageCellsField), kCellBytes) == 0 &&
      !GetEditorChanges()) {
    return true;
  }
  if (!family.update(first, image, kKeepCueTiming)) return false;
  if (last <= first) return true;
  ScratchLevelImage target;
  if (!target) return false;
  ScratchShapeBuffer targetShapes;
  if (!targetShapes) return false;
  // The counter is wider than u16, so a `last` of 65535 ends the loop instead of wrapping round to
  // 0.
  for (u32 n = first + 1u; n <= last; ++n) {
    const u32 record = family.find(static_cast<u16>(n));
    if (record == 0) continue;
    family.expand(record, kShapeBufferBytes, target.offset(), targetShapes.offset());
    MergeImageCells(old.cells(), image + kImageCellsField, target.cells(), mode);
    // A failure stops here without undoing the looks already updated.
    if (!family.update(static_cast<u16>(n), target.offset(), kKeepCueTiming)) return false;
  }
  return true;
}

bool MergeIntoCue(u16 first, u16 last, u32 image, u8 mode) {
  static constexpr LookFamily kCues = {
      FindCue, [](u32 cue, u32 room, u32 to, u32 buffer) { ExpandCue(cue, room, to, buffer); },
      UpdateCue};
  return MergeIntoLooks(kCues, first, last, image, mode);
}

// Returns a block that the caller must free once the image is stored. A result of 0 means that the
// edits have no shapes, that they fill the layer limit alone and the image now names them
// directly, or that memory ran out.
BlockHandle MergeShapeLists(u32 image, u32 row, u32 editsShapeRef) {
  // The edits name a stored list, or (a record image) the Editor's own table.
  const LevelListRef edits = ShapeListOfRef(editsShapeRef);
  u32 listLayers = 0;
  const u32 listBytes = WalkShapes(edits, [&](u32, u32, u32 l) {
    listLayers += l;
    return true;
  });
  if (listBytes == 0) return 0;
  if (listLayers >= kMaxShapeLayers) {
    Store32(image + kImageShapeListField, editsShapeRef);
    return 0;
  }
  // The image's own list, stored or in a buffer; a damaged one counts as none.
  const LevelListRef whole = ImageShapeList(image);
  const u32 ownWalked = WalkShapes(whole, [](u32, u32, u32) { return true; });
  const LevelListRef ownList = ownWalked != 0 ? whole : LevelListRef{};
  // The image's shapes that stay: drop first shapes while both together reach 30 layers.
  u32 ownLayers = 0;
  WalkShapes(ownList, [&](u32, u32, u32 l) {
    ownLayers += l;
    return true;
  });
  u32 skipBytes = 2;
  u32 keptShapes = ownWalked == 0 ? 0 : Load16(ownList.offset);
  WalkShapes(ownList, [&](u32 shape, u32 layersAt, u32 layers) {
    // Shapes go from the front until the sum is below the limit; exactly 30 still drops one. With
    // own shapes of 10 and 10 layers and edits of 15, 35 drops the first and 25 ends the walk.
    if (ownLayers + listLayers < kMaxShapeLayers) return false;
    DeleteShapeStates(0, layers);
    StartBeeps(5);
    ownLayers -= layers;
    --keptShapes;
    skipBytes = layersAt - ownList.offset + 2 + layers * kShapeLayerSize;
    (void)shape;
    return true;
  });
  const u32 ownBytes = keptShapes == 0 ? 2 : ownWalked;
  const u32 keptBytes = keptShapes == 0 ? 0 : ownBytes - skipBytes;
  // The merged list has one count word, so the 2 bytes of the edits' own are taken off.
  const BlockHandle merged = HeapAlloc(kHeap, 2 + keptBytes + (listBytes - 2));
  if (merged == 0) return 0;
  const u32 to = BlockAddress(merged);
  // A stored list may have moved with the allocation; a table never does.
  const u32 from = ShapeRefIsBuffer(editsShapeRef) ? edits.offset : BlockAddress(editsShapeRef);
  Store16(to, static_cast<u16>(keptShapes + Load16(from)));
  if (keptBytes != 0) {
    std::memcpy(ArenaPtr(to + 2), ArenaPtr(ownList.offset + skipBytes), keptBytes);
  }
  std::memcpy(ArenaPtr(to + 2 + keptBytes), ArenaPtr(from + 2), listBytes - 2);
  InsertShapeStates(row);
  RemoveDuplicateShapeLayers(merged);
  Store32(image + kImageShapeListField, merged);
  return merged;
}

bool ModifyCue(u16 number, u32 row, u32 edits) {
  const u32 cue = FindCue(number);
  if (cue == 0) return false;
  ScratchLevelImage work;
  if (!work) return false;
  ScratchShapeBuffer workShapes;
  if (!workShapes) return false;
  ExpandCue(cue, kShapeBufferBytes, work.offset(), workShapes.offset());
  const u32 count = ChannelCount() + CueAttributeCells();
  for (u32 i = 0; i < count && i < kLevelImageCells; ++i) {
    const u32 edit = CellAt(edits + kImageCellsField, i);
    u16 flags = Load16(edit + kCellFlagsField);
    // Flags of 0 mean that the edit leaves this cell alone, so the stored one stays.
    if (flags == 0) continue;
    const u32 stored = CellAt(work.cells(), i);
    const u16 part = flags & kCellPartMask;
    // An edit without a part keeps the stored cell's part: 0x0001 over 0x0301 stores 0x0301. All
    // part bits set is the way to ask for part 0, as a plain 0 already means keep.
    if (part == 0) {
      flags = static_cast<u16>(flags | (Load16(stored + kCellFlagsField) & kCellPartMask));
    } else if (part == kCellPartMask) {
      flags = static_cast<u16>(flags & ~kCellPartMask);
    }
    Store16(stored + kCellValueField, Load16(edit + kCellValueField));
    Store16(stored + kCellFlagsField, flags);
  }
  BeginShapeStateEdit(row);
  const BlockHandle merged =
      MergeShapeLists(work.offset(), row, Load32(edits + kImageShapeListField));
  const bool ok = UpdateCue(number, work.offset(), kKeepCueTiming);
  EndShapeStateEdit(row);
  // UpdateCue packs its own copy of the shapes, so the merged block is given up whether the update
  // worked or not.
  HeapFree(kHeap, merged);
  return ok;
}

}  // namespace zn
