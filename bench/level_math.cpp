// The level helpers over a whole level image, the sizes the output rebuild works on every
// time a playback moves.
#include "core/level_math.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace zn {
namespace {

constexpr u32 kCells = 34'768;  // cells of a level image
constexpr u32 kCellSize = 4;

// Cells start one byte in, so every word access is unaligned as it is in the arena.
std::vector<u8> MakeImage() {
  std::vector<u8> image(1 + kCells * kCellSize);
  for (u32 i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 37 + 11);
  return image;
}

std::vector<u8> MakeLevels() {
  std::vector<u8> levels(kCells);
  for (u32 i = 0; i < kCells; ++i) levels[i] = static_cast<u8>(i * 53 + 7);
  return levels;
}

void BM_ScaleBytesPacked(benchmark::State& state) {
  std::vector<u8> levels = MakeLevels();
  for (auto _ : state) {
    ScaleBytes(kCells, levels.data(), 1, 200);
    benchmark::DoNotOptimize(levels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ScaleBytesPacked);

void BM_ScaleBytesCells(benchmark::State& state) {
  std::vector<u8> image = MakeImage();
  for (auto _ : state) {
    ScaleBytes(kCells, image.data() + 1, kCellSize, 200);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ScaleBytesCells);

void BM_ScaleWords255Cells(benchmark::State& state) {
  std::vector<u8> image = MakeImage();
  for (auto _ : state) {
    ScaleWords255(image.data() + 1, kCellSize, kCells, 200);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ScaleWords255Cells);

void BM_MergeHtpOwnedCells(benchmark::State& state) {
  const std::vector<u8> source = MakeLevels();
  const std::vector<u8> start = MakeImage();
  std::vector<u8> image = start;
  for (auto _ : state) {
    // Restore so that every pass raises the same cells instead of none after the first.
    state.PauseTiming();
    image = start;
    state.ResumeTiming();
    MergeHtpOwned(kCells, source.data(), image.data() + 1, 2u << 8);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_MergeHtpOwnedCells);

void BM_GatherWordsCells(benchmark::State& state) {
  const std::vector<u8> image = MakeImage();
  std::vector<u8> out(kCells * 2);
  for (auto _ : state) {
    GatherWords(kCells, image.data() + 1, kCellSize, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_GatherWordsCells);

void BM_AllWordsEqualCells(benchmark::State& state) {
  std::vector<u8> image(1 + kCells * kCellSize, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(AllWordsEqual(kCells, 0, image.data() + 1, kCellSize));
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_AllWordsEqualCells);

}  // namespace
}  // namespace zn
