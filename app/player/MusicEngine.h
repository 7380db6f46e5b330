#pragma once

// The song player's audio engine, on a graph of its own: a player per source of a take's
// mix, all summed by a submix and passed through one time-pitch unit, so speed and key
// change without touching the files. Engine seconds count from the start of the mix; a
// source sounds its file second = engine second + its `fileStart`. Main thread only;
// completions of the players come back here by queued calls.

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/audio/TakeMix.h"
#include "core/analysis/AudioFileReader.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

class AudioEngine;
class AudioMixerNode;
class AudioPlayerNode;
class TimePitchNode;
class UserDefaults;

class MusicEngine : public QObject {
    Q_OBJECT

  public:
    // All sources start together this long after play is asked for.
    static constexpr Seconds startDelay{0.05};
    // A seek stops this far before the end at the latest.
    static constexpr Seconds endMargin{0.05};
    static constexpr int maxSemitones = 12;
    // How often an offline mix looks whether its tail has been pulled through.
    static constexpr std::chrono::milliseconds offlineEndPoll{10};
    // How soon the end is looked for again while the output has yet to tell its delay.
    static constexpr Seconds untoldDelayPoll{0.02};

    // On the chosen playback output, following the user's choice; a vanishing device
    // stops playback as a configuration change.
    explicit MusicEngine(const UserDefaults& defaults, QObject* parent = nullptr);
    // Offline rendering, pulled by the caller through engine().renderOffline; `now` is the
    // host time play() starts from.
    static std::unique_ptr<MusicEngine> offline(std::function<HostTime()> now,
                                                double sampleRate = 48000);
    ~MusicEngine() override;

    AudioEngine& engine() { return *engine_; }
    AudioMixerNode& submix() { return *submix_; }
    // The owner sets the rate here; the unit bypasses itself at rate 1 and 0 cents.
    TimePitchNode& timePitch() { return *timePitch_; }
    // The owner's master volume is the main mixer's output volume.
    AudioMixerNode& mainMixer();
    // The players of the loaded sources that could be opened, in source order.
    std::size_t trackCount() const { return tracks_.size(); }
    AudioPlayerNode& player(std::size_t index) { return *tracks_.at(index).node; }

    // Replaces the mix, paused at its start. Throws the first source's open error (then
    // nothing is loaded and `duration` stays); later sources that fail are left out.
    void load(const std::vector<TakeMix::Source>& sources);
    // Schedules from the engine second and starts. A stopped output opens in the
    // background, so the caller never waits for the sound system; a failure to open it is
    // told to onStartFailure.
    void play(Seconds second);
    // Freezes the position and stops the audio engine.
    void pause();
    // Stops without keeping a position.
    void stop();
    // Clamped to 0...duration - endMargin; plays on when playing. Throws as play does.
    void seek(Seconds second);
    Seconds currentTime() const;
    // Clamped to -12...12; the output transposed by that many half steps.
    void setSemitones(int semitones);

    Seconds duration() const { return duration_; }
    bool isPlaying() const { return isPlaying_; }
    Seconds startTime() const { return startTime_; }
    const std::optional<Seconds>& pausedTime() const { return pausedTime_; }
    std::uint64_t generation() const { return generation_; }
    int unfinished() const { return unfinished_; }

    // Called once the last frame of the current scheduling has been heard: through the
    // time-pitch unit and what the output still holds (offline: once it was rendered).
    std::function<void()> onEnd;
    // Called when a configuration change (a device came or went) stopped playback.
    std::function<void()> onStopped;
    // Called when the output could not be opened for play(), with the reason; playback
    // stopped at the position it would have started from.
    std::function<void(const std::string& reason)> onStartFailure;

    // A segment of scheduling `generation` has played back; older ones change nothing. The
    // last one ends the mix once it is heard: pausing drops what the device still holds.
    void segmentFinished(std::uint64_t generation);
    // Playback stops, keeping the position; the next play starts the engine again.
    void handleConfigurationChange();
    // The engine's start of that number failed; one overtaken by a pause or another start
    // changes nothing.
    void handleStartFailure(std::uint64_t start, const std::string& reason);

  private:
    struct Track {
        std::shared_ptr<AudioPlayerNode> node;
        std::filesystem::path url;
        double sampleRate = 0;
        SampleFrames length{0};
        Seconds fileStart{0};
        // Open for the next scheduling, which takes it; opened again after that.
        std::unique_ptr<AudioFileReader> reader;
        // How much later than the others this source starts in the current scheduling.
        Seconds delay{0};
    };

    MusicEngine(std::shared_ptr<AudioEngine> engine, const UserDefaults* defaults,
                std::function<HostTime()> now, QObject* parent);
    void schedule(Seconds second);
    void stopPlayers();
    // Ends the mix once its last frame is heard, unless another scheduling came meanwhile.
    void awaitHeard(std::uint64_t generation);
    // How long until the last frame played back is heard; 0 or less once it is.
    Seconds untilHeard() const;
    void end();

    std::shared_ptr<AudioEngine> engine_;
    std::shared_ptr<AudioMixerNode> submix_;
    std::shared_ptr<TimePitchNode> timePitch_;
    std::vector<Track> tracks_;
    std::function<HostTime()> now_;
    QMetaObject::Connection outputObserver_;
    Seconds duration_{0};
    bool isPlaying_ = false;
    Seconds startTime_{0};
    std::optional<Seconds> pausedTime_;
    std::uint64_t generation_ = 0;
    int unfinished_ = 0;
    // The host time at which the current scheduling's engine second `startTime_` sounds;
    // none when it counts from the first cycle of the engine's start.
    std::optional<HostTime> startHost_ = HostTime(0);
};

}  // namespace cadrillo
