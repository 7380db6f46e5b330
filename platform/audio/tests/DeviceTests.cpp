#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "core/render/ClickRenderer.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioInputEngine.h"
#include "platform/audio/AudioSourceNode.h"
#include "platform/audio/tests/EngineFixture.h"
#include "platform/audio/tests/MonitorRecording.h"

// RtAudio 5.2 keeps a buffer of every PulseAudio stream it opened, and libpulse's simple
// API some bytes with it; they are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:RtApiPulse::probeDeviceOpen\nleak:libpulse.so\nleak:libpulse-simple.so\n";
}

namespace cadrillo {
namespace {

using namespace testsupport;

std::shared_ptr<AudioSourceNode> clickSource(ClickRenderer& renderer,
                                             std::atomic<std::uint64_t>& firstCycle) {
    return std::make_shared<AudioSourceNode>(
        [&renderer, &firstCycle](const RenderCycle& cycle, std::span<float* const> buffers) {
            std::uint64_t none = 0;
            firstCycle.compare_exchange_strong(none, cycle.hostTime.value());
            renderer.render(cycle.frames, buffers, cycle.hostTime);
        });
}

MetronomeSettings beatThreeMuted() {
    MetronomeSettings settings;
    settings.bpm = MeterBPM(120);
    settings.accents = {BeatAccent::accent, BeatAccent::normal, BeatAccent::mute,
                        BeatAccent::normal};
    return settings;
}

struct DeviceTest : ::testing::Test {
    PrivatePulseAudio server;
    MemoryDefaults defaults;
};

TEST_F(DeviceTest, ListsSinksAsOutputsAndEverySourceWithMonitorsAsTwoChannelInputs) {
    server.loadSink("second", "Second");
    const auto outputs = AudioOutputDevice::all();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0], (AudioOutputDevice{0, PrivatePulseAudio::firstSink, "Null Output"}));
    EXPECT_EQ(outputs[1], (AudioOutputDevice{1, "second", "Second"}));
    const auto inputs = AudioInputDevice::all();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].uid, std::string(PrivatePulseAudio::firstSink) + ".monitor");
    EXPECT_EQ(inputs[0].channelCount, 2);
    EXPECT_EQ(inputs[1].uid, "second.monitor");
    EXPECT_EQ(AudioOutputDevice::defaultDevice(), outputs[0]);
    EXPECT_EQ(AudioInputDevice::defaultDevice(), inputs[0]);
    server.setDefaultSink("second");
    EXPECT_EQ(AudioOutputDevice::defaultDevice(), outputs[1]);
}

TEST_F(DeviceTest, TheChosenOutputFallsBackToTheDefaultWhileItsDeviceIsGone) {
    const auto module = server.loadSink("second", "Second");
    defaults.setData(AudioOutputDevice::choiceKey, "second");
    EXPECT_EQ(AudioOutputDevice::chosen(defaults)->uid, "second");
    server.unloadModule(module);
    EXPECT_EQ(AudioOutputDevice::chosen(defaults)->uid, PrivatePulseAudio::firstSink);
    EXPECT_EQ(defaults.data(AudioOutputDevice::choiceKey), "second");
}

TEST_F(DeviceTest, ResolvesTheRecordingInput) {
    struct Case {
        std::optional<RecordingInput> stored;
        std::string device;
        RecordingInput inForce;
    };
    const std::string monitor = std::string(PrivatePulseAudio::firstSink) + ".monitor";
    server.loadSink("second", "Second");
    const std::vector<Case> cases{
        {std::nullopt, monitor, {}},
        {RecordingInput{"gone", std::vector<std::int64_t>{2, 3}}, monitor, {}},
        {RecordingInput{std::nullopt, std::vector<std::int64_t>{1}}, monitor, {}},
        {RecordingInput{"second.monitor", std::vector<std::int64_t>{1}}, "second.monitor",
         RecordingInput{"second.monitor", std::vector<std::int64_t>{1}}},
    };
    for (const auto& c : cases) {
        if (c.stored)
            RecordingInputChoice::save(defaults, *c.stored);
        else
            defaults.remove(RecordingInputChoice::key);
        const auto [device, input] = RecordingInputChoice::resolve(defaults);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->uid, c.device);
        EXPECT_EQ(input, c.inForce);
    }
    defaults.setData(RecordingInputChoice::key, "{\"deviceUID\": 3}");
    EXPECT_EQ(RecordingInputChoice::saved(defaults), std::nullopt);
}

TEST_F(DeviceTest, ApplyingTheOutputLeavesAnOfflineEngineAlone) {
    server.loadSink("second", "Second");
    defaults.setData(AudioOutputDevice::choiceKey, "second");
    AudioEngine offline;
    offline.enableOfflineRendering();
    AudioOutputDevice::apply(offline, defaults);
    EXPECT_EQ(offline.outputDevice(), std::nullopt);
    AudioEngine live;
    AudioOutputDevice::apply(live, defaults);
    EXPECT_EQ(live.outputDevice(), "second");
}

TEST_F(DeviceTest, TheClickComesBackThroughTheNullSinksMonitorOnItsTicks) {
    AudioEngine engine;
    auto signal = std::make_shared<BeatSignal>();
    ClickRenderer renderer(signal, engine.sampleRate());
    renderer.setSettings(beatThreeMuted());
    renderer.requestRestart(QuarterNotes(0));
    renderer.setPlaying(true);
    std::atomic<std::uint64_t> firstCycle{0};
    engine.connect(clickSource(renderer, firstCycle));

    AudioInputEngine input;
    input.select(std::string(PrivatePulseAudio::firstSink) + ".monitor");
    Recording settling(input);
    input.start();
    // The recording that counts starts once the sink has caught up: its clock counts frames,
    // so it must not begin while the sink holds them back.
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    input.stop();
    Recording recording(input);
    input.start();
    ASSERT_TRUE(recording.waitFor(0.2));
    engine.start();
    ASSERT_TRUE(recording.waitFor(4.5));
    const Seconds outputLatency = engine.outputLatency();
    const Seconds inputLatency = input.latency();
    engine.pause();
    input.stop();

    const auto samples = recording.samples();
    const auto heard = onsets(samples);
    ASSERT_GE(heard.size(), 5u);
    const auto hostOf = [&](std::size_t frame) {
        return static_cast<double>(recording.first().value()) / 1e9 +
               static_cast<double>(frame) / 48000;
    };
    const double tick0 = static_cast<double>(firstCycle.load()) / 1e9;
    // The first onset heard fixes the offset of the path; it must be the first tick.
    const double offset = hostOf(heard[0].frame) - tick0;
    // A null sink hands its monitor what it renders at once, and our output clock starts
    // when the stream's buffer is first filled, so of the reported latencies only the
    // input's lies on this path.
    EXPECT_NEAR(offset, inputLatency.value(), 0.040) << "output reports " << outputLatency.value();
    std::vector<int> beats;
    for (const auto& onset : heard) {
        const double beat = (hostOf(onset.frame) - offset - tick0) / 0.5;
        const long nearest = std::lround(beat);
        EXPECT_NEAR((beat - static_cast<double>(nearest)) * 0.5, 0.0, 0.002)
            << "onset " << onset.frame;
        EXPECT_NE(nearest % 4, 2) << "beat 3 is muted";
        EXPECT_NEAR(onset.frequency, nearest % 4 == 0 ? 2000 : 1500, 200) << "beat " << nearest;
        beats.push_back(static_cast<int>(nearest));
    }
    EXPECT_EQ(beats.front(), 0);
    EXPECT_GE(beats.back(), 6);
}

}  // namespace
}  // namespace cadrillo
