#pragma once

// The transport of a song's multitrack model: playing and stopping the session's engine,
// where playback starts, the lane armed for recording, the recording's phase and whether a
// bounce runs. A companion of the model; its changes signal the model's `changed`.

#include <functional>
#include <optional>

#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"

namespace cadrillo {

class DAWModel;

enum class DAWRecordPhase { idle, starting, countingIn, recording, saving };

class DAWTransportState {
  public:
    explicit DAWTransportState(DAWModel& model) : model_(model) {}

    bool play(std::optional<QuarterNotes> countInEnd, QuarterNotes from);
    // Plays from `from` once the session's sounds and takes are in: at once when they are,
    // else the start waits (waitingStart) and begins when the load ends. A stop or another
    // start calls it off, and it goes with the model. `started`, when given, is told whether
    // the start began: false when it failed or was called off.
    void playWhenLoaded(QuarterNotes from, std::optional<QuarterNotes> countInEnd = std::nullopt,
                        std::function<void(bool)> started = {});
    const std::optional<QuarterNotes>& waitingStart() const { return waitingStart_; }
    // The model's load ended: a start that waited for it begins.
    void loadEnded();
    // A start waiting for the load is called off; playback is left as it is.
    void callOffWait();
    void stop();
    bool isPlaying() const { return isPlaying_; }
    QuarterNotes startAt() const { return startAt_; }
    void setStartAt(QuarterNotes at);
    const std::optional<UUID>& armed() const { return armed_; }
    void setArmed(std::optional<UUID> lane);
    DAWRecordPhase recordPhase() const { return recordPhase_; }
    void setRecordPhase(DAWRecordPhase phase);
    bool bouncing() const { return bouncing_; }
    void setBouncing(bool on);
    // Recording sets it: a stop while counting in or recording finishes the run.
    std::function<void()> finishRecording;

  private:
    DAWModel& model_;
    bool start(std::optional<QuarterNotes> countInEnd, QuarterNotes from);

    bool isPlaying_ = false;
    std::optional<QuarterNotes> waitingStart_;
    std::optional<QuarterNotes> waitingCountIn_;
    std::function<void(bool)> whenStarted_;
    QuarterNotes startAt_{0};
    std::optional<UUID> armed_;
    DAWRecordPhase recordPhase_ = DAWRecordPhase::idle;
    bool bouncing_ = false;
};

}  // namespace cadrillo
