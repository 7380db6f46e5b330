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

// parecord writing a sink's monitor to a WAV file, read while it grows.
class Parecord {
  public:
    Parecord(const std::string& monitor, fs::path file) : file_(std::move(file)) {
        std::vector<std::string> args{
            "parecord",     "--device=" + monitor, "--file-format=wav", "--format=float32le",
            "--rate=48000", "--channels=1",        "--latency-msec=20", file_.string()};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("parecord could not be started");
    }
    ~Parecord() {
        ::kill(pid_, SIGINT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    // The samples recorded so far.
    std::vector<float> samples() const {
        std::ifstream in(file_, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const auto data = bytes.find("data");
        std::vector<float> out;
        if (data == std::string::npos) return out;
        const std::size_t from = data + 8;
        out.resize((bytes.size() - from) / sizeof(float));
        std::memcpy(out.data(), bytes.data() + from, out.size() * sizeof(float));
        return out;
    }
    // Whether the last quarter second recorded is the 440 Hz take.
    bool hearsTheTake() const {
        const auto all = samples();
        if (all.size() < 12000) return false;
        const std::vector<float> last(all.end() - 12000, all.end());
        double energy = 0;
        int rising = 0;
        for (std::size_t i = 0; i + 1 < last.size(); ++i) {
            energy += last[i] * last[i];
            if (last[i] <= 0 && last[i + 1] > 0) ++rising;
        }
        const double rms = std::sqrt(energy / static_cast<double>(last.size()));
        return rms > 0.1 && std::abs(rising - 110) <= 3;  // 440 Hz over 0.25 s
    }
    bool silent() const {
        const auto all = samples();
        if (all.size() < 4800) return true;
        for (auto it = all.end() - 4800; it != all.end(); ++it)
            if (std::fabs(*it) > 0.01f) return false;
        return true;
    }

  private:
    fs::path file_;
    pid_t pid_ = 0;
};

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

    player->playAll({itemOf(song)}, 0, false);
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
