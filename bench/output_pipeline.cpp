// One full pass of the output (0x0b00 -> 0x0b01 -> 0x0b02), which runs after every change
// on the console thread, within its 50 ms tick.
// The Editor holds every cell in use, half of them fading.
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
#include "core/settings.h"
#include "engine/editor.h"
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

// The Editor holds every in-use cell: the channels at a level, the first half of the
// fixtures homed and settled, the second half homed with a long fade that stays running
// (the bench never ticks, so each pass blends them at the same fraction).
void LoadEditor(const Size& size) {
  SelectChannels(1, static_cast<u16>(size.channels));
  SetSelectionLevel(200 * 256);
  const u16 half = static_cast<u16>(size.fixtures / 2);
  SelectFixtures(1, half);
  HomeFamily(0, 0);
  EditorFadesTick(10);
  DispatchOutputEvent(kRebuildMixEvent, 0);
  DeselectFixtures(1, half);
  SelectFixtures(static_cast<u16>(half + 1), static_cast<u16>(size.fixtures));
  HomeFamily(0, 30'000);
  EditorFadesTick(1);
}

void Pass() {
  DispatchOutputEvent(kRebuildMixEvent, 0);
  DispatchOutputEvent(kApplyShapesEvent, 0);
  DispatchOutputEvent(kBuildDmxEvent, 0);
}

void RunPass(benchmark::State& state, const Size& size) {
  PrepareShow(size);
  LoadEditor(size);
  const u32 cells = MixCellsInUse();
  // Allocations of a hundred passes, counted outside the timing.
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
  state.counters["allocations_per_100"] = static_cast<double>(allocations);
  // The pass as a share of the 50 ms tick.
  state.counters["tick_share"] =
      elapsed.count() / static_cast<double>(state.iterations() ? state.iterations() : 1) / 0.050;
}

// 2,000 channels and 512 fixtures of 64 attributes: every one of the 34,768 cells.
void BM_OutputPassLargest(benchmark::State& state) { RunPass(state, {2'000, 512, 64}); }
// 512 channels and 64 fixtures of 16 attributes.
void BM_OutputPassTypical(benchmark::State& state) { RunPass(state, {512, 64, 16}); }

BENCHMARK(BM_OutputPassLargest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutputPassTypical)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zn
