// The sync pass's scan of the generated library of 5,000 songs, in the same run as what
// it is measured against:
// - warm: every file's stamp is in the hash cache, so nothing is read; against a plain
//   walk of the folder that asks each file's attributes (stat);
// - cold: an empty cache, so every file is read and hashed; against sha256sum of the
//   same files (found by find, hashed by sha256sum through xargs).
// The file contents stay in the page cache throughout: "cold" is the hash cache's.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/common/GeneratedLibrary.h"
#include "core/library/Library.h"
#include "core/sync/SyncScan.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

using benchsupport::generatedLibrary;

const Library& library() {
    static const Library library(generatedLibrary().dir.path(), nullptr, std::chrono::seconds(20));
    return library;
}

const SyncHashes& warmCache() {
    static const SyncHashes hashes = SyncScan::scan(library(), {}, {}, {}).hashes;
    return hashes;
}

void checkScan(benchmark::State& state, const SyncScan& scan) {
    if (scan.entries.size() != generatedLibrary().fileCount || !scan.unreadable.empty())
        state.SkipWithError("the scan did not describe every file");
}

void warmScan(benchmark::State& state) {
    const SyncHashes& cache = warmCache();
    for (auto _ : state) {
        SyncScan scan = SyncScan::scan(library(), cache, {}, {});
        checkScan(state, scan);
        benchmark::DoNotOptimize(scan);
    }
}

void walkWithStat(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(library().root())) {
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++files;
        }
        benchmark::DoNotOptimize(files);
    }
}

void coldScan(benchmark::State& state) {
    for (auto _ : state) {
        SyncScan scan = SyncScan::scan(library(), {}, {}, {});
        checkScan(state, scan);
        benchmark::DoNotOptimize(scan);
    }
}

void sha256sum(benchmark::State& state) {
    const std::string command =
        "find '" + library().root().string() + "' -type f -print0 | xargs -0 sha256sum > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
}

}  // namespace

BENCHMARK(warmScan)->Name("warm/scan")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(walkWithStat)
    ->Name("warm/walk with stat")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(coldScan)->Name("cold/scan")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(sha256sum)
    ->Name("cold/sha256sum")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("library: %d songs, %zu files, %zu bytes\n", benchsupport::songCount,
                generatedLibrary().fileCount, generatedLibrary().byteCount);
    warmCache();
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    auto ratio = [&](const char* name, const std::string& ours, const std::string& theirs,
                     const char* against) {
        const std::string a = ours + "/iterations:" + (name[0] == 'w' ? "5" : "3") + "/real_time";
        const std::string b = theirs + "/iterations:" + (name[0] == 'w' ? "5" : "3") + "/real_time";
        if (t.contains(a) && t.contains(b))
            std::printf("%s scan: %.1f ms; %s: %.1f ms; ratio %.2f\n", name, t[a], against, t[b],
                        t[a] / t[b]);
    };
    ratio("warm", "warm/scan", "warm/walk with stat", "plain walk with stat");
    ratio("cold", "cold/scan", "cold/sha256sum", "sha256sum of the same files");
    benchmark::Shutdown();
    return 0;
}
