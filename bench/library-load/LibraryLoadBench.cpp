// Loading the generated library of 5,000 songs against reading every file of the same
// folder once without parsing, in the same run. The ratio is what the load costs beyond
// touching the bytes: listing, decoding records and checklists, ordering and coordination.
// Beside them, the quick outline of the same library that the window draws first.
// Also in the same run: a short script of Debian's Python that walks the same tree and
// parses every record file with its json module, timed inside the script (without the
// interpreter's start) and as a whole process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// The quick first pass that draws the library window's sidebar before the whole load.
void libraryOutline(benchmark::State& state) {
    const Library library(generatedLibrary().dir.path(), nullptr, std::chrono::seconds(2));
    for (auto _ : state) {
        LibrarySnapshot outline = LibraryLoad(library).outline();
        if (outline.allSongs().size() != songCount)
            state.SkipWithError("the outline did not find every song");
        benchmark::DoNotOptimize(outline);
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

// The script's own time for the walk and the parsing, in milliseconds, and the time of
// the whole process; NaN when the interpreter is not there.
std::pair<double, double> pythonParse() {
    static const char* script =
        "import json, os, sys, time\n"
        "start = time.perf_counter()\n"
        "count = 0\n"
        "for folder, dirs, files in os.walk(sys.argv[1]):\n"
        "    dirs[:] = [d for d in dirs if not d.startswith('.')]\n"
        "    for name in files:\n"
        "        if name in ('project.json', 'album.json', 'song.json'):\n"
        "            with open(os.path.join(folder, name), 'rb') as f:\n"
        "                json.loads(f.read())\n"
        "            count += 1\n"
        "print(count, (time.perf_counter() - start) * 1000)\n";
    static const testsupport::TempDir scriptFolder;
    const fs::path file = scriptFolder / "parse.py";
    std::ofstream(file) << script;
    const std::string command =
        "/usr/bin/python3 '" + file.string() + "' '" + generatedLibrary().dir.path().string() + "'";
    const auto start = std::chrono::steady_clock::now();
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return {NAN, NAN};
    int records = 0;
    double inside = NAN;
    if (std::fscanf(out, "%d %lf", &records, &inside) != 2) inside = NAN;
    const bool ok = ::pclose(out) == 0;
    const double whole =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!ok) return {NAN, NAN};
    return {inside, whole};
}

}  // namespace

BENCHMARK(libraryLoad)
    ->Name("load/Library")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(libraryOutline)
    ->Name("load/Outline")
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
    // One load before any timing, so that neither side meets the files just written.
    {
        const Library warm(generatedLibrary().dir.path(), nullptr, std::chrono::seconds(2));
        LibraryLoad(warm).load();
    }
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
    const std::string outline = "load/Outline/iterations:3/real_time";
    if (t.contains(load) && t.contains(outline))
        std::printf("outline of %d songs: %.1f ms; outline / load %.2f\n", songCount, t[outline],
                    t[outline] / t[load]);
    // The best of three runs of the script, as the load's time is a mean of three.
    double inside = INFINITY, whole = INFINITY;
    for (int i = 0; i < 3; ++i) {
        const auto [a, b] = pythonParse();
        inside = std::min(inside, a);
        whole = std::min(whole, b);
    }
    if (t.contains(load) && std::isfinite(inside))
        std::printf(
            "python3 json-parsing every record file: %.1f ms in the script, %.1f ms with the "
            "interpreter's start; load / script %.2f\n",
            inside, whole, t[load] / inside);
    benchmark::Shutdown();
    return 0;
}
