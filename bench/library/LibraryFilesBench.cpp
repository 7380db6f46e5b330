// Reading and writing 10,000 small library files (records and texts of a large
// library) through Library, against plain std::ifstream/std::ofstream on the same
// files in the same run. Library writes are durable (each file and its folder are
// synced) and its reads take a lock and carry a deadline, so the ratio is the price of
// that safety.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/common/RatioReporter.h"
#include "core/library/Library.h"
#include "core/model/SongMeta.h"
#include "core/testing/RecordFiles.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

constexpr int fileCount = 10'000;
// 10,000 files at 100 to a folder give 100 folders. fileCount must stay a multiple of this, since
// the division in Files drops any remainder while the item counts and the printed totals still use
// fileCount.
constexpr int filesPerFolder = 100;

struct Files {
    testsupport::TempDir dir;
    std::vector<fs::path> paths;
    std::string contents;

    Files() {
        for (int f = 0; f < fileCount / filesPerFolder; ++f) {
            const fs::path folder =
                testsupport::packageFolder<SongMeta>(dir.path(), "Song " + std::to_string(f));
            // An ofstream does not create folders, so each must exist before the writes below.
            fs::create_directories(folder);
            for (int i = 0; i < filesPerFolder; ++i)
                paths.push_back(folder / ("part " + std::to_string(i) + ".json"));
        }
        contents = "{\n  \"title\" : \"A small record\",\n  \"bpm\" : 96,\n  \"notes\" : \"";
        contents += std::string(300, 'x');
        contents += "\"\n}\n";
        // These are the same bytes that both write benchmarks store, so the read benchmarks meet
        // the same contents whether or not the writes ran before them.
        for (const auto& p : paths)
            std::ofstream(p, std::ios::binary) << contents;
    }
};

Files& files() {
    static Files f;
    return f;
}

Library& library() {
    // Calling files() in this initialiser completes the files first. Statics are destroyed in
    // reverse order, so the library goes before the folder it works in.
    static Library l(files().dir.path(), nullptr, std::chrono::seconds(2));
    return l;
}

void libraryWrite(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& p : files().paths)
            library().writeData(files().contents, p);
    // One iteration is a pass over all the files, so 3 iterations count as 30,000 items and the
    // rate reads as files per second.
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void plainWrite(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& p : files().paths) {
            // The stream is closed at the end of each turn, so opening, flushing and closing are
            // all inside the timing.
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            out.write(files().contents.data(),
                      static_cast<std::streamsize>(files().contents.size()));
        }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void libraryRead(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& p : files().paths)
            benchmark::DoNotOptimize(library().readData(p));
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void plainRead(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& p : files().paths) {
            std::ifstream in(p, std::ios::binary);
            std::string bytes(std::istreambuf_iterator<char>(in), {});
            benchmark::DoNotOptimize(bytes);
        }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

}  // namespace

// The iteration count and the real-time setting become part of the reported name, here
// "write/Library/iterations:1/real_time". main looks results up by that full name, so a change
// here must be made there too.
BENCHMARK(libraryWrite)
    ->Name("write/Library")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(plainWrite)
    ->Name("write/ofstream")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(libraryRead)
    ->Name("read/Library")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(plainRead)
    ->Name("read/ifstream")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The files are made before any timing, so no benchmark pays for them.
    files();
    library();
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;  // in milliseconds, the unit set above
    // Prints nothing when either time is absent, as when a filter leaves a benchmark out. Without
    // the check, operator[] would insert a zero and the ratio would mean nothing. With 3000 ms
    // against 500 ms the ratio is 6.00.
    auto compare = [&](const char* what, const std::string& ours, const std::string& plain) {
        if (!t.contains(ours) || !t.contains(plain)) return;
        std::printf("%s %d files: Library %.1f ms, plain %.1f ms, ratio %.2f\n", what, fileCount,
                    t[ours], t[plain], t[ours] / t[plain]);
    };
    compare("write", "write/Library/iterations:1/real_time",
            "write/ofstream/iterations:3/real_time");
    compare("read", "read/Library/iterations:3/real_time", "read/ifstream/iterations:3/real_time");
    benchmark::Shutdown();
    return 0;
}
