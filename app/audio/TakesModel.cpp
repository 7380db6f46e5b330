#include "app/audio/TakesModel.h"

#include <QTimer>

#include "app/audio/MetronomeModel.h"
#include "app/library/SongRecords.h"
#include "core/library/SongNode.h"

namespace cadrillo {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TakesModel::TakesModel(SongRecords& records, MetronomeModel& metronome, NowPlayingModel& nowPlaying,
                       QObject* parent)
    : QObject(parent), records_(records), metronome_(metronome), nowPlaying_(nowPlaying) {}

void TakesModel::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    emit phaseChanged();
}

void TakesModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void TakesModel::toggleRecording(std::optional<UUID> songID, const std::vector<Take>&) {
    switch (phase_) {
        case Phase::countingIn:
        case Phase::recording:
            setPhase(Phase::idle);
            return;
        case Phase::saving:
            return;
        case Phase::idle:
            break;
    }
    if (!songID) {
        setErrorMessage(fromView(noSongMessage));
        return;
    }
    // The start runs as a main-thread task after this call returns. Recording needs the
    // audio input, which this build does not have yet: the start fails and says so.
    QTimer::singleShot(0, this, [this] {
        try {
            metronome_.engine().startEngine();
        } catch (const std::exception& error) {
            setErrorMessage(fromView(startFailurePrefix) + QString::fromStdString(error.what()));
        }
    });
}

void TakesModel::makeCurrent(const std::optional<Take>& take, const SongNode& song) {
    const bool following = song.meta.followIsOn();
    records_.changeSong(song.meta.id, [&](SongMeta& meta) {
        if (!meta.follow && following) meta.follow = true;
        meta.currentTakeID = take ? std::optional<UUID>(take->id) : std::nullopt;
    });
    // Following the new current take comes with take following.
}

}  // namespace cadrillo
