// The shape rows: building rows from shape lists into the shared pool, and their play
// states. The generators the mix takes from the rows are in shape_generators.cpp.
#include "engine/shapes_runtime.h"

#include <algorithm>
#include <cstring>

#include "core/cues.h"
#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "ui/messages.h"

namespace zn {

// Entry r is the first pool record of row r and entry r + 1 is where it ends. Rows lie back to
// back, and the last entry is the number of records in use.
u32 ShapeRowIndex[kShapeRowIndexEntries] = {};
// The state table as it was before ResetShapeRows cleared it; RestoreShapeStates compares the
// rebuilt rows with it.
u8 ShapeRowStateShadow[kShapeRowStateTableSize] = {};
u8 ShapeKeepPhase = 0;

namespace {

// Runs on from layer to layer and row to row, so the same list built twice can get different
// random spreads. ResetShapeRuntime sets it back to 0.
u16 g_SpreadSeed = 0;

// Looked up afresh on each call because ResizeShapeRow moves rows. It does not test `row`; callers
// do so first.
u32 RowStart(u8 row) { return ShapeInstanceOffset(ShapeRowIndex[row]); }
// Instances of a row, its end record not counted; never relies on the end mark.
u32 RowInstances(u8 row) {
  const u32 records = ShapeRowRecords(row);
  return records == 0 ? 0 : records - 1;
}
u32 RowInstance(u8 row, u32 i) { return RowStart(row) + i * kShapeInstanceSize; }

// Only rows up to the Editor's have state records of their own; the records after the
// Editor's hold its run-on element states.
bool RowHasStates(u8 row) { return row <= kEditorShapeRow; }
u32 ElementCapacity(u8 row) { return row == kEditorShapeRow ? kShapeStateWorkStates : kPlaybackShapeStates; }
u32 ElementStateOffset(u8 row, u32 element) {
  return ShapeRowStateOffset(row) + kShapeStateElementField + element;
}
// The stored count as it is; code that indexes the state array with it limits it to the array's
// room first.
u32 ElementCount(u8 row) { return Load16(ShapeRowStateOffset(row) + kShapeStateElementsField); }

void ClearRowStates(u8 row, u16 elements) {
  if (!RowHasStates(row)) return;
  const u32 rec = ShapeRowStateOffset(row);
  Store16(rec + kShapeStateElementsField, elements);
  Store8(rec + kShapeStateRowField, kShapeStateNone);
  Store8(rec + kShapeStateMixedField, 0);
  // Clears the whole array and not just `elements` entries, so states of a longer earlier list
  // cannot show through.
  std::memset(ArenaPtr(ElementStateOffset(row, 0)), 0, ElementCapacity(row));
}

// Setting the whole row clears the mixed mark. Setting one element raises it and leaves the row
// state alone, and the mark stays even if all elements later agree again. An element beyond the
// count changes nothing.
void SetRowStates(u8 row, u16 element, u8 state) {
  if (!RowHasStates(row)) return;
  const u32 rec = ShapeRowStateOffset(row);
  const u32 count = std::min(ElementCount(row), ElementCapacity(row));
  if (element == kAllShapeElements) {
    Store8(rec + kShapeStateRowField, state);
    for (u32 e = 0; e < count; ++e) Store8(ElementStateOffset(row, e), state);
    Store8(rec + kShapeStateMixedField, 0);
  } else if (element < count) {
    Store8(ElementStateOffset(row, element), state);
    Store8(rec + kShapeStateMixedField, 1);
  }
}

// A shape running backwards starts on the last phase of its period: a period of 1,000 gives 999
// for a negative speed and 0 otherwise. `speedField` chooses between the base and the current
// speed.
i32 StartPhase(u32 inst, u32 speedField) {
  const i8 speed = static_cast<i8>(Load8(inst + speedField));
  return speed < 0 ? static_cast<i32>(Load32(inst + kShapePeriodField)) - 1 : 0;
}

// Output and advance off, back at the start phase; `stopped` keeps the cell claimed.
void TurnOff(u32 inst, u8 stopped) {
  // `stopped` is or-ed in after the three run flags are cleared, so it has to be kShapeFlagStopped
  // or 0.
  const u8 flags = Load8(inst + kShapeFlagsField);
  Store8(inst + kShapeFlagsField,
         static_cast<u8>((flags & ~(kShapeFlagOutput | kShapeFlagAdvancing | kShapeFlagStopped)) | stopped));
  Store32(inst + kShapePhaseField, static_cast<u32>(StartPhase(inst, kShapeBaseSpeedField)));
}

bool OfElement(u32 inst, u16 element) {
  return element == kAllShapeElements || Load16(inst + kShapeElementField) == element;
}

// Runs `change` over the row's instances of the element; the output is rebuilt when there
// was one, whether or not it changed.
template <typename Change>
void ChangeRowInstances(u8 row, u16 element, Change change) {
  // The instance count is taken once before the loop, so `change` must not resize any row.
  if (row >= kShapeInstanceRows) return;
  bool any = false;
  const u32 n = RowInstances(row);
  for (u32 i = 0; i < n; ++i) {
    const u32 inst = RowInstance(row, i);
    if (!OfElement(inst, element)) continue;
    any = true;
    change(inst);
  }
  if (any) PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

// The instance of a row with a cell, 0 when there is none.
u32 FindRowInstance(u8 row, u16 cell) {
  const u32 n = RowInstances(row);
  for (u32 i = 0; i < n; ++i) {
    const u32 inst = RowInstance(row, i);
    if (Load16(inst) == cell) return inst;
  }
  return 0;
}
// The first instance of a row at or above a cell, 0 when there is none.
u32 FindRowInstanceFrom(u8 row, u16 cell) {
  const u32 n = RowInstances(row);
  for (u32 i = 0; i < n; ++i) {
    const u32 inst = RowInstance(row, i);
    // The hit may lie on a higher cell than the one asked for. LinkShapeRows relies on
    // SameShapeInstance to turn such a hit down.
    if (Load16(inst) >= cell) return inst;
  }
  return 0;
}

// A slot's bytes, as used below, are the mode, the function, a signed amount and a group or step
// count.
u32 SlotOffset(u32 layer, u32 k) { return layer + kLayerSlotsField + k * kLayerSlotSize; }
// The first game slot of a mode, 0 when the layer has none.
u32 FindSlot(u32 layer, u8 mode) {
  for (u32 k = 0; k < kLayerSlots; ++k)
    if (Load8(SlotOffset(layer, k)) == mode) return SlotOffset(layer, k);
  return 0;
}
// The first "Form" slot for an axis (its function byte names the axis from 0).
u32 FindFormSlot(u32 layer, u8 axis) {
  for (u32 k = 0; k < kLayerSlots; ++k) {
    const u32 slot = SlotOffset(layer, k);
    // Axes count from 1 and the function byte from 0, so axis 2 looks for function 1.
    if (Load8(slot) == kSlotForm && Load8(slot + 1) == axis - 1) return slot;
  }
  return 0;
}

// `n` is the number of items and `e` the item's index. A group in the slot's last byte folds them:
// n = 10, e = 7 with group 4 becomes n = 4, e = 3, so the spread repeats every 4 items.
i32 SpreadOffset(u32 slot, i32 n, i32 e) {
  const i32 g = Load8(slot + 3);
  if (g != 0) {
    e %= g;
    n = g;
  }
  return ShapeRampValue(Load8(slot + 1), static_cast<i8>(Load8(slot + 2)), n, e, []() -> i32 {
    // Cut to 16 bits at each step; from 0 the seed runs 12, 1,488 and on.
    g_SpreadSeed = static_cast<u16>(g_SpreadSeed * 123 + 12);
    return g_SpreadSeed;
  });
}

// `end` is the phase at which the segment gives way to the next. `offset` is cut to 16 bits, and
// for a constant segment it carries the held value instead of a wave position.
void SetSegment(u8* inst, u32 k, i32 end, u8 kind, u8 wave, i32 offset) {
  u8* s = inst + kShapeSegmentsField + k * kShapeSegmentSize;
  StoreLE32(s + kSegmentEnd, static_cast<u32>(end));
  s[kSegmentKind] = kind;
  s[kSegmentWave] = wave;
  StoreLE16(s + kSegmentOffset, static_cast<u16>(static_cast<i16>(offset)));
}

// Every layer of a list: visit(shape, layer). Nothing for a damaged list.
template <typename Visit>
void ForEachLayer(LevelListRef list, Visit visit) {
  // The first walk visits nothing and only checks the list, so damage near the end gives no layers
  // at all instead of the ones before it.
  if (WalkShapes(list, [](u32, u32, u32) { return true; }) == 0) return;
  WalkShapes(list, [&](u32 shape, u32 layersAt, u32 layers) {
    for (u32 l = 0; l < layers; ++l) visit(shape, layersAt + 2 + l * kShapeLayerSize);
    return true;
  });
}

u8 g_CellSeen[kLevelImageCells];

// Asks whether two instances trace the same curve on the same cell at the same speed. Run flags,
// phase, size, size modulation, level, rate and element number are left out, so rows that differ
// only in these can still be linked.
bool SameShapeInstance(u32 a, u32 b) {
  constexpr u8 kCompared = kShapeFlagLifted | kShapeFlagLowered | kShapeFlagInverted | kShapeFlag16Bit;
  return Load16(a) == Load16(b) &&
         (Load8(a + kShapeFlagsField) & kCompared) == (Load8(b + kShapeFlagsField) & kCompared) &&
         Load8(a + kShapeBaseSpeedField) == Load8(b + kShapeBaseSpeedField) &&
         Load8(a + kShapeSpeedModField + kModSteps) == Load8(b + kShapeSpeedModField + kModSteps) &&
         Load8(a + kShapeSpeedModField + kModFunction) == Load8(b + kShapeSpeedModField + kModFunction) &&
         Load8(a + kShapeSpeedModField + kModAmount) == Load8(b + kShapeSpeedModField + kModAmount) &&
         std::memcmp(ArenaPtr(a + kShapeSegmentsField), ArenaPtr(b + kShapeSegmentsField),
                     kShapeSegments * kShapeSegmentSize) == 0 &&
         Load32(a + kShapePeriodField) == Load32(b + kShapePeriodField);
}

}  // namespace

u32 ShapeRowRecords(u8 row) {
  if (row >= kShapeInstanceRows) return 0;
  return ShapeRowIndex[row + 1] - ShapeRowIndex[row];
}

u32 FreeShapeRecords() {
  // The last index entry is the total in use; a total at or past the pool's size gives 0 and not a
  // wrapped difference.
  const u32 used = ShapeRowIndex[kShapeInstanceRows];
  return used >= kShapeInstancePoolRecords ? 0 : kShapeInstancePoolRecords - used;
}

void ResetShapeRows() {
  // Each row gets one record, its end mark, so row r starts at record r and the total equals the
  // number of rows.
  for (u32 row = 0; row < kShapeInstanceRows; ++row) {
    ShapeRowIndex[row] = row;
    Store16(ShapeInstanceOffset(row), kShapeListEnd);
  }
  ShapeRowIndex[kShapeInstanceRows] = kShapeInstanceRows;
  // The copy must come before the clearing below, as RestoreShapeStates has no other source for
  // the earlier states.
  std::memcpy(ShapeRowStateShadow, ArenaPtr(kShapeRowStateOffset), kShapeRowStateTableSize);
  std::memset(ArenaPtr(kShapeRowStateOffset), 0, kShapeRowStateTableSize);
}

void ApplyShapeState(u8 row, u16 element, u8 state) {
  if (state == kShapeStatePlay) {
    PlayShapeRow(row, element);
  } else if (state == kShapeStatePause) {
    PauseShapeRow(row, element);
  } else {
    StopShapeRow(row, element);
  }
}

void RestoreShapeStates() {
  for (u8 row = 0; row <= kEditorShapeRow; ++row) {
    const u32 rec = ShapeRowStateOffset(row);
    const u8* shadow = ShapeRowStateShadow + row * kShapeRowSize;
    const u8 state = Load8(rec + kShapeStateRowField);
    const u8 kept = shadow[kShapeStateRowField];
    // Touches only rows that have a state now and had one before the reset, so it has to run after
    // the rows were rebuilt and set going; straight after ResetShapeRows it does nothing.
    if (state == 0 || kept == 0) continue;
    // The whole row goes first because it overwrites every element state; the loop below then
    // corrects the elements that differed.
    if (state != kept) ApplyShapeState(row, kAllShapeElements, kept);
    const u32 count = std::min<u32>(ElementCount(row), kPlaybackShapeStates);
    for (u32 e = 0; e < count; ++e) {
      const u8 want = shadow[kShapeStateElementField + e];
      if (Load8(ElementStateOffset(row, e)) != want) ApplyShapeState(row, static_cast<u16>(e), want);
    }
  }
}

// Leaves every index entry at 0, so each row has no records, not even an end mark. ResetShapeRows
// gives the rows their first record.
void ResetShapeRuntime() {
  std::memset(ShapeRowIndex, 0, sizeof ShapeRowIndex);
  std::memset(ShapeRowStateShadow, 0, sizeof ShapeRowStateShadow);
  ShapeKeepPhase = 0;
  g_SpreadSeed = 0;
  ResetShapeGeneratorSeed();
}

// Makes room by sliding all later rows. If row 5 holds records 10 to 13 of 100 in use and grows to
// 6 records, the 86 records from 14 on move to 16 and the later index entries rise by 2. Instance
// offsets taken before the call may be stale after it. The row's own records are not written, so
// the caller must fill them and set the end mark. On false nothing has moved.
bool ResizeShapeRow(u8 row, u32 records) {
  if (row >= kShapeInstanceRows || records == 0) return false;
  const u32 old = ShapeRowRecords(row);
  if (records > old && records - old > FreeShapeRecords()) return false;
  const u32 from = ShapeRowIndex[row + 1];
  const u32 moved = ShapeRowIndex[kShapeInstanceRows] - from;
  const u32 to = from + records - old;
  std::memmove(ArenaPtr(ShapeInstanceOffset(to)), ArenaPtr(ShapeInstanceOffset(from)), moved * kShapeInstanceSize);
  // Runs up to and including the last entry, so the total in use shifts as well.
  for (u32 r = row + 1u; r <= kShapeInstanceRows; ++r) ShapeRowIndex[r] = ShapeRowIndex[r] + records - old;
  return true;
}

void ClearShapeRow(u8 row) {
  if (row >= kShapeInstanceRows) return;
  // A row never goes below one record, which holds its end mark.
  ResizeShapeRow(row, 1);
  Store16(RowStart(row), kShapeListEnd);
  ClearRowStates(row, 0);
}

// Counts a cell once however many layers drive it, plus one for the end record: two layers over
// the same 3 cells need 4 records. A damaged or empty list gives 1.
u32 CountShapeInstances(LevelListRef list) {
  std::memset(g_CellSeen, 0, sizeof g_CellSeen);
  u32 cells = 0;
  ForEachLayer(list, [&](u32 shape, u32 layer) {
    ForEachShapeLayerCell(shape, layer, [&](u16 cell, bool, u8, bool, u32, u32) {
      if (g_CellSeen[cell] != 0) return;
      g_CellSeen[cell] = 1;
      ++cells;
    });
  });
  return cells + 1;
}

void SetupShapeInstance(u8* inst, u32 layer, u32 count, u32 left, u8 axis) {
  i32 n = static_cast<i32>(count);
  // BuildShapeRow passes n - i as `left`, so `e` is the target's index from 0.
  i32 e = static_cast<i32>(count - left);
  const u8 code = Load8(layer + kShapeLayerCodeField);

  i32 size = Load8(layer + kLayerSizeField);
  // Only the codes with several axes take a "Form" amount, added as a signed value to the layer's
  // size.
  if (code == kShapeCodePanTilt || code == kShapeCodeColourMix)
    if (const u32 form = FindFormSlot(layer, axis)) size += static_cast<i8>(Load8(form + 2));
  if (const u32 slot = FindSlot(layer, kSlotSizeIt)) size += SpreadOffset(slot, n, e);
  // Clamped after all parts are summed: 80 with a form of -30 and a spread of 70 makes 120 and is
  // stored as 100. The base value is what PlayShapeRow goes back to on a fresh start.
  size = std::clamp(size, 0, 100);
  inst[kShapeBaseSizeField] = static_cast<u8>(size);
  inst[kShapeSizeField] = static_cast<u8>(size);

  const i32 rate = static_cast<i8>(Load8(layer + kLayerRateField));
  i32 speed = rate;
  if (const u32 slot = FindSlot(layer, kSlotRateIt)) {
    if (Load8(slot + 1) == kFn2) {
      // The second half of the items turns the other way.
      const i32 a = static_cast<i8>(Load8(slot + 2));
      const i32 g = Load8(slot + 3);
      const i32 sn = g != 0 ? g : n;
      const i32 se = g != 0 ? e % g : e;
      // The first half is rounded up, so an odd middle item turns forward. With 5 items h is 3:
      // items 0 to 2 take ramp steps 0 to 2, and items 3 and 4 take steps 1 and 0 with the sign
      // reversed, so item 4 mirrors item 0.
      const i32 h = sn / 2 + sn % 2;
      speed = se < h ? rate + ShapeScaleRamp(a, se, h - 1) : -(rate + ShapeScaleRamp(a, sn - se - 1, h - 1));
    } else {
      speed = rate + SpreadOffset(slot, n, e);
    }
  }
  // The limit also keeps the value inside the signed byte it is stored in.
  speed = std::clamp(speed, -100, 100);
  inst[kShapeBaseSpeedField] = static_cast<u8>(static_cast<i8>(speed));
  inst[kShapeSpeedField] = static_cast<u8>(static_cast<i8>(speed));

  // Folds the items for the phase spread or chase below. It has to follow the size and rate
  // spreads, which take the full count and apply the group of their own slot.
  if (const i32 g = Load8(layer + kLayerGroupField); g != 0) {
    n = g;
    e %= g;
  }

  u8 wave = Load8(layer + kLayerWave1Field);
  i32 offset = 0;
  u8 kind = kSegmentKindWave;
  // Axis 1 keeps the first waveform at offset 0. The other two bring their own waveform and start
  // offset, and only axis 2 can be of the double kind.
  if (axis == 2) {
    wave = Load8(layer + kLayerWave2Field);
    offset = static_cast<i16>(Load16(layer + kLayerOffset2Field));
    if (Load8(layer + kLayerDoubleField) != 0) kind = kSegmentKindDouble;
  } else if (axis == 3) {
    wave = Load8(layer + kLayerWave3Field);
    offset = static_cast<i16>(Load16(layer + kLayerOffset3Field));
  }
  // A damaged layer's waveform plays the sine, never a table beyond the ten.
  if (wave >= kShapeWaveforms) wave = 0;

  const u8 type = Load8(layer + kLayerTypeField);
  i32 period = kShapeCycle;
  if (type == kShapeTypeChase0 || type == kShapeTypeChase1) {
    // A period of n cycles must stay within the i32 phase.
    constexpr i32 kMaxChaseItems = 8'191;
    // Items past the limit share the last place: with n = 10,000, item 9,000 becomes item 8,190 of
    // 8,191.
    if (n > kMaxChaseItems) {
      n = kMaxChaseItems;
      e = std::min(e, n - 1);
    }
    // The value held while an item waits is the waveform's own value at its start offset, so the
    // output rests where the wave begins.
    const i32 hold = ShapeWaveSample(wave, offset);
    if (type == kShapeTypeChase0) {
      // Items run one after another. For item 1 of 4 the value holds for one cycle, the wave runs
      // during the second and the value holds again up to the fourth. The first item's leading
      // segment and the last item's trailing one have no length.
      SetSegment(inst, 0, e * kShapeCycle, kSegmentKindConstant, wave, hold);
      SetSegment(inst, 1, e * kShapeCycle + kShapeCycle, kind, wave, offset);
      SetSegment(inst, 2, n * kShapeCycle, kSegmentKindConstant, wave, hold);
      period = n * kShapeCycle;
    } else {
      const i32 half = kShapeCycle / 2;
      // Items start half a cycle apart, so neighbours overlap. For item 1 of 4 the wave runs from
      // 0.5 to 1.5 cycles in a period of 2.5, and item 3 ends exactly with the period.
      SetSegment(inst, 0, e * half, kSegmentKindConstant, wave, hold);
      SetSegment(inst, 1, e * half + kShapeCycle, kind, wave, offset);
      SetSegment(inst, 2, (n + 1) * half, kSegmentKindConstant, wave, hold);
      period = (n + 1) * half;
    }
  } else {
    switch (type) {
      // The factor is the spread over all items in wave samples: 4 items of type 1 start at 0, 64,
      // 128 and 192, and type 4 spreads them four times as far. `n` is at least 1 here, since it
      // is a nonzero target count or group.
      case 1: offset += e * 256 / n; break;
      case 2: offset += e * 512 / n; break;
      case 3: offset += e * 768 / n; break;
      case 4: offset += e * 1024 / n; break;
      case 5: offset += e * 1536 / n; break;
      case 6: offset += e * 2048 / n; break;
      // Even items start from 256 and odd ones from 768, both falling with the index: 4 items give
      // 256, 704, 128 and 576.
      case 7: offset += ((e & 1) != 0 ? 768 : 256) - e * 256 / n; break;
      case kShapeTypeFree8: offset += (e & 1) != 0 ? 512 : 0; break;
      default: break;
    }
    // The remainder brings the offset back within one waveform and lets it fit 16 bits; it keeps
    // its sign, so a negative start offset stays negative.
    SetSegment(inst, 0, kShapeCycle, kind, wave, offset % static_cast<i32>(kShapeWaveSamples));
  }
  StoreLE32(inst + kShapePeriodField, static_cast<u32>(period));
  // The same rule as StartPhase, worked out from the local speed.
  StoreLE32(inst + kShapePhaseField, static_cast<u32>(speed < 0 ? period - 1 : 0));
}

// Fills the records the row already has and does not resize it, so LoadShapeRow sizes it
// beforehand. The instances get no output or advance flag and stay idle until PlayShapeRow or
// PauseShapeRow.
void BuildShapeRow(u8 row, LevelListRef list, u8 level, u8 rate) {
  if (row >= kShapeInstanceRows) return;
  const u32 start = RowStart(row);
  const u32 capacity = ShapeRowRecords(row);
  // The end mark in the first record empties the row before the first instance is added.
  Store16(start, kShapeListEnd);
  u32 element = 0;
  ForEachLayer(list, [&](u32 shape, u32 layer) {
    u8 t[kShapeInstanceSize] = {};
    // The number rises for every layer, even one that drives no cell, so it stays equal to the
    // layer's index in the list and to its place in the element states.
    StoreLE16(t + kShapeElementField, static_cast<u16>(element++));
    const i8 direction = static_cast<i8>(Load8(layer + kLayerDirectionField));
    const u8 lift = direction < 0 ? kShapeFlagLifted : direction > 0 ? kShapeFlagLowered : 0;
    t[kShapeSyncRowField] = kShapeSyncNone;
    StoreLE16(t + kShapeSyncCellField, kShapeListEnd);
    if (const u32 slot = FindSlot(layer, kSlotSizeCy)) {
      // The slot stores the steps less 2, so a stored 0 gives 2 steps.
      t[kShapeSizeModField + kModSteps] = static_cast<u8>(Load8(slot + 3) + 2);
      t[kShapeSizeModField + kModFunction] = Load8(slot + 1);
      t[kShapeSizeModField + kModAmount] = Load8(slot + 2);
    }
    if (const u32 slot = FindSlot(layer, kSlotRateCy)) {
      t[kShapeSpeedModField + kModSteps] = static_cast<u8>(Load8(slot + 3) + 2);
      t[kShapeSpeedModField + kModFunction] = Load8(slot + 1);
      t[kShapeSpeedModField + kModAmount] = Load8(slot + 2);
    }
    t[kShapeLevelField] = level;
    t[kShapeRateField] = rate;
    // One template serves all cells of the layer; the cell, the flags and the fields
    // SetupShapeInstance writes are replaced for each cell, the rest is shared.
    ForEachShapeLayerCell(shape, layer, [&](u16 cell, bool wide, u8 axis, bool inverted, u32 i, u32 n) {
      StoreLE16(t + kShapeCellField, cell);
      t[kShapeFlagsField] =
          static_cast<u8>(lift | (wide ? kShapeFlag16Bit : 0) | (inverted ? kShapeFlagInverted : 0));
      SetupShapeInstance(t, layer, n, n - i, axis);
      AddShapeGenerator(start, capacity, t);
    });
  });
  // Elements past the state array's room run without a state of their own.
  if (RowHasStates(row))
    Store16(ShapeRowStateOffset(row) + kShapeStateElementsField,
            static_cast<u16>(std::min<u32>(element, ElementCapacity(row))));
}

void LoadShapeRow(u8 row, BlockHandle list, u8 level, u8 rate) {
  if (row >= kShapeInstanceRows) return;
  if (list == 0) {
    ClearShapeRow(row);
    return;
  }
  const LevelListRef ref = ListOfHandle(list);
  const u32 n = CountShapeInstances(ref);
  // The row's present records count as available because they are reused: with 10 of its own and 5
  // free, a list may need up to 15.
  if (n > ShapeRowRecords(row) + FreeShapeRecords()) {
    ShowMessage(kMsgShapeMemoryFull);
    ClearShapeRow(row);
    return;
  }
  ResizeShapeRow(row, n);
  // Comes before the build, which stores the new element count in the record cleared here.
  ClearRowStates(row, 0);
  BuildShapeRow(row, ref, level, rate);
}

void PlayShapeRow(u8 row, u16 element) {
  ChangeRowInstances(row, element, [](u32 inst) {
    u8 flags = Load8(inst + kShapeFlagsField);
    // An instance without output starts afresh from its base size and speed. A paused one still
    // has output, so it carries on with its current values and phase.
    if ((flags & kShapeFlagOutput) == 0) {
      Store8(inst + kShapeSizeField, Load8(inst + kShapeBaseSizeField));
      Store8(inst + kShapeSpeedField, Load8(inst + kShapeBaseSpeedField));
      Store8(inst + kShapeSizeModField + kModPosition, 0);
      Store8(inst + kShapeSpeedModField + kModPosition, 0);
    }
    flags = static_cast<u8>((flags | kShapeFlagOutput | kShapeFlagAdvancing) & ~kShapeFlagStopped);
    Store8(inst + kShapeFlagsField, flags);
    const u8 sync = Load8(inst + kShapeSyncRowField);
    if (sync < kShapeSyncNone) {
      const u16 own = Load16(inst + kShapeCellField);
      const u16 cell = Load16(inst + kShapeSyncCellField);
      // kShapeListEnd as the sync cell means the leader is the instance with this one's own cell;
      // otherwise all instances of the element follow one named cell.
      const u32 leader = sync < kShapeInstanceRows ? FindRowInstance(sync, cell == kShapeListEnd ? own : cell) : 0;
      const i32 period = static_cast<i32>(Load32(inst + kShapePeriodField));
      const i32 phase = leader != 0 ? static_cast<i32>(Load32(leader + kShapePhaseField)) : -1;
      // A leader's phase is taken only when it lies within this instance's period.
      Store32(inst + kShapePhaseField,
              static_cast<u32>(phase >= 0 && phase < period ? phase : StartPhase(inst, kShapeSpeedField)));
      Store8(inst + kShapeSyncRowField, kShapeSyncDone);
    }
  });
  SetRowStates(row, element, kShapeStatePlay);
}

void PauseShapeRow(u8 row, u16 element) {
  ChangeRowInstances(row, element, [](u32 inst) {
    const u8 flags = Load8(inst + kShapeFlagsField);
    // Output is switched on even for an instance that was off, so it holds its value at the
    // present phase, and a later PlayShapeRow resumes from there.
    Store8(inst + kShapeFlagsField,
           static_cast<u8>((flags | kShapeFlagOutput) & ~(kShapeFlagAdvancing | kShapeFlagStopped)));
  });
  SetRowStates(row, element, kShapeStatePause);
}

void StopShapeRow(u8 row, u16 element) {
  ChangeRowInstances(row, element, [](u32 inst) { TurnOff(inst, kShapeFlagStopped); });
  SetRowStates(row, element, kShapeStateStop);
}

// Unlike StopShapeRow it leaves the stopped flag clear and sets the states back to none, while the
// element count is kept.
void ResetShapeRow(u8 row) {
  ChangeRowInstances(row, kAllShapeElements, [](u32 inst) { TurnOff(inst, 0); });
  if (row < kShapeInstanceRows) ClearRowStates(row, static_cast<u16>(ElementCount(row)));
}

bool HasShapeElementState(u8 row, u16 element) {
  // Bounded by the array's room and not by the row's element count; unused elements read as none
  // because ClearRowStates zeroes the whole array.
  if (!RowHasStates(row) || element >= ElementCapacity(row)) return false;
  return Load8(ElementStateOffset(row, element)) != kShapeStateNone;
}

void SetShapeRowLevel(u8 row, u8 which, u8 value) {
  if (row >= kShapeInstanceRows) return;
  const u32 n = RowInstances(row);
  for (u32 i = 0; i < n; ++i) {
    const u32 inst = RowInstance(row, i);
    // An instance linked by LinkShapeRows takes 255 for both values, whatever `which` and `value`
    // say.
    if (Load8(inst + kShapeSyncRowField) != kShapeSyncNone) {
      Store8(inst + kShapeLevelField, 255);
      Store8(inst + kShapeRateField, 255);
      continue;
    }
    // Bit 0 of `which` selects the level and bit 1 the rate, so 3 sets both.
    if ((which & 1) != 0) Store8(inst + kShapeLevelField, value);
    if ((which & 2) != 0) Store8(inst + kShapeRateField, value);
  }
}

// Prepares `row` to take over its phases from `other`, one element at a time. The links are only
// noted here; PlayShapeRow reads the leader's phase, so this has to run before it.
void LinkShapeRows(u8 row, u8 other) {
  if (row >= kShapeInstanceRows || other >= kShapeInstanceRows || row == other) return;
  const u32 n = RowInstances(row);
  for (u32 i = 0; i < n; ++i) {
    const u32 first = RowInstance(row, i);
    const u16 element = Load16(first + kShapeElementField);
    bool seen = false;
    // Each element is handled at its first instance; later instances of the same element are
    // passed over.
    for (u32 j = 0; j < i && !seen; ++j) seen = Load16(RowInstance(row, j) + kShapeElementField) == element;
    if (seen) continue;
    const u32 match = FindRowInstanceFrom(other, Load16(first));
    if (match == 0 || !SameShapeInstance(first, match)) continue;
    // `whole` holds while every instance has an equal in the other row and all of those belong to
    // one element. `samePhase` holds while the equals that were found stand at one phase.
    bool whole = true;
    bool samePhase = true;
    for (u32 j = i + 1; j < n; ++j) {
      const u32 inst = RowInstance(row, j);
      if (Load16(inst + kShapeElementField) != element) continue;
      const u32 found = FindRowInstanceFrom(other, Load16(inst));
      if (found == 0 || !SameShapeInstance(inst, found)) {
        whole = false;
        continue;
      }
      if (Load16(found + kShapeElementField) != Load16(match + kShapeElementField)) whole = false;
      if (Load32(found + kShapePhaseField) != Load32(match + kShapePhaseField)) samePhase = false;
    }
    // With cells 10, 11 and 12 and equals only for 10 and 11 at the same phase, all three follow
    // cell 10. If the phases differ as well, no single leader would do and the element stays
    // unlinked.
    if (!whole && !samePhase) continue;
    const u16 cell = whole ? kShapeListEnd : Load16(match);
    for (u32 j = i; j < n; ++j) {
      const u32 inst = RowInstance(row, j);
      if (Load16(inst + kShapeElementField) != element) continue;
      Store8(inst + kShapeSyncRowField, other);
      Store16(inst + kShapeSyncCellField, cell);
    }
  }
}

// Copies instances and state record; the source row keeps its own. If the pool has no room, the
// target row is emptied and the source is untouched.
void MoveShapeRowInstances(u8 from, u8 to) {
  if (from >= kShapeInstanceRows || to >= kShapeInstanceRows || from == to) return;
  const u32 records = std::max<u32>(ShapeRowRecords(from), 1);
  if (!ResizeShapeRow(to, records)) {
    ShowMessage(kMsgShapeMemoryFull);
    ClearShapeRow(to);
    return;
  }
  // The resize may have moved the source row; both starts are taken afterwards.
  std::memmove(ArenaPtr(RowStart(to)), ArenaPtr(RowStart(from)), (records - 1) * kShapeInstanceSize);
  // The end record is left out of the copy and written anew, which also covers a source row
  // without any records.
  Store16(RowInstance(to, records - 1), kShapeListEnd);
  if (RowHasStates(from) && RowHasStates(to))
    std::memcpy(ArenaPtr(ShapeRowStateOffset(to)), ArenaPtr(ShapeRowStateOffset(from)), kShapeRowSize);
}

void PurgeShapeRow(u8 row) {
  if (row >= kShapeInstanceRows) return;
  const u32 n = RowInstances(row);
  const u32 channels = ChannelCount();
  u32 kept = 0;
  for (u32 i = 0; i < n; ++i) {
    const u32 inst = RowInstance(row, i);
    const u32 cell = Load16(inst);
    // Cells below the channel count are channels; above it, each fixture has a block of
    // kFixtureAttributes cells, so the division gives its index.
    const u32 fixture = cell < channels ? 0 : (cell - channels) / kFixtureAttributes;
    const bool stays =
        cell < channels || (fixture < kFixtureCount && FixtureSlotOf(fixture) < kFixtureTypeSlotCount);
    if (!stays) continue;
    // Kept instances move down over the dropped ones in their old order; `kept` never passes `i`,
    // so no unread record is overwritten.
    if (kept != i) std::memmove(ArenaPtr(RowInstance(row, kept)), ArenaPtr(inst), kShapeInstanceSize);
    ++kept;
  }
  if (kept == n) return;
  // Written before the shrink: with 3 of 5 instances left the mark goes into record 3 and the row
  // keeps 4 records. The row's element states are not changed.
  Store16(RowInstance(row, kept), kShapeListEnd);
  ResizeShapeRow(row, kept + 1);
}

}  // namespace zn
