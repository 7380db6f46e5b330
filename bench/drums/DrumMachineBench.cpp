// What saving and opening a drum part costs: the drum file written and read back, and the
// whole machine rendered to notes, for a large step part and a long Drummer part; and what
// reading a hostile line costs, which grows with its length and no faster.

#include <benchmark/benchmark.h>

#include "core/drums/DrumFile.h"

namespace {

using namespace cadrillo;

constexpr TimeSignature fourFour{4, 4};

// 26 step patterns of 4 bars with every voice busy, chained 200 times.
DrumMachine largeStepPart() {
    DrumMachine m({}, {}, 30, 4, {});
    for (int i = 0; i < 26; ++i) {
        const std::string name = m.addPattern(4);
        for (auto voice : DrumVoices::all)
            for (std::int64_t step = (i + static_cast<int>(voice)) % 3; step < 64; step += 3)
                m.setStep(name, voice, step, step % 2 ? DrumStep::on : DrumStep::accent, fourFour);
    }
    for (int i = 0; i < 200; ++i)
        m.chain.push_back(m.patterns[static_cast<std::size_t>(i % 26)].name);
    return m;
}

// Twelve 8-bar Drummer regions back to back: 96 bars.
DrumMachine longDrummerPart() {
    DrumMachine m = DrumMachine::drummerStarter(1);
    for (int i = 0; i < 11; ++i)
        m.addRegion(std::nullopt, 8, static_cast<std::uint32_t>(i + 2));
    return m;
}

void BM_StepPartFileRoundTrip(benchmark::State& state) {
    const DrumMachine m = largeStepPart();
    for (auto _ : state) {
        const auto parsed = DrumFile::parse(DrumFile::write(m, {}, fourFour));
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_StepPartFileRoundTrip)->Unit(benchmark::kMillisecond);

void BM_StepPartNotes(benchmark::State& state) {
    const DrumMachine m = largeStepPart();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.notes(fourFour));
}
BENCHMARK(BM_StepPartNotes)->Unit(benchmark::kMillisecond);

void BM_DrummerPartFileRoundTrip(benchmark::State& state) {
    const DrumMachine m = longDrummerPart();
    for (auto _ : state) {
        const auto parsed = DrumFile::parse(DrumFile::write(m, {}, fourFour));
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_DrummerPartFileRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_DrummerPartNotes(benchmark::State& state) {
    const DrumMachine m = longDrummerPart();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.notes(fourFour));
}
BENCHMARK(BM_DrummerPartNotes)->Unit(benchmark::kMillisecond);

// The starter whose one line is `bytes` long: its chain ("A A A …") or its Kick row.
std::string hostileFile(std::size_t bytes, bool chain) {
    std::string text = DrumFile::write(DrumMachine::starter(), {}, fourFour);
    const std::string line = chain ? "Chain: A" : "Kick        ";
    std::string longer = line;
    while (longer.size() < bytes)
        longer += chain ? " A" : "x---";
    text.replace(text.find(line), line.size(), longer);
    return text;
}

void hostileLine(benchmark::State& state, bool chain) {
    const std::string text = hostileFile(static_cast<std::size_t>(state.range(0)), chain);
    for (auto _ : state)
        benchmark::DoNotOptimize(DrumFile::parseWhole(text, 1));
    state.SetComplexityN(state.range(0));
}

BENCHMARK_CAPTURE(hostileLine, chain, true)
    ->RangeMultiplier(2)
    ->Range(256 << 10, 2 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(hostileLine, row, false)
    ->RangeMultiplier(2)
    ->Range(256 << 10, 2 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
