// Loading the generated library of 5,000 songs against reading every file of the same
// folder once without parsing, in the same run. The ratio is what the load costs beyond
// touching the bytes: listing, decoding records and checklists, ordering and coordination.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/common/GeneratedLibrary.h"
#include "core/library/Library.h"
#include "core/library/LibraryLoad.h"
#include "core/library/LibrarySnapshot.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

using benchsupport::generatedLibrary;
using benchsupport::songCount;

void libraryLoad(benchmark::State& state) {
    const Library library(generatedLibrary().dir.path(), nullptr, std::chrono::seconds(2));
    for (auto _ : state) {
        LibrarySnapshot snapshot = LibraryLoad(library).load();
        if (snapshot.allSongs().size() != songCount || !snapshot.warnings.empty())
            state.SkipWithError("the load did not find every song");
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["songs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * songCount), benchmark::Counter::kIsRate);
}

void plainRead(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& entry : fs::recursive_directory_iterator(generatedLibrary().dir.path())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes(std::istreambuf_iterator<char>(in), {});
            benchmark::DoNotOptimize(bytes);
        }
    state.counters["songs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * songCount), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(libraryLoad)
    ->Name("load/Library")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(plainRead)
    ->Name("load/plain read")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("library: %d songs, %zu files, %zu bytes\n", songCount,
                generatedLibrary().fileCount, generatedLibrary().byteCount);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    const std::string load = "load/Library/iterations:3/real_time";
    const std::string plain = "load/plain read/iterations:3/real_time";
    if (t.contains(load) && t.contains(plain))
        std::printf(
            "load %d songs: %.1f ms (%.0f songs/s); plain read of every file: %.1f ms; "
            "ratio %.2f\n",
            songCount, t[load], songCount / (t[load] / 1000.0), t[plain], t[load] / t[plain]);
    benchmark::Shutdown();
    return 0;
}
