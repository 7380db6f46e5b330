#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>

#include "core/render/ClickRenderer.h"
#include "core/render/HostClock.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/TempDir.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioInputEngine.h"
#include "platform/audio/AudioSourceNode.h"
#include "platform/audio/FilePlayer.h"
#include "platform/audio/PulseAudio.h"
#include "platform/audio/SoundSystem.h"
#include "platform/audio/ThreadReaper.h"
#include "platform/audio/tests/EngineFixture.h"
#include "platform/audio/tests/MonitorRecording.h"
#include "platform/audio/tests/WavWriting.h"

// RtAudio 5.2 keeps a buffer of every PulseAudio stream it opened, and libpulse's simple
// API some bytes with it; they are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:RtApiPulse::probeDeviceOpen\nleak:libpulse.so\nleak:libpulse-simple.so\n";
}

namespace cadrillo {
namespace {

using namespace testsupport;

std::shared_ptr<AudioSourceNode> clickSource(ClickRenderer& renderer) {
    return std::make_shared<AudioSourceNode>(
        [&renderer](const RenderCycle& cycle, std::span<float* const> buffers) {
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
    EXPECT_EQ(AudioDeviceList::read(), (AudioDeviceList{inputs, outputs, inputs[0], outputs[0]}))
        << "one question tells it all";
    server.setDefaultSink("second");
    EXPECT_EQ(AudioOutputDevice::defaultDevice(), outputs[1]);
}

// A server that has stopped (as under a debugger) holds a question only as long as its
// bound, and says so: the caller tells a hung server from none.
TEST_F(DeviceTest, AQuestionToAStoppedServerEndsAtItsOwnBound) {
    server.freeze();
    bool timedOut = false;
    EXPECT_FALSE(PulseAudio::query(std::chrono::milliseconds(300), &timedOut));
    EXPECT_TRUE(timedOut);
    server.thaw();
    const auto answered = PulseAudio::query(PulseAudio::answerBound, &timedOut);
    EXPECT_FALSE(timedOut);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->defaultSink, PrivatePulseAudio::firstSink);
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

// The owner's thread of a test: steps handed to it wait until the test runs them.
class OwnerSteps {
  public:
    AudioOutputDevice::ToOwner poster(const std::shared_ptr<OwnerSteps>& self) {
        return [self](std::function<void()> step) {
            {
                std::lock_guard lock(self->mutex_);
                self->steps_.push_back(std::move(step));
            }
            self->handed_.notify_all();
        };
    }
    bool runNext(std::chrono::seconds bound) {
        std::unique_lock lock(mutex_);
        if (!handed_.wait_for(lock, bound, [&] { return !steps_.empty(); })) return false;
        auto step = std::move(steps_.front());
        steps_.erase(steps_.begin());
        lock.unlock();
        step();
        return true;
    }
    std::size_t waiting() {
        std::lock_guard lock(mutex_);
        return steps_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable handed_;
    std::vector<std::function<void()>> steps_;
};

// The devices are listed on the engine's opening thread, never the caller's: with the
// server hung, apply returns at once, and the answer reaches the owner once the server
// answers again. Offline nothing is asked.
TEST_F(DeviceTest, ApplyingTheOutputListsTheDevicesOffTheCallersThread) {
    server.loadSink("second", "Second");
    defaults.setData(AudioOutputDevice::choiceKey, "second");
    auto steps = std::make_shared<OwnerSteps>();
    auto offline = std::make_shared<AudioEngine>();
    offline->enableOfflineRendering();
    AudioOutputDevice::apply(offline, defaults, steps->poster(steps));
    auto live = std::make_shared<AudioEngine>();
    AudioOutputDevice::apply(live, defaults, steps->poster(steps));
    EXPECT_EQ(live->outputDevice(), std::nullopt) << "put on by the owner's step";
    ASSERT_TRUE(steps->runNext(std::chrono::seconds(10)));
    EXPECT_EQ(live->outputDevice(), "second");
    EXPECT_EQ(offline->outputDevice(), std::nullopt);
    EXPECT_EQ(steps->waiting(), 0u);

    defaults.setData(AudioOutputDevice::choiceKey, PrivatePulseAudio::firstSink);
    server.freeze();
    auto returned = std::make_shared<Signal>();
    std::thread caller([this, live, steps, returned] {
        AudioOutputDevice::apply(live, defaults, steps->poster(steps));
        returned->raise();
    });
    const bool inTime = returned->waitFor(1, std::chrono::seconds(5));
    EXPECT_EQ(steps->waiting(), 0u) << "answered while the server hangs";
    server.thaw();
    caller.join();
    EXPECT_TRUE(inTime) << "apply waited for the hung server";
    ASSERT_TRUE(steps->runNext(std::chrono::seconds(10)));
    EXPECT_EQ(live->outputDevice(), PrivatePulseAudio::firstSink);
}

TEST_F(DeviceTest, TheClickComesBackThroughTheNullSinksMonitorOnItsTicks) {
    AudioEngine engine;
    auto signal = std::make_shared<BeatSignal>();
    ClickRenderer renderer(signal, engine.sampleRate());
    renderer.setSettings(beatThreeMuted());
    renderer.requestRestart(QuarterNotes(0));
    renderer.setPlaying(true);
    engine.connect(clickSource(renderer));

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
    // Beats 0 to 8 rendered, whenever a busy machine gets there, then what the output still
    // holds comes back too.
    constexpr std::int64_t lastBeat = 8;
    for (int buffer = 1; signal->serial.load() <= lastBeat && buffer < 1000; ++buffer)
        ASSERT_TRUE(recording.waitFor(0.2 + buffer * 1024.0 / 48000));
    ASSERT_GT(signal->serial.load(), lastBeat) << "the click runs";
    const auto told = engine.outputLatencyOnceKnown();
    ASSERT_EQ(told.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_TRUE(told.get());
    const double latency = told.get()->value();
    ASSERT_TRUE(recording.waitFor(static_cast<double>(recording.size()) / 48000 + latency + 0.3));
    engine.pause();
    input.stop();

    const auto samples = recording.samples();
    const auto heard = onsets(samples);
    std::string onsetList;
    for (const auto& onset : heard)
        onsetList += " " + std::to_string(onset.frame);
    SCOPED_TRACE("heard at frames" + onsetList + "; " + std::to_string(signal->serial.load()) +
                 " beats rendered; output latency " + std::to_string(latency) + " s");
    ASSERT_FALSE(heard.empty());
    // Nothing sounds before the click starts, a fifth of a second into the recording. Where
    // the first click falls after that is not judged: the host times stamped on the two
    // streams' buffers are as late as a busy machine runs their callbacks.
    EXPECT_GE(heard[0].frame, 9600u);
    // The ticks are judged on the recording's own clock: each click heard lies a whole
    // number of beats after the one before, to within 2 ms, since the renderer places its
    // ticks on exact frames. Once, a busy machine may drop or delay a buffer of the monitor's
    // recording, which puts one gap off by up to 20 ms, or starve the output until it runs
    // dry, which makes that click and every one after it as late (by less than the quarter
    // second the server holds), never more.
    constexpr double beatSeconds = 0.5;
    std::vector<long> beats{0};
    std::size_t uneven = 0;
    for (std::size_t i = 1; i < heard.size(); ++i) {
        const double gap = static_cast<double>(heard[i].frame - heard[i - 1].frame) / 48000;
        const long apart = std::lround(gap / beatSeconds);
        EXPECT_GE(apart, 1) << "onset " << heard[i].frame;
        const double off = gap - static_cast<double>(apart) * beatSeconds;
        EXPECT_GT(off, -0.02) << "onset " << heard[i].frame;
        EXPECT_LT(off, 0.25) << "onset " << heard[i].frame;
        if (std::abs(off) > 0.002) ++uneven;
        beats.push_back(beats.back() + apart);
    }
    EXPECT_LE(uneven, 1u);
    // Every beat sounds once, on its own tick and pitch, none lost and none twice: the
    // audible beats of the bar in order, beat 3 muted, up to the last one rendered.
    std::vector<long> audible;
    for (long beat = 0; audible.size() < beats.size(); ++beat)
        if (beat % 4 != 2) audible.push_back(beat);
    EXPECT_EQ(beats, audible);
    for (std::size_t i = 0; i < heard.size(); ++i)
        EXPECT_NEAR(heard[i].frequency, beats[i] % 4 == 0 ? 2000 : 1500, 200)
            << "beat " << beats[i];
    EXPECT_GE(beats.back(), lastBeat);
}

// What a stream's cycles saw: the first cycle's host time and the clock when it was
// rendered, and how many cycles were.
struct CyclesSeen {
    std::atomic<std::uint64_t> firstHostTime{0};
    std::atomic<std::uint64_t> firstRenderedAt{0};
    std::atomic<int> cycles{0};
    Signal started;
};

std::shared_ptr<AudioSourceNode> watchedSource(const std::shared_ptr<CyclesSeen>& seen) {
    return std::make_shared<AudioSourceNode>(
        [seen](const RenderCycle& cycle, std::span<float* const> buffers) {
            for (float* b : buffers)
                if (b) std::fill_n(b, cycle.frames.value(), 0.0f);
            if (seen->cycles++ > 0) return;
            seen->firstRenderedAt = HostClock::now().value();
            seen->firstHostTime = cycle.hostTime.value();
            seen->started.raise();
        });
}

// A press of Play is heard as soon as the stream opens: a start in the background renders
// its first cycle into the stream's first buffer, never behind silence the stream played
// while it opened (which would put its host time ahead of the clock by what the server
// holds). Paused and started again, as a following of the output does, the same holds.
TEST_F(DeviceTest, AStartInTheBackgroundPlaysFromTheStreamsFirstBufferEveryTime) {
    AudioEngine engine;
    auto seen = std::make_shared<CyclesSeen>();
    engine.connect(watchedSource(seen));
    for (int start = 1; start <= 3; ++start) {
        seen->cycles = 0;
        if (start == 1)
            engine.startInBackground();
        else
            engine.startAgain();
        ASSERT_TRUE(seen->started.waitFor(start)) << "start " << start;
        EXPECT_LE(seen->firstHostTime.load(), seen->firstRenderedAt.load())
            << "start " << start << ": "
            << (static_cast<double>(seen->firstHostTime.load()) -
                static_cast<double>(seen->firstRenderedAt.load())) /
                   1e6
            << " ms ahead of the clock";
        engine.pause();
    }
    engine.waitForOpening();
}

// Paused while its stream still opens in the background, or before the opening began, an
// engine never renders a cycle: the stream is closed unstarted.
TEST_F(DeviceTest, AnEnginePausedWhileItsStreamOpensRendersNothing) {
    AudioEngine engine;
    auto seen = std::make_shared<CyclesSeen>();
    engine.connect(watchedSource(seen));
    int failures = 0;
    engine.onStartFailure = [&](std::uint64_t, const std::string&) { ++failures; };
    for (int round = 0; round < 4; ++round) {
        // Held here, the device lock holds an opening that got as far as the stream's making
        // there until the pause is in.
        auto devices =
            round % 2 ? SoundSystem::lockDevices() : std::unique_lock<std::recursive_mutex>();
        engine.startInBackground();
        engine.pause();
    }
    engine.waitForOpening();
    EXPECT_EQ(seen->cycles.load(), 0);
    EXPECT_EQ(failures, 0);
}

// A take's stop asks for the output's delay without waiting for the sound system: the
// stream that ran at the question answers on the engine's opening thread, though the engine
// is paused and started again at once, with what the engine told while it ran. Stopped or
// offline, the answer is 0 at once.
TEST_F(DeviceTest, TheOutputsDelayAskedInTheBackgroundIsTheStreamsThatRanAtTheQuestion) {
    AudioEngine engine;
    auto seen = std::make_shared<CyclesSeen>();
    engine.connect(watchedSource(seen));
    EXPECT_EQ(engine.askOutputLatency().get(), Seconds(0));
    engine.startInBackground();
    ASSERT_TRUE(seen->started.waitFor(1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen->cycles.load() < 40 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto known = engine.outputLatencyOnceKnown();
    ASSERT_EQ(known.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_TRUE(engine.outputLatency());
    const double told = engine.outputLatency()->value();
    const std::shared_future<Seconds> asked = engine.askOutputLatency();
    engine.pause();
    engine.startAgain();
    ASSERT_GT(told, 0);
    // Two readings of the output's delay, taken moments apart against the running server,
    // differ by up to a buffer or two.
    EXPECT_NEAR(asked.get().value(), told, 0.03);
    engine.pause();
    engine.waitForOpening();

    AudioEngine offline;
    offline.enableOfflineRendering();
    offline.start();
    EXPECT_EQ(offline.askOutputLatency().get(), Seconds(0));
}

// The output's delay is never guessed: none while the stream opens, the stream's own
// figure once it has played a moment, none again once paused while the start keeps what
// its stream told. A start paused before its stream opened tells none; offline it is 0.
TEST_F(DeviceTest, TheOutputsDelayIsToldOnceTheStreamPlaysAndNeverBefore) {
    using std::chrono::seconds;
    AudioEngine engine;
    auto seen = std::make_shared<CyclesSeen>();
    engine.connect(watchedSource(seen));
    EXPECT_EQ(engine.outputLatency(), std::nullopt);
    std::shared_future<std::optional<Seconds>> known;
    {
        // Held here, the device lock holds the opening.
        auto devices = SoundSystem::lockDevices();
        engine.startInBackground();
        known = engine.outputLatencyOnceKnown();
        EXPECT_EQ(engine.outputLatency(), std::nullopt) << "not known yet";
        EXPECT_EQ(known.wait_for(seconds(0)), std::future_status::timeout);
    }
    ASSERT_EQ(known.wait_for(seconds(10)), std::future_status::ready);
    ASSERT_TRUE(known.get());
    EXPECT_GT(known.get()->value(), 0);
    EXPECT_GT(seen->cycles.load(), 0) << "told once it played";
    ASSERT_TRUE(engine.outputLatency());
    EXPECT_NEAR(engine.outputLatency()->value(), known.get()->value(), 0.01);
    engine.pause();
    EXPECT_EQ(engine.outputLatency(), std::nullopt);
    EXPECT_EQ(engine.outputLatencyOnceKnown().get(), known.get()) << "the last start's";

    {
        auto devices = SoundSystem::lockDevices();
        engine.startInBackground();
        known = engine.outputLatencyOnceKnown();
        engine.pause();
    }
    ASSERT_EQ(known.wait_for(seconds(10)), std::future_status::ready);
    EXPECT_EQ(known.get(), std::nullopt) << "a stream that never played tells nothing";
    engine.waitForOpening();

    AudioEngine offline;
    offline.enableOfflineRendering();
    offline.start();
    EXPECT_EQ(offline.outputLatency(), Seconds(0));
    EXPECT_EQ(offline.outputLatencyOnceKnown().get(), Seconds(0));
}

// A sound server that hangs holds the engine's opening thread in its question, while the
// thread that owns the engine (the window's) is answered at once: it asks for the delay,
// moves, pauses and starts the engine without waiting for the server, nor for a lock the
// opening thread holds across a question to it.
TEST_F(DeviceTest, WhileTheSoundServerHangsTheOpeningThreadWaitsAndTheOwnerIsAnswered) {
    auto engine = std::make_shared<AudioEngine>();
    auto seen = std::make_shared<CyclesSeen>();
    engine->connect(watchedSource(seen));
    engine->startInBackground();
    ASSERT_EQ(engine->outputLatencyOnceKnown().wait_for(std::chrono::seconds(10)),
              std::future_status::ready);
    server.loadSink("second", "Second");
    server.freeze();
    // The opening thread asks the hung server for the delay.
    const std::shared_future<Seconds> asked = engine->askOutputLatency();
    auto answered = std::make_shared<Signal>();
    std::thread owner([engine, answered] {
        (void)engine->outputLatency();
        (void)engine->outputLatencyOnceKnown();
        engine->setOutputDevice("second");
        engine->pause();
        engine->startInBackground();
        engine->setOutputDevice(std::nullopt);
        (void)engine->currentStart();
        engine->pause();
        answered->raise();
    });
    const bool inTime = answered->waitFor(1, std::chrono::seconds(5));
    EXPECT_EQ(asked.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the opening thread waits for the server";
    server.thaw();
    owner.join();
    EXPECT_TRUE(inTime) << "the owner waited for the hung server";
    asked.get();
    engine->waitForOpening();
}

// An engine that goes while its opening thread waits for a hung server returns at once,
// whether that thread asks a playing stream for its delay or opens a stream: the thread
// finishes once the server answers, touching nothing the engine held (the sanitizer would
// tell) and telling no one, and is joined off the owner's thread.
TEST_F(DeviceTest, AnEngineGoneWhileTheSoundServerHangsReturnsAtOnce) {
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "asking a playing stream" : "opening a stream");
        auto seen = std::make_shared<CyclesSeen>();
        auto told = std::make_shared<Signal>();
        auto engine = std::make_unique<AudioEngine>();
        engine->connect(watchedSource(seen));
        engine->onStartFailure = [told](std::uint64_t, const std::string&) { told->raise(); };
        engine->onConfigurationChange = [told] { told->raise(); };
        std::shared_future<Seconds> asked;
        if (playing) {
            engine->startInBackground();
            ASSERT_EQ(engine->outputLatencyOnceKnown().wait_for(std::chrono::seconds(10)),
                      std::future_status::ready);
            server.freeze();
            asked = engine->askOutputLatency();
        } else {
            server.freeze();
            // Asked ahead of the start, so the opening thread has turned to the opening.
            auto reached = std::make_shared<Signal>();
            engine->askInBackground([reached](bool, std::optional<std::string>) {
                reached->raise();
                return std::optional<std::string>();
            });
            engine->startInBackground();
            ASSERT_TRUE(reached->waitFor(1, std::chrono::seconds(10)));
        }
        auto gone = std::make_shared<Signal>();
        std::thread owner([&engine, gone] {
            engine.reset();
            gone->raise();
        });
        const bool inTime = gone->waitFor(1, std::chrono::seconds(5));
        const auto stillRunning = ThreadReaper::shared().unfinished();
        if (playing) {
            EXPECT_EQ(asked.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
                << "the opening thread waits for the server";
        }
        server.thaw();
        owner.join();
        EXPECT_TRUE(inTime) << "the engine's end waited for the hung server";
        EXPECT_GE(stillRunning, 1u) << "the opening thread was handed over";
        EXPECT_TRUE(ThreadReaper::shared().stop(std::chrono::seconds(10)))
            << "the opening thread ended";
        if (playing) {
            EXPECT_EQ(asked.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        } else {
            EXPECT_EQ(seen->cycles.load(), 0);
        }
        EXPECT_EQ(told->count(), 0);
    }
}

// Streams open on whichever thread needs them: the click's output on its engine's own, a
// take's input on the pool. Opened on several threads at once, every one of them opens and
// none is left waiting for the sound system.
TEST_F(DeviceTest, OutputsAndInputsOpenedOnSeveralThreadsAtOnceAllOpen) {
    constexpr int threads = 4;
    constexpr int rounds = 5;
    // Shared with the threads, which a stuck open would leave running past the test.
    struct Outcome {
        Signal finished;
        std::atomic<int> failures{0};
    };
    auto outcome = std::make_shared<Outcome>();
    for (int t = 0; t < threads; ++t)
        std::thread([outcome] {
            for (int round = 0; round < rounds; ++round) {
                try {
                    AudioEngine output;
                    output.start();
                    AudioInputEngine input;
                    input.start();
                    input.stop();
                    output.pause();
                } catch (const std::exception&) {
                    ++outcome->failures;
                }
            }
            outcome->finished.raise();
        }).detach();
    ASSERT_TRUE(outcome->finished.waitFor(threads, std::chrono::seconds(60)))
        << "an open never came back";
    EXPECT_EQ(outcome->failures.load(), 0);
}

// Stopping a file player lets the device go with what it still holds, so the player ends
// only once the file's last frame is heard: stopped the moment it ends, nothing is cut.
TEST_F(DeviceTest, AFilePlayerStoppedTheMomentItEndsWasHeardToItsLastFrame) {
    TempDir dir;
    constexpr double seconds = 0.5;
    std::vector<float> tone(static_cast<std::size_t>(seconds * 48000));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
    writeFloatWAV(dir / "tone.wav", {tone}, 48000);

    AudioInputEngine input;
    input.select(std::string(PrivatePulseAudio::firstSink) + ".monitor");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    Recording recording(input);
    input.start();
    ASSERT_TRUE(recording.waitFor(0.2));

    FilePlayer player(std::make_shared<AudioEngine>());
    player.play(dir / "tone.wav");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.isPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_FALSE(player.isPlaying());
    player.stop();
    ASSERT_TRUE(recording.waitFor(static_cast<double>(recording.size()) / 48000 + 0.3));
    input.stop();

    const auto samples = recording.samples();
    const auto loud = [](float x) { return std::abs(x) > 0.05f; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    ASSERT_LT(first, last) << "the tone was heard";
    // A busy machine may drop one buffer of the monitor's recording, never more.
    EXPECT_GE(static_cast<double>(last - first) / 48000, seconds - 1024.0 / 48000);
}

}  // namespace
}  // namespace cadrillo
