#include "app/player/NowPlayingModel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

#include "app/base/ArtImage.h"
#include "app/library/LibraryModels.h"
#include "app/player/MediaPlayer2.h"
#include "app/player/MusicEngine.h"
#include "app/sync/AppSyncController.h"
#include "core/analysis/AudioFileError.h"
#include "core/model/FileNaming.h"
#include "platform/audio/AudioMixerNode.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/TimePitchNode.h"

namespace cadrillo {

namespace {

template <class T, class Signal>
void assign(NowPlayingModel* self, T& field, T value, Signal signal) {
    if (field == value) return;
    field = std::move(value);
    emit(self->*signal)();
}

}  // namespace

NowPlayingModel::NowPlayingModel(LibraryModels& models, QObject* parent)
    : NowPlayingModel(models, std::make_unique<MusicEngine>(models.model.defaults()), true,
                      parent) {}

NowPlayingModel::NowPlayingModel(LibraryModels& models, std::unique_ptr<MusicEngine> engine,
                                 bool publish, QObject* parent)
    : QObject(parent), models_(models), engine_(std::move(engine)) {
    const QPointer<NowPlayingModel> self(this);
    engine_->onEnd = [self] {
        if (self) self->playbackEnded();
    };
    engine_->onStopped = [self] {
        if (self) self->playbackStopped();
    };
    if (publish)
        mediaPlayer_ = std::make_unique<MediaPlayer2>(
            *this, models.model.services().temporaryFolder / "Now Playing Art");
}

NowPlayingModel::~NowPlayingModel() = default;

AppModel& NowPlayingModel::model() const {
    return models_.model;
}

void NowPlayingModel::setQueue(std::optional<Queue> queue) {
    // The queue has no equality of its own: every write announces itself.
    queue_ = std::move(queue);
    emit queueChanged();
}

void NowPlayingModel::setWithLayers(bool on) {
    assign(this, withLayers_, on, &NowPlayingModel::withLayersChanged);
}

void NowPlayingModel::setShowingFullPlayer(bool showing) {
    assign(this, showingFullPlayer_, showing, &NowPlayingModel::showingFullPlayerChanged);
}

void NowPlayingModel::setOverlay(std::optional<Overlay> overlay) {
    assign(this, overlay_, std::move(overlay), &NowPlayingModel::overlayChanged);
}

void NowPlayingModel::setRecordingGain(double gain) {
    assign(this, recordingGain_, gain, &NowPlayingModel::overlayMixChanged);
}

void NowPlayingModel::setOverlayGain(double gain) {
    assign(this, overlayGain_, gain, &NowPlayingModel::overlayMixChanged);
}

void NowPlayingModel::setRecordingMuted(bool muted) {
    assign(this, recordingMuted_, muted, &NowPlayingModel::overlayMixChanged);
}

void NowPlayingModel::setOverlayMuted(bool muted) {
    assign(this, overlayMuted_, muted, &NowPlayingModel::overlayMixChanged);
}

void NowPlayingModel::setErrorMessage(std::optional<QString> message) {
    assign(this, errorMessage_, std::move(message), &NowPlayingModel::errorMessageChanged);
}

void NowPlayingModel::setIsPlaying(bool playing) {
    assign(this, isPlaying_, playing, &NowPlayingModel::isPlayingChanged);
}

void NowPlayingModel::setDuration(Seconds duration) {
    assign(this, duration_, duration, &NowPlayingModel::durationChanged);
}

const SongNode* NowPlayingModel::currentSong() const {
    if (!queue_) return nullptr;
    const auto item = queue_->current();
    return item ? model().snapshot().song(item->songID) : nullptr;
}

std::optional<Take> NowPlayingModel::currentTake() const {
    const SongNode* song = currentSong();
    if (!song) return std::nullopt;
    const UUID takeID = queue_->current()->takeID;
    for (Take& take : song->takes())
        if (take.id == takeID) return std::move(take);
    return std::nullopt;
}

QString NowPlayingModel::currentContext() const {
    const SongNode* song = currentSong();
    if (!song) return {};
    const auto location = model().snapshot().location(song->id());
    if (!location || !location->project) return {};
    return QString::fromStdString(location->project->title()) + QStringLiteral(" · ") +
           (location->album ? QString::fromStdString(location->album->title()) : unsortedTitle);
}

std::optional<std::filesystem::path> NowPlayingModel::currentArtURL() const {
    const SongNode* song = currentSong();
    if (!song) return std::nullopt;
    return model().snapshot().artURLForSong(song->id());
}

std::optional<double> NowPlayingModel::baseBPM() const {
    if (const auto take = currentTake(); take && take->bpm)
        return static_cast<double>(take->bpm->value());
    if (const SongNode* song = currentSong(); song && song->meta.bpm)
        return static_cast<double>(song->meta.bpm->value());
    return std::nullopt;
}

std::optional<std::int64_t> NowPlayingModel::currentBPM() const {
    const auto base = baseBPM();
    if (!base) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*base * rate_));
}

std::optional<MusicalKey> NowPlayingModel::baseKey() const {
    const SongNode* song = currentSong();
    if (!song || !song->meta.key) return std::nullopt;
    return MusicalKey::parse(*song->meta.key);
}

std::optional<MusicalKey> NowPlayingModel::currentKey() const {
    const auto base = baseKey();
    if (!base) return std::nullopt;
    return base->transposed(semitones_);
}

std::vector<Take> NowPlayingModel::stemTakes() const {
    std::vector<Take> stems;
    const SongNode* song = currentSong();
    const auto take = currentTake();
    if (!song || !take) return stems;
    for (Take& candidate : song->takes())
        if (candidate.stemOf == take->id) stems.push_back(std::move(candidate));
    return stems;
}

std::optional<Seconds> NowPlayingModel::currentTime(const UUID& takeID) const {
    if (!queue_) return std::nullopt;
    const auto item = queue_->current();
    if (!item || item->takeID != takeID) return std::nullopt;
    return Seconds(engine_->currentTime().value() + fileOffset_.value());
}

// ---- Playing ----

void NowPlayingModel::playAll(std::vector<QueueItem> items, std::int64_t start, bool shuffled) {
    if (items.empty()) {
        setErrorMessage(nothingToPlayMessage);
        return;
    }
    setWithLayers(true);
    setOverlay(std::nullopt);
    setQueue(Queue(std::move(items), start, shuffled));
    loadCurrent(Seconds(0));
}

void NowPlayingModel::playWithOverlay(const Take& take, const SongNode& song, Overlay overlay,
                                      Seconds fileSecond) {
    setWithLayers(false);
    assign(this, playingParts_, false, &NowPlayingModel::playingPartsChanged);
    if (!overlay_ || overlay_->title != overlay.title) {
        setRecordingGain(1);
        setOverlayGain(1);
        setRecordingMuted(false);
        setOverlayMuted(false);
    }
    setOverlay(std::move(overlay));
    setQueue(Queue({QueueItem{song.id(), take.id}}, 0, false));
    loadCurrent(Seconds(std::max(0.0, fileSecond.value() - take.latencyOffset.value())));
}

void NowPlayingModel::loadCurrent(Seconds second) {
    loadCurrentTrying(second, queue_ ? static_cast<std::int64_t>(queue_->items.size()) : 0);
}

void NowPlayingModel::loadCurrentTrying(Seconds second, std::int64_t triesLeft) {
    const SongNode* song = currentSong();
    const auto take = currentTake();
    if (!song || !take) {
        // Moves on past songs and takes that are gone; a repeating queue where none is
        // left stops once each item was tried.
        if (queue_ && triesLeft > 1) {
            Queue moved = *queue_;
            if (moved.advance(true)) {
                setQueue(std::move(moved));
                loadCurrentTrying(Seconds(0), triesLeft - 1);
                return;
            }
        }
        pause();
        return;
    }
    fileOffset_ = take->latencyOffset;
    std::vector<TakeMix::Source> sources;
    const bool withOverlay = overlay_ && queue_->items.size() == 1;
    const auto stems = playingParts_ ? stemTakes() : std::vector<Take>{};
    if (withOverlay) {
        sources = TakeMix::sourcesFor(*take, *song, false);
    } else if (!stems.empty()) {
        for (const Take& stem : stems)
            sources.push_back(TakeMix::Source::forTake(stem, *song, stemGain(stem.id)));
    } else {
        sources = TakeMix::sourcesFor(*take, *song, withLayers_);
    }
    // Names from the records are joined to the takes folder only when they are plain: the
    // first source stands for the take and fails the load, a later one is left out.
    const auto notStored = [&](const TakeMix::Source& source) {
        return source.url.parent_path() != song->takesFolder() ||
               !FileNaming::isPlainComponent(source.url.filename().string());
    };
    if (!sources.empty() && notStored(sources.front())) sources.clear();
    std::erase_if(sources, notStored);
    if (withOverlay && !sources.empty())
        sources.push_back(TakeMix::Source{overlay_->url, take->latencyOffset, 1});
    try {
        if (sources.empty()) throw AudioFileError::corrupt(take->file);
        engine_->load(resolveSources(std::move(sources)));
        if (withOverlay) applyOverlayMix();
        setDuration(engine_->duration());
        engine_->play(second);
        setIsPlaying(true);
    } catch (const std::exception& error) {
        setErrorMessage(QStringLiteral("“") + QString::fromStdString(song->title()) +
                        QStringLiteral("” couldn't be played: ") + QString::fromUtf8(error.what()));
        setIsPlaying(false);
    }
    updateNowPlayingInfo();
}

std::vector<TakeMix::Source> NowPlayingModel::resolveSources(std::vector<TakeMix::Source> sources) {
    const auto& library = model().library();
    AppSyncController* sync = AppSyncController::current();
    for (auto& source : sources) {
        if (sync && sync->sync() && library) {
            if (const auto path = library->relativePath(source.url)) {
                // Asked for, not waited for: the file plays from what is here now.
                QPointer<AppSyncController> controller(sync);
                QMetaObject::invokeMethod(
                    this,
                    [controller, path = *path] {
                        if (controller && controller->sync())
                            controller->fetchRecording(controller->sync(), path);
                    },
                    Qt::QueuedConnection);
            }
        }
        source.url = LibraryCloudFiles::playableURL(source.url, library);
    }
    models_.cloudFiles.updateOfflineSongIDs();
    return sources;
}

void NowPlayingModel::play() {
    if (!queue_ || !queue_->current()) return;
    if (!engine_->isPlaying()) {
        try {
            engine_->play(engine_->pausedTime().value_or(engine_->startTime()));
            setIsPlaying(true);
        } catch (const std::exception& error) {
            setErrorMessage(QStringLiteral("Playback couldn't start: ") +
                            QString::fromUtf8(error.what()));
        }
    } else {
        setIsPlaying(true);
    }
    updateNowPlayingInfo();
}

void NowPlayingModel::pause() {
    engine_->pause();
    setIsPlaying(false);
    updateNowPlayingInfo();
}

void NowPlayingModel::togglePlayPause() {
    if (isPlaying_)
        pause();
    else
        play();
}

void NowPlayingModel::next() {
    if (!queue_) return;
    Queue moved = *queue_;
    if (!moved.advance(true)) return;
    setQueue(std::move(moved));
    loadCurrent(Seconds(0));
}

void NowPlayingModel::previous() {
    if (!queue_) return;
    if (engine_->currentTime() > restartThreshold) {
        seek(Seconds(0));
        return;
    }
    Queue moved = *queue_;
    moved.stepBack();
    setQueue(std::move(moved));
    loadCurrent(Seconds(0));
}

void NowPlayingModel::cycleRepeat() {
    if (!queue_) return;
    Queue changed = *queue_;
    constexpr auto modes = allCases<Repeat>();
    const auto at = std::find(modes.begin(), modes.end(), changed.repeatMode) - modes.begin();
    changed.repeatMode = modes[static_cast<std::size_t>(at + 1) % modes.size()];
    setQueue(std::move(changed));
}

void NowPlayingModel::toggleShuffle() {
    if (!queue_) return;
    Queue changed = *queue_;
    changed.setShuffled(!changed.isShuffled);
    setQueue(std::move(changed));
}

void NowPlayingModel::jumpTo(std::int64_t upcoming) {
    if (!queue_) return;
    Queue moved = *queue_;
    moved.jump(upcoming);
    setQueue(std::move(moved));
    loadCurrent(Seconds(0));
}

void NowPlayingModel::seek(Seconds second) {
    try {
        engine_->seek(second);
    } catch (const std::exception& error) {
        setErrorMessage(QString::fromUtf8(error.what()));
    }
    updateNowPlayingInfo();
}

void NowPlayingModel::playbackEnded() {
    if (!queue_) return;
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
    setIsPlaying(false);
    try {
        engine_->seek(Seconds(0));
    } catch (const std::exception& error) {
        setErrorMessage(QString::fromUtf8(error.what()));
    }
    updateNowPlayingInfo();
}

void NowPlayingModel::playbackStopped() {
    setIsPlaying(false);
    updateNowPlayingInfo();
}

// ---- Speed, key and volume ----

void NowPlayingModel::setRate(double rate) {
    assign(this, rate_, std::clamp(rate, minRate, maxRate), &NowPlayingModel::rateChanged);
    engine_->timePitch().setRate(static_cast<float>(std::clamp(rate_, minRate, maxRate)));
    updateNowPlayingInfo();
}

void NowPlayingModel::setBPM(std::int64_t bpm) {
    std::optional<std::int64_t> base;
    if (const auto take = currentTake(); take && take->bpm)
        base = take->bpm->value();
    else if (const SongNode* song = currentSong(); song && song->meta.bpm)
        base = song->meta.bpm->value();
    if (base && *base > 0) setRate(static_cast<double>(bpm) / static_cast<double>(*base));
}

void NowPlayingModel::setSemitones(int semitones) {
    assign(this, semitones_, std::clamp(semitones, -maxSemitones, maxSemitones),
           &NowPlayingModel::semitonesChanged);
    engine_->setSemitones(semitones_);
}

void NowPlayingModel::setVolume(double volume) {
    assign(this, volume_, std::clamp(volume, 0.0, 1.0), &NowPlayingModel::volumeChanged);
    engine_->mainMixer().setVolume(static_cast<float>(std::clamp(volume_, 0.0, 1.0)));
}

// ---- Mixers ----

double NowPlayingModel::stemGain(const UUID& takeID) const {
    if (mutedParts_.contains(takeID)) return 0;
    const auto found = partGains_.find(takeID);
    return found == partGains_.end() ? 1.0 : found->second;
}

void NowPlayingModel::setPlayingParts(bool on) {
    if (on == playingParts_) return;
    playingParts_ = on;
    emit playingPartsChanged();
    const Seconds position = engine_->currentTime();
    const bool wasPlaying = isPlaying_;
    loadCurrent(position);
    if (!wasPlaying) pause();
}

void NowPlayingModel::setPartGain(const UUID& takeID, double gain) {
    auto found = partGains_.find(takeID);
    if (found == partGains_.end() || found->second != gain) {
        partGains_[takeID] = gain;
        emit partGainsChanged();
    }
    applyPartGain(takeID);
}

void NowPlayingModel::toggleMute(const UUID& takeID) {
    if (!mutedParts_.erase(takeID)) mutedParts_.insert(takeID);
    emit mutedPartsChanged();
    applyPartGain(takeID);
}

void NowPlayingModel::applyPartGain(const UUID& takeID) {
    if (!playingParts_) return;
    const auto stems = stemTakes();
    const auto found = std::find_if(stems.begin(), stems.end(),
                                    [&](const Take& stem) { return stem.id == takeID; });
    if (found == stems.end()) return;
    const auto index = static_cast<std::size_t>(found - stems.begin());
    if (index < engine_->trackCount())
        engine_->player(index).setVolume(
            static_cast<float>(std::clamp(stemGain(takeID), 0.0, maxMixGain)));
}

void NowPlayingModel::applyOverlayMix() {
    if (!overlay_) return;
    const auto gainOf = [](bool muted, double gain) {
        return static_cast<float>(muted ? 0.0 : std::clamp(gain, 0.0, maxMixGain));
    };
    if (engine_->trackCount() >= 1)
        engine_->player(0).setVolume(gainOf(recordingMuted_, recordingGain_));
    if (engine_->trackCount() >= 2)
        engine_->player(1).setVolume(gainOf(overlayMuted_, overlayGain_));
}

// ---- The desktop's media controls ----

void NowPlayingModel::updateNowPlayingInfo() {
    if (!queue_ || !queue_->current()) return;
    const SongNode* song = currentSong();
    NowPlayingInfo info;
    info.title = song ? QString::fromStdString(song->title()) : QString();
    info.duration = duration_;
    info.elapsed = engine_->currentTime();
    info.playbackRate = isPlaying_ ? rate_ : 0.0;
    info.defaultPlaybackRate = rate_;
    info.isPlaying = isPlaying_;
    if (song)
        if (const auto location = model().snapshot().location(song->id());
            location && location->project) {
            info.artist = QString::fromStdString(location->project->title());
            info.albumTitle =
                location->album ? QString::fromStdString(location->album->title()) : unsortedTitle;
        }
    const auto artURL = currentArtURL();
    if (artURL != artworkKey_) {
        artworkKey_ = artURL;
        artwork_ = artURL ? models_.art.artImage(artURL) : nullptr;
    }
    if (artwork_) info.artURL = artworkKey_;
    nowPlayingInfo_ = std::move(info);
    if (mediaPlayer_) mediaPlayer_->publish();
    emit nowPlayingInfoChanged();
}

void NowPlayingModel::changePlaybackPosition(Seconds second) {
    QPointer<NowPlayingModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, second] {
            if (self) self->seek(second);
        },
        Qt::QueuedConnection);
}

bool NowPlayingModel::isPublished() const {
    return mediaPlayer_ && mediaPlayer_->isPublished();
}

}  // namespace cadrillo
