#pragma once

// The takes model over a real library with the song "Song" in the project "Band", its
// metronome on the click engine a test gives, recording from the monitor of a private
// sound server's null sink.

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "app/follow/TakeFollowing.h"
#include "app/metronome/MetronomeModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/AppModelFixture.h"
#include "core/library/SongTakes.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/AudioDevices.h"

namespace cadrillo::testsupport {

class TakeRecordingTest : public AppModelTest {
  protected:
    void TearDown() override {
        takes.reset();
        settle();
    }

    // The model waits on `modelClock`; without an engine the click plays on the devices.
    void open(std::shared_ptr<AppClock> modelClock, std::unique_ptr<ClickEngine> engine) {
        RecordingInputChoice::save(
            *defaults, RecordingInput{std::string(PrivatePulseAudio::firstSink) + ".monitor", {}});
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        AppModel::Services s = services();
        s.clock = std::move(modelClock);
        AppModel& m = makeModel(std::move(s));
        await(models->opening.open(dir / "Lib", false));
        songID = m.snapshot().projects.front().unsorted.front().id();
        metronome = std::make_unique<MetronomeModel>(*defaults, std::move(engine), m.clock());
        nowPlaying = std::make_unique<NowPlayingModel>(*models);
        takes = std::make_unique<TakesModel>(*models, *metronome, *nowPlaying);
        new TakeFollowing(*models, *takes);
    }
    // 120 BPM in 4/4 with that count-in and click during takes.
    void setClick(std::int64_t countInBars, bool whileRecording) {
        MetronomeSettings settings = metronome->settings();
        settings.bpm = MeterBPM(120);
        settings.timeSignature = TimeSignature{4, 4};
        settings.countInBars = countInBars;
        settings.clickWhileRecording = whileRecording;
        metronome->setSettings(settings);
    }
    std::vector<Take> songTakes() const {
        Library handle = *model->library();
        return SongTakes(handle).takes(songFolder);
    }
    std::vector<fs::path> recordingFiles() const {
        std::vector<fs::path> files;
        if (fs::exists(takes->recorder().folder()))
            for (const auto& entry : fs::directory_iterator(takes->recorder().folder()))
                files.push_back(entry.path());
        return files;
    }
    // Runs the main thread's events (the model's timers on a real clock among them) while
    // real sound comes in, until the condition holds; false after the bound.
    static bool runUntil(const std::function<bool()>& condition,
                         std::chrono::seconds bound = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QEventLoop loop;
            QTimer::singleShot(std::chrono::milliseconds(5), &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }
    // Seconds the running recording has written.
    double recorded() const {
        const auto& sink = takes->recorder().sink();
        return sink ? static_cast<double>(sink->framesRecorded()) / sink->sampleRate() : 0;
    }

    fs::path songFolder;
    UUID songID;
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> nowPlaying;
    std::unique_ptr<TakesModel> takes;
};

}  // namespace cadrillo::testsupport
