// Cues: stored looks with their timing, divided into up to ten parts, and the shape lists
// that cues and groups keep. The record and part layouts are in look_layouts.h.
//
// ShapeList: u16 number of shapes; per shape u16 n, n target words, u16 layer count L and
// L ShapeLayers of 42 bytes. At most 30 layers in all; an empty list is the word 0.
#pragma once

#include "core/engine_calls.h"
#include "core/heap.h"
#include "core/level_lists.h"
#include "core/look_layouts.h"
#include "core/object_table.h"
#include "core/shapes.h"

namespace zn {

inline constexpr u32 kMaxShapeLayers = 30;

// Walks the shapes of a list: `visit`(shape offset, layer count offset, layers) for each
// shape whose words lie inside the block; returns the bytes walked (0 when damaged).
template <typename Visit>
u32 WalkShapes(LevelListRef list, Visit visit) {
  if (list.bytes < 2) return 0;
  const u32 count = Load16(list.offset);
  u32 at = 2;
  for (u32 s = 0; s < count; ++s) {
    if (at + 2 > list.bytes) return 0;
    const u32 targets = Load16(list.offset + at);
    const u32 layersAt = at + 2 + targets * 2;
    if (layersAt + 2 > list.bytes) return 0;
    const u32 layers = Load16(list.offset + layersAt);
    const u32 end = layersAt + 2 + layers * kShapeLayerSize;
    if (end > list.bytes) return 0;
    if (!visit(list.offset + at, list.offset + layersAt, layers)) return at;
    at = end;
  }
  return count == 0 ? 0 : at;
}

// The bytes of a shape list that its own counts describe, as far as its block holds
// them; 0 for none, for a damaged list and for a list of no shapes.
u32 ShapeListBytes(BlockHandle list);
// Layers of the whole list (bounded by the block as above).
u32 ShapeListLayers(BlockHandle list);
// Cuts a list to 30 layers: the shape that crosses 30 keeps the layers that fit, later
// shapes are dropped, the block shrinks and five error beeps sound. True when cut.
bool LimitShapeList(BlockHandle list);
// A stored copy of the image's shapes (a stored list or a buffer), cut to 30 layers; 0
// with `ok` true when the image has none, 0 with `ok` false when memory ran out.
BlockHandle CopyImageShapeList(u32 image, bool& ok);
// Attaches a stored shape list to an image. With a buffer (a shape buffer of the pool) the
// image's shape word names the buffer; the image's existing list is emptied first (a
// buffer's count set to 0; a stored list is let go of, never changed). No live handle:
// false. Without a buffer the image names the stored block; with one the stored list is
// copied into the buffer when it fits in `room` bytes (at most a buffer's size), false
// otherwise. Then the shape touch map is rebuilt from the list; true.
bool LoadShapeListIntoImage(u32 image, u32 room, BlockHandle list, u32 buffer);

// Cue record fields before the lists (look_layouts.h has the lists).
inline constexpr u32 kCueTextField = 2;
inline constexpr u32 kCueTextSize = 20;
inline constexpr u32 kCueOutTimeField = 22;
inline constexpr u32 kCueInTimeField = 24;
inline constexpr u32 kCueWaitField = 26;
inline constexpr u32 kCueOutDelayField = 28;
inline constexpr u32 kCueInDelayField = 30;
inline constexpr u32 kCueTimingField = 32;  // u8: bits 0-6 profile, bit 7 has a part table
inline constexpr u32 kCueShapeBaseField = 33;
inline constexpr u32 kCueJumpField = 34;
inline constexpr u32 kCueLoopField = 36;
inline constexpr u32 kCueCommandField = 38;  // bit 7: time-code events name the cue
inline constexpr u32 kCueCommandNumberField = 40;
inline constexpr u8 kCueHasParts = 0x80;
inline constexpr u16 kCueTimeCodeMark = 0x0080;
inline constexpr u32 kCuePartWordField = 2;
inline constexpr u32 kCuePartTimeField = 4;
inline constexpr u32 kCuePartDelayField = 6;
inline constexpr u16 kKeepCueTiming = 0xFFFF;
inline constexpr u16 kNoPart = 0xFFFF;

bool CueExists(u16 number);
u32 FindCue(u16 number);
// A new cue from the image: the lists of all parts together, the image's shapes cut to 30
// layers and, when the look uses parts other than 0, a part table; all times 0. False
// (nothing stored) when memory runs out.
bool StoreCue(u16 number, u32 image, u8 timing);
// Clears the image and expands the cue (each part with flags part x 256 + 1 when it has a
// part table) or one part. With a shape buffer the image keeps a copy of the shapes (room
// bytes of the buffer), so it stays whole when the cue is later updated or deleted;
// without one (buffer 0) it refers to the stored shape list by its handle.
void ExpandCue(u32 cue, u32 room, u32 image, u32 buffer);
void ExpandCuePart(u32 part, u32 room, u32 image, u32 buffer);
inline void ExpandCue(u32 cue, u32 image) { ExpandCue(cue, 0, image, 0); }
inline void ExpandCuePart(u32 part, u32 image) { ExpandCuePart(part, 0, image, 0); }
// Re-stores an existing cue, keeping its text, times and the times of the parts it keeps;
// new parts take the cue's in time and in delay. The old contents stay until the new ones
// are stored, so a failure leaves the cue as it was.
bool UpdateCue(u16 number, u32 image, u16 timing);
// first 0: every cue.
void DeleteCues(u16 first, u16 last);
bool CopyCue(u16 source, u16 target);
bool CopyCueRange(u16 first, u16 last, u16 target);
void MoveCues(u16 first, u16 last, u16 target);
// The part entry of an existing cue, 0 for none.
u32 FindCuePart(u16 number, u16 part);
// Parts other than 0 in a part table (0 for none).
u32 CountCueParts(BlockHandle table);
// The part table of a cue record (empty for none), and a walk over its entries up to the
// end mark, bounded by the table's block.
LevelListRef CuePartTableOf(u32 cue);
template <typename Visit>
void ForEachCuePart(LevelListRef table, Visit visit) {
  for (u32 at = 0; at + kCuePartSize <= table.bytes; at += kCuePartSize) {
    const u32 part = table.offset + at;
    if (Load16(part) == kCuePartEnd) return;
    visit(part);
  }
}
// The cue list's rows: one per cue and one more per part other than 0.
u32 CountCueRowsUpTo(u16 number);
u32 CueRowIndex(u16 number);
struct CueRow {
  u16 cue = kEndMarkKey;  // the end mark beyond the list
  u16 part = kNoPart;     // kNoPart on the cue's own row
};
CueRow CueRowAt(u32 row);

// The merge rules for cell i of old look a, new look b and target r (cells of three
// images), over the channel and the first F x 64 attribute cells.
inline constexpr u8 kMergeReplace = 0x01;
inline constexpr u8 kMergeRelative = 0x02;
inline constexpr u8 kMergeTrack = 0x04;
inline constexpr u8 kMergeAddMissing = 0x08;
inline constexpr u8 kMergeAtFull = 0x10;
void MergeImageCells(u32 oldCells, u32 newCells, u32 targetCells, u8 mode);
// Stores the edit into the first cue and carries it through the existing cues of the range
// by the merge rules; nothing when the edit changes nothing. False when a store failed or
// no working image was free.
bool MergeIntoCue(u16 first, u16 last, u32 image, u8 mode);

// A family of stored looks that a merge walks (cues, groups): its look-up, its expansion
// into a working image with a shape buffer, and its update (the timing argument 0xFFFF
// keeps the stored timing).
struct LookFamily {
  u32 (*find)(u16 number);
  void (*expand)(u32 record, u32 room, u32 image, u32 buffer);
  bool (*update)(u16 number, u32 image, u16 timing);
};
// The merge of MergeIntoCue for any family of looks.
bool MergeIntoLooks(const LookFamily& family, u16 first, u16 last, u32 image, u8 mode);

// Adds edited shapes to an image's shapes: a list of 30 layers or more replaces them;
// the edits' shape word names a stored list or a table of the pool or the Editor;
// otherwise the image's first shapes go (five error beeps) while both together reach 30
// layers, and the list's shapes are appended. The merged list is a new block that the
// image refers to; the caller frees the returned handle once it has stored the image (0:
// nothing to free).
BlockHandle MergeShapeLists(u32 image, u32 row, u32 editsShapeRef);
// MODIFY: every edited cell (flags non-zero) replaces the stored one, part bits 0 taking
// the stored cell's part and 15 meaning part 0; the edits' shapes are merged in.
bool ModifyCue(u16 number, u32 row, u32 edits);

// The lists a cue keeps of a level image: the ranged channel list and the plain attribute
// list of every part, a copy of the image's shapes (0 none) and the part table (0 when only
// part 0 is used). Pack fails (false, nothing left allocated) when memory runs out.
struct CueContents {
  BlockHandle channels = 0;
  BlockHandle attributes = 0;
  BlockHandle shapes = 0;
  BlockHandle parts = 0;
};
bool PackCueContents(u32 image, CueContents& out);
void FreeCueContents(const CueContents& c);

// Entry points that cue changes call in the effect and page stores (what they call in the
// engine is in core/engine_calls.h).
void RemoveCueFromEffects(u16 first, u16 last);
void RemoveCueFromPages(u16 first, u16 last);

}  // namespace zn
