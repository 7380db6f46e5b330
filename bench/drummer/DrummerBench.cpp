// Drummer::hits of a 999-bar region (the longest the region timeline holds) for every
// style with the current generator, against a plain copy from the same run: the picked
// groove phrases' hits laid bar after bar, without any of the rules. Prints bars per
// second for both and how many times the copy's speed the generation takes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/drums/DrummerPlan.h"
#include "core/drums/GroovePicker.h"

using namespace cadrillo;

namespace {

constexpr std::int64_t regionBars = 999;

DrummerSettings settingsFor(DrummerStyle style) {
    DrummerSettings s(style, 20240611);
    s.setStyle(style);
    s.tempo = MeterBPM(100);
    s.humanize = 20;
    return s;
}

void BM_Hits(benchmark::State& state, DrummerStyle style) {
    const auto s = settingsFor(style);
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto out = Drummer::hits(s, regionBars, 4, 4, {});
        hits = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * regionBars);
}

// The phrases a picker chooses, their hits copied into place; math rock has no grooves of
// its own and borrows rock's, as its groove feel does.
void BM_GrooveCopy(benchmark::State& state, DrummerStyle style) {
    auto s = settingsFor(style);
    if (style == DrummerStyle::mathRock) s.style = DrummerStyle::rock;
    const auto grid = Drummer::grid(s.style, 4, 4);
    const Drummer::GroovePicker picker(s, grid);
    const double stepLength = 1.0 / static_cast<double>(grid.perBeat);
    for (auto _ : state) {
        std::vector<DrummerHit> out;
        for (std::int64_t bar = 0; bar < regionBars; ++bar) {
            const auto& phrase = picker.phrase(bar / 4, 0, true, false);
            if (phrase.bars.empty()) continue;
            const auto& hits = phrase.bars[static_cast<std::size_t>(bar % 4) % phrase.bars.size()];
            const double start = static_cast<double>(bar) * grid.quartersPerBar;
            for (const auto& hit : hits)
                out.push_back({hit.voice,
                               QuarterNotes(start + static_cast<double>(hit.step) * stepLength),
                               static_cast<std::uint8_t>(hit.velocity)});
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * regionBars);
}

// Prints the usual table, then bars per second of both and their ratio, style by style.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.iterations > 0)
                secondsPerRun_[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%lld bars, 4/4, generator %lld\n", static_cast<long long>(regionBars),
                    static_cast<long long>(DrummerSettings::currentGenerator));
        std::printf("%-10s %16s %16s %8s\n", "style", "hits bars/s", "copy bars/s", "ratio");
        for (auto style : DrummerStyles::all) {
            const std::string name(enumName(style));
            const auto hits = secondsPerRun_.find("BM_Hits/" + name);
            const auto copy = secondsPerRun_.find("BM_GrooveCopy/" + name);
            if (hits == secondsPerRun_.end() || copy == secondsPerRun_.end()) continue;
            std::printf("%-10s %16.0f %16.0f %8.1f\n", name.c_str(),
                        static_cast<double>(regionBars) / hits->second,
                        static_cast<double>(regionBars) / copy->second,
                        hits->second / copy->second);
        }
    }

  private:
    std::map<std::string, double> secondsPerRun_;
};

}  // namespace

int main(int argc, char** argv) {
    for (auto style : DrummerStyles::all) {
        const std::string name(enumName(style));
        benchmark::RegisterBenchmark(("BM_Hits/" + name).c_str(), BM_Hits, style)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_GrooveCopy/" + name).c_str(), BM_GrooveCopy, style)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
