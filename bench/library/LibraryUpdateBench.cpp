// Changing a song record the way every edit does (updateMeta: the record held locked from
// its read to its replacement) on records of growing size, against an unguarded read and
// write of the same record in the same run; and what taking and letting go of an
// uncontended update lock costs by itself.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/library/CoordinatedFile.h"
#include "core/library/Library.h"
#include "core/model/LibraryJSON.h"
#include "core/model/SongMeta.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

// A library holding one song whose record lists `takes` takes.
struct OneSong {
    testsupport::TempDir dir;
    Library library{dir.path(), nullptr, std::chrono::seconds(2)};
    fs::path song = dir.path() / "Band.cwpr" / "Demo.cwso";

    explicit OneSong(int takes) {
        fs::create_directories(song);
        SongMeta meta(UUID::random(), "Demo");
        for (int i = 0; i < takes; ++i)
            meta.takes.emplace_back(UUID::random(), "Take " + std::to_string(i) + ".m4a",
                                    "Take " + std::to_string(i), std::chrono::system_clock::now());
        library.writeSongMeta(meta, song);
    }
};

void updateMeta(benchmark::State& state) {
    OneSong one(static_cast<int>(state.range(0)));
    int bpm = 60;
    for (auto _ : state)
        one.library.updateMeta<SongMeta>(one.song,
                                         [&](SongMeta& m) { m.bpm = MeterBPM(++bpm % 300 + 20); });
    state.SetItemsProcessed(state.iterations());
}

// The same change without any lock: read, decode, change, encode, write.
void unguarded(benchmark::State& state) {
    OneSong one(static_cast<int>(state.range(0)));
    const fs::path file = one.song / "song.json";
    int bpm = 60;
    for (auto _ : state) {
        SongMeta meta = SongMeta::fromJSON(makeLibraryJSONDecoder().decode(
            CoordinatedFile::readAsItStands(file, std::chrono::seconds(2))));
        meta.bpm = MeterBPM(++bpm % 300 + 20);
        CoordinatedFile::write(makeLibraryJSONEncoder().encode(meta.toJSON()), file);
    }
    state.SetItemsProcessed(state.iterations());
}

void uncontendedLock(benchmark::State& state) {
    OneSong one(0);
    const fs::path file = one.song / "song.json";
    for (auto _ : state) {
        CoordinatedFile::UpdateLock lock(file, std::chrono::seconds(2));
        benchmark::DoNotOptimize(&lock);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(updateMeta)
    ->Name("updateMeta/takes")
    ->Arg(0)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(unguarded)
    ->Name("unguarded/takes")
    ->Arg(0)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(uncontendedLock)->Name("UpdateLock/uncontended")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
