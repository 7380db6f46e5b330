/*
 * Starts and stops playback and passes state changes through the model's assign. A start that must
 * wait for sounds is held in three fields until loadEnded takes it up; play, stop and a further
 * playWhenLoaded call it off first. The held callback leaves its field before it is called, so it
 * is told once.
 */
#include "app/multitrack/DAWTransportState.h"

#include <string>
#include <utility>

#include "app/multitrack/DAWModel.h"

namespace cadrillo {

void DAWTransportState::setBouncing(bool on) {
    model_.assign(bouncing_, on);
}
void DAWTransportState::setArmed(std::optional<UUID> lane) {
    model_.assign(armed_, lane);
}
void DAWTransportState::setRecordPhase(DAWRecordPhase phase) {
    model_.assign(recordPhase_, phase);
}
void DAWTransportState::setStartAt(QuarterNotes at) {
    model_.assign(startAt_, at);
}
bool DAWTransportState::play(std::optional<QuarterNotes> countInEnd, QuarterNotes from) {
    callOffWait();
    return start(countInEnd, from);
}

bool DAWTransportState::start(std::optional<QuarterNotes> countInEnd, QuarterNotes from) {
    try {
        model_.playback().play(countInEnd, from);
    } catch (const std::exception& error) {
        // A start that throws becomes a notice and false; isPlaying_ keeps the value it had.
        model_.setNotice(std::string(DAWModel::playFailurePrefix) + error.what());
        return false;
    }
    model_.assign(isPlaying_, true);
    return true;
}

void DAWTransportState::playWhenLoaded(QuarterNotes from, std::optional<QuarterNotes> countInEnd,
                                       std::function<void(bool)> started) {
    callOffWait();
    if (!model_.playback().fetching()) {
        const bool began = start(countInEnd, from);
        if (started) started(began);
        return;
    }
    // The count-in and callback are stored before waitingStart_ changes, so whoever reacts to that
    // change finds the wait complete.
    waitingCountIn_ = countInEnd;
    whenStarted_ = std::move(started);
    model_.assign(waitingStart_, std::optional(from));
}

void DAWTransportState::loadEnded() {
    // A load may end with nothing waiting, or with playback fetching again; then the wait goes on.
    if (!waitingStart_ || model_.playback().fetching()) return;
    const QuarterNotes from = *waitingStart_;
    const std::function<void(bool)> told = std::exchange(whenStarted_, {});
    model_.assign(waitingStart_, std::optional<QuarterNotes>());
    const bool began = start(waitingCountIn_, from);
    if (told) told(began);
}

void DAWTransportState::callOffWait() {
    // Taken first: what it tells may start or stop again.
    const std::function<void(bool)> told = std::exchange(whenStarted_, {});
    model_.assign(waitingStart_, std::optional<QuarterNotes>());
    if (told) told(false);
}

void DAWTransportState::stop() {
    callOffWait();
    // Queued, so the recording is finished from the event loop, after this stop has halted
    // playback and cleared isPlaying_.
    if ((recordPhase_ == DAWRecordPhase::countingIn || recordPhase_ == DAWRecordPhase::recording) &&
        finishRecording)
        QMetaObject::invokeMethod(&model_, finishRecording, Qt::QueuedConnection);
    model_.playback().stop();
    model_.assign(isPlaying_, false);
}

}  // namespace cadrillo
