// Fret-shape guessing for every chord of every quality on tunings of 4 to 10 strings, with and
// without heard notes; reports the slowest single guess, which must stay under 50 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "core/theory/ShapeGuesser.h"

using namespace cadrillo;

namespace {

// Strings added below the seven-string by fourths, and a high string for the largest.
Tuning tuningOf(int strings) {
    switch (strings) {
        case 4:
            return Tuning{{28, 33, 38, 43}};
        case 5:
            return Tuning{{23, 28, 33, 38, 43}};
        case 6:
            return Tuning{{38, 45, 50, 55, 59, 64}};  // drop D: never answered by the library
        case 7:
            return Tuning{{35, 40, 45, 50, 55, 59, 64}};
        case 8:
            return Tuning{{30, 35, 40, 45, 50, 55, 59, 64}};
        case 9:
            return Tuning{{25, 30, 35, 40, 45, 50, 55, 59, 64}};
        default:
            return Tuning{{25, 30, 35, 40, 45, 50, 55, 59, 64, 69}};
    }
}

// What a note-transcription model hears while a chord rings: its tones in a few octaves over
// a floor of small activations everywhere; or, the hardest case for the search, noise alone.
std::vector<float> heardFor(const ChordSymbol& chord, std::mt19937& random, bool noise) {
    if (noise) {
        std::uniform_real_distribution<float> any(0.0f, 1.0f);
        std::vector<float> energies(88);
        for (auto& e : energies)
            e = any(random);
        return energies;
    }
    std::uniform_real_distribution<float> floor(0.0f, 0.05f), strong(0.3f, 0.9f);
    std::vector<float> energies(88);
    const auto tones = chord.pitchClasses();
    for (int i = 0; i < 88; ++i) {
        const int note = i + 21;
        energies[static_cast<std::size_t>(i)] =
            tones.count(note % 12) && note >= 36 && note <= 76 ? strong(random) : floor(random);
    }
    return energies;
}

void BM_GuessShape(benchmark::State& state) {
    const int strings = static_cast<int>(state.range(0));
    const int heard = static_cast<int>(state.range(1));  // 0 none, 1 a chord, 2 noise
    const Tuning tuning = tuningOf(strings);
    std::mt19937 random(7);
    double worstMs = 0;
    std::string worstChord;
    for (auto _ : state) {
        for (const auto& quality : ChordQuality::all())
            for (int root = 0; root < 12; ++root)
                for (int capo : {0, 3}) {
                    const ChordSymbol chord(PitchClass(root), quality);
                    const auto name = chord.description();
                    const auto energies =
                        heard ? std::optional(heardFor(chord, random, heard == 2)) : std::nullopt;
                    const auto start = std::chrono::steady_clock::now();
                    benchmark::DoNotOptimize(ShapeGuesser::guess(name, tuning, capo, energies));
                    const double ms = std::chrono::duration<double, std::milli>(
                                          std::chrono::steady_clock::now() - start)
                                          .count();
                    if (ms > worstMs) {
                        worstMs = ms;
                        worstChord = name + " capo " + std::to_string(capo);
                    }
                }
    }
    state.counters["worst_ms"] = worstMs;
    state.SetLabel("worst " + worstChord);
    std::printf("%d strings, %s heard: worst guess %.2f ms (%s)%s\n", strings,
                heard == 0   ? "no"
                : heard == 1 ? "chord"
                             : "noise",
                worstMs, worstChord.c_str(), worstMs < 50 ? "" : "  ** over 50 ms **");
}

}  // namespace

BENCHMARK(BM_GuessShape)
    ->ArgsProduct({{4, 5, 6, 7, 8, 9, 10}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
