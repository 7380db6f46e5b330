#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "app/audio/AudioNotices.h"
#include "app/audio/OutputFollow.h"
#include "app/metronome/ClickEngine.h"
#include "app/metronome/MetronomeModel.h"
#include "app/testing/LateEngineCalls.h"
#include "app/testing/MainThreadEvents.h"
#include "core/testing/HungServer.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/ThreadReaper.h"
#include "platform/audio/tests/MonitorRecording.h"

namespace cadrillo {
namespace {

using namespace testsupport;

const HostTime origin(2'000'000'000ULL);

Rendered pull(ClickEngine& click, std::size_t frames) {
    return renderFrames(click.engine(), frames, origin);
}

float peak(const std::vector<float>& samples) {
    float most = 0;
    for (float s : samples)
        most = std::max(most, std::abs(s));
    return most;
}

TEST(ClickEngine, TheMetronomeClicksOnAnOfflineEngineAndPausesItWhenNoTakesPlay) {
    MemoryDefaults defaults;
    auto engine = ClickEngine::offline();
    ClickEngine* click = engine.get();
    MetronomeModel metronome(defaults, std::move(engine));
    EXPECT_FALSE(click->engineIsRunning());
    metronome.toggle();
    ASSERT_TRUE(metronome.isPlaying());
    EXPECT_TRUE(click->isRunning);
    EXPECT_TRUE(click->engineIsRunning());
    const auto out = pull(*click, 4800);
    EXPECT_GT(std::abs(out.left[10]), 0.0f) << "the first beat sounds at once";
    EXPECT_EQ(out.left, out.right);
    EXPECT_EQ(click->signal()->serial.load(), 1);

    click->isPlayingTakes = true;
    metronome.toggle();
    EXPECT_FALSE(click->isRunning);
    EXPECT_TRUE(click->engineIsRunning()) << "takes still play";
    EXPECT_EQ(peak(pull(*click, 48000).left), 0.0f);
    click->isPlayingTakes = false;
    metronome.toggle();
    metronome.toggle();
    EXPECT_FALSE(click->engineIsRunning());
}

TEST(ClickEngine, RestartsAfterAConfigurationChangeOnlyWhenAFlagWantsIt) {
    auto click = ClickEngine::offline(44100);
    EXPECT_EQ(click->engine().sampleRate(), 44100);
    click->restartAfterConfigurationChange();
    EXPECT_FALSE(click->engineIsRunning()) << "keyboard notes alone never restart it";
    click->isPlayingTakes = true;
    click->restartAfterConfigurationChange();
    EXPECT_TRUE(click->engineIsRunning());
    click->startEngine();  // running: nothing happens
    EXPECT_TRUE(click->engineIsRunning());
    EXPECT_EQ(peak(pull(*click, 9600).left), 0.0f) << "nothing playing: silence";
}

TEST(ClickEngine, ABufferWithoutMemoryIsSkippedAndTheOtherFilled) {
    auto click = ClickEngine::offline();
    click->renderer().setPlaying(true);
    click->startEngine();
    std::vector<float> right(480);
    float* const out[2] = {nullptr, right.data()};
    click->engine().renderOffline(SampleFrames(480), origin, out);
    EXPECT_GT(peak(right), 0.1f);
}

TEST(OutputFollow, ANoticeDoesNothingForAnEngineThatIsGone) {
    MemoryDefaults defaults;
    QObject context;
    auto engine = std::make_shared<AudioEngine>();
    OutputFollow::follow(engine, defaults, &context);
    engine.reset();
    AudioNotices::postPlaybackOutputChanged();
    SUCCEED();
}

// The engine's threads may call after the click engine is gone (its engine finishes
// there): a device change or a failed start heard then does nothing.
TEST(ClickEngine, ADeviceChangeOrFailedStartHeardAfterItIsGoneDoesNothing) {
    auto click = ClickEngine::offline();
    const LateEngineCalls late(click->engine());
    ASSERT_TRUE(late.held());
    click.reset();
    late.call();
}

// The count of beats the click has rendered and the place of the latest in its bar, read
// together.
struct BeatSeen {
    std::int64_t serial = 0;
    std::int64_t beat = 0;
};

BeatSeen beatNow(const ClickEngine& click) {
    for (;;) {
        const auto serial = click.signal()->serial.load();
        const auto beat = click.signal()->beat.load();
        if (serial == click.signal()->serial.load() && beat == click.signal()->beat.load())
            return BeatSeen{serial, beat};
    }
}

struct ClickOnDevices : ::testing::Test {
    PrivatePulseAudio server;
    MemoryDefaults defaults;
    std::string firstMonitor = std::string(PrivatePulseAudio::firstSink) + ".monitor";

    void startRecording(AudioInputEngine& input, const std::string& uid) {
        input.select(uid);
        input.start();
    }
};

// The chosen output is looked up off the calling thread: the engine gets it when the answer
// is back, never for a context gone by then, and a notice that came after is applied last.
TEST_F(ClickOnDevices, FollowingTheOutputLooksItUpAsideAndDropsAnAnswerForAContextGone) {
    auto second = server.loadSink("second", "Second");
    ASSERT_TRUE(server.waitUntilSettled("second"));
    defaults.setData(AudioOutputDevice::choiceKey, "second");
    const auto answered = [](AudioEngine& engine) {
        engine.waitForOpening();
        QCoreApplication::sendPostedEvents();
    };
    auto engine = std::make_shared<AudioEngine>();
    {
        QObject gone;
        OutputFollow::follow(engine, defaults, &gone);
        engine->waitForOpening();
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(engine->outputDevice(), std::nullopt) << "the context went before the answer";

    QObject context;
    OutputFollow::follow(engine, defaults, &context);
    answered(*engine);
    EXPECT_EQ(engine->outputDevice(), "second");

    // A notice before the first answer is in: the notice's choice stands.
    QObject later;
    auto other = std::make_shared<AudioEngine>();
    OutputFollow::follow(other, defaults, &later);
    defaults.setData(AudioOutputDevice::choiceKey, PrivatePulseAudio::firstSink);
    AudioNotices::postPlaybackOutputChanged();
    QCoreApplication::sendPostedEvents();
    answered(*other);
    EXPECT_EQ(other->outputDevice(), PrivatePulseAudio::firstSink);
}

TEST_F(ClickOnDevices, FollowsTheChosenOutputAwayAndBackWhileTheBeatsGoOn) {
    auto secondModule = server.loadSink("second", "Second");
    defaults.setData(AudioOutputDevice::choiceKey, "second");
    AudioInputEngine first, second;
    Recording onFirst(first), onSecond(second);
    startRecording(first, firstMonitor);
    startRecording(second, "second.monitor");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    ASSERT_TRUE(server.waitUntilSettled("second"));

    ClickEngine click(defaults);
    MetronomeSettings settings;
    settings.bpm = MeterBPM(240);
    click.renderer().setSettings(settings);
    click.renderer().setPlaying(true);
    click.isRunning = true;
    click.startEngine();
    // The device opens in the background.
    ASSERT_TRUE(runUntil([&] { return click.engine().currentOutputDevice().has_value(); },
                         std::chrono::milliseconds(5000)));
    EXPECT_EQ(click.engine().currentOutputDevice(), "second");
    ASSERT_TRUE(onSecond.waitForClickAfter(0, std::chrono::seconds(5)));
    ASSERT_TRUE(onSecond.waitFor(1.5));
    EXPECT_TRUE(onsets(onFirst.samples()).empty()) << "only the chosen sink sounds";

    // Unplugged mid-play: the click goes on on the default sink within two seconds, its
    // beats going on in the bar: each beat's place in the bar moves on with the count of
    // beats rendered, across the switch, whichever beats a busy machine lets the test see.
    std::vector<BeatSeen> seen{beatNow(click)};
    server.unloadModule(secondModule);
    const auto unplugged = click.signal()->serial.load();
    ASSERT_TRUE(runUntil([&] { return click.signal()->serial.load() > unplugged + 2; },
                         std::chrono::milliseconds(2000)));
    ASSERT_TRUE(runUntil([&] { return !onsets(onFirst.samples()).empty(); },
                         std::chrono::milliseconds(2000)));
    ASSERT_TRUE(runUntil(
        [&] {
            const BeatSeen now = beatNow(click);
            if (now.serial != seen.back().serial) seen.push_back(now);
            return seen.size() >= 5;
        },
        std::chrono::milliseconds(3000)));
    std::string seenList;
    for (const auto& each : seen)
        seenList += " " + std::to_string(each.serial) + ":" + std::to_string(each.beat);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        const std::int64_t moved = seen[i].serial - seen[i - 1].serial;
        EXPECT_GT(moved, 0) << "beats rendered:beat in the bar," << seenList;
        EXPECT_EQ(seen[i].beat, (seen[i - 1].beat + moved) % 4)
            << "the beats go on in the bar; beats rendered:beat in the bar," << seenList;
    }
    EXPECT_EQ(AudioOutputDevice::chosen(defaults)->uid, PrivatePulseAudio::firstSink);
    EXPECT_EQ(defaults.data(AudioOutputDevice::choiceKey), "second");

    // Back again, and the menu's notice moves the click back to it.
    secondModule = server.loadSink("second", "Second");
    AudioInputEngine again;
    Recording onSecondAgain(again);
    startRecording(again, "second.monitor");
    ASSERT_TRUE(server.waitUntilSettled("second"));
    AudioNotices::postPlaybackOutputChanged();
    EXPECT_TRUE(click.engineIsRunning());
    // Opened on it in the background, as the click's starts are.
    EXPECT_TRUE(runUntil([&] { return click.engine().currentOutputDevice() == "second"; },
                         std::chrono::milliseconds(5000)));
    EXPECT_TRUE(onSecondAgain.waitForClickAfter(0, std::chrono::seconds(5)));
    const auto heardOnFirst = onFirst.size();
    ASSERT_TRUE(onSecondAgain.waitFor(2.0));
    EXPECT_FALSE(onFirst.waitForClickAfter(heardOnFirst + 4800, std::chrono::seconds(1)));
    click.isRunning = false;
    click.pauseEngine();
}

// Made, started and let go while the sound server hangs, the click engine never holds the
// window: the output is looked for and opened on the engine's thread, which finishes once
// the server answers again, calling no one.
TEST_F(ClickOnDevices, MadeAndLetGoWhileTheSoundServerHangsItNeverWaits) {
    defaults.setData(AudioOutputDevice::choiceKey, PrivatePulseAudio::firstSink);
    std::string failure;
    {
        HungServer hung(server, std::chrono::seconds(5));
        auto click = std::make_unique<ClickEngine>(defaults);
        click->onStartFailure = [&](const QString& reason) { failure = reason.toStdString(); };
        click->isRunning = true;
        click->startEngine();
        EXPECT_TRUE(click->engineIsRunning());
        click.reset();
        EXPECT_TRUE(hung.thaw()) << "the window waited for the hung server";
    }
    EXPECT_TRUE(ThreadReaper::shared().stop(std::chrono::seconds(10)))
        << "the engine's thread ended";
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace cadrillo
