// A 30 s rendered take (44.1 kHz stereo WAV) read as one 22,050 Hz channel, as the note
// finder and the chord follower read takes, beside sox mixing and resampling the same
// file to 32-bit floats thrown away; sox runs as a process each round. The limit: 1.5
// times sox's time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/common/RatioReporter.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/BenchmarkRendering.h"
#include "platform/ml/NoteFinder.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

constexpr double limit = 1.5;

const std::filesystem::path& take() {
    static const auto file = [] {
        auto recipe = BenchmarkSong::recipes().front();
        recipe.name = "take-read-30";
        recipe.bars = 16;
        return renderBenchmark(BenchmarkSong(recipe), Seconds(30));
    }();
    return file;
}

void BM_OurRead(benchmark::State& state) {
    SystemAudioFileOpener opener;
    for (auto _ : state) {
        const auto samples = NoteFinder::readSamples(take(), NoteFinder::Channels::mix, opener);
        benchmark::DoNotOptimize(samples->data());
    }
}
BENCHMARK(BM_OurRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

void BM_Sox(benchmark::State& state) {
    const std::string command =
        "sox -q '" + take().string() + "' -e floating-point -b 32 -c 1 -r 22050 -t raw /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
}
BENCHMARK(BM_Sox)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    take();  // rendered once, outside the timings
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.median("BM_OurRead"), sox = reporter.median("BM_Sox");
    std::printf(
        "\nThe take read as 22,050 Hz mono: %.0f ms, sox %.0f ms: %.2f x sox (limit %.1f x)\n",
        ours, sox, ours / sox, limit);
    benchmark::Shutdown();
    return 0;
}
