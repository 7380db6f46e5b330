/*
 * Turns the queue's current item into a mix for the engine and keeps the observed state in step
 * with it. Playing goes through loadCurrent, which finds the take, chooses its sources, loads them
 * and starts; a missing item moves the queue on. The engine reports an end, a stop or a failed
 * start through callbacks set in the constructor, and these advance the queue or take back
 * `isPlaying_`. Changes of playback finish by publishing through the details.
 */
#include "app/player/NowPlayingModel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/library/LibraryModels.h"
#include "app/player/AssignObserved.h"
#include "app/player/MusicEngine.h"
#include "app/sync/AppSyncController.h"
#include "core/analysis/AudioFileError.h"
#include "core/library/OfflinePlayback.h"
#include "core/model/FileNaming.h"
#include "platform/audio/AudioMixerNode.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/TimePitchNode.h"

namespace cadrillo {

NowPlayingModel::NowPlayingModel(LibraryModels& models, QObject* parent)
    : NowPlayingModel(models, std::make_unique<MusicEngine>(models.model.defaults()), true,
                      parent) {}

NowPlayingModel::NowPlayingModel(LibraryModels& models, std::unique_ptr<MusicEngine> engine,
                                 bool publish, QObject* parent)
    : QObject(parent), models_(models), engine_(std::move(engine)) {
    // The engine's callbacks hold a QPointer, so one that comes after the player is gone does
    // nothing.
    const QPointer<NowPlayingModel> self(this);
    engine_->onEnd = [self] {
        if (self) self->playbackEnded();
    };
    engine_->onStopped = [self] {
        if (self) self->playbackStopped();
    };
    engine_->onStartFailure = [self](const std::string& reason) {
        if (!self) return;
        self->setErrorMessage(self->startFailure(QString::fromStdString(reason)));
        self->playbackStopped();
    };
    queueControls_ = std::make_unique<NowPlayingQueue>(*this);
    speed_ = std::make_unique<NowPlayingSpeed>(*this);
    mixer_ = std::make_unique<NowPlayingMixer>(*this);
    // Made last, so the other three companions exist when MediaPlayer2 is handed the player.
    details_ = std::make_unique<NowPlayingDetails>(*this, publish);
}

// Defined where MusicEngine is complete, as its unique_ptr needs. Members go in reverse order of
// declaration, so the companions are destroyed before the engine.
NowPlayingModel::~NowPlayingModel() = default;

AppModel& NowPlayingModel::model() const {
    return models_.model;
}

void NowPlayingModel::setQueue(std::optional<Queue> queue) {
    // Another queue plays songs; moving along the same one keeps its name.
    if (!queue || !queue_ || queue->items != queue_->items) namesTake_ = false;
    // The queue has no equality of its own: every write announces itself.
    queue_ = std::move(queue);
    emit queueChanged();
}

void NowPlayingModel::nameTheTake() {
    // exchange returns the old value, so a repeated call announces nothing. The naming has no
    // signal of its own and shares queueChanged.
    if (std::exchange(namesTake_, true)) return;
    emit queueChanged();
}

void NowPlayingModel::setWithLayers(bool on) {
    assignObserved(this, withLayers_, on, &NowPlayingModel::withLayersChanged);
}

void NowPlayingModel::setShowingFullPlayer(bool showing) {
    assignObserved(this, showingFullPlayer_, showing, &NowPlayingModel::showingFullPlayerChanged);
}

void NowPlayingModel::clearOverlay() {
    mixer_->setOverlay(std::nullopt);
}

bool NowPlayingModel::hasOverlay() const {
    return mixer_->overlay().has_value();
}

void NowPlayingModel::setErrorMessage(std::optional<QString> message) {
    assignObserved(this, errorMessage_, std::move(message), &NowPlayingModel::errorMessageChanged);
}

void NowPlayingModel::setIsPlaying(bool playing) {
    assignObserved(this, isPlaying_, playing, &NowPlayingModel::isPlayingChanged);
}

void NowPlayingModel::setDuration(Seconds duration) {
    assignObserved(this, duration_, duration, &NowPlayingModel::durationChanged);
}

// ---- Playing ----

void NowPlayingModel::playWithOverlay(const Take& take, const SongNode& song,
                                      NowPlayingMixer::Overlay overlay, Seconds fileSecond) {
    // Layers stay off after this call too: once the overlay is cleared, play() reloads by
    // `withLayers_` and so gets the take without them.
    setWithLayers(false);
    mixer_->prepareOverlay(overlay);
    mixer_->setOverlay(std::move(overlay));
    setQueue(Queue({QueueItem{song.id(), take.id}}, 0, false));
    // Has to follow setQueue, which clears the naming when the items differ.
    nameTheTake();
    // Turns a second of the file into an engine second: 3.0 with an offset of 0.2 starts at 2.8,
    // while 0.1 would fall below the start and becomes 0.
    loadCurrent(Seconds(std::max(0.0, fileSecond.value() - take.latencyOffset.value())));
}

void NowPlayingModel::loadCurrent(Seconds second) {
    // One try per item: with three items that are all gone, the tries go 3, 2, 1 and the last one
    // pauses.
    loadCurrentTrying(second, queue_ ? static_cast<std::int64_t>(queue_->items.size()) : 0);
}

void NowPlayingModel::loadCurrentTrying(Seconds second, std::int64_t triesLeft) {
    const SongNode* song = details_->currentSong();
    const auto take = details_->currentTake();
    if (!song || !take) {
        // Moves on past songs and takes that are gone; a repeating queue where none is
        // left stops once each item was tried.
        if (queue_ && triesLeft > 1) {
            // Advances a copy, so a failed move leaves the queue untouched and a successful one is
            // announced by setQueue.
            Queue moved = *queue_;
            if (moved.advance(true)) {
                setQueue(std::move(moved));
                // The wanted second belonged to the missing item, so the next one starts at 0.
                loadCurrentTrying(Seconds(0), triesLeft - 1);
                return;
            }
        }
        pause();
        return;
    }
    fileOffset_ = take->latencyOffset;
    std::vector<TakeMix::Source> sources;
    const auto& overlay = mixer_->overlay();
    // An overlay counts only for a queue of one item; it comes before the stems, and these before
    // the layers. With the stems on but none found, the take itself plays.
    const bool withOverlay = overlay && queue_->items.size() == 1;
    const auto stems = mixer_->playingParts() ? details_->stemTakes() : std::vector<Take>{};
    if (withOverlay) {
        sources = TakeMix::sourcesFor(*take, *song, false);
    } else if (!stems.empty()) {
        for (const Take& stem : stems)
            sources.push_back(TakeMix::Source::forTake(stem, *song, mixer_->stemGain(stem.id)));
    } else {
        sources = TakeMix::sourcesFor(*take, *song, withLayers_);
    }
    // Names from the records are joined to the takes folder only when they are plain: the
    // first source stands for the take and fails the load, a later one is left out.
    const auto notStored = [&](const TakeMix::Source& source) {
        return source.url.parent_path() != song->takesFolder() ||
               !FileNaming::isPlainComponent(source.url.filename().string());
    };
    // Checked before the erase, which would otherwise drop the take's own source and let a later
    // one stand in for it.
    if (!sources.empty() && notStored(sources.front())) sources.clear();
    std::erase_if(sources, notStored);
    // Added after the filter, because the overlay's file need not lie in the takes folder, and
    // only when the take's source is left, so an overlay never plays alone.
    if (withOverlay && !sources.empty())
        sources.push_back(TakeMix::Source{overlay->url, take->latencyOffset, 1});
    try {
        // Thrown inside the try, so a take without sources is reported the same way as a file that
        // can't be opened.
        if (sources.empty()) throw AudioFileError::corrupt(take->file);
        // Cleared first because a load that throws leaves nothing loaded; set again only once the
        // new mix is in.
        overlayLoaded_ = false;
        engine_->load(resolveSources(std::move(sources)));
        overlayLoaded_ = withOverlay;
        // Needs the players that load has just made, and comes before play so the first sound
        // already has the mixer's volumes.
        if (withOverlay) mixer_->applyOverlayMix();
        setDuration(engine_->duration());
        engine_->play(second);
        // The output may still be opening; if that fails, onStartFailure sets this back to false.
        setIsPlaying(true);
    } catch (const std::exception& error) {
        setErrorMessage(details_->currentSubject() + QStringLiteral(" couldn't be played: ") +
                        QString::fromUtf8(error.what()));
        setIsPlaying(false);
    }
    details_->updateNowPlayingInfo();
}

std::vector<TakeMix::Source> NowPlayingModel::resolveSources(std::vector<TakeMix::Source> sources) {
    const auto& library = model().library();
    AppSyncController* sync = AppSyncController::current();
    for (auto& source : sources) {
        if (sync && sync->sync() && library) {
            // Looked up from the source's own URL, before that is replaced below by the one to
            // play from.
            if (const auto path = library->relativePath(source.url)) {
                // Asked for, not waited for: the file plays from what is here now.
                QPointer<AppSyncController> controller(sync);
                QMetaObject::invokeMethod(
                    this,
                    [controller, path = *path] {
                        // Checked again because the controller or its sync may have gone before
                        // the queued call runs.
                        if (controller && controller->sync())
                            controller->fetchRecording(controller->sync(), path);
                    },
                    Qt::QueuedConnection);
            }
        }
        source.url = OfflinePlayback::playableURL(source.url, library);
    }
    models_.cloudFiles.updateOfflineSongIDs();
    return sources;
}

QString NowPlayingModel::startFailure(const QString& reason) const {
    const QString subject = details_->currentSubject();
    return (subject.isEmpty() ? QStringLiteral("Playback") : subject) +
           QStringLiteral(" couldn't start: ") + reason;
}

void NowPlayingModel::play() {
    if (!queue_ || !queue_->current()) return;
    // `overlayLoaded_` tells what the engine holds and overlay() what is wanted; where they
    // differ, resuming would still sound the overlay, so the mix is loaded anew.
    if (!engine_->isPlaying() && overlayLoaded_ && !mixer_->overlay()) {
        // The overlay was taken off while paused: the take alone from where it stood.
        loadCurrent(engine_->pausedTime().value_or(engine_->startTime()));
        return;
    }
    if (!engine_->isPlaying()) {
        try {
            // Without a paused position it starts where the last scheduling began.
            engine_->play(engine_->pausedTime().value_or(engine_->startTime()));
            setIsPlaying(true);
        } catch (const std::exception& error) {
            setErrorMessage(startFailure(QString::fromUtf8(error.what())));
        }
    } else {
        setIsPlaying(true);
    }
    details_->updateNowPlayingInfo();
}

void NowPlayingModel::pause() {
    // Also reached from loadCurrentTrying when no item could be found; the mix loaded before stays
    // in the engine.
    engine_->pause();
    setIsPlaying(false);
    details_->updateNowPlayingInfo();
}

void NowPlayingModel::togglePlayPause() {
    if (isPlaying_)
        pause();
    else
        play();
}

void NowPlayingModel::seek(Seconds second) {
    try {
        engine_->seek(second);
    } catch (const std::exception& error) {
        setErrorMessage(QString::fromUtf8(error.what()));
    }
    details_->updateNowPlayingInfo();
}

void NowPlayingModel::playbackEnded() {
    if (!queue_) return;
    // Tested before advancing, so repeating one song leaves the queue where it is.
    if (queue_->repeatMode == Repeat::one) {
        loadCurrent(Seconds(0));
        return;
    }
    Queue moved = *queue_;
    if (moved.advance(false)) {
        setQueue(std::move(moved));
        loadCurrent(Seconds(0));
        return;
    }
    // The queue has run out: playback is marked as stopped and the last mix goes back to its
    // start, with the queue left in place.
    setIsPlaying(false);
    try {
        engine_->seek(Seconds(0));
    } catch (const std::exception& error) {
        setErrorMessage(QString::fromUtf8(error.what()));
    }
    details_->updateNowPlayingInfo();
}

// The engine has already stopped by itself and kept its position, so only the state shown is
// corrected and play() can go on from there.
void NowPlayingModel::playbackStopped() {
    setIsPlaying(false);
    details_->updateNowPlayingInfo();
}

}  // namespace cadrillo
