#pragma once

// The tuner over the takes model of a real (empty) library controller, on fake time,
// with its analyses on the fixture's pool and a feed of its own.

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <vector>

#include "app/audio/TunerFeed.h"
#include "app/metronome/MetronomeModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/AppModelFixture.h"
#include "app/tuner/TunerModel.h"
#include "core/testing/PrivatePulseAudio.h"

namespace cadrillo::testsupport {

class TunerTest : public AppModelTest {
  protected:
    void SetUp() override {
        makeModel();
        metronome = std::make_unique<MetronomeModel>(*defaults);
        nowPlaying = std::make_unique<NowPlayingModel>(*models);
        takes = std::make_unique<TakesModel>(*models, *metronome, *nowPlaying);
    }
    void TearDown() override {
        tuner.reset();
        settle();
    }
    TunerModel& makeTuner() {
        tuner = std::make_unique<TunerModel>(*takes, *defaults, clock, &pool, &feed);
        return *tuner;
    }
    // One step of the loop, and its analysis back.
    void step() {
        clock->advance(TunerModel::stepInterval);
        settle();
    }
    // A sine at half scale, as an input tap would write it: each call's samples follow on
    // from the last call's, in sound and in their capture times.
    void writeSine(double frequency, std::size_t count) {
        std::vector<float> samples(count);
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<float>(
                0.5 *
                std::sin(2 * std::numbers::pi * frequency *
                         static_cast<double>(written + static_cast<std::int64_t>(i)) / 48000));
        const float* channels[] = {samples.data()};
        const HostTime first(captureStart.value() +
                             static_cast<std::uint64_t>(
                                 toHostTime(toSeconds(SampleFrames(written), 48000)).value()));
        feed.write(channels, SampleFrames(static_cast<std::int64_t>(count)), first, 48000);
        written += static_cast<std::int64_t>(count);
    }
    // From here on no sound server answers (and none is started on demand).
    void leaveNoServer() { testsupport::leaveNoSoundServer(dir.path()); }

    TunerFeed feed;
    // The capture time of the first sample written, and how many were written since.
    HostTime captureStart{1'000'000'000};
    std::int64_t written = 0;
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> nowPlaying;
    std::unique_ptr<TakesModel> takes;
    std::unique_ptr<TunerModel> tuner;
};

}  // namespace cadrillo::testsupport
