/*
 * Fills the shape table with a built-in set and lets shapes be looked up, added, given new layers,
 * renumbered and deleted. A shape is a table record whose handle points to a separate heap block
 * holding the layer count and the layers. Heap calls can move both, so offsets are used only until
 * the next such call, while handles are kept across them. Whenever a record gets new layers,
 * ComputeShapeFamilies derives its two summary bytes again. Edits finish by marking the show
 * modified and posting the shape update event, which InitShapes does not do.
 */
#include "core/shapes.h"

#include <cstring>
#include <iterator>

#include "core/events.h"
#include "core/object_table.h"
#include "core/record_numbers.h"
#include "core/show_memory.h"
#include "core/stores.h"

namespace zn {

namespace {

constexpr u32 kHeap = kHeapControlOffset;

// One layer of a built-in shape: its name, its attribute code (layer byte 12) and the
// generator's settings in layer bytes 13-29; the remaining twelve bytes are 0.
struct LibraryLayer {
  const char* name;
  u8 code;
  // Entry i lands in layer byte 13 + i. Shorter lists in the table below are filled up with zeros
  // by aggregate initialisation.
  u8 settings[17];
};

// Room for two layers; layerCount says how many are used and also sizes the heap block, so it must
// match the entries given.
struct LibraryShape {
  const char* name;
  u8 layerCount;
  LibraryLayer layers[2];
};

// The built-in shapes, numbered 10, 20 ... in this order at every fresh start.
constexpr LibraryShape kShapeLibrary[] = {
    {"Sine", 1, {{"Sine", 20, {0, 0, 0, 0, 0x32, 0x15}}}},
    {"Step", 1, {{"Step", 20, {5, 0, 0, 0, 0x32, 0x15}}}},
    {"Flash", 1, {{"Flash", 20, {6, 0, 0, 0, 0x32, 0x2b}}}},
    {"Up", 1, {{"Up", 20, {7, 0, 0, 0, 0x32, 0x15}}}},
    {"Down", 1, {{"Down", 20, {8, 0, 0, 0, 0x32, 0x15}}}},
    {"Up&Down", 1, {{"Up&Down", 20, {9, 0, 0, 0, 0x32, 0x15}}}},
    {"CanCan+/-", 1, {{"Up&Down", 1, {9, 0, 0, 0, 0x0a, 0x15, 0, 0, 0, 0, 0, 8}}}},
    {"Circle", 1, {{"Circle", 120, {0, 1, 0, 0, 0x0a, 0x15, 0, 0, 0, 0, 0, 4}}}},
    {"Shape8", 1, {{"Shape8", 120, {0, 0, 0, 0, 0x0a, 0x15, 1, 0, 2, 0, 0, 4}}}},
    {"Triangle", 1, {{"Triangle", 120, {3, 4, 0, 0, 0x0a, 0x15, 0, 0, 0, 0, 0, 4}}}},
    {"Arch", 1, {{"Arch", 120, {0, 1, 0, 0, 0x0a, 0x15, 1, 0, 2, 0, 0, 4}}}},
    {"CmySin1/3", 1, {{"CmySin1/3", 121, {0, 0, 0, 0, 0x32, 0x15, 0, 0x55, 1, 0xaa, 2, 3}}}},
    {"CmyFlash1/3",
     1,
     {{"CmyFlash1/3", 121, {6, 6, 6, 0, 0x32, 0x15, 0, 0x55, 1, 0xaa, 2, 7}}}},
    {"CmyUp1/3", 1, {{"CmyUp1/3", 121, {7, 7, 7, 0, 0x32, 0x15, 0, 0x55, 1, 0xaa, 2, 0}}}},
    {"Cosine", 1, {{"Cosine", 20, {1, 0, 0, 0, 0x32, 0x15}}}},
    {"Trapeze", 1, {{"Trapeze", 20, {2, 0, 0, 0, 0x32, 0x15}}}},
    {"Tri", 1, {{"Tri", 20, {3, 0, 0, 0, 0x32, 0x15}}}},
    {"Saw", 1, {{"Saw", 20, {4, 0, 0, 0, 0x32, 0x15}}}},
    {"Square", 1, {{"Square", 120, {2, 2, 0, 0, 0x0a, 0x15, 0, 0, 1, 0, 0, 4}}}},
    {"CmySin>Black", 1, {{"CmySin", 121, {0, 0, 0, 0xff, 0x64, 0x15, 0, 0, 0, 0, 0, 1}}}},
    {"CmyFlash>Blk", 1, {{"CmyFlash", 121, {6, 6, 6, 0xff, 0x64, 0x2b}}}},
    {"CmyUp>Black", 1, {{"CmyUp", 121, {7, 7, 7, 0xff, 0x64, 0x15}}}},
    {"CanCanCross",
     1,
     {{"Up&Down", 1, {9, 0, 0, 0, 0x28, 0x15, 0, 0, 0, 0, 0, 8, 0, 1, 1, 0xd8, 0}}}},
    {"CanCanWave", 1, {{"Up&Down", 1, {9, 0, 0, 0, 0x0a, 0x15, 0, 0, 0, 0, 0, 3}}}},
    {"CanCan UpDim",
     2,
     {{"Up&Down", 1, {9, 0, 0, 0, 0x0a, 0x15}}, {"Up&Down", 20, {9, 0, 0, 1, 0x64, 0x15}}}},
    {"Flash Rate>",
     1,
     {{"Flash", 20, {6, 0, 0, 0, 0x32, 0x3b, 0, 0, 0, 0, 0, 0, 0, 4, 0, 5, 8}}}},
    {"ChaseDimmer", 1, {{"Step", 20, {5, 0, 0, 1, 0x64, 0x64, 0, 0, 0, 0, 0, 9}}}},
    {"Circles Mix",
     1,
     {{"Circle", 120, {0, 1, 0, 0, 0x0a, 0x15, 0, 0, 0, 0, 0, 8, 0, 2, 2, 0, 0}}}},
    {"CircleByTurn",
     1,
     {{"Circle", 120, {0, 1, 0, 0, 0x0a, 0x1e, 0, 0, 0, 0, 0, 0x0a, 2, 0, 0, 0, 0}}}},
    {"CircleFlash",
     2,
     {{"Circle", 120, {0, 1, 0, 0, 0x0a, 0x15, 0, 0, 0, 0, 0, 4}},
      {"Flash", 20, {6, 0, 0, 1, 0x64, 0x40, 0, 0, 0, 0, 0, 4}}}},
    {"Circle Size>",
     1,
     {{"Circle", 120, {0, 1, 0, 0, 0x0a, 0x15, 0, 0, 0, 0, 0, 3, 0, 3, 1, 0x0a, 0x1e}}}},
    {"Cross Double",
     2,
     {{"Up&Down", 0, {9, 0, 0, 0, 0x17, 0x15, 0, 0, 0, 0, 0, 8}},
      {"Step", 1, {5, 0, 0, 0, 0x14, 0x15, 0, 0, 0, 0, 0, 1}}}},
    {"OnlyOneCross",
     1,
     {{"Up", 1, {7, 0, 0, 0xff, 0x1e, 0x15, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0xb0, 0}}}},
    {"CmySin>Cyan",
     1,
     {{"CmySin", 121, {0, 0, 0, 0xff, 0x32, 0x15, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0x32, 0}}}},
    {"CmySin>Sat-V",
     1,
     {{"CmySin1/3", 121, {0, 0, 0, 0xff, 0x64, 0x15, 0, 0x55, 1, 0xaa, 2, 0, 0, 1, 1, 0xce, 0}}}},
    {"CmySin>SatCy",
     1,
     {{"CmySin1/3", 121, {0, 0, 0, 0xff, 0x32, 0x15, 0, 0x55, 1, 0xaa, 2, 0, 0, 3, 0, 0x32, 8}}}},
};

constexpr u32 kLibraryShapes = std::size(kShapeLibrary);
// The built-in numbers run to 360 because of this count; adding or removing an entry has to be
// deliberate.
static_assert(kLibraryShapes == 36);

void PostShapeUpdate() { PostEventSet(UpdateQueue, kShapeUpdateEvent, 0); }

// Copies a NUL-terminated name into a field of `size` characters, NUL-padded.
void StoreName(u32 field, const char* name, u32 size) {
  // A name that fills the field gets no terminator: "CmyFlash>Blk" takes all 12 bytes, so readers
  // must stop at the field size. Longer names are cut.
  const std::size_t length = std::strlen(name);
  for (u32 i = 0; i < size; ++i) Store8(field + i, i < length ? static_cast<u8>(name[i]) : 0);
}

// Writes bytes 0-29 of the 42: 12 of name, the code, 17 settings. Bytes 30-41 are not touched
// here, so they keep what the allocation left in them.
void WriteLibraryLayer(u32 layer, const LibraryLayer& source) {
  StoreName(layer, source.name, kShapeLayerNameSize);
  Store8(layer + kShapeLayerCodeField, source.code);
  for (u32 i = 0; i < std::size(source.settings); ++i) {
    Store8(layer + kShapeLayerCodeField + 1 + i, source.settings[i]);
  }
}

// Codes below 120 fall into bands of twenty, one family each; 120 and 121 are combined codes that
// count as position and colour. Code 45 gives COL, 120 gives POS, and 122 or above gives no family
// bit.
u8 FamilyOfCode(u8 code) {
  if (code < 20) return kShapeFamilyPos;
  if (code < 40) return kShapeFamilyDim;
  if (code < 60) return kShapeFamilyCol;
  if (code < 80) return kShapeFamilyGob;
  if (code < 100) return kShapeFamilyBeam;
  if (code < 120) return kShapeFamilyXtra;
  if (code == kShapeCodePanTilt) return kShapeFamilyPos;
  if (code == kShapeCodeColourMix) return kShapeFamilyCol;
  return 0;
}

// The layers a block holds: its count word, but never more than its size has room for.
u32 BlockLayers(BlockHandle block) {
  const u32 size = BlockSize(block);
  // Without this test the unsigned subtraction below would wrap and report an enormous room. For
  // an 86-byte block the room is (86 - 2) / 42 = 2, so a count word of 5 is cut to 2.
  if (size < 2) return 0;
  const u32 room = (size - 2) / kShapeLayerSize;
  const u32 count = Load16(BlockAddress(block));
  return count < room ? count : room;
}

}  // namespace

u32 BuiltinShapeCount() { return kLibraryShapes; }

u32 FindShapeRecord(u16 number) {
  // Number 0 means no shape, and the end mark key is stored behind the last record, so neither may
  // reach the search as if it were a shape number.
  if (number == 0 || number == kEndMarkKey) return 0;
  return FindRecord(kShapeTableOffset, kFindExact, number);
}

bool ShapeExists(u16 number) { return FindShapeRecord(number) != 0; }

BlockHandle ShapeLayerBlock(u16 number) {
  const u32 record = FindShapeRecord(number);
  if (record == 0) return 0;
  const BlockHandle block = Load32(record + kShapeLayersField);
  // The stored handle is checked before use, so callers get either a live block or 0 and need no
  // test of their own.
  return IsLiveBlock(kHeap, block) ? block : 0;
}

u32 ShapeLayerCount(u16 number) {
  const BlockHandle block = ShapeLayerBlock(number);
  return block == 0 ? 0 : BlockLayers(block);
}

// Must run after the layers are in place, and makes no allocation, so the record offset stays
// usable. Codes 120 and 20, as in "CircleFlash", give families 2 | 1 = 3 and single code 255; one
// layer of code 120 gives 2 and 120. Without a live block or layers the result is 0 and 122.
void ComputeShapeFamilies(u32 record) {
  u8 families = 0;
  u8 single = kShapeCodeNoLayer;
  const BlockHandle block = Load32(record + kShapeLayersField);
  if (IsLiveBlock(kHeap, block)) {
    const u32 layers = BlockLayers(block);
    for (u32 i = 0; i < layers; ++i) {
      const u8 code = Load8(BlockAddress(block) + 2 + i * kShapeLayerSize + kShapeLayerCodeField);
      families = static_cast<u8>(families | FamilyOfCode(code));
      // The first layer stores its own code and any later one overwrites it with the "several"
      // value, even when both codes are equal.
      single = i == 0 ? code : kShapeCodeSeveral;
    }
  }
  Store8(record + kShapeFamiliesField, families);
  Store8(record + kShapeSingleCodeField, single);
}

void InitShapes() {
  // Cleared first, so that an early return below leaves a built-in count of 0.
  Store16(kBuiltinShapeCountOffset, 0);
  if (!CreateObjectTable(kShapeTableOffset, kShapeRecordSize)) return;
  if (!ReserveTableRecords(kShapeTableOffset, static_cast<u16>(kLibraryShapes))) return;
  // The loop body is empty because the call does the work; it repeats until the call returns
  // false.
  while (CompactHeapOnce(kHeap)) {
  }
  // The table is filled in place: its block is already large enough, so each layer block
  // only moves it, and the record is looked up again after every allocation.
  u16 filled = 0;
  for (u32 k = 0; k < kLibraryShapes; ++k) {
    const LibraryShape& shape = kShapeLibrary[k];
    const BlockHandle block = HeapAlloc(kHeap, ShapeLayerBlockSize(shape.layerCount));
    // Running out of memory ends the filling but keeps the shapes completed so far; the lines
    // after the loop close the table at that length.
    if (block == 0) break;
    const u32 base = BlockAddress(block);
    Store16(base, shape.layerCount);
    for (u32 l = 0; l < shape.layerCount; ++l) {
      WriteLibraryLayer(base + 2 + l * kShapeLayerSize, shape.layers[l]);
    }
    const u32 record = RecordAt(kShapeTableOffset, k);
    // Index 0 becomes number 10 and index 35 becomes 360, so the records are written in ascending
    // order.
    Store16(record, static_cast<u16>((k + 1) * 10));
    StoreName(record + kShapeTextField, shape.name, kShapeTextSize);
    Store32(record + kShapeLayersField, block);
    ComputeShapeFamilies(record);
    ++filled;
  }
  // The end mark and the count are written last, from the shapes really stored. With all 36
  // filled, the mark goes to index 36, both counts become 36 and the current number 360; with none
  // filled, the current number is 0.
  Store16(RecordAt(kShapeTableOffset, filled), kEndMarkKey);
  Store16(kShapeTableOffset + kTableCountWord, filled);
  Store16(kBuiltinShapeCountOffset, filled);
  SetTableCurrent(kShapeTableOffset, static_cast<u16>(filled * 10));
}

bool AddShape(u16 number, const u8* block) {
  if (number == 0 || number > kRecordNumberTop || block == nullptr) return false;
  const u32 size = ShapeLayerBlockSize(LoadLE16(block));
  // The layer block is allocated and filled before the record is inserted, so a failure at either
  // step leaves no record without layers. A count of 0 is accepted and gives a 2-byte block.
  const BlockHandle layers = HeapAlloc(kHeap, size);
  if (layers == 0) return false;
  std::memcpy(ArenaPtr(BlockAddress(layers)), block, size);
  const u32 record = InsertRecord(kShapeTableOffset, number);
  if (record == 0) {
    // No record owns the block yet, so it has to be freed here or it would be lost.
    HeapFree(kHeap, layers);
    return false;
  }
  Store32(record + kShapeLayersField, layers);
  ComputeShapeFamilies(record);
  MarkShowModified();
  PostShapeUpdate();
  return true;
}

bool ReplaceShapeLayers(u16 number, const u8* block) {
  const BlockHandle layers = ShapeLayerBlock(number);
  if (layers == 0 || block == nullptr) return false;
  const u32 size = ShapeLayerBlockSize(LoadLE16(block));
  const u32 old = BlockSize(layers);
  // Space is reserved only for growth, as the unsigned difference would wrap when the block
  // shrinks. Going from one layer to two asks for 86 - 44 = 42 bytes.
  if (size > old && !HeapReserve(kHeap, size - old)) return false;
  if (!HeapResize(kHeap, layers, size)) return false;
  // The source is read after the heap calls, so it must lie outside the heap here too. The handle
  // stays the same, so the record needs no new one, but its offset is looked up afresh below.
  std::memcpy(ArenaPtr(BlockAddress(layers)), block, size);
  const u32 record = FindShapeRecord(number);
  ComputeShapeFamilies(record);
  SetTableCurrent(kShapeTableOffset, number);
  MarkShowModified();
  PostEventSet(UpdateQueue, kPaletteUpdateEvent, 0);
  PostShapeUpdate();
  return true;
}

void DeleteShape(u16 number) {
  const u32 record = FindShapeRecord(number);
  if (record == 0) return;
  const BlockHandle layers = Load32(record + kShapeLayersField);
  // The layers are freed while the record still supplies their handle. The record offset is not
  // used afterwards; the deletion goes by number.
  if (IsLiveBlock(kHeap, layers)) HeapFree(kHeap, layers);
  DeleteRecordRange(kShapeTableOffset, number, number);
  MarkShowModified();
  PostShapeUpdate();
}

bool RenumberShape(u16 from, u16 to) {
  // An occupied target is refused, which also covers renumbering an existing shape to its own
  // number.
  if (to == 0 || to > kRecordNumberTop || ShapeExists(to)) return false;
  const u32 old = FindShapeRecord(from);
  if (old == 0) return false;
  u8 fields[kShapeRecordSize];
  // This copy on the stack survives the insertion, whatever happens to the table's position.
  std::memcpy(fields, ArenaPtr(old), kShapeRecordSize);
  // The insertion may move the table: the old record is looked up again behind it.
  const u32 record = InsertRecord(kShapeTableOffset, to);
  if (record == 0) return false;
  // Skips the first two bytes, since the new record already carries its own number there. The
  // summary bytes are copied along with the handle, so they need no recomputing.
  std::memcpy(ArenaPtr(record + 2), fields + 2, kShapeRecordSize - 2);
  // The layer block now belongs to the new record: only the old record goes.
  DeleteRecordRange(kShapeTableOffset, from, from);
  SetTableCurrent(kShapeTableOffset, to);
  MarkShowModified();
  PostShapeUpdate();
  return true;
}

}  // namespace zn
