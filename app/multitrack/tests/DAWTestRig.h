#pragma once

// What the multitrack model and engine tests share: sounds from a loader that makes a
// sine instrument (and fails for the presets it is told), sessions with lanes, and an
// offline engine pulled in 4096-frame blocks.

#include <QCoreApplication>
#include <QThreadPool>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

#include "app/audio/SoundLoader.h"
#include "app/base/ManualClock.h"
#include "app/multitrack/DAWPlayback.h"
#include "app/testing/MainThreadEvents.h"
#include "core/render/SampleData.h"

namespace cadrillo::testsupport {

inline LoadedSound sineSound() {
    std::vector<float> sample(480);
    for (std::size_t i = 0; i < sample.size(); ++i)
        sample[i] = static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * i / 48.0));
    SoundMeta meta;
    const auto frames = static_cast<std::int64_t>(sample.size());
    meta.samples = {{0, frames, 48000}};
    SoundZone held(0, 127, 0, 127, 0, 60);
    held.loop = true;
    held.loopStart = 0;
    held.loopEnd = frames;
    held.release = 0.01;
    meta.zones = {held};
    return LoadedSound{meta, SampleData{{{std::move(sample)}}, {48000}}};
}

// A loader of sine instruments; the presets in `missing` fail with the loader's message.
struct TestSounds {
    std::set<InstrumentPreset> missing;
    int loads = 0;
    SoundLoader loader{[this](InstrumentPreset preset) {
        ++loads;
        if (missing.contains(preset))
            throw SoundLoadError(
                SoundLoadError::Kind::missing,
                "The " + std::string(displayName(preset)) + " sound isn't in the app.");
        return sineSound();
    }};
};

inline DAWLane laneOf(DAWLaneKind kind, InstrumentPreset sound = InstrumentPreset::grandPiano) {
    return DAWLane(UUID::random(), kind, "Lane", sound, 0, false, false);
}

inline DAWNoteEvent noteEvent(const UUID& lane, double at, double length) {
    DAWNoteEvent e;
    e.lane = lane;
    e.at = QuarterNotes(at);
    e.length = QuarterNotes(length);
    return e;
}

// Waits, running the main thread's events, for the future, which must end finished: a
// promise dropped unfinished ends cancelled, and then no one waiting on it hears of it.
template <class T>
void finish(const QFuture<T>& future) {
    ASSERT_TRUE(runUntil([&] { return future.isFinished(); }, std::chrono::seconds(20)));
    ASSERT_FALSE(future.isCanceled()) << "the operation never reported its end";
}

struct ManualRig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    TestSounds sounds;
    QThreadPool pool;
    std::unique_ptr<DAWPlayback> playback;

    ManualRig() {
        playback =
            std::make_unique<DAWPlayback>(DAWPlayback::Services{clock, &pool, &sounds.loader});
    }
    ~ManualRig() {
        pool.waitForDone();
        QCoreApplication::processEvents();
    }

    void load(const DAWSession& session, const DAWPlan& plan,
              const std::filesystem::path& song = {}) {
        finish(playback->load(session, plan, song, std::nullopt));
    }

    // Renders `blocks` blocks of 4096 frames; both channels, one after the other.
    std::pair<std::vector<float>, std::vector<float>> render(int blocks) {
        std::vector<float> left(static_cast<std::size_t>(blocks) * 4096),
            right(static_cast<std::size_t>(blocks) * 4096);
        for (int b = 0; b < blocks; ++b) {
            float* out[2] = {left.data() + b * 4096, right.data() + b * 4096};
            playback->engine().renderOffline(SampleFrames(4096), HostTime(1), out);
        }
        return {left, right};
    }
};

inline float peakOf(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float peak = 0;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

}  // namespace cadrillo::testsupport
