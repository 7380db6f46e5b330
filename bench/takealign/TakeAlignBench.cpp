// The offset between two 4-minute takes from their onset envelopes at 200 frames a second,
// searched 60 s either way: the direct normalised cross-correlation of the take alignment
// beside the same search with every lag's dot product from one FFTW cross-correlation.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/common/RatioReporter.h"
#include "core/follow/TakeAlign.h"
#include "core/testing/FFTCrossCorrelation.h"
#include "core/testing/SyntheticEnvelope.h"

using namespace cadrillo;

namespace {

constexpr double framesPerSecond = 200;
constexpr double seconds = 240;
constexpr double searchSeconds = 60;
constexpr std::size_t delayFrames = 2345;  // 11.725 s

// Built on the first call and kept: 240 s at 200 frames a second asks for 48,000 frames.
const std::vector<float>& first() {
    static const auto envelope = testsupport::bandEnvelope(
        static_cast<std::size_t>(seconds * framesPerSecond), framesPerSecond, 11);
    return envelope;
}

const std::vector<float>& second() {
    // Derived from the first envelope, so asking for this one builds both. The delay of 2,345
    // frames lies well inside the 12,000 frames searched either way.
    static const auto envelope =
        testsupport::otherTakeEnvelope(first(), delayFrames, first().size(), 12);
    return envelope;
}

void BM_TakeAlign(benchmark::State& state) {
    double lag = 0;
    for (auto _ : state) {
        auto found = TakeAlign::align(first(), second(), framesPerSecond, searchSeconds);
        // Turned from seconds into frames to compare with the other benchmark's counter: 11.725 s
        // is 2,345 frames. NAN marks a search that found nothing, since 0 would read as two takes
        // already aligned.
        lag = found ? found->offset.value() * framesPerSecond : NAN;
        benchmark::DoNotOptimize(lag);
    }
    state.counters["lag_frames"] = lag;
}
BENCHMARK(BM_TakeAlign)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FFTCrossCorrelation(benchmark::State& state) {
    double lag = 0;
    for (auto _ : state) {
        auto found =
            testsupport::fftCrossCorrelationPeak(first(), second(), framesPerSecond, searchSeconds);
        // This peak is already counted in frames, so it needs no conversion.
        lag = found ? static_cast<double>(found->lag) : NAN;
        benchmark::DoNotOptimize(lag);
    }
    state.counters["lag_frames"] = lag;
}
BENCHMARK(BM_FFTCrossCorrelation)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    second();  // made once, outside the timings
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The library adds the minimum time to the benchmark's name, so these strings must change
    // together with the MinTime(2) of the registrations.
    const double direct = reporter.time("BM_TakeAlign/min_time:2.000");
    const double viaFFT = reporter.time("BM_FFTCrossCorrelation/min_time:2.000");
    std::printf(
        "\nTake alignment of two %.0f s envelopes, %.0f s either way: %.0f ms, %.1f times "
        "an FFTW cross-correlation of the same envelopes\n",
        seconds, searchSeconds, direct, direct / viaFFT);
    benchmark::Shutdown();
    return 0;
}
