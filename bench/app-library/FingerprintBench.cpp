// The outside-change watch's fingerprint of the generated library of 5,000 songs, against
// a plain walk that asks every entry for its size and time, in the same run. The watch
// takes one every 4 s off the main thread, and the controller one before every load.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <system_error>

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
    benchmark::Shutdown();
    return 0;
}
