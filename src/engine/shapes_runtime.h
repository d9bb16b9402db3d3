// The shape rows: running shape instances owned by the playbacks, in one pool shared by
// every row (a work area of the arena), and their play states in the show memory.
//
// Rows 2m and 2m + 1 belong to master m, 96 and 97 to crossfader 0 (out, in), 98 and 99 to
// crossfader 1, 100 to the Editor. Each row is a contiguous run of the pool ended by a
// record whose cell word is 0xFFFF; an empty row is its end record alone. ShapeRowIndex
// holds where each row starts, and its last entry the number of records in use.
//
// ShapeRowState, 34 bytes, one per record number 0..188 in the show memory:
//   +0 u16 element count   +2 u8 row state (0 none, 1 Play, 2 Pause, 3 Stop)
//   +3 u8 mixed            +4 u8 element states[30]
#pragma once

#include "core/show_memory.h"
#include "engine/engine_init.h"
#include "engine/output.h"

namespace zn {

// Rows that hold instances (the state table has records beyond them).
inline constexpr u32 kShapeInstanceRows = 102;
inline constexpr u32 kShapeRowIndexEntries = kShapeInstanceRows + 1;
inline constexpr u32 kShapeRowStateTableSize = kShapeRowCount * kShapeRowSize;

inline constexpr u32 ShapeInstanceOffset(u32 index) {
  return kShapeInstancePoolOffset + index * kShapeInstanceSize;
}

// Pool index where each row starts; the last entry counts the records in use.
extern u32 ShapeRowIndex[kShapeRowIndexEntries];
// The play states as they were when the rows were last reset, so that a continued show
// can start its shapes again once the playbacks have rebuilt their rows.
extern u8 ShapeRowStateShadow[kShapeRowStateTableSize];

// Program-start state: no row, nothing kept.
void ResetShapeRuntime();

// Advances every running shape row; non-zero when a shape moved (the output then applies
// the shapes again). Nothing runs until the shape generator is built.
u8 AdvanceShapeRows(u8 ticks);

// The output's shape stages: after a mix rebuild the generator list drops what no row
// drives any more; the next stage adds the running shapes to the OutputLevels.
void PruneShapeGenerators();
void ApplyShapeGenerators();

}  // namespace zn
