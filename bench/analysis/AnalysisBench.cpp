// The beat finding chain (three onset envelopes, chroma, tempo, tracker, bar one) over a
// 4-minute 44.1 kHz take, in times real time, beside one plain FFTW pass over the same
// audio (the 1024-point spectra of one envelope, nothing else) as the yardstick.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/common/RatioReporter.h"
#include "core/analysis/FFTWPlanning.h"
#include "core/analysis/OnsetEnvelope.h"
#include "core/testing/BeatChain.h"

using namespace cadrillo;

namespace {

constexpr double sampleRate = 44100;
constexpr double seconds = 240;

// A band at 118 BPM in 4/4: kick on 1 and 3, snare on 2 and 4, noise hats on the eighths,
// a bass note a bar and a ringing chord.
const std::vector<float>& take() {
    // Made on the first call and then shared by both benchmarks: 240 seconds at 44,100 samples a
    // second are 10,584,000 floats. The fixed seed keeps the noise the same from run to run.
    static const std::vector<float> audio = [] {
        std::vector<float> out(static_cast<std::size_t>(seconds * sampleRate), 0.0f);
        std::mt19937 random(1);
        std::normal_distribution<float> noise(0, 1);
        const double beat = 60.0 / 118;
        const double bassNotes[] = {41.2, 65.4, 49.0, 73.4};
        // Adds a decaying sine with some noise on top of what is already there. A hit stops after
        // 8,000 samples, about 0.18 seconds, or at the end of the take if that comes first.
        auto hit = [&](double at, double frequency, double decay, float level, float noisy) {
            auto start = static_cast<std::size_t>(at * sampleRate);
            for (std::size_t i = 0; i < 8000 && start + i < out.size(); ++i) {
                double t = i / sampleRate;
                float envelope = level * static_cast<float>(std::exp(-t / decay));
                out[start + i] +=
                    envelope * (static_cast<float>(std::sin(2 * std::numbers::pi * frequency * t)) +
                                noisy * noise(random));
            }
        };
        // The first beat falls at 0.5 seconds and the loop ends a second early, so the last beats
        // still start inside the take. At about 0.508 seconds a beat this gives 471 beats.
        for (int b = 0; b * beat < seconds - 1; ++b) {
            const double at = 0.5 + b * beat;
            const int inBar = b % 4;
            // A level of zero adds no sound, but the call still draws its noise values. Skipping
            // the silent hits would shift the random sequence and change all the later noise.
            hit(at, 55, 0.08, inBar % 2 == 0 ? 0.6f : 0.0f, 0.1f);
            hit(at, 200, 0.05, inBar % 2 == 1 ? 0.4f : 0.0f, 0.8f);
            hit(at, 6000, 0.02, 0.1f, 1.0f);
            hit(at + beat / 2, 6000, 0.02, 0.07f, 1.0f);
            // The note lasts four beats, until the next bar begins. Beat 20 opens bar 5 counted
            // from zero, and 5 % 4 picks the second note, 65.4 Hz.
            if (inBar == 0) {
                const double bass = bassNotes[(b / 4) % 4];
                auto start = static_cast<std::size_t>(at * sampleRate);
                for (std::size_t i = 0;
                     i < static_cast<std::size_t>(4 * beat * sampleRate) && start + i < out.size();
                     ++i) {
                    double t = i / sampleRate;
                    out[start + i] +=
                        0.2f *
                        static_cast<float>(std::sin(2 * std::numbers::pi * bass * t) +
                                           0.5 * std::sin(2 * std::numbers::pi * bass * 3 * t));
                }
            }
        }
        return out;
    }();
    return audio;
}

void BM_BeatChain(benchmark::State& state) {
    const auto& audio = take();
    std::size_t beats = 0;
    for (auto _ : state) {
        // A new chain for each iteration, so that no state from the take before is carried over
        // and its setup is part of the time.
        testsupport::BeatChain chain(sampleRate);
        // The take goes in as 162 blocks; the last has only the 32,704 samples left over, hence
        // the minimum.
        for (std::size_t at = 0; at < audio.size(); at += 65536)
            chain.feed(std::span<const float>(audio).subspan(
                at, std::min<std::size_t>(65536, audio.size() - at)));
        auto result = chain.finish(MeterBPM(118), TimeSignature::fourFour);
        beats = result ? result->beats.size() : 0;
        benchmark::DoNotOptimize(beats);
    }
    // As a rate, the counter divides the seconds of audio handled by the time measured: 240
    // seconds of audio in 2 seconds gives 120.
    state.counters["x_real_time"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["beats"] = static_cast<double>(beats);
}
// The minimum time becomes part of the reported name, as "/min_time:3.000", and main looks the
// result up by it.
BENCHMARK(BM_BeatChain)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_PlainFFTWPass(benchmark::State& state) {
    const auto& audio = take();
    const std::size_t size = OnsetEnvelope::fftSize;
    const auto hop = static_cast<std::size_t>(std::llround(sampleRate / OnsetEnvelope::frameRate));
    float* in;
    fftwf_complex* out;
    fftwf_plan plan;
    {
        // In FFTW only executing a plan may run on several threads at once; making and destroying
        // plans share global state, so both are done under this mutex.
        std::lock_guard lock(fftwPlanningMutex());
        in = fftwf_alloc_real(size);
        // A real transform of n samples has n / 2 + 1 distinct bins, 513 for a size of 1024.
        out = fftwf_alloc_complex(size / 2 + 1);
        plan = fftwf_plan_dft_r2c_1d(static_cast<int>(size), in, out, FFTW_ESTIMATE);
    }
    for (auto _ : state) {
        float sum = 0;
        for (std::size_t end = hop; end <= audio.size(); end += hop) {
            // Each window ends at end. Near the start there are too few samples, so they go to the
            // back of the buffer behind zeros: with a size of 1024 and end at 300, 724 zeros come
            // first.
            const std::size_t start = end >= size ? end - size : 0;
            std::fill(in, in + size, 0.0f);
            std::copy(audio.begin() + static_cast<std::ptrdiff_t>(start),
                      audio.begin() + static_cast<std::ptrdiff_t>(end),
                      in + (size - (end - start)));
            fftwf_execute(plan);
            // Taking one bin from each spectrum into a sum that is handed to DoNotOptimize keeps
            // the results in use.
            sum += out[1][0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["x_real_time"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::lock_guard lock(fftwPlanningMutex());
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(BM_PlainFFTWPass)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
    take();  // made once, outside the timings
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double chain = reporter.time("BM_BeatChain/min_time:3.000");
    const double plain = reporter.time("BM_PlainFFTWPass/min_time:3.000");
    // The times are in milliseconds, so the take's length is scaled to match: a chain of 2,000 ms
    // gives 240,000 / 2,000, or 120 times real time.
    std::printf(
        "\nBeat chain: %.1f x real time; %.1f times one plain FFTW pass over the same audio\n",
        seconds * 1000 / chain, chain / plain);
    benchmark::Shutdown();
    return 0;
}
