// The outside-change watch's fingerprint of the generated library of 5,000 songs, against
// a plain walk that asks every entry for its size and time, in the same run. The
// controller takes one by a full walk before every load; the watch takes one every 4 s
// off the main thread, listing only the folders the system reported changed: with
// nothing changed, and with one song's text rewritten before each tick.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "app/library/FolderFingerprint.h"
#include "app/library/LibraryModels.h"
#include "bench/common/GeneratedLibrary.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

using benchsupport::generatedLibrary;
using benchsupport::songCount;

void fingerprint(benchmark::State& state) {
    const fs::path root = generatedLibrary().dir.path();
    for (auto _ : state)
        benchmark::DoNotOptimize(AppModel::libraryFingerprint(root));
}

void watchedTick(benchmark::State& state) {
    const fs::path root = generatedLibrary().dir.path();
    FolderFingerprint watched(root);
    watched.take();
    fs::path lyrics;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == "lyrics.txt") {
            lyrics = entry.path();
            break;
        }
    const bool changing = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        if (changing) {
            state.PauseTiming();
            std::ofstream(lyrics) << "changed " << ++n << "\n";
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(watched.take());
    }
    if (!watched.watching()) state.SkipWithError("the watches ran out");
}

void plainWalk(benchmark::State& state) {
    const fs::path root = generatedLibrary().dir.path();
    for (auto _ : state) {
        std::uintmax_t total = 0;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
            if (!entry.is_regular_file(error)) continue;
            total += entry.file_size(error);
            benchmark::DoNotOptimize(entry.last_write_time(error));
        }
        benchmark::DoNotOptimize(total);
    }
}

}  // namespace

BENCHMARK(fingerprint)
    ->Name("fingerprint")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(watchedTick)
    ->Name("watched tick")
    ->ArgName("one song changed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(plainWalk)
    ->Name("plain walk")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("library: %d songs, %zu files\n", songCount, generatedLibrary().fileCount);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    const std::string print = "fingerprint/iterations:5/real_time";
    const std::string walk = "plain walk/iterations:5/real_time";
    if (t.contains(print) && t.contains(walk))
        std::printf("fingerprint of %d songs: %.1f ms; plain walk: %.1f ms; ratio %.2f\n",
                    songCount, t[print], t[walk], t[print] / t[walk]);
    const double idle = reporter.time("watched tick/one song changed:0");
    const double one = reporter.time("watched tick/one song changed:1");
    std::printf(
        "a watched tick: %.1f µs with nothing changed, %.1f µs with one song changed; "
        "against the full fingerprint %.5f and %.5f\n",
        idle, one, idle / 1000 / t[print], one / 1000 / t[print]);
    benchmark::Shutdown();
    return 0;
}
