// One full pass of the output (0x0b00 -> 0x0b01 -> 0x0b02), which runs after every change
// on the console thread, within its 50 ms tick: the Editor alone holding every cell in use,
// half of them fading; the worst case a show reaches (48 masters each holding every channel
// and fixture parameter in parts, both crossfaders in the middle of a crossfade between two
// full cues, the Editor full with half of it fading, 5,000 shapes); a typical show; and n
// released channel runs that all end in one pass. Then the building of the shape generator
// list over 500 to 5,000 shapes. Each show counts what its set-up really loaded and refuses
// to run short; the label gives the hashes of the published frame, of the output levels and
// of the frame the playbacks build under the Editor, which a faster pass must keep.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "../tests/core/fixture_record_builder.h"
#include "../tests/support/running_shapes.h"
#include "../tests/support/show_images.h"
#include "core/arena.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/engine_init.h"
#include "engine/masters.h"
#include "engine/masters_contents.h"
#include "engine/masters_load.h"
#include "engine/output.h"
#include "engine/playback_progress.h"
#include "engine/shapes_runtime.h"
#include "engine/used_channels.h"
#include "frontend/program.h"

// Counts the heap allocations, so that the pass shows it makes none. The replacements pair
// malloc with free, which the compiler cannot see through the inlined static initialisers.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_Allocations{0};
}
void* operator new(std::size_t n) {
  g_Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zn {
namespace {

// A type of `attributes` parameters, coarse and fine, the fourth one inverted. A type keeps
// one of its 64 attributes for its control channel, so the widest has 63 parameters; the
// mix has 64 cells per fixture whatever the type.
test::TypeSpec WideType(u32 attributes) {
  if (attributes > 63) attributes = 63;
  test::TypeSpec t;
  t.footprint = static_cast<u8>(attributes * 2 > 255 ? 255 : attributes * 2);
  for (u32 a = 0; a < attributes; ++a) {
    const u8 coarse = static_cast<u8>(a * 2 < 255 ? a * 2 : kOffsetNone);
    const u8 fine = static_cast<u8>(a * 2 + 1 < 255 ? a * 2 + 1 : kOffsetNone);
    // Intensity, pan and tilt, then extras.
    const u8 function = static_cast<u8>(a == 0 ? 20 : (a <= 2 ? a - 1 : 100 + a));
    t.params.push_back({"P" + std::to_string(a), function, coarse, fine});
  }
  if (attributes > 3) t.params[3].invert = 1;
  return t;
}

struct Size {
  u32 channels;
  u32 fixtures;
  u32 attributes;
};

// A show of that size: the default patch for the channels, the fixtures patched into the
// outputs that are left, and the fixtures' output levels in the mix.
void PrepareShow(const Size& size, bool started = false) {
  if (!started) ResetProcessState();
  Store32(kSettingChannelCount, size.channels);
  Store16(kSettingChannelsUnderGm, static_cast<u16>(size.channels));
  Store8(kSettingDmxInStatus, 1);
  // The channel selections go through the list of used channels, which follows the count.
  BuildUsedChannelList();
  InitPatch(-1);
  ClearFixturePatch();
  const std::vector<u8> record = test::BuildRecord(WideType(size.attributes));
  if (const int r = LoadFixtureTypeRecord(0, record.data(), record.size()); r != kFixtureLoadDone) {
    std::fprintf(stderr, "type refused: %d\n", r);
    std::abort();
  }
  u32 output = size.channels;
  const u32 footprint = FixtureTypeFootprint(0);
  for (u32 f = 0; f < size.fixtures; ++f) {
    SetFixtureType(f, 0);
    Store8(FixturePatchEntry(f) + kFixturePatchOption, static_cast<u8>(f & 7));
    if (output + footprint <= kPatchEntryCount && PatchFixtureOutputs(f, output, 0) == 0)
      output += footprint;
  }
  if (FixturePatchInfo.fixtureCount != size.fixtures) {
    std::fprintf(stderr, "fixtures: %u\n", FixturePatchInfo.fixtureCount);
    std::abort();
  }
  GrandMasterLevel = 200;
}

// The Editor holds every in-use cell, half of them fading: the channels at a level, the
// second half of them fading out; the first half of the fixtures homed and settled, the
// second half set away from home and then homed with a long fade. The bench never ticks,
// so each pass blends the fading halves at the same fraction.
void LoadEditor(const Size& size) {
  const u16 channels = static_cast<u16>(size.channels);
  SelectChannels(1, channels);
  SetSelectionLevel(200 * 256);
  DispatchOutputEvent(kRebuildMixEvent, 0);
  DeselectChannels(1, channels);
  SelectChannels(static_cast<u16>(channels / 2 + 1), channels);
  HomeChannels(30'000);
  DeselectChannels(static_cast<u16>(channels / 2 + 1), channels);

  const u16 fixtures = static_cast<u16>(size.fixtures);
  const u16 half = static_cast<u16>(fixtures / 2);
  SelectFixtures(1, fixtures);
  HomeFamily(0, 0);
  EditorFadesTick(10);
  DispatchOutputEvent(kRebuildMixEvent, 0);
  DeselectFixtures(1, fixtures);
  SelectFixtures(static_cast<u16>(half + 1), fixtures);
  UnpackEditorLists();
  for (u32 e = size.channels + half * kFixtureAttributes; e < EntriesInUse(); ++e) {
    const EditorValue v = LoadEntry(kLiveEditorOffset, e);
    if (v.state != kStateAbsent) SetEditorValue(e, static_cast<u16>(v.value ^ 0x5A5A), 0);
  }
  PackEditorLists();
  DispatchOutputEvent(kRebuildMixEvent, 0);
  HomeFamily(0, 30'000);
  EditorFadesTick(1);
}

void Pass() {
  DispatchOutputEvent(kRebuildMixEvent, 0);
  DispatchOutputEvent(kApplyShapesEvent, 0);
  DispatchOutputEvent(kBuildDmxEvent, 0);
}

u32 GeneratorCount() {
  u32 n = 0;
  while (n < kShapeInstancePoolRecords &&
         Load16(kShapeGeneratorListOffset + n * kShapeInstanceSize) != kShapeListEnd)
    ++n;
  return n;
}

// ---- The load a show really holds ---------------------------------------------------

// The entries of `stride` bytes from `at` up to the end mark, `at` left on the mark.
u32 CountToEnd(u32& at, u32 end, u32 stride) {
  u32 n = 0;
  for (; at + stride <= end && Load16(at) != kListEnd; at += stride) ++n;
  return n;
}

// The entries of a playback's list: an intensity list's {cell, level} entries, then its
// ranged channel list; or an attribute FadeList's fading, then its snapping entries.
u32 CountEntries(const LevelListRef& ref, bool intensities) {
  if (ref.bytes == 0) return 0;
  const u32 end = ref.offset + ref.bytes;
  u32 at = ref.offset;
  u32 n = CountToEnd(at, end, intensities ? 4 : kFadeEntrySize);
  if (intensities) {
    ForEachListCell(LevelListRef{at + 2, end - at - 2}, true, kLevelImageCells, [&](u32, u16, bool) { ++n; });
    return n;
  }
  at += kFadeEntrySize;
  return n + CountToEnd(at, end, kFadeEntrySize);
}
u32 CountIntensities(u32 list) { return CountEntries(IntensityListIn(list), true); }
u32 CountAttributes(u32 list) { return CountEntries(AttributeListIn(list), false); }

// What the set-up left the pass to do, counted from the engine's own lists.
struct Census {
  u32 editorCells = 0;   // channel and fixture entries of the live Editor
  u32 editorFading = 0;  // of them, fading
  u32 masterCells = 0;   // entries of every master's lists, its parts' included
  u32 masterParts = 0;   // part slots in use over every master
  u32 fullMasters = 0;   // masters whose lists hold every channel and fixture parameter
  u32 fadingCrossfaders = 0;
  u32 crossfaderCells = 0;  // entries of both sides of every fading crossfader
  u32 generators = 0;
};

Census TakeCensus(u32 masters, u32 rigCells) {
  Census c;
  for (u32 run = ChannelList(kLiveEditorOffset); !RunIsEnd(run); run += kEditorRunSize) {
    const u32 cells = RunLast(run) - RunFirst(run) + 1u;
    c.editorCells += cells;
    if (RunState(run) == kStateHeldFading || RunState(run) == kStateSelectedFading) c.editorFading += cells;
  }
  for (u32 run = FixtureList(kLiveEditorOffset); !RunIsEnd(run); run += kEditorRunSize) {
    ++c.editorCells;
    if (RunState(run) == kStateHeldFading || RunState(run) == kStateSelectedFading) ++c.editorFading;
  }
  for (u32 m = 0; m < masters; ++m) {
    const u32 record = MasterOffset(static_cast<u8>(m));
    u32 cells = CountIntensities(Load32(record + kMasterIntensityField)) +
                CountAttributes(Load32(record + kMasterAttributeField));
    if (Load8(record + kMasterPartsField) != 0) {
      for (u32 p = 1; p <= kPartSlotCount; ++p) {
        const u32 slot = PartSlot(MasterParts(record), p);
        if (Load8(slot + kSlotSourceField) == 0) continue;
        ++c.masterParts;
        cells += CountIntensities(Load32(slot + kSlotIntensityField)) +
                 CountAttributes(Load32(slot + kSlotAttributeField));
      }
    }
    c.masterCells += cells;
    if (cells == rigCells) ++c.fullMasters;
  }
  for (u8 x = 0; x < 2; ++x) {
    const u32 p = CrossfaderOffset(x);
    if (Load8(p + kPlayerStateField) != kPlayerFading) continue;
    ++c.fadingCrossfaders;
    c.crossfaderCells += CountIntensities(Load32(p + kPlayerOutIntensityField)) +
                         CountIntensities(Load32(p + kPlayerInIntensityField)) +
                         CountAttributes(Load32(p + kPlayerOutAttributeField)) +
                         CountAttributes(Load32(p + kPlayerInAttributeField));
  }
  c.generators = GeneratorCount();
  return c;
}

// The cells of the rig a full look sets: every channel, every fixture parameter (the
// intensity among them).
u32 RigCells(const Size& size) { return size.channels + size.fixtures * std::min<u32>(size.attributes, 63); }

// The load a benchmark says it times; at least `value` of each, or the set-up failed.
struct Expect {
  u32 editorCells, editorFading, masterCells, masterParts, fullMasters, fadingCrossfaders, crossfaderCells,
      generators;
};

bool CheckLoad(benchmark::State& state, const Census& c, const Expect& e) {
  state.counters["editor_cells"] = c.editorCells;
  state.counters["editor_fading"] = c.editorFading;
  state.counters["master_cells"] = c.masterCells;
  state.counters["master_parts"] = c.masterParts;
  state.counters["full_masters"] = c.fullMasters;
  state.counters["xf_fading"] = c.fadingCrossfaders;
  state.counters["xf_cells"] = c.crossfaderCells;
  state.counters["generators"] = c.generators;
  char what[200];
  const auto shortOf = [&](const char* name, u32 have, u32 want) {
    if (have >= want) return false;
    std::snprintf(what, sizeof what, "the set-up is short: %s %u of %u", name, have, want);
    state.SkipWithError(what);
    return true;
  };
  return !(shortOf("Editor cells", c.editorCells, e.editorCells) ||
           shortOf("Editor cells fading", c.editorFading, e.editorFading) ||
           shortOf("master cells", c.masterCells, e.masterCells) ||
           shortOf("master parts", c.masterParts, e.masterParts) ||
           shortOf("full masters", c.fullMasters, e.fullMasters) ||
           shortOf("crossfaders fading", c.fadingCrossfaders, e.fadingCrossfaders) ||
           shortOf("crossfader cells", c.crossfaderCells, e.crossfaderCells) ||
           shortOf("generators", c.generators, e.generators));
}

// ---- Timing ---------------------------------------------------------------------------

u32 Fnv(u32 sum, const u8* p, u32 n) {
  for (u32 i = 0; i < n; ++i) sum = (sum ^ p[i]) * 16777619u;
  return sum;
}

// The published frame's hash; and the hash of the 16-bit output levels of every cell.
u32 FrameHash() {
  static u8 frame[kDmxOutputFrameSize];
  CopyPublishedDmxFrame(frame);
  return Fnv(2166136261u, frame, kDmxOutputFrameSize);
}
u32 LevelsHash() { return Fnv(2166136261u, ArenaPtr(OutputLevelOffset(0)), MixCellsInUse() * 2); }

// The frame the playbacks and the shapes build under the Editor: a pass with the Editor's
// lists put aside, then the lists back and a pass as before. With every cell in the
// Editor, the published frame alone would not show what the playbacks mix.
u32 PlaybacksHash() {
  const u32 channels = ChannelList(kLiveEditorOffset);
  const u32 fixtures = FixtureList(kLiveEditorOffset);
  std::vector<u8> c(ArenaPtr(channels), ArenaPtr(channels) + kChannelRunRoom * kEditorRunSize);
  std::vector<u8> f(ArenaPtr(fixtures), ArenaPtr(fixtures) + kFixtureRunRoom * kEditorRunSize);
  Store16(channels, kRunEnd);
  Store16(fixtures, kRunEnd);
  Pass();
  const u32 hash = Fnv(FrameHash(), ArenaPtr(OutputLevelOffset(0)), MixCellsInUse() * 2);
  std::memcpy(ArenaPtr(channels), c.data(), c.size());
  std::memcpy(ArenaPtr(fixtures), f.data(), f.size());
  Pass();
  return hash;
}

// The pass over a show made ready, timed; its allocations counted outside the timing.
// The label gives the hashes a faster pass must keep.
void TimePass(benchmark::State& state) {
  const u32 cells = MixCellsInUse();
  const u32 playbacks = PlaybacksHash();
  Pass();
  const long before = g_Allocations.load();
  for (u8 i = 0; i < 100; ++i) Pass();
  const long allocations = g_Allocations.load() - before;

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Pass();
    benchmark::DoNotOptimize(GetDmxOutputFrame()[0]);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  state.counters["cells"] = cells;
  state.counters["allocations_per_pass"] = static_cast<double>(allocations) / 100.0;
  char label[80];
  std::snprintf(label, sizeof label, "frame=%08x levels=%08x playbacks=%08x", FrameHash(), LevelsHash(), playbacks);
  state.SetLabel(label);
  // The pass as a share of the 50 ms tick.
  state.counters["tick_share"] =
      elapsed.count() / static_cast<double>(state.iterations() ? state.iterations() : 1) / 0.050;
}

// A console started fresh in a data root of its own (the stores need it), removed again
// when the benchmark ends.
void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "cannot build the show: %s\n", what);
  std::abort();
}

void StartConsole() {
  static std::string root;
  if (root.empty()) {
    char name[] = "/tmp/zn-bench-XXXXXX";
    Require(mkdtemp(name) != nullptr, "data root");
    root = name;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
  }
  Require(test::StartFreshConsole(root, ZN_SOURCE_DATA), "start");
}

// The Editor alone: every channel, every parameter of every fixture, half of them fading.
Expect EditorExpect(const Size& size) {
  const u32 params = std::min<u32>(size.attributes, 63);
  return {RigCells(size), size.channels / 2 + size.fixtures / 2 * params, 0, 0, 0, 0, 0, 0};
}

void RunPass(benchmark::State& state, const Size& size) {
  StartConsole();
  PrepareShow(size, true);
  LoadEditor(size);
  Pass();
  if (!CheckLoad(state, TakeCensus(0, RigCells(size)), EditorExpect(size))) return;
  TimePass(state);
}

// 2,000 channels and 512 fixtures of 64 attributes: every one of the 34,768 cells.
void BM_OutputPassLargest(benchmark::State& state) { RunPass(state, {2'000, 512, 64}); }
// 512 channels and 64 fixtures of 16 attributes.
void BM_OutputPassTypical(benchmark::State& state) { RunPass(state, {512, 64, 16}); }

// On a shared machine the fastest of several repetitions says most about the code:
// --benchmark_repetitions=N reports it as "min" beside the mean and median.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_OutputPassLargest)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OutputPassTypical)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

// ---- Shows with playbacks and shapes ------------------------------------------------

// A look over a share of the show: `channels` channels from `firstChannel` on and
// `fixtures` fixtures from `firstFixture` on (both wrapping), each with its intensity and
// every other parameter. Levels differ by object, so each playback really changes what
// the mix holds; no intensity is 0, which a playback's contents would leave out.
struct Share {
  u32 firstChannel, channels, firstFixture, fixtures;
};
void FillLook(u32 image, const Size& size, u32 object, const Share& share) {
  const auto put = [image](u32 cell, u16 v) {
    Store16(CellAt(image, cell) + kCellValueField, v);
    Store16(CellAt(image, cell) + kCellFlagsField, 1);
  };
  for (u32 i = 0; i < share.channels; ++i) {
    const u32 c = (share.firstChannel + i) % size.channels;
    put(c, static_cast<u16>(1 + (c * 7 + object * 13) % 255));
  }
  const u32 params = std::min<u32>(size.attributes, 63);
  for (u32 i = 0; i < share.fixtures; ++i) {
    const u32 f = (share.firstFixture + i) % size.fixtures;
    const u32 base = size.channels + f * kFixtureAttributes;
    put(base, static_cast<u16>(1 + (f * 911 + object * 4099) % 0xFFFF));
    for (u32 a = 1; a < params; ++a) put(base + a, static_cast<u16>((f * 63 + a) * 331 + object * 17));
  }
}

// A running shape row of `count` sines on cells first, first + step, ...
void FillShapeRow(u8 row, u32 count, u32 first, u32 step) {
  if (!ResizeShapeRow(row, count + 1)) {
    std::fprintf(stderr, "shape row %u refused\n", row);
    std::abort();
  }
  for (u32 i = 0; i < count; ++i) test::WriteRunningSine(row, i, static_cast<u16>(first + i * step), i * 4099u);
  test::EndShapeRow(row, count);
}

// The timing profile whose rows split a look into parts: LTP, pan/tilt, colour, gobo,
// beam, extras and shapes.
constexpr u8 kPartsTiming = 6;
// Full looks the show memory has room for beside the four full cues.
constexpr u32 kFullGroups = 16;

struct Playbacks {
  u32 masters;
  u32 crossfaders;  // fading, the first ones
  u32 shapes;       // generators, shared by the masters' rows and the Editor's
  // The "Shape Base" and the masters' own shapes-free flag: 0 fixed (each playback's
  // levels release the shapes before it, so the full Editor keeps only its own), 1 free
  // (every shape keeps its cell and runs).
  u8 shapeBase;
  // Masters over the whole show, or each over an eighth of its channels and fixtures.
  bool fullMasters;
  // The masters' groups split into parts by their timing profile.
  bool parts;
  // The Editor full with half of it fading, or empty.
  bool editor = true;
  // Every attribute walk run as it comes (the mix without its deferred walks).
  bool everyWalk = false;
};

// Masters 1..n on groups, all up and faded in, touched in order; crossfaders from cue 1
// into cue 2 half way (and 3 into 4); shape rows on the masters and the Editor, each on its
// own cells.
void LoadPlaybacks(const Size& size, const Playbacks& p) {
  // The show memory holds only so many full looks: full masters share 16 groups.
  const u32 groups = p.fullMasters ? std::min<u32>(p.masters, kFullGroups) : p.masters;
  for (u32 m = 0; m < groups; ++m) {
    ScratchLevelImage image;
    Require(static_cast<bool>(image), "image");
    const Share share = p.fullMasters ? Share{0, size.channels, m * 16, size.fixtures}
                                      : Share{m * size.channels / 16, size.channels / 8, m * size.fixtures / 16,
                                              size.fixtures / 8};
    FillLook(image.offset(), size, m, share);
    Require(StoreGroup(static_cast<u16>(m + 1), image.offset(), p.parts ? kPartsTiming : 0), "group");
  }
  for (u16 c = 1; c <= 4; ++c) {
    ScratchLevelImage image;
    Require(static_cast<bool>(image), "image");
    FillLook(image.offset(), size, 100 + c, Share{0, size.channels, c * 64u, size.fixtures});
    Require(StoreCue(c, image.offset(), 0), "cue");
  }
  Store8(kSettingMasterCount, p.masters > 24 ? kMaxMasterCount : kDefaultMasters);
  for (u32 m = 0; m < p.masters; ++m) {
    const u8 master = static_cast<u8>(m);
    Require(AssignMasterGroup(master, kAssignGroup, static_cast<u16>(m % groups + 1)), "master");
    const u32 record = MasterOffset(master);
    Store32(record + kMasterCounterField, Load32(record + kMasterInEndField));
    UpdateMasterLevel(master);
    Store16(kTouchOrderOffset + 2 * m, static_cast<u16>(m));
  }
  Store16(kTouchOrderOffset + 2 * p.masters, kTouchOrderEnd);
  Store8(kSettingShapeBase, p.shapeBase);
  for (u8 x = 0; x < p.crossfaders; ++x) {
    SetCrossfaderContents(x, static_cast<u16>(1 + 2 * x), static_cast<u16>(2 + 2 * x), 1, 4);
    GoCrossfader(x);
    const u32 player = CrossfaderOffset(x);
    Require(Load8(player + kPlayerStateField) == kPlayerFading, "crossfade");
    Store32(player + kPlayerOutCounterField,
            (Load32(player + kPlayerOutStartField) + Load32(player + kPlayerOutEndField)) / 2);
    Store32(player + kPlayerInCounterField,
            (Load32(player + kPlayerInDelayEndField) + Load32(player + kPlayerInEndField)) / 2);
  }
  // The shapes: a share on each master's row, the rest on the Editor's, over the fixture
  // attribute cells (each row on its own cells, interleaved across the show).
  if (p.shapes == 0) return;
  const u32 rows = p.masters + 1;
  const u32 each = p.shapes / rows;
  for (u32 r = 0; r < rows; ++r) {
    const u32 count = r + 1 == rows ? p.shapes - each * (rows - 1) : each;
    const u8 row = r + 1 == rows ? static_cast<u8>(kEditorShapeRow) : static_cast<u8>(2 * r);
    FillShapeRow(row, count, size.channels + r, rows);
    if (r + 1 == rows) continue;
    const u32 record = MasterOffset(static_cast<u8>(r));
    Store8(record + kMasterShapeRowField, row);
    Store8(record + kMasterShapesFreeField, p.shapeBase);
  }
}

void RunShow(benchmark::State& state, const Size& size, const Playbacks& p) {
  StartConsole();
  SetFadeWalkDeferralOff(p.everyWalk);
  PrepareShow(size, true);
  LoadPlaybacks(size, p);
  if (p.editor) LoadEditor(size);
  Pass();
  // Each master holds the rig or an eighth of it; each crossfader both of its full cues;
  // the shapes all run with the free base, and with the fixed one the Editor's own row
  // alone keeps its cells.
  const u32 rig = RigCells(size);
  const u32 eighth = size.channels / 8 + size.fixtures / 8 * std::min<u32>(size.attributes, 63);
  Expect e = p.editor ? EditorExpect(size) : Expect{};
  e.masterCells = p.masters * (p.fullMasters ? rig : eighth);
  // The profile's LTP and pan/tilt rows.
  e.masterParts = p.parts ? p.masters * 2 : 0;
  e.fullMasters = p.fullMasters ? p.masters : 0;
  e.fadingCrossfaders = p.crossfaders;
  e.crossfaderCells = p.crossfaders * 2 * rig;
  e.generators = p.shapeBase != 0 ? p.shapes : p.shapes - p.shapes / (p.masters + 1) * p.masters;
  if (!CheckLoad(state, TakeCensus(p.masters, rig), e)) return;
  TimePass(state);
}

// The worst case: 48 masters holding every channel and fixture parameter in parts, both
// crossfaders fading between full cues, the Editor full with half of it fading, 5,000
// shapes on the playbacks and the Editor, all running (free shape base); and the same with
// the fixed base, where every playback releases the claims under its levels and the
// Editor's levels release the playbacks' shapes.
void BM_OutputPassWorstCase(benchmark::State& state) {
  RunShow(state, {2'000, 512, 64}, {48, 2, 5'000, 1, true, true});
}
void BM_OutputPassWorstCaseFixedBase(benchmark::State& state) {
  RunShow(state, {2'000, 512, 64}, {48, 2, 5'000, 0, true, true});
}
// The worst case with every attribute walk run as it comes, none deferred or dropped.
void BM_OutputPassWorstCaseEveryWalk(benchmark::State& state) {
  RunShow(state, {2'000, 512, 64}, {48, 2, 5'000, 1, true, true, true, true});
}
// A typical show: 512 channels, 64 fixtures of 16 attributes, 24 masters each on an
// eighth of the rig, one crossfader fading between full cues, 50 shapes; and the same
// with every master holding the whole rig.
void BM_OutputPassTypicalShow(benchmark::State& state) {
  RunShow(state, {512, 64, 16}, {24, 1, 50, 1, false, false});
}
void BM_OutputPassTypicalShowFullMasters(benchmark::State& state) {
  RunShow(state, {512, 64, 16}, {24, 1, 50, 1, true, false});
}
// The typical show as the playbacks alone play it, the Editor empty.
void BM_OutputPassTypicalShowEmptyEditor(benchmark::State& state) {
  RunShow(state, {512, 64, 16}, {24, 1, 50, 1, false, false, false});
}

BENCHMARK(BM_OutputPassWorstCase)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OutputPassWorstCaseFixedBase)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OutputPassWorstCaseEveryWalk)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OutputPassTypicalShow)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OutputPassTypicalShowFullMasters)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_OutputPassTypicalShowEmptyEditor)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

// n channel runs released together, each at a level apart from its neighbours', whose fade
// ended on the last tick: the pass drops every run of the Editor's channel list. Each
// iteration puts the list back as the tick left it, a copy linear in the list.
void BM_OutputPassReleasedChannelRunsEnd(benchmark::State& state) {
  const u32 n = static_cast<u32>(state.range(0));
  StartConsole();
  PrepareShow({n, 0, 16}, true);
  BuildUsedChannelList();
  for (u32 c = 1; c <= n; ++c) {
    SelectChannels(static_cast<u16>(c), static_cast<u16>(c));
    SetSelectionLevel(static_cast<i32>(c % 2 ? 200 : 100) * 256);
    DeselectChannels(static_cast<u16>(c), static_cast<u16>(c));
  }
  SelectChannels(1, static_cast<u16>(n));
  Pass();
  ReleaseSelection(0);
  while (EditorFadesTick(10) != 0) {
  }
  const u32 list = ChannelList(kLiveEditorOffset);
  u32 runs = 0;
  while (!RunIsEnd(RunAt(list, runs))) ++runs;
  std::vector<u8> saved(ArenaPtr(list), ArenaPtr(list) + kChannelRunRoom * kEditorRunSize);
  for (auto _ : state) {
    std::memcpy(ArenaPtr(list), saved.data(), saved.size());
    Pass();
    benchmark::DoNotOptimize(GetDmxOutputFrame()[0]);
  }
  if (!RunIsEnd(list)) state.SkipWithError("the ended runs were not dropped");
  state.counters["runs"] = runs;
  char label[24];
  std::snprintf(label, sizeof label, "frame=%08x", FrameHash());
  state.SetLabel(label);
}
BENCHMARK(BM_OutputPassReleasedChannelRunsEnd)
    ->Arg(500)
    ->Arg(1'000)
    ->Arg(2'000)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

// Building the generator list from rows of n shapes in all, up to the list in cell order:
// eight rows whose cells interleave, so each row's shapes go in among the others'.
void BM_ShapeGeneratorListBuild(benchmark::State& state) {
  const u32 n = static_cast<u32>(state.range(0));
  PrepareShow({2'000, 512, 64});
  constexpr u32 kRows = 8;
  for (u32 r = 0; r < kRows; ++r) FillShapeRow(static_cast<u8>(2 * r), n / kRows, 2'000 + r, kRows);
  for (auto _ : state) {
    std::memset(ArenaPtr(kMixShapeTouchMapOffset), 0, kLevelImageCells);
    EmptyShapeGeneratorList();
    for (u32 r = 0; r < kRows; ++r) AddRowToGenerators(kMixBufferOffset, static_cast<u8>(2 * r));
    SortShapeGenerators();
    benchmark::DoNotOptimize(Load16(kShapeGeneratorListOffset));
  }
  state.counters["generators"] = static_cast<double>(GeneratorCount());
}
BENCHMARK(BM_ShapeGeneratorListBuild)
    ->Arg(500)
    ->Arg(1'000)
    ->Arg(2'000)
    ->Arg(5'000)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace zn
