// What the Drummer's data costs: the one-time parse of the groove library, the keyed
// random draw that generation makes many times per bar, the book lookups, and a drum
// file's Drummer block written and read back.

#include <benchmark/benchmark.h>

#include "core/drums/Drummer.h"
#include "core/drums/DrummerBook.h"
#include "core/drums/GrooveLibrary.h"

namespace {

using namespace cadrillo;

void BM_GrooveLibraryBuild(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GrooveLibrary::build());
}
BENCHMARK(BM_GrooveLibraryBuild)->Unit(benchmark::kMillisecond);

void BM_UnitRandom(benchmark::State& state) {
    std::int64_t bar = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Drummer::unitRandom(12345, {7, 77, ++bar}));
}
BENCHMARK(BM_UnitRandom);

void BM_PatternIndex(benchmark::State& state) {
    DrummerSettings s(DrummerStyle::rock, 1);
    s.tempo = MeterBPM(96);
    for (auto _ : state)
        benchmark::DoNotOptimize(Drummer::patternIndex(DrummerPiece::hiHat, s));
}
BENCHMARK(BM_PatternIndex);

void BM_DrummerBlockRoundTrip(benchmark::State& state) {
    DrummerSettings s(DrummerStyle::funk, 123);
    s.placedFills = {{QuarterNotes(7), QuarterNotes(8)}, {QuarterNotes(15.5), QuarterNotes(16)}};
    s.busy = {{DrummerPiece::kickSnare, 60}};
    s.manual = ManualPattern();
    s.manual->kick.assign(16, true);
    s.manual->snare.assign(16, false);
    s.follow = DrummerFollow(stableUUID("take"), DrummerFollow::Bars{1, 8}, {0, 6, 8}, {4}, 4);
    for (auto _ : state) {
        DrummerSettings read(DrummerStyle::funk, 1);
        for (const auto& line : s.textLines())
            read.applyLine(line);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_DrummerBlockRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
