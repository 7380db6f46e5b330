#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "app/audio/AudioNotices.h"
#include "app/audio/tests/MainThreadEvents.h"
#include "app/player/tests/Parecord.h"
#include "app/player/tests/PlayerFixture.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/AudioDevices.h"

// RtAudio 5.2 keeps a buffer of every PulseAudio stream it opened, and libpulse's simple
// API some bytes with it; they are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:RtApiPulse::probeDeviceOpen\nleak:libpulse.so\nleak:libpulse-simple.so\n";
}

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

}  // namespace
}  // namespace cadrillo
