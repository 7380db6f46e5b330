// The click engine's graph rendered offline at 48 kHz in 256-frame buffers: the click, 8
// layer players reading 48 kHz files ahead on their own threads, each through a lane strip
// with five EQ stages, into a submix through the master strip. Reported as the share of a
// buffer's duration that rendering it takes, beside a plain baseline timed in the same run
// (the same 8 sources, already in memory, summed at a fixed gain), and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

#include "core/render/ClickRenderer.h"
#include "core/testing/TempDir.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/AudioSourceNode.h"
#include "platform/audio/StripUnit.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/WavWriting.h"

using namespace cadrillo;

namespace {

constexpr double rate = 48000;
constexpr std::int64_t bufferFrames = 256;
constexpr int layers = 8;
// Twenty seconds, 960000 frames, per layer. The restart count and the baseline's wrap in the
// benchmark both derive from it.
constexpr std::size_t layerFrames = 20 * 48000;

// A 0.2 sine at 110 + 40 * index Hz (390 Hz for index 7) plus noise of up to 0.05, so a sample
// stays within about 0.25. The generator is seeded with the index, so the noise differs between
// layers but repeats from run to run.
std::vector<float> layerSound(int index) {
    std::mt19937 random(static_cast<unsigned>(index));
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> sound(layerFrames);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * (110.0 + 40 * index) *
                                                     static_cast<double>(i) / rate)) +
                   noise(random);
    return sound;
}

StripSettings fiveBands(double gain, double pan) {
    using K = EQStage::Kind;
    return StripSettings{gain,
                         {{K::highPass, 40, 0, 0.7},
                          {K::lowShelf, 120, 2, 1},
                          {K::peak, 900, -3, 1.2},
                          {K::highShelf, 8000, 1.5, 1},
                          {K::lowPass, 18000, 0, 0.7}},
                         pan};
}

void BM_ClickEngineBuffer(benchmark::State& state) {
    testsupport::TempDir dir;
    // Kept after the files are written, because the baseline sums these same samples from memory.
    std::vector<std::vector<float>> sounds;
    for (int i = 0; i < layers; ++i) {
        sounds.push_back(layerSound(i));
        testsupport::writeFloatWAV(dir / ("layer" + std::to_string(i) + ".wav"), {sounds.back()},
                                   48000);
    }

    AudioEngine engine(rate);
    engine.enableOfflineRendering();
    auto signal = std::make_shared<BeatSignal>();
    ClickRenderer click(signal, rate);
    click.setPlaying(true);
    engine.connect(std::make_shared<AudioSourceNode>(
        [&click](const RenderCycle& cycle, std::span<float* const> buffers) {
            click.render(cycle.frames, buffers, cycle.hostTime);
        }));
    auto master = std::make_shared<StripUnit>(StripUnit::masterDescription);
    auto submix = std::make_shared<AudioMixerNode>(AudioEngine::maxFramesPerCycle);
    master->allocateRenderResources(rate);
    // The graph is built from the output end backwards: each later connect names a destination
    // that is already connected, master, then submix, then a strip for its player.
    engine.connect(master);
    engine.connect(submix, *master);
    std::vector<std::shared_ptr<AudioPlayerNode>> players;
    for (int i = 0; i < layers; ++i) {
        auto strip = std::make_shared<StripUnit>(StripUnit::laneDescription);
        // The pan steps through -0.6, -0.3, 0, 0.3 and 0.6 and then repeats, so layer 5 sits at
        // -0.6 again and layer 7 in the middle.
        strip->setSettings(fiveBands(0.8, (i % 5 - 2) * 0.3));
        strip->allocateRenderResources(rate);
        auto player = std::make_shared<AudioPlayerNode>(rate);
        engine.connect(strip, submix.get());
        engine.connect(player, *strip);
        players.push_back(player);
    }
    engine.start();

    SystemAudioFileOpener opener;
    HostTime at(1'000'000'000);
    // Zero makes the first iteration schedule and start the players.
    std::int64_t untilRestart = 0;
    std::vector<float> left(bufferFrames), right(bufferFrames);
    float* const out[2] = {left.data(), right.data()};
    std::size_t plainAt = 0;

    using Clock = std::chrono::steady_clock;
    double engineSeconds = 0, plainSeconds = 0;
    // The framework's own time covers the whole body, restarts and baseline included; the engine
    // and baseline figures come from the clock readings inside it.
    for (auto _ : state) {
        if (untilRestart <= 0) {
            // Outside the timed part: the layers start again from their beginning.
            for (int i = 0; i < layers; ++i) {
                auto& player = *players[static_cast<std::size_t>(i)];
                player.stop();
                player.scheduleSegment(
                    opener.openForReading(dir / ("layer" + std::to_string(i) + ".wav")),
                    SampleFrames(0), SampleFrames(static_cast<std::int64_t>(layerFrames)), nullptr);
                // All players get the same host time, that of the buffer rendered next, so the
                // layers start together.
                player.play(at);
            }
            // 960000 - 256 = 959744 frames, or 3749 buffers, so the layers restart one buffer
            // before their files end and no timed buffer runs past them.
            untilRestart = static_cast<std::int64_t>(layerFrames) - bufferFrames;
        }
        auto start = Clock::now();
        engine.renderOffline(SampleFrames(bufferFrames), at, out);
        // Keeps the compiler from dropping the rendered samples or moving their writes past the
        // clock reading.
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
        auto middle = Clock::now();
        // The baseline adds into the buffers the engine has just filled, so they must be cleared
        // first; the clearing counts as baseline time.
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        for (const auto& sound : sounds) {
            const float* from = sound.data() + plainAt;
            for (std::int64_t i = 0; i < bufferFrames; ++i) {
                left[static_cast<std::size_t>(i)] += 0.25f * from[i];
                right[static_cast<std::size_t>(i)] += 0.25f * from[i];
            }
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
        auto end = Clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        // Host time is in nanoseconds: 256 frames advance it by 5333333, the fraction dropped.
        // Over 3749 buffers that loses about 1250 ns, well under one frame.
        at = HostTime(at.value() + static_cast<std::uint64_t>(bufferFrames * 1e9 / rate));
        untilRestart -= bufferFrames;
        // Wraps at 959744, so the highest start is 959488 and a read ends inside the sound. It
        // returns to zero in the same iteration that uses up the restart count, keeping both sides
        // on the same stretch of audio.
        plainAt = (plainAt + bufferFrames) % (layerFrames - bufferFrames);
    }
    const double bufferSeconds = static_cast<double>(bufferFrames) / rate;
    const double iterations = static_cast<double>(state.iterations());
    // Mean seconds per buffer over the buffer's 5.33 ms: a mean of 0.0533 ms gives 0.01, one
    // percent of real time.
    state.counters["engine_share_of_buffer"] = engineSeconds / iterations / bufferSeconds;
    state.counters["baseline_share_of_buffer"] = plainSeconds / iterations / bufferSeconds;
    state.counters["engine_over_baseline"] = engineSeconds / plainSeconds;
}
BENCHMARK(BM_ClickEngineBuffer)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
