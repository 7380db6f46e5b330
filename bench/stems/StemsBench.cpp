// The whole stem split (the take read, every segment through the application's stem model,
// drums, bass and other written as AAC) of a 30 s and a four-minute rendered take, in
// times real time beside the limit a user waits at: ten times real time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/common/RatioReporter.h"
#include "core/analysis/AudioFileOpening.h"
#include "core/testing/TempDir.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/BenchmarkRendering.h"
#include "platform/ml/StemModel.h"
#include "platform/ml/StemSeparator.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

constexpr double limit = 10;

// A steady song at 120 beats a minute: drums, bass and two guitars.
std::filesystem::path take(double seconds) {
    auto recipe = BenchmarkSong::recipes().front();
    recipe.name = "stems-" + std::to_string(static_cast<int>(seconds));
    recipe.bars = static_cast<std::int64_t>(seconds / 2) + 1;
    return renderBenchmark(BenchmarkSong(recipe), Seconds(seconds));
}

double lengthOf(const std::filesystem::path& file) {
    SystemAudioFileOpener opener;
    const auto reader = AudioFileOpening::open(file, opener);
    return static_cast<double>(reader->length().value()) / reader->sampleRate();
}

void BM_Stems(benchmark::State& state) {
    const auto file = take(static_cast<double>(state.range(0)));
    const double seconds = lengthOf(file);
    const auto groups = StemGroup::groups({StemPart::drums, StemPart::bass, StemPart::other});
    const auto resources = std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources";
    SystemAudioFileOpener opener;
    TempDir folder;
    for (auto _ : state) {
        const auto written = StemSeparator::separate(
            file, groups, folder.path(), {}, [&] { return StemModel::load(resources); }, opener);
        benchmark::DoNotOptimize(written.size());
    }
    state.counters["x_real_time"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_Stems)
    ->Arg(30)
    ->Arg(240)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    take(30);  // rendered once, outside the timings
    take(240);
    // The stems of the short take kept in a folder, to compare two builds' files.
    if (const char* keep = std::getenv("CADRILLO_KEEP_STEMS")) {
        SystemAudioFileOpener opener;
        const auto resources = std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources";
        StemSeparator::separate(
            take(30), StemGroup::groups({StemPart::drums, StemPart::bass, StemPart::other}), keep,
            {}, [&] { return StemModel::load(resources); }, opener);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int seconds : {30, 240}) {
        const double ms = reporter.median("BM_Stems/" + std::to_string(seconds));
        const double audio = lengthOf(take(seconds));
        std::printf("Stems of a %.0f s take: %.1f x real time (limit %.0f x)\n", audio,
                    audio * 1000 / ms, limit);
    }
    benchmark::Shutdown();
    return 0;
}
