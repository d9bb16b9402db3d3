// What the masters' own files share: the loaders' helpers and the events they post.
#pragma once

#include "engine/masters.h"
#include "engine/masters_contents.h"

namespace zn {

// 0x0b00 on the InputQueue and 0xc07 on the UpdateQueue.
void PostMastersChanged();
void PostMastersUpdate();
// The parts area of a content master.
inline PartsArea MasterParts(u32 record) {
  return PartsArea{record + kMasterPartsField, record + kMasterSlotsField};
}
inline u8 MasterKind(u8 master) { return Load8(MasterOffset(master) + kMasterKindField); }
// Shape rows of master m.
inline u8 MainShapeRow(u8 master) { return static_cast<u8>(2 * master); }
inline u8 SecondShapeRow(u8 master) { return static_cast<u8>(2 * master + 1); }
// The six blanks of a master without a name.
void BlankMasterName(u32 record);
// The object's text (up to its NUL) as the master's six-character name.
void CopyMasterName(u32 record, u32 text, u32 textSize);
// What a load puts on a playback's shape row: the list and the level and rate the row
// starts at (0 where a part's shapes follow that part's fade).
struct ShapeLoad {
  BlockHandle list = 0;
  u8 level = kFullPlaybackLevel;
  u8 rate = kFullPlaybackLevel;
};
// The shapes of an object split by a timing profile follow the part of the profile's shape
// rows, or the whole side (row `row`, named in the byte at `rowField`) when it has none.
void PlaceTemplateShapes(const PartsArea& parts, u32 rowField, u8 row, u32 profile, ShapeLoad& shapes);
// A cue with its own part table: part 0 joins the part being built as the base, every
// other entry becomes a slot of its own (source kSlotFromCuePart).
void AddCuePartTable(const PartsArea& parts, u32 rowField, u8 row, BlockHandle table, ShapeLoad& shapes);
// The part's entry in the cue's part table, 0 none.
u32 CuePartEntry(u16 cueNumber, u32 part);
// The step engine's out list of an effect master: an empty compact intensity list.
void EmptyStepCrossfade(u8 master);
// The item of step `index` of an effect master's step list; 0 beyond its end.
u16 EffectStepItem(u8 master, u16 index);
// Every master of the count rebuilt by its kind after a restart.
void ReloadMastersAfterRestart();

}  // namespace zn
