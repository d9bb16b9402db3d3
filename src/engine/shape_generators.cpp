// The shape generators: the waveforms, the per-tick phase advance of the rows and the
// generator list, the claims the mix rebuild makes on cells, and the evaluation of the
// winning generators into the output levels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/fixture_patch.h"
#include "core/level_lists.h"
#include "core/level_math.h"
#include "engine/shapes_runtime.h"

namespace zn {

namespace {

using WaveTable = std::array<std::array<i16, kShapeWaveSamples>, kShapeWaveforms>;

WaveTable BuildWaveTables() {
  WaveTable t{};
  constexpr i32 kFull = 32767;
  constexpr i32 kSwing = 2 * kFull;
  constexpr double kTwoPi = 6.283185307179586476925;
  for (i32 i = 0; i < static_cast<i32>(kShapeWaveSamples); ++i) {
    const double angle = kTwoPi * i / static_cast<double>(kShapeWaveSamples);
    i32 v[kShapeWaveforms];
    v[0] = static_cast<i32>(std::lround(kFull * std::sin(angle)));
    v[1] = static_cast<i32>(std::lround(kFull * std::cos(angle)));
    v[2] = i <= 256 ? -kFull + i * kSwing / 256 : i <= 512 ? kFull : i <= 768 ? kFull - (i - 512) * kSwing / 256 : -kFull;
    v[3] = i <= 682 ? -kFull + i * kSwing / 682 : kFull - (i - 682) * kSwing / 341;
    v[4] = i <= 341 ? -kFull + i * kSwing / 341 : i <= 682 ? kFull - (i - 341) * kSwing / 341 : -kFull;
    v[5] = i < 512 ? -kFull : kFull;
    v[6] = (i >= 432 && i <= 527) || i >= 928 ? kFull : -kFull;
    v[7] = 64 * i - kFull;
    v[8] = kFull - 64 * i;
    v[9] = std::min(kFull, -kFull + 128 * std::min(i, 1024 - i));
    for (u32 w = 0; w < kShapeWaveforms; ++w) t[w][static_cast<u32>(i)] = static_cast<i16>(v[w]);
  }
  return t;
}

const WaveTable& WaveTables() {
  static const WaveTable tables = BuildWaveTables();
  return tables;
}

constexpr std::array<i32, 101> kSpeedSteps = {
    0,     264,   352,   421,   482,   538,   591,   642,   690,   738,   785,   832,   878,   924,   970,
    1016,  1063,  1109,  1156,  1204,  1252,  1300,  1349,  1399,  1450,  1501,  1554,  1607,  1661,  1716,
    1773,  1831,  1890,  1950,  2012,  2075,  2140,  2206,  2274,  2344,  2416,  2490,  2567,  2645,  2726,
    2809,  2895,  2983,  3075,  3169,  3268,  3369,  3474,  3584,  3697,  3815,  3938,  4065,  4198,  4337,
    4482,  4634,  4792,  4959,  5132,  5315,  5509,  5711,  5925,  6150,  6390,  6646,  6916,  7201,  7506,
    7834,  8186,  8561,  8971,  9409,  9884,  10402, 10968, 11578, 12261, 13016, 13855, 14793, 15849, 17066,
    18434, 20041, 21918, 24138, 26804, 30062, 34222, 39598, 46979, 65536, 131072};

// Size s scales the wave by 1.28 s / 128.
constexpr i32 SizeScale(u8 size) { return (128 * std::min<i32>(size, 100) + 50) / 100; }

u8 g_ModulatorSeed = 0;

u32 GeneratorRecord(u32 i) { return kShapeGeneratorListOffset + i * kShapeInstanceSize; }
u32 TouchMap(u32 mix) { return mix + kMixCellsSize; }

i32 NextModulatorValue(u32 mod, u32 wraps) {
  const u32 steps = Load8(mod + kModSteps);
  const u32 position = (Load8(mod + kModPosition) + wraps) % steps;
  Store8(mod + kModPosition, static_cast<u8>(position));
  return ShapeRampValue(Load8(mod + kModFunction), static_cast<i8>(Load8(mod + kModAmount)),
                        static_cast<i32>(steps), static_cast<i32>(position), []() -> i32 {
                          g_ModulatorSeed = static_cast<u8>(g_ModulatorSeed * 123 + 12);
                          return g_ModulatorSeed;
                        });
}

void AdvanceInstance(u32 inst, u32 ticks) {
  const i32 period = static_cast<i32>(Load32(inst + kShapePeriodField));
  if (period <= 0) return;
  i32 speed = static_cast<i8>(Load8(inst + kShapeSpeedField));
  const u8 rate = Load8(inst + kShapeRateField);
  if (rate < 254) speed = speed < 0 ? -ScaleLevel(static_cast<u8>(-speed), rate) : ScaleLevel(static_cast<u8>(speed), rate);
  i64 phase = static_cast<i32>(Load32(inst + kShapePhaseField)) + static_cast<i64>(ticks) * ShapeSpeedStep(speed);
  i64 wraps = 0;
  if (phase >= period) {
    wraps = phase / period;
    phase %= period;
  } else if (phase < 0) {
    wraps = (-phase + period - 1) / period;
    phase += wraps * period;
  }
  if (wraps != 0) {
    const u32 steps = static_cast<u32>(std::min<i64>(wraps, 255));
    if (Load8(inst + kShapeSizeModField + kModSteps) > 1) {
      const i32 size = Load8(inst + kShapeBaseSizeField) + NextModulatorValue(inst + kShapeSizeModField, steps);
      Store8(inst + kShapeSizeField, static_cast<u8>(std::clamp(size, 0, 100)));
    }
    if (Load8(inst + kShapeSpeedModField + kModSteps) > 1) {
      const i32 old = static_cast<i8>(Load8(inst + kShapeSpeedField));
      const i32 v = std::clamp(static_cast<i8>(Load8(inst + kShapeBaseSpeedField)) +
                                   NextModulatorValue(inst + kShapeSpeedModField, steps),
                               -100, 100);
      // Turning round mirrors the phase, so the wave runs back over where it came from.
      if (old < 0 && v >= 0) phase = (period - phase) % period;
      if (old >= 0 && v < 0) phase = period - 1 - phase;
      Store8(inst + kShapeSpeedField, static_cast<u8>(static_cast<i8>(v)));
    }
  }
  Store32(inst + kShapePhaseField, static_cast<u32>(static_cast<i32>(phase)));
}

// Advances the advancing instances of a run of records (up to its end record or `records`);
// true when one advanced.
bool AdvanceShapeInstances(u32 list, u32 records, u32 ticks) {
  bool moved = false;
  for (u32 i = 0; i < records; ++i) {
    const u32 inst = list + i * kShapeInstanceSize;
    if (Load16(inst) == kShapeListEnd) break;
    if ((Load8(inst + kShapeFlagsField) & kShapeFlagAdvancing) == 0) continue;
    AdvanceInstance(inst, ticks);
    moved = true;
  }
  return moved;
}

i32 GeneratorValue(u32 gen) {
  const i32 phase = static_cast<i32>(Load32(gen + kShapePhaseField));
  i32 start = 0;
  for (u32 k = 0; k < kShapeSegments; ++k) {
    const u32 seg = gen + kShapeSegmentsField + k * kShapeSegmentSize;
    const i32 end = static_cast<i32>(Load32(seg + kSegmentEnd));
    if (end < phase) {
      start = end;
      continue;
    }
    const i32 offset = static_cast<i16>(Load16(seg + kSegmentOffset));
    switch (Load8(seg + kSegmentKind)) {
      case kSegmentKindWave:
        return ShapeWaveSample(Load8(seg + kSegmentWave), ((phase - start) >> 8) + offset);
      case kSegmentKindDouble:
        return ShapeWaveSample(Load8(seg + kSegmentWave), ((phase - start) >> 7) + offset);
      default:
        return offset;
    }
  }
  return 0;
}

}  // namespace

i32 ShapeScaleRamp(i32 a, i32 x, i32 d) { return d <= 0 ? 0 : a * x / d; }

i32 ShapeRampValue(u8 function, i32 a, i32 n, i32 e, i32 (*draw)()) {
  const i32 h = n / 2 + n % 2;
  switch (function) {
    case kFnLin:
      return ShapeScaleRamp(a, e, n - 1);
    case kFn1:
      return e < h ? ShapeScaleRamp(a, e, h - 1) : ShapeScaleRamp(a, n - e - 1, h - 1);
    case kFn2:
      return e < h ? ShapeScaleRamp(a, e, h - 1) : -ShapeScaleRamp(a, n - e - 1, h - 1);
    case kFnSin: {
      const i32 q = h;
      const i32 h2 = q / 2 + q % 2;
      const auto hump = [&](i32 x) {
        return x < h2 ? ShapeScaleRamp(a, x, h2 - 1) : ShapeScaleRamp(a, q - x - 1, h2 - 1);
      };
      return e < q ? hump(e) : -hump(n - e - 1);
    }
    case kFnRnd: {
      const i32 seed = draw();
      if (a > 0) return seed % a;
      if (a < 0) return -(seed % -a);
      return 0;
    }
    default:
      return 0;
  }
}

void ResetShapeGeneratorSeed() { g_ModulatorSeed = 0; }

i16 ShapeWaveSample(u8 waveform, i32 index) {
  const u32 at = static_cast<u32>(index) & (kShapeWaveSamples - 1);
  return WaveTables()[waveform < kShapeWaveforms ? waveform : 0][at];
}

i32 ShapeSpeedStep(i32 speed) {
  const i32 s = std::clamp(speed, -100, 100);
  return s < 0 ? -kSpeedSteps[static_cast<u32>(-s)] : kSpeedSteps[static_cast<u32>(s)];
}

namespace {

// The generator list behind the mix. A rebuild appends each new cell at the end (the rows
// come one after another, each in its own cell order) and finds a listed cell through
// g_CellSlot, a sparse index that is right for a cell exactly when the record it names
// holds that cell; the list is put in cell order once, before anything reads it in order.
// g_ListCount is the record count while the list's end record stands there, kListUnknown
// when the list was written elsewhere and must be walked again.
constexpr u32 kListUnknown = 0xFFFF'FFFF;
u32 g_ListCount = kListUnknown;
bool g_ListSorted = true;
u16 g_CellSlot[kLevelImageCells] = {};
u8 g_SortBuffer[kShapeGeneratorListSize];
u32 g_SortKeys[2][kShapeInstancePoolRecords];

// Walks the list: its count, whether it is in cell order, and the index of each cell.
void RecountList() {
  u32 n = 0;
  g_ListSorted = true;
  for (; n < kShapeInstancePoolRecords; ++n) {
    const u16 cell = Load16(GeneratorRecord(n));
    if (cell == kShapeListEnd) break;
    if (n > 0 && cell <= Load16(GeneratorRecord(n - 1))) g_ListSorted = false;
    if (cell < kLevelImageCells) g_CellSlot[cell] = static_cast<u16>(n);
  }
  g_ListCount = n;
}

u32 ListCount() {
  if (g_ListCount >= kShapeInstancePoolRecords || Load16(GeneratorRecord(g_ListCount)) != kShapeListEnd) RecountList();
  return g_ListCount;
}

// Puts the records in cell order (a stable sort by cell, in two byte passes).
void SortList() {
  const u32 n = ListCount();
  if (g_ListSorted) return;
  u32* keys = g_SortKeys[0];
  u32* other = g_SortKeys[1];
  for (u32 i = 0; i < n; ++i) keys[i] = (u32{Load16(GeneratorRecord(i))} << 16) | i;
  for (u32 shift = 16; shift < 32; shift += 8) {
    u32 count[257] = {};
    for (u32 i = 0; i < n; ++i) ++count[((keys[i] >> shift) & 0xFF) + 1];
    for (u32 b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (u32 i = 0; i < n; ++i) other[count[(keys[i] >> shift) & 0xFF]++] = keys[i];
    std::swap(keys, other);
  }
  for (u32 i = 0; i < n; ++i)
    std::memcpy(g_SortBuffer + i * kShapeInstanceSize, ArenaPtr(GeneratorRecord(keys[i] & 0xFFFF)), kShapeInstanceSize);
  std::memcpy(ArenaPtr(kShapeGeneratorListOffset), g_SortBuffer, n * kShapeInstanceSize);
  RecountList();
}

// Adds or replaces one record at the list's end as a rebuild does, with the result a
// sorted insert has once the list is in cell order: a listed cell is replaced, a new one
// goes in while the list has room for it and its end record, which moves on.
bool AppendGenerator(u32 inst, u16 cell) {
  const u32 n = ListCount();
  const u32 slot = g_CellSlot[cell];
  if (slot < n && Load16(GeneratorRecord(slot)) == cell) {
    std::memcpy(ArenaPtr(GeneratorRecord(slot)), ArenaPtr(inst), kShapeInstanceSize);
    return true;
  }
  if (n + 1 >= kShapeInstancePoolRecords) return false;
  std::memmove(ArenaPtr(GeneratorRecord(n + 1)), ArenaPtr(GeneratorRecord(n)), kShapeInstanceSize);
  std::memcpy(ArenaPtr(GeneratorRecord(n)), ArenaPtr(inst), kShapeInstanceSize);
  if (n > 0 && Load16(GeneratorRecord(n - 1)) > cell) g_ListSorted = false;
  g_CellSlot[cell] = static_cast<u16>(n);
  g_ListCount = n + 1;
  return true;
}

}  // namespace

void SortShapeGenerators() { SortList(); }

bool AddShapeGenerator(u32 list, u32 capacity, const u8* inst) {
  if (list == kShapeGeneratorListOffset) {
    SortList();
    g_ListCount = kListUnknown;
  }
  const u16 cell = LoadLE16(inst + kShapeCellField);
  u32 pos = 0;
  while (pos < capacity && Load16(list + pos * kShapeInstanceSize) < cell) ++pos;
  if (pos >= capacity) return false;
  const u32 at = list + pos * kShapeInstanceSize;
  const u32 keptPhase = Load32(at + kShapePhaseField);
  if (Load16(at) != cell) {
    u32 end = pos;
    while (end < capacity && Load16(list + end * kShapeInstanceSize) != kShapeListEnd) ++end;
    if (end + 1 >= capacity) return false;
    std::memmove(ArenaPtr(at + kShapeInstanceSize), ArenaPtr(at), (end - pos + 1) * kShapeInstanceSize);
  }
  std::memcpy(ArenaPtr(at), inst, kShapeInstanceSize);
  if (ShapeKeepPhase != 0) Store32(at + kShapePhaseField, keptPhase);
  return true;
}

namespace {

// The pan/tilt pairs and colour triples of the patched fixtures, by cell: per cell the
// group it belongs to (fixture x 2, + 1 for the triple) + 1, 0 for none, kManyGroups for a
// cell that two groups share. Built on the first release after the generator list was
// emptied, when the shape map may have changed; the cells it marked are listed so the
// next build clears only those.
constexpr u16 kManyGroups = 0xFFFF;
u16 g_CellGroup[kLevelImageCells] = {};
u16 g_GroupCells[kFixtureCount * 5] = {};
u32 g_GroupCellCount = 0;
bool g_GroupIndexValid = false;

// The cells of group g: the fixture's pair or triple, as the shape map gives them.
u32 GroupMembers(u32 g, u32 (&cells)[3]) {
  const u8* map = FixturePatchInfo.shapeMap + (g >> 1) * kShapeMapEntrySize;
  if ((g & 1) == 0) {
    cells[0] = LoadLE32(map + kShapeMapCellX);
    cells[1] = LoadLE32(map + kShapeMapCellY);
    return 2;
  }
  for (u32 k = 0; k < 3; ++k) cells[k] = LoadLE32(map + kShapeMapColourCells + k * 4);
  return 3;
}

// Whether fixture f's map has group g's kind (0 pair, 1 triple).
bool GroupPresent(u32 f, u32 kind) {
  const u8* map = FixturePatchInfo.shapeMap + f * kShapeMapEntrySize;
  return map[kind == 0 ? kShapeMapHasXY : kShapeMapColourKind] != 0;
}

u32 PatchedGroupFixtures() { return std::min<u32>(FixturePatchInfo.fixtureCount, kFixtureCount); }

void BuildGroupIndex() {
  for (u32 i = 0; i < g_GroupCellCount; ++i) g_CellGroup[g_GroupCells[i]] = 0;
  g_GroupCellCount = 0;
  const u32 fixtures = PatchedGroupFixtures();
  for (u32 g = 0; g < 2 * fixtures; ++g) {
    if (!GroupPresent(g >> 1, g & 1)) continue;
    u32 cells[3];
    const u32 n = GroupMembers(g, cells);
    for (u32 k = 0; k < n; ++k) {
      const u32 c = cells[k];
      if (c >= kLevelImageCells) continue;
      u16& mark = g_CellGroup[c];
      if (mark == 0) {
        mark = static_cast<u16>(g + 1);
        g_GroupCells[g_GroupCellCount++] = static_cast<u16>(c);
      } else if (mark != g + 1) {
        mark = kManyGroups;
      }
    }
  }
  g_GroupIndexValid = true;
}

template <class Owned>
bool GroupHasOwned(u32 g, Owned owned) {
  u32 cells[3];
  const u32 n = GroupMembers(g, cells);
  for (u32 k = 0; k < n; ++k)
    if (owned(cells[k])) return true;
  return false;
}

// Whether a group holding `cell` has a cell the owner holds: all of that group's cells
// are then released with it.
template <class Owned>
bool CellGroupOwned(u32 cell, Owned owned) {
  const u16 mark = g_CellGroup[cell];
  if (mark == 0) return false;
  if (mark != kManyGroups) return GroupHasOwned(mark - 1u, owned);
  const u32 fixtures = PatchedGroupFixtures();
  for (u32 g = 0; g < 2 * fixtures; ++g) {
    if (!GroupPresent(g >> 1, g & 1)) continue;
    u32 cells[3];
    const u32 n = GroupMembers(g, cells);
    bool member = false;
    for (u32 k = 0; k < n; ++k) member = member || cells[k] == cell;
    if (member && GroupHasOwned(g, owned)) return true;
  }
  return false;
}

// Every in-use cell and every fixture's groups: for a mix whose claims the generator list
// does not hold.
template <class Owned>
void ReleaseEveryClaim(u32 touch, u32 cells, Owned owned) {
  for (u32 c = 0; c < cells; ++c)
    if (owned(c)) Store8(touch + c, 0);
  const u32 fixtures = PatchedGroupFixtures();
  for (u32 g = 0; g < 2 * fixtures; ++g) {
    if (!GroupPresent(g >> 1, g & 1) || !GroupHasOwned(g, owned)) continue;
    u32 members[3];
    const u32 n = GroupMembers(g, members);
    for (u32 k = 0; k < n; ++k)
      if (members[k] < kLevelImageCells) Store8(touch + members[k], 0);
  }
}

}  // namespace

void ShapeGeneratorListEmptied() {
  g_GroupIndexValid = false;
  g_ListCount = 0;
  g_ListSorted = true;
}

void ReleaseShapeClaims(u32 mix, u8 mask, u16 owner) {
  const u32 cells = std::min(MixCellsInUse(), kLevelImageCells);
  const u32 touch = TouchMap(mix);
  const u16 want = owner & mask;
  // The live mix's owners as they stand once the deferred walks have run: only owners are
  // read, so the walks may wait.
  const auto owned = [&](u32 cell) {
    if (cell >= cells) return false;
    u16 o;
    if (mix != kMixBufferOffset || !DeferredOwnerOf(cell, o)) o = Load16(mix + cell * kMixCellSize + 2);
    return (o & mask) == want;
  };
  if (mix != kMixBufferOffset) {
    ReleaseEveryClaim(touch, cells, owned);
    return;
  }
  // A cell of the live mix is claimed only by the generator that joined the list for it,
  // so the claims to look at are the list's cells. A pan/tilt pair and a colour triple
  // run as one shape: owning any of their cells releases them all.
  if (Load16(GeneratorRecord(0)) == kShapeListEnd) return;
  if (!g_GroupIndexValid) BuildGroupIndex();
  for (u32 i = 0; i < kShapeInstancePoolRecords; ++i) {
    const u16 c = Load16(GeneratorRecord(i));
    if (c == kShapeListEnd) break;
    if (c >= kLevelImageCells || Load8(touch + c) == 0) continue;
    if (owned(c) || CellGroupOwned(c, owned)) Store8(touch + c, 0);
  }
}

namespace {

// Whether the row's record joins the generators: a cell of the mix, running or stopped,
// and not claimed by another row earlier in this rebuild.
bool JoinsGenerators(u32 inst, u32 touch, u8 row) {
  const u16 cell = Load16(inst);
  if (cell >= kLevelImageCells) return false;
  if ((Load8(inst + kShapeFlagsField) & (kShapeFlagOutput | kShapeFlagStopped)) == 0) return false;
  const u8 claim = Load8(touch + cell);
  return claim == 0 || claim == row + 1;
}

// The records of the row that join, first to last.
template <class Visit>
void ForRowGenerators(u32 touch, u8 row, Visit visit) {
  const u32 records = ShapeRowRecords(row);
  const u32 start = ShapeInstanceOffset(ShapeRowIndex[row]);
  for (u32 i = 0; i + 1 < records; ++i) {
    const u32 inst = start + i * kShapeInstanceSize;
    if (JoinsGenerators(inst, touch, row)) visit(inst, Load16(inst));
  }
}

// One record at a time, each placed by a search of the list: for a row whose joining
// cells do not rise.
void InsertRowGenerators(u32 touch, u8 row) {
  ForRowGenerators(touch, row, [&](u32 inst, u16 cell) {
    if (AddShapeGenerator(kShapeGeneratorListOffset, kShapeInstancePoolRecords, ArenaPtr(inst)))
      Store8(touch + cell, static_cast<u8>(row + 1));
  });
}

// A row whose joining cells rise, merged into the list of `listed` records in one pass
// from the back, with the result of inserting its records one by one in row order: a
// listed cell is replaced, a new one goes in while the list has room for it and its end
// record, and with ShapeKeepPhase each written record keeps the phase of the record that
// stood at its place then (for a new cell, that of the next listed cell or of the end
// record).
void MergeRowGenerators(u32 touch, u8 row, u32 listed) {
  u32 fresh = 0;
  {
    u32 j = 0;
    ForRowGenerators(touch, row, [&](u32, u16 cell) {
      while (j < listed && Load16(GeneratorRecord(j)) < cell) ++j;
      if (j == listed || Load16(GeneratorRecord(j)) != cell) ++fresh;
    });
  }
  const u32 added = std::min(fresh, kShapeInstancePoolRecords - 1 - listed);
  std::memmove(ArenaPtr(GeneratorRecord(listed + added)), ArenaPtr(GeneratorRecord(listed)), kShapeInstanceSize);
  u32 nextPhase = Load32(GeneratorRecord(listed + added) + kShapePhaseField);
  u32 w = listed + added;  // records from w on are in their final place
  u32 j = listed;          // listed records below j have not moved
  u32 freshIndex = fresh;  // new cells still ahead, counted from the front
  const u8 claim = static_cast<u8>(row + 1);
  const u32 start = ShapeInstanceOffset(ShapeRowIndex[row]);
  for (u32 i = ShapeRowRecords(row) - 1; i-- > 0;) {
    const u32 inst = start + i * kShapeInstanceSize;
    if (!JoinsGenerators(inst, touch, row)) continue;
    const u16 cell = Load16(inst);
    while (j > 0 && Load16(GeneratorRecord(j - 1)) > cell) {
      --j;
      --w;
      std::memmove(ArenaPtr(GeneratorRecord(w)), ArenaPtr(GeneratorRecord(j)), kShapeInstanceSize);
      nextPhase = Load32(GeneratorRecord(w) + kShapePhaseField);
    }
    u32 kept = nextPhase;
    if (j > 0 && Load16(GeneratorRecord(j - 1)) == cell) {
      --j;
      kept = Load32(GeneratorRecord(j) + kShapePhaseField);
      nextPhase = kept;
    } else if (--freshIndex >= added) {
      continue;  // no room was left for it
    }
    --w;
    std::memcpy(ArenaPtr(GeneratorRecord(w)), ArenaPtr(inst), kShapeInstanceSize);
    if (ShapeKeepPhase != 0) Store32(GeneratorRecord(w) + kShapePhaseField, kept);
    Store8(touch + cell, claim);
  }
}

}  // namespace

void AddRowToGenerators(u32 mix, u8 row) {
  if (row >= kShapeInstanceRows) return;
  const u32 touch = TouchMap(mix);
  const u8 claim = static_cast<u8>(row + 1);
  if (ShapeKeepPhase == 0) {
    ForRowGenerators(touch, row, [&](u32 inst, u16 cell) {
      if (AppendGenerator(inst, cell)) Store8(touch + cell, claim);
    });
    return;
  }
  // A kept phase comes from the record standing at the new one's place in cell order.
  SortList();
  const u32 listed = ListCount();
  bool rising = listed < kShapeInstancePoolRecords;
  bool any = false;
  u16 last = 0;
  ForRowGenerators(touch, row, [&](u32, u16 cell) {
    if (any && cell <= last) rising = false;
    any = true;
    last = cell;
  });
  if (!any) return;
  if (rising) {
    MergeRowGenerators(touch, row, listed);
  } else {
    InsertRowGenerators(touch, row);
  }
  g_ListCount = kListUnknown;
}

void PruneShapeGenerators() {
  SortList();
  const u32 touch = TouchMap(kMixBufferOffset);
  u32 kept = 0;
  for (u32 i = 0; i < kShapeInstancePoolRecords; ++i) {
    const u32 gen = GeneratorRecord(i);
    const u16 cell = Load16(gen);
    if (cell == kShapeListEnd) break;
    if (cell >= kLevelImageCells || Load8(touch + cell) == 0) continue;
    if (kept != i) std::memmove(ArenaPtr(GeneratorRecord(kept)), ArenaPtr(gen), kShapeInstanceSize);
    g_CellSlot[cell] = static_cast<u16>(kept);
    ++kept;
  }
  Store16(GeneratorRecord(kept), kShapeListEnd);
  g_ListCount = kept;
}

u8 AdvanceShapeRows(u8 ticks) {
  SortList();
  for (u8 row = 0; row < kShapeInstanceRows; ++row)
    AdvanceShapeInstances(ShapeInstanceOffset(ShapeRowIndex[row]), ShapeRowRecords(row), ticks);
  return AdvanceShapeInstances(kShapeGeneratorListOffset, kShapeInstancePoolRecords, ticks) ? 1 : 0;
}

void ApplyShapeGenerators() {
  SortList();
  for (u32 i = 0; i < kShapeInstancePoolRecords; ++i) {
    const u32 gen = GeneratorRecord(i);
    const u16 cell = Load16(gen);
    if (cell == kShapeListEnd) break;
    const u8 flags = Load8(gen + kShapeFlagsField);
    if ((flags & kShapeFlagOutput) == 0 || cell >= kLevelImageCells) continue;
    i64 v = GeneratorValue(gen);
    if ((flags & kShapeFlagLifted) != 0) {
      v += 32767;
    } else if ((flags & kShapeFlagLowered) != 0) {
      v -= 32767;
    }
    if ((flags & kShapeFlagInverted) != 0) v = -v;
    const i64 scaled = v * SizeScale(Load8(gen + kShapeSizeField));
    const u8 level = Load8(gen + kShapeLevelField);
    const bool wide = (flags & kShapeFlag16Bit) != 0;
    // Right shifts of negative values round towards minus infinity, as the wave needs.
    const i64 d = level == 255 ? scaled >> (wide ? 7 : 15) : (scaled * level) >> (wide ? 15 : 23);
    const u32 out = OutputLevelOffset(cell);
    const i64 sum = static_cast<i64>(Load16(out)) + d;
    Store16(out, static_cast<u16>(std::clamp<i64>(sum, 0, wide ? 65535 : 255)));
  }
}

}  // namespace zn
