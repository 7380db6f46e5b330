// Reading a 200-bar live-played part (a melody over chords) into notation at each
// detail, against a plain copy and sort of the same notes timed in the same run: parts
// read per second, and how many copy-and-sorts one reading costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "core/score/ScoreReader.h"

using namespace cadrillo;

namespace {

constexpr int bars = 200;

// Played by hand: starts and ends off the grid by a few hundredths of a quarter, a
// melody moving in eighths, sixteenths and triplets, and a chord every two beats.
std::vector<PartNote> livePart() {
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> slip(-0.04, 0.04);
    std::uniform_int_distribution<int> step(-3, 3), figure(0, 3), velocity(60, 110);
    std::vector<PartNote> notes;
    int pitch = 72;
    for (int beat = 0; beat < bars * 4; ++beat) {
        const double at = beat;
        if (beat % 2 == 0) {
            const int root = 48 + (beat / 2 % 7) * 2;
            for (int interval : {0, 4, 7, 12})
                notes.emplace_back(
                    static_cast<std::uint8_t>(root + interval), QuarterNotes(at + slip(random)),
                    QuarterNotes(1.9 + slip(random)), static_cast<std::uint8_t>(velocity(random)));
        }
        const int kind = figure(random);
        const int count = kind == 0 ? 1 : kind == 1 ? 2 : kind == 2 ? 3 : 4;
        for (int i = 0; i < count; ++i) {
            pitch = std::clamp(pitch + step(random), 62, 86);
            const double length = 1.0 / count;
            notes.emplace_back(static_cast<std::uint8_t>(pitch),
                               QuarterNotes(at + i * length + slip(random)),
                               QuarterNotes(length * 0.9 + slip(random) / 2),
                               static_cast<std::uint8_t>(velocity(random)));
        }
    }
    std::shuffle(notes.begin(), notes.end(), random);
    return notes;
}

void BM_ReadPart(benchmark::State& state) {
    const auto detail = allCases<ScoreDetail>()[static_cast<std::size_t>(state.range(0))];
    const bool grand = state.range(1) != 0;
    const auto notes = livePart();
    using Clock = std::chrono::steady_clock;
    double readSeconds = 0, sortSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto reading = ScoreReader::read(notes, {4, 4}, bars, detail, 60, !grand);
        benchmark::DoNotOptimize(reading);
        const auto read = Clock::now();
        auto copy = notes;
        std::sort(copy.begin(), copy.end(),
                  [](const PartNote& a, const PartNote& b) { return a.start < b.start; });
        benchmark::DoNotOptimize(copy);
        const auto sorted = Clock::now();
        const double seconds = std::chrono::duration<double>(read - start).count();
        state.SetIterationTime(seconds);
        readSeconds += seconds;
        sortSeconds += std::chrono::duration<double>(sorted - read).count();
    }
    const double partsPerSecond = static_cast<double>(state.iterations()) / readSeconds;
    const double ratio = readSeconds / sortSeconds;
    state.counters["parts_per_s"] = partsPerSecond;
    state.counters["x_copy_sort"] = ratio;
    state.SetLabel(std::string(label(detail)) + (grand ? ", grand staff, " : ", one staff, ") +
                   std::to_string(notes.size()) + " notes");
}

}  // namespace

BENCHMARK(BM_ReadPart)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
