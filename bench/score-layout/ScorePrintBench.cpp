// The printed score: the 200-bar part of BenchScore.h engraved at the printed staff space
// on A4, then written as a PDF as the export menu writes it, both timed in the same run.
// The PDF should cost a small multiple of the layout it prints (the limit is 20 times).

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/score/views/ScorePrintout.h"
#include "app/score/views/ScoreRows.h"
#include "bench/common/RatioReporter.h"
#include "bench/score-layout/BenchScore.h"
#include "core/score/ScoreLayout.h"
#include "core/score/ScorePrint.h"

using namespace cadrillo;

namespace {

ScoreLayout::Input printInput(const benchsupport::ScoreFixture& fixture) {
    ScoreLayout::Input in;
    in.clef = ScoreClef::grand;
    in.title = "Benchmark";
    in.width = ScorePrint::a4.contentWidth(ScorePrint::staffSpace);
    in.marks = fixture.marks;
    in.texts = fixture.texts;
    in.multiRests = true;
    return in;
}

const benchsupport::ScoreFixture& fixture() {
    static const benchsupport::ScoreFixture made;
    return made;
}

void layOut(benchmark::State& state) {
    const ScoreLayout::Input in = printInput(fixture());
    for (auto _ : state) {
        ScoreRows rows(ScoreLayout::layOut(fixture().reading, in));
        benchmark::DoNotOptimize(rows);
    }
}

void writePDF(benchmark::State& state) {
    const ScoreRows rows(ScoreLayout::layOut(fixture().reading, printInput(fixture())));
    const std::vector<ScorePrintout::Page> pages{
        {rows, ScorePrint::staffSpace, QStringLiteral("Benchmark \u2014 Piano")}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto pdf = ScorePrintout::pdf(pages, ScorePrint::a4);
        if (!pdf) {
            state.SkipWithError("no PDF was made");
            break;
        }
        bytes = static_cast<std::size_t>(pdf->size());
    }
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
    state.SetLabel(std::to_string(rows.rows.size()) + " systems");
}

}  // namespace

BENCHMARK(layOut)->Name("print/layout")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(writePDF)->Name("print/pdf")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double layout = reporter.time("print/layout"), pdf = reporter.time("print/pdf");
    if (layout == layout && pdf == pdf)
        std::printf("200 bars: layout %.2f ms, PDF %.2f ms, %.1f x the layout (limit 20)\n", layout,
                    pdf, pdf / layout);
    benchmark::Shutdown();
    return 0;
}
