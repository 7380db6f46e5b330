/*
 * Plays notes through a sampler node in an offline engine and reads the rendered samples to learn
 * when, and how loudly, they sounded. Notes reach the node two ways: `send` from a source's render
 * callback, with a frame offset, and `sendNow` from the test's own thread. The fixture holds the
 * engine, the sampler and a bank of constant level, so a sounding note shows up as non-zero
 * samples. Except where silence is the point, a test connects the sampler and loads the bank
 * before it renders.
 */
#include <gtest/gtest.h>

#include "core/testing/LoopedBank.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSourceNode.h"
#include "platform/audio/MIDISamplerNode.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

constexpr double rate = 48000;
const std::uint8_t noteOn[] = {0x90, 60, 100};

// The first frame above silence.
std::size_t onset(const std::vector<float>& v) {
    // Silence throughout gives v.size(), one past the last frame, which the test without a sound
    // relies on.
    for (std::size_t i = 0; i < v.size(); ++i)
        if (std::abs(v[i]) > 1e-6f) return i;
    return v.size();
}

struct MIDISamplerNodeTest : ::testing::Test {
    AudioEngine engine{rate};
    std::shared_ptr<MIDISamplerNode> sampler = std::make_shared<MIDISamplerNode>();
    const std::shared_ptr<const SampleBank> bank = loopedBank(std::vector<float>(4800, 0.25f));
    std::int64_t cycles = 0;

    void SetUp() override {
        engine.enableOfflineRendering();
        engine.start();
    }
    // A source before the sampler that sends it a note in cycle `cycle` at `offset`, as
    // part playback does from the click's node.
    void sendFromTheRenderThread(std::int64_t cycle, std::int64_t offset) {
        // The callback keeps a raw pointer; the fixture's shared_ptr holds the sampler while a
        // test renders.
        auto* target = sampler.get();
        engine.connect(std::make_shared<AudioSourceNode>(
            [this, target, cycle, offset](const RenderCycle&, std::span<float* const> buffers) {
                for (float* b : buffers)
                    if (b) std::fill_n(b, 256, 0.0f);
                // The count starts at 0 and rises on every callback, so cycle 2 is the third one
                // and the note is sent once.
                if (cycles++ == cycle) target->send(SampleFrames(offset), noteOn, 3);
            }));
    }
};

}  // namespace

TEST_F(MIDISamplerNodeTest, RenderThreadMessagesSoundAtTheirFrameUpToTwoBuffersAhead) {
    sendFromTheRenderThread(2, 300);
    engine.connect(sampler);
    sampler->load(bank, rate, 0);
    const auto out = renderFrames(engine, 2560, HostTime(1000));
    // The offset of 300 is longer than one 256-frame buffer: sent in the cycle that starts at
    // frame 512, the note must wait for the next cycle and sound at 812, frame 44 of that buffer.
    EXPECT_EQ(onset(out.left), 2 * 256 + 300u);
    EXPECT_EQ(onset(out.right), 2 * 256 + 300u);
}

TEST_F(MIDISamplerNodeTest, MainThreadMessagesActAtTheNextCyclesFirstFrame) {
    engine.connect(sampler);
    sampler->load(bank, rate, 0);
    renderFrames(engine, 512, HostTime(1000));
    ASSERT_TRUE(sampler->sendNow(noteOn, 3));
    const auto out = renderFrames(engine, 512, HostTime(1000));
    EXPECT_EQ(onset(out.left), 0u);
    const std::uint8_t allOff[] = {0xB0, 123, 0};
    ASSERT_TRUE(sampler->sendNow(allOff, 3));
    // One second leaves the release time to end; the last sample must then be exactly zero, not
    // just quiet.
    const auto after = renderFrames(engine, 48000, HostTime(1000));
    EXPECT_EQ(after.left.back(), 0.0f);
}

TEST_F(MIDISamplerNodeTest, TheQueueDropsWhatDoesNotFitAndKeepsWorking) {
    engine.connect(sampler);
    // Nothing is rendered while the queue fills, so no message is taken out and the one after the
    // capacity is refused. A single cycle then makes room again.
    for (std::size_t i = 0; i < MIDISamplerNode::immediateCapacity; ++i)
        ASSERT_TRUE(sampler->sendNow(noteOn, 3));
    EXPECT_FALSE(sampler->sendNow(noteOn, 3));
    renderFrames(engine, 256, HostTime(1000));
    EXPECT_TRUE(sampler->sendNow(noteOn, 3));
}

TEST_F(MIDISamplerNodeTest, ALoadReplacesTheSoundAndItsGain) {
    engine.connect(sampler);
    const auto level = [&](double decibels) {
        sampler->load(bank, rate, decibels);
        sampler->sendNow(noteOn, 3);
        const auto out = renderFrames(engine, 2400, HostTime(1000));
        sampler->releaseHandedBack();
        return out.left.back();
    };
    const float plain = level(0);
    ASSERT_GT(plain, 0.0f);
    // 20·log10(2) is about 6.02 dB, a doubling of amplitude. Were the first sound still playing
    // under the second, the ratio would be nearer 3.
    EXPECT_NEAR(level(20 * std::log10(2.0)) / plain, 2, 1e-4);
}

TEST_F(MIDISamplerNodeTest, WithoutASoundItIsSilent) {
    sendFromTheRenderThread(0, 0);
    engine.connect(sampler);
    sampler->sendNow(noteOn, 3);
    const auto out = renderFrames(engine, 512, HostTime(1000));
    EXPECT_EQ(onset(out.left), out.left.size());
}

}  // namespace cadrillo
