// Packing and unpacking whole show memories with the block codec, and zlib at level 1 on
// the same bytes as the yardstick (where zlib is present): a full show (every store in
// use, the heap filled with cues) and the empty show of a fresh start.
#include "storage/block_codec.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "support/show_images.h"

#ifdef ZN_BENCH_ZLIB
#include <zlib.h>
#endif

namespace zn {
namespace {

struct ShowImages {
  std::vector<u8> full;
  std::vector<u8> empty;
};

// Both images, built once through a console started fresh in a temporary data root.
const ShowImages& Images() {
  static const ShowImages images = [] {
    ShowImages out;
    char root[] = "/tmp/zn-bench-XXXXXX";
    if (mkdtemp(root) == nullptr || !test::StartFreshConsole(root, ZN_SOURCE_DATA)) {
      std::fprintf(stderr, "cannot start a console in %s\n", root);
      std::exit(1);
    }
    out.empty = test::ShowMemoryImage();
    test::ShowContents contents;
    contents.fillHeap = true;
    if (!test::FillShow(contents)) {
      std::fprintf(stderr, "cannot fill the show\n");
      std::exit(1);
    }
    out.full = test::ShowMemoryImage();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return out;
  }();
  return images;
}

const std::vector<u8>& Image(bool full) { return full ? Images().full : Images().empty; }

// On a shared machine the fastest of several repetitions says most about the code:
// --benchmark_repetitions=N reports it as "min" beside the mean and median.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void BM_PackBlock(benchmark::State& state) {
  const std::vector<u8>& image = Image(state.range(0) != 0);
  std::vector<u8> out(image.size() * 2);
  u32 size = 0;
  for (auto _ : state) {
    size = PackBlock(image.data(), static_cast<u32>(image.size()), out.data(), static_cast<u32>(out.size()));
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(image.size()));
  state.counters["packed"] = size;
}
BENCHMARK(BM_PackBlock)->ArgName("full")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void BM_UnpackBlock(benchmark::State& state) {
  const std::vector<u8>& image = Image(state.range(0) != 0);
  std::vector<u8> packed(image.size() * 2);
  const u32 size = PackBlock(image.data(), static_cast<u32>(image.size()), packed.data(),
                             static_cast<u32>(packed.size()));
  std::vector<u8> out(image.size());
  for (auto _ : state) {
    const bool ok = UnpackBlock(packed.data(), size, out.data(), static_cast<u32>(out.size()));
    if (!ok) state.SkipWithError("unpacking failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(image.size()));
}
BENCHMARK(BM_UnpackBlock)->ArgName("full")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

#ifdef ZN_BENCH_ZLIB
void BM_ZlibCompress1(benchmark::State& state) {
  const std::vector<u8>& image = Image(state.range(0) != 0);
  std::vector<u8> out(compressBound(image.size()));
  uLongf size = 0;
  for (auto _ : state) {
    size = out.size();
    compress2(out.data(), &size, image.data(), image.size(), 1);
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(image.size()));
  state.counters["packed"] = static_cast<double>(size);
}
BENCHMARK(BM_ZlibCompress1)->ArgName("full")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void BM_ZlibUncompress(benchmark::State& state) {
  const std::vector<u8>& image = Image(state.range(0) != 0);
  std::vector<u8> packed(compressBound(image.size()));
  uLongf size = packed.size();
  compress2(packed.data(), &size, image.data(), image.size(), 1);
  std::vector<u8> out(image.size());
  for (auto _ : state) {
    uLongf outSize = out.size();
    if (uncompress(out.data(), &outSize, packed.data(), size) != Z_OK) state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(image.size()));
}
BENCHMARK(BM_ZlibUncompress)->ArgName("full")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
#endif

}  // namespace
}  // namespace zn
