// The shape rows: running shape instances owned by the playbacks, in one pool shared by
// every row (a work area of the arena), and their play states in the show memory.
//
// Rows 2m and 2m + 1 belong to master m, 96 and 97 to crossfader 0 (out, in), 98 and 99 to
// crossfader 1, 100 to the Editor. Each row is a contiguous run of the pool ended by a
// record whose cell word is 0xFFFF; an empty row is its end record alone. ShapeRowIndex
// holds where each row starts, and its last entry the number of records in use.
//
// ShapeInstance, 54 bytes (the rows, and the generator list behind the mix):
//   +0  u16 cell (0xFFFF ends a row or list; sorted by cell)   +2 u16 element (layer index)
//   +4  u8 flags (kShapeFlag*)   +5 u8 sync row (103 none, 104 done)   +6 u16 sync cell
//   +8  u8 base size   +9 i8 base speed
//   +10 size modulator, +14 speed modulator: u8 steps, u8 position, u8 function, i8 amount
//   +18 u8 size   +19 i8 speed   +20 u8 level (255 full)   +21 u8 rate (254 and up full)
//   +22 three segments of 8 bytes: i32 end phase, u8 kind (0 wave, 1 wave at double
//       frequency, 2 constant), u8 waveform, i16 offset (samples; the value of a constant)
//   +46 i32 period   +50 i32 phase (0 .. period - 1)
//
// ShapeRowState, 34 bytes, one per record number 0..188 in the show memory:
//   +0 u16 element count   +2 u8 row state (0 none, 1 Play, 2 Pause, 3 Stop)
//   +3 u8 mixed            +4 u8 element states[30]
// The Editor row's element states run on over the records after its own, so it can keep
// 3,000 of them; those records are never rows of their own.
#pragma once

#include "core/heap.h"
#include "core/level_lists.h"
#include "core/show_memory.h"
#include "engine/engine_init.h"
#include "engine/output.h"
#include "engine/shape_lists.h"

namespace zn {

// Rows that hold instances (the state table has records beyond them).
inline constexpr u32 kShapeInstanceRows = 102;
inline constexpr u32 kShapeRowIndexEntries = kShapeInstanceRows + 1;
inline constexpr u32 kShapeRowStateTableSize = kShapeRowCount * kShapeRowSize;
inline constexpr u8 kShapeSyncNone = 103;
inline constexpr u8 kShapeSyncDone = 104;
inline constexpr u16 kAllShapeElements = 0xFFFF;

// Instance fields.
inline constexpr u32 kShapeCellField = 0;
inline constexpr u32 kShapeElementField = 2;
inline constexpr u32 kShapeFlagsField = 4;
inline constexpr u32 kShapeSyncRowField = 5;
inline constexpr u32 kShapeSyncCellField = 6;
inline constexpr u32 kShapeBaseSizeField = 8;
inline constexpr u32 kShapeBaseSpeedField = 9;
inline constexpr u32 kShapeSizeModField = 10;
inline constexpr u32 kShapeSpeedModField = 14;
inline constexpr u32 kShapeSizeField = 18;
inline constexpr u32 kShapeSpeedField = 19;
inline constexpr u32 kShapeLevelField = 20;
inline constexpr u32 kShapeRateField = 21;
inline constexpr u32 kShapeSegmentsField = 22;
inline constexpr u32 kShapeSegmentSize = 8;
inline constexpr u32 kShapeSegments = 3;
inline constexpr u32 kShapePeriodField = 46;
inline constexpr u32 kShapePhaseField = 50;
static_assert(kShapePhaseField + 4 == kShapeInstanceSize);
static_assert(kShapeSegmentsField + kShapeSegments * kShapeSegmentSize == kShapePeriodField);
// Modulator bytes and segment fields.
inline constexpr u32 kModSteps = 0;
inline constexpr u32 kModPosition = 1;
inline constexpr u32 kModFunction = 2;
inline constexpr u32 kModAmount = 3;
inline constexpr u32 kSegmentEnd = 0;
inline constexpr u32 kSegmentKind = 4;
inline constexpr u32 kSegmentWave = 5;
inline constexpr u32 kSegmentOffset = 6;
inline constexpr u8 kSegmentKindWave = 0;
inline constexpr u8 kSegmentKindDouble = 1;
inline constexpr u8 kSegmentKindConstant = 2;

inline constexpr u8 kShapeFlag16Bit = 0x01;
inline constexpr u8 kShapeFlagOutput = 0x02;
inline constexpr u8 kShapeFlagAdvancing = 0x04;
inline constexpr u8 kShapeFlagStopped = 0x08;
inline constexpr u8 kShapeFlagLifted = 0x10;
inline constexpr u8 kShapeFlagLowered = 0x20;
inline constexpr u8 kShapeFlagInverted = 0x40;

// State record fields.
inline constexpr u32 kShapeStateElementsField = 0;
inline constexpr u32 kShapeStateRowField = 2;
inline constexpr u32 kShapeStateMixedField = 3;
inline constexpr u32 kShapeStateElementField = 4;

// ShapeLayer fields (42 bytes, the stored form of every shape list).
inline constexpr u32 kLayerWave1Field = 13;
inline constexpr u32 kLayerWave2Field = 14;
inline constexpr u32 kLayerWave3Field = 15;
inline constexpr u32 kLayerDirectionField = 16;
inline constexpr u32 kLayerSizeField = 17;
inline constexpr u32 kLayerRateField = 18;
inline constexpr u32 kLayerDoubleField = 19;
inline constexpr u32 kLayerOffset2Field = 20;
inline constexpr u32 kLayerOffset3Field = 22;
inline constexpr u32 kLayerTypeField = 24;
inline constexpr u32 kLayerGroupField = 25;
inline constexpr u32 kLayerSlotsField = 26;
inline constexpr u32 kLayerSlotSize = 4;
inline constexpr u32 kLayerSlots = 4;
// Game slot modes, functions and layer types.
enum ShapeSlotMode : u8 { kSlotNone = 0, kSlotSizeIt, kSlotRateIt, kSlotSizeCy, kSlotRateCy, kSlotForm };
enum ShapeSlotFunction : u8 { kFnLin = 0, kFn1, kFn2, kFnSin, kFnRnd };
inline constexpr u8 kShapeTypeFree8 = 8;
inline constexpr u8 kShapeTypeChase0 = 9;
inline constexpr u8 kShapeTypeChase1 = 10;

inline constexpr u32 kShapeWaveforms = 10;
inline constexpr u32 kShapeWaveSamples = 1'024;
inline constexpr i32 kShapeCycle = 1 << 18;

inline constexpr u32 ShapeInstanceOffset(u32 index) {
  return kShapeInstancePoolOffset + index * kShapeInstanceSize;
}
inline constexpr u32 ShapeRowStateOffset(u32 row) { return kShapeRowStateOffset + row * kShapeRowSize; }

// Pool index where each row starts; the last entry counts the records in use.
extern u32 ShapeRowIndex[kShapeRowIndexEntries];
// The play states as they were when the rows were last reset, so that a continued show
// can start its shapes again once the playbacks have rebuilt their rows.
extern u8 ShapeRowStateShadow[kShapeRowStateTableSize];
// Set by the Editor around its row's rebuild: each record the generator insert writes
// keeps the phase that stood at its position, so a rebuilt Editor shape runs on smoothly.
extern u8 ShapeKeepPhase;

// Program-start state: no row, nothing kept.
void ResetShapeRuntime();

// ---- Rows ----------------------------------------------------------------------------

// A row from a stored list (0 empties it) at a level and rate. When the pool cannot hold
// it, message 109 is shown and the row stays empty. The row's states are cleared.
void LoadShapeRow(u8 row, BlockHandle list, u8 level, u8 rate);
void ClearShapeRow(u8 row);
// Records the list needs in a row: one per distinct cell it drives, plus the end record.
u32 CountShapeInstances(LevelListRef list);
// The row's records become `records` (its end record included), later rows moving with
// it. False, with nothing changed, when the pool cannot hold that.
bool ResizeShapeRow(u8 row, u32 records);
// Builds the row from a list into the room ResizeShapeRow gave it (CountShapeInstances).
void BuildShapeRow(u8 row, LevelListRef list, u8 level, u8 rate);
// Size, speed, segments, period and phase of one instance of a layer: item n - left of n.
void SetupShapeInstance(u8* inst, u32 layer, u32 n, u32 left, u8 axis);
// Records free in the pool.
u32 FreeShapeRecords();
// Records a row holds, its end record included.
u32 ShapeRowRecords(u8 row);

// Play states of a row's instances of one element, or of all (kAllShapeElements). Each
// posts the output rebuild when the row has an instance of the element.
void PlayShapeRow(u8 row, u16 element = kAllShapeElements);
void PauseShapeRow(u8 row, u16 element = kAllShapeElements);
void StopShapeRow(u8 row, u16 element = kAllShapeElements);
// Every instance off and at its start phase; the row's states cleared.
void ResetShapeRow(u8 row);
bool HasShapeElementState(u8 row, u16 element);
// Bit 0 sets the level, bit 1 the rate of the row's own instances; those that follow
// another row run at full level and rate.
void SetShapeRowLevel(u8 row, u8 which, u8 value);
// Instances of the row that match the other row's take its phase when they start.
void LinkShapeRows(u8 row, u8 other);
// The instances and states of one row copied into another (a player's sides swapping);
// message 109 and an emptied row when the pool cannot hold them.
void MoveShapeRowInstances(u8 from, u8 to);
// The instances of a row whose cell belongs to a fixture without a type go.
void PurgeShapeRow(u8 row);

// ---- Generators ------------------------------------------------------------------------

// Inserts (or replaces) an instance by cell in a list with room for `capacity` records;
// false when a new cell would not fit.
bool AddShapeGenerator(u32 list, u32 capacity, const u8* inst);
// The mix's shape claims: the cells whose owner (masked) is `owner` give up their claim.
// For the live mix it looks only at the cells the generator list holds.
void ReleaseShapeClaims(u32 mix, u8 mask, u16 owner);
// The generator list was emptied (its first record made the end record): it starts again
// at no records, and the fixtures' pan/tilt and colour groups that the claims release
// together are looked up afresh at the next release.
void ShapeGeneratorListEmptied();
// A rebuild leaves the generator list in the order the rows joined it; this puts it in
// cell order, as the prune, the advance and the evaluation do before they read it.
void SortShapeGenerators();
// The row's running and stopped instances join the generators and claim their cells,
// unless another row claims a cell already. New cells go at the list's end (in cell order
// with ShapeKeepPhase, whose kept phases depend on it).
void AddRowToGenerators(u32 mix, u8 row);

// Advances every running shape row and the generators; non-zero when a generator moved
// (the output then applies the shapes again).
u8 AdvanceShapeRows(u8 ticks);

// The output's shape stages: after a mix rebuild the generator list drops what no row
// claims any more; the next stage adds the running shapes to the OutputLevels.
void PruneShapeGenerators();
void ApplyShapeGenerators();

// a x / d, truncating; 0 when d <= 0.
i32 ShapeScaleRamp(i32 a, i32 x, i32 d);
// A spread or modulator function ("Lin", "Fn1", "Fn2", "Sin", "Rnd") of amount a over n
// items at item e; "Rnd" takes the next seed from `draw`.
i32 ShapeRampValue(u8 function, i32 a, i32 n, i32 e, i32 (*draw)());
// The modulators' random sequence back to its start.
void ResetShapeGeneratorSeed();

// One sample of a waveform (0..9), index taken modulo a cycle.
i16 ShapeWaveSample(u8 waveform, i32 index);
// Phase units one tick adds at a speed of -100..100.
i32 ShapeSpeedStep(i32 speed);

}  // namespace zn
