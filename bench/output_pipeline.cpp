// One full pass of the output (0x0b00 -> 0x0b01 -> 0x0b02), which runs after every change
// on the console thread, within its 50 ms tick.
//
// The Editor's share of the mix stands in here for the Editor's own MixEditor until that
// is built: every in-use cell held, half of them fading (a 16-bit crossfade of start and
// target), written into the mix between the rebuild and the next stage. Once MixEditor
// writes the Editor, load the Editor with the same values instead and drop StandInEditor.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "../tests/core/fixture_record_builder.h"
#include "core/arena.h"
#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "engine/engine_init.h"
#include "engine/output.h"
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
void PrepareShow(const Size& size) {
  ResetProcessState();
  Store32(kSettingChannelCount, size.channels);
  Store16(kSettingChannelsUnderGm, static_cast<u16>(size.channels));
  Store8(kSettingDmxInStatus, 1);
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

// Every in-use cell held by the Editor, the odd ones fading from a start to a target.
void StandInEditor(u32 channels, u32 cells, u8 fade) {
  u8* cell = ArenaPtr(MixCellOffset(0));
  for (u32 c = 0; c < cells; ++c, cell += kMixCellSize) {
    const u16 target = static_cast<u16>(c * 37);
    const u16 level = (c & 1) != 0 ? MixLevel16(target, static_cast<u16>(~target), fade) : target;
    StoreLE16(cell, c >= channels ? level : static_cast<u16>(level & 0xff));
    StoreLE16(cell + 2, (c & 1) != 0 ? kMixOwnerEditorSelected : kMixOwnerEditorHeld);
  }
}

void Pass(const Size& size, u32 cells, u8 fade) {
  DispatchOutputEvent(kRebuildMixEvent, 0);
  StandInEditor(size.channels, cells, fade);
  DispatchOutputEvent(kApplyShapesEvent, 0);
  DispatchOutputEvent(kBuildDmxEvent, 0);
}

void RunPass(benchmark::State& state, const Size& size) {
  PrepareShow(size);
  const u32 cells = MixCellsInUse();
  // Allocations of a hundred passes, counted outside the timing.
  Pass(size, cells, 0);
  const long before = g_Allocations.load();
  for (u8 i = 0; i < 100; ++i) Pass(size, cells, i);
  const long allocations = g_Allocations.load() - before;

  u8 fade = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Pass(size, cells, fade++);
    benchmark::DoNotOptimize(GetDmxOutputFrame()[0]);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  state.counters["cells"] = cells;
  state.counters["allocations_per_100"] = static_cast<double>(allocations);
  // The pass as a share of the 50 ms tick.
  state.counters["tick_share"] =
      elapsed.count() / static_cast<double>(state.iterations() ? state.iterations() : 1) / 0.050;
}

// 2,000 channels and 512 fixtures of 64 attributes: every one of the 34,768 cells.
void BM_OutputPassLargest(benchmark::State& state) { RunPass(state, {2'000, 512, 64}); }
// 512 channels and 64 fixtures of 16 attributes.
void BM_OutputPassTypical(benchmark::State& state) { RunPass(state, {512, 64, 16}); }

// The stand-in's own share of the passes above, to tell the pipeline's cost from it.
void RunStandIn(benchmark::State& state, const Size& size) {
  PrepareShow(size);
  const u32 cells = MixCellsInUse();
  u8 fade = 0;
  for (auto _ : state) {
    StandInEditor(size.channels, cells, fade++);
    benchmark::DoNotOptimize(ArenaPtr(MixCellOffset(0))[0]);
  }
}
void BM_EditorStandInLargest(benchmark::State& state) { RunStandIn(state, {2'000, 512, 64}); }
void BM_EditorStandInTypical(benchmark::State& state) { RunStandIn(state, {512, 64, 16}); }

BENCHMARK(BM_OutputPassLargest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutputPassTypical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorStandInLargest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorStandInTypical)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zn
