/*
 * Drives a 48 kHz engine through offline rendering and checks samples, cycles and callbacks. The
 * fixture starts the engine and builds players over small WAV files written for the test; each
 * test connects its nodes and renders at host times it chooses itself. A render that continues an
 * earlier one must therefore be given the host time where that one ended. Ramp files tie a
 * sample's value to its frame in the file, so a wrong start or a lost frame shows up as a wrong
 * number.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/testing/TempDir.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/AudioSourceNode.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

constexpr double rate = 48000;
const HostTime origin(5'000'000'000ULL);

// Frame n of a render begun at `origin` lies at after(n / rate), so after(512 / rate) continues a
// render of 512 frames.
HostTime after(double seconds) {
    return HostTime(origin.value() + toHostTime(Seconds(seconds)).value());
}

std::shared_ptr<AudioSourceNode> constantSource(float value) {
    return std::make_shared<AudioSourceNode>(
        [value](const RenderCycle& cycle, std::span<float* const> buffers) {
            for (float* b : buffers)
                if (b) std::fill_n(b, cycle.frames.value(), value);
        });
}

struct EngineTest : ::testing::Test {
    AudioEngine engine{rate};
    TempDir dir;
    void SetUp() override {
        engine.enableOfflineRendering();
        engine.start();
    }
    std::filesystem::path rampFile(const std::string& name, std::size_t frames,
                                   std::uint32_t fileRate = 48000, std::size_t channels = 1) {
        auto ramp = frameRamp(frames);
        std::vector<std::vector<float>> all(channels, ramp);
        // Channels after the first carry the ramp negated, so left and right can be told apart and
        // a right sample gives its frame once its sign is flipped.
        for (std::size_t c = 1; c < channels; ++c)
            for (auto& x : all[c])
                x = -x;
        writeFloatWAV(dir / name, all, fileRate);
        return dir / name;
    }
    std::shared_ptr<AudioPlayerNode> player(const std::filesystem::path& file, double startAt,
                                            Signal* done = nullptr) {
        auto node = std::make_shared<AudioPlayerNode>(rate);
        auto reader = openAudio(file);
        // `startAt` is in seconds of the file and is converted at the file's own rate: 0.5 s at
        // 48000 is frame 24000. The segment runs from there to the end, and both numbers are taken
        // before the reader is moved away.
        const auto start = SampleFrames(static_cast<std::int64_t>(startAt * reader->sampleRate()));
        const auto count = SampleFrames(reader->length().value() - start.value());
        // The callback keeps the bare `done` pointer, so the signal has to outlive any call of it;
        // a null pointer means nobody is told.
        node->scheduleSegment(std::move(reader), start, count, [done] {
            if (done) done->raise();
        });
        // Connected but not yet started: the caller picks the host time with play().
        engine.connect(node);
        return node;
    }
};

TEST_F(EngineTest, MixesSourcesInConnectionOrderTimesTheMainVolume) {
    std::vector<int> order;
    int cycles = 0;
    engine.connect(
        std::make_shared<AudioSourceNode>([&](const RenderCycle&, std::span<float* const> b) {
            // Only the first source advances the counter and the second pushes it negated, so 1,
            // -1, 2, -2 shows one call of each per cycle, in the order they were connected.
            order.push_back(++cycles);
            std::fill_n(b[0], 256, 0.25f);
            std::fill_n(b[1], 256, 0.5f);
        }));
    engine.connect(
        std::make_shared<AudioSourceNode>([&](const RenderCycle&, std::span<float* const> b) {
            order.push_back(-cycles);
            std::fill_n(b[0], 256, 0.125f);
            std::fill_n(b[1], 256, 0.0f);
        }));
    engine.mainMixer().setVolume(0.5f);
    const auto out = renderFrames(engine, 512, origin);
    EXPECT_EQ(order, (std::vector<int>{1, -1, 2, -2}));
    // Frame 300 is in the second cycle of 256: (0.25 + 0.125) * 0.5 on the left, (0.5 + 0) * 0.5
    // on the right.
    EXPECT_FLOAT_EQ(out.left[300], 0.1875f);
    EXPECT_FLOAT_EQ(out.right[300], 0.25f);
}

TEST_F(EngineTest, LongOfflineCyclesGoInPiecesWithTheirOwnHostTimes) {
    std::vector<std::pair<std::int64_t, std::uint64_t>> cycles;
    engine.connect(
        std::make_shared<AudioSourceNode>([&](const RenderCycle& cycle, std::span<float* const>) {
            cycles.emplace_back(cycle.frames.value(), cycle.hostTime.value());
        }));
    std::vector<float> l(10000), r(10000);
    float* const out[2] = {l.data(), r.data()};
    engine.renderOffline(SampleFrames(10000), origin, out);
    // 10000 frames split into 4096 + 4096 + 1808, and the second piece's host time is 4096 frames
    // past the first's.
    ASSERT_EQ(cycles.size(), 3u);
    EXPECT_EQ(cycles[0], (std::pair<std::int64_t, std::uint64_t>{4096, origin.value()}));
    EXPECT_EQ(cycles[1].first, 4096);
    EXPECT_EQ(cycles[1].second, after(4096 / rate).value());
    EXPECT_EQ(cycles[2].first, 10000 - 8192);
}

TEST_F(EngineTest, DisconnectedNodesFallSilentAndAreFreedOnTheControlSide) {
    auto source = constantSource(1.0f);
    std::weak_ptr<AudioSourceNode> watch = source;
    engine.connect(source);
    EXPECT_FLOAT_EQ(renderFrames(engine, 256, origin).left[0], 1.0f);
    engine.disconnect(*source);
    // With the test's own reference gone, `watch` follows only what the engine still holds.
    source.reset();
    EXPECT_FALSE(watch.expired());  // the render side still holds it until its next cycle
    EXPECT_FLOAT_EQ(renderFrames(engine, 256, origin).left[0], 0.0f);
    // The render above let go of the source; this call, on the control side, drops the last
    // reference.
    engine.releaseHandedBack();
    EXPECT_TRUE(watch.expired());
}

TEST_F(EngineTest, NestedMixersAndEffectsPullTheirInputs) {
    struct Doubler : AudioEffectNode {
        bool hadInput = false;
        int process(const RenderCycle& cycle, std::span<float* const> b,
                    AudioNode* input) override {
            hadInput = input != nullptr;
            // Without an input the effect returns an error status and leaves the buffers
            // unwritten; the first render expects silence from that.
            if (!input) return -10876;
            input->render(cycle, b);
            for (float* c : b)
                for (std::int64_t i = 0; i < cycle.frames.value(); ++i)
                    c[i] *= 2;
            return 0;
        }
    };
    auto effect = std::make_shared<Doubler>();
    auto submix = std::make_shared<AudioMixerNode>(AudioEngine::maxFramesPerCycle);
    engine.connect(effect);
    EXPECT_FLOAT_EQ(renderFrames(engine, 256, origin).left[0], 0.0f);
    EXPECT_FALSE(effect->hadInput);
    engine.connect(submix, *effect);
    engine.connect(constantSource(0.25f), submix.get());
    engine.connect(constantSource(0.125f), submix.get());
    // The submix adds 0.25 and 0.125 and the effect doubles the sum.
    EXPECT_FLOAT_EQ(renderFrames(engine, 256, origin).left[0], 0.75f);
    EXPECT_TRUE(effect->hadInput);
}

TEST_F(EngineTest, PlayersStartOnTheFrameOfTheirHostTimeSampleExact) {
    // Two segments of one file from 0.5 s and 2.0 s, both starting at the host time of
    // frame 1000 of the render, which lies inside its fourth cycle.
    const auto file = rampFile("ramp.wav", 3 * 48000);
    auto early = player(file, 0.5);
    auto late = player(file, 2.0);
    late->setVolume(0.5f);
    const HostTime start = after(1000 / rate);
    early->play(start);
    late->play(start);
    const auto out = renderFrames(engine, 4000, origin);
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(out.left[i], 0.0f) << i;
    const auto ramp = frameRamp(3 * 48000);
    for (std::size_t i = 1000; i < 4000; ++i) {
        const std::size_t k = i - 1000;
        // The starts of 0.5 s and 2.0 s are file frames 24000 and 96000, and only the late player
        // is halved.
        ASSERT_FLOAT_EQ(out.left[i], ramp[24000 + k] + 0.5f * ramp[96000 + k]) << i;
        ASSERT_FLOAT_EQ(out.right[i], out.left[i]) << "a mono file sounds on both sides";
    }
}

TEST_F(EngineTest, APlayerStartedInThePastSkipsWhatItMissed) {
    const auto file = rampFile("ramp.wav", 48000, 48000, 2);
    auto node = player(file, 0);
    node->play(origin);
    const auto out = renderFrames(engine, 256, after(0.01));
    // The render begins 0.01 s after the start time, and 0.01 * 48000 = 480 frames have been
    // missed.
    EXPECT_EQ(frameOfRamp(out.left[0]), 480u);
    EXPECT_EQ(frameOfRamp(-out.right[0]), 480u) << "the second channel plays on the right";
}

TEST_F(EngineTest, AFinishedSegmentReportsOnceAfterItsLastFrame) {
    const auto file = rampFile("short.wav", 1000);
    Signal done;
    auto node = player(file, 0, &done);
    node->play(origin);
    const auto first = renderFrames(engine, 512, origin);
    EXPECT_EQ(done.count(), 0);
    const auto second = renderFrames(engine, 1024, after(512 / rate));
    ASSERT_TRUE(done.waitFor(1));
    // The second render begins at file frame 512, so its index 487 holds frame 999, the last one,
    // and index 488 is already silence.
    EXPECT_EQ(frameOfRamp(second.left[487]), 999u);
    EXPECT_EQ(second.left[488], 0.0f);
    // A further render, later still, must not raise the signal again.
    renderFrames(engine, 1024, after(2048 / rate));
    EXPECT_EQ(done.count(), 1);
}

TEST_F(EngineTest, AStoppedPlayerIsSilentAndNeverReports) {
    const auto file = rampFile("short.wav", 1000);
    Signal done;
    auto node = player(file, 0, &done);
    node->play(origin);
    renderFrames(engine, 256, origin);
    node->stop();
    // These frames reach well past the 1000 of the segment, so a player that was still running
    // would have finished and reported.
    const auto out = renderFrames(engine, 2048, after(256 / rate));
    EXPECT_EQ(*std::max_element(out.left.begin(), out.left.end()), 0.0f);
    engine.disconnect(*node);
    engine.releaseHandedBack();
    node.reset();
    EXPECT_EQ(done.count(), 0);
}

TEST_F(EngineTest, AFileAtAnotherRateIsResampledToTheEngines) {
    // One second of a 1 kHz sine at 44.1 kHz: one second at 48 kHz, still 1 kHz.
    std::vector<float> sine(44100);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] =
            0.5f * static_cast<float>(std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 44100));
    writeFloatWAV(dir / "sine.wav", {sine}, 44100);
    Signal done;
    auto node = player(dir / "sine.wav", 0, &done);
    node->play(origin);
    const auto out = renderFrames(engine, 50000, origin);
    ASSERT_TRUE(done.waitFor(1));
    std::size_t last = 0, crossings = 0;
    for (std::size_t i = 1; i < out.left.size(); ++i) {
        // `last` ends as the index of the last nonzero sample, which marks where the sound stops.
        if (out.left[i] != 0.0f) last = i;
        // Upward crossings come once per period, so one second of 1 kHz gives about 1000.
        if (out.left[i - 1] < 0 && out.left[i] >= 0) ++crossings;
    }
    EXPECT_NEAR(static_cast<double>(last), 48000, 40);
    EXPECT_NEAR(static_cast<double>(crossings), 1000, 2);
    // The peak is taken away from both ends of the sound, where resampling could disturb it.
    EXPECT_NEAR(*std::max_element(out.left.begin() + 1000, out.left.begin() + 40000), 0.5, 0.01);
}

}  // namespace
}  // namespace cadrillo
