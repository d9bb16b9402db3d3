// A whole save and a whole load of a full show: every store in use and the heap filled
// with cues, as the tests build it. Each save serialises, packs and writes the file; each
// load reads, unpacks, checks and loads it (fixtures pass and Load All).
#include "storage/show_file.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "screens/show_info.h"
#include "storage/show_loader.h"
#include "support/show_images.h"
#include "ui/messages.h"

namespace zn {
namespace {

constexpr const char* kBenchShow = "C:SHOWS\\BENCH.ZN";
std::string g_Root;

// A console with the full show, started once in a temporary data root that lives until
// the program ends.
void StartFullShow() {
  static const bool started = [] {
    static char root[] = "/tmp/zn-bench-XXXXXX";
    if (mkdtemp(root) == nullptr || !test::StartFreshConsole(root, ZN_SOURCE_DATA)) {
      std::fprintf(stderr, "cannot start a console in %s\n", root);
      std::exit(1);
    }
    g_Root = root;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    // The largest show of the tests' kind whose file the loader still takes: the heap
    // full of cues packs beyond the largest file.
    test::ShowContents contents;
    contents.cues = 1000;
    contents.groups = 200;
    contents.effects = 50;
    contents.macros = 50;
    contents.pages = 30;
    if (!test::FillShow(contents) || SaveShowFile(kBenchShow) != 1) {
      std::fprintf(stderr, "cannot fill and save the show (message %u)\n", g_Messages.current);
      std::exit(1);
    }
    return true;
  }();
  (void)started;
}

void BM_SaveFullShow(benchmark::State& state) {
  StartFullShow();
  for (auto _ : state) {
    if (SaveShowFile(kBenchShow) != 1) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveFullShow)->Unit(benchmark::kMillisecond);

void BM_LoadFullShow(benchmark::State& state) {
  StartFullShow();
  for (auto _ : state) {
    if (LoadShowFile(kBenchShow, kLoadAll) != 1) state.SkipWithError("load failed");
  }
  state.counters["file bytes"] = static_cast<double>(std::filesystem::file_size(g_Root + "/C/SHOWS/BENCH.ZN"));
}
BENCHMARK(BM_LoadFullShow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zn

namespace zn {
namespace {

void BM_ShowStatisticsOfFullShow(benchmark::State& state) {
  StartFullShow();
  u8 statistics[kShowStatisticsSize];
  for (auto _ : state) {
    FillShowStatistics(statistics);
    benchmark::DoNotOptimize(statistics);
  }
}
BENCHMARK(BM_ShowStatisticsOfFullShow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zn
