// The song player's graph rendered offline at 48 kHz in 512-frame buffers: four players
// reading 48 kHz files ahead on their own threads, their submix, and the time-pitch unit at
// 0.8 speed and 2 half steps up. Reported as the share of a buffer's duration that
// rendering it takes, beside the same graph bypassed (speed 1, no transposition) and a plain
// sum of the four sources already in memory, all timed in the same run, and the ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

#include "app/player/MusicEngine.h"
#include "core/testing/TempDir.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/TimePitchNode.h"
#include "platform/audio/tests/WavWriting.h"

using namespace cadrillo;

namespace {

// Writes four generated sounds to temporary files, builds two engines over the same files and, in
// each pass, renders one buffer from each engine and one from a plain loop. Simulated time drives
// the engines: each Graph hands its own clock to its engine and moves it on by one buffer per
// render. The three parts are timed separately with a steady clock, and the counters come from
// those sums.
constexpr double rate = 48000;
constexpr std::int64_t bufferFrames = 512;
constexpr int sources = 4;
constexpr std::size_t sourceFrames = 20 * 48000;

// Seeding with the index gives each source its own repeatable noise, and the sines lie at 110,
// 165, 220 and 275 Hz.
std::vector<float> sourceSound(int index) {
    std::mt19937 random(static_cast<unsigned>(index));
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> sound(sourceFrames);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * (110.0 + 55 * index) *
                                                     static_cast<double>(i) / rate)) +
                   noise(random);
    return sound;
}

// The clock callback captures this, so a Graph has to stay at the address where it was built;
// moving one would leave the engine reading the old object's time.
struct Graph {
    std::unique_ptr<MusicEngine> engine;
    HostTime at{1'000'000'000};
    // Zero makes the first restartWhenDue() call start playback, so it has to come before the
    // first render().
    std::int64_t untilRestart = 0;

    Graph(const std::vector<TakeMix::Source>& mix, float speed, int semitones) {
        engine = MusicEngine::offline([this] { return at; });
        engine->load(mix);
        engine->timePitch().setRate(speed);
        engine->setSemitones(semitones);
    }
    // Outside the timed part: the mix starts again before it runs out.
    void restartWhenDue(double speed) {
        if (untilRestart > 0) return;
        engine->play(Seconds(0));
        // Counted in output frames: at speed 0.8 this is 960,000 / 1.1 / 0.8, about 1,090,909
        // frames, which use up some 872,727 source frames. The 1.1 keeps the restart clear of the
        // end of the files. The speed passed here has to match the one the Graph was built with.
        untilRestart = static_cast<std::int64_t>(static_cast<double>(sourceFrames) / 1.1 / speed);
    }
    void render(float* const* out) {
        engine->engine().renderOffline(SampleFrames(bufferFrames), at, std::span(out, 2));
        // Moved on only after the render, so the next buffer starts where this one ended. 512
        // frames come to 10,666,666 ns, with the fraction dropped.
        at = HostTime(at.value() + static_cast<std::uint64_t>(bufferFrames * 1e9 / rate));
        untilRestart -= bufferFrames;
    }
};

void BM_PlayerBuffer(benchmark::State& state) {
    // Declared before the graphs and so destroyed after them, which keeps the directory in place
    // while the engines still read from it.
    testsupport::TempDir dir;
    std::vector<std::vector<float>> sounds;
    std::vector<TakeMix::Source> mix;
    for (int i = 0; i < sources; ++i) {
        sounds.push_back(sourceSound(i));
        const auto file = dir / ("source" + std::to_string(i) + ".wav");
        testsupport::writeFloatWAV(file, {sounds.back()}, 48000);
        // The 0.5 is the same factor that the plain sum applies to each source.
        mix.push_back({file, Seconds(0), 0.5});
    }
    Graph stretched(mix, 0.8f, 2), bypassed(mix, 1.0f, 0);

    std::vector<float> left(bufferFrames), right(bufferFrames);
    float* const out[2] = {left.data(), right.data()};
    std::size_t plainAt = 0;
    using Clock = std::chrono::steady_clock;
    double stretchedSeconds = 0, bypassedSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        // Restarts happen before the first clock reading, so they stay out of the three sums,
        // though the library's own time per iteration includes them.
        stretched.restartWhenDue(0.8);
        bypassed.restartWhenDue(1.0);
        const auto start = Clock::now();
        stretched.render(out);
        // These two calls make the compiler treat the samples as read, so it can't drop the work
        // being timed.
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
        const auto afterStretched = Clock::now();
        bypassed.render(out);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
        const auto afterBypassed = Clock::now();
        // Clearing the buffers counts towards the plain sum, which adds into them.
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        for (const auto& sound : sounds) {
            const float* from = sound.data() + plainAt;
            for (std::int64_t i = 0; i < bufferFrames; ++i) {
                left[static_cast<std::size_t>(i)] += 0.5f * from[i];
                right[static_cast<std::size_t>(i)] += 0.5f * from[i];
            }
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        stretchedSeconds += std::chrono::duration<double>(afterStretched - start).count();
        bypassedSeconds += std::chrono::duration<double>(afterBypassed - afterStretched).count();
        plainSeconds += std::chrono::duration<double>(end - afterBypassed).count();
        // The modulus keeps plainAt + 511 inside the sound. Offsets rise by 512 up to 958,976, and
        // the next step, 959,488, wraps to 0.
        plainAt = (plainAt + bufferFrames) % (sourceFrames - bufferFrames);
    }
    // A buffer lasts about 10.67 ms, so an average render of 106.7 µs gives a share of 0.01.
    const double bufferSeconds = static_cast<double>(bufferFrames) / rate;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["time_pitch_share_of_buffer"] = stretchedSeconds / iterations / bufferSeconds;
    state.counters["bypassed_share_of_buffer"] = bypassedSeconds / iterations / bufferSeconds;
    state.counters["plain_sum_share_of_buffer"] = plainSeconds / iterations / bufferSeconds;
    state.counters["time_pitch_over_bypassed"] = stretchedSeconds / bypassedSeconds;
    state.counters["time_pitch_over_plain_sum"] = stretchedSeconds / plainSeconds;
    state.counters["bypassed_over_plain_sum"] = bypassedSeconds / plainSeconds;
}
BENCHMARK(BM_PlayerBuffer)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
