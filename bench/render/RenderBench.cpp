// The multitrack render path at 48 kHz in 256-frame buffers: two instrument lanes of 48
// sampler voices each (looped stereo samples with envelopes), each lane through a strip with
// five EQ stages, the master through the limiter. Reported as the share of a buffer's
// duration that rendering it takes, beside a plain baseline timed in the same run (the same
// 96 sample reads mixed at a fixed gain), and their ratio. Then drum punch against std::tanh
// per sample.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

#include "core/render/ChannelEQ.h"
#include "core/render/ChannelStripProcessor.h"
#include "core/render/DrumPunch.h"
#include "core/render/MasterLimiter.h"
#include "core/render/SampleBank.h"
#include "core/render/SoundSampler.h"

using namespace cadrillo;

namespace {

constexpr double rate = 48000;
constexpr std::int64_t bufferFrames = 256;
constexpr int voicesPerLane = 48;

// Four looped stereo samples of two seconds, each zone with an envelope.
std::shared_ptr<SampleBank> makeBank() {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    SoundMeta meta;
    std::vector<std::vector<std::vector<float>>> channels;
    for (int s = 0; s < 4; ++s) {
        std::vector<float> left(96000), right(96000);
        for (std::size_t i = 0; i < left.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            // The right channel's sine is 1 Hz above the left's and has its own noise, so the two
            // channels really differ.
            left[i] =
                static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (110 + 55 * s) * t)) +
                noise(random);
            right[i] =
                static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (111 + 55 * s) * t)) +
                noise(random);
        }
        // Channels, sample entries and zones are appended in the same order, because zone s refers
        // to its sample by the index s.
        channels.push_back({std::move(left), std::move(right)});
        meta.samples.push_back({0, 96000, rate});
        // The key ranges adjoin without a gap: 24 to 47, 48 to 71, 72 to 95 and 96 to 119, with
        // roots at 36, 60, 84 and 108.
        SoundZone zone(static_cast<std::uint8_t>(24 + 24 * s),
                       static_cast<std::uint8_t>(47 + 24 * s), 0, 127, s, 36 + 24 * s);
        zone.loop = true;
        zone.loopStart = 4800;
        // The loop ends 5,000 frames before the sample does, which leaves room for the baseline to
        // read one frame past its position.
        zone.loopEnd = 91000;
        zone.attack = 0.005;
        zone.hold = 0.01;
        zone.decay = 0.8;
        zone.sustain = 0.6;
        zone.release = 0.3;
        meta.zones.push_back(zone);
    }
    std::vector<double> rates(4, rate);
    return std::make_shared<SampleBank>(std::move(meta), std::move(channels), std::move(rates));
}

// Gain and pan are all that differ between the lanes; each of the five bands is set, so both
// strips get the same filter work.
StripSettings fiveBands(double gain, double pan) {
    ChannelEQ eq;
    eq.lowCut = {true, 60};
    eq.lowShelf = {150, 3};
    eq.mid = {1200, -4, 1.4};
    eq.highShelf = {7000, 2};
    eq.highCut = {true, 15000};
    return StripSettings{gain, eq.stages(), pan};
}

struct Lane {
    SoundSampler sampler;
    ChannelStripProcessor strip;
    // Scratch buffers of exactly one buffer's length, cleared before each render and then added to
    // the master.
    std::vector<float> left = std::vector<float>(bufferFrames),
                       right = std::vector<float>(bufferFrames);
};

// The baseline's voices: the same reads, without envelopes, filters or anything else.
struct PlainVoice {
    // Plain pointers that own nothing: the sample data has to outlive the voice.
    const float* left;
    const float* right;
    // pos and the loop bounds are in sample frames, and step is how far pos moves for each output
    // frame.
    double pos, step, loopStart, loopEnd;
};

void BM_MultitrackBuffer(benchmark::State& state) {
    const auto bank = makeBank();
    std::vector<Lane> lanes;
    lanes.push_back({SoundSampler(bank, rate), ChannelStripProcessor(rate, fiveBands(0.8, -0.3))});
    lanes.push_back({SoundSampler(bank, rate), ChannelStripProcessor(rate, fiveBands(0.7, 0.4))});
    std::vector<PlainVoice> plain;
    for (auto& lane : lanes) {
        for (int v = 0; v < voicesPerLane; ++v)
            lane.sampler.noteOn(static_cast<std::uint8_t>(24 + v * 2 % 96),
                                static_cast<std::uint8_t>(70 + v % 50), SampleFrames(0),
                                SampleFrames(480'000'000), 0.5, 0, (v % 7 - 3) * 0.2);
        // Read after the notes start, since the voices supply the steps and loop bounds.
        // Dereferencing voice.loop relies on each zone having a loop.
        for (const auto& voice : lane.sampler.voices())
            plain.push_back(
                {voice.left, voice.right, 0, voice.step, voice.loop->first, voice.loop->second});
    }
    MasterLimiter limiter(rate);
    std::vector<float> masterLeft(bufferFrames), masterRight(bufferFrames);

    using Clock = std::chrono::steady_clock;
    double engineSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::fill(masterLeft.begin(), masterLeft.end(), 0.0f);
        std::fill(masterRight.begin(), masterRight.end(), 0.0f);
        for (auto& lane : lanes) {
            std::fill(lane.left.begin(), lane.left.end(), 0.0f);
            std::fill(lane.right.begin(), lane.right.end(), 0.0f);
            lane.sampler.render(lane.left.data(), lane.right.data(), SampleFrames(bufferFrames));
            lane.strip.process(lane.left.data(), lane.right.data(), SampleFrames(bufferFrames));
            for (std::int64_t i = 0; i < bufferFrames; ++i) {
                masterLeft[static_cast<std::size_t>(i)] += lane.left[static_cast<std::size_t>(i)];
                masterRight[static_cast<std::size_t>(i)] += lane.right[static_cast<std::size_t>(i)];
            }
        }
        limiter.process(masterLeft.data(), masterRight.data(), SampleFrames(bufferFrames));
        benchmark::DoNotOptimize(masterLeft.data());
        benchmark::ClobberMemory();
        auto middle = Clock::now();

        std::fill(masterLeft.begin(), masterLeft.end(), 0.0f);
        std::fill(masterRight.begin(), masterRight.end(), 0.0f);
        // Taken by reference so that pos carries on from one buffer to the next.
        for (auto& v : plain) {
            for (std::int64_t i = 0; i < bufferFrames; ++i) {
                // Linear interpolation: at pos 100.25, k is 100 and f is 0.25, giving three
                // quarters of frame 100 and one quarter of frame 101.
                const auto k = static_cast<std::size_t>(v.pos);
                const auto f = static_cast<float>(v.pos - static_cast<double>(k));
                masterLeft[static_cast<std::size_t>(i)] +=
                    0.25f * (v.left[k] + (v.left[k + 1] - v.left[k]) * f);
                masterRight[static_cast<std::size_t>(i)] +=
                    0.25f * (v.right[k] + (v.right[k + 1] - v.right[k]) * f);
                v.pos += v.step;
                // Subtracting the loop length keeps the fraction, so 91,000.4 becomes 4,800.4;
                // setting pos to the loop start would lose it. One subtraction is enough because a
                // step is far shorter than the 86,200-frame loop.
                if (v.pos >= v.loopEnd) v.pos -= v.loopEnd - v.loopStart;
            }
        }
        benchmark::DoNotOptimize(masterLeft.data());
        benchmark::ClobberMemory();
        auto end = Clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    // If voices ended, the engine would do less work than the 48 reads per lane it is compared
    // with, so the result is rejected. Both lanes got the same notes from the same bank, so the
    // first speaks for both.
    if (lanes[0].sampler.soundingCount() != voicesPerLane)
        state.SkipWithError("voices ended early");
    // About 5.33 ms, so an average of 53.3 µs per pass reads as a share of 0.01.
    const double bufferSeconds = static_cast<double>(bufferFrames) / rate;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["engine_share_of_buffer"] = engineSeconds / iterations / bufferSeconds;
    state.counters["baseline_share_of_buffer"] = plainSeconds / iterations / bufferSeconds;
    state.counters["engine_over_baseline"] = engineSeconds / plainSeconds;
}
BENCHMARK(BM_MultitrackBuffer)->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_DrumPunchAgainstTanh(benchmark::State& state) {
    std::mt19937 random(3);
    // The range goes past full scale on both sides, so the curve is also exercised beyond ±1.
    std::uniform_real_distribution<float> any(-1.2f, 1.2f);
    std::vector<float> input(4096), output(input.size());
    for (auto& x : input)
        x = any(random);
    // Worked out once, outside the timing, so the loops measure the cost per sample alone.
    const auto gains = DrumPunch::gains(85);
    using Clock = std::chrono::steady_clock;
    double punchSeconds = 0, tanhSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (std::size_t i = 0; i < input.size(); ++i)
            output[i] = DrumPunch::apply(input[i], gains.pre, gains.post);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
        auto middle = Clock::now();
        // The same curve computed directly: tanh(8 x pre) post.
        const float drive = static_cast<float>(8 * gains.pre),
                    post = static_cast<float>(gains.post);
        for (std::size_t i = 0; i < input.size(); ++i)
            output[i] = std::tanh(input[i] * drive) * post;
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
        auto end = Clock::now();
        punchSeconds += std::chrono::duration<double>(middle - start).count();
        tanhSeconds += std::chrono::duration<double>(end - middle).count();
    }
    // Each pass handles 4,096 samples, so 8.192 µs per pass comes out as 2 ns per sample.
    const double samples =
        static_cast<double>(state.iterations()) * static_cast<double>(input.size());
    state.counters["punch_ns_per_sample"] = punchSeconds / samples * 1e9;
    state.counters["tanh_ns_per_sample"] = tanhSeconds / samples * 1e9;
    state.counters["punch_over_tanh"] = punchSeconds / tanhSeconds;
}
BENCHMARK(BM_DrumPunchAgainstTanh)->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace

BENCHMARK_MAIN();
