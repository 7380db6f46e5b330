#include "app/multitrack/DAWTransportState.h"

#include <string>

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
    model_.assign(waitingStart_, std::optional<QuarterNotes>());
    try {
        model_.playback().play(countInEnd, from);
    } catch (const std::exception& error) {
        model_.setNotice(std::string(DAWModel::playFailurePrefix) + error.what());
        return false;
    }
    model_.assign(isPlaying_, true);
    return true;
}

void DAWTransportState::playWhenLoaded(QuarterNotes from) {
    if (model_.playback().fetching())
        model_.assign(waitingStart_, std::optional(from));
    else
        play(std::nullopt, from);
}

void DAWTransportState::loadEnded() {
    if (waitingStart_ && !model_.playback().fetching()) play(std::nullopt, *waitingStart_);
}

void DAWTransportState::stop() {
    model_.assign(waitingStart_, std::optional<QuarterNotes>());
    if ((recordPhase_ == DAWRecordPhase::countingIn || recordPhase_ == DAWRecordPhase::recording) &&
        finishRecording)
        QMetaObject::invokeMethod(&model_, finishRecording, Qt::QueuedConnection);
    model_.playback().stop();
    model_.assign(isPlaying_, false);
}

}  // namespace cadrillo
