// Engraving a 200-bar part (see BenchScore.h) into one page, against writing the same
// score as MusicXML and a plain copy of its reading, all timed in the same run: pages per
// second, and how many documents and copies one layout costs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/score-layout/BenchScore.h"
#include "core/score/MusicXMLExport.h"
#include "core/score/ScoreLayout.h"

using namespace cadrillo;

namespace {

void BM_LayOutPart(benchmark::State& state) {
    static const benchsupport::ScoreFixture fixture;
    const bool print = state.range(0) != 0;
    ScoreLayout::Input in;
    in.clef = ScoreClef::grand;
    in.title = "Benchmark";
    in.width = print ? 104 : 140;  // A4 at 1.75 mm a staff space; a wide window
    in.marks = fixture.marks;
    in.texts = fixture.texts;
    in.multiRests = print;
    MusicXMLExport::Score score;
    score.title = "Benchmark";
    score.partName = "Piano";
    score.staves = fixture.reading.staves;
    score.clef = ScoreClef::grand;
    score.marks = fixture.marks;
    score.texts = fixture.texts;

    using Clock = std::chrono::steady_clock;
    double layoutSeconds = 0, exportSeconds = 0, copySeconds = 0;
    std::size_t glyphs = 0, systems = 0, bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ScorePage page = ScoreLayout::layOut(fixture.reading, in);
        benchmark::DoNotOptimize(page);
        const auto laidOut = Clock::now();
        std::string document = MusicXMLExport::document(score);
        benchmark::DoNotOptimize(document);
        const auto written = Clock::now();
        ScoreReading copy = fixture.reading;
        benchmark::DoNotOptimize(copy);
        const auto copied = Clock::now();
        const double seconds = std::chrono::duration<double>(laidOut - start).count();
        state.SetIterationTime(seconds);
        layoutSeconds += seconds;
        exportSeconds += std::chrono::duration<double>(written - laidOut).count();
        copySeconds += std::chrono::duration<double>(copied - written).count();
        glyphs = page.glyphs.size();
        systems = page.systems.size();
        bytes = document.size();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["pages_per_s"] = n / layoutSeconds;
    state.counters["documents_per_s"] = n / exportSeconds;
    state.counters["x_document"] = layoutSeconds / exportSeconds;
    state.counters["x_copy"] = layoutSeconds / copySeconds;
    state.SetLabel(std::string(print ? "print width, multi-measure rests, " : "view width, ") +
                   std::to_string(systems) + " systems, " + std::to_string(glyphs) + " glyphs, " +
                   std::to_string(bytes / 1024) + " KiB of MusicXML");
}

}  // namespace

BENCHMARK(BM_LayOutPart)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
