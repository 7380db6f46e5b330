#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "app/audio/AudioNotices.h"
#include "app/testing/MainThreadEvents.h"
#include "app/testing/Onsets.h"
#include "app/testing/Parecord.h"
#include "app/testing/PlayerFixture.h"
#include "core/testing/HungServer.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/ThreadReaper.h"

namespace cadrillo {
namespace {

using namespace testsupport;

class PlayerOnDevices : public PlayerTest {
  protected:
    PrivatePulseAudio server;
};

TEST_F(PlayerOnDevices, PlaysOnTheChosenOutputAndPausesWhereItWasWhenThatOneGoes) {
    const auto song = addSong("Tone", {[] {
                                  TakeFile planned = lasting(8);
                                  planned.frequency = 440;
                                  return planned;
                              }()});
    auto secondModule = server.loadSink("second", "Second");
    Parecord onFirst(std::string(PrivatePulseAudio::firstSink) + ".monitor", dir / "first.wav");
    auto onSecond = std::make_unique<Parecord>("second.monitor", dir / "second.wav");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    ASSERT_TRUE(server.waitUntilSettled("second"));
    player =
        std::make_unique<NowPlayingModel>(*models, std::make_unique<MusicEngine>(*defaults), false);

    player->queueControls().playAll({itemOf(song)}, 0, false);
    ASSERT_TRUE(player->isPlaying());
    ASSERT_TRUE(runUntil([&] { return onFirst.hearsTheTake(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(onSecond->silent());

    // The route menu's choice moves it.
    defaults->setData(AudioOutputDevice::choiceKey, "second");
    AudioNotices::postPlaybackOutputChanged();
    ASSERT_TRUE(runUntil([&] { return onSecond->hearsTheTake(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(runUntil([&] { return onFirst.silent(); }, std::chrono::seconds(2)));
    EXPECT_TRUE(player->isPlaying());

    // That output goes mid-play: the player pauses and keeps its place.
    onSecond.reset();
    server.unloadModule(secondModule);
    ASSERT_TRUE(runUntil([&] { return !player->isPlaying(); }, std::chrono::seconds(5)));
    const Seconds kept = player->engine().currentTime();
    EXPECT_GT(kept.value(), 0.5);
    EXPECT_LT(kept.value(), 8.0);
    EXPECT_EQ(player->engine().pausedTime(), kept);
    ASSERT_TRUE(runUntil([&] { return onFirst.silent(); }, std::chrono::seconds(2)));

    player->play();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->engine().startTime(), kept) << "resumed where it paused";
    EXPECT_TRUE(runUntil([&] { return onFirst.hearsTheTake(); }, std::chrono::seconds(5)));
    player->pause();
}

// Plays are judged by the onsets the monitor heard: the take's two beeps stand as far apart
// in the recording as in the file only when the first is heard from its first sample.
// Play returns at once whatever the sound server does: one that hangs holds only the
// engine's own thread, and the take is heard once it answers again.
TEST_F(PlayerOnDevices, PlayReturnsWhileTheSoundServerHangsAndSoundsOnceItAnswers) {
    const auto song = addSong("Tone", {[] {
                                  TakeFile planned = lasting(8);
                                  planned.frequency = 440;
                                  return planned;
                              }()});
    Parecord onFirst(std::string(PrivatePulseAudio::firstSink) + ".monitor", dir / "first.wav");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    player =
        std::make_unique<NowPlayingModel>(*models, std::make_unique<MusicEngine>(*defaults), false);
    server.freeze();
    player->queueControls().playAll({itemOf(song)}, 0, false);
    EXPECT_TRUE(player->isPlaying());
    server.thaw();
    ASSERT_TRUE(runUntil([&] { return onFirst.hearsTheTake(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(player->errorMessage());
}

// Made, played and let go while the sound server hangs, the player never holds the window:
// its engine's thread finishes once the server answers again.
TEST_F(PlayerOnDevices, MadePlayedAndLetGoWhileTheSoundServerHangsItNeverWaits) {
    const auto song = addSong("Tone", {lasting(2)});
    {
        HungServer hung(server, std::chrono::seconds(5));
        player = std::make_unique<NowPlayingModel>(*models,
                                                   std::make_unique<MusicEngine>(*defaults), false);
        player->queueControls().playAll({itemOf(song)}, 0, false);
        EXPECT_TRUE(player->isPlaying());
        player.reset();
        EXPECT_TRUE(hung.thaw()) << "the window waited for the hung server";
    }
    EXPECT_TRUE(ThreadReaper::shared().stop(std::chrono::seconds(10)))
        << "the engine's thread ended";
}

// With no sound server at all the output can't open: the player stops and says so.
TEST_F(PlayerTest, AnOutputThatWontOpenStopsThePlayerWithAPlainMessage) {
    leaveNoSoundServer(dir / "nosound");
    const auto song = addSong("Tone", {lasting(2)});
    player =
        std::make_unique<NowPlayingModel>(*models, std::make_unique<MusicEngine>(*defaults), false);
    player->queueControls().playAll({itemOf(song)}, 0, false);
    ASSERT_TRUE(runUntil([&] { return !player->isPlaying(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(player->errorMessage());
    EXPECT_EQ(player->errorMessage()->toStdString(),
              "\u201CTone\u201D couldn't start: No audio output device is available.")
        << "the failure names what was to play";
}

TEST_F(PlayerOnDevices, EveryPlayFromTheStartSoundsTheTakesFirstSample) {
    constexpr double rate = 48000, beep = 0.2, apart = 0.7;
    const auto song = addSong("Beeps", {lasting(1)});
    std::vector<float> take(static_cast<std::size_t>(1.0 * rate));
    for (const double at : {0.0, apart})
        for (std::size_t i = 0; i < static_cast<std::size_t>(beep * rate); ++i)
            take[static_cast<std::size_t>(at * rate) + i] = static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / rate));
    writeFloatWAV(LibraryLayout::takesFolder(song) / "Take 1.wav", {take}, 48000);
    Parecord monitor(std::string(PrivatePulseAudio::firstSink) + ".monitor", dir / "out.wav");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    player =
        std::make_unique<NowPlayingModel>(*models, std::make_unique<MusicEngine>(*defaults), false);
    const auto heard = [&] { return onsets(monitor.samples(), rate); };
    // The last two onsets heard are the beeps of one whole play; the first beep sounds in full.
    const auto expectWholePlay = [&](const char* how) {
        const auto samples = monitor.samples();
        const auto found = onsets(samples, rate);
        ASSERT_GE(found.size(), 2u) << how;
        const double first = found[found.size() - 2], second = found.back();
        EXPECT_NEAR(second - first, apart, 0.005) << how;
        std::size_t loud = 0;
        for (auto i = static_cast<std::size_t>(first * rate);
             i < static_cast<std::size_t>(second * rate); ++i)
            if (std::fabs(samples[i]) > 0.25f) loud = i;
        EXPECT_NEAR(static_cast<double>(loud) / rate - first, beep, 0.005) << how;
    };
    const auto playedOut = [&](std::size_t count) -> testing::AssertionResult {
        if (runUntil([&] { return heard().size() >= count && !player->isPlaying(); },
                     std::chrono::seconds(10)))
            return testing::AssertionSuccess();
        auto failure = testing::AssertionFailure()
                       << (player->isPlaying() ? "still playing" : "stopped") << "; heard at";
        for (const double at : heard())
            failure << " " << at;
        return failure;
    };

    player->queueControls().playAll({itemOf(song)}, 0, false);
    ASSERT_TRUE(playedOut(2));
    expectWholePlay("the take's first play");

    player->play();  // from the start again, where the end left it
    ASSERT_TRUE(playedOut(4));
    expectWholePlay("played again");

    // Moved back to the start while it plays.
    player->play();
    ASSERT_TRUE(runUntil([&] { return heard().size() >= 5; }, std::chrono::seconds(10)));
    const std::size_t before = heard().size();
    player->seek(Seconds(0));
    ASSERT_TRUE(playedOut(before + 2));
    expectWholePlay("moved to the start while playing");
}

// A take plays to its last frame: the player ends once that is heard, after what the
// time-pitch unit holds with a key change and what the output holds, since the engine that
// stops at the end drops whatever is still on its way.
TEST_F(PlayerOnDevices, ATakeIsHeardToItsLastFrameWithOrWithoutAKeyChange) {
    constexpr double rate = 48000, seconds = 0.5;
    const auto song = addSong("Tone", {[] {
                                  TakeFile planned = lasting(seconds);
                                  planned.frequency = 440;
                                  return planned;
                              }()});
    Parecord monitor(std::string(PrivatePulseAudio::firstSink) + ".monitor", dir / "out.wav");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    player =
        std::make_unique<NowPlayingModel>(*models, std::make_unique<MusicEngine>(*defaults), false);
    for (const int semitones : {0, 2}) {
        SCOPED_TRACE(semitones);
        player->speed().setSemitones(semitones);
        const std::size_t before = monitor.samples().size();
        player->queueControls().playAll({itemOf(song)}, 0, false);
        ASSERT_TRUE(player->isPlaying());
        ASSERT_TRUE(runUntil([&] { return !player->isPlaying(); }, std::chrono::seconds(10)));
        const std::size_t ended = monitor.samples().size();
        ASSERT_TRUE(runUntil([&] { return monitor.samples().size() > ended + 0.3 * rate; },
                             std::chrono::seconds(10)));
        const auto samples = monitor.samples();
        const auto from = samples.begin() + static_cast<std::ptrdiff_t>(before);
        const auto loud = [](float x) { return std::abs(x) > 0.05f; };
        const auto first = std::find_if(from, samples.end(), loud);
        const auto last =
            std::find_if(samples.rbegin(), std::make_reverse_iterator(from), loud).base();
        ASSERT_LT(first, last) << "the tone was heard";
        EXPECT_GE(static_cast<double>(last - first) / rate, seconds - 0.005);
    }
}

}  // namespace
}  // namespace cadrillo
