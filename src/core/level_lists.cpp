/*
 * Converts between level images, which are arrays of cells with a value and flags, and the compact
 * lists kept in heap blocks, and mixes or scales cells by such lists. Ranged lists name channels
 * and can fold a run of equal levels into one entry, while plain lists hold one entry per cell
 * index. Two small walk classes read these formats with bounds checks, and most readers here are
 * loops over them. An intensity list is two lists in one block: attribute pairs up to an end mark,
 * then a ranged channel part, so the second can only be found by walking the first. Images and
 * shape buffers come from fixed pools whose busy flags are kept here, and a caller must release
 * what it acquires.
 */
#include "core/level_lists.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/level_list_walks.h"
#include "core/level_math.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/ui_calls.h"

namespace zn {

namespace {

// Flag i belongs to the image at kLevelImagePoolOffset + i * kLevelImageBytes. The flags live
// outside the arena, so clearing an image does not free it.
bool g_LevelImageBusy[kLevelImagePoolCount] = {};
bool g_ShapeBufferBusy[kShapeBufferPoolCount] = {};

// The pool index of a buffer's first byte, kShapeBufferPoolCount when it is none.
u32 ShapeBufferIndex(u32 buffer) {
  // The subtraction below is unsigned, so a lower offset would wrap to a huge one without this
  // test.
  if (buffer < kShapeBufferPoolOffset) return kShapeBufferPoolCount;
  const u32 at = buffer - kShapeBufferPoolOffset;
  // An offset inside a slot is refused, so a buffer is known by its first byte only.
  if (at % kShapeBufferSlot != 0) return kShapeBufferPoolCount;
  const u32 i = at / kShapeBufferSlot;
  return i < kShapeBufferPoolCount ? i : kShapeBufferPoolCount;
}

u16 CellValue(u32 cells, u32 i) { return Load16(CellAt(cells, i) + kCellValueField); }
u16 CellFlags(u32 cells, u32 i) { return Load16(CellAt(cells, i) + kCellFlagsField); }
void WriteCell(u32 cells, u32 i, u16 value, u16 flags) {
  Store16(CellAt(cells, i) + kCellValueField, value);
  Store16(CellAt(cells, i) + kCellFlagsField, flags);
}

// The part bits are compared as a whole: a cell passes only when its part equals the filter, not
// when it merely shares a bit with it.
bool Selected(u16 flags, u16 partFilter) {
  return partFilter == kAllParts || (flags & kCellPartMask) == partFilter;
}
// Flags of 0 mean that nobody holds the cell, whatever its value says.
bool Taken(u32 cells, u32 i, u16 partFilter) {
  const u16 flags = CellFlags(cells, i);
  return flags != 0 && Selected(flags, partFilter);
}

// The cells a caller may name: never more than an image holds.
u32 ClampCount(u32 count) { return std::min(count, kLevelImageCells); }

// One entry of a ranged list. A walk ends at the end mark, at a truncated entry or at the
// end of the list's block, whichever comes first.
struct RangedEntry {
  u16 first = 0;
  u16 last = 0;
  u16 value = 0;
  // Never set together with run: a run entry carries no palette mark.
  bool palette = false;
  bool run = false;
};

class RangedWalk {
 public:
  // end_ is one past the last byte. An empty ref has offset 0, which Next takes as no list.
  RangedWalk(LevelListRef list) : pos_(list.offset), end_(list.offset + list.bytes) {}
  // Reads the next entry; false at the end of the list.
  bool Next(RangedEntry& e) {
    if (pos_ == 0 || pos_ + 2 > end_) return false;
    const u16 word = Load16(pos_);
    // Must come before the run test, because the end mark has the run bit set as well and would be
    // read as a run.
    if (word == kListEnd) return false;
    if (word & kListRunBit) {
      // A run takes three words: first channel, last channel, level. The last channel is included.
      if (pos_ + 6 > end_) return false;
      e = {static_cast<u16>(word & kRangedIndexMask), Load16(pos_ + 2), Load16(pos_ + 4), false,
           true};
      pos_ += 6;
      return true;
    }
    if (pos_ + 4 > end_) return false;
    const u16 channel = word & kRangedIndexMask;
    e = {channel, channel, Load16(pos_ + 2), (word & kListPaletteBit) != 0, false};
    pos_ += 4;
    return true;
  }
  // Where the walk stands: the word after the last entry read.
  u32 Position() const { return pos_; }
  // Skips the end mark that ended the walk, when there is one.
  bool SkipEnd() {
    // Succeeds only when Next stopped at an end mark. After a truncated entry or at the end of the
    // block it returns false and leaves the position alone.
    if (pos_ == 0 || pos_ + 2 > end_ || Load16(pos_) != kListEnd) return false;
    pos_ += 2;
    return true;
  }

 private:
  u32 pos_;
  u32 end_;
};

struct PlainEntry {
  u16 index = 0;
  u16 value = 0;
  bool palette = false;
};

// Plain lists end at the word 0xFFFF only: 0x7FFF is fixture 512's attribute 63.
class PlainWalk {
 public:
  PlainWalk(LevelListRef list) : pos_(list.offset), end_(list.offset + list.bytes) {}
  // Starts in the middle of a block, for a list that follows another one. A position of 0 again
  // means no list.
  PlainWalk(u32 pos, u32 end) : pos_(pos), end_(end) {}
  bool Next(PlainEntry& e) {
    if (pos_ == 0 || pos_ + 2 > end_) return false;
    const u16 word = Load16(pos_);
    // The whole word is compared, before the index is masked out, so index 0x7FFF without the
    // palette bit is still read as an entry.
    if (word == kListEnd || pos_ + 4 > end_) return false;
    e = {static_cast<u16>(word & kPlainIndexMask), Load16(pos_ + 2),
         (word & kListPaletteBit) != 0};
    pos_ += 4;
    return true;
  }
  u32 Position() const { return pos_; }
  bool SkipEnd() {
    if (pos_ == 0 || pos_ + 2 > end_ || Load16(pos_) != kListEnd) return false;
    pos_ += 2;
    return true;
  }

 private:
  u32 pos_;
  u32 end_;
};

// Ranged packing as one pass, writing when `out` is not 0; returns the bytes.
u32 PackRanged(u32 out, u32 cells, u32 count, u16 partFilter) {
  // Sizing and writing share this pass, so the size asked for beforehand fits what is written,
  // provided the cells do not change in between.
  count = ClampCount(count);
  u32 bytes = 0;
  auto put = [&](u16 word) {
    if (out != 0) Store16(out + bytes, word);
    bytes += 2;
  };
  for (u32 i = 0; i < count; ++i) {
    if (!Taken(cells, i, partFilter)) continue;
    const u16 value = CellValue(cells, i);
    // A taken channel at 0 is not stored, so after packing and expanding it is no longer told
    // apart from a free one.
    if (value == 0) continue;
    const u16 flags = CellFlags(cells, i);
    if (flags & kCellPaletteRef) {
      put(static_cast<u16>(i | kListPaletteBit));
      put(value);
      continue;
    }
    // A palette reference never joins a run, so it splits runs of equal levels.
    u32 last = i;
    // Extends the run over neighbours that are taken, pass the part filter, are no palette
    // reference and have the same value. Channels 3, 4 and 5 at 200 become the words 3 with the
    // run bit, 5, 200: 6 bytes instead of 12. Two equal channels already gain, with 6 bytes
    // against 8.
    while (last + 1 < count && Taken(cells, last + 1, partFilter) &&
           (CellFlags(cells, last + 1) & kCellPaletteRef) == 0 &&
           CellValue(cells, last + 1) == value) {
      ++last;
    }
    if (last == i) {
      put(static_cast<u16>(i));
      put(value);
    } else {
      put(static_cast<u16>(i | kListRunBit));
      put(static_cast<u16>(last));
      put(value);
    }
    // The loop's own step then moves on to the first cell behind the run.
    i = last;
  }
  put(kListEnd);
  return bytes;
}

// A palette reference at index 0x7FFF would be the end mark 0xFFFF and cut the list, so it
// cannot be stored and is left out.
bool PlainCellStored(u32 cells, u32 i, u16 partFilter) {
  if (!Taken(cells, i, partFilter)) return false;
  const u16 value = CellValue(cells, i);
  // Unlike in ranged lists a 0 is kept here, except for the first attribute of a fixture, where it
  // is left out.
  if (value == 0 && i % kFixtureAttributes == 0) return false;
  if ((CellFlags(cells, i) & kCellPaletteRef) && (i | kListPaletteBit) == kListEnd) return false;
  return true;
}

// Swaps the fixture number in the index for that fixture's slot and keeps the attribute in the low
// six bits. Index 130 is fixture 2, attribute 2; if FixtureSlotOf(2) is 5, the result is 5 * 64 +
// 2 = 322. The mask works as a limit only while kFixtureCount is a power of two.
u32 TypeIndex(u32 index) {
  const u32 fixture = (index >> 6) & (kFixtureCount - 1);
  return static_cast<u32>(FixtureSlotOf(fixture)) << 6 | (index & 63);
}

// The entry of a plain list for an index, when there is one.
bool FindPlainEntry(LevelListRef plain, u32 index, bool byType, PlainEntry& found) {
  // Only the index asked for is translated, so with byType the list must already be keyed by slot.
  // The search does not rely on the entries' order, and the first match wins.
  if (byType) index = TypeIndex(index);
  PlainWalk walk(plain);
  PlainEntry e;
  while (walk.Next(e)) {
    if (e.index == index) {
      found = e;
      return true;
    }
  }
  return false;
}

// The entry of a ranged list that holds a channel, when there is one.
bool FindRangedEntry(LevelListRef ranged, u32 channel, RangedEntry& found) {
  RangedWalk walk(ranged);
  RangedEntry e;
  while (walk.Next(e)) {
    // Single entries have first equal to last, so one test serves both kinds.
    if (channel >= e.first && channel <= e.last) {
      found = e;
      return true;
    }
  }
  return false;
}

// Visits the cells of the channel part of an intensity list that lie below the channel
// count, starting where the walk of the first part ended.
template <typename Visit>
void ForChannelCells(u32 pos, u32 end, Visit visit) {
  const u32 channels = ChannelCount();
  // A start of 0, or one at or behind the end, gives a walk that yields nothing, so callers need
  // not test for a missing second part.
  RangedWalk walk(LevelListRef{pos, end > pos ? end - pos : 0});
  RangedEntry e;
  while (walk.Next(e)) {
    for (u32 c = e.first; c <= e.last && c < channels; ++c) visit(c, e.value);
  }
}

// Walks one sublist of a fade list; returns where the next begins (0 at the list's end).
template <typename Visit>
u32 ForFadeEntries(u32 pos, u32 end, Visit visit) {
  // Entries have a fixed size and the end mark fills a whole one, so the next sublist begins a
  // full entry further on. Cells outside the image are stepped over without a visit.
  while (pos != 0 && pos + kFadeEntrySize <= end) {
    const u16 cell = Load16(pos + kFadeCellField);
    if (cell == kListEnd) return pos + kFadeEntrySize;
    if (cell < kLevelImageCells) visit(pos, cell);
    pos += kFadeEntrySize;
  }
  return 0;
}

// Calls visit with the entry's offset, its cell and true for the first sublist or false for the
// second. If the first has no end mark, the second counts as empty.
template <typename Visit>
void ForFadeLists(LevelListRef fades, Visit visit) {
  const u32 end = fades.offset + fades.bytes;
  const u32 second = ForFadeEntries(fades.offset, end,
                                    [&](u32 entry, u16 cell) { visit(entry, cell, true); });
  ForFadeEntries(second, end, [&](u32 entry, u16 cell) { visit(entry, cell, false); });
}

}  // namespace

// A handle of 0 or of a block that is no longer live gives an empty ref, which the walks read as a
// list without entries. The ref holds an address, not the handle, so it is good only while the
// block stays where it is.
LevelListRef ListOfHandle(BlockHandle handle) {
  if (handle == 0 || !IsLiveBlock(kHeapControlOffset, handle)) return {};
  return {BlockAddress(handle), BlockSize(handle)};
}

// ---------------------------------------------------------------------------------------

u32 AcquireLevelImage(bool cleared) {
  // Takes the first free image. A result of 0 means none was left and the message has been shown,
  // so callers must test for it before using the offset.
  for (u32 i = 0; i < kLevelImagePoolCount; ++i) {
    if (g_LevelImageBusy[i]) continue;
    g_LevelImageBusy[i] = true;
    const u32 image = kLevelImagePoolOffset + i * kLevelImageBytes;
    // Without clearing, the image still holds the cells of its previous user.
    if (cleared) ClearLevelImage(image);
    return image;
  }
  ShowMessage(kMsgNoFreeLevelImage);
  return 0;
}

void ReleaseLevelImage(u32 image) {
  if (image < kLevelImagePoolOffset) return;
  // The division rounds down, so an offset anywhere inside an image frees that image. Offsets
  // outside the pool are ignored.
  const u32 i = (image - kLevelImagePoolOffset) / kLevelImageBytes;
  if (i < kLevelImagePoolCount) g_LevelImageBusy[i] = false;
}

u32 LevelImagesInUse() {
  return static_cast<u32>(std::count(std::begin(g_LevelImageBusy), std::end(g_LevelImageBusy), true));
}

void ResetLevelImagePool() { std::fill(std::begin(g_LevelImageBusy), std::end(g_LevelImageBusy), false); }

u32 AcquireShapeBuffer() {
  for (u32 i = 0; i < kShapeBufferPoolCount; ++i) {
    if (g_ShapeBufferBusy[i]) continue;
    g_ShapeBufferBusy[i] = true;
    const u32 buffer = kShapeBufferPoolOffset + i * kShapeBufferSlot;
    // Only the first word is reset; the rest of the buffer keeps its old content.
    Store16(buffer, 0);
    return buffer;
  }
  ShowMessage(kMsgOtherVersion);
  return 0;
}

void ReleaseShapeBuffer(u32 buffer) {
  // Needs the buffer's first byte, unlike ReleaseLevelImage; other offsets are ignored.
  const u32 i = ShapeBufferIndex(buffer);
  if (i < kShapeBufferPoolCount) g_ShapeBufferBusy[i] = false;
}

u32 ShapeBuffersInUse() {
  return static_cast<u32>(
      std::count(std::begin(g_ShapeBufferBusy), std::end(g_ShapeBufferBusy), true));
}

void ResetShapeBufferPool() {
  std::fill(std::begin(g_ShapeBufferBusy), std::end(g_ShapeBufferBusy), false);
}

bool IsShapeBuffer(u32 buffer) { return ShapeBufferIndex(buffer) < kShapeBufferPoolCount; }

// Shape tables outside the buffer pool, each with its own size. A slot with 0 bytes is unused.
LevelListRef g_ImageShapeTables[kImageShapeTableSlots] = {};

// Registering an index again replaces its entry, and 0 bytes takes it out of use.
void RegisterImageShapeTable(u32 index, u32 offset, u32 bytes) {
  if (index < kImageShapeTableSlots) g_ImageShapeTables[index] = {offset, bytes};
}

LevelListRef ImageShapeList(u32 image) { return ShapeListOfRef(Load32(image + kImageShapeListField)); }

LevelListRef ShapeListOfRef(u32 ref) {
  // A ref is either a block handle or a buffer offset marked with kShapeRefBufferTag. The tag has
  // to be removed before the offset is compared.
  if (!ShapeRefIsBuffer(ref)) return ListOfHandle(ref);
  const u32 buffer = ref & ~kShapeRefBufferTag;
  // Registered tables are tried first because they bring their own length, while a pool buffer is
  // always given its full kShapeBufferBytes.
  for (const LevelListRef& table : g_ImageShapeTables) {
    if (table.bytes != 0 && table.offset == buffer) return table;
  }
  if (ShapeBufferIndex(buffer) >= kShapeBufferPoolCount) return {};
  return {buffer, kShapeBufferBytes};
}

void ClearLevelImage(u32 image) {
  // The range is checked first because memset writes through a bare pointer. Zero flags make the
  // cells free.
  CheckArenaRange(image, kLevelImageBytes);
  std::memset(ArenaPtr(image), 0, kLevelImageBytes);
}

// ---------------------------------------------------------------------------------------

u32 RangedListSize(u32 cells, u32 count, u16 partFilter) {
  // An output offset of 0 only counts. The result includes the end mark, so an image with nothing
  // to store needs 2 bytes.
  return PackRanged(0, cells, count, partFilter);
}

u32 PackRangedLevels(u32 out, u32 cells, u32 count, u16 partFilter) {
  return PackRanged(out, cells, count, partFilter);
}

u32 PlainListSize(u32 cells, u32 count, u16 partFilter) {
  count = ClampCount(count);
  // Begins with the end mark's two bytes; three stored cells then make 2 + 3 * 4 = 14. The test
  // for each cell is the one PackPlainLevels uses, which keeps size and output equal.
  u32 bytes = 2;
  for (u32 i = 0; i < count; ++i) {
    if (PlainCellStored(cells, i, partFilter)) bytes += 4;
  }
  return bytes;
}

u32 PackPlainLevels(u32 out, u32 cells, u32 count, u16 partFilter) {
  count = ClampCount(count);
  u32 bytes = 0;
  for (u32 i = 0; i < count; ++i) {
    if (!PlainCellStored(cells, i, partFilter)) continue;
    // The flag is put into the index word as it stands, so kCellPaletteRef and kListPaletteBit
    // must remain the same bit.
    const u16 ref = CellFlags(cells, i) & kCellPaletteRef;
    Store16(out + bytes, static_cast<u16>(i | ref));
    Store16(out + bytes + 2, CellValue(cells, i));
    bytes += 4;
  }
  Store16(out + bytes, kListEnd);
  return bytes + 2;
}

// ---------------------------------------------------------------------------------------

void ExpandRangedLevels(u32 cells, u16 cellFlags, LevelListRef list, u32 count) {
  // Writes only the cells the list names and leaves the others, so several lists can be laid over
  // each other, the later one winning.
  count = ClampCount(count);
  RangedWalk walk(list);
  RangedEntry e;
  while (walk.Next(e)) {
    // Stops at the first entry beyond the count, which relies on the ascending order the packer
    // writes. It also covers a count of 0, so count - 1 below cannot wrap.
    if (e.first >= count) return;
    // Ranged lists hold intensities, so a palette reference here is marked as a dim one without
    // looking at its value.
    const u16 flags = e.palette ? static_cast<u16>(cellFlags | kCellPaletteRef | kCellDimPalette)
                                : cellFlags;
    const u32 last = std::min<u32>(e.last, count - 1);
    for (u32 c = e.first; c <= last; ++c) WriteCell(cells, c, e.value, flags);
  }
}

// Goes through the same cells as the two expanders, with the same stop at the count, but hands
// them to a callback instead of writing. A run is reported channel by channel.
void VisitListCells(LevelListRef list, bool ranged, u32 count, ListCellVisitor visit,
                    void* context) {
  count = ClampCount(count);
  if (ranged) {
    RangedWalk walk(list);
    RangedEntry e;
    while (walk.Next(e)) {
      if (e.first >= count) return;
      const u32 last = std::min<u32>(e.last, count - 1);
      for (u32 c = e.first; c <= last; ++c) visit(context, c, e.value, e.palette);
    }
    return;
  }
  PlainWalk walk(list);
  PlainEntry e;
  while (walk.Next(e)) {
    if (e.index >= count) return;
    visit(context, e.index, e.value, e.palette);
  }
}

void ExpandPlainLevels(u32 cells, u16 cellFlags, LevelListRef list, u32 count) {
  count = ClampCount(count);
  PlainWalk walk(list);
  PlainEntry e;
  while (walk.Next(e)) {
    if (e.index >= count) return;
    u16 flags = cellFlags;
    if (e.palette) {
      flags |= kCellPaletteRef;
      // A plain list mixes attributes, so the palette family in the value decides whether this is
      // a dim reference.
      if ((e.value & kPaletteFamilyMask) == kPaletteDimFamily) flags |= kCellDimPalette;
    }
    WriteCell(cells, e.index, e.value, flags);
  }
}

void ExpandRangedHandle(u32 cells, u16 cellFlags, BlockHandle list, u32 count) {
  if (list != 0) ExpandRangedLevels(cells, cellFlags, ListOfHandle(list), count);
}

void ExpandPlainHandle(u32 cells, u16 cellFlags, BlockHandle list, u32 count) {
  if (list != 0) ExpandPlainLevels(cells, cellFlags, ListOfHandle(list), count);
}

// ---------------------------------------------------------------------------------------

LevelPair FindLevelInList(LevelListRef ranged, u32 channel) {
  RangedEntry e;
  if (!FindRangedEntry(ranged, channel, e)) return {};
  // The flags are those of a taken cell: 1 for a plain level, 0xC001 for a dim palette reference.
  // A channel that is not listed gives the empty pair.
  return {e.value, static_cast<u16>(e.palette ? 0xC001 : 1)};
}

// Collects one fixture's attributes by index: entry 130 belongs to fixture 130 >> 6 = 2 and fills
// place 130 & 63 = 2. The walk runs to the list's end, so the entries' order does not matter.
FixtureLevels GatherFixtureLevels(LevelListRef plain, u32 fixture) {
  FixtureLevels out{};
  PlainWalk walk(plain);
  PlainEntry e;
  while (walk.Next(e)) {
    if ((e.index >> 6) != fixture) continue;
    u16 flags = 1;
    if (e.palette) {
      flags = (e.value & kPaletteFamilyMask) == kPaletteDimFamily ? 0xC001 : 0x8001;
    }
    out[e.index & 63] = {e.value, flags};
    // Place 64 is no attribute: its flags become nonzero as soon as the fixture has an entry, and
    // hold those of the last one found.
    out[64].flags = flags;
  }
  return out;
}

bool ListHasAttribute(LevelListRef plain, u32 index, bool byType) {
  PlainEntry e;
  return FindPlainEntry(plain, index, byType, e);
}

bool ListHasPaletteRef(LevelListRef plain, u32 index, bool byType) {
  PlainEntry e;
  return FindPlainEntry(plain, index, byType, e) && e.palette;
}

// Gives 0 for a stored 0 and for a missing entry alike; ListHasAttribute tells them apart. For a
// palette reference the result is the reference, not a level.
u16 ListLevelAt(LevelListRef plain, u32 index, bool byType) {
  PlainEntry e;
  return FindPlainEntry(plain, index, byType, e) ? e.value : 0;
}

void ForEachListedChannel(LevelListRef ranged, u32 limit, void (*visit)(u32 channel)) {
  RangedWalk walk(ranged);
  RangedEntry e;
  while (walk.Next(e)) {
    // The limit is tested in the loop as well, so a run reaching past it is cut there.
    for (u32 c = e.first; c <= e.last && c < limit; ++c) visit(c);
  }
}

// A channel listed by palette reference counts as absent, here and in RangedListLevelAt.
bool RangedListHasChannel(LevelListRef ranged, u32 channel) {
  RangedEntry e;
  return FindRangedEntry(ranged, channel, e) && !e.palette;
}

u16 RangedListLevelAt(LevelListRef ranged, u32 channel) {
  RangedEntry e;
  return FindRangedEntry(ranged, channel, e) && !e.palette ? e.value : 0;
}

// ---------------------------------------------------------------------------------------

void MixLevelListHtp(u16 owner, u32 mixCells, u8 scale, LevelListRef intensity) {
  // A taken cell is written as one word: the level and the owner.
  RunDeferredFadeWalksBefore(intensity, ChannelCount());
  // The level sits in the low half and the owner in the high half: owner 3 at level 200 is
  // 0x000300C8. One store changes both, so they stay in step.
  const u32 ownerWord = static_cast<u32>(owner) << 16;
  const u32 second = ForIntensityPairs(intensity, [&](u32 cell, u16 value) {
    // Attribute values use the full 16 bits, so the product needs 32: 40000 at scale 128 gives
    // 5120000 / 255 = 20078.
    const u16 v = static_cast<u16>(static_cast<u32>(value) * scale / 255);
    const u32 at = mixCells + cell * kMixCellSize;
    // An equal value takes the cell too, so at a tie the list mixed last becomes the owner.
    if (v >= Load16(at)) Store32(at, v | ownerWord);
  });
  // The first part was empty or had no end mark, so there is no channel part to read.
  if (second == 0) return;
  // The channel part, read entry by entry as the ranged walk reads it, each entry's level
  // scaled once: the masters' pass runs this for every channel of every master.
  const u32 end = intensity.offset + intensity.bytes;
  const u32 channels = ChannelCount();
  // Checked once for the whole channel area, because the writes below go through a bare pointer.
  // They must therefore keep to channels below the count.
  CheckArenaRange(mixCells, channels * kMixCellSize);
  u8* const mix = ArenaPtr(mixCells);
  // A channel's level has its high byte 0.
  const auto take = [&](u32 c, u8 v) {
    u8* cell = mix + c * kMixCellSize;
    // The same tie rule as above: only a strictly higher level holds its cell.
    if (cell[0] > v) return;
    StoreLE32(cell, v | ownerWord);
  };
  // Fewer than four bytes left hold no whole entry: the walk ends there as at the end mark.
  CheckArenaRange(second, end - second);
  const u8* p = ArenaPtr(second);
  const u8* const stop = ArenaPtr(end);
  while (stop - p >= 4) {
    const u16 word = LoadLE16(p);
    // The end mark has the run bit: single entries, the most, are told by one test.
    if ((word & kListRunBit) == 0) {
      const u32 c = word & kRangedIndexMask;
#if defined(__SSE2__)
      // A full master names every channel, each alone: four single entries on four
      // channels in a row (their bytes little-endian words, as x86 holds them) take in one
      // step, with the same result as one by one.
      if (stop - p >= 16 && c + 3 < channels) {
        const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Clears the level half and the palette bit, leaving the bare index, just as the single
        // step ignores the palette bit.
        const __m128i named = _mm_and_si128(entries, _mm_set1_epi32(0x7FFF));
        const auto ci = static_cast<int>(c);
        // 0xFFFF means that the four indexes match c to c + 3 in full. With a gap or another kind
        // of entry among them, the first entry is taken alone below.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(named, _mm_setr_epi32(ci, ci + 1, ci + 2, ci + 3))) == 0xFFFF) {
          const __m128i levels = _mm_and_si128(_mm_srli_epi32(entries, 16), _mm_set1_epi32(0xFF));
          // ScaleLevel: q = level * scale >> 8, then one more unless q is 0.
          const __m128i q = _mm_srli_epi32(_mm_mullo_epi16(levels, _mm_set1_epi32(scale)), 8);
          // The comparison yields -1 where q is 0 and so cancels the added 1. Level 200 at scale
          // 128 gives 25600 >> 8 = 100, then 101; level 1 gives 0 and stays 0. The largest
          // product, 255 * 255 = 65025, still fits the 16-bit multiply.
          const __m128i v = _mm_add_epi32(_mm_add_epi32(q, _mm_set1_epi32(1)), _mm_cmpeq_epi32(q, _mm_setzero_si128()));
          auto* const cells = reinterpret_cast<__m128i*>(mix + c * kMixCellSize);
          const __m128i old = _mm_loadu_si128(cells);
          // Strictly greater, so that equal levels change owner as they do in the single step.
          const __m128i keep = _mm_cmpgt_epi32(_mm_and_si128(old, _mm_set1_epi32(0xFF)), v);
          const __m128i taken = _mm_or_si128(v, _mm_set1_epi32(static_cast<int>(ownerWord)));
          // Picks the old or the new word cell by cell without a branch; kept cells are written
          // back unchanged.
          _mm_storeu_si128(cells, _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, taken)));
          p += 16;
          continue;
        }
      }
#endif
      // A channel above the count is skipped, not taken as the end, so later entries are still
      // read.
      if (c < channels) take(c, ScaleLevel(p[2], scale));
      p += 4;
      continue;
    }
    if (word == kListEnd || stop - p < 6) return;
    const u32 last = std::min<u32>(LoadLE16(p + 2), channels == 0 ? 0 : channels - 1);
    const u8 v = ScaleLevel(p[4], scale);
    // With no channels last is 0, and a run from channel 0 would still write one cell.
    if (channels != 0)
      for (u32 c = word & kRangedIndexMask; c <= last; ++c) take(c, v);
    p += 6;
  }
}

// The list only says which cells to scale; its own values are not used. Cells are changed in place
// and kCellScaled is set but not tested, so a second call scales again: channel level 200 at 128
// becomes 101, then 51.
void ScaleCellLevels(LevelListRef intensity, u32 cells, u8 scale) {
  RunDeferredFadeWalks();
  const u32 second = ForIntensityPairs(intensity, [&](u32 cell, u16) {
    // Attributes keep 16 bits here, while the channel part below works on the low byte only.
    const u16 v = MulDiv255(CellValue(cells, cell), scale).quotient;
    WriteCell(cells, cell, v, CellFlags(cells, cell) | kCellScaled);
  });
  if (second == 0) return;
  ForChannelCells(second, intensity.offset + intensity.bytes, [&](u32 cell, u16) {
    const u8 v = ScaleLevel(static_cast<u8>(CellValue(cells, cell)), scale);
    WriteCell(cells, cell, v, CellFlags(cells, cell) | kCellScaled);
  });
}

// Cells below the channel count are channels, the rest fixture attributes. An attribute value is
// limited to the step bounds of the reference on the side it lies on: with an upper bound of 127
// for reference 100, 300 becomes 127 and 110 stays. Channels, and a value equal to the reference,
// pass unchanged.
u16 SnapLevelToStep(u32 cell, u16 value, u16 reference) {
  const u32 channels = ChannelCount();
  if (cell < channels || value == reference) return value;
  const u32 attribute = cell - channels;
  // Cells behind the last fixture attribute have no parameter to look up.
  if (attribute >= kFixtureCount * kFixtureAttributes) return value;
  const u32 parameter = FindFixtureParameter(attribute);
  if (value >= reference) return std::min(value, StepUpperBound(parameter, reference));
  return std::max(value, StepLowerBound(parameter, reference));
}

// Both sublists get the cell's value as their current one, but only entries of the first get a
// start. The target must already be in the entry, because the start is limited to the target's
// step.
void SetFadeStartsFromCells(LevelListRef fades, u32 cells) {
  ForFadeLists(fades, [&](u32 entry, u16 cell, bool fading) {
    const u16 current = CellValue(cells, cell);
    Store16(entry + kFadeCurrentField, current);
    if (fading) {
      Store16(entry + kFadeStartField,
              SnapLevelToStep(cell, current, Load16(entry + kFadeTargetField)));
    }
  });
}

void SetFadeStartsFromValues(LevelListRef fades, u32 values) {
  ForFadeLists(fades, [&](u32 entry, u16 cell, bool fading) {
    // Here the values are a bare array of words without flags: cell 10 is read at values + 20.
    const u16 current = Load16(values + cell * 2u);
    Store16(entry + kFadeCurrentField, current);
    if (fading) {
      Store16(entry + kFadeStartField,
              SnapLevelToStep(cell, current, Load16(entry + kFadeTargetField)));
    }
  });
}

// The way back from the fade list to the cells: each entry's current value goes into its cell, for
// both sublists. The cell's flags stay as they are, so this does not make a free cell taken.
void StoreFadeListTags(LevelListRef fades, u32 cells) {
  ForFadeLists(fades, [&](u32 entry, u16 cell, bool) {
    Store16(CellAt(cells, cell) + kCellValueField, Load16(entry + kFadeCurrentField));
  });
}

}  // namespace zn
