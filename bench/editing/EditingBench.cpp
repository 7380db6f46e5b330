// Quantize (smart groups and flams on) and NoteEdit::make over 100,000 notes played by hand,
// against a plain copy of the same notes in the same run: notes per second and how many
// times slower than the copy each one is.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/editing/NoteEdit.h"
#include "core/editing/Quantize.h"

using namespace cadrillo;

namespace {

// The loops in livePart stop at exactly this many. A full bar adds 16 notes (8 melody, two chords
// of 4), so 100,000 notes fill 6,250 bars.
constexpr std::size_t noteCount = 100'000;

// Holds the notes with every one of them selected, in the two forms the measured calls take: a
// selection of indices for apply and one flag per note for NoteEdit::make. Both must match the
// size and order of notes.
struct LivePart {
    std::vector<PartNote> notes;
    QuarterNotes length{0};
    NoteSelection all;
    std::vector<bool> allFlags;
};

// Eighth-note lines a little off the grid over strummed four-note chords on beats 1 and 3,
// with velocities and lengths as a hand plays them; bar after bar until there are enough.
const LivePart& livePart() {
    // Built once, on the first call, and shared by reference. Each benchmark calls livePart before
    // its timing loop, so the building is never timed.
    static const LivePart part = [] {
        LivePart p;
        // The fixed seed gives every run of the same build the same notes.
        std::mt19937_64 random(100'000);
        std::uniform_real_distribution<double> jitter(-30.0 / 960, 30.0 / 960);
        std::uniform_real_distribution<double> strum(5.0 / 960, 25.0 / 960);
        std::uniform_int_distribution<int> velocity(40, 110);
        std::uniform_real_distribution<double> shortLength(0.2, 0.55), longLength(1, 1.9);
        const int melody[] = {72, 74, 76, 79, 77, 76, 74, 72};
        for (int bar = 0; p.notes.size() < noteCount; ++bar) {
            const double barStart = bar * 4.0;
            for (int eighth = 0; eighth < 8 && p.notes.size() < noteCount; ++eighth) {
                // In bar 0 the jitter can pull the first eighth below zero, so the start is held
                // at 0.
                const double start = std::max(0.0, barStart + eighth * 0.5 + jitter(random));
                // Adding the bar number shifts the line by one note per bar: bar 0 begins on 72,
                // bar 1 on 74.
                p.notes.emplace_back(melody[(eighth + bar) % 8], QuarterNotes(start),
                                     QuarterNotes(shortLength(random)), velocity(random));
            }
            // The chords are appended after the bar's eighths, so the notes are not in order of
            // start.
            for (int beat : {0, 2}) {
                const double start = std::max(0.0, barStart + beat + jitter(random));
                const int chord[] = {48, 55, 60, 64};
                for (int k = 0; k < 4 && p.notes.size() < noteCount; ++k) {
                    // The lower two notes start together. The third is late by one strum draw and
                    // the fourth by twice a fresh draw, so the fourth can come before the third.
                    const double spread = k < 2 ? 0 : strum(random) * (k - 1);
                    p.notes.emplace_back(chord[k], QuarterNotes(start + spread),
                                         QuarterNotes(longLength(random)), velocity(random));
                }
            }
            p.length = QuarterNotes(barStart + 4);
        }
        for (std::size_t i = 0; i < p.notes.size(); ++i)
            p.all.insert(p.all.end(), static_cast<std::int64_t>(i));
        p.allFlags.assign(p.notes.size(), true);
        return p;
    }();
    return part;
}

void BM_PlainCopy(benchmark::State& state) {
    const auto& part = livePart();
    for (auto _ : state) {
        // The copy is made anew in each pass, so its allocation and release count towards the
        // baseline.
        std::vector<PartNote> copy = part.notes;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(part.notes.size()));
}

void BM_NoteEditMake(benchmark::State& state) {
    const auto& part = livePart();
    for (auto _ : state) {
        auto result = NoteEdit::make(part.notes, part.allFlags);
        benchmark::DoNotOptimize(result.notes.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(part.notes.size()));
}

void BM_QuantizeSmartFlam(benchmark::State& state) {
    const auto& part = livePart();
    // The settings, with the grid looked up by name, are made before the loop, so only apply is
    // timed.
    QuantizeSettings settings;
    settings.grid = QuantizeGrid::named("1/16");
    settings.smart = true;
    settings.flam = 6;
    settings.strength = 90;
    for (auto _ : state) {
        auto result = apply(settings, part.notes, part.all, part.length);
        benchmark::DoNotOptimize(result.notes.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(part.notes.size()));
}

// Prints the usual table, then notes per second and the ratio to the plain copy.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.iterations == 0) continue;
            // The accumulated time is in seconds whatever unit a benchmark displays, so
            // microsecond and millisecond rows can be compared.
            secondsPerRun_[run.benchmark_name()] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The key must equal the registered name. Without the copy's run, for instance when a
        // filter leaves it out, there is no ratio to give and the summary is skipped.
        const auto copy = secondsPerRun_.find("BM_PlainCopy");
        if (copy == secondsPerRun_.end()) return;
        std::printf("\n%zu live-played notes\n", livePart().notes.size());
        for (const auto& [name, seconds] : secondsPerRun_) {
            // With a copy of 0.0001 s and an edit of 0.002 s, this prints 50000000 notes/s and
            // 20.0. The copy's own row shows 1.0.
            std::printf("%-24s %14.0f notes/s  %8.1f x the plain copy's time\n", name.c_str(),
                        static_cast<double>(livePart().notes.size()) / seconds,
                        seconds / copy->second);
        }
    }

  private:
    std::map<std::string, double> secondsPerRun_;
};

}  // namespace

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoteEditMake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantizeSmartFlam)->Unit(benchmark::kMillisecond);

// Initialize removes the flags it knows from argv, so whatever remains is reported as unrecognized
// and ends the program with 1.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
